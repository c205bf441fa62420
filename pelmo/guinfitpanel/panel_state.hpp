// What the Guinier panel holds and shows, free of any window code: the curve, its range and
// Guinier points, the interval table, and the view (label texts and colours, log lines,
// file comments, chart series, message boxes) that the window only displays.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pelmo::guinfitpanel {

// One point of the curve; sigma is -1 when the line had no third number.
struct CurvePoint {
  double s = 0.0;
  double intensity = 0.0;
  double sigma = -1.0;
};

// The panel's settings (its hidden controls).
struct PanelSettings {
  int min_interval = 10;              // MinIntervalCSpinEdit, 5 to 256
  bool ignore_third_column = false;   // Ignore3rdColCheckBox
  double length_weight = 1.0;         // MaskEditLength "10" / 10
  double discrepancy_weight = 0.6;    // MaskEditDiscrepancy "06" / 10
};

// x = s², y = ln I and the weight of the points b to h of the curve.
struct GuinierPoints {
  std::vector<double> x, y, w;
  int offset = 0;  // b: the curve index of the first point
  int size() const { return static_cast<int>(x.size()); }
};

// One accepted interval (Guinier indices, both ends included).
struct IntervalRow {
  double length = 0.0;
  double sign_fraction = 0.0;
  double msr = 0.0;
  double rg = 0.0;
  double intercept = 0.0;
  int first = 0;
  int last = 0;
  double length_rank = 0.0;
  double msr_rank = 0.0;
  double score = 0.0;
};

struct SeriesPoint {
  double x = 0.0;
  double y = 0.0;
};

struct MessageBox {
  std::string caption;
  std::string text;
};

// What the window shows.
struct PanelView {
  std::string label3, label5, label_points, label_srg_limits, label_quality;
  bool srg_limits_red = false;
  bool aggregated_shown = false;  // LabelIsAggregated
  bool sremot_checked = false;    // CheckBoxSRemot
  bool recalculate_enabled = false;  // Button1
  std::vector<std::string> log;       // CSVMemo, each line "LOG> " + text
  std::vector<std::string> comments;  // HeaderMemo
  // Series by chart and name: "Plot" series 0 is "Curve"; "Guinier" series as named.
  std::map<std::string, std::vector<SeriesPoint>> series;
  std::vector<MessageBox> boxes;
};

// The panel's state for one curve.
struct PanelState {
  std::vector<CurvePoint> curve;
  int first = 0;  // b
  int last = 0;   // h
  GuinierPoints points;
  double quality = 100.0;
  double quality_after_scan = 100.0;
  bool evaluated = false;
  bool weakened = false;
  std::vector<IntervalRow> table;
};

// Chart series names.
inline constexpr const char* plot_curve_series = "Plot/Curve";
inline constexpr const char* plot_line_series = "Plot/y=Ax+B line";
inline constexpr const char* plot_mean_series = "Plot/MeanPoints";
inline constexpr const char* used_series = "Guinier/Used in calculations";
inline constexpr const char* best_fit_series = "Guinier/Best linear fit";

// A number in the general format with up to 15 significant digits (C locale).
std::string general_number(double value);
// Appends "LOG> " + text to the log.
void logline(PanelView& view, const std::string& text);

}  // namespace pelmo::guinfitpanel
