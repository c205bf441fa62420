// The distance-distribution reader: the last run is the part after the last line holding the
// spaced banner "P D I S"; header fields are found by lower-case markers and cut from fixed
// columns; table rows are read as every .out reader reads them (read_pdis_table_row) until a
// blank line, a line that is not a row or the end, and a row that cannot be data stops the run.
#include "class_pdis_impl.hpp"

#include <limits>

#include "class_linked_list_impl.hpp"  // for linked_list
#include "class_log_impl.hpp"          // for log
#include "sasdata/pdis_out_file.hpp"   // for read_pdis_table_row
#include "sys/format.hpp"              // for read_formatted
#include "sys/units.hpp"               // for open_unit, read_line, rewind_unit, close_unit
#include "util_case.hpp"               // for to_lower
#include "util_die.hpp"                // for util_die, padded, trim_leading
#include "util_getunit.hpp"            // for util_getunit

namespace pelmo::fastshape {
namespace {

constexpr std::size_t line_length = 255;

// An open unit that is closed when the reader leaves, also by a stop.
class open_file {
 public:
  open_file(std::string_view name) : unit_(util_getunit()) {
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(unit_, std::string(trim_trailing(name)), spec) != 0) {
      unit_ = -1;
      util_die(name, "open failed");
    }
  }
  ~open_file() {
    if (unit_ != -1) close_unit(unit_);
  }
  open_file(const open_file&) = delete;
  open_file& operator=(const open_file&) = delete;
  int unit() const { return unit_; }

 private:
  int unit_;
};

// The lines of the open file, counted from its start (1-based) for the messages.
class counted_lines {
 public:
  explicit counted_lines(int unit) : unit_(unit) {}
  // One line, cut to 255 characters; false at the end or on an error.
  bool next(std::string& line) {
    if (read_line(unit_, line) != 0) return false;
    ++number_;
    if (line.size() > line_length) line.resize(line_length);
    return true;
  }
  void rewind() {
    rewind_unit(unit_);
    number_ = 0;
  }
  int number() const { return number_; }

 private:
  int unit_;
  int number_ = 0;
};

// One row of a table as every reader of .out files takes it; a row that cannot be data stops
// the run with the file, the line and the value: read as far as it goes, the table would end
// there without a word.
PdisTableRow table_row(const std::string& line, PdisTable table, const counted_lines& lines,
                       std::string_view name) {
  PdisTableRow row = read_pdis_table_row(line, table);
  if (row.kind == PdisTableRow::Kind::refused) {
    util_die(name, "line " + std::to_string(lines.number()) + ": " + row.reason);
  }
  return row;
}

// Columns first..last (1-based) of the line, blank-padded where the line is short.
std::string columns(const std::string& line, std::size_t first, std::size_t last) {
  return padded(line.size() >= first ? std::string_view(line).substr(first - 1) : "",
                last - first + 1);
}

void find_last_run(counted_lines& lines) {
  std::string line;
  int banners = 0;
  while (lines.next(line)) {
    if (line.find("P D I S") != std::string::npos) ++banners;
  }
  lines.rewind();
  // One line is read before the count is tested, so a file without a banner starts at line 2.
  do {
    if (!lines.next(line)) return;
    if (line.find("P D I S") != std::string::npos) --banners;
  } while (banners > 0);
}

double fixed_number(const std::string& field, std::string_view format, std::string_view name) {
  double value = 0;
  if (read_formatted(field, format, {&value}) != 0) {
    util_die(name, "unreadable number in the header: " + std::string(trim_trailing(field)));
  }
  return value;
}

void parse_header(pdis_file& file, counted_lines& lines, std::string_view name) {
  std::string line;
  while (true) {
    if (!lines.next(line)) util_die(name, "read error");
    const std::string lower = to_lower(line);
    if (lower.find("run title") != std::string::npos) {
      file.title = padded(trim_leading(columns(line, 13, 78)), 78);
    }
    if (lower.find("input file") != std::string::npos) {
      file.input_file = padded(trim_leading(columns(line, 31, 78)), 78);
    }
    if (lower.find("real space range") != std::string::npos) {
      file.dmax = fixed_number(columns(line, 48, 56), "(F9.0)", name);
    }
    if (lower.find("current alpha") != std::string::npos) {
      file.rg = fixed_number(columns(line, 47, 55), "(E9.3)", name);
    }
    if (lower.find(" j exp ") != std::string::npos && lower.find(" j reg ") != std::string::npos) {
      if (!lines.next(line)) util_die(name, "read error");
      return;
    }
  }
}

void read_curve(pdis_file& file, counted_lines& lines, std::string_view name) {
  linked_list<std::array<double, 5>> rows;
  std::string line;
  while (lines.next(line)) {
    const PdisTableRow row = table_row(line, PdisTable::curve, lines, name);
    if (row.kind == PdisTableRow::Kind::end) break;
    rows.push_back(row.values);
  }
  file.curve.resize(rows.size());
  rows.to_array(file.curve);
}

void read_pr(pdis_file& file, counted_lines& lines, std::string_view name) {
  std::string line;
  for (int skipped = 0; skipped < 5; ++skipped) lines.next(line);
  linked_list<std::array<double, 3>> rows;
  while (lines.next(line)) {
    const PdisTableRow row = table_row(line, PdisTable::distribution, lines, name);
    if (row.kind == PdisTableRow::Kind::end) break;
    rows.push_back({row.values[0], row.values[1], row.values[2]});
  }
  file.pr.resize(rows.size());
  rows.to_array(file.pr);
}

// The unit the numbers of the file are in: nanometre for a small particle measured far out.
angular_unit settled_unit(const pdis_file& file, const angular_unit& given) {
  if (!(given == unit_undefined)) return given;
  return file.dmax < 30.0 && pdis_max_s(file) > 1.0 ? unit_nanometer : unit_angstrom;
}

}  // namespace

void pdis_read(pdis_file& file, std::string_view name, const angular_unit& unit) {
  {
    open_file input(name);
    counted_lines lines(input.unit());
    find_last_run(lines);
    parse_header(file, lines, name);
    read_curve(file, lines, name);
    read_pr(file, lines, name);
  }
  if (file.curve.empty()) util_die(name, "no scattering curve in the last run");
  if (file.pr.empty()) util_die(name, "no distance distribution in the last run");
  file.unit = settled_unit(file, unit);
  pdis_convert_units(file, angular_unit_factor(file.unit));
}

void pdis_convert_units(pdis_file& file, double factor) {
  file.dmax /= factor;
  file.rg /= factor;
  for (auto& row : file.pr) row[0] /= factor;
  for (auto& row : file.curve) row[0] *= factor;
}

double pdis_min_s(const pdis_file& file) {
  double s = std::numeric_limits<double>::max();
  for (const auto& row : file.curve) s = std::min(s, row[0]);
  return s;
}

double pdis_max_s(const pdis_file& file) {
  double s = std::numeric_limits<double>::lowest();
  for (const auto& row : file.curve) s = std::max(s, row[0]);
  return s;
}

void pdis_log(const pdis_file& file, const log& to) {
  to.message("PDIS file:");
  to.write("Title", file.title);
  to.write("Angular units", file.unit.name());
  to.write_real("Maximum particle diameter [Angstrom]", file.dmax);
  to.write_real("Radius of gyration [Angstrom]", file.rg);
  to.write_real("Minimum s [1/Angstrom]", pdis_min_s(file));
  to.write_real("Maximum s [1/Angstrom]", pdis_max_s(file));
}

void pdis_destroy(pdis_file& file) {
  file.curve = {};
  file.pr = {};
}

}  // namespace pelmo::fastshape
