// The Detector response dialog on the recording windows: Select's header names and counts,
// the refit of a spinner step (nothing before a fit), Save before a fit, Clear.
#include <gtest/gtest.h>

#include <filesystem>

#include "detector_dialog.hpp"
#include "recording_desk_windows.hpp"
#include "sasdata/legacy_frames.hpp"
#include "text_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;

struct DetectorDialogRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  std::string here = fs::current_path().string() + "/";
  void SetUp() override { detector_work() = DetectorWork{}; }
  void TearDown() override {
    for (const char* name : {"e01000.det", "e01001.det", "m01000.det", "m01001.det"}) fs::remove(name);
  }
  std::string box(int control) { return windows.controls[control].text; }
};

TEST_F(DetectorDialogRun, SelectSpinnersSaveAndClear) {
  std::vector<double> counts(1024, 500.0), errors(1024, 20.0);
  std::string name = "e01000.det";
  kalwrite(3, 1024, counts, errors, errors, "t", "u", name, 2);
  detector_menu(state, windows);
  EXPECT_EQ(box(detector_output_box), "m01000.det");
  // A spinner step before any fit refits nothing; Save before a fit writes nothing.
  windows.spin_to(detector_nend_spinner + 1, 7);
  EXPECT_EQ(box(detector_nend_box + 1), "   7 ");
  EXPECT_TRUE(windows.with("clear 15").empty());
  windows.click(detector_save_button);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"No fit to save\""));
  EXPECT_FALSE(fs::exists("m01000.det"));
  // A file ending in dat: its header name, no header read.
  windows.chosen_files.push_back({here, "sample.dat"});
  windows.click(detector_select_button + 1);
  EXPECT_EQ(box(detector_file_box + 1), "sam000.dat");
  EXPECT_EQ(box(detector_nlast_box), "1024");
  // The data file of a set: the header's channels and frames.
  windows.chosen_files.push_back({here, "e01001.det"});
  windows.click(detector_select_button);
  EXPECT_EQ(box(detector_file_box), "e01000.det");
  EXPECT_EQ(box(detector_nend_box), "2");
  windows.type(detector_file_box + 1, "");
  windows.click(detector_constant_button);
  EXPECT_EQ(detector_work().model, DetectorModel::constant);
  EXPECT_NEAR(detector_work().parameters[0], 1000.0, 1e-6);  // frame 1 twice
  // A channel spinner refits the last model over the new range.
  windows.spin_to(detector_nlast_spinner, 100);
  EXPECT_EQ(detector_work().f.size(), 100u);
  windows.click(detector_save_button);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"The detector response file m01000.det was made using fit with constant\""));
  EXPECT_EQ(fs::file_size("m01001.det"), 8192u);
  windows.click(detector_clear_button);
  EXPECT_EQ(box(detector_file_box), "");
  EXPECT_EQ(box(detector_nend_box), "15");
  EXPECT_EQ(detector_work().model, DetectorModel::constant);  // Clear leaves the fit
  // A channel range outside 1 to 3000: the box, nothing summed.
  windows.type(detector_nfirst_box, "500");
  windows.type(detector_nlast_box, "20");
  windows.click(detector_sum_button);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Channel range must lie within 1 to 3000\""));
  EXPECT_EQ(detector_work().y.size(), 100u);
}

}  // namespace
}  // namespace pelmo::curvedesk
