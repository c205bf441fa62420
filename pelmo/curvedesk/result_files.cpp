// The shared frame of the data operations' result files.
#include "result_files.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desk_plot.hpp"                  // for slot_file_path, desk_unit_factor
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "slot_files.hpp"                 // for load_row_curve, desk_caption, current_directory
#include "sys/fixed_text.hpp"             // for trimmed_text, significant_part, padded_text
#include "sys/format.hpp"                 // for format_text
#include "sys/result_text.hpp"             // for write_whole_text
#include "sys/run_inputs.hpp"              // for note_run_input

namespace pelmo::curvedesk {

namespace {

// Must equal the a12 that opens the format in parameter_line.
constexpr std::size_t parameter_name_width = 12;
// The highest number that the two digits written by numbered can show.
constexpr int highest_number = 99;

// Lets result_name tell an automatic name still standing in the result row from a typed one. A
// field shorter than the tag does not match.
bool begins_with_tag(std::string_view field) {
  for (std::string_view tag : result_tags)
    if (field.substr(0, std::min(field.size(), tag.size())) == tag && field.size() >= tag.size()) return true;
  return false;
}

// i2.2 writes two digits with a leading zero, so the tag "res" and number 7 would give
// "res07.dat".
std::string numbered(std::string_view tag, int number) {
  return format_text("(a,i2.2,a)", {tag, number, ".dat"});
}

}  // namespace

// Loads the file of row r, brings s to the desk's unit, fills in missing errors and checks the
// row's range. On failure a message goes to outcome and nothing is returned. The row itself is
// changed: its nend and npts are adjusted to the file.
std::optional<InputCurve> read_input_row(DeskState& state, int r, std::string_view load_failure,
                                         std::string_view caption, OperationOutcome& outcome,
                                         int limit) {
  SlotRow& row = state.row(r);
  InputCurve input;
  input.row = r;
  input.path = slot_file_path(row);
  RowCurve curve = load_row_curve(input.path, limit);
  const double factor = desk_unit_factor(row.units);
  // The scaling comes before errest, which is therefore given the scaled s values.
  for (int k = 0; k < curve.count; ++k) curve.s[static_cast<std::size_t>(k)] *= factor;
  // A file with fewer than three columns brings no errors of its own, so sigma is left to errest.
  if (curve.columns < 3 && curve.count > 0)
    errest(curve.count, curve.s, curve.intensity, curve.sigma);
  if (curve.status < 0) {
    outcome.messages.push_back({std::string(load_failure), std::string(caption)});
    return std::nullopt;
  }
  // An nend of 9999 with 250 points becomes 250, and with nbeg 11 npts is 240. Both are stored
  // before the range is checked, so they stay changed in a refused row.
  if (row.nend > curve.count) row.nend = curve.count;
  row.npts = row.nend - row.nbeg + 1;
  // No operation reads outside a curve: a range without a point of its file is refused.
  if (row.nbeg < 1 || row.nbeg > curve.count || row.nend < row.nbeg) {
    outcome.messages.push_back({std::string(no_data_found_text), std::string(spaced_caption)});
    return std::nullopt;
  }
  // The copies hold all count points, not just nbeg to nend. The range remains in the row, and
  // whoever uses the curve has to apply it.
  const auto points = static_cast<std::size_t>(curve.count);
  input.s.assign(curve.s.begin(), curve.s.begin() + static_cast<std::ptrdiff_t>(points));
  input.intensity.assign(curve.intensity.begin(), curve.intensity.begin() + static_cast<std::ptrdiff_t>(points));
  input.sigma.assign(curve.sigma.begin(), curve.sigma.begin() + static_cast<std::ptrdiff_t>(points));
  input.count = curve.count;
  input.header_lines = curve.header_lines;
  return input;
}

// A given first_field takes the place of the row's file name. The six values must follow the order
// and kinds of the format: a text, two reals and three integers.
std::string parameter_line(const SlotRow& row, std::optional<std::string_view> first_field) {
  const std::string name = padded_text(first_field ? *first_field : std::string_view(row.file_name),
                                       parameter_name_width);
  return format_text("(a12,'  Conc = ',e7.2,'  Mult = ',e7.2,'  N1 = ',i4,'  N2 = ',i4,'  SCALE = ',i2)",
                     {name, row.conc, row.multiplier, row.nbeg, row.nend, row.units});
}

// Each of the three values takes 14 columns, so a line has 42.
std::string data_line(double s, double intensity, double sigma) {
  return format_text("(3e14.6)", {s, intensity, sigma});
}

std::optional<std::string> result_name(const DeskState& state, const ResultStyle& style,
                                       OperationOutcome& outcome) {
  const std::string& field = state.row(result_row).file_name;
  // A typed name is used as it stands. An empty field, one that starts with a blank or one with a
  // result tag leads to a new numbered name.
  if (!field.empty() && field[0] != ' ' && !begins_with_tag(field)) {
    std::string name(trimmed_text(field));
    if (name.find('.') == std::string::npos) name += ".dat";
    // The cut comes after the extension is added, so the limit covers the whole name.
    if (name.size() > style.name_length) name.resize(style.name_length);
    return name;
  }
  std::error_code error;
  // Counting down finds the highest number in use, and the next one is taken. Gaps are not filled:
  // with 00, 01 and 05 present the result is 06. With none present the loop runs out and the name
  // gets 00.
  for (int number = highest_number; number >= 0; --number) {
    if (!std::filesystem::exists(numbered(style.tag, number), error)) continue;
    if (number == highest_number) {
      // The two digits have no room for 100: nothing is overwritten.
      outcome.messages.push_back({"All result names " + std::string(style.tag) + "00.dat to " +
                                      std::string(style.tag) + "99.dat exist",
                                  std::string(desk_caption)});
      return std::nullopt;
    }
    return numbered(style.tag, number + 1);
  }
  return numbered(style.tag, 0);
}

bool write_result(DeskState& state, const ResultStyle& style, const std::string& name,
                  std::string_view title, std::span<const std::string> parameter_lines,
                  std::span<const std::string> data_lines, std::span<const InputCurve> inputs,
                  OperationOutcome& outcome) {
  // The result row is changed only after the file is written, so a failed write leaves it as it
  // was.
  if (!write_result_file(style, name, title, parameter_lines, data_lines, inputs, outcome))
    return false;
  register_result(state, name, static_cast<int>(data_lines.size()));
  return true;
}

// Writes title, parameter lines, data lines and then the header of each input file. It takes no
// desk state, so it can also write a file that is not to appear in the result row.
bool write_result_file(const ResultStyle& style, const std::string& name, std::string_view title,
                       std::span<const std::string> parameter_lines,
                       std::span<const std::string> data_lines, std::span<const InputCurve> inputs,
                       OperationOutcome& outcome) {
  std::string directory = current_directory();
  if (directory.empty() || directory.back() != '/') directory += '/';
  const std::string path = directory + name;
  // The text is made whole first (the headers of the inputs read before any file is written)
  // and takes the name only whole.
  std::ostringstream out;
  // A width of 0 writes the title at its own length; any other pads it.
  if (style.title_width == 0) {
    out << significant_part(title) << "\n";
  } else {
    out << padded_text(title, style.title_width) << "\n";
  }
  for (const std::string& line : parameter_lines) out << line << "\n";
  for (const std::string& line : data_lines) out << line << "\n";
  for (std::size_t j = 0; j < inputs.size(); ++j) {
    const InputCurve& input = inputs[j];
    // Only the second input can have dash counts of its own, and only when second_before is not 0.
    // A third one uses the ordinary counts again.
    const bool second = j == 1 && style.second_before != 0;
    const int before = second ? style.second_before : style.dashes_before;
    const int after = second ? style.second_after : style.dashes_after;
    if (style.separators) {
      std::string separator = std::string(static_cast<std::size_t>(before), '-');
      separator += significant_part(input.path);
      separator.append(static_cast<std::size_t>(after), '-');
      if (style.separator_width != 0) {
        // The cut must come first: it keeps the unsigned subtraction below from wrapping round. A
        // shorter separator is moved right, so 50 characters in a width of 80 get 30 blanks in
        // front.
        if (separator.size() > style.separator_width) separator.resize(style.separator_width);
        separator.insert(0, style.separator_width - separator.size(), ' ');
      }
      out << separator << "\n";
    }
    std::ifstream in(input.path);
    note_run_input(input.path);
    std::string line;
    // An input that cannot be opened, or ends early, simply adds fewer header lines.
    for (int i = 0; i < input.header_lines && std::getline(in, line); ++i) {
      // getline leaves the carriage return of a Windows line end in place, and it would otherwise
      // stand in front of the padding.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << padded_text(line, style.header_width) << "\n";
    }
  }
  // All inputs have been read by now, so a result with the name of one of its inputs still carries
  // that input's header.
  if (!write_whole_text(path, out.str())) {
    outcome.messages.push_back({std::string(error_writing_text), std::string(desk_caption)});
    return false;
  }
  return true;
}

// Enters a written file in the result row with its full range, 1 to points. The path is built from
// the current directory again, so the directory must not change after the write. The row's units,
// concentration and multiplier are not touched.
void register_result(DeskState& state, const std::string& name, int points) {
  std::string directory = current_directory();
  if (directory.empty() || directory.back() != '/') directory += '/';
  SlotRow& result = state.row(result_row);
  result.file_name = name;
  result.path = directory + name;
  result.active = true;
  result.nbeg = 1;
  result.nend = points;
  result.npts = points;
}

// Adds to the messages and replaces none, so several can gather in one outcome.
void fail(OperationOutcome& outcome, std::string_view text, std::string_view caption) {
  outcome.messages.push_back({std::string(text), std::string(caption)});
}

}  // namespace pelmo::curvedesk
