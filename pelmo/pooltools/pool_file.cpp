// The pool file's records through the format layer, and its reader with the checks on which
// poolselect relies: every field found by column, the curve numbers in sequence, the counts
// bounded before anything is held.
#include "pool_file.hpp"

#include "sys/failure.hpp"  // for fail
#include "sys/format.hpp"   // for format_text, read_formatted
#include "sys/units.hpp"    // for open_unit, read_line, write_line

namespace pelmo::pool {
namespace {

// The unit the reader holds its file on while it reads.
constexpr int pool_read_unit = 47;
constexpr std::string_view s_values_word = "S values";

// Closes the reader's unit however the reading ends.
struct ReadUnit {
  ~ReadUnit() { discard_unit(pool_read_unit); }
};

// The value in columns 1-14 of a value line; a field without a number stops the run.
double value_of_line(const std::string& line, const std::string& path) {
  double value = 0.0;
  if (read_formatted(line, "(E14.6)", {&value}) != 0) fail(bad_pool_value_text, path);
  return value;
}

// Reads the next `count` value lines; false when the file ends first.
bool read_values(int count, const std::string& path, std::vector<double>& values) {
  values.clear();
  std::string line;
  for (int k = 0; k < count; ++k) {
    if (read_line(pool_read_unit, line) != 0) return false;
    values.push_back(value_of_line(line, path));
  }
  return true;
}

// The point count of the s-block header, its word checked.
int point_count_of_header(const std::string& header, const std::string& path, int max_points) {
  if (header.size() < 12 || std::string_view(header).substr(4, 8) != s_values_word) {
    fail(bad_s_values_text);
  }
  int count = 0;
  if (read_formatted(header, "(14X,I4)", {&count}) != 0 || count < 0) fail(bad_s_values_text);
  if (count > max_points) fail(too_many_pool_points_text, path);
  return count;
}

// Writes one value per line; status of the first failed write, or 0.
int write_value_lines(int unit, std::span<const double> values) {
  for (const double value : values) {
    if (const int status = write_line(unit, pool_value_field(value)); status != 0) return status;
  }
  return 0;
}

}  // namespace

std::string pool_value_field(double value) { return format_text("(E14.6)", {value}); }

std::string pool_s_header(int point_count) {
  return format_text("(A12,2X,I4)", {"    S values", point_count});
}

std::string pool_curve_header(int curve_number) {
  return format_text("(A10,1X,I5)", {" Curve no.", curve_number});
}

std::string pool_count_line(int curve_count) {
  return format_text("(A51,A,I5)", {"Number of theoretical curves", " : ", curve_count});
}

int write_pool_s_block(int unit, std::span<const double> s) {
  if (const int status = write_line(unit, pool_s_header(static_cast<int>(s.size())));
      status != 0) {
    return status;
  }
  return write_value_lines(unit, s);
}

int write_pool_curve(int unit, int curve_number, std::span<const double> intensities) {
  if (const int status = write_line(unit, pool_curve_header(curve_number)); status != 0) {
    return status;
  }
  return write_value_lines(unit, intensities);
}

Pool read_pool_file(const std::string& path, int max_points) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(pool_read_unit, path, spec) != 0) fail(missing_pool_text, path);
  ReadUnit closing;
  std::string line;
  if (read_line(pool_read_unit, line) != 0) fail(bad_s_values_text);
  const int point_count = point_count_of_header(line, path, max_points);
  Pool pool;
  if (!read_values(point_count, path, pool.s)) fail(bad_s_values_text);
  std::vector<double> curve;
  while (static_cast<int>(pool.curves.size()) < max_pool_curves) {
    if (read_line(pool_read_unit, line) != 0) break;
    int number = 0;
    if (read_formatted(line, "(11X,I5)", {&number}) != 0 ||
        number != static_cast<int>(pool.curves.size()) + 1) {
      fail(bad_curve_number_text);
    }
    if (!read_values(point_count, path, curve)) break;
    pool.curves.push_back(curve);
  }
  return pool;
}

}  // namespace pelmo::pool
