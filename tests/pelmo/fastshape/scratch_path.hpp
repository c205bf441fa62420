// A scratch path of its own for each test process (ctest runs the cases of one file side by
// side): the system's temporary folder, the name, the running test's name and the process id.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pelmo::fastshape::testing {

inline std::filesystem::path scratch_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
  for (char& c : test) {
    if (c == '/') c = '_';
  }
  return std::filesystem::temp_directory_path() /
         ("fastshape_" + test + "_" + std::to_string(::getpid()) + "_" + name);
}

}  // namespace pelmo::fastshape::testing
