// The intensity-file reader and writer: the title, the skipped lines before the first point,
// the points read in free format by the format layer, and the relative error from the given
// errors or from errest's estimate.
#include "sasdata/intensity_files.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "num/sorting.hpp"                 // for sort2, sort3
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sys/fixed_text.hpp"              // for assign_fixed, significant_part, printable_text
#include "sys/data_rows.hpp"               // for refused_data_row, leading_numbers, split_line
#include "sys/format.hpp"                  // for write_formatted
#include "sys/strings.hpp"                 // for r02cts2
#include "sys/units.hpp"                   // for open_unit, read_line, write_line

namespace pelmo {

namespace {

// The characters of a data line in which loaint counts the words.
constexpr std::size_t counted_columns = 80;

// A name from a garbage answer is shown with '?' for its unprintable bytes.
void report_open_failure(std::string_view file) {
  say(" LOAINT ---E- Error opening data file \"" + printable_text(file) + "\".");
}

void report_no_points(std::string_view file) {
  say(" LOAINT ---E- No data points in file \"" + std::string(file) + "\".");
}

void report_write_failure(std::string_view file) {
  say(" LOAINT ---E- Error writing data file \"" + std::string(file) + "\".");
}

// The word buffer of a data line, as the curve loaders have it.
constexpr std::size_t word_limit = 128;

// The first two numbers of a line when they make a first point: s >= 0 and I > 0.
bool is_first_point(std::string_view line) {
  double v[2] = {0, 0};
  return detail::leading_numbers(line, v, word_limit) == 2 && v[0] >= 0 && v[1] > 0;
}

// The points of an intensity file from its first point on.
struct IntensityRead {
  int count = 0;
  bool all_errors = true;  // no point came without σ
  std::string refusal;     // a data row holding a number not to compute with: the file is refused
};

// Reads the points from the first one (the line already read, number line_number) on.
IntensityRead read_points(int unit, std::string_view file, std::string line,
                          std::size_t line_number, std::span<double> s,
                          std::span<double> intensity, std::span<double> sigma, int capacity) {
  IntensityRead r;
  bool have_line = true;
  while (r.count < capacity) {
    if (!have_line) {
      if (read_line(unit, line) != io_success) break;
      ++line_number;
    }
    have_line = false;
    const int words =
        detail::split_line(std::string_view(line).substr(0, counted_columns), word_limit).count;
    if (words < 2) break;
    const int wanted = words == 2 ? 2 : 3;
    r.refusal = detail::refused_data_row(line, line_number, file, wanted, word_limit);
    if (!r.refusal.empty()) break;
    double v[3] = {0, 0, 0};
    if (detail::leading_numbers(line, std::span<double>(v, wanted), word_limit) != wanted) break;
    if (v[1] == 0 || (words > 2 && v[2] == 0)) continue;
    s[r.count] = v[0];
    intensity[r.count] = v[1];
    sigma[r.count] = words > 2 ? std::abs(v[2]) : 0.0;
    if (words == 2) r.all_errors = false;
    ++r.count;
  }
  return r;
}

// The lines after the title up to the first point: a data row among them that holds a number
// not to compute with refuses the file (it would have been skipped as a header line).
struct FirstPoint {
  bool found = false;
  std::size_t line_number = 1;
  std::string refusal;
};

FirstPoint find_first_point(int unit, std::string_view file, std::string& line) {
  FirstPoint first;
  while (read_line(unit, line) == io_success) {
    ++first.line_number;
    first.refusal = detail::refused_data_row(line, first.line_number, file, 3, word_limit);
    if (!first.refusal.empty()) return first;
    if (is_first_point(line)) {
      first.found = true;
      return first;
    }
  }
  return first;
}

void read_intensity_file(int unit, const std::string& file, std::string& title, std::span<double> s,
                         std::span<double> intensity, std::span<double> sigma, int capacity,
                         int& count, double& relative_error, int& status, std::string& refusal) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, file, spec) != io_success) {
    report_open_failure(file);
    status = intensity_file_failed;
    return;
  }
  count = 0;
  // An empty file, a directory or a title without points is no curve: refused, not read as
  // one of no points.
  std::string line;
  FirstPoint first;
  if (read_line(unit, line) == io_success) {
    assign_fixed(title, line);
    first = find_first_point(unit, file, line);
  }
  if (!first.refusal.empty()) {
    close_unit(unit);
    refusal = first.refusal;
    status = intensity_file_failed;
    return;
  }
  if (!first.found) {
    close_unit(unit);
    report_no_points(file);
    status = intensity_file_failed;
    return;
  }
  IntensityRead r =
      read_points(unit, file, line, first.line_number, s, intensity, sigma, capacity);
  close_unit(unit);
  if (!r.refusal.empty()) {
    refusal = std::move(r.refusal);
    status = intensity_file_failed;
    return;
  }
  // A first point whose line does not read as a whole ("0.01 5 0.5.2") leaves none.
  if (r.count == 0 && capacity > 0) {
    report_no_points(file);
    status = intensity_file_failed;
    return;
  }
  count = r.count;
  const std::size_t n = static_cast<std::size_t>(count);
  if (r.all_errors) {
    sort3(s.first(n), intensity.first(n), sigma.first(n));
    double sum_var = 0, sum_i2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sum_var += sigma[i] * sigma[i];
      sum_i2 += intensity[i] * intensity[i];
    }
    relative_error = std::sqrt(sum_var / sum_i2);  // not a number without points
    return;
  }
  sort2(s.first(n), intensity.first(n));
  const double g = errest(count, s, intensity, sigma);
  relative_error = std::copysign(std::sqrt(std::abs(g)), g);
}

void write_intensity_file(int unit, const std::string& file, const std::string& title,
                          std::span<const double> s, std::span<const double> intensity,
                          std::span<const double> sigma, int count, double relative_error,
                          int& status) {
  if (open_unit(unit, file) != io_success) {
    report_open_failure(file);
    status = intensity_file_failed;
    return;
  }
  int io = write_line(unit, title);
  for (int i = 0; i < count && io == io_success; ++i) {
    if (relative_error > 0) {
      io = write_formatted(unit, "(3(E14.6))", {s[i], intensity[i], sigma[i]});
    } else {
      io = write_formatted(unit, "(2(E14.6))", {s[i], intensity[i]});
    }
  }
  // A full disk shows at the close at the latest.
  const int closed = close_unit(unit);
  if (io != io_success || closed != io_success) {
    report_write_failure(file);
    status = intensity_file_failed;
  }
}

}  // namespace

void load_intensity_curve(int unit, std::string_view file_name, std::string& title,
                          std::span<double> s, std::span<double> intensity,
                          std::span<double> sigma, int capacity, int& count,
                          double& relative_error, int& status, std::string& refusal) {
  status = intensity_file_done;
  refusal.clear();
  const std::string file(trimmed_text(file_name));
  if (file.empty()) {
    report_open_failure(file);
    status = intensity_file_failed;
    return;
  }
  read_intensity_file(unit, file, title, s, intensity, sigma, capacity, count, relative_error,
                      status, refusal);
}

void loaint(std::string_view action, int unit, std::string_view file_name, std::string& title,
            std::span<double> s, std::span<double> intensity, std::span<double> sigma, int capacity,
            int& count, double& relative_error, int& status) {
  status = intensity_file_done;
  const std::string file(trimmed_text(file_name));
  if (file.empty()) {
    report_open_failure(file);
    status = intensity_file_failed;
    return;
  }
  if (r02cts2(action, "READ", 1)) {
    std::string refusal;
    load_intensity_curve(unit, file, title, s, intensity, sigma, capacity, count, relative_error,
                         status, refusal);
    if (!refusal.empty()) say(refusal);
  } else if (r02cts2(action, "WRITE", 1)) {
    write_intensity_file(unit, file, title, s, intensity, sigma, count, relative_error, status);
  } else {
    say(" LOAINT ---E- Called with wrong action.");
  }
}

}  // namespace pelmo
