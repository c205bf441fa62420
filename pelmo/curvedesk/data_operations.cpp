// The data operations and their dialog front.
#include "data_operations.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "data_dialog.hpp"           // for read_back_rows, reopen_dialog
#include "desk_plot.hpp"             // for plot2
#include "sasdata/guinier_porod.hpp"  // for curvop2, aropcon
#include "slot_files.hpp"            // for desk_caption, fatal_reading_text
#include "num/dense.hpp"             // for linlsq
#include "num/machine_constants.hpp"  // for a01aneba
#include "plot/plot.hpp"             // for the division's own plot
#include "sys/clock.hpp"             // for datestr
#include "sys/fixed_text.hpp"        // for trimmed_text
#include "sys/format.hpp"            // for format_text

namespace pelmo::curvedesk {

namespace {

// Combines measured curves from the active rows of the slot table into a new result curve: an
// average, a background subtraction, a ratio, a least-squares adjustment, or a constant taken off
// or divided out. Each operation takes only the state: it picks its rows, reads and checks the
// curves, computes, obtains a result name, writes the result and reports through an
// OperationOutcome. The button functions pass the operation to run_operation, which reads the
// dialog back first, shows the messages, replots and reopens the dialog. A refusal returns early,
// leaving replot unset and the own plot empty, and run_operation then stops after the messages.
constexpr int input_rows = 12;
constexpr ResultStyle average_style{"Avrag", 12, 8, 22, 256};
constexpr ResultStyle subtract_style{"Subtr", 30, 10, 29, 80};
// Sample and buffer ends may differ this much (1/Å).
constexpr double axis_tolerance = 1e-5;
constexpr std::size_t subtraction_title_length = 132;
constexpr std::size_t subtraction_name_length = 15;

constexpr ResultStyle divide_style{"Divide", 30, 13, 27, 80, 78, 14, 26};

// The title of a two-curve operation: the date in columns 2 to 12, then from column 20
// "(" sample operation f " *" buffer ") / " c, cut to 132 characters. The division's title
// reads as the subtraction's with " / " for " - ".
std::string two_curve_title(const SlotRow& sample, const SlotRow& buffer, std::string_view operation) {
  // datestr fills the string in place, so it must already have its 11 characters; after the one
  // leading blank they take up columns 2 to 12.
  std::string date(11, ' ');
  datestr(date);
  const auto name = [](const SlotRow& row) {
    return std::string(trimmed_text(std::string_view(row.file_name).substr(
        0, std::min(row.file_name.size(), subtraction_name_length))));
  };
  std::string title(1, ' ');
  title += date;
  title.resize(19, ' ');
  for (const std::string& part : {std::string("("), name(sample), std::string(operation),
                                  format_text("(f5.3)", {buffer.multiplier}), std::string(" *"),
                                  name(buffer), std::string(") / "), format_text("(f7.4)", {sample.conc})})
    title += part;
  // The pieces add up to 19 + 1 + 15 + 3 + 5 + 2 + 15 + 4 + 7 = 71 characters at the longest, so
  // the cut matters only if a part is made wider.
  if (title.size() > subtraction_title_length) title.resize(subtraction_title_length);
  return title;
}
constexpr std::size_t title_length = 256;
// The title so far is cut to this length before two blanks and a name of up to 10 characters are
// added. That can reach 246 + 2 + 10 = 258, which title_length then cuts to 256, so in a full
// title the last name keeps at least its first 8 characters.
constexpr std::size_t title_names_from = 246;

// A row's name in an average's title: its first 12 characters, trimmed, at most 10.
std::string title_name(const SlotRow& row) {
  std::string name(trimmed_text(std::string_view(row.file_name).substr(0, std::min<std::size_t>(row.file_name.size(), 12))));
  if (name.size() > 10) name.resize(10);
  return name;
}

// The first active row of from to last, 0 when none is.
int first_active_row(const DeskState& state, int from, int last) {
  // Callers search for a second curve by starting one row after the first. When the first is
  // already the last row, from is past last, the loop does not run and the result is 0, the same
  // as for no active row.
  for (int r = from; r <= last; ++r)
    if (state.row(r).active) return r;
  return 0;
}

// I and σ of a curve times its row's multiplier (the multiplier carries no error).
void scale(InputCurve& curve, double multiplier) {
  for (int k = 0; k < curve.count; ++k) {
    curve.intensity[static_cast<std::size_t>(k)] *= multiplier;
    // The error takes the magnitude of the multiplier, so a negative factor turns the curve over
    // without turning its errors negative: I = 5 and σ = 1 times -2 give -10 and 2.
    curve.sigma[static_cast<std::size_t>(k)] *= std::abs(multiplier);
  }
}

void show(DeskWindows& windows, const std::vector<DeskMessage>& messages) {
  // Each message gets its own box, in the order the operation added them; the answer to the box is
  // not used.
  for (const DeskMessage& message : messages) windows.ok_cancel_box(message.text, message.caption);
}

// A sample row and the next active row as its buffer, read, checked against each other and
// the buffer times its Multiplier (the sample's is not applied).
struct SampleAndBuffer {
  // Row numbers count from 1, so 0 can stand for "none found".
  int sample_row = 0, buffer_row = 0;
  InputCurve sample, buffer;
  // Offsets count from 0 while nBeg counts from 1: with nBeg 11 and nPts 100 the offset is 10 and
  // the elements used are 10 to 109.
  std::size_t points = 0, sample_from = 0, buffer_from = 0;
};

// Both rows are looked for up to last_row; a tolerance below 0 asks for exactly equal ends.
std::optional<SampleAndBuffer> sample_and_buffer(DeskState& state, int last_row,
                                                 std::string_view no_buffer_text, double tolerance,
                                                 bool needs_concentration, OperationOutcome& outcome) {
  const auto spaced = [&outcome](std::string_view text) {
    outcome.messages.push_back({std::string(text), std::string(spaced_caption)});
  };
  SampleAndBuffer pair;
  pair.sample_row = first_active_row(state, 1, last_row);
  if (pair.sample_row == 0) {
    fail(outcome, no_active_data_text);
    return std::nullopt;
  }
  // The division by the concentration is refused before anything is read.
  if (needs_concentration && state.row(pair.sample_row).conc == 0.0) {
    spaced(zero_concentration_text);
    return std::nullopt;
  }
  // The sample is read before the buffer row is looked for, so a sample that cannot be read is
  // reported ahead of a missing buffer.
  std::optional<InputCurve> sample =
      read_input_row(state, pair.sample_row, wrong_sample_format_text, spaced_caption, outcome);
  if (!sample) return std::nullopt;
  pair.buffer_row = first_active_row(state, pair.sample_row + 1, last_row);
  if (pair.buffer_row == 0) {
    fail(outcome, no_buffer_text);
    return std::nullopt;
  }
  std::optional<InputCurve> buffer =
      read_input_row(state, pair.buffer_row, wrong_sample_format_text, spaced_caption, outcome);
  if (!buffer) return std::nullopt;
  // These refer to the slot table, not to the curves, so they stay valid when the curves are moved
  // into the pair below. The range is taken from them after both reads, because reading a row may
  // correct its nEnd and nPts.
  const SlotRow& s_row = state.row(pair.sample_row);
  const SlotRow& b_row = state.row(pair.buffer_row);
  // The curves are combined by position, point k with point k, so both ranges must hold the same
  // number of points even where their nBeg differ.
  if (s_row.npts != b_row.npts) {
    spaced(different_points_text);
    return std::nullopt;
  }
  const auto s_at = [](const InputCurve& curve, int i) { return curve.s[static_cast<std::size_t>(i - 1)]; };
  // With a tolerance a not-a-number end does not count as different; exactly, it does.
  const auto differ = [tolerance](double a, double b) {
    return tolerance < 0.0 ? !(a == b) : a01aneba(a, b, tolerance);
  };
  // Only the first and last s of the two ranges are compared; the points between are paired by
  // position.
  if (differ(s_at(*sample, s_row.nbeg), s_at(*buffer, b_row.nbeg)) ||
      differ(s_at(*sample, s_row.nend), s_at(*buffer, b_row.nend))) {
    spaced(subtract_axes_text);
    return std::nullopt;
  }
  const double f = b_row.multiplier;
  // The factor goes over the whole curve, not just the range, because the same curve is later
  // handed to write_result as an input.
  for (int k = 0; k < buffer->count; ++k) {
    buffer->intensity[static_cast<std::size_t>(k)] *= f;
    buffer->sigma[static_cast<std::size_t>(k)] *= f;
  }
  pair.points = static_cast<std::size_t>(s_row.npts);
  pair.sample_from = static_cast<std::size_t>(s_row.nbeg - 1);
  pair.buffer_from = static_cast<std::size_t>(b_row.nbeg - 1);
  pair.sample = std::move(*sample);
  pair.buffer = std::move(*buffer);
  return pair;
}

// Sample op buffer over the two ranges, point k against point k.
void combine(const SampleAndBuffer& pair, char op, std::vector<double>& value, std::vector<double>& error) {
  const auto part = [&pair](const std::vector<double>& values, std::size_t from) {
    return std::span<const double>(values).subspan(from, pair.points);
  };
  // The spans start at each curve's own offset, so ranges with different nBeg still line up. value
  // and error must already hold pair.points elements; the callers size them so.
  curvop2(static_cast<int>(pair.points), part(pair.sample.intensity, pair.sample_from),
          part(pair.sample.sigma, pair.sample_from), op, part(pair.buffer.intensity, pair.buffer_from),
          part(pair.buffer.sigma, pair.buffer_from), value, error);
}

}  // namespace

OperationOutcome average(DeskState& state) {
  OperationOutcome outcome;
  // The plot titles are set before any check, so a refused average has already replaced the
  // earlier ones.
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
  // The first active row is the reference: its scaled curve starts the sum, its range fixes the
  // number of points, and its s values go into the result.
  scale(*reference, first.multiplier);
  std::string title = " Average of: " + title_name(first);
  // The running sum over the reference range.
  const auto begin = static_cast<std::size_t>(first.nbeg - 1);
  const auto points = static_cast<std::size_t>(first.npts);
  // Sum and error are copies of the reference range, starting at index 0, so the reference itself
  // stays unsummed and can be moved into inputs afterwards.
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
    // The output row gets the range of the curve just read before the counts are compared, so
    // after a mismatch it holds the count of the refused curve.
    result.npts = row.npts;
    result.nbeg = 1;
    result.nend = row.npts;
    if (row.npts != first.npts) {
      fail(outcome, incorrect_points_text);
      return outcome;
    }
    // Taken anew on every pass, since push_back at the end of the loop may move the elements of
    // inputs and leave an older reference dangling.
    const InputCurve& ref = inputs.front();
    const auto at = [](const InputCurve& c, int i) { return c.s[static_cast<std::size_t>(i - 1)]; };
    // Exactly equal ends: a not-a-number end is not equal either.
    if (!(at(ref, first.nbeg) == at(*curve, row.nbeg)) || !(at(ref, first.nend) == at(*curve, row.nend))) {
      fail(outcome, different_axes_text);
      return outcome;
    }
    scale(*curve, row.multiplier);
    const auto from = static_cast<std::ptrdiff_t>(row.nbeg - 1);
    // The running sum is both the first operand and the target, so each pass adds one more scaled
    // curve and carries its errors along.
    curvop2(static_cast<int>(points), sum, error, '+',
            std::span<const double>(curve->intensity).subspan(static_cast<std::size_t>(from), points),
            std::span<const double>(curve->sigma).subspan(static_cast<std::size_t>(from), points), sum,
            error);
    ++summed;
    // Trailing blanks go first, so that exactly two blanks separate the names, and the cut leaves
    // room for the next name.
    title.resize(std::min(title.find_last_not_of(' ') + 1, title_names_from));
    title += "  ";
    title += title_name(row);
    if (title.size() > title_length) title.resize(title_length);
    inputs.push_back(std::move(*curve));
  }
  // A single active row gets this far, so trouble in reading it is reported before the complaint
  // that one curve is not enough.
  if (summed < 2) {
    fail(outcome, not_enough_for_average_text);
    return outcome;
  }
  // The sum becomes the mean; the divisor is an exact count and so has error 0. Intensities 2, 4
  // and 6 sum to 12 and give 4.
  aropcon(static_cast<int>(points), sum, error, '/', summed, 0.0, sum, error);
  // The name is asked for only once the computation has succeeded, so a refused average uses none.
  const std::optional<std::string> name = result_name(state, average_style, outcome);
  if (!name) return outcome;
  std::vector<std::string> parameters;
  for (int r : active) parameters.push_back(parameter_line(state.row(r)));
  std::vector<std::string> data;
  // sum and error start at 0 while the reference curve keeps its full length, hence begin + k for
  // s and plain k for the other two.
  for (std::size_t k = 0; k < points; ++k)
    data.push_back(data_line(inputs.front().s[begin + k], sum[k], error[k]));
  if (!write_result(state, average_style, *name, title, parameters, data, inputs, outcome)) return outcome;
  outcome.replot = true;
  return outcome;
}

OperationOutcome subtract(DeskState& state) {
  OperationOutcome outcome;
  state.plot_title1 = std::string(subtract_caption);
  state.plot_title2.clear();
  // The search runs to the output row, so an earlier result can itself be the sample or the
  // buffer. The concentration must not be 0, because the difference is divided by it below.
  std::optional<SampleAndBuffer> pair =
      sample_and_buffer(state, result_row, no_data_for_subtracting_text, axis_tolerance, true, outcome);
  if (!pair) return outcome;
  const SlotRow& s_row = state.row(pair->sample_row);
  const SlotRow& b_row = state.row(pair->buffer_row);
  const double c = s_row.conc;
  const std::size_t points = pair->points;
  const std::size_t s_from = pair->sample_from;
  std::vector<double> difference(points), error(points);
  combine(*pair, '-', difference, error);
  InputCurve* sample = &pair->sample;
  InputCurve* buffer = &pair->buffer;
  int negative = 0;
  // Counted on the computed differences, before exact zeros are replaced in the output and before
  // the division by the concentration.
  for (double d : difference) negative += d < 0.0;
  const std::optional<std::string> name = result_name(state, subtract_style, outcome);
  if (!name) return outcome;
  std::vector<std::string> parameters{parameter_line(s_row)};
  const std::string& buffer_path = buffer->path;
  // The last 11 characters of the buffer's path, right-aligned in 12, so at least one blank comes
  // first: "/data/buf01.dat" gives " a/buf01.dat", and "buf.dat" gets five blanks.
  const std::string tail = buffer_path.size() > 11 ? buffer_path.substr(buffer_path.size() - 11) : buffer_path;
  parameters.push_back(parameter_line(b_row, std::string(12 - tail.size(), ' ') + tail));
  std::vector<std::string> data;
  for (std::size_t k = 0; k < points; ++k) {
    // An exact zero writes the point before; the first point has none and is written as it is.
    const std::size_t used = difference[k] == 0.0 && k > 0 ? k - 1 : k;
    // s is always the point's own; only the value and its error may come from the point before.
    // The step back looks at the computed differences, not at what was written: 3, 0, 0 with a
    // concentration of 2 are written as 1.5, 1.5, 0.
    data.push_back(data_line(sample->s[s_from + k], difference[used] / c, error[used] / c));
  }
  // The curves are given up here, so everything taken from them, the data lines and the path's
  // tail, has to be finished before.
  const std::vector<InputCurve> inputs{std::move(*sample), std::move(*buffer)};
  const int sample_row = pair->sample_row, buffer_row = pair->buffer_row;
  if (!write_result(state, subtract_style, *name, two_curve_title(s_row, b_row, " - "), parameters, data,
                    inputs, outcome))
    return outcome;
  // Only after the result is written are the other input rows switched off. With rows 2, 5 and 7
  // active, 2 and 5 were used and stay active while 7 goes off; the output row's own flag is not
  // touched by this loop.
  for (int r = 1; r < result_row; ++r) state.row(r).active = false;
  state.row(sample_row).active = true;
  state.row(buffer_row).active = true;
  // Half is an integer division: with 101 points the limit is 50, and 51 negative differences
  // bring the warning. It is no refusal; the result is already written and the warning is shown
  // after the replot.
  if (negative > static_cast<int>(points) / 2) {
    outcome.warnings.push_back({std::string(too_many_negative_text), std::string(spaced_caption)});
  }
  outcome.replot = true;
  return outcome;
}

OperationOutcome divide(DeskState& state) {
  OperationOutcome outcome;
  state.plot_title1 = std::string(divide_caption);
  state.plot_title2.clear();
  // Unlike the subtraction, the search stops at row 12, the ends must be exactly equal, and a
  // concentration of 0 is accepted.
  std::optional<SampleAndBuffer> pair =
      sample_and_buffer(state, input_rows, no_data_for_dividing_text, -1.0, false, outcome);
  if (!pair) return outcome;
  const SlotRow& s_row = state.row(pair->sample_row);
  const SlotRow& b_row = state.row(pair->buffer_row);
  const std::size_t points = pair->points;
  const std::size_t s_from = pair->sample_from;
  std::vector<double> ratio(points), error(points);
  combine(*pair, '/', ratio, error);
  InputCurve* sample = &pair->sample;
  InputCurve* buffer = &pair->buffer;
  const std::optional<std::string> name = result_name(state, divide_style, outcome);
  if (!name) return outcome;
  const std::vector<std::string> parameters{parameter_line(s_row), parameter_line(b_row)};
  std::vector<std::string> data;
  std::vector<double> x;
  for (std::size_t k = 0; k < points; ++k) {
    x.push_back(sample->s[s_from + k]);
    data.push_back(data_line(x.back(), ratio[k], error[k]));
  }
  const std::string title = two_curve_title(s_row, b_row, " / ");
  const std::string plot_title2 = std::string(significant_part(s_row.file_name)) + " divided by " +
                                  std::string(significant_part(b_row.file_name));
  const std::vector<InputCurve> inputs{std::move(*sample), std::move(*buffer)};
  if (!write_result(state, divide_style, *name, title, parameters, data, inputs, outcome)) return outcome;
  // All twelve input rows are switched off, the sample and the buffer included, but only once the
  // result has been written.
  for (int r = 1; r < result_row; ++r) state.row(r).active = false;
  state.plot_title2 = plot_title2;
  // A filled own_plot_x tells run_operation to draw the ratio alone; replot stays unset, so the
  // ordinary plot of the rows is not made.
  outcome.own_plot_x = std::move(x);
  outcome.own_plot_y = std::move(ratio);
  return outcome;
}

namespace {

constexpr ResultStyle adjust_style{"Adjust", 40, 9, 21, 80, 0, 10, 21};
constexpr std::size_t adjust_title_length = 132;

// An adjusted input: its row's Multiplier on I and σ, then points nBeg to nEnd; nEnd and nPts
// corrected before the status is looked at.
std::optional<InputCurve> read_adjusted(DeskState& state, int r, std::string_view load_failure,
                                        OperationOutcome& outcome) {
  std::optional<InputCurve> curve = read_input_row(state, r, load_failure, desk_caption, outcome);
  if (!curve) {
    // The range refusal of the frame is this operation's own message.
    for (DeskMessage& message : outcome.messages)
      if (message.text == no_data_found_text) message = {std::string(adjust_no_data_text), std::string(desk_caption)};
    return std::nullopt;
  }
  const double m = state.row(r).multiplier;
  for (int k = 0; k < curve->count; ++k) {
    curve->intensity[static_cast<std::size_t>(k)] *= m;
    curve->sigma[static_cast<std::size_t>(k)] *= m;
  }
  return curve;
}

// The fit's constants appear in the plot title in the same form as the real numbers in the
// dialog's row boxes.
std::string value_text(double value) { return real_box_text(value); }

// The adjustment's title: the date, "  Corrected curve ", the two names from columns 32 and
// 45, then ": " and the two plot titles, 132 characters; written as columns 1 to 40, 41 to
// 80 and the rest.
std::string adjust_title(const DeskState& state, const SlotRow& first, const SlotRow& second) {
  std::string title(11, ' ');
  datestr(title);
  title += "  Corrected curve ";
  title.resize(adjust_title_length, ' ');
  const auto name = [](const SlotRow& row) {
    return std::string(significant_part(std::string_view(row.file_name).substr(0, std::min<std::size_t>(row.file_name.size(), 15))));
  };
  const std::string one = name(first), two = name(second);
  // The date and the words fill 29 columns, and the title is already padded, so replacing keeps
  // its length. A first name of 14 or 15 characters runs past column 44, and the second name
  // overwrites it from its 14th character on.
  title.replace(31, one.size(), one);
  title.replace(44, two.size(), two);
  std::string text(significant_part(title));
  for (const std::string& part : {std::string(": "), std::string(significant_part(state.plot_title1)),
                                  std::string(" "), std::string(significant_part(state.plot_title2))})
    text += part;
  // This both pads and cuts to 132, so the pieces from 40 and from 80 exist however short the
  // names and plot titles are.
  text.resize(adjust_title_length, ' ');
  std::string lines = text.substr(0, 40);
  lines += "\n";
  lines += text.substr(40, 40);
  lines += "\n";
  lines += significant_part(text.substr(80));
  return lines;
}

// The ratio drawn alone: the limits of s and R, equal ones widened by a tenth.
void draw_ratio(const DeskState& state, const std::vector<double>& x, const std::vector<double>& y) {
  // The points must not be empty, as the iterators are read at once; run_operation calls this only
  // when own_plot_x holds something.
  auto [x_low, x_high] = std::minmax_element(x.begin(), x.end());
  auto [y_low, y_high] = std::minmax_element(y.begin(), y.end());
  double xmin = *x_low, xmax = *x_high, ymin = *y_low, ymax = *y_high;
  const auto widen = [](double& low, double& high) {
    if (low != high) return;
    const double v = low;
    // A constant 5 gives the limits 4.5 and 5.5. The tiny addend keeps the width above zero when
    // the value itself is 0.
    low = v - (std::abs(v) + 1e-20) / 10;
    high = v + (std::abs(v) + 1e-20) / 10;
  };
  widen(xmin, xmax);
  widen(ymin, ymax);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, xmin, xmax, ymin, ymax);
  axes("S", 0.0, ymin, -1, "Ratio", 0.0, xmin, -1);
  gtitle(state.plot_title1, 1);
  gtitle(state.plot_title2, 2);
  attrib(-1, 9);
  curve(static_cast<int>(x.size()), x, y, "c", 1);
  mkplot();
}

// What tells the constant subtraction from the constant division.
struct ConstantOperation {
  std::string_view plot_title;
  // Written to the command window by run_operation before the operation starts, whereas title goes
  // into the result.
  std::string_view line;
  bool divides;
  ResultStyle style;
  std::string_view title;
};
constexpr ConstantOperation subtract_constant{"Subtract constant from data",
                                              " Subtract constant: manipulation with data", false,
                                              {"Subcst", 30, 12, 24, 80, 78},
                                              " Subtract constant (Conc) from data "};
constexpr ConstantOperation divide_constant{"Divide data by constant",
                                            " Divide by constant: manipulation with data", true,
                                            {"Divcst", 30, 9, 21, 80, 78},
                                            "Data divided by constant (Conc) "};

OperationOutcome with_constant(DeskState& state, const ConstantOperation& operation) {
  OperationOutcome outcome;
  state.plot_title1 = std::string(operation.plot_title);
  state.plot_title2.clear();
  // Only the first active row is processed; further active rows are ignored.
  const int processed = first_active_row(state, 1, input_rows);
  if (processed == 0) {
    fail(outcome, no_active_data_text);
    return outcome;
  }
  // The row's Conc box supplies the constant for both operations. The row's Multiplier is not
  // applied here.
  const double c = state.row(processed).conc;
  // Zero is refused for the division only; subtracting 0 is allowed and leaves the intensities as
  // they are.
  if (operation.divides && c == 0.0) {
    fail(outcome, zero_concentration_text);
    return outcome;
  }
  std::optional<InputCurve> curve =
      read_input_row(state, processed, wrong_sample_format_text, spaced_caption, outcome);
  if (!curve) return outcome;
  for (int k = 0; k < curve->count; ++k) {
    double& intensity = curve->intensity[static_cast<std::size_t>(k)];
    if (operation.divides) {
      intensity /= c;
      curve->sigma[static_cast<std::size_t>(k)] /= c;
    } else {
      // The constant counts as exact, so subtracting it leaves σ alone. With I = 10, σ = 2 and c =
      // 4 the subtraction gives 6 and 2, the division 2.5 and 0.5.
      intensity -= c;
    }
  }
  const std::optional<std::string> name = result_name(state, operation.style, outcome);
  if (!name) return outcome;
  const SlotRow& row = state.row(processed);
  const std::vector<std::string> parameters{parameter_line(row)};
  std::vector<std::string> data;
  // nBeg and nEnd count from 1 and both belong to the range: 11 to 20 write ten lines, from
  // elements 10 to 19.
  for (int i = row.nbeg; i <= row.nend; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    data.push_back(data_line(curve->s[at], curve->intensity[at], curve->sigma[at]));
  }
  const std::vector<InputCurve> inputs{std::move(*curve)};
  if (!write_result(state, operation.style, *name, operation.title, parameters, data, inputs, outcome))
    return outcome;
  outcome.replot = true;
  return outcome;
}

}  // namespace

void run_operation(DeskState& state, DeskWindows& windows, std::string_view line,
                   OperationOutcome (*operation)(DeskState&)) {
  // The operation sees only the slot table, so the row boxes must be read back first; otherwise
  // edits in the open dialog would be missed.
  read_back_rows(state, windows);
  windows.activate_window(command_unit);
  windows.write_text(command_unit, std::string(line) + "\n");
  windows.scroll_window(command_unit);
  windows.activate_window(graphics_unit);
  const OperationOutcome outcome = operation(state);
  show(windows, outcome.messages);
  const bool own_plot = !outcome.own_plot_x.empty();
  // Without a result to draw the cycle ends here: nothing is replotted, and the dialog stays open
  // as it is.
  if (!outcome.replot && !own_plot) return;
  if (!outcome.output_row_kept) state.row(result_row).units = 1;
  if (own_plot) {
    draw_ratio(state, outcome.own_plot_x, outcome.own_plot_y);
  } else {
    plot2(state, windows);
  }
  // The sign is dropped only after drawing, so the plot still sees the multiplier as it was, while
  // the reopened dialog shows it positive.
  for (int r : outcome.positive_after_replot) state.row(r).multiplier = std::abs(state.row(r).multiplier);
  show(windows, outcome.warnings);
  // Comes last because the new dialog is built from the slot table and so shows every change made
  // above.
  reopen_dialog(state, windows);
}

void average_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, average_line, average);
}

void subtract_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, subtract_line, subtract);
}

OperationOutcome adjust(DeskState& state) {
  OperationOutcome outcome;
  const int first_row = first_active_row(state, 1, input_rows);
  if (first_row == 0) {
    fail(outcome, no_active_data_text);
    return outcome;
  }
  std::optional<InputCurve> first = read_adjusted(state, first_row, reference_load_text, outcome);
  if (!first) return outcome;
  const int second_row = first_active_row(state, first_row + 1, input_rows);
  if (second_row == 0) {
    fail(outcome, no_second_curve_text);
    return outcome;
  }
  std::optional<InputCurve> second = read_adjusted(state, second_row, second_load_text, outcome);
  if (!second) return outcome;
  const SlotRow& one = state.row(first_row);
  const SlotRow& two = state.row(second_row);
  // The fit pairs the points by position and compares the counts only; each curve keeps its own
  // offset below, so the two nBeg may differ.
  if (one.npts != two.npts) {
    fail(outcome, adjust_points_text);
    return outcome;
  }
  const auto n = static_cast<std::size_t>(one.npts);
  const auto from1 = static_cast<std::size_t>(one.nbeg - 1), from2 = static_cast<std::size_t>(two.nbeg - 1);
  // The four spans look into the storage of first and second, so they must not be used once the
  // curves are moved into inputs.
  const std::span<const double> i1 = std::span<const double>(first->intensity).subspan(from1, n);
  const std::span<const double> e1 = std::span<const double>(first->sigma).subspan(from1, n);
  const std::span<const double> i2 = std::span<const double>(second->intensity).subspan(from2, n);
  const std::span<const double> e2 = std::span<const double>(second->sigma).subspan(from2, n);
  // The normal equations are singular for both: refused before the fit.
  if (std::any_of(e1.begin(), e1.end(), [](double e) { return e == 0.0; })) {
    fail(outcome, zero_first_error_text);
    return outcome;
  }
  if (std::all_of(i2.begin(), i2.end(), [&i2](double v) { return v == i2[0]; })) {
    fail(outcome, constant_second_text);
    return outcome;
  }
  std::vector<double> design(i2.begin(), i2.end());
  // The design holds two columns one after the other: the second curve, then n ones. For values 1,
  // 2, 3 it is 1 2 3 1 1 1, so the first coefficient is the factor and the second the constant.
  design.resize(2 * n, 1.0);
  std::array<double, 2> c{}, sc{};
  linlsq(2, static_cast<int>(n), static_cast<int>(n), design, i1, e1, c, sc);
  const double a = c[0], b = c[1];
  outcome.fitted = {a, sc[0], b, sc[1]};
  std::vector<double> adjusted(n), error(n);
  // The second curve is brought onto the first: times a, then plus b, each step taking in the
  // fitted constant's error. With a = 2 and b = 3 an intensity of 5 becomes 10, then 13.
  aropcon(static_cast<int>(n), i2, e2, '*', a, sc[0], adjusted, error);
  aropcon(static_cast<int>(n), adjusted, error, '+', b, sc[1], adjusted, error);
  // Set only after the fit, so earlier refusals leave the old plot titles standing. Both must be
  // in place before adjust_title, which copies them into the result's title.
  state.plot_title1 = std::string(adjust_caption);
  state.plot_title2 = "multiplied by " + value_text(a) + " minus " + value_text(b);
  const std::string title = adjust_title(state, one, two);
  const std::optional<std::string> name = result_name(state, adjust_style, outcome);
  if (!name) return outcome;
  std::vector<std::string> data;
  // The adjusted values belong to the second curve but are written against the s values of the
  // first.
  for (std::size_t k = 0; k < n; ++k)
    data.push_back(format_text("(3e12.4)", {first->s[from1 + k], adjusted[k], error[k]}));
  const std::vector<InputCurve> inputs{std::move(*first), std::move(*second)};
  if (!write_result(state, adjust_style, *name, title, {}, data, inputs, outcome)) {
    // The adjustment names its result in the output row before it writes it.
    register_result(state, *name, static_cast<int>(n));
    return outcome;
  }
  outcome.replot = true;
  return outcome;
}

void adjust_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, adjust_line, adjust);
}

void divide_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, divide_line, divide);
}

// run_operation takes a plain function of the state alone, so these two wrappers fix which
// constant operation is meant.
OperationOutcome subcst(DeskState& state) { return with_constant(state, subtract_constant); }
OperationOutcome divcst(DeskState& state) { return with_constant(state, divide_constant); }

void subcst_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, subtract_constant.line, subcst);
}

void divcst_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, divide_constant.line, divcst);
}

}  // namespace pelmo::curvedesk
