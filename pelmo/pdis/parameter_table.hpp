// The parameter table of pdis: forty named rows (keyword, type, default, prompt, help line,
// status, configuration value) through which every question of the program goes, filled from
// built-in rows and overlaid by the keyword file pdis.cfg; also the plot region by system word.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::pdis {

// Widths of the fields of a row.
inline constexpr std::size_t keyword_width = 7;
inline constexpr std::size_t value_width = 25;
inline constexpr std::size_t prompt_width = 37;
inline constexpr std::size_t help_width = 60;
inline constexpr std::size_t shown_default_width = 12;

// Where a row's value comes from.
enum class RowStatus : char {
  unknown = 'U',     // no value known: the question has no default
  default_ = 'D',    // a default is known and shown
  configured = 'R',  // read from the configuration file: no question
};

struct ParameterRow {
  std::string keyword;  // 7 characters, blank-padded
  char type = 'C';      // 'C' text, 'I' integer, 'R' real
  std::string value;    // 25 characters, the current default
  std::string prompt;   // 37 characters
  std::string help;     // 60 characters
  RowStatus status = RowStatus::unknown;
  std::string configured_value = "...";  // whole text between the brackets, "..." when not given
};

// The program-wide mode word beside the table.
inline constexpr int table_mode_fresh = 0;      // tabini not yet called
inline constexpr int table_mode_dialogue = -1;  // no usable configuration file
// 1 after the first job block of a configuration file, one more for each further block.

// Message texts of the table.
inline constexpr std::string_view invalid_parameter_text = " Invalid input parameter  ";
inline constexpr std::string_view no_configuration_text =
    " Configuration file not found, dialogue mode assumed";
inline constexpr std::string_view dialogue_or_continue_text =
    " Type D for dialogue mode, or C to continue  [   C   ] : ";
inline constexpr std::string_view help_separator_text =
    "  - - - - - - - - - - - - - - - - - - - - - - - - - ";

inline constexpr std::string_view not_finite_text = " is not a finite number";

// Stops the program on a value of the configuration file that the job cannot compute with:
// " PDIS -F- <keyword> [ <value> ] of the configuration file" and the reason.
[[noreturn]] void refuse_configured_value(const ParameterRow& row, std::string_view reason);

// The forty built-in rows of pdis in table order (status 'D' where the default is not blank).
std::vector<ParameterRow> builtin_rows();

// Thrown by a table without dialogue where a question would be asked.
class UnattendedQuestion : public std::runtime_error {
 public:
  explicit UnattendedQuestion(const std::string& keyword)
      : std::runtime_error("no answer for " + keyword) {}
};

class ParameterTable {
 public:
  // The forty built-in rows.
  ParameterTable();
  // A table of the given rows (the automatic programs build their own).
  explicit ParameterTable(std::vector<ParameterRow> rows);

  // Row index 1..n of a keyword (compared without trailing blanks, case-sensitive), 0 if none.
  int itable(std::string_view keyword) const;
  // The row of a keyword that must be in the table (an unknown one is a fatal stop).
  ParameterRow& row(std::string_view keyword);
  const std::vector<ParameterRow>& rows() const { return rows_; }
  int mode() const { return mode_; }
  // The configuration file read, as it was opened; empty when none was found.
  const std::string& configuration_file() const { return configuration_file_; }
  // Without dialogue every question throws UnattendedQuestion (the automatic programs).
  void set_unattended(bool unattended) { unattended_ = unattended; }

  // Text value of a keyword: the configured value, or the answer to its question. `invalid`
  // set by the caller reports the last value as refused and asks again without default.
  std::string ctable(std::string_view keyword, int& invalid);
  // Real value of a keyword, by the same rules; answers are read as numbers.
  double rtable(std::string_view keyword, int& invalid);

  // Fills the table and reads the configuration file on the first call; reads the next job
  // block of the same file on later calls after a first block; nothing in dialogue mode.
  // `system_word` is the graphics-system word ("UNIXGNU", "IBMMSC ").
  void tabini(std::string_view system_word);

 private:
  void first_tabini(std::string_view system_word);
  bool open_configuration(std::string_view system_word, bool& in_working_directory);
  // Reads one job block; false at the end of the file (mode then -1, NEXTJOB "No").
  bool read_block();
  void list_configured_values() const;
  void offer_dialogue_mode();
  void show_help(const ParameterRow& row) const;
  ParameterRow& row_for_question(std::string_view keyword, int& invalid);
  std::string ask_with_default(ParameterRow& row);
  std::string ask_without_default(ParameterRow& row);

  std::vector<ParameterRow> rows_;
  int mode_ = table_mode_fresh;
  std::ifstream configuration_;
  std::string configuration_file_;
  int configuration_line_ = 0;  // lines read from the configuration file so far
  bool unattended_ = false;
};

// Plot region as fractions of the window for a graphics-system word.
struct PlotRegion {
  double x_origin, y_origin, x_length, y_length;
};
PlotRegion gralim(std::string_view system_word);

namespace detail {
// The text between the first "[" and the first "]" of a configuration line, when the "[" stands
// in column 9 or later and the "]" at least three columns after it; false otherwise.
bool bracketed_value(std::string_view line, std::string& value);
// Reads a number as "(BN,E12.0)" reads it, blanks ignored, from the whole text.
bool read_table_number(std::string_view text, double& value);
}  // namespace detail

}  // namespace pelmo::pdis
