// The domainlink program: start-up, the dialogue (or the command file), the model of domains
// and linkers, the initial penalties and fit, the annealing with its files after every step,
// and the closing lines and status file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sys/clock.hpp"  // for LocalClock

namespace pelmo::domainlink {

struct Options {
  std::vector<std::string> arguments;        // the command line after the program name
  std::function<LocalClock()> clock;         // the local clock when empty
  std::function<double()> cpu_seconds;       // cpusec when empty
};

// The status file and its fatal-line word.
inline constexpr const char* status_file_name = "linkfit.err";
inline constexpr const char* status_program_word = "LinkFit";
inline constexpr std::size_t status_message_width = 160;

// Runs domainlink; every stop goes through the fatal path (status file, exit status 1).
void run_domainlink(const Options& options);

// The ordinal of a prompt: 1-st, 2-nd, 3-rd, 4-th, ..., 11-th, 12-th, 13-th, 21-st, ...
std::string link_ordinal(int i);

// The PDB file of an amplitude file's source name: up to and including its first "." and then
// "pdb" ("pdb" alone for a name without a point).
std::string domain_pdb_name(std::string_view source);

// outrange: a labelled line whose value is first, the separator without trailing blanks, and
// last, joined (1, "   and ", 120 gives "1   and120").
std::string range_value(int first, std::string_view separator, int last);

}  // namespace pelmo::domainlink
