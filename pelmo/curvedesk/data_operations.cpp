// The data operations and their dialog front.
#include "data_operations.hpp"

#include <cmath>
#include <vector>

#include "data_dialog.hpp"           // for read_back_rows, reopen_dialog
#include "desk_plot.hpp"             // for plot2
#include "sasdata/guinier_porod.hpp"  // for curvop2, aropcon
#include "slot_files.hpp"            // for desk_caption, fatal_reading_text
#include "sys/fixed_text.hpp"        // for trimmed_text

namespace pelmo::curvedesk {

namespace {

constexpr int input_rows = 12;
constexpr ResultStyle average_style{"Avrag", 12, 8, 22, 256};
constexpr std::size_t title_length = 256;
constexpr std::size_t title_names_from = 246;

// A row's name in an average's title: its first 12 characters, trimmed, at most 10.
std::string title_name(const SlotRow& row) {
  std::string name(trimmed_text(std::string_view(row.file_name).substr(0, std::min<std::size_t>(row.file_name.size(), 12))));
  if (name.size() > 10) name.resize(10);
  return name;
}

void fail(OperationOutcome& outcome, std::string_view text) {
  outcome.messages.push_back({std::string(text), std::string(desk_caption)});
}

// I and σ of a curve times its row's multiplier (the multiplier carries no error).
void scale(InputCurve& curve, double multiplier) {
  for (int k = 0; k < curve.count; ++k) {
    curve.intensity[static_cast<std::size_t>(k)] *= multiplier;
    curve.sigma[static_cast<std::size_t>(k)] *= std::abs(multiplier);
  }
}

void show(DeskWindows& windows, const std::vector<DeskMessage>& messages) {
  for (const DeskMessage& message : messages) windows.ok_cancel_box(message.text, message.caption);
}

}  // namespace

OperationOutcome average(DeskState& state) {
  OperationOutcome outcome;
  state.plot_title1 = std::string(average_caption);
  state.plot_title2.clear();
  std::vector<int> active;
  for (int r = 1; r <= input_rows; ++r)
    if (state.row(r).active) active.push_back(r);
  if (active.empty()) {
    fail(outcome, no_active_data_text);
    return outcome;
  }
  std::vector<InputCurve> inputs;
  std::optional<InputCurve> reference =
      read_input_row(state, active.front(), fatal_reading_text, desk_caption, outcome);
  if (!reference) return outcome;
  const SlotRow& first = state.row(active.front());
  scale(*reference, first.multiplier);
  std::string title = " Average of: " + title_name(first);
  // The running sum over the reference range.
  const auto begin = static_cast<std::size_t>(first.nbeg - 1);
  const auto points = static_cast<std::size_t>(first.npts);
  std::vector<double> sum(reference->intensity.begin() + static_cast<std::ptrdiff_t>(begin),
                          reference->intensity.begin() + static_cast<std::ptrdiff_t>(begin + points));
  std::vector<double> error(reference->sigma.begin() + static_cast<std::ptrdiff_t>(begin),
                            reference->sigma.begin() + static_cast<std::ptrdiff_t>(begin + points));
  inputs.push_back(std::move(*reference));
  int summed = 1;
  for (std::size_t j = 1; j < active.size(); ++j) {
    const int r = active[j];
    std::optional<InputCurve> curve = read_input_row(state, r, fatal_reading_text, desk_caption, outcome);
    if (!curve) return outcome;
    const SlotRow& row = state.row(r);
    SlotRow& result = state.row(result_row);
    result.npts = row.npts;
    result.nbeg = 1;
    result.nend = row.npts;
    if (row.npts != first.npts) {
      fail(outcome, incorrect_points_text);
      return outcome;
    }
    const InputCurve& ref = inputs.front();
    const auto at = [](const InputCurve& c, int i) { return c.s[static_cast<std::size_t>(i - 1)]; };
    // Exactly equal ends: a not-a-number end is not equal either.
    if (!(at(ref, first.nbeg) == at(*curve, row.nbeg)) || !(at(ref, first.nend) == at(*curve, row.nend))) {
      fail(outcome, different_axes_text);
      return outcome;
    }
    scale(*curve, row.multiplier);
    const auto from = static_cast<std::ptrdiff_t>(row.nbeg - 1);
    curvop2(static_cast<int>(points), sum, error, '+',
            std::span<const double>(curve->intensity).subspan(static_cast<std::size_t>(from), points),
            std::span<const double>(curve->sigma).subspan(static_cast<std::size_t>(from), points), sum,
            error);
    ++summed;
    title.resize(std::min(title.find_last_not_of(' ') + 1, title_names_from));
    title += "  " + title_name(row);
    if (title.size() > title_length) title.resize(title_length);
    inputs.push_back(std::move(*curve));
  }
  if (summed < 2) {
    fail(outcome, not_enough_for_average_text);
    return outcome;
  }
  aropcon(static_cast<int>(points), sum, error, '/', summed, 0.0, sum, error);
  const std::optional<std::string> name = result_name(state, average_style, outcome);
  if (!name) return outcome;
  std::vector<std::string> parameters;
  for (int r : active) parameters.push_back(parameter_line(state.row(r)));
  std::vector<std::string> data;
  for (std::size_t k = 0; k < points; ++k)
    data.push_back(data_line(inputs.front().s[begin + k], sum[k], error[k]));
  if (!write_result(state, average_style, *name, title, parameters, data, inputs, outcome)) return outcome;
  outcome.replot = true;
  return outcome;
}

void average_button(DeskState& state, DeskWindows& windows) {
  read_back_rows(state, windows);
  windows.activate_window(command_unit);
  windows.write_text(command_unit, std::string(average_line) + "\n");
  windows.scroll_window(command_unit);
  windows.activate_window(graphics_unit);
  const OperationOutcome outcome = average(state);
  show(windows, outcome.messages);
  if (!outcome.replot) return;
  state.row(result_row).units = 1;
  plot2(state, windows);
  show(windows, outcome.warnings);
  reopen_dialog(state, windows);
}

}  // namespace pelmo::curvedesk
