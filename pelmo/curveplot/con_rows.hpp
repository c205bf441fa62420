// The rows of a CON control file: one curve per row, a file name, an optional view key and
// the X column, X multiplier, Y column and Y multiplier. curveplot and multiplot both read
// them, so the row reader lives here in curveplot_core.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::curveplot {

// Defaults of the numeric fields of a row.
inline constexpr double con_default_factor = 1.0;
inline constexpr int con_default_y_column = 2;

// One row as read: the name without its quotes, the key word (blank when none) and the
// four numeric fields, defaulted where missing or not a number.
struct ConRow {
  std::string name;
  std::string key;
  int x_column = 0;
  double x_factor = con_default_factor;
  int y_column = con_default_y_column;
  double y_factor = con_default_factor;
};

// What a line gives: nothing (empty, no name, or an X column that is not a number) or a row.
enum class ConRowKind { skipped, row };

// The text without one quote (' or ") at each end, both ends judged on the trimmed text.
std::string without_end_quotes(std::string_view text);

// True when the extension of the specification (FAT32 rules) begins with "CON" in any case.
bool is_con_file_name(std::string_view spec);

// Splits a line whose comment is already cut (blanks and commas separate, quotes group,
// "=" joins) into a row; words after the last field are ignored. A row skipped for its X
// column keeps its name and key.
ConRowKind parse_con_row(std::string_view line, ConRow& row);

}  // namespace pelmo::curveplot
