// One run of a superposition program ("stackfit20" or "stackfit13" under the caller's own
// extension, found by the suite rule) with its answers in "stackfit.cmd" of the run's scratch
// folder on standard input, and the normalized spatial discrepancy read back from the " Final
// distance" caption of the moved model it writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::modelrun {

inline const std::string answer_file = "stackfit.cmd";

// The extension of a program's own command name: from the last "." of its file-name part (not
// its first character) to the end; empty without one. A dot of a directory does not count.
std::string own_extension(std::string_view command_name);

// The program word of the fast ("stackfit20") or slow ("stackfit13") superposition with the
// extension of the caller's command name.
std::string superposition_program(bool fast, std::string_view command_name);

// The NSD on the first " Final distance" line of a model file, from columns 60 to 69 (the
// caption writer puts a small value in exponent form there), or nothing when the file or the
// line is missing.
std::optional<double> final_distance_in(const std::string& path);

// The model's name without a final ".pdb" or ".PDB".
std::string model_stem(const std::string& name);

// The name the superposition program gives the model moved onto a reference: its stem with "r"
// and ".pdb" added ("m2.pdb" gives "m2r.pdb").
std::string moved_model_name(const std::string& name);

// What the stop for a model without its discrepancy adds when the superposition program left no
// moved model: ": the moved model <name> was not written", with the reason where its folder
// cannot be written; "" when the file is there.
std::string missing_model_text(const std::string& moved_model);

// The run's own "stackfit.cmd", in its scratch folder.
std::string scratch_answer_file();

// Removes the moved model, writes the answers to the run's own "stackfit.cmd", runs the
// program (found by the suite rule from `command_name`) with it as standard input and returns
// the NSD of the moved model; a program that cannot start is a fatal stop naming it, and a run
// that ends with a non-zero status or leaves no " Final distance" line one naming `what`.
double run_superposition(const std::string& program_word, const std::vector<std::string>& answers,
                         const std::string& moved_model, const std::string& what,
                         const std::string& command_name);

}  // namespace pelmo::modelrun
