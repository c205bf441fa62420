// A parameterised program test's own working folder: run_<prefix>_<case name> below the test
// folder, emptied and entered for the case, left and removed after it. A case is a struct with
// a `name`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pelmo::testing {

template <class Case>
class CaseFolderTest : public ::testing::TestWithParam<Case> {
 protected:
  explicit CaseFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = home_ / ("run_" + prefix_ + "_" + this->GetParam().name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path home_, dir_;

 private:
  std::string prefix_;
};

}  // namespace pelmo::testing
