// A fixed table of paths, filled and emptied by the run and read by the signal handler: the
// handler may not allocate or lock, so every slot holds its path in place and is published
// through an atomic state.
#include "sys/run_cleanup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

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

#ifdef __linux__
// One entry of the kernel's directory listing (getdents64), which the C library does not
// declare.
struct DirectoryEntry {
  ino64_t inode;
  off64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes the files directly inside a folder with open, getdents64, unlinkat and close, all
// async-signal-safe. The listing is read again while a pass removed something, since removing
// entries while listing them may let the kernel skip some.
void remove_files_in(const char* folder) noexcept {
  const int directory = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return;
  alignas(8) char buffer[4096];
  for (int pass = 0; pass < 8; ++pass) {
    bool removed = false;
    ::lseek(directory, 0, SEEK_SET);
    long length = 0;
    while ((length = ::syscall(SYS_getdents64, directory, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < length;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
        at += entry->length;
        if (is_dot_entry(entry->name)) continue;
        if (::unlinkat(directory, entry->name, 0) == 0) removed = true;
      }
    }
    if (!removed) break;
  }
  ::close(directory);
}
#else
void remove_files_in(const char*) noexcept {}
#endif

// Async-signal-safe: lstat, unlink, rmdir and the folder listing of remove_files_in only. The
// files go first, so that a scratch folder is empty when its turn comes.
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
    if (slot.how == InterruptCleanup::scratch_folder) remove_files_in(slot.path);
    if (slot.how == InterruptCleanup::remove_folder ||
        slot.how == InterruptCleanup::scratch_folder)
      ::rmdir(slot.path);
  }
}

// Removes what the run registered, then ends the process by the same signal with its default
// action, so that the parent sees the run killed by it, as before.
extern "C" void remove_and_end(int signal_number) {
  remove_registered_paths();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The signals that end a run from outside: an interrupt or quit from the terminal, a hang-up
// when the terminal or its session goes, and a termination request.
constexpr int cleaned_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The handler is installed once, for the signals whose action is still the default one.
void install_handler_once() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal_number : cleaned_signals) {
      struct sigaction current;
      if (::sigaction(signal_number, nullptr, &current) != 0) continue;
      if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
      struct sigaction action {};
      action.sa_handler = remove_and_end;
      sigemptyset(&action.sa_mask);
      for (int blocked : cleaned_signals) sigaddset(&action.sa_mask, blocked);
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
