// Writes that fail, as a user meets them: a program run whose files may not grow past a size
// (RLIMIT_FSIZE binds root too, where a read-only folder does not; SIGXFSZ is ignored so that
// the write fails with EFBIG instead of killing the program), a run in a read-only folder (as
// an unprivileged user when the test is root), and a picture of a folder's files to show that
// a failed run changed none of them and left no temporary behind.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "subprocess.hpp"  // for ProcessRun

namespace pelmo::testing {

// Every regular file below a folder with its bytes, by path relative to the folder.
inline std::map<std::string, std::string> folder_files(const std::filesystem::path& folder = ".") {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[std::filesystem::relative(entry.path(), folder).string()] = bytes.str();
  }
  return files;
}

// Checks a run against the folder's files from before it: every one stands with its bytes,
// and nothing was added but the names in may_appear; `what` names the case in each failure.
inline void expect_files_kept(const std::map<std::string, std::string>& before,
                              const std::set<std::string>& may_appear, const std::string& what) {
  const auto after = folder_files();
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << what << ": input " << name << " gone";
    EXPECT_TRUE(after.at(name) == bytes) << what << ": input " << name << " changed";
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name)) continue;
    EXPECT_TRUE(may_appear.count(name)) << what << ": " << name << " left behind";
  }
}

// Runs `program` with `arguments` and `input` on standard input, its regular files limited to
// `limit_bytes`; standard output and error come back through pipes, which the limit spares.
inline ProcessRun run_with_file_size_limit(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           rlim_t limit_bytes, const std::string& input = "") {
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limit_bytes, limit_bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessRun run;
  if (pid < 0) {
    for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]}) close(fd);
    return run;
  }
  // The answers are short: they go in first, then both streams are read to their ends.
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t written = write(in_pipe[1], input.data() + done, input.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  close(in_pipe[1]);
  pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&run.output, &run.errors};
  int open_streams = 2;
  while (open_streams > 0 && poll(streams, 2, -1) > 0) {
    for (int k = 0; k < 2; ++k) {
      if (streams[k].fd < 0 || streams[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(streams[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[k]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(streams[k].fd);
        streams[k].fd = -1;
        --open_streams;
      }
    }
  }
  int wait_status = 0;
  if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    run.exit_status = WEXITSTATUS(wait_status);
  }
  return run;
}

// Runs `program` with `arguments` and `input` in the working folder made read-only for the run:
// as the unprivileged user nobody when the test runs as root (root ignores permissions), the
// folders above it opened to others for the run. The folder's permissions come back after it.
inline ProcessRun run_in_read_only_folder(const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          const std::string& input = "") {
  namespace fs = std::filesystem;
  std::vector<std::pair<fs::path, fs::perms>> opened;
  const fs::path folder = fs::current_path();
  for (fs::path p = folder.parent_path(); p != p.root_path(); p = p.parent_path()) {
    const fs::perms old = fs::status(p).permissions();
    if ((old & fs::perms::others_exec) == fs::perms::none) {
      opened.push_back({p, old});
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    }
  }
  const fs::perms old = fs::status(folder).permissions();
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> words = arguments;
  std::string started = program;
  // The other user has a temporary folder of its own, as every user has.
  const fs::path own_temporary = folder.parent_path() / (folder.filename().string() + "_tmp");
  if (geteuid() == 0) {
    fs::create_directories(own_temporary);
    if (chown(own_temporary.c_str(), 65534, 65534) != 0) return {};
    words = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
             "TMPDIR=" + own_temporary.string(), program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    started = "/usr/bin/setpriv";
  }
  const ProcessRun run = run_process(started, words, {input});
  std::error_code error;
  fs::remove_all(own_temporary, error);
  fs::permissions(folder, old);
  for (const auto& [p, perms] : opened) fs::permissions(p, perms);
  return run;
}

// Runs `program` with `arguments` and `input`, its regular files limited to limit_bytes when
// that is not 0, and checks the exit status and that the output or errors hold message.
inline ProcessRun expect_run_ends(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input, rlim_t limit_bytes, int exit_status,
                                  const std::string& message, const std::string& what) {
  const ProcessRun run = limit_bytes == 0
                             ? run_process(program, arguments, {input})
                             : run_with_file_size_limit(program, arguments, limit_bytes, input);
  EXPECT_EQ(run.exit_status, exit_status) << what << "\n" << run.output << run.errors;
  EXPECT_NE((run.output + run.errors).find(message), std::string::npos)
      << what << ": no \"" << message << "\" in\n"
      << run.output.substr(run.output.size() > 800 ? run.output.size() - 800 : 0) << run.errors;
  return run;
}

}  // namespace pelmo::testing
