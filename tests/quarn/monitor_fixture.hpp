// The command monitor run in the test's process on console answers, in a folder of its own
// holding the package's help file, with the data set open to inspection.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console_capture.hpp"
#include "quarn/configuration.hpp"
#include "quarn/monitor.hpp"
#include "sys/units.hpp"
#include "test_hosts.hpp"

namespace pelmo::quarn::testing_monitor {

class MonitorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::current_path() / (std::string("monitor_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    saved_ = fs::current_path();
    fs::current_path(dir_);
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/quarn/quarn.hlp", "quarn.hlp");
    preset_system_block();
    data_ = std::make_unique<DataSet>();
    preset_package(*data_);
  }
  void TearDown() override {
    for (int unit : {2, 3, 4, 7, 40, 41}) close_unit(unit);
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }
  // Runs the monitor on the answers; returns its status, the screen in screen_.
  int run(const std::string& answers) {
    int status = -1;
    const testing::ConsoleRun r =
        testing::run_with_answers(answers, [&] { status = e4mon1(*data_, *problem_); });
    screen_ = r.screen;
    return status;
  }
  bool shows(const std::string& text) const { return screen_.find(text) != std::string::npos; }

  DataSet& data() { return *data_; }
  // The host's user problem for the next runs (none by default).
  void use_problem(UserProblem& problem) { problem_ = &problem; }
  std::string screen_;

 private:
  std::filesystem::path dir_, saved_;
  std::unique_ptr<DataSet> data_;
  testing_hosts::NoUserProblem none_;
  UserProblem* problem_ = &none_;
};

}  // namespace pelmo::quarn::testing_monitor
