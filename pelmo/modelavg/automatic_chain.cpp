// The five starts of the automatic chain, by argument vectors, each program found by the suite
// rule (the suite directory, beside modelavg's own file, else PATH).
#include "automatic_chain.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "chain_outputs.hpp"      // for chain_results, alignment_log, moved_models_listed
#include "superposition_run.hpp"  // for own_extension, answer_file, moved_model_name
#include "sys/directory.hpp"      // for list_matching_files
#include "sys/failure.hpp"        // for fail
#include "sys/held_name.hpp"      // for HeldName, hold_fixed_name
#include "sys/messages.hpp"       // for i05mes
#include "sys/shell.hpp"          // for find_suite_program, suite_program_places, run_program_vector

namespace pelmo::modelavg {
namespace {

// The start of the message for a program of the chain that is nowhere to be found.
constexpr const char* missing_program_text = " --E- Automatic averaging stopped: program ";

// The first step takes every PDB file of the folder as a model: the results of an earlier run
// (and the moved models its alignment log lists) would be taken for models and written over,
// so the chain does not start while one of its fixed results stands there, and says what to do.
void refuse_earlier_results() {
  std::vector<std::string> present;
  const auto add_present = [&present](const std::string& name) {
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error) &&
        std::find(present.begin(), present.end(), name) == present.end())
      present.push_back(name);
  };
  for (const std::string& name : modelrun::chain_results) add_present(name);
  if (present.empty()) return;
  for (const std::string& name : modelrun::moved_models_listed(modelrun::alignment_log)) add_present(name);
  fail(" --E- Automatic averaging stopped: this folder holds the results of an earlier run (",
       modelrun::joined_names(present),
       "), which the chain would take as models and write over: remove them or run in a fresh folder");
}

// The names the steps pass to each other or leave for the user: the list and the selection of
// the first step, the answers and the list of the second, the models of the last three, and the
// moved model of every model the first step takes.
std::vector<std::string> chain_names() {
  std::vector<std::string> names = {"modelpick.inp", "modelpick.log", modelrun::answer_file,
                                    modelrun::alignment_log};
  names.insert(names.end(), modelrun::chain_results.begin(), modelrun::chain_results.end());
  for (const std::string& model : list_matching_files("*.pdb"))
    names.push_back(modelrun::moved_model_name(model));
  return names;
}

// Holds every name of the chain for its whole run and lends the holds to the steps, so that a
// second chain (or a lone step) in the folder stops before it writes any of them.
std::vector<HeldName> hold_chain_names() {
  std::vector<HeldName> held;
  for (const std::string& name : chain_names()) {
    held.push_back(hold_fixed_name(name, "modelavg"));
    held.back().share_with_started_programs();
  }
  return held;
}

}  // namespace

std::vector<std::vector<std::string>> chain_commands(const std::string& symmetry_word,
                                                     const std::string& command_name) {
  std::string symmetry = symmetry_word.substr(0, std::min<std::size_t>(4, symmetry_word.size()));
  for (char& c : symmetry) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!symmetry.empty() && symmetry.back() == ' ') symmetry.pop_back();
  if (symmetry == "P1") symmetry.clear();
  const std::string extension = modelrun::own_extension(command_name);
  std::vector<std::vector<std::string>> commands;
  for (const char* word : {"modelpick", "modelalign", "modelavg", "mapprune", "modelseed"}) {
    std::vector<std::string> argv = {word + extension, "/b"};
    const bool takes_symmetry = commands.size() < 2;
    if (takes_symmetry && !symmetry.empty()) argv.push_back(symmetry);
    commands.push_back(std::move(argv));
  }
  return commands;
}

void run_automatic_chain(const std::string& symmetry_word, const std::string& command_name) {
  std::vector<std::vector<std::string>> commands = chain_commands(symmetry_word, command_name);
  // Every program is looked up before the first starts, so that a missing one does not leave
  // the files of half a chain behind.
  for (std::vector<std::string>& argv : commands) {
    const std::string file = find_suite_program(argv[0], command_name);
    if (file.empty())
      fail(missing_program_text, argv[0], " found neither ", suite_program_places(command_name));
    argv[0] = file;
  }
  const std::vector<HeldName> held = hold_chain_names();
  refuse_earlier_results();
  int step = 0;
  for (const std::vector<std::string>& argv : commands) {
    ++step;
    std::string error_text;
    const int status = run_program_vector(argv, error_text);
    if (status == 0) continue;
    if (!error_text.empty()) i05mes(error_text);
    fail(" --E- Automatic averaging stopped: step ", step, " (",
         std::filesystem::path(argv[0]).filename().string(), ") failed with status ", status);
  }
}

}  // namespace pelmo::modelavg
