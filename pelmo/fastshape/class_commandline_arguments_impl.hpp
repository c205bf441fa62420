// commandline_arguments: what the user chose on fastshape's command line (or in its basic
// dialogue when there are no arguments), the getopt-style scanner with short and long options,
// the usage and version texts, and the "Run as:" block of the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util_value_types.hpp"  // for the value types of the record

namespace pelmo::fastshape {

class log;

// The version line that the version option and the PDB headers show.
inline constexpr std::string_view fastshape_version_line = "fastshape 1.1.0 (r490)";

struct commandline_arguments {
  bool quiet = false;
  std::string input_file = std::string(255, ' ');
  angular_unit unit = unit_undefined;
  configuration_mode mode = mode_interactive;
  fastshape::anisometry anisometry = anisometry_unknown;
  fastshape::symmetry symmetry = symmetry_make(1, 1);
  std::string prefix = "fastshape";
  int threads = 1;
  bool chained = false;
  double constant = 1.7976931348623157e308;  // automatic
  std::string command_line;                 // the words as the process received them, joined
};

// Scanner codes of the option and positional rows.
inline constexpr int option_help = 1;
inline constexpr int option_version = 2;
inline constexpr int option_quiet = 3;
inline constexpr int option_chained = 4;
inline constexpr int option_unit = 5;
inline constexpr int option_mode = 6;
inline constexpr int option_prefix = 7;
inline constexpr int option_threads = 8;
inline constexpr int option_anisometry = 9;
inline constexpr int option_symmetry = 10;
inline constexpr int option_constant = 11;
inline constexpr int positional_pdis_file = 15;
inline constexpr int scanner_done = -1;

// The getopt-style scanner over the words of one command line (word 0 the program name).
class commandline_scanner {
 public:
  explicit commandline_scanner(std::vector<std::string> words);
  // The code of the row the next word matched, or -1 when the words are used up; the value,
  // if any, is in value().
  int getopt();
  const std::string& value() const { return value_; }
  const std::string& program_name() const { return words_.front(); }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 1;
  int positionals_ = 0;
  bool end_of_options_ = false;
  std::string value_;
};

// Every field at its default.
void commandline_arguments_init(commandline_arguments& args);
// Fills the record from the words (word 0 the program name); with no argument words it asks
// the basic questions instead. Help and version print their texts and end the run (status 0);
// refused words stop it.
void commandline_arguments_parse(commandline_arguments& args, const std::vector<std::string>& words);
// The usage text (26 lines, the last one only when a support address is configured).
std::string commandline_usage_text(std::string_view program_name);
// The two version lines.
std::string commandline_version_text();
// The seven basic questions.
void configuration_ask_basic(commandline_arguments& args);
// Writes the "Run as:" block.
void commandline_log(const commandline_arguments& args, const log& to);

}  // namespace pelmo::fastshape
