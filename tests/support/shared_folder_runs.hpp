// Runs of programs that share one working folder: two runs started together, a barrier that a
// stand-in helper program passes only once every run's helper has reached it (so that the runs
// are surely under way at the same moment, not one after the other), the files of the folder
// itself, and a signal restored to its default action for the programs a test starts.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "subprocess.hpp"    // for run_process, ProcessRun
#include "write_faults.hpp"  // for folder_files

namespace pelmo::testing {

// Starts `program` twice at once in the working folder, with the two argument lists and
// inputs, and waits for both.
inline std::array<ProcessRun, 2> run_together(const std::string& program,
                                              const std::array<std::vector<std::string>, 2>& arguments,
                                              const std::array<std::string, 2>& inputs = {}) {
  std::future<ProcessRun> first = std::async(std::launch::async, [&] {
    return run_process(program, arguments[0], {inputs[0]});
  });
  ProcessRun second = run_process(program, arguments[1], {inputs[1]});
  return {first.get(), second};
}

// Shell lines for a stand-in program: it leaves a file in `folder` and waits until `count`
// files stand there. A bound of about a minute keeps a partner that never comes from hanging
// the test (the test then fails on what the runs did).
inline std::string barrier_lines(const std::filesystem::path& folder, int count = 2) {
  const std::string dir = "'" + folder.string() + "'";
  return "mkdir -p " + dir + "\n: > " + dir + "/arrived.$$\nn=0\nwhile [ \"$(ls " + dir +
         " | wc -l)\" -lt " + std::to_string(count) +
         " ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done\n";
}

// The regular files directly in the working folder, with their bytes.
inline std::map<std::string, std::string> own_folder_files() {
  std::map<std::string, std::string> files = folder_files(".");
  for (auto it = files.begin(); it != files.end();) {
    it = it->first.find('/') != std::string::npos ? files.erase(it) : std::next(it);
  }
  return files;
}

// Checks the working folder's own files against those from before a run: every one stands
// with its bytes, and nothing was added but the names in may_appear.
inline void expect_own_files_kept(const std::map<std::string, std::string>& before,
                                  const std::set<std::string>& may_appear,
                                  const std::string& what) {
  const auto after = own_folder_files();
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << what << ": input " << name << " gone";
    EXPECT_TRUE(after.at(name) == bytes) << what << ": input " << name << " changed";
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) != 0) continue;
    EXPECT_TRUE(may_appear.count(name)) << what << ": " << name << " left behind";
  }
}

// A signal's default action for the lifetime of the object, so that the programs a test
// starts receive it as a user's would (a test runner may have it ignored, and an ignored
// signal stays ignored in the programs it starts).
class DefaultSignalAction {
 public:
  explicit DefaultSignalAction(int signal_number) : signal_(signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &saved_);
  }
  ~DefaultSignalAction() { sigaction(signal_, &saved_, nullptr); }
  DefaultSignalAction(const DefaultSignalAction&) = delete;
  DefaultSignalAction& operator=(const DefaultSignalAction&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

}  // namespace pelmo::testing
