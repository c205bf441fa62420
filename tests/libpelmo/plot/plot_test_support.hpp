// Helpers of the plotting tests: a private working directory per test (the plot files have
// fixed names and the tests of this folder run in parallel in one scratch directory), file
// contents, captured console output and environment variables set for one test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "sys/run_scratch.hpp"  // for run_scratch_file, remove_run_scratch
#include "sys/units.hpp"

namespace pelmo::testing {

// Makes a fresh directory named after the running test (and a suffix, for one case of it) and
// works in it until destroyed; the run's scratch folder, where the plot files stand, starts
// anew with it and goes when it is destroyed.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& suffix = "")
      : saved_(std::filesystem::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = saved_ / (std::string(info->test_suite_name()) + "." + info->name() + suffix);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
    remove_run_scratch();
  }
  ~ScratchDirectory() {
    remove_run_scratch();
    std::filesystem::current_path(saved_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path saved_;
  std::filesystem::path path_;
};

// Sets an environment variable (or removes it, for nullopt) and restores it when destroyed.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A file of a plot: the plot files stand in the run's scratch folder.
inline std::filesystem::path plot_file(const std::string& name) { return run_scratch_file(name); }

// The whole content of a file ("" when it cannot be read).
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// What a piece of code writes on the console (units 5 and 6).
template <class Body>
std::string console_output_of(Body body) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  body();
  return out.str();
}

}  // namespace pelmo::testing
