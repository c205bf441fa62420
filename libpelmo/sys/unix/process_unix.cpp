// Starting processes in the Linux builds: posix_spawn of sh -c for a command line, of the
// program itself (searched in PATH) for an argument vector, and waitpid for its end.
#ifndef _WIN32

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "sys/shell.hpp"

extern char** environ;

namespace pelmo::detail {

namespace {

// Spawns argv and waits: the exit status, 128 + the signal for a killed process, or the
// errno of a failed start (error_text set).
int spawn_and_wait(const std::vector<std::string>& argv, bool search_path,
                   std::string& error_text) {
  std::vector<char*> pointers;
  for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int start = search_path
                        ? posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ)
                        : posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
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

int run_command_interpreter(const std::string& command_line, std::string& error_text) {
  return spawn_and_wait({"/bin/sh", "-c", command_line}, false, error_text);
}

int run_program_directly(const std::vector<std::string>& argv, std::string& error_text) {
  return spawn_and_wait(argv, true, error_text);
}

}  // namespace pelmo::detail

#endif  // _WIN32
