// The curvejoin run: the suffix question, the count of points from file 1, then file after file
// into the pool, each curve written once its whole file has been read. The pool is written
// under a temporary name and takes its name only when the run ends well: a run stopped by a bad
// file or a full disk leaves the pool of an earlier run as it was, and no part of its own.
#include "curvejoin.hpp"

#include "opening.hpp"             // for opening
#include "pool_file.hpp"           // for write_pool_*, pool_count_line, max_pool_*
#include "sys/dialogue.hpp"        // for asknam
#include "sys/failure.hpp"         // for fail
#include "sys/data_rows.hpp"       // for refused_data_row, leading_numbers
#include "sys/fixed_text.hpp"      // for significant_part, significant_length
#include "sys/line_input.hpp"      // for note_refused_answer
#include "sys/messages.hpp"        // for i05mes
#include "sys/units.hpp"           // for open_unit, read_line, close_unit, say

namespace pelmo::curvejoin {
namespace {

// The channels of the run: the probe for file 1, the curve files and the pool.
constexpr int probe_unit = 11;
constexpr int curve_unit = 12;
constexpr int pool_unit = 13;
// Capacity of the suffix answer: the pool name "jun" + suffix has at most 63 characters.
constexpr std::size_t suffix_length = 60;

constexpr const char* suffix_question = "Enter the extension of the atomscat files";

// The next line that is not blank; false at the end of the file. line_number counts the
// lines read.
bool read_data_line(int unit, std::string& line, std::size_t& line_number) {
  while (read_line(unit, line) == 0) {
    ++line_number;
    if (significant_length(line) > 0) return true;
  }
  return false;
}

// The word buffer of a data line, as the curve loaders have it.
constexpr std::size_t word_limit = 128;

// Asks for the suffix until file 1 is found under it.
std::string ask_suffix_with_first_file() {
  while (true) {
    std::string answer(suffix_length, ' ');
    asknam(suffix_question, "int", answer);
    const std::string suffix(significant_part(answer));
    int found = 0, plain_found = 0;
    pool::opening(1, probe_unit, suffix, found, plain_found);
    close_unit(probe_unit);
    if (found == 1) return suffix;
    i05mes(no_files_text);
    note_refused_answer(" " + std::string(no_files_text));
  }
}

// Opens file `number`; false when it is not there.
bool open_curve_file(int number, const std::string& suffix, int& plain_found) {
  int found = 0;
  pool::opening(number, curve_unit, suffix, found, plain_found);
  return found == 1;
}

// Writes through the pool's unit, a failed write stopping the run with the pool's name.
void check_pool_write(int status, const std::string& pool_name) {
  if (status != 0) fail(pool_not_created_text, pool_name);
}

}  // namespace

int count_data_lines(int unit) {
  std::string line;
  if (read_line(unit, line) != 0) return 0;
  int count = 0;
  std::size_t line_number = 1;
  while (read_data_line(unit, line, line_number)) {
    if (++count > pool::max_pool_points) fail(too_many_points_text, unit_file_name(unit));
  }
  return count;
}

CurveColumns read_curve_columns(int unit, int count) {
  CurveColumns columns;
  std::string line;
  if (read_line(unit, line) != 0) fail(unreadable_curve_text, unit_file_name(unit));
  std::size_t line_number = 1;
  for (int k = 0; k < count; ++k) {
    double v[2] = {0.0, 0.0};
    if (!read_data_line(unit, line, line_number)) fail(unreadable_curve_text, unit_file_name(unit));
    // A data row holding a NaN, an infinity or a value beyond 1e150 is named with its line and
    // value; fields glued by a negative sign read apart.
    if (const std::string refusal =
            detail::refused_data_row(line, line_number, unit_file_name(unit), 2, word_limit);
        !refusal.empty()) {
      fail(refusal);
    }
    if (detail::leading_numbers(line, v, word_limit) != 2) {
      fail(unreadable_curve_text, unit_file_name(unit));
    }
    columns.s.push_back(v[0]);
    columns.intensity.push_back(v[1]);
  }
  return columns;
}

void run_curvejoin() {
  const std::string suffix = ask_suffix_with_first_file();
  const std::string pool_name = "jun" + suffix;
  OpenSpec pool_spec;
  pool_spec.status = FileStatus::replace;
  pool_spec.role = FileRole::result;
  pool_spec.failure_caption = pool_not_created_text;
  if (open_unit(pool_unit, pool_name, pool_spec) != 0) fail(pool_not_created_text, pool_name);
  i05mes(reading_curves_text);
  int plain_found = 0;
  open_curve_file(1, suffix, plain_found);
  const int point_count = count_data_lines(curve_unit);
  close_unit(curve_unit);
  for (int number = 1; number <= pool::max_pool_curves; ++number) {
    if (!open_curve_file(number, suffix, plain_found)) {
      say(pool::pool_count_line(number - 1));
      break;
    }
    const CurveColumns columns = read_curve_columns(curve_unit, point_count);
    close_unit(curve_unit);
    if (number == 1) check_pool_write(pool::write_pool_s_block(pool_unit, columns.s), pool_name);
    check_pool_write(pool::write_pool_curve(pool_unit, number, columns.intensity), pool_name);
  }
  close_unit(pool_unit);
  i05mes(reading_finished_text);
}

}  // namespace pelmo::curvejoin
