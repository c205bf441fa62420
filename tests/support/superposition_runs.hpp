// The working directory of a test that runs a program starting the superposition programs by
// the suite rule: a directory of its own below the test's, with the stand-in superposition
// program under both program words in the suite directory that PELMO names (or the build's
// own programs there), and the small file helpers such tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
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
    if (const char* pelmo = std::getenv("PELMO")) old_pelmo_ = pelmo;
    setenv("PELMO", (dir_ / "stubs").c_str(), 1);
  }
  void TearDown() override {
    if (old_pelmo_) {
      setenv("PELMO", old_pelmo_->c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
    std::filesystem::current_path(home_);
  }
  // The build's superposition programs in the suite directory instead of the stand-in.
  void use_real_programs() { setenv("PELMO", PELMO_PROGRAM_DIR, 1); }
  // Files that the stand-in takes as models (it reads nothing of them).
  static void make_models(const std::vector<std::string>& names) {
    for (const std::string& name : names) write_text(name, "ATOM\n");
  }
  std::filesystem::path home_, dir_;
  std::optional<std::string> old_pelmo_;
};

}  // namespace pelmo::testing
