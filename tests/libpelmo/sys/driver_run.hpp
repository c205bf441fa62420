// Runs a driver program of the tests as a subprocess (posix_spawn with an argument vector, no
// shell): its standard input is a pipe fed with a given text, or a directory whose read fails;
// its standard output and exit status are collected.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace pelmo {

// Runs a driver program of the tests with the given arguments; its standard input is a pipe fed
// with `input` (or the working directory, whose read fails), its standard output is collected.
struct DriverRun {
  int exit_status = -1;
  std::string output;
};

inline DriverRun run_driver(const std::string& driver, const std::vector<std::string>& arguments,
                            const std::string& input, bool directory_as_input = false) {
  signal(SIGPIPE, SIG_IGN);  // a driver that stops early must not kill the test
  const std::string program = std::string(PELMO_DRIVER_DIR) + "/" + driver;
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return {};
  const int directory = directory_as_input ? open(".", O_RDONLY | O_DIRECTORY) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, directory_as_input ? directory : to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], directory}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  if (directory >= 0) close(directory);
  DriverRun run;
  if (spawned == 0) {
    const ssize_t written = write(to_child[1], input.data(), input.size());
    (void)written;  // small inputs fit the pipe; a driver that stopped early takes nothing
  }
  close(to_child[1]);
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(from_child[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, count);
  }
  close(from_child[0]);
  int wait_status = 0;
  if (spawned == 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    run.exit_status = WEXITSTATUS(wait_status);
  }
  return run;
}

}  // namespace pelmo
