// A crew of worker threads kept by one calling thread from one call to the next, for work
// that is shared among a few threads many thousand times a second (the knot blocks of a bead
// move): a call hands the running workers their part through one shared line, about a
// microsecond for five threads where starting and ending an OpenMP team of five takes about
// three. Idle workers look for the next call a little and then sleep until it comes. A worker
// that has not taken its part when it should have (the system gave its core to other work, or
// it has not woken yet) does not hold the call up: a thread of the call that has nothing left
// to do, the calling thread first of all, takes the part and runs it itself.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace pelmo {

// A short pause of a thread that waits on a line another thread will write.
inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

class ThreadCrew {
 public:
  ThreadCrew() = default;
  ThreadCrew(const ThreadCrew&) = delete;
  ThreadCrew& operator=(const ThreadCrew&) = delete;
  ~ThreadCrew();

  // The most workers a crew starts.
  static constexpr int max_workers = 31;

  // Runs part(t) for t = 0..parts − 1, part 0 on the calling thread and each other part on a
  // worker of its own, and returns once every part has returned; a part must not throw. Past
  // max_workers, or when no more workers can be started, the parts are shared among the
  // threads there are: part(t) for every t still runs once, thread i taking the parts i,
  // i + threads, ... one after another. The parts of a worker that has not begun them soon
  // enough are run by a thread of the call that is through with its own (the calling thread
  // once its parts are done, or one waiting within a part in help_until). A call made within a
  // part of a call (on any crew) runs all its parts in turn on the calling thread, as a nested
  // parallel region of OpenMP runs on one. Returns the number of threads the parts were meant
  // to run on.
  template <class Part>
  int run(int parts, const Part& part) {
    return run_parts(
        parts, [](const void* p, int t) { (*static_cast<const Part*>(p))(t); }, &part);
  }

  // Starts workers for a call of `threads` parts, as far as it can, and returns the threads a
  // call of that many parts will have (the calling thread and the workers), at most threads;
  // 1 within a part of a call.
  int prepare(int threads);

  // The workers started so far (they stay until the crew ends).
  int workers() const { return static_cast<int>(threads_.size()); }

  // The crew of the calling thread, made on its first call and ended with the thread.
  static ThreadCrew& of_this_thread();

  // Within a part of a call, runs the parts of late workers of that call (see run) while it
  // waits, its own work of the call taken as done at its first wait; outside a call, does
  // nothing. Returns whether it ran any.
  static bool help_the_call();

 private:
  // The state of a worker as others see it: whether it has come to a first call, and whether
  // it is awake (looking for a call or running one) or asleep, written by the worker alone.
  struct alignas(64) WorkerState {
    std::atomic<bool> came_to_a_call{false};
    std::atomic<bool> awake{false};
  };
  using PartCall = void (*)(const void* part, int t);
  using Clock = std::chrono::steady_clock;
  int run_parts(int parts, PartCall call, const void* part);
  void work(int index, unsigned seen);
  void grow(int workers);
  // Takes the parts of thread `slot` in call `number`; false when the call is over or another
  // thread has taken them.
  bool claim(unsigned number, int slot);
  // Runs the parts of thread `slot` of the current call and reports them done.
  void run_slot(int slot);
  // Takes and runs the parts of the current call whose workers are late, for a thread whose
  // own work of the call took `own` and which has waited since idle_since; whether it ran any.
  bool take_late_parts(Clock::duration own, Clock::time_point idle_since);
  // The calling thread's wait for the other parts, its own begun at own_start.
  void wait_for_the_call(Clock::time_point own_start);

  std::vector<std::thread> threads_;
  std::array<WorkerState, max_workers> states_{};
  // The call's number, which wakes the workers.
  alignas(64) std::atomic<unsigned> call_{0};
  // The call's number (high half) and a bit for each thread whose parts have been taken, set
  // from the start for the threads that have none.
  alignas(64) std::atomic<std::uint64_t> claims_{0};
  // The threads through with their parts in the current call.
  alignas(64) std::atomic<int> done_{0};
  std::atomic<bool> caller_waits_{false};
  // The parts of the call and the threads they run on; thread i takes parts i, i + threads,
  // ... . Written by the calling thread before the call's number, read after a claim.
  alignas(64) int parts_ = 0, threads_in_call_ = 0;
  PartCall call_part_ = nullptr;
  const void* part_ = nullptr;
  Clock::time_point started_{};
  std::atomic<bool> ending_{false};
  alignas(64) std::atomic<int> sleepers_{0};
};

// Waits until ready() holds: some 4 000 pauses first, then giving up the core between looks,
// as the thread waited for may itself be waiting for a core. Within a part of a crew's call
// the waiting thread meanwhile runs the parts of the call's late workers, so that a wait for
// all parts of a call to reach some point does not wait on a worker that has no core.
template <class Ready>
void spin_until(const Ready& ready) {
  for (int spin = 0; !ready(); ++spin) {
    if (ThreadCrew::help_the_call()) continue;
    if (spin < 4096) {
      pause_briefly();
    } else {
      std::this_thread::yield();
    }
  }
}

}  // namespace pelmo
