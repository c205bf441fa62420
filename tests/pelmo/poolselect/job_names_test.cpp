// The names a job derives: the version tag and the chainpool it starts, the clock's seed, the
// job number and folder, the bases of file names and the models' PDB suffix.
#include <gtest/gtest.h>

#include "job_names.hpp"
#include "job_outputs.hpp"
#include "poolselect.hpp"

namespace pelmo::poolselect {
namespace {

TEST(JobNames, TagsSeedsAndNames) {
  struct TagCase {
    const char* program;
    const char* tag;
    const char* why;
  };
  for (const TagCase& c :
       {TagCase{"/opt/pelmo/poolselect13.exe", "13.exe", "two characters before the last dot"},
        TagCase{"/opt/pelmo/poolselect", "ct", "no dot: the last two characters"},
        TagCase{"/opt/v1.3/poolselect", "ct", "dots of the folders do not count"},
        TagCase{"/opt/p.exe", "p.exe", "one character before the dot"}}) {
    EXPECT_EQ(version_tag(c.program), c.tag) << c.why;
  }
  LocalClock clock;
  clock.hour = 23;
  clock.minute = 59;
  clock.second = 58;
  clock.millisecond = 990;
  EXPECT_EQ(clock_seed(clock), -(23 * 10000000 + 59 * 100000 + 58 * 1000 + 990));
  EXPECT_EQ(job_number_text(7), "007");
  EXPECT_EQ(job_folder("007"), "GA007");
  EXPECT_EQ(name_base("lyz.dat"), "lyz");
  EXPECT_EQ(name_base(".dat"), "");
  EXPECT_EQ(model_suffix("a00.int"), "a.pdb");
  EXPECT_EQ(model_suffix("run700.int"), "run7.pdb");
  EXPECT_EQ(summary_line(" Log file", "GA001.log"),
            " Log file" + std::string(51, ' ') + std::string(21, ' ') + "GA001.log");
}

}  // namespace
}  // namespace pelmo::poolselect
