// A fixed table of paths, filled and emptied by the run and read by the signal handler: the
// handler may not allocate or lock, so every slot holds its path in place and is published
// through an atomic state.
#include "sys/run_cleanup.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace pelmo {

namespace {

// A run holds a few temporaries and scratch files at a time (one per open result, a handful
// of scratch files); a table of this size is never full in the suite's programs, and costs
// 1 MiB of zeroed memory that is touched only slot by slot.
constexpr int slot_count = 256;
// The longest path the system opens (PATH_MAX on Linux, with its terminating zero).
constexpr std::size_t path_room = 4096;

enum SlotState : int { free_slot = 0, claimed_slot = 1, ready_slot = 2 };

struct Slot {
  std::atomic<int> state{free_slot};
  InterruptCleanup how = InterruptCleanup::remove;
  char path[path_room] = {};
};

std::array<Slot, slot_count>& slots() {
  static std::array<Slot, slot_count> table;
  return table;
}

bool holds_no_byte(const char* path) {
  struct stat info;
  return ::lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// Async-signal-safe: lstat, unlink and rmdir only. The files go first, so that a scratch
// folder is empty when its turn comes.
void remove_registered_paths() noexcept {
  for (Slot& slot : slots()) {
    if (slot.state.load(std::memory_order_acquire) != ready_slot) continue;
    if (slot.how == InterruptCleanup::remove) ::unlink(slot.path);
    if (slot.how == InterruptCleanup::remove_if_empty && holds_no_byte(slot.path)) {
      ::unlink(slot.path);
    }
  }
  for (Slot& slot : slots()) {
    if (slot.state.load(std::memory_order_acquire) != ready_slot) continue;
    if (slot.how == InterruptCleanup::remove_folder) ::rmdir(slot.path);
  }
}

// Removes what the run registered, then ends the process by the same signal with its default
// action, so that the parent sees the run killed by it, as before.
extern "C" void remove_and_end(int signal_number) {
  remove_registered_paths();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The handler is installed once, for the signals whose action is still the default one.
void install_handler_once() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal_number : {SIGINT, SIGTERM}) {
      struct sigaction current;
      if (::sigaction(signal_number, nullptr, &current) != 0) continue;
      if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
      struct sigaction action {};
      action.sa_handler = remove_and_end;
      sigemptyset(&action.sa_mask);
      sigaddset(&action.sa_mask, SIGINT);
      sigaddset(&action.sa_mask, SIGTERM);
      ::sigaction(signal_number, &action, nullptr);
    }
  });
}

}  // namespace

CleanupTicket remove_on_interrupt(const std::string& path, InterruptCleanup how) {
  if (path.empty() || path.size() >= path_room) return 0;
  install_handler_once();
  for (int k = 0; k < slot_count; ++k) {
    Slot& slot = slots()[k];
    int expected = free_slot;
    if (!slot.state.compare_exchange_strong(expected, claimed_slot)) continue;
    slot.how = how;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(ready_slot, std::memory_order_release);
    return k + 1;
  }
  return 0;
}

void forget_on_interrupt(CleanupTicket ticket) noexcept {
  if (ticket < 1 || ticket > slot_count) return;
  slots()[ticket - 1].state.store(free_slot, std::memory_order_release);
}

void remove_registered_now() noexcept {
  remove_registered_paths();
  for (Slot& slot : slots()) slot.state.store(free_slot, std::memory_order_release);
}

}  // namespace pelmo
