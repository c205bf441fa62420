// The chainpool run: its settings from the dialogue or from switches, the structure loop that
// grows each model from a seed of its own and collects the curves in the pool, the size list
// and the run log, and the rebuilding of one model of an earlier run from that log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain_growth.hpp"      // for ChainType
#include "sequence_domains.hpp"  // for file_name_width
#include "sys/clock.hpp"     // for LocalClock, local_clock_now

namespace pelmo::chainpool {

// What a run takes from outside: the clock that seeds the first structure and dates the run log,
// and the command line after the program name (the process's own when not given); tests set
// both.
struct RunOptions {
  std::function<LocalClock()> clock = local_clock_now;
  std::optional<std::vector<std::string>> arguments;
};

// The settings of a run, with the defaults of a switch run.
struct RunSettings {
  ChainType type = ChainType::random_coil;
  std::string sequence_file;
  std::vector<std::string> domain_files;
  int structures = 10000;
  int max_order = 15;
  double s_max = 0.5;
  int points = 51;
  std::string extension = "a.pdb";
  std::string data_file = "a.dat";
  bool keep_models = false;
};

// Most structures of a run (the seed table), and the widths of names in the run log: every
// name has 60 columns there, and a model name is the structure number and 55 characters of
// the extension. Longer names are refused, since the log is read back by column.
inline constexpr int max_structures = 15000;
inline constexpr std::size_t log_name_width = file_name_width;
inline constexpr std::size_t extension_width = 55;
// Longest command-line word, as the program reads them.
inline constexpr std::size_t command_word_width = 50;

// The run's stops. The first four are the program's own texts; the others are ours, for input
// it cannot use, and take the word, number or file name behind them.
inline constexpr const char* missing_sequence_text = " Sequence file does not exist";
inline constexpr const char* missing_pdb_text = " Problem with the pdb files";
inline constexpr const char* missing_curve_number_text = " Problem with the selected curve";
inline constexpr const char* missing_log_text = " Chainpool logfile missing";
inline constexpr const char* not_a_number_text = " Not a number after ";
inline constexpr const char* too_many_structures_text =
    " The number of structures must be at most 15000: ";
inline constexpr const char* too_few_points_text = " The number of points must be at least 2: ";
inline constexpr const char* structure_word_text = " The structure number is not a number: ";
inline constexpr const char* bad_structure_number_text =
    " No such structure in the chainpool logfile: ";
inline constexpr const char* unreadable_log_text = " Unreadable chainpool logfile ";
inline constexpr const char* word_too_long_text = " Command-line word longer than 50 characters: ";
inline constexpr const char* cannot_open_text = " Cannot open the output file ";

// The dialogue's own lines.
inline constexpr const char* unrecognized_answer_text = "Unrecognized answer. Please reenter";
inline constexpr const char* max_domains_text = "Maximum number of domains: 10";
inline constexpr const char* one_structure_text = "More than one structures need to be created";
inline constexpr const char* order_reduced_text =
    "Maximum order of harmonics is 50. Number reduced to 50";
inline constexpr const char* s_max_reduced_text =
    "Maximum s value allowed is 1.5. Number reduced to 1.5.";
inline constexpr const char* points_reduced_text =
    "Maximum number of points is 101. Points reduced to 101.";

// The name without its last four characters (blanks trimmed first); empty for a shorter name.
std::string name_stem(std::string_view name);
// The pool file "jun" + stem + "00.int", the size list "Size_list" + stem + ".txt" and the run
// log "Chainpool" + stem + ".log" of an extension or data file name.
std::string pool_file_name(std::string_view extension);
std::string size_list_name(std::string_view data_file);
std::string run_log_name(std::string_view extension);
// Structure k's model file: k in five digits and the extension, or "tmp.pdb" without keeping.
std::string model_file_name(int structure, std::string_view extension, bool keep_models);
// The seed of a clock: ((hour × 100 + minute) × 100 + second) × 1000 + milliseconds, mixed with
// the clock's finer part and process id (process_clock_seed; a clock made by hand keeps it).
std::int32_t clock_seed(const LocalClock& clock);
// The default number of points for s max: int(s max × 100.00000223517424) + 1, at most 101.
int default_point_count(double s_max);

// The run log's header lines (without the seed lines) for the settings and the construct.
std::vector<std::string> run_log_header(const RunSettings& settings, int residue_count,
                                        const std::vector<std::string>& domain_files,
                                        const std::string& start_stamp);

// The whole run in the mode the first command-line word chooses.
void run_chainpool(const RunOptions& options = {});

}  // namespace pelmo::chainpool
