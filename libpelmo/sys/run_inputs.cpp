// Inputs and outputs of the run by device and inode. An input also keeps the time its inode
// last changed: an inode freed and given to a new file (a test folder removed and made again in
// one process) then no longer counts as the input it was. A file that is only named keeps the
// names it was given, each as an absolute path with "." and ".." resolved.
#include "sys/run_inputs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "sys/command_line.hpp"   // for s_iargc0, s_getarg0, longest_joined_line
#include "sys/failure.hpp"        // for fail
#include "sys/file_identity.hpp"  // for input_replaced_text, foreign_link_reason
#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/units.hpp"          // for cannot_write_caption

namespace pelmo {

namespace {

using FileKey = std::pair<dev_t, ino_t>;

struct InputFile {
  std::string name;  // as the run read it, or as it was first named
  struct timespec changed {};
  bool read = false;                // read by the run, not only named
  std::vector<std::string> names;   // the names it was given (a named file), spelled out
};

struct RunFiles {
  std::mutex lock;
  std::map<FileKey, InputFile> inputs;
  std::set<FileKey> outputs;
  std::atomic<bool> command_line_named{false};
  std::atomic<unsigned long> noted{0};
};

RunFiles& run_files() {
  static RunFiles files;
  return files;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A name spelled out: absolute, with "." and ".." resolved (links are not followed).
std::string spelled_out(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// Names the files of the command line's arguments, once a run.
void name_command_line_files(RunFiles& files) {
  if (files.command_line_named.exchange(true)) return;
  for (int n = 1; n <= s_iargc0(); ++n) {
    std::string word(longest_joined_line, ' ');
    int status = 0;
    s_getarg0(word, n, status);
    if (status == 0) note_named_file(std::string(significant_part(word)));
  }
}

// The input entry of the file `path` leads to, when it still is that file; null otherwise.
const InputFile* input_entry(RunFiles& files, const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return nullptr;
  const auto found = files.inputs.find({info.st_dev, info.st_ino});
  if (found == files.inputs.end() || !same_time(found->second.changed, info.st_ctim)) {
    return nullptr;
  }
  return &found->second;
}

}  // namespace

void note_run_input(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return;
  const FileKey key{info.st_dev, info.st_ino};
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  if (files.outputs.count(key)) return;
  InputFile& input = files.inputs[key];
  if (!input.read || !same_time(input.changed, info.st_ctim)) {
    input = {path, info.st_ctim, true, {}};
    ++files.noted;
  }
}

void note_named_file(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  const FileKey key{info.st_dev, info.st_ino};
  const std::string spelled = spelled_out(path);
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  if (files.outputs.count(key)) return;
  InputFile& input = files.inputs[key];
  if (input.name.empty() || !same_time(input.changed, info.st_ctim)) {
    input = {path, info.st_ctim, false, {spelled}};
    ++files.noted;
  } else if (!input.read && std::find(input.names.begin(), input.names.end(), spelled) ==
                                input.names.end()) {
    input.names.push_back(spelled);
    ++files.noted;
  }
}

void note_run_output(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return;
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  files.outputs.insert({info.st_dev, info.st_ino});
}

std::string run_input_at(const std::string& path, const std::string& written_as) {
  RunFiles& files = run_files();
  name_command_line_files(files);
  std::lock_guard guard(files.lock);
  const InputFile* input = input_entry(files, path);
  if (input == nullptr) return {};
  if (input->read) return input->name;
  // A named file may be written under its name when that is the only name it was given.
  const std::string spelled = spelled_out(written_as);
  for (const std::string& name : input->names) {
    if (name != spelled) return input->name;
  }
  return {};
}

std::string run_input_at(const std::string& path) { return run_input_at(path, path); }

void refuse_replacing_run_input(const std::string& path, const std::string& written_as) {
  if (const std::string input = run_input_at(path, written_as); !input.empty()) {
    fail(input_replaced_text(written_as, input));
  }
  // A name asked about before it is written is refused at once for another user's link too.
  refuse_foreign_link(written_as);
}

void refuse_foreign_link(const std::string& path, const char* caption) {
  if (const std::string reason = foreign_link_reason(path); !reason.empty()) {
    fail(caption, path, ": ", reason);
  }
}

void refuse_replacing_run_input(const std::string& path) { refuse_replacing_run_input(path, path); }

unsigned long run_files_noted() {
  RunFiles& files = run_files();
  name_command_line_files(files);
  return files.noted.load(std::memory_order_relaxed);
}

void forget_run_files() {
  RunFiles& files = run_files();
  std::lock_guard guard(files.lock);
  files.inputs.clear();
  files.outputs.clear();
  files.command_line_named = false;
  ++files.noted;
}

void replace_run_inputs(const std::vector<std::string>& paths) {
  {
    RunFiles& files = run_files();
    std::lock_guard guard(files.lock);
    files.inputs.clear();
    // The words of the command line are named again at the next question.
    files.command_line_named = false;
    ++files.noted;
  }
  for (const std::string& path : paths) note_run_input(path);
}

}  // namespace pelmo
