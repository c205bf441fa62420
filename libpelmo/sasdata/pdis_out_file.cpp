// The reader of the distance-distribution file: the last run is the one after the j-th banner,
// j being the number of input-file lines; its lines are taken as 78-character records, as the
// writer's lines never exceed that width.
#include "sasdata/pdis_out_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "sys/captions.hpp"     // for outcstr, outdnum, outinum
#include "sys/fixed_text.hpp"   // for printable_text
#include "sys/format.hpp"       // for read_formatted, write_formatted
#include "sys/number_text.hpp"  // for r02c2r1
#include "sys/line_input.hpp"   // for read_record
#include "sys/units.hpp"        // for rewind_unit

namespace pelmo {
namespace {

constexpr std::size_t record_width = 78;

bool begins(std::string_view line, std::string_view marker) {
  return line.substr(0, std::min(line.size(), marker.size())) == marker;
}

// Columns first..last (1-based) of a 78-character record, padded with blanks to `width`.
std::string columns(std::string_view line, std::size_t first, std::size_t last,
                    std::size_t width) {
  std::string field = first <= line.size()
                          ? std::string(line.substr(first - 1, last - first + 1))
                          : std::string();
  field.resize(width, ' ');
  return field;
}

double real_in_columns(std::string_view line, std::size_t first, std::size_t last) {
  int status = 0;
  const std::string field = columns(line, first, last, last - first + 1);
  const double value = r02c2r1(field, status);
  return status == 0 ? value : 0.0;
}

// Prints a line on the screen and on the log (when there is one).
void both(int log_unit, std::string_view text) {
  write_formatted(6, "(A)", {text});
  if (log_unit > 0) write_formatted(log_unit, "(A)", {text});
}
void both_real(int log_unit, std::string_view caption, double value) {
  outdnum(6, caption, value);
  if (log_unit > 0) outdnum(log_unit, caption, value);
}

// A text value after its caption: joined to it, or as a caption line.
void both_text(int log_unit, const PdisOutCaptions& captions, std::string_view caption,
               const std::string& value) {
  if (!captions.text_captions) {
    both(log_unit, std::string(caption) + value);
    return;
  }
  outcstr(6, caption, value);
  if (log_unit > 0) outcstr(log_unit, caption, value);
}

// One row of five E12.4 fields; false at a field that is not a number.
bool read_row(std::string_view line, double (&v)[5]) {
  return read_formatted(line, "(5E12.4)", {&v[0], &v[1], &v[2], &v[3], &v[4]}) == 0;
}

bool finite_row(const double (&v)[5], int fields) {
  return std::all_of(v, v + fields, [](double x) { return std::isfinite(x); });
}

// A row that does not read as numbers but whose every blank-separated word is a number, one of
// them NaN or out of the range of finite doubles (an overflowed exponent, "Infinity", "nan").
bool names_non_finite(const std::string& line) {
  std::istringstream words(line);
  bool any = false, non_finite = false;
  for (std::string w; words >> w;) {
    char* end = nullptr;
    const double x = std::strtod(w.c_str(), &end);
    if (end != w.c_str() + w.size()) return false;
    any = true;
    if (!std::isfinite(x)) non_finite = true;
  }
  return any && non_finite;
}

}  // namespace

bool pdis_row_not_finite(std::string_view line) {
  double v[5];
  return read_row(line, v) ? !finite_row(v, 5) : names_non_finite(std::string(line));
}

namespace {

// Bytes that no text file holds: NUL and the controls other than tab, form feed and CR.
bool has_binary_bytes(const std::string& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 && c != '\t' && c != '\f' && c != '\r';
  });
}

// Marks the run refused at line k (0-based) of the file, row `row` (0-based) of `table`.
PdisOutRun& refuse_row(PdisOutRun& run, std::size_t k, std::size_t row, std::string_view table) {
  run.status = PdisOutStatus::not_finite;
  run.bad_line = static_cast<int>(k) + 1;
  run.bad_row = static_cast<int>(row) + 1;
  run.bad_table = table;
  return run;
}

}  // namespace

std::string pdis_out_fault_text(const PdisOutRun& run, std::string_view name) {
  const std::string file = printable_text(name);
  switch (run.status) {
    case PdisOutStatus::complete:
      return {};
    case PdisOutStatus::not_finite:
      return " ** ERROR: file " + file + ", line " + std::to_string(run.bad_line) + " (row " +
             std::to_string(run.bad_row) + " of the " + run.bad_table +
             " table): a number is NaN or infinite";
    case PdisOutStatus::no_distribution:
      return " ** ERROR: file " + file + " has no distance distribution (P(R)) table";
    case PdisOutStatus::no_run:
      break;
  }
  if (run.line_count == 0) return " ** ERROR: file " + file + " is empty";
  if (run.binary) return " ** ERROR: file " + file + " is not a text file";
  return " ** ERROR: file " + file + " holds no run of a distance-distribution (PDIS) file";
}

PdisOutRun read_pdis_out_lines(const std::vector<std::string>& all_lines,
                               const PdisOutCaptions& captions, int log_unit,
                               PdisDistanceHeading heading) {
  std::vector<std::string> lines;
  lines.reserve(all_lines.size());
  for (const std::string& line : all_lines) lines.push_back(line.substr(0, record_width));
  PdisOutRun run;
  run.line_count = static_cast<int>(all_lines.size());
  run.binary = std::any_of(all_lines.begin(), all_lines.end(), has_binary_bytes);
  const auto runs = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return begins(line, pdis_input_marker);
  });
  if (runs == 0) return run;
  std::size_t k = 0;
  for (long banners = 0; k < lines.size(); ++k) {
    if (begins(lines[k], pdis_banner_marker) && ++banners == runs) break;
  }
  if (k == lines.size()) return run;
  both(log_unit, captions.information);
  for (++k; k < lines.size() && !begins(lines[k], pdis_curve_marker); ++k) {
    const std::string& line = lines[k];
    if (begins(line, pdis_input_marker)) {
      run.raw_file = columns(line, 31, 78, 50);
      both_text(log_unit, captions, captions.raw_file, run.raw_file);
    } else if (begins(line, pdis_title_marker)) {
      run.title = columns(line, 13, 78, 70);
      both_text(log_unit, captions, captions.title, run.title);
    } else if (begins(line, pdis_range_marker)) {
      run.dmax = real_in_columns(line, 48, 56);
      both_real(log_unit, captions.dmax, run.dmax);
    } else if (begins(line, pdis_alpha_marker)) {
      both(log_unit, std::string(captions.alpha) + columns(line, 28, 77, 50));
      run.rg = real_in_columns(line, 47, 55);
      both_real(log_unit, captions.rg, run.rg);
    }
  }
  if (k == lines.size()) return run;
  k += 2;  // the heading and the blank line after it
  for (; k < lines.size() && static_cast<int>(run.s.size()) < pdis_max_rows; ++k) {
    if (pdis_row_not_finite(lines[k])) return refuse_row(run, k, run.s.size(), "curve");
    double v[5];
    const bool read = read_row(lines[k], v);
    if (!read || (v[0] == 0.0 && v[4] == 0.0)) break;
    run.s.push_back(v[0]);
    run.jexp.push_back(v[1]);
    run.error.push_back(v[2]);
    run.jreg.push_back(v[3]);
    run.ireg.push_back(v[4]);
  }
  outinum(6, captions.points, static_cast<int>(run.s.size()));
  if (log_unit > 0) outinum(log_unit, captions.points, static_cast<int>(run.s.size()));
  auto is_heading = [heading](const std::string& line) {
    return heading == PdisDistanceHeading::p_of_r
               ? line.size() >= 22 && line.compare(18, 4, "P(R)") == 0
               : begins(line, pdis_distance_marker);
  };
  for (; k < lines.size() && !is_heading(lines[k]); ++k) {
  }
  if (k + 1 >= lines.size()) {
    run.status = PdisOutStatus::no_distribution;
    return run;
  }
  for (k += 2; k < lines.size() && static_cast<int>(run.r.size()) < pdis_max_rows; ++k) {
    if (pdis_row_not_finite(lines[k])) return refuse_row(run, k, run.r.size(), "distribution");
    double v[5];
    const bool read = read_row(lines[k], v);
    if (!read) break;
    run.r.push_back(v[0]);
    run.p.push_back(v[1]);
  }
  run.status = PdisOutStatus::complete;
  return run;
}

PdisOutRun read_pdis_out(int unit, const PdisOutCaptions& captions, int log_unit,
                         PdisDistanceHeading heading) {
  rewind_unit(unit);
  std::vector<std::string> lines;
  std::string line;
  while (read_record(unit, line) == io_success) lines.push_back(line);
  return read_pdis_out_lines(lines, captions, log_unit, heading);
}

}  // namespace pelmo
