// Fresh files made exclusively beside a result, with the mode of the file they replace, and the
// protected-links rule for a link in a shared folder.
#include "sys/fresh_file.hpp"

#include <cerrno>
#include <random>

#include <fcntl.h>     // for open (exclusive creation of fresh files)
#include <sys/stat.h>  // for fchmod, lstat (the mode a fresh file takes, a link's owner)
#include <unistd.h>    // for fchown, close, geteuid

namespace pelmo {
namespace {

// Letters for the unpredictable part of a fresh file's name.
std::string random_letters(std::size_t count) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::random_device source;
  std::string text(count, 'a');
  for (char& c : text) c = letters[source() % (sizeof letters - 1)];
  return text;
}

// The mode a file made by the run gets: what the process's file-creation mask leaves of
// rw-rw-rw-, as for any file the program opens for writing. The mask is read once, at the first
// fresh file.
mode_t mode_of_new_files() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

std::string open_fresh_file(const std::filesystem::path& folder, const std::string& stem,
                            const std::string& ending, std::fstream& stream,
                            const std::string& like) {
  constexpr int attempts = 64;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::string path = (folder / (stem + random_letters(10) + ending)).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return {};
    struct stat old;
    if (!like.empty() && ::stat(like.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      ::fchmod(fd, old.st_mode & 07777);
      if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Only a group the owner belongs to may be given; the file keeps the owner's then.
      }
    } else {
      ::fchmod(fd, mode_of_new_files());
    }
    stream.open("/proc/self/fd/" + std::to_string(fd),
                std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    // Without /proc the stream opens the name the run has just made.
    if (!stream.is_open()) {
      stream.open(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    }
    const int saved = errno;
    ::close(fd);
    if (stream.is_open()) return path;
    ::unlink(path.c_str());
    errno = saved;
    return {};
  }
  errno = EEXIST;
  return {};
}

std::string open_temporary_beside(const std::filesystem::path& final_name, std::fstream& stream) {
  return open_fresh_file(final_name.parent_path().empty() ? "." : final_name.parent_path(),
                         ".pelmo-", ".part", stream, final_name.string());
}

std::optional<uid_t> foreign_link_owner(const std::string& path) {
  struct stat link;
  if (path.empty() || ::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  struct stat folder;
  if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) return {};
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWOTH | S_IWGRP));
  if (!shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid) return {};
  return link.st_uid;
}

}  // namespace pelmo
