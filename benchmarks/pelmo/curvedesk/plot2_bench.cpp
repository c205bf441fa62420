// The redraw of the active curves that every spinner step pays: 13 active rows of 3000 points
// each, read from their files, transformed and drawn into the desk's graphics window of the
// window layer (offscreen), on a 1024 × 768 frame; and the detector dialog's refit.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../../support/window_benchmarks.hpp"
#include "bench_folder.hpp"
#include "desk_plot.hpp"
#include "detector_dialog.hpp"
#include "sasdata/legacy_frames.hpp"
#include "desk_windows.hpp"
#include "slot_files.hpp"

namespace {

using namespace pelmo::curvedesk;
using pelmo::PixelSize;
using pelmo::benchmarks::BenchFolder;

// Curve files of 3000 points (a Guinier-like decay with noise-free errors) in a folder of the
// run, one per row.
DeskState thirteen_rows(const std::filesystem::path& folder) {
  DeskState state;
  for (int r = 1; r <= slot_rows; ++r) {
    const std::string name = "curve" + std::to_string(r) + ".dat";
    std::ofstream out(folder / name);
    out << "benchmark curve\n s I sigma\n";
    for (int k = 1; k <= row_point_limit; ++k) {
      const double s = 0.0002 * k;
      const double intensity = r * std::exp(-s * s * 400.0 / 3.0) + 1e-3;
      char line[96];
      std::snprintf(line, sizeof line, "%.7e %.7e %.7e\n", s, intensity, 0.02 * intensity);
      out << line;
    }
    SlotRow& row = state.row(r);
    row.file_name = name;
    row.path = (folder / name).string();
    row.active = true;
  }
  return state;
}

// Stands in for the desk's windows where plot2 needs none (its messages never come here).
class NoWindows : public DeskWindows {
 public:
  PixelSize largest_frame_size() override { return {1024, 768}; }
  PixelSize frame_size() override { return {1024, 768}; }
  void set_frame_geometry(int, int, int, int) override {}
  void open_text_window(int, std::string_view, int, int, int, int, int) override {}
  PixelSize open_graphics_window(int, std::string_view, int w, int h, int, int) override { return {w, h}; }
  bool is_open(int) override { return false; }
  void write_text(int, std::string_view) override {}
  bool read_line(std::string&) override { return false; }
  int wait_key(int) override { return 0; }
  void activate_window(int) override {}
  int active_window() override { return 0; }
  void clear_window(int) override {}
  void scroll_window(int) override {}
  void close_window(int) override {}
  void ok_cancel_box(std::string_view, std::string_view) override {}
  int register_fonts(std::string_view) override { return 1; }
  std::optional<DeskFontCell> select_font(std::string_view) override { return std::nullopt; }
  void open_plot() override {}
  void note(std::string_view) override {}
  [[noreturn]] void end_program(int) override { std::abort(); }
  void set_menu_enabled(int, bool) override {}
  bool dialog_init(int) override { return false; }
  bool dialog_exists(int) override { return false; }
  void dialog_set_text(int, int, std::string_view) override {}
  std::string dialog_text(int, int) override { return {}; }
  void dialog_set_position(int, int, int) override {}
  void dialog_set_range(int, int, int, int) override {}
  int dialog_position(int, int) override { return 0; }
  void dialog_set_checked(int, int, bool) override {}
  bool dialog_checked(int, int) override { return false; }
  void dialog_set_enabled(int, int, bool) override {}
  void dialog_set_handler(int, int, DialogHandler) override {}
  void dialog_set_close_handler(int, DialogHandler) override {}
  void dialog_show_modeless(int) override {}
  int dialog_show_modal(int) override { return 0; }
  void dialog_close(int) override {}
  std::optional<ScreenRect> dialog_place(int) override { return std::nullopt; }
  void dialog_move(int, const ScreenRect&) override {}
  ChosenFile choose_file(std::string_view, std::string_view) override { return {}; }
};

void plot2_of_13_rows_of_3000_points(benchmark::State& bench) {
  const BenchFolder folder("pelmo-plot2-bench");
  DeskState state = thirteen_rows(folder.path());
  NoWindows windows;
  for (auto _ : bench) {
    plot2(state, windows);
    benchmark::DoNotOptimize(state.row(13).npts);
  }
}
BENCHMARK(plot2_of_13_rows_of_3000_points)->Unit(benchmark::kMillisecond);

// A KALEP set of 15 frames of 1024 channels: a Lorentzian flat-field signal, frame by frame a
// little brighter.
void write_fifteen_frames(const std::filesystem::path& folder, const std::string& stem) {
  std::ofstream header(folder / (stem + "000.det"));
  header << "benchmark frames\n\n";
  char line[96];
  std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", 1024, 15, 0, 0, 0, 0, 0, 0, 0, 0);
  header << line << "\n" << stem << "001.det\n";
  std::vector<float> values(1024);
  std::ofstream data(folder / (stem + "001.det"), std::ios::binary);
  for (int frame = 1; frame <= 15; ++frame) {
    for (int c = 1; c <= 1024; ++c) {
      const double d = 0.004 * (c - 500);
      values[static_cast<std::size_t>(c - 1)] = static_cast<float>((1000.0 + frame) / (d * d + 1.0));
    }
    const std::vector<std::byte> bytes = pelmo::kalep_record_bytes(values);
    data.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// The refit of every spinner step of the detector dialog: three sets of 15 frames of 1024
// channels read and summed, the Lorentzian fitted and the three curves drawn.
void detector_refit_of_three_sets_of_15_frames(benchmark::State& bench) {
  // The sets are named from their folder, as the dialog's Select leaves them.
  const BenchFolder folder("pelmo-detector-bench", BenchFolder::Current::enter);
  DeskState state;
  const std::array<std::string, 3> stems = {"b01", "b11", "b21"};
  for (std::size_t k = 0; k < stems.size(); ++k) {
    write_fifteen_frames(folder.path(), stems[k]);
    state.detector.input_files[k] = stems[k] + "000.det";
  }
  NoWindows windows;
  fitdetector(state, windows, DetectorModel::lorentzian);
  for (auto _ : bench) {
    fitdetector2(state, windows);
    benchmark::DoNotOptimize(detector_work().f.data());
  }
}
BENCHMARK(detector_refit_of_three_sets_of_15_frames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return pelmo::benchmarks::run_window_benchmarks(argc, argv, qw::Size{1024, 768});
}
