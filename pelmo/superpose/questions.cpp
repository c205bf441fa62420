// The superposition programs' questions and output names.
#include "questions.hpp"

#include <algorithm>
#include <filesystem>

#include "sys/captions.hpp"    // for outinum
#include "sys/dialogue.hpp"    // for asknam, askinum
#include "sys/failure.hpp"     // for fail
#include "sys/file_identity.hpp"  // for unopened_input_text
#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/line_input.hpp"  // for note_refused_answer
#include "sys/units.hpp"       // for console_output_unit

namespace pelmo::superpose {
namespace {

// The file that will be opened for the name.
std::string structure_file_read(const std::string& name) {
  // A name whose extension starts with "sld" is opened as given. Any other name gets the PDB
  // extension, so "model.ent" is looked for as "model.pdb".
  return names_body_file(name) ? name : pdb_file_name(name);
}

// The file that will be opened for the name exists.
bool file_exists(const std::string& name) {
  const std::string read = structure_file_read(name);
  // With an error code the test does not throw: a path that cannot be examined counts as missing,
  // and the question is asked again.
  std::error_code error;
  return std::filesystem::is_regular_file(read, error);
}

// Returns the name as answered, not the name with its extension replaced; read_structure does that
// mapping again and so arrives at the file tested here.
std::string ask_existing_file(std::string_view question) {
  for (;;) {
    // The blank buffer is made anew in each round, so nothing of a refused answer remains in it.
    std::string name(file_name_length, ' ');
    asknam(question, "pdb", name);
    name = significant_part(name);
    if (name.empty()) continue;
    if (file_exists(name)) return name;
    // The refusal names the file that was looked for, which can differ from the answer typed.
    note_refused_answer(unopened_input_text(structure_file_read(name)));
  }
}

}  // namespace

// The dialogue repeats until a structure reads, while batch mode has one attempt. The mode is the
// caller's variable: an answer given here outlasts the call, and without the question its present
// value is used.
std::string obtain_structure(bool batch, const std::string& batch_name, bool is_template, int& mode,
                             Structure& structure) {
  const char* question = is_template ? "Template structure file name" : "Structure to superimpose";
  std::string name;
  for (;;) {
    name = batch ? batch_name : ask_existing_file(question);
    // Body files skip this question because read_structure uses the mode for PDB files only.
    if (!batch && is_template && !names_body_file(name)) {
      askinum("Enter mode (0: all atoms, 1: backbone only)", mode);
    }
    if (read_structure(name, mode, structure) == points_read) break;
    // The batch name never changes, so going round again would repeat the same failure without
    // end.
    if (batch) fail("Error reading file ", name);
    note_refused_answer(" Error reading file " + name);
  }
  outinum(console_output_unit, "Number of atoms read  ",
          static_cast<int>(structure.set.points.size()));
  return name;
}

std::string ask_file_name(std::string_view question) {
  for (;;) {
    std::string name(file_name_length, ' ');
    asknam(question, "pdb", name);
    name = significant_part(name);
    if (!name.empty()) return name;
  }
}

// An empty answer is accepted only when there is a previous name to fall back on; otherwise the
// question comes again.
std::string ask_output_name(const std::string& previous) {
  for (;;) {
    std::string name(file_name_length, ' ');
    asknam("Output file name", "pdb", name);
    name = significant_part(name);
    if (!name.empty()) return name;
    if (!previous.empty()) return previous;
  }
}

int ask_in_range(std::string_view question, int value, int last) {
  for (;;) {
    // Each round starts from the caller's value, not from the refused answer. With last = 4, an
    // answer of 7 is dropped and the question starts from value again. A last below 1 would never
    // let the loop end.
    int answer = value;
    askinum(question, answer);
    if (answer >= 1 && answer <= last) return answer;
  }
}

std::string output_beside_input(const std::string& name, bool body_file) {
  // Without an extension extension_dot gives npos, and substr then takes the whole name:
  // "run.1/model" becomes "run.1/modelr.pdb".
  return name.substr(0, extension_dot(name)) + (body_file ? "r.sld" : "r.pdb");
}

std::string output_in_current_folder(const std::string& name, bool body_file) {
  const std::size_t slash = name.find_last_of('/');
  // The folder goes first, so only the bare file name is searched for an extension.
  return output_beside_input(slash == std::string::npos ? name : name.substr(slash + 1), body_file);
}

std::string with_output_extension(const std::string& name, bool body_file) {
  const char* extension = body_file ? "sld" : "pdb";
  const std::size_t dot = extension_dot(name);
  if (dot == std::string::npos) return name + "." + extension;
  std::string fixed = name;
  // The count is limited to what follows the dot, so "fit.x" and "fit." both become "fit.pdb".
  fixed.replace(dot + 1, std::min<std::size_t>(3, fixed.size() - dot - 1), extension);
  return fixed;
}

std::vector<std::string> usage_with_nsd_explanation(std::vector<std::string> head,
                                                    const std::vector<std::string>& tail) {
  static const std::vector<std::string> explanation = {
      "The program minimizes a so-called normalized spatial",
      "spatial discrepancy (NSD) to find the best alignment",
      "of two models. The value is saved onto an output",
      "file as Final distance; NSD < 1 indicates that the ",
      "bodies are similar. The 4X4 transformation matrix A",
      "describes the operation made to transform the body",
      " <NEW> = A3 * <OLD> + Shift, where",
      " A3 is a 3X3 matrix (upper left part of A)",
      " and Shift = (DX, DY, DZ) is the 4th column of A",
  };
  head.insert(head.end(), explanation.begin(), explanation.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace pelmo::superpose
