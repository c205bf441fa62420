// The frame every data operation of the desk shares: how an input row is read, how the result
// is named (a tag and a two-digit number, or the user's name in the OUT row), the result
// file's layout (title, 78-character parameter lines, data lines, the inputs' copied headers)
// and the output row afterwards. Each operation gives only its tag, widths and texts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"  // for DeskState, SlotRow
#include "slot_files.hpp"  // for row_point_limit

namespace pelmo::curvedesk {

// A message box of an operation.
struct DeskMessage {
  std::string text;
  std::string caption;
};

// What an operation asks of the dialog front: the messages to show before anything is
// redrawn (a failure shows only these), whether to replot and reopen, and the warnings shown
// after the replot.
struct OperationOutcome {
  std::vector<DeskMessage> messages;
  bool replot = false;
  std::vector<DeskMessage> warnings;
  // A curve the operation draws itself instead of the replot of the active rows (its x, y).
  std::vector<double> own_plot_x, own_plot_y;
  // The parameters an operation fitted, with their errors (Adjust: a, σa, b, σb).
  std::vector<double> fitted;
  // The output row keeps its Units at the replot (Scale writes no result).
  bool output_row_kept = false;
  // Rows whose Multiplier turns to its absolute value after the replot (Merge's fixed factors).
  std::vector<int> positive_after_replot;
};

// The ten tags of automatic result names, in the order the OUT name is tested against them.
inline constexpr std::string_view result_tags[] = {"ZeroC", "Sample", "Subtr", "Subcst", "Merge",
                                                   "Divide", "Divcst", "Adjust", "Avrag", "Adjmul"};
inline constexpr std::string_view no_data_found_text = "No data found";
inline constexpr std::string_view error_writing_text = " Error writing output file";
inline constexpr std::string_view spaced_caption = " CURVEDESK ";

// What distinguishes an operation's result file.
struct ResultStyle {
  std::string_view tag;
  std::size_t name_length;  // a user's name is cut to it
  int dashes_before, dashes_after;
  std::size_t header_width;
  std::size_t title_width = 0;  // 0: the title trimmed of trailing blanks; else filled to it
  // The second input's separator dashes, where they differ (0: as the first's).
  int second_before = 0, second_after = 0;
  // 0: a separator line as it stands; else right-aligned in (and cut to) this width.
  std::size_t separator_width = 0;
  // False: the inputs' headers are copied without separator lines.
  bool separators = true;
};

// An input curve read for an operation: s in unit code 1, I and σ as read (σ estimated for a
// two-column file), its full path and header line count.
struct InputCurve {
  int row = 0;
  std::vector<double> s, intensity, sigma;
  int count = 0;
  int header_lines = 0;
  std::string path;
};
// Reads a row by the shared rule (at most limit points): nEnd cut to the points read and nPts
// set. Nothing (after the load-failure message of the operation, or "No data found" for a
// range without a point of its file) when it cannot be used.
std::optional<InputCurve> read_input_row(DeskState& state, int row, std::string_view load_failure,
                                         std::string_view caption, OperationOutcome& outcome,
                                         int limit = row_point_limit);

// The parameter line of a row (78 characters); first_field replaces its file name.
std::string parameter_line(const SlotRow& row, std::optional<std::string_view> first_field = {});
// A data line: s, I and σ in E14.6.
std::string data_line(double s, double intensity, double sigma);

// The result name for the OUT field: the user's name (".dat" added without a point, cut to
// the style's length) or the tag with the number after the highest existing one; nothing
// when tag00 to tag99 all exist (the message then in outcome).
std::optional<std::string> result_name(const DeskState& state, const ResultStyle& style,
                                       OperationOutcome& outcome);

// Adds a failure's message box to the outcome, under the desk's caption unless another is named.
void fail(OperationOutcome& outcome, std::string_view text,
          std::string_view caption = desk_caption);

// Registers a result file of the current directory in the output row: its name and path,
// active, points 1 to the count.
void register_result(DeskState& state, const std::string& name, int points);

// Writes a file of the result layout in the current directory without registering it
// (" Error writing output file" when it cannot be opened).
bool write_result_file(const ResultStyle& style, const std::string& name, std::string_view title,
                       std::span<const std::string> parameter_lines,
                       std::span<const std::string> data_lines, std::span<const InputCurve> inputs,
                       OperationOutcome& outcome);

// Writes the result file in the current directory and registers it in the output row
// (nothing of it changes when the file cannot be opened; " Error writing output file").
bool write_result(DeskState& state, const ResultStyle& style, const std::string& name,
                  std::string_view title, std::span<const std::string> parameter_lines,
                  std::span<const std::string> data_lines, std::span<const InputCurve> inputs,
                  OperationOutcome& outcome);

}  // namespace pelmo::curvedesk
