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

// Whether the thread runs a part of a crew's call: a worker always, the calling thread while
// its call runs.
thread_local bool within_a_part = false;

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

void ThreadCrew::work(int index, unsigned seen) {
  within_a_part = true;
  for (;;) {
    unsigned now = seen;
    for (int spin = 0; spin < spins_before_sleep; ++spin) {
      now = call_.load(std::memory_order_acquire);
      if (now != seen) break;
      pause_briefly();
    }
    if (now == seen) {
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      call_.wait(seen, std::memory_order_seq_cst);
      sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      now = call_.load(std::memory_order_acquire);
      if (now == seen) continue;  // woken without a call
    }
    seen = now;
    if (ending_.load(std::memory_order_acquire)) return;
    if (index < threads_in_call_) {
      for (int t = index; t < parts_; t += threads_in_call_) call_part_(part_, t);
    }
    reports_[index - 1].done.store(seen, std::memory_order_release);
  }
}

int ThreadCrew::prepare(int threads) {
  if (within_a_part) return 1;
  grow(threads - 1);
  return std::max(1, std::min(threads, 1 + workers()));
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
  const unsigned number = call_.fetch_add(1, std::memory_order_seq_cst) + 1;
  if (sleepers_.load(std::memory_order_seq_cst) > 0) call_.notify_all();
  within_a_part = true;
  for (int t = 0; t < parts; t += running) call(part, t);
  within_a_part = false;
  // Every worker reports the call, also those with no part in it, so that none is still
  // reading the call's parts when the next call changes them. All the lines are looked at in
  // each round, so that their transfers overlap.
  spin_until([&] {
    bool all = true;
    for (int w = 0; w < threads - 1; ++w) {
      all &= reports_[w].done.load(std::memory_order_acquire) == number;
    }
    return all;
  });
  return running;
}

}  // namespace pelmo
