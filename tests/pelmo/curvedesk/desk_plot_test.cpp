// The plot of the active curves: name completion, the slot file, ranges cut to the files,
// limits, the legend and where the symbols of two measured curves land in the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_dialog.hpp"
#include "desk_plot.hpp"
#include "recording_desk_windows.hpp"
#include "recording_window_services.hpp"
#include "slot_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;

void write_points(const std::string& name, const std::vector<std::array<double, 3>>& points) {
  std::ofstream out(name);
  out << "title\n second\n";
  for (const auto& p : points) out << p[0] << " " << p[1] << " " << p[2] << "\n";
}

std::vector<std::array<double, 3>> ramp(int n, double intensity = 0.0) {
  std::vector<std::array<double, 3>> points;
  for (int k = 1; k <= n; ++k) points.push_back({k / 100.0, intensity != 0.0 ? intensity : 100.0 / k, 1.0});
  return points;
}

struct PlotRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  test::RecordingServices services;
  test::InstalledServices installed{&services};
  void activate(int r, const std::string& name) {
    state.row(r).active = true;
    state.row(r).file_name = name;
    state.row(r).path = (fs::current_path() / name).string();
  }
};

TEST(SlotFile, FolderOfTheStoredPathElseTheCurrentDirectory) {
  SlotRow row;
  row.file_name = "new.dat";
  row.path = "C:\\data\\old.dat";
  EXPECT_EQ(slot_file_path(row), "C:/data/new.dat");
  row.path = "/work/d/old.dat";
  EXPECT_EQ(slot_file_path(row), "/work/d/new.dat");
  row.path = "old.dat";
  EXPECT_EQ(slot_file_path(row), (fs::current_path() / "new.dat").string());
  row.path = "";
  EXPECT_EQ(slot_file_path(row), (fs::current_path() / "new.dat").string());
}

TEST(NameCompletion, TheTwoRules) {
  const struct {
    std::string name;
    std::string plot, redraw;
  } cases[] = {{"sample", "sample.dat", "sample.dat"},
               {"sample.txt", "sample.txt", "sample.txt"},
               {"a.b", "a.b", "a.b"},
               {"", "", ".dat"},
               {std::string(40, 'n'), std::string(40, 'n'), std::string(40, 'n')}};
  for (const auto& c : cases) {
    for (const NameCompletion rule : {NameCompletion::blank_again, NameCompletion::blank_stays_dat}) {
      DeskState state;
      state.row(1).active = true;
      state.row(1).file_name = c.name;
      state.row(2).file_name = "inactive";
      complete_names(state, rule);
      EXPECT_EQ(state.row(1).file_name, rule == NameCompletion::blank_again ? c.plot : c.redraw) << c.name;
      EXPECT_EQ(state.row(2).file_name, "inactive");
    }
  }
}

TEST(UnitFactors, DeskTableAndCodesOutside) {
  EXPECT_EQ(desk_unit_factor(1), 1.0);
  EXPECT_EQ(desk_unit_factor(2), 0.1);
  EXPECT_EQ(desk_unit_factor(3), 6.2831852);
  EXPECT_EQ(desk_unit_factor(4), 0.62831852);
  EXPECT_EQ(desk_unit_factor(0), 1.0);
  EXPECT_EQ(desk_unit_factor(5), 1.0);
}

TEST_F(PlotRun, PlotCutsRangesDrawsLegendAndReopens) {
  write_points("c450.dat", ramp(450));
  write_points("flat.dat", ramp(5, 2.0));
  activate(1, "c450");  // completed to c450.dat
  activate(3, "flat.dat");
  state.row(1).nbeg = 5;
  state.sync_beg_armed = false;
  saxsanalysis(state, windows);
  windows.click(1023);
  EXPECT_EQ(state.plot_mode, 1);
  EXPECT_EQ(state.row(1).file_name, "c450.dat");
  EXPECT_EQ(state.row(1).nend, 450);
  EXPECT_EQ(state.row(1).npts, 446);
  EXPECT_EQ(state.row(3).nend, 5);
  EXPECT_TRUE(state.sync_beg_armed);
  EXPECT_EQ(state.plot_title1, " Plot data");
  EXPECT_EQ(windows.text_of(command_unit), " Plot: view experimental data\n");
  EXPECT_TRUE(services.drew("(1) c450.dat"));
  EXPECT_TRUE(services.drew("(2) flat.dat"));
  EXPECT_TRUE(services.drew("PLOT"));
  EXPECT_EQ(windows.controls[row_control(1, 1)].text, "c450.dat");
  // Curve 1 open circles, curve 2 filled discs: 446 and 5 of them.
  EXPECT_EQ(services.ellipses.size(), 451u);
}

TEST_F(PlotRun, FailuresLeaveTheDialogOpenAndNothingDrawn) {
  saxsanalysis(state, windows);
  windows.click(1023);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"No Active Files !\""));
  EXPECT_EQ(services.windows_opened, 0);
  // A blank name and path is looked for in the current directory and fails; so does a file
  // of 3001 points, whose nEnd the redraw has cut already.
  state.row(2).active = true;
  saxsanalysis(state, windows);
  windows.calls.clear();
  windows.click(1023);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Fatal Error reading data\""));
  EXPECT_TRUE(windows.with("dialog-close").empty());
  write_points("big.dat", ramp(3001));
  state = DeskState{};
  activate(1, "big.dat");
  plot2(state, windows);
  EXPECT_EQ(state.row(1).nend, 3000);
  EXPECT_FALSE(state.sync_beg_armed);
  EXPECT_EQ(services.windows_opened, 0);
  write_points("full.dat", ramp(3000));
  activate(1, "full.dat");
  state.row(1).nend = 9999;
  plot2(state, windows);
  EXPECT_EQ(state.row(1).nend, 3000);
  EXPECT_TRUE(state.sync_beg_armed);
}

TEST_F(PlotRun, LimitsOfFlatZeroNegativeAndEmptyCurves) {
  write_points("odd.dat", {{0.01, 0.0, 1}, {0.02, -2.0, 1}, {0.03, 10.0, 1}});
  write_points("flat.dat", ramp(4, 5.0));
  activate(1, "flat.dat");
  state.row(1).units = 3;
  auto curves = load_active_curves(state, windows, true);
  ASSERT_TRUE(curves);
  EXPECT_DOUBLE_EQ((*curves)[0].x[0], 0.01 * 6.2831852);
  PlotLimits limits = plot_limits(*curves);
  const double y = std::log10(5.0 + 1e-15);
  EXPECT_DOUBLE_EQ(limits.ymin, y - (y + 1e-15) / 10);
  EXPECT_DOUBLE_EQ(limits.ymax, y + (y + 1e-15) / 10);
  state = DeskState{};
  activate(1, "odd.dat");
  state.row(1).units = 7;  // s as read
  curves = load_active_curves(state, windows, true);
  ASSERT_TRUE(curves);
  // The loader drops the zero intensity; -2 is drawn at log10 2.
  EXPECT_DOUBLE_EQ((*curves)[0].x[0], 0.02);
  EXPECT_DOUBLE_EQ((*curves)[0].y[0], std::log10(2.0 - 1e-15));
  // A range beyond the points read takes no point and puts 0 into the limits.
  activate(2, "flat.dat");
  state.row(2).nbeg = 9;
  state.row(1).nbeg = -4;  // read from point 1
  curves = load_active_curves(state, windows, true);
  ASSERT_TRUE(curves);
  EXPECT_EQ((*curves)[0].x.size(), 2u);
  EXPECT_TRUE((*curves)[1].x.empty());
  limits = plot_limits(*curves);
  EXPECT_EQ(limits.xmin, 0.0);
  EXPECT_EQ(limits.ymin, 0.0);
  EXPECT_DOUBLE_EQ(limits.ymax, 1.0);
}

TEST_F(PlotRun, ElevenCurvesCycleColoursAndMarkers) {
  write_points("one.dat", ramp(3));
  for (int r = 1; r <= 11; ++r) activate(r, "one.dat");
  plot2(state, windows);
  // Markers c d r s c d r s c d r: 6 ellipse curves (c, d) and 5 rectangle curves.
  EXPECT_EQ(services.ellipses.size(), 6u * 3u);
  EXPECT_EQ(services.rectangles.size(), 5u * 3u);
  EXPECT_TRUE(services.drew("(11) one.dat"));
}

TEST_F(PlotRun, PlotRangeFromTheBoxesOrFull) {
  write_points("c450.dat", ramp(450));
  write_points("c50.dat", ramp(50));
  activate(1, "c450.dat");
  activate(2, "c50.dat");
  state.plot_mode = 3;
  saxsanalysis(state, windows);
  windows.controls[range_from_box].text = "10";
  windows.controls[range_to_box].text = "100";
  windows.click(12213);
  EXPECT_EQ(state.row(1).nbeg, 10);
  EXPECT_EQ(state.row(1).nend, 100);
  EXPECT_EQ(state.row(2).nend, 50);
  EXPECT_EQ(state.plot_mode, 3);
  EXPECT_TRUE(windows.dialog_shown);
  windows.controls[full_range_box].checked = true;
  windows.click(12213);
  EXPECT_EQ(state.row(1).nbeg, 1);
  EXPECT_EQ(state.row(1).nend, 450);
}

// The measured curves: conalbumin (s in 1/Å) and lysozyme written with s in 1/nm (Units 2),
// Multiplier 3. The symbol centres must sit where the window's own map puts them: the
// default plot window (5/8 by 3/4 of a 1024 by 768 frame), the region 0.05 to 0.9 of it, the
// label margins of the 8 by 12 standard cell (6K left, 4K right, L top and bottom).
TEST_F(PlotRun, MeasuredCurvesLandWhereTheMapPutsThem) {
  const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "conalbumin_sans.dat", "conalbumin.dat");
  std::vector<std::array<double, 3>> lysozyme;
  {
    std::ifstream in(examples / "lysozyme_saxs.dat");
    std::ofstream out("lysozyme_nm.dat");
    std::string line;
    for (int i = 0; i < 2 && std::getline(in, line); ++i) out << line << "\n";
    double s, i, e;
    while (in >> s >> i >> e) {
      lysozyme.push_back({s, i, e});
      char text[96];
      std::snprintf(text, sizeof text, "%.9e %.9e %.9e\n", s * 10.0, i, e);
      out << text;
    }
  }
  std::vector<std::array<double, 3>> conalbumin;
  {
    std::ifstream in("conalbumin.dat");
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    double s, i, e;
    while (in >> s >> i >> e) conalbumin.push_back({s, i, e});
  }
  activate(1, "conalbumin.dat");
  activate(2, "lysozyme_nm.dat");
  state.row(2).units = 2;
  state.row(2).multiplier = 3.0;
  plot2(state, windows);
  // The test's own limits.
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  auto extend = [&](const std::vector<std::array<double, 3>>& points, double m) {
    for (const auto& p : points) {
      xmin = std::min(xmin, p[0]);
      xmax = std::max(xmax, p[0]);
      const double y = std::log10(std::abs(m * p[1] + 1e-15));
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  };
  extend(conalbumin, 1.0);
  extend(lysozyme, 3.0);
  const int width = 640, height = 576;
  const int left = 32, top = 29, right = 576, bottom = 518;
  const double k = 8.0 * (xmax - xmin) / ((right - left) - 64.0);
  const double l = 36.0 * (ymax - ymin) / ((bottom - top) - 72.0);
  const double wl = xmin - 6 * k, wr = xmax + 4 * k, wb = ymin - l, wt = ymax + l;
  (void)width;
  (void)height;
  auto centre = [](const PixelRect& box) { return std::pair{(box.left + box.right) / 2, (box.top + box.bottom) / 2}; };
  auto expected = [&](double x, double y) {
    return std::pair{left + static_cast<int>(std::floor((x - wl) / (wr - wl) * (right - left) + 0.5)),
                     top + static_cast<int>(std::floor((wt - y) / (wt - wb) * (bottom - top) + 0.5))};
  };
  // Curve 1: open circles ('c'), curve 2: filled discs ('d'), in order.
  ASSERT_EQ(services.ellipses.size(), conalbumin.size() + lysozyme.size());
  for (std::size_t j = 0; j < services.ellipses.size(); ++j) {
    const bool first = j < conalbumin.size();
    const auto& p = first ? conalbumin[j] : lysozyme[j - conalbumin.size()];
    const auto [ex, ey] = expected(p[0], std::log10(std::abs((first ? 1.0 : 3.0) * p[1] + 1e-15)));
    const auto [cx, cy] = centre(services.ellipses[j].box);
    EXPECT_NEAR(cx, ex, 1) << j;
    EXPECT_NEAR(cy, ey, 1) << j;
    EXPECT_EQ(services.ellipses[j].filled, !first) << j;
  }
}

}  // namespace
}  // namespace pelmo::curvedesk
