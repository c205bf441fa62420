// How many of the cores this process may run on are free to it: a thread team that takes more
// threads than that waits for cores other work holds, and runs slower than one thread would.
#pragma once

#include <chrono>

namespace pelmo {

// The cores of the calling thread's affinity mask that were idle, or ran this process, on
// average since the last look that gave a measure (from the idle times of /proc/stat and the
// process's CPU time); negative when there is no earlier look or it is less than a tenth of a
// second back; a large number where the system does not tell.
class CoreWatch {
 public:
  double free_cores();

 private:
  bool looked_ = false;
  std::chrono::steady_clock::time_point at_{};
  double idle_ = 0.0, own_ = 0.0;
};

// The cores of the calling thread's affinity mask free to this process, at least 1: measured
// over the last tenth of a second or more (looked at again at most ten times a second, the
// first look made when the program starts), and before a first measure the cores of the mask
// less their share of the threads the system has running now.
int free_cores();

// The threads a team of up to `wanted` threads takes: no more than free_cores(), at least 1;
// all of them when OMP_DYNAMIC is set false and the count was asked for (OMP_NUM_THREADS, or a
// count other than the cores of the mask, the default team).
int threads_free_for(int wanted);

// The threads of a parallel region of OpenMP started now: threads_free_for the number the
// OpenMP settings give (1 without OpenMP).
int openmp_team();

}  // namespace pelmo
