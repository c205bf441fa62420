// Writing the form-factor file and reading multi-column curve files (loancur).
#include "sasdata/form_factor_file.hpp"

#include <algorithm>
#include <cmath>

#include "sys/data_rows.hpp"    // for for_each_word, is_non_finite_word
#include "sys/fixed_text.hpp"   // for significant_part
#include "sys/format.hpp"       // for format_text, read_list_directed, write_list_directed
#include "sys/units.hpp"        // for open_unit, read_line, write_line, backspace_unit
#include "sys/word_parser.hpp"  // for nwords

namespace pelmo {

namespace {

// The unit the writer holds its file on while it writes.
constexpr int form_factor_write_unit = 48;
// Line 2 is examined in this many characters when the curves are counted.
constexpr std::size_t counted_line_length = 1024;

void report(std::string_view start, const std::string& name) {
  write_list_directed(console_output_unit,
                      {std::string(start) + "\"" + std::string(significant_part(name)) + "\"."});
}

bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The text with every word of glued numbers written as its numbers, blank-separated.
std::string glued_numbers_apart(const std::string& text) {
  std::string apart;
  detail::for_each_word(text, [&](std::string_view word) {
    apart += ' ';
    apart += word;
    return true;
  });
  return apart;
}

// The words of a line, a word of glued numbers counted as its numbers.
int words_of_row(std::string_view line) {
  return detail::holds_glued_numbers(line) ? detail::split_line(line, line.size()).count
                                           : nwords(line);
}

// The rows of the table as list-directed records: a row short of its values goes on on the
// next line, as list-directed input reads. The first line of each row is counted for the
// messages, and the text of the row is kept: a value beyond the doubles ("1e400") does not
// read at all, and only its text tells it from a word that is no number.
class RowReader {
 public:
  // The unit stands at line `line` + 1 of its file.
  RowReader(int unit, int line) : unit_(unit), line_(line) {}

  // The next row into the targets; read_list_directed's statuses.
  int next(std::span<const FormatTarget> targets) {
    text_.clear();
    first_line_ = line_ + 1;
    std::string line;
    for (;;) {
      if (const int io = read_line(unit_, line); io != io_success) return io;
      ++line_;
      if (line_ > first_line_) text_ += '\n';
      text_ += line;
      int read = read_list_directed(text_, targets);
      // Fixed-width fields that a negative sign filled meet without a blank: the row's
      // numbers read apart, by the rows' one rule, as every curve reader reads them.
      if (read != io_success && read != io_end_of_file && detail::holds_glued_numbers(text_)) {
        read = read_list_directed(glued_numbers_apart(text_), targets);
      }
      if (read != io_end_of_file) return read;
    }
  }

  // The text of the row's lines.
  const std::string& text() const { return text_; }

  // True when a word of the row's lines is a number that is not finite.
  bool holds_non_finite() const {
    bool found = false;
    detail::for_each_word(text_, [&](std::string_view word) {
      found = detail::is_non_finite_word(word);
      return !found;
    });
    return found;
  }

  int first_line() const { return first_line_; }

 private:
  int unit_;
  int line_;
  int first_line_ = 0;
  std::string text_;
};

}  // namespace

std::string form_factor_title(std::span<const std::string> component_names) {
  std::string title = form_factor_title_start;
  for (const std::string& name : component_names) {
    title += ' ';
    title += significant_part(name);
  }
  if (title.size() > form_factor_title_length) title.resize(form_factor_title_length);
  return std::string(significant_part(title));
}

std::string form_factor_row(double s, std::span<const double> intensities) {
  // The blank after each field is written out: a trailing 1X would write nothing.
  std::string row = format_text("(E12.5)", {s}) + ' ';
  for (double value : intensities) row += format_text("(E12.5)", {value}) + ' ';
  return row;
}

int write_form_factor_file(const std::string& path, std::span<const std::string> component_names,
                           std::span<const double> s,
                           std::span<const std::vector<double>> intensities, double smin,
                           double smax) {
  // Written beside its name and renamed at the close: a file cut short (a full disk) never
  // stands under the name, and the file there before is kept.
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::whole_file;
  if (const int status = open_unit(form_factor_write_unit, path, spec); status != io_success)
    return status;
  int status = write_line(form_factor_write_unit, form_factor_title(component_names));
  std::vector<double> row(intensities.size());
  for (std::size_t j = 0; j < s.size() && status == io_success; ++j) {
    if (s[j] < smin || s[j] > smax) continue;
    bool zero = false;
    for (std::size_t k = 0; k < intensities.size(); ++k) {
      row[k] = intensities[k][j];
      zero = zero || row[k] == 0.0;
    }
    if (zero) continue;
    status = write_line(form_factor_write_unit, form_factor_row(s[j], row));
  }
  if (status != io_success) {
    discard_unit(form_factor_write_unit);
    return status;
  }
  return close_unit(form_factor_write_unit);
}

void loancur(int unit, const std::string& name, int& ncur, int& npts, std::span<double> s,
             std::span<double> table, int& status) {
  status = loancur_complete;
  if (open_unit(unit, name, {.status = FileStatus::existing, .read_only = true}) != io_success) {
    report("LOANCUR --E- Can't open file ", name);
    status = loancur_cannot_open;
    return;
  }
  const int capacity = npts;
  int points = 0;
  std::string title, line;
  const bool two_lines =
      read_line(unit, title) == io_success && read_line(unit, line) == io_success;
  const std::string_view counted =
      std::string_view(line).substr(0, std::min(line.size(), counted_line_length));
  const int words = two_lines ? words_of_row(counted) : 0;
  if (words >= 2) {
    backspace_unit(unit);
    const int available = words - 1;
    if (ncur == 0 || ncur > available) {
      ncur = available;
      status = loancur_counted;
    }
    // The caller's table has room for capacity rows of ncur columns.
    const int columns =
        static_cast<int>(std::min<std::size_t>(ncur, capacity > 0 ? table.size() / capacity : 0));
    // The count handed back never passes the table: a wider file is read up to its room.
    if (ncur > columns) {
      ncur = columns;
      status = loancur_stopped;
    }
    std::vector<FormatTarget> targets(1 + columns);
    std::vector<double> values(1 + columns);
    for (int c = 0; c <= columns; ++c) targets[c] = &values[c];
    const int rows = std::min<int>(capacity, static_cast<int>(s.size()));
    RowReader reader(unit, 1);
    for (; points < rows; ++points) {
      const int read = reader.next(targets);
      if (read == io_end_of_file) break;
      // The value named as written: not finite, or beyond the largest value to compute with.
      static constexpr std::string_view columns_named[] = {"s"};
      const std::string refusal =
          detail::unusable_row_text(reader.text(), static_cast<std::size_t>(reader.first_line()),
                                    name, columns_named, 1 + columns);
      const bool not_finite =
          reader.holds_non_finite() || (read == io_success && !all_finite(values));
      if (not_finite || !refusal.empty()) {
        if (not_finite) {
          report("LOANCUR --E- Not a finite number in line " + std::to_string(reader.first_line()) +
                     " of ",
                 name);
        }
        if (!refusal.empty()) write_line(console_output_unit, refusal);
        points = 0;
        status = loancur_not_finite;
        break;
      }
      if (read != io_success) {
        status = loancur_stopped;
        break;
      }
      s[points] = values[0];
      for (int c = 0; c < columns; ++c)
        table[points + static_cast<std::size_t>(c) * capacity] = values[c + 1];
    }
    if (points == rows && status != loancur_stopped) {
      std::string rest;
      if (read_line(unit, rest) != io_end_of_file) status = loancur_stopped;
    }
  }
  if (points == 0 && status != loancur_not_finite) {
    report("LOANCUR --E- No data found on ", name);
    status = loancur_no_data;
  }
  close_unit(unit);
  npts = points;
}

}  // namespace pelmo
