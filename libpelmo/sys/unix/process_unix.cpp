// Starting processes in the Linux builds: posix_spawn of sh -c for a command line, of the
// program itself (searched in PATH) for an argument vector, in the caller's working directory
// or in a folder named, and waitpid for its end; the own program file from /proc/self/exe.
#ifndef _WIN32

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sys/shell.hpp"

extern char** environ;

namespace pelmo::detail {

namespace {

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
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace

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
