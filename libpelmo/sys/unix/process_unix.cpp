// Starting processes in the Linux builds: posix_spawn of sh -c for a command line, of the
// program itself (searched in PATH) for an argument vector, in the caller's working directory
// or in a folder named, and waitpid for its end; named pipes read while a program writes into
// them; the own program file from /proc/self/exe.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sys/shell.hpp"

extern char** environ;

namespace pelmo::detail {

namespace {

// The end of a process as the wrappers return it, from waitpid's status: the exit status, or
// 128 + the signal for a killed process.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

// Spawns argv and waits: the exit status, 128 + the signal for a killed process, or the
// errno of a failed start (error_text set).
int spawn_and_wait(const std::vector<std::string>& argv, bool search_path,
                   std::string& error_text, const std::string* input_file = nullptr,
                   const std::string* folder = nullptr, std::string* output = nullptr) {
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int input = -1;
  if (input_file != nullptr) {
    // Opened here, not by the spawn, so that a missing file is told apart from a missing
    // program.
    input = open(input_file->c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      const int error = errno;
      posix_spawn_file_actions_destroy(&actions);
      error_text = "Cannot open " + *input_file + ": " + std::strerror(error);
      return error;
    }
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  }
  int ends[2] = {-1, -1};
  if (output != nullptr) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      posix_spawn_file_actions_destroy(&actions);
      if (input >= 0) close(input);
      error_text = std::string("Cannot make a pipe for ") + argv[0] + ": " + std::strerror(error);
      return error;
    }
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  }
  if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  pid_t pid = 0;
  const int start =
      search_path ? posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ)
                  : posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input >= 0) close(input);
  if (output != nullptr) {
    // The program's standard output is read to its end while it runs, then it is waited for.
    close(ends[1]);
    char buffer[4096];
    for (ssize_t n = 0; start == 0 && (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) output->append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    close(ends[0]);
  }
  if (start != 0) {
    error_text = "Cannot start " + argv[0] + ": " + std::strerror(start);
    return start;
  }
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    error_text = "Cannot wait for " + argv[0] + ": " + std::strerror(error);
    return error;
  }
  return exit_status_of(wait_status);
}

// How long the reader of the pipes waits for bytes before it looks whether the program ended.
constexpr int pipe_wait_milliseconds = 20;

// The named pipes of one run in a folder, each open for reading and, so that a pipe between
// two openings by the program never reads as ended, for writing too; removed at the end.
class FolderPipes {
 public:
  FolderPipes(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      if (::mkfifo(path.c_str(), 0600) != 0) {
        fail_on(path);
        return;
      }
      paths_.push_back(path);
      // Opened without waiting: the reading end first, then the one that keeps it open.
      const int reading = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (reading < 0) {
        fail_on(path);
        return;
      }
      reading_.push_back(reading);
      const int writing = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writing < 0) {
        fail_on(path);
        return;
      }
      writing_.push_back(writing);
    }
  }
  ~FolderPipes() {
    for (const int descriptor : reading_) ::close(descriptor);
    for (const int descriptor : writing_) ::close(descriptor);
    for (const std::string& path : paths_) ::unlink(path.c_str());
  }
  FolderPipes(const FolderPipes&) = delete;
  FolderPipes& operator=(const FolderPipes&) = delete;

  // The errno of a pipe that could not be made or opened (0 when all are ready), and its reason.
  int error() const { return error_; }
  const std::string& error_text() const { return error_text_; }

  // Reads what each pipe holds now into its bytes, waiting up to `milliseconds` for the first;
  // the errno of a read that failed, else 0.
  int read_available(std::vector<std::string>& bytes, int milliseconds) {
    std::vector<pollfd> polled;
    for (const int descriptor : reading_) polled.push_back({descriptor, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), milliseconds) < 0 && errno != EINTR) return errno;
    std::vector<char> buffer(65536);
    for (std::size_t i = 0; i < reading_.size(); ++i) {
      for (;;) {
        const ssize_t n = ::read(reading_[i], buffer.data(), buffer.size());
        if (n > 0) {
          bytes[i].append(buffer.data(), static_cast<std::size_t>(n));
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        break;  // empty for now (this run holds a writing end, so the pipe never ends)
      }
    }
    return 0;
  }

 private:
  void fail_on(const std::string& path) {
    error_ = errno;
    error_text_ = "Cannot make the pipe " + path + ": " + std::strerror(error_);
  }

  std::vector<std::string> paths_;
  std::vector<int> reading_;
  std::vector<int> writing_;
  int error_ = 0;
  std::string error_text_;
};

}  // namespace

int run_program_reading_pipes(const std::vector<std::string>& argv, const std::string& folder,
                              const std::vector<std::string>& pipe_names,
                              std::vector<std::string>& pipe_bytes, std::string& error_text) {
  FolderPipes pipes(folder, pipe_names);
  if (pipes.error() != 0) {
    error_text = pipes.error_text();
    return pipes.error();
  }
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int start = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (start != 0) {
    error_text = "Cannot start " + argv[0] + ": " + std::strerror(start);
    return start;
  }
  // The pipes are read while the program runs (a full pipe would hold it up), and once more
  // after its end for what it wrote last.
  int read_error = 0;
  int wait_status = 0;
  for (;;) {
    if (read_error == 0) {
      read_error = pipes.read_available(pipe_bytes, pipe_wait_milliseconds);
    } else {
      ::poll(nullptr, 0, pipe_wait_milliseconds);  // a pipe that failed is not read again
    }
    const pid_t ended = waitpid(pid, &wait_status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      const int error = errno;
      error_text = "Cannot wait for " + argv[0] + ": " + std::strerror(error);
      return error;
    }
  }
  if (read_error == 0) read_error = pipes.read_available(pipe_bytes, 0);
  if (read_error != 0) {
    error_text = "Cannot read what " + argv[0] + " wrote: " + std::strerror(read_error);
    return read_error;
  }
  return exit_status_of(wait_status);
}

std::string running_program_file() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

bool is_program_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

char path_list_separator() { return ':'; }

int run_command_interpreter(const std::string& command_line, std::string& error_text) {
  return spawn_and_wait({"/bin/sh", "-c", command_line}, false, error_text);
}

int run_program_directly(const std::vector<std::string>& argv, std::string& error_text) {
  return spawn_and_wait(argv, true, error_text);
}

int run_program_with_input(const std::vector<std::string>& argv, const std::string& input_file,
                           std::string& error_text) {
  return spawn_and_wait(argv, true, error_text, &input_file);
}

int run_program_with_output(const std::vector<std::string>& argv, const std::string& input_file,
                            std::string& output, std::string& error_text) {
  return spawn_and_wait(argv, true, error_text, input_file.empty() ? nullptr : &input_file, nullptr,
                        &output);
}

int run_program_in_folder(const std::vector<std::string>& argv, const std::string& folder,
                          std::string& error_text) {
  return spawn_and_wait(argv, true, error_text, nullptr, &folder);
}

}  // namespace pelmo::detail

#endif  // _WIN32
