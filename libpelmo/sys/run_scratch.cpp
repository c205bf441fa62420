// The scratch folder of the run: one per process, made by mkdtemp at first use, registered
// with the interrupt cleanup, and removed with its content by the program frame at the end of
// the run (and, should a program leave by exit, when the process ends).
#include "sys/run_scratch.hpp"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "sys/failure.hpp"      // for fail
#include "sys/run_cleanup.hpp"  // for remove_on_interrupt, forget_on_interrupt
#include "sys/result_text.hpp"  // for write_result_text

namespace pelmo {

namespace {

// The folder the scratch folders are made in: TMPDIR when it is set and not blank, else /tmp.
std::string temporary_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string directory = tmpdir != nullptr ? tmpdir : "";
  if (directory.find_first_not_of(' ') == std::string::npos) directory = "/tmp";
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

class ScratchFolder {
 public:
  ~ScratchFolder() { remove(); }

  std::string path() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty() || owner_ != ::getpid()) make();
    return path_;
  }

  void remove() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A child made by fork without exec shares the name but not the folder's ownership.
    if (path_.empty() || owner_ != ::getpid()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    forget_on_interrupt(ticket_);
    ticket_ = 0;
    path_.clear();
  }

 private:
  void make() {
    const std::string pattern = temporary_directory() + "/pelmo-run-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 under a name that no other process holds.
    if (::mkdtemp(name.data()) == nullptr) {
      const int error = errno;
      fail(cannot_make_scratch_caption, pattern, ": ", std::strerror(error));
    }
    path_ = name.data();
    owner_ = ::getpid();
    ticket_ = remove_on_interrupt(path_, InterruptCleanup::scratch_folder);
  }

  std::mutex mutex_;
  std::string path_;
  pid_t owner_ = 0;
  CleanupTicket ticket_ = 0;
};

ScratchFolder& scratch_folder() {
  static ScratchFolder folder;
  return folder;
}

}  // namespace

std::string run_scratch_folder() { return scratch_folder().path(); }

std::string run_scratch_file(std::string_view name) {
  assert(!name.empty() && name.find('/') == std::string_view::npos);
  return run_scratch_folder() + "/" + std::string(name);
}

bool publish_scratch_file(const std::string& scratch_path, const std::string& result_path) {
  std::ifstream file(scratch_path, std::ios::binary);
  if (!file) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  file.close();
  write_result_text(result_path, std::string_view(bytes.data(), bytes.size()));
  std::error_code error;
  std::filesystem::remove(scratch_path, error);
  return true;
}

void remove_run_scratch() noexcept { scratch_folder().remove(); }

}  // namespace pelmo
