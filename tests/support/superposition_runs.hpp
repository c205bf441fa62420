// The working directory of a test that runs a program starting the superposition programs by
// the PATH search: a directory of its own below the test's, with the stand-in superposition
// program under both program words first in PATH (or the build's own programs), and the small
// file helpers such tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "text_files.hpp"  // for write_text

namespace pelmo::testing {

class SuperpositionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    home_ = fs::current_path();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = home_ / ("run_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "stubs");
    for (const char* word : {"stackfit20", "stackfit13"})
      fs::create_symlink(std::string(PELMO_DRIVER_DIR) + "/stackfit_stub_driver",
                         dir_ / "stubs" / word);
    fs::current_path(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((dir_ / "stubs").string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::current_path(home_);
  }
  // The build's superposition programs first in PATH instead of the stand-in.
  void use_real_programs() {
    setenv("PATH", (std::string(PELMO_PROGRAM_DIR) + ":" + old_path_).c_str(), 1);
  }
  // Files that the stand-in takes as models (it reads nothing of them).
  static void make_models(const std::vector<std::string>& names) {
    for (const std::string& name : names) write_text(name, "ATOM\n");
  }
  std::filesystem::path home_, dir_;
  std::string old_path_;
};

}  // namespace pelmo::testing
