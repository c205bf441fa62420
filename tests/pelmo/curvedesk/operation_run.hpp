// What the tests of the data operations share: the support's lines of a result file, and a
// fixture that runs each test in a folder of its own with the measured lysozyme curve as lys.dat.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desk_state.hpp"
#include "result_files.hpp"
#include "text_files.hpp"

namespace pelmo::curvedesk {

// The lines of a file, without their line ends.
using pelmo::testing::file_lines;

struct OperationRun : ::testing::Test {
  DeskState state;
  std::filesystem::path start = std::filesystem::current_path();
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path own =
        start / ("op_" + std::string(test->test_suite_name()) + "_" + std::string(test->name()));
    std::filesystem::create_directories(own);
    std::filesystem::current_path(own);
    std::filesystem::copy_file(std::filesystem::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat",
                               "lys.dat");
  }
  void TearDown() override { std::filesystem::current_path(start); }
  // Row r active on the file of the test's folder, with its Multiplier.
  void row(int r, const std::string& name, double multiplier) {
    SlotRow& slot = state.row(r);
    slot.file_name = name;
    slot.path = (std::filesystem::current_path() / name).string();
    slot.active = true;
    slot.multiplier = multiplier;
  }
  // The messages as "caption: text".
  std::vector<std::string> texts(const OperationOutcome& outcome) {
    std::vector<std::string> found;
    for (const DeskMessage& m : outcome.messages) found.push_back(m.caption + ": " + m.text);
    return found;
  }
};

}  // namespace pelmo::curvedesk
