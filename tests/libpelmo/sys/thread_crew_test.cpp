// The thread crew: every part of a call runs once, part 0 on the calling thread and the others
// on threads of their own; calls follow each other without a part lost or run twice, also
// after the workers have gone to sleep; more parts than workers are shared among the threads;
// a call within a part runs its parts in turn on the thread of that part; parts whose workers
// cannot get a core are run by the calling thread, also where the parts wait for each other.
#include "sys/thread_crew.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace pelmo {
namespace {

TEST(ThreadCrew, EveryPartRunsOnceOnAThreadOfItsOwn) {
  ThreadCrew crew;
  for (int parts : {1, 2, 5, 3}) {
    SCOPED_TRACE(parts);
    std::vector<std::thread::id> ran(parts);
    std::vector<int> runs(parts, 0);
    const auto part = [&](int t) {
      ran[t] = std::this_thread::get_id();
      ++runs[t];
    };
    EXPECT_EQ(crew.prepare(parts), parts);
    EXPECT_EQ(crew.run(parts, part), parts);
    EXPECT_EQ(runs, std::vector<int>(parts, 1));
    EXPECT_EQ(ran[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(ran.begin(), ran.end()).size(),
              static_cast<std::size_t>(parts));
  }
  EXPECT_EQ(crew.workers(), 4);  // started for the largest call and kept
}

TEST(ThreadCrew, CallsInARowAndAfterSleepLoseNoPart) {
  ThreadCrew crew;
  std::vector<long> sums(4, 0);
  const auto part = [&](int t) { sums[t] += t + 1; };
  constexpr int calls = 20000;
  for (int c = 0; c < calls; ++c) crew.run(4, part);
  // Long enough for idle workers to sleep; the next calls wake them.
  for (int c = 0; c < 3; ++c) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    crew.run(4, part);
  }
  for (int t = 0; t < 4; ++t) EXPECT_EQ(sums[t], (calls + 3L) * (t + 1)) << "part " << t;
}

TEST(ThreadCrew, MorePartsThanWorkersAreShared) {
  ThreadCrew crew;
  const int parts = ThreadCrew::max_workers + 9;
  std::vector<std::atomic<int>> runs(parts);
  std::mutex lock;
  std::set<std::thread::id> threads;
  const auto part = [&](int t) {
    ++runs[t];
    const std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
  };
  const int ran_on = crew.run(parts, part);
  EXPECT_EQ(ran_on, ThreadCrew::max_workers + 1);
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(ran_on));
  for (int t = 0; t < parts; ++t) EXPECT_EQ(runs[t].load(), 1) << "part " << t;
}

TEST(ThreadCrew, ACallWithinAPartRunsOnThePartsThread) {
  ThreadCrew& crew = ThreadCrew::of_this_thread();
  std::vector<int> inner_threads(2, 0), inner_runs(2, 0), inner_prepared(2, 0);
  std::vector<bool> same_thread(2, true);
  const auto part = [&](int t) {
    const std::thread::id mine = std::this_thread::get_id();
    ThreadCrew& inner =
        ThreadCrew::of_this_thread();  // the calling thread's own crew, or a worker's
    inner_prepared[t] = inner.prepare(3);
    inner_threads[t] = inner.run(3, [&](int) {
      ++inner_runs[t];
      if (std::this_thread::get_id() != mine) same_thread[t] = false;
    });
  };
  EXPECT_EQ(crew.run(2, part), 2);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(inner_prepared[t], 1) << "part " << t;
    EXPECT_EQ(inner_threads[t], 1) << "part " << t;
    EXPECT_EQ(inner_runs[t], 3) << "part " << t;
    EXPECT_TRUE(same_thread[t]) << "part " << t;
  }
  // Out of the call again, the crew shares its parts as before.
  EXPECT_EQ(crew.prepare(2), 2);
}

// The calling thread on one core of its mask, where it starts a crew whose workers then share
// that core, and then scheduled first-in first-out: the workers get the core no more while it
// runs. A watchdog gives the calling thread its usual scheduling back after some seconds, so
// that a crew that waits on its workers ends (and the test fails) instead of hanging.
class CoreHeldByTheCaller {
 public:
  CoreHeldByTheCaller() : self_(pthread_self()) {
    pthread_getaffinity_np(self_, sizeof mask_, &mask_);
    pthread_getschedparam(self_, &policy_, &param_);
    watchdog_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_; })) restore();
    });
    int core = 0;
    while (core < CPU_SETSIZE && !CPU_ISSET(core, &mask_)) ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    pinned_ = pthread_setaffinity_np(self_, sizeof one, &one) == 0;
  }
  ~CoreHeldByTheCaller() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    done_.notify_all();
    watchdog_.join();
    restore();
  }
  // Schedules the calling thread first-in first-out; false where the system does not allow it.
  bool hold() {
    sched_param fifo{};
    fifo.sched_priority = 1;
    return pinned_ && pthread_setschedparam(self_, SCHED_FIFO, &fifo) == 0;
  }
  void restore() {
    pthread_setschedparam(self_, policy_, &param_);
    pthread_setaffinity_np(self_, sizeof mask_, &mask_);
  }

 private:
  pthread_t self_;
  cpu_set_t mask_{};
  int policy_ = SCHED_OTHER;
  sched_param param_{};
  bool pinned_ = false;
  std::mutex mutex_;
  std::condition_variable done_;
  bool ended_ = false;
  std::thread watchdog_;
};

void busy_for(std::chrono::microseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) pause_briefly();
}

TEST(ThreadCrew, PartsOfWorkersWithoutACoreRunOnTheCallingThread) {
  if (geteuid() != 0) GTEST_SKIP() << "first-in first-out scheduling needs root";
  struct Case {
    const char* name;
    int parts;
    bool meet;  // every part waits until all have begun
  };
  for (const Case& c : {Case{"parts on their own", 3, false}, Case{"parts that meet", 4, true},
                        Case{"more parts than workers", ThreadCrew::max_workers + 3, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::thread::id> ran;
    std::vector<int> runs;
    {
      CoreHeldByTheCaller core;
      ThreadCrew crew;
      crew.prepare(c.parts);  // the workers share the calling thread's core
      crew.run(c.parts, [](int) {});  // and have started
      if (!core.hold()) GTEST_SKIP() << "first-in first-out scheduling is not allowed here";
      std::vector<std::atomic<bool>> begun(c.parts);  // (worked and) begun to wait
      ran.assign(c.parts, std::thread::id());
      runs.assign(c.parts, 0);
      for (int call = 0; call < 3; ++call) {
        for (auto& b : begun) b.store(false);
        crew.run(c.parts, [&](int t) {
          busy_for(std::chrono::microseconds(50));  // parts long enough to be worth taking
          begun[t].store(true);
          if (c.meet) {
            spin_until([&] {
              bool all = true;
              for (const auto& b : begun) all &= b.load();
              return all;
            });
          }
          ran[t] = std::this_thread::get_id();
          ++runs[t];
        });
      }
    }
    EXPECT_EQ(runs, std::vector<int>(c.parts, 3));
    for (int t = 0; t < c.parts; ++t) EXPECT_EQ(ran[t], std::this_thread::get_id()) << "part " << t;
  }
}

TEST(ThreadCrew, EachThreadHasItsOwnCrew) {
  ThreadCrew& mine = ThreadCrew::of_this_thread();
  EXPECT_EQ(&mine, &ThreadCrew::of_this_thread());
  const ThreadCrew* other = nullptr;
  std::thread([&other] { other = &ThreadCrew::of_this_thread(); }).join();
  EXPECT_NE(other, &mine);
}

}  // namespace
}  // namespace pelmo
