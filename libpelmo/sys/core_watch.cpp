#include "sys/core_watch.hpp"

#include <sched.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace pelmo {

namespace {

// The idle seconds of the mask's cores so far; negative when they cannot be read.
double idle_seconds(const cpu_set_t& mask) {
  std::ifstream in("/proc/stat");
  const long ticks = sysconf(_SC_CLK_TCK);
  if (!in || ticks <= 0) return -1.0;
  std::string line;
  double idle = 0.0;
  bool any = false;
  while (std::getline(in, line)) {
    // The lines of single cores, "cpuN user nice system idle iowait ..." (not the total).
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') {
      continue;
    }
    int cpu = -1;
    unsigned long long user, nice, system, rest, wait;
    if (std::sscanf(line.c_str(), "cpu%d %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system,
                    &rest, &wait) != 6) {
      continue;
    }
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &mask)) continue;
    idle += static_cast<double>(rest + wait) / static_cast<double>(ticks);
    any = true;
  }
  return any ? idle : -1.0;
}

double process_cpu_seconds() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return static_cast<double>(cpu.tv_sec) + 1e-9 * static_cast<double>(cpu.tv_nsec);
}

// The cores of the calling thread's affinity mask, which it is also given (1 when the system
// does not tell).
int cores_of_the_mask(cpu_set_t& mask) {
  return sched_getaffinity(0, sizeof mask, &mask) == 0 ? std::max(CPU_COUNT(&mask), 1) : 1;
}

// The threads the system runs or has ready to run now ("procs_running" of /proc/stat, the
// asking thread among them); negative when it does not tell.
int running_threads() {
  std::ifstream in("/proc/stat");
  std::string line;
  while (std::getline(in, line)) {
    int running = 0;
    if (std::sscanf(line.c_str(), "procs_running %d", &running) == 1) return running;
  }
  return -1;
}

// The cores of the mask less their share of the other running threads, as if these were
// spread evenly over all the system's cores.
int cores_left_now(int in_mask) {
  const int running = running_threads();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (running < 1 || online < in_mask || online <= 0) return in_mask;
  const double others = static_cast<double>(running - 1) * in_mask / static_cast<double>(online);
  return std::clamp(static_cast<int>(std::lround(in_mask - others)), 1, in_mask);
}

// The process's measure of free cores, looked at again once it is a tenth of a second old.
class FreeCores {
 public:
  int get() {
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (now >= next_look_.load(std::memory_order_relaxed)) look(now);
    return cores_.load(std::memory_order_relaxed);
  }

 private:
  static constexpr long long look_interval = 100'000'000;  // ns
  void look(long long now) {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;  // another thread looks
    cpu_set_t mask;
    const int in_mask = cores_of_the_mask(mask);
    const double free = watch_.free_cores();
    if (free >= 0.0) {
      // A thread of this process that shares a core with other work has half of it, which
      // counts as free: only three quarters of a core or more make one.
      cores_.store(std::clamp(static_cast<int>(std::floor(std::min(free, 1.0 * in_mask) + 0.25)), 1,
                              in_mask),
                   std::memory_order_relaxed);
      measured_ = true;
    } else if (!measured_) {
      cores_.store(cores_left_now(in_mask), std::memory_order_relaxed);
    }
    next_look_.store(now + look_interval, std::memory_order_relaxed);
  }
  std::mutex mutex_;
  CoreWatch watch_;
  bool measured_ = false;
  std::atomic<long long> next_look_{0};
  std::atomic<int> cores_{1};
};

FreeCores& process_free_cores() {
  static FreeCores cores;
  return cores;
}

// The first look, when the program starts, so that a first team has a measure to go by.
[[maybe_unused]] const int first_look = process_free_cores().get();

// Whether a team of `wanted` threads is kept exactly: OMP_DYNAMIC set false ("false", in any
// case) keeps a count that was asked for, by OMP_NUM_THREADS or by the program, but not the
// default team of every core of the mask, which busy cores would hold up at each join.
bool exact_thread_count(int wanted) {
  const char* dynamic = std::getenv("OMP_DYNAMIC");
  if (dynamic == nullptr || strcasecmp(dynamic, "false") != 0) return false;
  cpu_set_t mask;
  return std::getenv("OMP_NUM_THREADS") != nullptr || wanted != cores_of_the_mask(mask);
}

}  // namespace

double CoreWatch::free_cores() {
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1e9;
  const double idle = idle_seconds(mask);
  if (idle < 0.0) return 1e9;
  const auto now = std::chrono::steady_clock::now();
  const double own = process_cpu_seconds();
  const double wall = std::chrono::duration<double>(now - at_).count();
  if (looked_ && wall < 0.1) return -1.0;
  const double free = looked_ ? (idle - idle_ + own - own_) / wall : -1.0;
  looked_ = true;
  at_ = now;
  idle_ = idle;
  own_ = own;
  return free;
}

int free_cores() { return process_free_cores().get(); }

int threads_free_for(int wanted) {
  if (wanted <= 1 || exact_thread_count(wanted)) return std::max(wanted, 1);
  return std::clamp(free_cores(), 1, wanted);
}

int openmp_team() {
#ifdef _OPENMP
  return threads_free_for(omp_get_max_threads());
#else
  return 1;
#endif
}

}  // namespace pelmo
