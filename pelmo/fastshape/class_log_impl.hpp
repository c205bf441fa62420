// The run log of fastshape: key-value entries with the key padded by full stops to the
// separator " : " in columns 51 to 53, and free lines; each goes to standard output (unless
// quiet) and to the log file, and everything is flushed after each entry.
#pragma once

#include <string>
#include <string_view>

#include "util_value_types.hpp"  // for log_kind

namespace pelmo::fastshape {

// The version the log's first entry shows.
inline constexpr std::string_view fastshape_version = "1.1.0";

class log {
 public:
  log() = default;
  ~log();
  log(const log&) = delete;
  log& operator=(const log&) = delete;

  // Opens the file (replacing it) and writes the version and "Log opened" entries; a file that
  // cannot be created gets one warning on standard error, and the lines go to the console only.
  void open(std::string_view file_name, const log_kind& kind, bool quiet);
  // Writes "Log closed" with the date and time, then closes the file.
  void close();
  // One key-value entry.
  void write(std::string_view key, std::string_view text) const;
  // A real entry: G12.3, left-adjusted.
  void write_real(std::string_view key, double x) const;
  // A single-precision real entry: G12.3 of the float, left-adjusted.
  void write_real4(std::string_view key, float x) const;
  // An integer entry: I12, left-adjusted.
  void write_integer(std::string_view key, int n) const;
  // "yes" or "no".
  void write_logical(std::string_view key, bool flag) const;
  // One free line, without its trailing blanks.
  void message(std::string_view text) const;

  int unit() const { return unit_; }
  const std::string& file_name() const { return file_name_; }
  const log_kind& kind() const { return kind_; }
  bool quiet() const { return quiet_; }

 private:
  void emit(std::string_view line) const;

  int unit_ = -1;
  std::string file_name_ = std::string(255, ' ');
  log_kind kind_ = log_plain;
  bool quiet_ = false;
};

// The key-value line: key, one blank, 49 - len(key) full stops (none for longer keys), " : ",
// the text; trailing blanks removed.
std::string log_entry_line(std::string_view key, std::string_view text);

}  // namespace pelmo::fastshape
