// The superposition programs' questions and output names.
#include "questions.hpp"

#include <algorithm>
#include <filesystem>

#include "sys/captions.hpp"   // for outinum
#include "sys/dialogue.hpp"   // for asknam, askinum
#include "sys/failure.hpp"    // for fail
#include "sys/file_spec.hpp"  // for r02fse
#include "sys/strings.hpp"    // for r02len
#include "sys/units.hpp"      // for console_output_unit

namespace pelmo::superpose {
namespace {

std::string trimmed(const std::string& text) { return text.substr(0, r02len(text)); }

// The file that will be opened for the name exists.
bool file_exists(const std::string& name) {
  const std::string read = names_body_file(name) ? name : pdb_file_name(name);
  std::error_code error;
  return std::filesystem::is_regular_file(read, error);
}

std::string ask_existing_file(std::string_view question) {
  for (;;) {
    std::string name(file_name_length, ' ');
    asknam(question, "pdb", name);
    name = trimmed(name);
    if (!name.empty() && file_exists(name)) return name;
  }
}

}  // namespace

std::string obtain_structure(bool batch, const std::string& batch_name, bool is_template, int& mode,
                             Structure& structure) {
  const char* question = is_template ? "Template structure file name" : "Structure to superimpose";
  std::string name;
  for (;;) {
    name = batch ? batch_name : ask_existing_file(question);
    if (!batch && is_template && !names_body_file(name)) {
      askinum("Enter mode (0: all atoms, 1: backbone only)", mode);
    }
    if (read_structure(name, mode, structure) == points_read) break;
    if (batch) fail("Error reading file ", name);
  }
  outinum(console_output_unit, "Number of atoms read  ",
          static_cast<int>(structure.set.points.size()));
  return name;
}

std::string ask_output_name(const std::string& previous) {
  for (;;) {
    std::string name(file_name_length, ' ');
    asknam("Output file name", "pdb", name);
    name = trimmed(name);
    if (!name.empty()) return name;
    if (!previous.empty()) return previous;
  }
}

int ask_in_range(std::string_view question, int value, int last) {
  for (;;) {
    int answer = value;
    askinum(question, answer);
    if (answer >= 1 && answer <= last) return answer;
  }
}

std::string batch_output_name(const std::string& moving_name, bool body_file) {
  int length = 0, status = 0;
  const std::string name = r02fse(moving_name, "NAME", "UNIX", length, status);
  return name.substr(0, static_cast<std::size_t>(std::max(length, 0))) +
         (body_file ? "r.sld" : "r.pdb");
}

std::string with_output_extension(const std::string& name, bool body_file) {
  const char* extension = body_file ? "sld" : "pdb";
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return name + "." + extension;
  }
  std::string fixed = name;
  fixed.replace(dot + 1, std::min<std::size_t>(3, fixed.size() - dot - 1), extension);
  return fixed;
}

}  // namespace pelmo::superpose
