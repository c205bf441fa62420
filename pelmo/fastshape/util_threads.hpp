// The threading facade of fastshape. This build runs one thread: no thread count is accepted
// and every task runs inline on the calling thread.
#pragma once

#include <functional>
#include <optional>

namespace pelmo::fastshape {

// False: the command line refuses a thread count.
inline bool threads_enabled() { return false; }
// 1.
inline int max_threads() { return 1; }
// 0, the calling thread.
inline int thread_number() { return 0; }
// Runs the task once on the calling thread (the thread count, given or max_threads(), is moot).
inline void run_task(const std::function<void()>& task, std::optional<int> threads = {}) {
  if (!threads) threads = max_threads();
  task();
}

}  // namespace pelmo::fastshape
