// The reader of the distance-distribution program's output file (.out). It finds the parts of
// the file by three marker lines (the curve table header, the distribution header and the
// first "Reciprocal space" line), takes run properties from the lines before the curve table,
// and reads the curve, its regularised fit and p(r) as blocks.
#include <algorithm>
#include <string_view>

#include "curve_readers.hpp"
#include "guinfit_text.hpp"  // for trimline, leading_numbers, valueafter

namespace pelmo::guinfit {
namespace {

// The marker lines, found by substring search (the blanks inside are part of them).
constexpr std::string_view curve_table_marker =
    "S          J EXP       ERROR       J REG       I REG";
constexpr std::string_view distribution_marker = "Distance distribution  function of particle";
constexpr std::string_view reciprocal_marker = "Reciprocal space";
constexpr std::string_view real_marker = "Real space";

// One row of the property table of the run lines: a line containing `contains` gives
// `property` with the word after `label` (or the fixed value `fixed` when it is set).
struct RunPropertyRule {
  std::string_view contains;
  std::string_view property;
  std::string_view label;
  std::string_view fixed;
};

constexpr RunPropertyRule run_property_rules[] = {
    {"omitted at the beginning", "leading-points-omitted", ":", ""},
    {"omitted at the end", "trailing-points-omitted", ":", ""},
    {"Input file", "parent", ":", ""},
    {"Condition P(rmin)", "condition-r-min-zero", "", "true"},
    {"Condition P(rmax)", "condition-r-max-zero", "", "true"},
    {"greater than Pi", "warning-dmax*smin-greater-than-pi", "", "true"},
    {"Highest ALPHA (theor)", "highest-alpha-theor", ":", ""},
    {"Current ALPHA", "current-alpha", ":", ""},
    {"Total  estimate", "total-estimate", ":", ""},
};

// The first line at or after `from` that contains the marker; the end when there is none (or
// when `from` already is the end).
std::size_t find_marker(const std::vector<std::string>& lines, std::size_t from,
                        std::string_view marker) {
  for (std::size_t k = from; k < lines.size(); ++k) {
    if (lines[k].find(marker) != std::string::npos) return k;
  }
  return lines.size();
}

void report(const ReaderCallbacks& callbacks, std::string_view key, const std::string& value,
            DataDoc& document) {
  if (callbacks.property) callbacks.property(std::string(key), value, document);
}

// The run properties of one line before the curve table; the first matching rule wins.
void report_run_property(const std::string& line, const ReaderCallbacks& callbacks,
                         DataDoc& document) {
  if (line.find("P D I S") != std::string::npos) {
    report(callbacks, "creator", "PDIS", document);
    report(callbacks, "creator-version", valueafter(line, "VERSION"), document);
    return;
  }
  for (const RunPropertyRule& rule : run_property_rules) {
    if (line.find(rule.contains) == std::string::npos) continue;
    report(callbacks, rule.property,
           rule.fixed.empty() ? valueafter(line, rule.label) : std::string(rule.fixed), document);
    return;
  }
}

// The lines of the run that starts at the first line in [from, to) with exactly `width`
// leading numbers and ends at `to`; empty when there is no such line.
std::vector<std::string> table_run(const std::vector<std::string>& lines, std::size_t from,
                                   std::size_t to, std::size_t width) {
  for (std::size_t k = from; k < to; ++k) {
    if (leading_numbers(lines[k]).size() == width) {
      return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(k),
                                      lines.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return {};
}

}  // namespace

int readout(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document) {
  std::optional<std::vector<std::string>> raw = read_file_lines(file_name, document.load_error);
  if (!raw) return -1;
  std::vector<std::string> lines;
  lines.reserve(raw->size());
  for (const std::string& line : *raw) lines.push_back(trimline(line));  // empty lines kept

  const std::size_t curve_start = find_marker(lines, 0, curve_table_marker);
  const std::size_t distribution_start = find_marker(lines, curve_start, distribution_marker);
  const std::size_t results_start = find_marker(lines, distribution_start, reciprocal_marker);

  for (std::size_t k = 0; k < curve_start; ++k) report_run_property(lines[k], callbacks, document);

  const std::vector<std::string> curve = table_run(lines, curve_start, distribution_start, 5);
  if (!curve.empty()) {
    readcolumns(curve, 1, 2, 3, "data", 1, 1, 1, callbacks, document);
    readcolumns(curve, 1, 5, 0, "fit", 1, 1, 1, callbacks, document);
  }
  const std::vector<std::string> distribution =
      table_run(lines, distribution_start, results_start, 3);
  if (!distribution.empty()) {
    readcolumns(distribution, 1, 2, 3, "distance distribution", 1, 1, 2, callbacks, document);
  }

  for (std::size_t k = results_start; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.find(reciprocal_marker) != std::string::npos) {
      report(callbacks, "reciprocal-space-rg", valueafter(line, "Rg ="), document);
      report(callbacks, "reciprocal-space-I0", valueafter(line, "I(0) ="), document);
    } else if (line.find(real_marker) != std::string::npos) {
      report(callbacks, "real-space-rg", valueafter(line, "Rg ="), document);
      report(callbacks, "real-space-I0", valueafter(line, "I(0) ="), document);
    }
  }
  return 0;
}

}  // namespace pelmo::guinfit
