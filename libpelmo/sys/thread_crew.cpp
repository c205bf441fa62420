#include "sys/thread_crew.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

namespace pelmo {

namespace {

// How long an idle worker looks for the next call before it sleeps: about 70 µs of pauses
// (a pause takes some 35 ns on the machines measured), several times the gap between two bead
// moves, and short enough that a crew between the steps of an annealing gives its cores back
// at once.
constexpr int spins_before_sleep = 2000;

// How long the calling thread looks at the lines of the running parts before it sleeps until
// the last of them is done.
constexpr int caller_spins_before_sleep = 2000;

// When a worker counts as late, for a thread that has done its own work of the call: an awake
// worker looks at the call's line between pauses and takes its parts within a microsecond, so
// one that has not after 20 µs has lost its core; a sleeping one is woken by the call and is
// given some time for that. Neither is late before the thread has waited as long again as its
// own work took (the worker is then a whole part behind). A worker is waited for until it has
// come to a first call (it was started for the one it comes to). Only a thread whose own work
// took 10 µs or more takes parts of others: shorter parts are done before a lost core costs
// much, and are best left in the caches of their own threads.
constexpr std::chrono::microseconds awake_worker_late{20};
constexpr std::chrono::microseconds sleeping_worker_late{200};
constexpr std::chrono::microseconds parts_worth_taking{10};

// Whether the thread runs a part of a crew's call: a worker always, the calling thread while
// its call runs.
thread_local bool within_a_part = false;
// The crew whose call the thread works on (its own while it calls, its master's as a worker).
thread_local ThreadCrew* working_for = nullptr;

constexpr unsigned number_of(std::uint64_t claims) { return static_cast<unsigned>(claims >> 32); }
constexpr std::uint32_t taken_of(std::uint64_t claims) {
  return static_cast<std::uint32_t>(claims);
}

}  // namespace

ThreadCrew& ThreadCrew::of_this_thread() {
  thread_local ThreadCrew crew;
  return crew;
}

ThreadCrew::~ThreadCrew() {
  ending_.store(true, std::memory_order_seq_cst);
  call_.fetch_add(1, std::memory_order_seq_cst);
  call_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThreadCrew::grow(int workers) {
  // A worker started now waits for the call after the last one made.
  const unsigned last = call_.load(std::memory_order_relaxed);
  while (static_cast<int>(threads_.size()) < std::min(workers, max_workers)) {
    try {
      const int index = static_cast<int>(threads_.size()) + 1;
      threads_.emplace_back([this, index, last] { work(index, last); });
    } catch (const std::system_error&) {
      return;  // the threads there are share the parts
    }
  }
}

bool ThreadCrew::claim(unsigned number, int slot) {
  const std::uint64_t bit = std::uint64_t{1} << slot;
  std::uint64_t claims = claims_.load(std::memory_order_acquire);
  while (number_of(claims) == number && (claims & bit) == 0) {
    if (claims_.compare_exchange_weak(claims, claims | bit, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

void ThreadCrew::run_slot(int slot) {
  // The call's lines may change as soon as its last thread reports.
  const int threads = threads_in_call_;
  for (int t = slot; t < parts_; t += threads) call_part_(part_, t);
  const int done = done_.fetch_add(1, std::memory_order_seq_cst) + 1;
  if (done == threads && caller_waits_.load(std::memory_order_seq_cst)) {
    done_.notify_one();
  }
}

bool ThreadCrew::take_late_parts(Clock::duration own, Clock::time_point idle_since) {
  if (own < parts_worth_taking) return false;
  const std::uint64_t claims = claims_.load(std::memory_order_acquire);
  const unsigned number = number_of(claims);
  std::uint32_t open = ~taken_of(claims);
  if (open == 0) return false;
  const Clock::duration waited = Clock::now() - idle_since;
  bool ran = false;
  for (; open != 0; open &= open - 1) {
    const int slot = __builtin_ctz(open);
    const WorkerState& state = states_[slot - 1];
    if (!state.came_to_a_call.load(std::memory_order_relaxed)) continue;
    const bool awake = state.awake.load(std::memory_order_relaxed);
    const Clock::duration late =
        std::max(own, awake ? Clock::duration(awake_worker_late) : sleeping_worker_late);
    if (waited < late) continue;
    if (claim(number, slot)) {
      run_slot(slot);
      ran = true;
    }
  }
  return ran;
}

bool ThreadCrew::help_the_call() {
  ThreadCrew* crew = working_for;
  if (crew == nullptr) return false;
  // The thread's own work of the call ended when it first waited in it.
  thread_local const ThreadCrew* crew_waited_for = nullptr;
  thread_local std::uint64_t call_waited_in = 0;
  thread_local Clock::time_point idle_since{};
  const unsigned number = number_of(crew->claims_.load(std::memory_order_relaxed));
  if (crew_waited_for != crew || call_waited_in != number) {
    crew_waited_for = crew;
    call_waited_in = number;
    idle_since = Clock::now();
  }
  return crew->take_late_parts(idle_since - crew->started_, idle_since);
}

void ThreadCrew::work(int index, unsigned seen) {
  within_a_part = true;
  working_for = this;
  WorkerState& state = states_[index - 1];
  state.awake.store(true, std::memory_order_relaxed);
  for (;;) {
    unsigned now = seen;
    for (int spin = 0; spin < spins_before_sleep; ++spin) {
      now = call_.load(std::memory_order_acquire);
      if (now != seen) break;
      pause_briefly();
    }
    if (now == seen) {
      state.awake.store(false, std::memory_order_relaxed);
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      call_.wait(seen, std::memory_order_seq_cst);
      sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      state.awake.store(true, std::memory_order_relaxed);
      now = call_.load(std::memory_order_acquire);
      if (now == seen) continue;  // woken without a call
    }
    seen = now;
    if (ending_.load(std::memory_order_acquire)) return;
    // A call the worker comes to late may be over, or its parts taken by another thread.
    const bool mine = claim(seen, index);
    state.came_to_a_call.store(true, std::memory_order_relaxed);
    if (mine) run_slot(index);
  }
}

int ThreadCrew::prepare(int threads) {
  if (within_a_part) return 1;
  grow(threads - 1);
  return std::max(1, std::min(threads, 1 + workers()));
}

void ThreadCrew::wait_for_the_call(Clock::time_point own_start) {
  const Clock::time_point idle_since = Clock::now();
  const Clock::duration own = idle_since - own_start;
  for (int spin = 0;; ++spin) {
    const int done = done_.load(std::memory_order_seq_cst);
    if (done == threads_in_call_) return;
    if (take_late_parts(own, idle_since)) continue;
    // Once every part has been taken, the calling thread sleeps until the last is done.
    if (spin >= caller_spins_before_sleep &&
        taken_of(~claims_.load(std::memory_order_acquire)) == 0) {
      caller_waits_.store(true, std::memory_order_seq_cst);
      const int now = done_.load(std::memory_order_seq_cst);
      if (now != threads_in_call_) done_.wait(now, std::memory_order_seq_cst);
      caller_waits_.store(false, std::memory_order_relaxed);
      continue;
    }
    if (spin < 4096) {
      pause_briefly();
    } else {
      std::this_thread::yield();
    }
  }
}

int ThreadCrew::run_parts(int parts, PartCall call, const void* part) {
  if (parts <= 1 || within_a_part) {
    for (int t = 0; t < parts; ++t) call(part, t);
    return 1;
  }
  grow(parts - 1);
  const int threads = 1 + static_cast<int>(threads_.size());
  const int running = std::min(parts, threads);
  call_part_ = call;
  part_ = part;
  parts_ = parts;
  threads_in_call_ = running;
  done_.store(0, std::memory_order_relaxed);
  // The calling thread's parts and those of threads with none are taken from the start.
  const unsigned number = call_.load(std::memory_order_relaxed) + 1;
  const std::uint32_t none = running >= 32 ? 0u : ~((std::uint32_t{1} << running) - 1);
  started_ = Clock::now();
  claims_.store((std::uint64_t{number} << 32) | none | 1u, std::memory_order_release);
  call_.store(number, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) > 0) call_.notify_all();
  within_a_part = true;
  ThreadCrew* outer = working_for;
  working_for = this;
  const Clock::time_point own_start = Clock::now();
  run_slot(0);
  wait_for_the_call(own_start);
  working_for = outer;
  within_a_part = false;
  return running;
}

}  // namespace pelmo
