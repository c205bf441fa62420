// Runs a program of the suite, or a driver program of the tests, as a subprocess: posix_spawn
// with an argument vector (no shell), standard input a pipe fed with a given text (or a
// directory, whose read fails), standard output and error collected through files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pelmo::testing {

struct ProcessRun {
  int exit_status = -1;  // -1 when the program could not start or did not exit normally
  std::string output;    // standard output
  std::string errors;    // standard error
};

struct ProcessInput {
  std::string text;                 // fed to standard input through a pipe
  bool directory_as_input = false;  // standard input is the working directory instead
  std::string output_path{};        // standard output goes to this file (/dev/full), not collected
  std::size_t address_space_kib = 0;  // the program's address space in KiB (ulimit -v); 0: no cap
};

// The tool that starts a program under a resource limit without a shell (util-linux).
inline const std::string prlimit_program = "/usr/bin/prlimit";

namespace detail {
inline std::string text_of_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace detail

// Runs `program` with `arguments`; the collected streams pass through files in the working
// directory named after the program's process, removed afterwards.
inline ProcessRun run_process(const std::string& program, const std::vector<std::string>& arguments,
                              const ProcessInput& input = {}) {
  signal(SIGPIPE, SIG_IGN);  // a program that stops early must not kill the test
  static std::atomic<int> serial{0};  // runs may be started from several threads at once
  const std::string stem = "subprocess-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  const std::string out_file = stem + ".out", err_file = stem + ".err";
  int to_child[2];
  // Close-on-exec, so that a program started meanwhile by another thread holds no end of it.
  if (pipe2(to_child, O_CLOEXEC) != 0) return {};
  const int directory = input.directory_as_input ? open(".", O_RDONLY | O_DIRECTORY) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.directory_as_input ? directory : to_child[0], 0);
  if (input.output_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, input.output_path.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  for (int fd : {to_child[0], to_child[1], directory}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  // A capped run starts prlimit, which sets the limit on itself and then becomes the program.
  std::vector<std::string> words;
  if (input.address_space_kib > 0) {
    words = {prlimit_program, "--as=" + std::to_string(input.address_space_kib * 1024), "--"};
  }
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, words.front().c_str(), &actions, nullptr, argv.data(),
                                  environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  if (directory >= 0) close(directory);
  ProcessRun run;
  if (spawned == 0) {
    std::size_t done = 0;
    while (done < input.text.size()) {
      const ssize_t written = write(to_child[1], input.text.data() + done, input.text.size() - done);
      if (written <= 0) break;  // the program stopped reading
      done += static_cast<std::size_t>(written);
    }
  }
  close(to_child[1]);
  int wait_status = 0;
  if (spawned == 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    run.exit_status = WEXITSTATUS(wait_status);
  }
  run.output = detail::text_of_file(out_file);
  run.errors = detail::text_of_file(err_file);
  unlink(out_file.c_str());
  unlink(err_file.c_str());
  return run;
}

}  // namespace pelmo::testing
