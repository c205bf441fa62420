// Inputs and outputs of the run by device and inode. An input also keeps the time its inode
// last changed: an inode freed and given to a new file (a test folder removed and made again in
// one process) then no longer counts as the input it was.
#include "sys/run_inputs.hpp"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "sys/failure.hpp"        // for fail
#include "sys/file_identity.hpp"  // for input_replaced_text

namespace pelmo {

namespace {

using FileKey = std::pair<dev_t, ino_t>;

struct InputFile {
  std::string name;  // as the run read it
  struct timespec changed {};
};

struct RunFiles {
  std::mutex lock;
  std::map<FileKey, InputFile> inputs;
  std::set<FileKey> outputs;
};

RunFiles& run_files() {
  static RunFiles files;
  return files;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

void note_run_input(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return;
  const FileKey key{info.st_dev, info.st_ino};
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  if (files.outputs.count(key)) return;
  files.inputs[key] = {path, info.st_ctim};
}

void note_run_output(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return;
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  files.outputs.insert({info.st_dev, info.st_ino});
}

std::string run_input_at(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return {};
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  const auto found = files.inputs.find({info.st_dev, info.st_ino});
  if (found == files.inputs.end() || !same_time(found->second.changed, info.st_ctim)) return {};
  return found->second.name;
}

void refuse_replacing_run_input(const std::string& path) {
  if (const std::string input = run_input_at(path); !input.empty()) {
    fail(input_replaced_text(path, input));
  }
}

void forget_run_files() {
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  files.inputs.clear();
  files.outputs.clear();
}

}  // namespace pelmo
