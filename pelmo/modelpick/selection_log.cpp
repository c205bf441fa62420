// The statistics of the pairwise NSD table (each model's average over the others, their mean
// and variation, the ranking and the marks) and the log "modelpick.log" that shows them.
#include <cmath>
#include <numeric>

#include "modelpick.hpp"
#include "num/sorting.hpp"    // for indexx
#include "sys/captions.hpp"   // for outcstr
#include "sys/failure.hpp"    // for fail
#include "sys/format.hpp"     // for format_text
#include "sys/units.hpp"      // for open_unit, write_line, close_unit

namespace pelmo::modelpick {
namespace {

constexpr int log_unit = 31;
const std::string reference_mark = "  --- Reference";
const std::string include_mark = "  --- Include  ";
const std::string discard_mark = "  --- Discard  ";
const std::string dashes = "    -------------------------------------------";

std::string trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The name without a final ".pdb" or ".PDB".
std::string base_name(const std::string& field) {
  const std::string name = trimmed(field);
  if (name.size() >= 4) {
    const std::string tail = name.substr(name.size() - 4);
    if (tail == ".pdb" || tail == ".PDB") return name.substr(0, name.size() - 4);
  }
  return name;
}

// The header label: a blank, the last three characters of the base name (right-aligned when
// it has fewer), a blank.
std::string header_label(const std::string& field) {
  std::string base = base_name(field);
  base = base.size() >= 3 ? base.substr(base.size() - 3) : std::string(3 - base.size(), ' ') + base;
  return " " + base + " ";
}

std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// A row of the table: the label as an A6 field (a name field shows its first 6 characters,
// " Aver" stands right-aligned), a value and the n table values.
std::string table_row(const std::string& label, double first, const double* values,
                      std::size_t n) {
  std::vector<FormatValue> row = {label, first};
  for (std::size_t j = 0; j < n; ++j) row.emplace_back(values[j]);
  return format_text("(A6, F5.2, 1X, 50F5.2)", row);
}

}  // namespace

Selection select_models(std::vector<double>& table, std::size_t n) {
  Selection s;
  s.averages.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    table[i * n + i] = 0;
    double sum = 0;
    for (std::size_t j = 0; j < n; ++j) sum += table[i * n + j];
    s.averages[i] = sum / static_cast<double>(n - 1);
  }
  s.mean = std::accumulate(s.averages.begin(), s.averages.end(), 0.0) / static_cast<double>(n);
  double squares = 0;
  for (double a : s.averages) squares += (s.mean - a) * (s.mean - a);
  s.variation = std::sqrt(squares / static_cast<double>(n - 1));
  s.ranking.assign(n, 0);
  indexx(s.averages, s.ranking);
  s.marks.assign(n, include_mark);
  const double limit = s.mean + 2 * s.variation;
  for (std::size_t rank = 0; rank < n; ++rank) {
    const auto model = static_cast<std::size_t>(s.ranking[rank]);
    if (rank == 0) {
      s.marks[model] = reference_mark;
    } else if (s.averages[model] >= limit) {  // false for a value that is not a number
      s.marks[model] = discard_mark;
    }
  }
  return s;
}

void write_selection_log(const std::string& path, const std::string& list_file,
                         const std::vector<std::string>& names, const std::vector<double>& table,
                         const Selection& selection, const std::string& date_stamp) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  if (open_unit(log_unit, path, spec) != 0) fail(" --E- Cannot write ", path);
  const std::size_t n = names.size();
  write_line(log_unit, "");
  write_line(log_unit, padded("  ---  Created by MODELPICK", 29) + padded(date_stamp, 24) + " ---");
  outcstr(log_unit, "List file name ", padded(list_file, name_field_length));
  write_line(log_unit, dashes);
  write_line(log_unit, padded("     Cross-correlation NSD table by STACKFIT", 47));
  write_line(log_unit, dashes);
  std::vector<std::string> labels;
  for (const std::string& name : names) labels.push_back(header_label(name));
  std::vector<FormatValue> header = {" File ", " Aver "};
  for (const std::string& label : labels) header.emplace_back(label);
  write_line(log_unit, format_text("(2A6, 50A5)", header));
  for (std::size_t i = 0; i < n; ++i)
    write_line(log_unit, table_row(padded(names[i], name_field_length), selection.averages[i],
                                   &table[i * n], n));
  write_line(log_unit, table_row(" Aver", selection.mean, selection.averages.data(), n));
  write_line(log_unit, "");
  write_line(log_unit, format_text("( A, F10.3)", {" Mean value of  NSD = ", selection.mean}));
  write_line(log_unit, format_text("( A, F10.3)", {" Variation  of  NSD = ", selection.variation}));
  write_line(log_unit, " Recommend to discard files fith NSD > Mean + 2*Variation");
  write_line(log_unit, "");
  for (int model : selection.ranking) {
    const auto m = static_cast<std::size_t>(model);
    write_line(log_unit, format_text("( A20, A15, ' // Aver NSD = ', F6.3)",
                                     {base_name(names[m]) + ".pdb", selection.marks[m],
                                      selection.averages[m]}));
  }
  close_unit(log_unit);
}

}  // namespace pelmo::modelpick
