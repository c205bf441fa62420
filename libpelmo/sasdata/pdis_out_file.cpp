// The reader of the distance-distribution file: the last run is the one after the j-th banner,
// j being the number of input-file lines; its lines are taken as 78-character records, as the
// writer's lines never exceed that width.
#include "sasdata/pdis_out_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "sys/captions.hpp"     // for outcstr, outdnum, outinum
#include "sys/data_rows.hpp"    // for for_each_word, is_block_line, unusable_value_reason
#include "sys/fixed_text.hpp"   // for printable_text, trimmed_text
#include "sys/format.hpp"       // for read_formatted, write_formatted
#include "sys/line_input.hpp"   // for read_record
#include "sys/number_text.hpp"  // for r02c2r1
#include "sys/units.hpp"        // for rewind_unit

namespace pelmo {
namespace {

constexpr std::size_t record_width = 78;

bool begins(std::string_view line, std::string_view marker) {
  return line.substr(0, std::min(line.size(), marker.size())) == marker;
}

// Columns first..last (1-based) of a 78-character record, padded with blanks to `width`.
std::string columns(std::string_view line, std::size_t first, std::size_t last, std::size_t width) {
  std::string field =
      first <= line.size() ? std::string(line.substr(first - 1, last - first + 1)) : std::string();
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

// The names of the columns of each table, as the file heads them.
constexpr std::array<std::string_view, 5> curve_columns = {"S", "J EXP", "ERROR", "J REG", "I REG"};
constexpr std::array<std::string_view, 5> distribution_columns = {"R", "P(R)", "ERROR", "column 4",
                                                                  "column 5"};
constexpr std::size_t field_width = 12;
// The most characters of a word of a row (longer ones are no numbers).
constexpr std::size_t word_limit = 64;

// The numbers of a line of numbers, as written.
std::vector<std::string_view> row_words(std::string_view line) {
  std::vector<std::string_view> words;
  detail::for_each_word(line, [&](std::string_view word) {
    words.push_back(word);
    return true;
  });
  return words;
}

// The text of the five 12-character fields, blanks cut; the fields of the writer's layout.
std::array<std::string_view, 5> field_texts(std::string_view line) {
  std::array<std::string_view, 5> fields{};
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const std::size_t first = f * field_width;
    if (first < line.size()) fields[f] = trimmed_text(line.substr(first, field_width));
  }
  return fields;
}

// True when every number of the line stands alone in one of the five fields, in order, and
// nothing follows them: the row is in its columns, and they read as its numbers.
bool in_columns(std::string_view line, const std::vector<std::string_view>& words) {
  if (line.size() > 5 * field_width && !trimmed_text(line.substr(5 * field_width)).empty()) {
    return false;
  }
  std::vector<std::string_view> filled;
  for (std::string_view field : field_texts(line)) {
    if (!field.empty()) filled.push_back(field);
  }
  return filled == words;
}

// A number as written: NaN or an infinity for a word C reads so (sys/data_rows.hpp).
double word_value(std::string_view word) {
  if (detail::is_non_finite_word(word)) return std::numeric_limits<double>::quiet_NaN();
  return detail::row_word_value(word, word_limit).value;
}

}  // namespace

PdisTableRow read_pdis_table_row(std::string_view line, PdisTable table) {
  const auto& names = table == PdisTable::curve ? curve_columns : distribution_columns;
  PdisTableRow row;
  std::array<std::string_view, 5> written = field_texts(line);
  const std::vector<std::string_view> words = row_words(line);
  const bool numbers = detail::is_block_line(detail::split_line(line, word_limit));
  double v[5] = {0, 0, 0, 0, 0};
  if ((!numbers || in_columns(line, words)) && read_row(line, v)) {
    // Read by its columns, as the writer put them.
  } else if (!numbers) {
    return row;  // text, or a single word that does not read: the end of the table
  } else if (table == PdisTable::distribution || words.size() == 5) {
    // By its numbers: the first five (R and P(R) first in the distribution table).
    written = {};
    for (std::size_t k = 0; k < std::min<std::size_t>(words.size(), 5); ++k) {
      written[k] = words[k];
      v[k] = word_value(words[k]);
    }
  } else if (words.size() == 2) {
    // S and I REG, as the writer gives the points below the first measured one.
    written = {words[0], "", "", "", words[1]};
    v[0] = word_value(words[0]);
    v[4] = word_value(words[1]);
  } else {
    row.kind = PdisTableRow::Kind::refused;
    row.reason = "a row of " + std::to_string(words.size()) +
                 " numbers out of the 12-character columns of the table (5 numbers, or S and "
                 "I REG)";
    return row;
  }
  for (std::size_t f = 0; f < 5; ++f) {
    row.values[f] = v[f];
    row.reason = detail::unusable_value_reason(names[f], written[f], v[f]);
    if (!row.reason.empty()) {
      row.kind = PdisTableRow::Kind::refused;
      return row;
    }
  }
  // A blank line reads as zeros: the end of the curve table.
  if (table == PdisTable::curve && v[0] == 0.0 && v[4] == 0.0) return row;
  row.kind = PdisTableRow::Kind::row;
  return row;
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
PdisOutRun& refuse_row(PdisOutRun& run, std::size_t k, std::size_t row, std::string_view table,
                       const std::string& reason) {
  run.status = PdisOutStatus::not_finite;
  run.bad_line = static_cast<int>(k) + 1;
  run.bad_row = static_cast<int>(row) + 1;
  run.bad_table = table;
  run.bad_value = reason;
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
             " table): " + printable_text(run.bad_value);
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
    const PdisTableRow row = read_pdis_table_row(lines[k], PdisTable::curve);
    if (row.kind == PdisTableRow::Kind::refused) {
      return refuse_row(run, k, run.s.size(), "curve", row.reason);
    }
    if (row.kind == PdisTableRow::Kind::end) break;
    const auto& v = row.values;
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
    const PdisTableRow row = read_pdis_table_row(lines[k], PdisTable::distribution);
    if (row.kind == PdisTableRow::Kind::refused) {
      return refuse_row(run, k, run.r.size(), "distribution", row.reason);
    }
    if (row.kind == PdisTableRow::Kind::end) break;
    run.r.push_back(row.values[0]);
    run.p.push_back(row.values[1]);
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
