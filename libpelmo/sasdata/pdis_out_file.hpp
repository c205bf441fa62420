// The distance-distribution file (.out) as the modelling programs read it: the last run of the
// file, found by its marker lines; its header values, the curve table (s, J EXP, error, J REG,
// I REG) and the distance distribution (r, p(r)), each at most 2048 rows.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Most rows of either table the readers take.
inline constexpr int pdis_max_rows = 2048;

// The marker lines of a run (each the start of a line; the blanks count).
inline constexpr std::string_view pdis_input_marker = "   *******    Input file";
inline constexpr std::string_view pdis_banner_marker = "           ####    P D I S";
inline constexpr std::string_view pdis_title_marker = " Run title:";
inline constexpr std::string_view pdis_range_marker = "  Real space range";
inline constexpr std::string_view pdis_alpha_marker = "  Current ALPHA         :";
inline constexpr std::string_view pdis_curve_marker = "      S          J EXP";
inline constexpr std::string_view pdis_distance_marker = "       R ";

// The caption texts a program prints for the header values as the reader meets them (each
// on the screen and in the log); the texts differ between the programs.
struct PdisOutCaptions {
  std::string_view information = " ** Information read from the PDIS file **";
  std::string_view raw_file = "Raw data file name:  ";
  std::string_view title = "Data set title:  ";
  std::string_view dmax = "Maximum diameter of the particle";
  std::string_view alpha = " Solution at Alpha = ";
  std::string_view rg = "Radius of gyration read         ";
  std::string_view points = "Number of PDIS data points ";
  // Whether the raw file name and the title are caption lines (value from column 60) instead
  // of the caption text followed by the value.
  bool text_captions = false;
};

// How far the reading of the last run got.
enum class PdisOutStatus {
  complete,         // both tables read
  no_run,           // no input-file line, too few banners, or no curve-table heading
  no_distribution,  // the curve table was read but the "       R " heading is missing
  not_finite,       // a row of either table cannot be data (bad_line and bad_value name it)
};

// The last run of a .out file, in the units of the file.
struct PdisOutRun {
  PdisOutStatus status = PdisOutStatus::no_run;
  std::string raw_file;  // columns 31..78, padded to 50
  std::string title;     // columns 13..78, padded to 70
  double dmax = 0.0;     // columns 48..56 of the real-space range line
  double rg = 0.0;       // columns 47..55 of the ALPHA line
  std::vector<double> s, jexp, error, jreg, ireg;
  std::vector<double> r, p;
  // What the caller says when the file does not serve: the lines of the file, whether one of
  // them holds bytes that are no text, and the row that cannot be data (its line in the file,
  // 1-based; its row in its table, 1-based; the table "curve" or "distribution"; why, with the
  // value as written: "J EXP nan is not a finite number").
  int line_count = 0;
  bool binary = false;
  int bad_line = 0, bad_row = 0;
  std::string bad_table;
  std::string bad_value;
};

// Why a run read from the file `name` does not serve (empty for a complete run): an empty
// file, bytes that are no text, no run, no distribution table, or a number that is not
// finite with its line and row. The name and the file's bytes are shown printable.
std::string pdis_out_fault_text(const PdisOutRun& run, std::string_view name);

// The two tables of a run.
enum class PdisTable { curve, distribution };

// One line of a table as every reader of .out files takes it.
struct PdisTableRow {
  enum class Kind { row, end, refused };
  Kind kind = Kind::end;
  std::array<double, 5> values{};  // S, J EXP, ERROR, J REG, I REG (R, P(R), ERROR)
  std::string reason;              // why a refused row cannot be data, its value as written
};

// Reads one line of a table of five E12.4 fields. A line of numbers (sys/data_rows.hpp) is a
// row wherever its numbers stand: in its 12-character columns it is read by them, else by its
// numbers (five, or S and I REG as the writer puts them below the first measured point; R and
// P(R) first in the distribution table), and a count that cannot be placed is refused, never
// taken as the end of the table. Any other line is read by the columns, and ends the table
// where it does not read. A value that is not finite or beyond 1e150 refuses the row with the
// value named; a curve row whose S and I REG are both 0 (a blank line) ends the table.
PdisTableRow read_pdis_table_row(std::string_view line, PdisTable table);

// How the heading of the distance-distribution table is found: a line that begins with
// "       R ", or one with "P(R)" in columns 19 to 22 (the reconstruction programs' rule, which
// takes only a p(r) table).
enum class PdisDistanceHeading { r_column, p_of_r };

// Reads the last run of the text lines of a .out file; prints the captions for the header
// values and the row count on the screen and on log_unit (none when log_unit is 0).
PdisOutRun read_pdis_out_lines(const std::vector<std::string>& lines,
                               const PdisOutCaptions& captions, int log_unit,
                               PdisDistanceHeading heading = PdisDistanceHeading::r_column);
// Reads the whole file open on the unit (from its start), then as read_pdis_out_lines; the
// unit stays open.
PdisOutRun read_pdis_out(int unit, const PdisOutCaptions& captions, int log_unit,
                         PdisDistanceHeading heading = PdisDistanceHeading::r_column);

}  // namespace pelmo
