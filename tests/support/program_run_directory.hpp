// A program test's own working directory: run_<test name> below the folder's, emptied and
// entered for the test, left and removed after it (kept when PELMO_KEEP_TEST_FILES is set),
// with files of examples/ copied in and the program started there with arguments and answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process

namespace pelmo::testing {

class ProgramRunDirectory : public ::testing::Test {
 protected:
  // program: the path of the program the tests run.
  explicit ProgramRunDirectory(std::string program) : program_(std::move(program)) {}
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::current_path() / (std::string("run_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    saved_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    const char* keep = std::getenv("PELMO_KEEP_TEST_FILES");
    if (keep != nullptr && *keep != '\0' && *keep != '0') return;
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }
  // Copies examples/<name> into the directory under the same name.
  static void copy_example(const std::string& name) {
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/" + name, name);
  }
  ProcessRun run(const std::vector<std::string>& arguments, const std::string& input = "") {
    return run_process(program_, arguments, {input});
  }
  // The path of the program the tests run.
  const std::string& program_file() const { return program_; }
  std::filesystem::path dir_, saved_;

 private:
  std::string program_;
};

}  // namespace pelmo::testing
