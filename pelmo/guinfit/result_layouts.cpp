// The result layouts of guinfit. Numbers follow the printf conversions g and f through the
// formatter of guinfit_text; a percentage is floor(σ/value·100 + 0.5) shown without decimals.
#include "result_layouts.hpp"

#include <cmath>
#include <cstdint>

#include "guinfit_text.hpp"  // for format_general, format_fixed, align_left, align_right

namespace pelmo::guinfit {
namespace {

// Halves round up because floor is applied to the value plus 0.5 before formatting: 1 over 8 gives
// 12.5, then 13, where rounding half to even would print 12. A finite result needs a value other
// than zero.
std::string percentage(double deviation, double value) {
  return format_fixed(std::floor(deviation / value * 100 + 0.5), 0);
}

// Both end points count, so points 5 to 20 make 16. The cast makes the subtraction run in 64 bits.
std::string point_total(const GuinierResult& r) {
  return std::to_string(static_cast<std::int64_t>(r.last) - r.first + 1);
}

// The text has six lines only for an aggregated result; otherwise that line is missing and five
// remain.
std::string human_text(const GuinierResult& r) {
  std::string text = "Rg   =   " + format_general(r.rg, 3) + " +/- " +
                     format_general(r.rg_sigma, 2) + " (" + percentage(r.rg_sigma, r.rg) + "%)\n";
  text += "I(0) =   " + format_general(r.i0, 3) + " +/- " + format_general(r.i0_sigma, 2) + "\n";
  text += "Points   " + std::to_string(r.first) + " to " + std::to_string(r.last) + " (" +
          point_total(r) + " total)\n";
  // The quality is scaled by 100 here and in the table, so 0.87 reads as 87%; the value list keeps
  // it unscaled.
  text += "Quality: " + format_fixed(guinier_quality(r) * 100, 0) + "%\n";
  if (r.aggregated) text += "Aggregated.\n";
  text += "(Searched from point " + std::to_string(r.first_searched) + " to " +
          std::to_string(r.last_searched) + ", " + std::to_string(r.interval_count) +
          " intervals analysed)\n";
  return text;
}

std::string table_text(const std::string& file_name, const GuinierResult& r) {
  // Cutting the name at 16 characters and padding to 17 keeps a blank before the next column,
  // however long the name is.
  std::string text = align_left(file_name.substr(0, 16), 17);
  text += align_right(format_fixed(r.rg, 2), 5) + align_right(percentage(r.rg_sigma, r.rg), 4);
  text += "%  " + align_left(format_general(r.i0, 3), 9);
  text += align_right(percentage(r.i0_sigma, r.i0), 3) + "%";
  text += align_right(std::to_string(r.first), 5) + "-" + align_right(std::to_string(r.last), 3);
  text += " (" + align_right(point_total(r), 3) + ") ";
  text += align_right(format_fixed(guinier_quality(r) * 100, 0), 5) + "% ";
  // The mark comes last, so the columns before it stay in place whether or not it is present.
  if (r.aggregated) text += "Aggregated. ";
  return text + "\n";
}

// The eight values of csv and ssv in their order, joined by the separator.
std::string value_list(const GuinierResult& r, std::string_view separator) {
  // This order must match the csv header, where the file name precedes these eight values.
  const std::string values[] = {format_general(r.rg, 6),
                                format_general(r.rg_sigma, 6),
                                format_general(r.i0, 6),
                                format_general(r.i0_sigma, 6),
                                std::to_string(r.first),
                                std::to_string(r.last),
                                format_general(guinier_quality(r), 6),
                                r.aggregated ? "1" : "0"};
  std::string text;
  for (const std::string& value : values) {
    // The empty text stands for "no value yet", which relies on the first value not formatting to
    // an empty string.
    if (!text.empty()) text += separator;
    text += value;
  }
  return text;
}

}  // namespace

// The match is case-sensitive, and "human" gives none just as an unknown name does.
std::optional<Layout> layout_named(std::string_view value) {
  if (value == "csv") return Layout::csv;
  if (value == "ssv") return Layout::ssv;
  if (value == "table") return Layout::table;
  if (value == "xml") return Layout::xml;
  return std::nullopt;
}

std::string layout_header(Layout layout) {
  switch (layout) {
    case Layout::table:
      return "File              Rg  stdev  I(0)    stdev  Guinier points   Quality\n";
    case Layout::csv:
      return "File,Rg,Rg StDev,I(0),I(0) StDev,First point,Last point,Quality,Aggregated\n";
    default:
      return {};
  }
}

std::string result_text(Layout layout, const std::string& file_name, const GuinierResult& result) {
  switch (layout) {
    case Layout::human:
      return human_text(result);
    case Layout::table:
      return table_text(file_name, result);
    case Layout::csv:
      return file_name + "," + value_list(result, ",") + "\n";
    // The name goes last, so blanks inside it cannot shift the eight values before it.
    case Layout::ssv:
      return value_list(result, " ") + " " + file_name + "\n";
    case Layout::xml:
      return {};
  }
  // Reached only when the layout holds a value outside the enumerators.
  return {};
}

// Nothing is returned, so a failed write shows only in the state of the stream.
void writeresult(std::ostream& out, Layout layout, const std::string& file_name,
                 const GuinierResult& result) {
  out << result_text(layout, file_name, result);
}

}  // namespace pelmo::guinfit
