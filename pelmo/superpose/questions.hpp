// What the superposition programs ask and how they name their output: the structure files
// (asked until one reads, with the mode question after a PDB template), the output name, a
// number within its range, and the output names of batch and dialogue runs.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "structures.hpp"  // for Structure

namespace pelmo::superpose {

// Longest file name the questions take.
inline constexpr std::size_t file_name_length = 255;

// Reads the template (is_template) or the moving structure: in batch mode from batch_name (a
// failure stops the program with "Error reading file " and the name), in the dialogue by
// asking ("Template structure file name" or "Structure to superimpose", repeated while the
// answer is empty, names no file or does not read), with "Enter mode (0: all atoms, 1: backbone
// only)" after a PDB template's name. Prints "Number of atoms read  ". Returns the name given.
std::string obtain_structure(bool batch, const std::string& batch_name, bool is_template, int& mode,
                             Structure& structure);
// A file name asked (default extension "pdb") until the answer is not empty.
std::string ask_file_name(std::string_view question);
// "Output file name", repeated while empty (an empty answer keeps a previous name).
std::string ask_output_name(const std::string& previous);
// An integer question asked again until the answer lies in 1..last.
int ask_in_range(std::string_view question, int value, int last);
// The output beside the input: the name before its extension's "." (the whole name without
// one) + "r.pdb" or "r.sld".
std::string output_beside_input(const std::string& name, bool body_file);
// The output in the current folder: the name without its folder, before its extension's "."
// (the whole name without one) + "r.pdb" or "r.sld" ("/data/run1/model2.pdb" gives
// "model2r.pdb"), so that a moving structure in a folder the run may not write still works.
std::string output_in_current_folder(const std::string& name, bool body_file);
// The dialogue's output name: the three characters after its last "." become "pdb" or "sld"
// (a name without "." gets the extension appended).
std::string with_output_extension(const std::string& name, bool body_file);

// The command line of the two-structure programs: without arguments the dialogue asks; "/h" or
// "/H" alone asks for the usage text; otherwise the template and the moving file, then each
// further word as the mode ("1") and the enantiomorph answer (its first character in upper
// case, until one is "Y"), and handed to more(word, options) for a program's own words.
template <class Options, class More>
Options parse_pair_arguments(const std::vector<std::string>& arguments, More more) {
  Options options;
  if (arguments.empty()) return options;
  options.batch = true;
  if (arguments.size() == 1 && (arguments[0] == "/h" || arguments[0] == "/H")) {
    options.help = true;
    return options;
  }
  options.template_file = arguments[0];
  if (arguments.size() > 1) options.moving_file = arguments[1];
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "1") options.mode = 1;
    if (options.enantiomorphs != 'Y' && !word.empty()) {
      options.enantiomorphs = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    }
    more(word, options);
  }
  return options;
}

// A usage text: head, then the explanation of the NSD and of the 4 × 4 transformation matrix
// that the superposition programs' usage texts share, then tail.
std::vector<std::string> usage_with_nsd_explanation(std::vector<std::string> head,
                                                    const std::vector<std::string>& tail);

}  // namespace pelmo::superpose
