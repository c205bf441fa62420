// A crew of worker threads kept by one calling thread from one call to the next, for work
// that is shared among a few threads many thousand times a second (the knot blocks of a bead
// move): a call hands the running workers their part through one shared line and waits on a
// line per worker, about a microsecond for five threads where starting and ending an OpenMP
// team of five takes about three. Idle workers wait a little for the next call and then sleep
// until it comes.
#pragma once

#include <array>
#include <atomic>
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

// Waits until ready() holds: some 4 000 pauses first, then giving up the core between looks,
// as the thread waited for may itself be waiting for a core.
template <class Ready>
void spin_until(const Ready& ready) {
  for (int spin = 0; !ready(); ++spin) {
    if (spin < 4096) {
      pause_briefly();
    } else {
      std::this_thread::yield();
    }
  }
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
  // i + threads, ... one after another. A call made within a part of a call (on any crew)
  // runs all its parts in turn on the calling thread, as a nested parallel region of OpenMP
  // runs on one. Returns the number of threads the parts ran on.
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

 private:
  // One line per worker for what it has done, so that the workers' reports do not queue on
  // one line.
  struct alignas(64) Report {
    std::atomic<unsigned> done{0};
  };
  using PartCall = void (*)(const void* part, int t);
  int run_parts(int parts, PartCall call, const void* part);
  void work(int index, unsigned seen);
  void grow(int workers);

  std::vector<std::thread> threads_;
  std::array<Report, max_workers> reports_{};
  // The call's number, the parts of the call and the threads they run on; a worker takes
  // parts index, index + threads, ... and reports the call's number when it is through.
  alignas(64) std::atomic<unsigned> call_{0};
  int parts_ = 0, threads_in_call_ = 0;
  PartCall call_part_ = nullptr;
  const void* part_ = nullptr;
  std::atomic<bool> ending_{false};
  alignas(64) std::atomic<int> sleepers_{0};
};

}  // namespace pelmo
