// The lines of a rigid-body run that go to the screen, the log or both: labelled settings
// lines (label, dots, colon, value), the construct line of two integers, list-directed
// messages, and the ordinals (1st, 2nd, ...) the questions and labels hold.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "sys/format.hpp"  // for FormatValue

namespace pelmo::rigidfit {

// Unit of the log file.
inline constexpr int log_unit = 21;

// Where a line goes.
enum class To { screen, log, both };

// The screen and the log of a run. The log is created anew at its first opening and later
// reopened for appending; lines meant for it while it is closed are dropped. A log that cannot
// be opened or written stops the run, naming the file and the reason (FileRole::log).
class RunReport {
 public:
  RunReport() = default;
  // A run that ends early (a stop, the end of input) keeps the lines that reached its log.
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;
  // Opens the log file (anew, or for appending).
  void open_log(const std::string& name, bool append);
  // Closes the log (a log that cannot be written whole stops the run).
  bool close_log();
  bool log_open() const { return log_open_; }

  // One line as it stands.
  void line(To to, std::string_view text);
  // A settings line with a text, an integer or a real value (the library's line writers).
  void text(To to, std::string_view label, std::string_view value);
  void integer(To to, std::string_view label, int value);
  void real(To to, std::string_view label, double value);
  // One list-directed line.
  void list(To to, std::initializer_list<FormatValue> values);
  // One line by a format.
  void formatted(To to, std::string_view format, std::initializer_list<FormatValue> values);

 private:
  bool log_open_ = false;
};

// The ordinal of a count 1 to 45: "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th",
// "21st", ...
std::string ordinal(int i);

// The computation mode of an answer: "Expert  " when its first letter is E (any case), else
// "User    ".
std::string computation_mode(std::string_view answer);

// A settings line whose value is integer 1, the joining text and integer 2.
void wrline(int unit, std::string_view label, int first, std::string_view join, int second);

}  // namespace pelmo::rigidfit
