// The batch frame of the modelling programs: a command line of positional words and
// "/key value" pairs, the messages for a key or value the program refuses, the project
// identificator taken from the log name, and the log that stays closed while a long
// computation runs and is opened again for appending around each report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// One key of the command line with its introducer ("/mo") and its value (possibly blank).
struct CommandKey {
  std::string key;
  std::string value;
  // The key without its introducer, upper-cased ("MO").
  std::string name() const;
};

// The words of a batch command line.
struct BatchCommandLine {
  std::vector<CommandKey> keys;
  std::vector<std::string> positional;
};

// Message lines of the frame, kept once.
inline constexpr const char* command_line_errors = " Errors in comand line are encountered:";
inline constexpr const char* unknown_keyword_text = " Error: unknown keyword:";
inline constexpr const char* illegal_value_text = " Error: Illegal keyword value:";

// Splits the command line (blank and "=" separate, apostrophes and double quotes enclose,
// "/" and "-" introduce keys); a line the parser does not finish stops the program with
// command_line_errors and the line.
BatchCommandLine split_batch_command_line(std::string_view line);
// The line " Keyword # nnn:  [key]  =  [value]" for the key of number (1-based).
std::string keyword_line(int number, const CommandKey& key);
// Stops the program: the key is not one of the program's.
[[noreturn]] void refuse_unknown_keyword(int number, const CommandKey& key);
// Stops the program: the key's value fails its check.
[[noreturn]] void refuse_keyword_value(int number, const CommandKey& key);

// True when the first key of the command line asks for the usage text ("/help" or "/h").
bool asks_for_help(const BatchCommandLine& line);
// A whole word of the command line as an integer: an optional sign and up to eleven
// characters in all, digits otherwise (trailing blanks ignored).
bool is_integer_word(std::string_view text, long long& value);
// A point-symmetry word of the modelling programs: "PICO", or "P" and an unsigned integer.
bool symmetry_word_ok(const std::string& symbol);
// The value of a /sy key: its first four characters upper-cased, trailing blanks dropped; a
// word that is not a symmetry stops the program (refuse_keyword_value).
std::string symmetry_of_key(int number, const CommandKey& key);
// The value of a /sd key: an integer from 0 to 2147483647, else the program stops.
std::int32_t seed_of_key(int number, const CommandKey& key);
// Stops the program unless the file name ends in the extension ".out" (any case) of a PDIS
// output file (" Error -- Wrong file extension ") and names a file (" Error -- File does not
// exist ").
void require_pdis_file(const std::string& input);

// The NAME field of the log file name (no device, directory or extension), trimmed.
std::string project_identificator(std::string_view log_name);
// The project identificator of the dummy-residue and rigid-body programs: the leading
// characters of the log name, its length (without trailing blanks) minus 4, limited to 0..6.
std::string project_prefix(std::string_view log_name);
// The log file name of a /lo value: ".log" appended when it holds no ".".
std::string log_name_of_key(std::string_view value);

// The log name beside an input file: its name up to and including the last "." (the name
// and "." when it has none) and "log".
std::string log_beside(const std::string& input);

// A log file on its unit: created from its start, then closed and opened again for appending
// around each group of lines, so that a run stopped between them leaves a complete log. A line
// that cannot be written stops the run, naming the file and the reason (FileRole::log).
class RunLog {
 public:
  explicit RunLog(int unit) : unit_(unit) {}
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  // Creates (or empties) the file and keeps it open; a file that cannot be created stops the
  // program with its errno text.
  void create(const std::string& path);
  // Opens the log again after its last line.
  void reopen();
  // Closes the log (it may be reopened).
  void close();
  int unit() const { return unit_; }
  const std::string& path() const { return path_; }

 private:
  int unit_;
  std::string path_;
  bool open_ = false;
};

}  // namespace pelmo
