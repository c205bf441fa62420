// Holds of fixed names by flock on a companion file. The lock belongs to the open file, so it
// goes with the process however it ends; the companion is removed while still locked, and a
// run that locked a companion some other run had just removed sees that its path now names
// another file and tries again. A program started by the holder finds the holder's open
// companion among its inherited descriptors (listed in PELMO_HELD_NAMES) and takes the name
// as held for it.
#include "sys/held_name.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include "sys/failure.hpp"      // for fail
#include "sys/fixed_text.hpp"   // for printable_text
#include "sys/run_cleanup.hpp"  // for remove_on_interrupt, forget_on_interrupt

namespace pelmo {
namespace {

// The descriptors of companions a calling run holds for the programs it starts.
constexpr const char* shared_holds_variable = "PELMO_HELD_NAMES";
// A companion removed and made again by other runs between our open and our check, this many
// times in a row, is taken as held elsewhere.
constexpr int lock_attempts = 8;

std::string companion_of(const std::string& path) {
  std::error_code error;
  std::filesystem::path name = std::filesystem::absolute(path, error);
  if (error) name = path;
  std::string companion(1, '.');
  companion.append(name.filename().string()).append(".lock");
  return (name.parent_path() / companion).string();
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string shared_holds() {
  const char* value = std::getenv(shared_holds_variable);
  return value != nullptr ? value : "";
}

// Whether a run that started this one holds the companion for it.
bool held_by_caller(const std::string& companion) {
  struct stat here;
  if (::lstat(companion.c_str(), &here) != 0) return false;
  std::istringstream words(shared_holds());
  for (int descriptor = 0; words >> descriptor;) {
    struct stat inherited;
    if (::fstat(descriptor, &inherited) == 0 && same_file(inherited, here)) return true;
  }
  return false;
}

enum class LockOutcome { locked, busy, no_lock };

// Opens and locks the companion; the descriptor is set when locked.
LockOutcome lock_companion(const std::string& companion, int& descriptor) {
  for (int attempt = 0; attempt < lock_attempts; ++attempt) {
    // Read-only is enough for flock, and lets every user who may write in the folder lock a
    // companion another user made; O_NONBLOCK keeps a planted FIFO from holding the open.
    const int opened = ::open(companion.c_str(),
                              O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return LockOutcome::no_lock;
    struct stat locked;
    if (::fstat(opened, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(opened);
      return LockOutcome::no_lock;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(opened);
      return error == EWOULDBLOCK ? LockOutcome::busy : LockOutcome::no_lock;
    }
    struct stat named;
    if (::lstat(companion.c_str(), &named) == 0 && same_file(named, locked)) {
      descriptor = opened;
      return LockOutcome::locked;
    }
    ::close(opened);
  }
  return LockOutcome::busy;
}

}  // namespace

std::string held_elsewhere_text(std::string_view program, std::string_view path) {
  std::string text("another ");
  text.append(program).append(" run is using ").append(printable_text(path));
  return text.append(" in this folder: wait for it to end, or run in another folder");
}

HeldName::HeldName(const std::string& path, std::string_view program)
    : companion_(companion_of(path)) {
  if (held_by_caller(companion_)) return;
  switch (lock_companion(companion_, descriptor_)) {
    case LockOutcome::locked:
      ticket_ = remove_on_interrupt(companion_);
      break;
    case LockOutcome::busy:
      refusal_ = held_elsewhere_text(program, path);
      break;
    case LockOutcome::no_lock:
      break;
  }
}

HeldName::HeldName(HeldName&& other) noexcept
    : companion_(std::move(other.companion_)),
      refusal_(std::move(other.refusal_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      ticket_(std::exchange(other.ticket_, 0)),
      shared_(std::exchange(other.shared_, false)) {}

HeldName::~HeldName() { release(); }

void HeldName::share_with_started_programs() {
  if (descriptor_ < 0 || shared_) return;
  const int flags = ::fcntl(descriptor_, F_GETFD);
  if (flags < 0 || ::fcntl(descriptor_, F_SETFD, flags & ~FD_CLOEXEC) != 0) return;
  std::string holds = shared_holds();
  if (!holds.empty()) holds += ' ';
  holds += std::to_string(descriptor_);
  ::setenv(shared_holds_variable, holds.c_str(), 1);
  shared_ = true;
}

void HeldName::release() noexcept {
  if (descriptor_ < 0) return;
  if (shared_) {
    std::istringstream words(shared_holds());
    std::string kept;
    for (int descriptor = 0; words >> descriptor;) {
      if (descriptor == descriptor_) continue;
      if (!kept.empty()) kept += ' ';
      kept += std::to_string(descriptor);
    }
    if (kept.empty()) {
      ::unsetenv(shared_holds_variable);
    } else {
      ::setenv(shared_holds_variable, kept.c_str(), 1);
    }
  }
  forget_on_interrupt(ticket_);
  // Removed while locked: a run that opens it meanwhile either finds it locked or, once it
  // locks it, finds the name gone and makes a new one.
  ::unlink(companion_.c_str());
  ::close(descriptor_);
  descriptor_ = -1;
}

HeldName hold_fixed_name(const std::string& path, std::string_view program) {
  HeldName name(path, program);
  if (!name.held()) fail(name.refusal());
  return name;
}

}  // namespace pelmo
