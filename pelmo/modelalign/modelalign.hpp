// modelalign: every model of a list superimposed onto the first one, the reference, by a
// separate superposition program; the moved models (name + "r.pdb") and their normalized
// spatial discrepancies listed in modelalign.log, the default input of modelavg.
#pragma once

#include <string>
#include <vector>

namespace pelmo::modelalign {

inline constexpr std::size_t most_models = 50;
inline constexpr std::size_t name_field_length = 30;

struct ModelalignOptions {
  bool interactive = true;  // no command-line word: the list file is asked
  bool help = false;        // "/h": the help text only
  std::string list_file = "modelpick.log";
  std::string symmetry = "P1  ";  // 4 characters
  bool fast = true;               // "stackfit20"; false: "stackfit13" with the symmetry
};

// The options of the command-line words; a list name longer than 30 characters is a fatal
// stop.
ModelalignOptions parse_arguments(const std::vector<std::string>& words);

// The model names of a list: modelpick's selection (from its "--- Reference" line, the
// "--- Discard" lines skipped) when the name is "modelpick.log" or "MODELPICK.LOG", else a
// plain list of names, one a line; at most 50 lines are taken.
std::vector<std::string> read_model_names(const std::string& list_file);

// The answers of "stackfit.cmd" for one model (names without ".pdb").
std::vector<std::string> answer_lines(const ModelalignOptions& options,
                                      const std::string& reference, const std::string& model);

// The lines of modelalign.log: the reference, then each moved model with its NSD (78 columns).
std::vector<std::string> log_lines(const std::vector<std::string>& stems,
                                   const std::vector<double>& distances);

// The help text, line by line.
const std::vector<std::string>& help_lines();

// The whole run: list, existence checks, one superposition per model and the log.
void run_modelalign(const ModelalignOptions& options, const std::string& command_name);

}  // namespace pelmo::modelalign
