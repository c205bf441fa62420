// The automatic chain of modelavg ("/a"): modelpick, modelalign, modelavg, mapprune and
// modelseed started one after the other in batch mode, passing their results through files.
#pragma once

#include <string>
#include <vector>

namespace pelmo::modelavg {

// The argument vectors of the five steps: each program word with the extension of the own
// command name, "/b", and for the first two the symmetry (none when blank or "P1").
std::vector<std::vector<std::string>> chain_commands(const std::string& symmetry_word,
                                                     const std::string& command_name);

// Runs the five steps, each program found by the suite rule (find_suite_program);
// a program found in neither place stops the chain before any step with a message naming it,
// and a step that cannot start or ends with a non-zero status stops it with a message naming
// the step.
void run_automatic_chain(const std::string& symmetry_word, const std::string& command_name);

}  // namespace pelmo::modelavg
