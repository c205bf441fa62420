// The plot of the active curves in the graphics window.
#include "desk_plot.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "data_dialog.hpp"           // for the dialog's read-back and cycle
#include "plot/plot.hpp"             // for opengr, reglim, axes, ...
#include "slot_files.hpp"            // for load_row_curve, current_directory
#include "sys/fixed_text.hpp"        // for trimmed_text
#include "sys/run_inputs.hpp"        // for replace_run_inputs
#include "sys/window_services.hpp"   // for mapped_path

namespace pelmo::curvedesk {

namespace {

// Turns the active slot rows into curves of log10 intensity against scaled s and draws them in one
// frame. plot and plot2 take the same path: complete the names, load the curves, draw them, then
// arm the two sync flags; plot_range sets the rows' ranges and goes through plot2. Names must be
// completed before loading, because the file paths are built from them. Loading also writes back
// into the rows, cutting nend and setting npts. A failed read or a table without active rows ends
// the path before anything is drawn.
constexpr double log_offset = 1.0e-15;
constexpr std::size_t legend_name_width = 72;
constexpr int legend_first_row = 4, legend_column = 44;
constexpr int corner_row = 2, corner_column = 75, corner_colour = 2;
constexpr std::string_view corner_text = "PLOT";

void show_box(DeskWindows& windows, std::string_view text) {
  windows.ok_cancel_box(text, desk_caption);
}

// The flags are armed only after the drawing; plot2 disarms them first, so a redraw that stops at
// a failed load leaves them off.
void draw_and_arm(DeskState& state, const std::vector<DrawnCurve>& curves) {
  draw_curves(state, curves);
  state.sync_beg_armed = true;
  state.sync_end_armed = true;
}

}  // namespace

double desk_unit_factor(int units) {
  // The range is tested before the subtraction, so the index stays within the table; code 3 reads
  // entry 2 and gives 6.2831852.
  if (units < 1 || units > static_cast<int>(desk_unit_factors.size())) return 1.0;
  return desk_unit_factors[static_cast<std::size_t>(units - 1)];
}

void widen_if_equal(double& low, double& high) {
  // Only an exact tie is widened: 5 and 5 become about 4.5 and 5.5. With 0 and 0 the offset alone
  // parts them, by 1e-16 to each side.
  if (low != high) return;
  low -= (std::abs(low) + log_offset) / 10.0;
  high += (std::abs(high) + log_offset) / 10.0;
}

std::string slot_file_path(const SlotRow& row) {
  const std::string stored = mapped_path(trimmed_text(row.path));
  const std::size_t separator = stored.rfind('/');
  std::string folder;
  if (separator != std::string::npos) folder = stored.substr(0, separator);
  if (trimmed_text(folder).empty()) {
    folder = current_directory();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
  }
  return mapped_path(folder + "/" + std::string(trimmed_text(row.file_name)));
}

int row_holding(const DeskState& state, const std::string& path) {
  for (int r = 1; r <= slot_rows; ++r) {
    const SlotRow& row = state.row(r);
    if (trimmed_text(row.file_name).empty()) continue;
    std::error_code error;
    // Compares the files themselves, so two spellings of one path match. With the error code a
    // missing file counts as no match instead of throwing, and the search goes on.
    if (std::filesystem::equivalent(slot_file_path(row), path, error)) return r;
  }
  return 0;
}

void hold_row_inputs(const DeskState& state) {
  std::vector<std::string> held;
  for (const SlotRow& row : state.rows)
    if (!trimmed_text(row.file_name).empty()) held.push_back(slot_file_path(row));
  replace_run_inputs(held);
}

void complete_names(DeskState& state, NameCompletion rule) {
  for (SlotRow& row : state.rows) {
    if (!row.active) continue;
    std::string name(trimmed_text(row.file_name));
    if (name.find('.') != std::string::npos) continue;
    name += ".dat";
    // A name of 38 characters grows to 42 and is cut back to 40, which leaves .d of the extension.
    if (name.size() > row_name_length) name.resize(row_name_length);
    if (rule == NameCompletion::blank_again && name == ".dat") name.clear();
    row.file_name = name;
  }
}

std::optional<std::vector<DrawnCurve>> load_active_curves(DeskState& state, DeskWindows& windows,
                                                          bool cut_failed_row) {
  std::vector<DrawnCurve> curves;
  for (SlotRow& row : state.rows) {
    if (!row.active) continue;
    const RowCurve curve = load_row_curve(slot_file_path(row));
    const auto cut = [&row, &curve] {
      // nend is lowered here but not raised: with nbeg 1 and nend 9999 a file of 200 points leaves
      // nend 200 and npts 200 in the row.
      if (row.nend > curve.count) row.nend = curve.count;
      row.npts = row.nend - row.nbeg + 1;
    };
    if (curve.status < 0) {
      if (cut_failed_row) cut();
      show_box(windows, fatal_reading_text);
      return std::nullopt;
    }
    cut();
    // A row's range never reaches outside its curve: points before the first are not there.
    const int first = std::max(row.nbeg, 1);
    DrawnCurve drawn;
    drawn.name = std::string(trimmed_text(row.file_name));
    const double factor = desk_unit_factor(row.units);
    // Row numbers count from 1, the lists from 0. When nbeg lies beyond nend the loop adds
    // nothing, and the curve goes on with a name but no points.
    for (int j = first; j <= row.nend; ++j) {
      const auto at = static_cast<std::size_t>(j - 1);
      drawn.x.push_back(curve.s[at] * factor);
      // The offset keeps the logarithm finite at zero intensity, which plots at -15. The absolute
      // value draws a negative intensity by its size, so -100 with multiplier 1 lands at 2.
      drawn.y.push_back(std::log10(std::abs(curve.intensity[at] * row.multiplier + log_offset)));
    }
    curves.push_back(std::move(drawn));
  }
  if (curves.empty()) {
    show_box(windows, no_active_files_text);
    return std::nullopt;
  }
  return curves;
}

PlotLimits plot_limits(const std::vector<DrawnCurve>& curves) {
  PlotLimits limits;
  bool first = true;
  for (const DrawnCurve& curve : curves) {
    // An empty range is measured at its one working value, 0, as the desk always did.
    const auto [x_low, x_high] =
        curve.x.empty() ? std::pair{0.0, 0.0}
                        : std::pair{*std::min_element(curve.x.begin(), curve.x.end()),
                                    *std::max_element(curve.x.begin(), curve.x.end())};
    const auto [y_low, y_high] =
        curve.y.empty() ? std::pair{0.0, 0.0}
                        : std::pair{*std::min_element(curve.y.begin(), curve.y.end()),
                                    *std::max_element(curve.y.begin(), curve.y.end())};
    // The first curve sets the limits outright; starting from the default zeros would force 0 into
    // both axes.
    if (first) {
      limits = {x_low, x_high, y_low, y_high};
      first = false;
      continue;
    }
    limits.xmin = std::min(limits.xmin, x_low);
    limits.xmax = std::max(limits.xmax, x_high);
    limits.ymin = std::min(limits.ymin, y_low);
    limits.ymax = std::max(limits.ymax, y_high);
  }
  widen_if_equal(limits.xmin, limits.xmax);
  widen_if_equal(limits.ymin, limits.ymax);
  return limits;
}

void draw_curves(const DeskState& state, const std::vector<DrawnCurve>& curves) {
  const PlotLimits limits = plot_limits(curves);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, limits.xmin, limits.xmax, limits.ymin, limits.ymax);
  axes("S", 0.0, limits.ymin, -1, " log I", 0.0, limits.xmin, -1);
  gtitle(state.plot_title1, 1);
  gtitle(state.plot_title2, 2);
  const bool window_back_end = window_build();
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const DrawnCurve& drawn = curves[k];
    // The two lists have different lengths, so curve 11 takes the first colour again but the
    // marker r instead of c. A pair of colour and marker comes back only after 20 curves, more
    // than the table has rows.
    const int colour = curve_colours[k % curve_colours.size()];
    const char marker = curve_markers[k % curve_markers.size()];
    const int number = static_cast<int>(k) + 1;
    if (window_back_end) {
      std::string legend = "(";
      legend += std::to_string(number);
      legend += ") ";
      legend += drawn.name;
      // Pads the name to the legend width, so a name of 10 characters gets 62 blanks. Without the
      // min a longer name would wrap the unsigned subtraction to a huge count; it is written whole
      // with no padding.
      legend.append(legend_name_width - std::min(drawn.name.size(), legend_name_width), ' ');
      wrtext(legend, number + legend_first_row, legend_column, colour);
    }
    attrib(-1, colour);
    curve(static_cast<int>(drawn.x.size()), drawn.x, drawn.y, std::string(1, marker), 1);
  }
  gtitle(current_directory(), 0);
  wrtext(corner_text, corner_row, corner_column, corner_colour);
  mkplot();
  grthunk(2);
}

void plot(DeskState& state, DeskWindows& windows) {
  state.plot_mode = 1;
  if (windows.is_open(help_unit)) windows.close_window(help_unit);
  state.plot_title1 = std::string(plot_data_title);
  state.plot_title2.clear();
  windows.activate_window(command_unit);
  windows.write_text(command_unit, std::string(plot_view_line) + "\n");
  windows.scroll_window(command_unit);
  windows.activate_window(graphics_unit);
  read_back_dialog(state, windows);
  complete_names(state, NameCompletion::blank_again);
  const std::optional<std::vector<DrawnCurve>> curves = load_active_curves(state, windows, false);
  if (!curves) return;
  draw_and_arm(state, *curves);
  reopen_dialog(state, windows);
}

void plot_range(DeskState& state, DeskWindows& windows) {
  read_back_dialog(state, windows);
  for (SlotRow& row : state.rows) {
    if (!row.active) continue;
    // This overwrites the range each active row had. The 9999 stands in until loading cuts it to
    // the number of points in the file.
    row.nbeg = state.full_range ? 1 : state.range_from;
    row.nend = state.full_range ? 9999 : state.range_to;
  }
  // The place has to be taken while the dialog still stands, so this comes before the close.
  store_dialog_place(state, windows);
  windows.dialog_close(data_dialog);
  plot2(state, windows);
  windows.activate_window(graphics_unit);
  dodialog(state, windows);
}

void plot2(DeskState& state, DeskWindows& windows) {
  state.sync_beg_armed = false;
  state.sync_end_armed = false;
  complete_names(state, NameCompletion::blank_stays_dat);
  const std::optional<std::vector<DrawnCurve>> curves = load_active_curves(state, windows, true);
  if (!curves) return;
  draw_and_arm(state, *curves);
}

}  // namespace pelmo::curvedesk
