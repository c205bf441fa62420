// The superposition runs of modelpick and modelalign: answer file in the run's scratch folder,
// argument-vector start of the program found by the suite rule with standard input from the
// file, and the discrepancy read back.
#include "superposition_run.hpp"

#include <unistd.h>  // for access

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sys/directory.hpp"    // for delete_files
#include "sys/failure.hpp"      // for fail
#include "sys/messages.hpp"     // for i05mes, status_code_text
#include "sys/number_text.hpp"  // for r02c2r1
#include "sys/run_scratch.hpp"  // for run_scratch_file
#include "sys/shell.hpp"        // for run_suite_program
#include "sys/units.hpp"        // for write_result_lines

namespace pelmo::modelrun {

std::string own_extension(std::string_view command_name) {
  const std::size_t slash = command_name.find_last_of("/\\");
  const std::string_view file =
      slash == std::string_view::npos ? command_name : command_name.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(file.substr(dot));
}

std::string superposition_program(bool fast, std::string_view command_name) {
  return (fast ? "stackfit20" : "stackfit13") + own_extension(command_name);
}

std::optional<double> final_distance_in(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(" Final distance", 0) != 0) continue;
    line.resize(80, ' ');
    int status = 0;  // a text that does not convert gives its converted value, as it always did
    return r02c2r1(line.substr(59, 10), status);
  }
  return std::nullopt;
}

std::string model_stem(const std::string& name) {
  if (name.size() >= 4) {
    const std::string tail = name.substr(name.size() - 4);
    if (tail == ".pdb" || tail == ".PDB") return name.substr(0, name.size() - 4);
  }
  return name;
}

std::string moved_model_name(const std::string& name) { return model_stem(name) + "r.pdb"; }

std::string missing_model_text(const std::string& moved_model) {
  std::error_code error;
  if (std::filesystem::exists(moved_model, error)) return "";
  std::string text = ": the moved model " + moved_model + " was not written";
  const std::filesystem::path folder = std::filesystem::path(moved_model).parent_path();
  if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
    text += std::string(" (its folder: ") + std::strerror(errno) + ")";
  return text;
}

std::string scratch_answer_file() { return run_scratch_file(answer_file); }

double run_superposition(const std::string& program_word, const std::vector<std::string>& answers,
                         const std::string& moved_model, const std::string& what,
                         const std::string& command_name) {
  delete_files(std::vector<std::string>{moved_model});  // no earlier result is read for this one
  // An answer file cut short by a full disk would end the program's dialogue early, and
  // without a word: the run stops here instead, naming the file.
  const std::string answers_path = scratch_answer_file();
  write_result_lines(answers_path, answers);
  const int status = run_suite_program({program_word}, command_name, answers_path);
  if (status != 0) {
    i05mes(std::string("S_RUNQQ --E- ") + status_code_text(status));  // as the runner says it
    fail(" --E- Fatal error: superposition failed for ", what);
  }
  const std::optional<double> nsd = final_distance_in(moved_model);
  if (!nsd) fail(" --E- Fatal error: no Final distance for ", what, missing_model_text(moved_model));
  return *nsd;
}

}  // namespace pelmo::modelrun
