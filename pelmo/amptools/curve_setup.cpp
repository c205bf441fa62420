// The curve questions and their checks.
#include "curve_setup.hpp"

#include "sasdata/intensity_files.hpp"  // for load_intensity_curve
#include "sys/captions.hpp"             // for outdnum
#include "sys/format.hpp"               // for write_list_directed
#include "sys/units.hpp"                // for write_line

namespace pelmo::amptools {
namespace {

// Builds the experimental curve a tool fits against, from questions answered at the terminal or in
// a command file. The curve is loaded first, then its s values are converted to the chosen unit,
// its point count is cut to the fitting range, and the weights are made last. One curve object
// passes through these steps, and its count, not the size of its vectors, tells how many points
// are valid. A wrong answer in a command file is fatal, whereas at the terminal it may be asked
// again or ignored.
constexpr int data_unit = 13;

constexpr const char* unit_menu[] = {
    " Angular units in the input file :   ", " 4*pi*sin(theta)/lambda [1/angstrom] (1)",
    " 4*pi*sin(theta)/lambda [1/nm      ] (2)", " 2*   sin(theta)/lambda [1/angstrom] (3)"};
constexpr const char* unit_prompt = "2*   sin(theta)/lambda [1/nm      ] (4)";
constexpr const char* range_prompt = "Fitting range in fractions of Smax";
constexpr const char* unit_message = " Error reading angular units in command file ";
constexpr const char* range_message = " Error reading fitting range in command file ";

// The vectors are given full capacity before loading, and the loader reports the number of points
// through the count.
void read_curve(ToolFrame& frame, ExperimentalCurve& curve) {
  frame.pend(" Error opening data file " + curve.file);
  curve.s.assign(max_curve_points, 0.0);
  curve.i.assign(max_curve_points, 0.0);
  curve.w.assign(max_curve_points, 0.0);
  double relative_error = 0;
  int status = 0;
  std::string refusal;
  load_intensity_curve(data_unit, curve.file, curve.title, curve.s, curve.i, curve.w,
                       max_curve_points, curve.count, relative_error, status, refusal);
  // A row that holds no number to compute with: the fatal exit names its line and value.
  if (!refusal.empty()) frame.fatal(refusal);
  if (status < 0) frame.fatal();
  // A load without an error status can still give too few points; two is also the least that the
  // range question accepts.
  if (curve.count < 2) frame.fatal(" Error reading data file " + curve.file);
}

void ask_unit(ToolFrame& frame, const CurveRules& rules, ExperimentalCurve& curve) {
  for (const char* line : unit_menu) write_line(console_output_unit, line);
  const int code = frame.integer(unit_prompt, 1, unit_message);
  if (frame.from_command_file() && code < 1) frame.fatal();
  // A code without a multiplier leaves s as loaded and prints nothing; codes below 1 get this far
  // just at the terminal.
  const std::optional<double> multiplier = unit_multiplier(code);
  if (!multiplier) return;
  for (int k = 0; k < curve.count; ++k) curve.s[k] *= *multiplier;
  if (!(rules.quiet_command_file && frame.from_command_file())) {
    outdnum(console_output_unit, "Angular units multiplied by", *multiplier);
  }
}

// Loops until a fraction is usable, because a range that leaves fewer than two points is asked
// again at the terminal. A fraction of 1 or more keeps the whole curve.
void ask_range(ToolFrame& frame, const CurveRules& rules, ExperimentalCurve& curve) {
  const bool command = frame.from_command_file();
  for (;;) {
    const double frac = frame.real(range_prompt, 1.0, range_message);
    curve.fraction = frac;
    if (frac <= 0) {
      if (command) frame.fatal();
      if (rules.quiet_command_file) return;  // pairamp keeps the whole curve
      continue;
    }
    if (frac >= 1) return;
    const int kept = points_below_fraction(curve, frac);
    if (kept < 2) {
      if (command) frame.fatal();
      continue;
    }
    // The cut lowers the count and leaves the dropped points in the vectors, so later loops must
    // stop at the count.
    curve.count = kept;
    if (!(rules.quiet_command_file && command)) {
      write_list_directed(console_output_unit, {"Number of points reduced to", curve.count});
    }
    return;
  }
}

}  // namespace

ExperimentalCurve set_up_curve(ToolFrame& frame, const CurveRules& rules) {
  ExperimentalCurve curve;
  curve.file =
      frame.file_name(rules.data_prompt, "dat",
                      " Error reading data file name in command file " + frame.command_file());
  read_curve(frame, curve);
  if (rules.quiet_command_file && !frame.from_command_file()) {
    write_list_directed(console_output_unit, {"Number of experimental points ", curve.count});
  }
  ask_unit(frame, rules, curve);
  ask_range(frame, rules, curve);
  // The report comes after the unit and range steps, so it sees the converted s values and the
  // reduced count.
  if (rules.guinier_report) print_guinier_report(guinier_report(curve));
  make_weights(curve, rules.weight_floor);
  return curve;
}

}  // namespace pelmo::amptools
