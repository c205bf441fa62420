// The free cores of the process: at least one and no more than its affinity mask holds; a team
// takes no more threads than it asks for nor than are free, and exactly those it asks for when
// OMP_DYNAMIC is set false and the count is not the default team of every core; the watch of the cores gives a measure only over a tenth of a second
// or more.
#include "sys/core_watch.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "scoped_variable.hpp"

namespace pelmo {
namespace {

int cores_in_mask() {
  cpu_set_t mask;
  EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  return CPU_COUNT(&mask);
}

TEST(CoreWatch, FreeCoresLieWithinTheMask) {
  const int free = free_cores();
  EXPECT_GE(free, 1);
  EXPECT_LE(free, cores_in_mask());
}

TEST(CoreWatch, TeamsTakeNoMoreThanAskedOrFree) {
  testing::ScopedVariable dynamic("OMP_DYNAMIC");
  struct Case {
    std::optional<std::string> setting;
    bool exact;
  };
  for (const Case& c :
       {Case{std::nullopt, false}, Case{"true", false}, Case{"false", true}, Case{"FALSE", true}}) {
    SCOPED_TRACE(c.setting.value_or("(not set)"));
    if (c.setting) {
      dynamic.set(*c.setting);
    } else {
      dynamic.unset();
    }
    for (int wanted : {1, 2, 3, 64}) {
      SCOPED_TRACE(wanted);
      const int team = threads_free_for(wanted);
      // The default team, every core of the mask, follows the free cores all the same.
      if (c.exact && wanted != cores_in_mask()) {
        EXPECT_EQ(team, wanted);
      } else {
        EXPECT_GE(team, 1);
        EXPECT_LE(team, std::min(wanted, cores_in_mask()));
      }
    }
  }
  dynamic.set("false");
  EXPECT_EQ(threads_free_for(0), 1);  // a team has the calling thread at least
  // A count that OMP_NUM_THREADS asked for is kept, the default team's too.
  testing::ScopedVariable threads("OMP_NUM_THREADS");
  threads.set("2");
  EXPECT_EQ(threads_free_for(cores_in_mask()), cores_in_mask());
}

TEST(CoreWatch, MeasuresOverATenthOfASecondOrMore) {
  CoreWatch watch;
  EXPECT_LT(watch.free_cores(), 0.0);  // no earlier look
  EXPECT_LT(watch.free_cores(), 0.0);  // too soon after it
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const double free = watch.free_cores();
  if (free > 1e8) GTEST_SKIP() << "the system does not tell the idle times of its cores";
  EXPECT_GE(free, 0.0);
  // (The idle times come in ticks of a hundredth of a second per core.)
  EXPECT_LE(free, 1.1 * cores_in_mask() + 0.5);
}

}  // namespace
}  // namespace pelmo
