// What the superposition programs ask and how they name their output: the structure files
// (asked until one reads, with the mode question after a PDB template), the output name, a
// number within its range, and the output names of batch and dialogue runs.
#pragma once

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
// The batch output: the NAME element of the moving file + "r.pdb" or "r.sld" (current
// directory).
std::string batch_output_name(const std::string& moving_name, bool body_file);
// The output beside the input: the name before its extension's "." (the whole name without
// one) + "r.pdb" or "r.sld".
std::string output_beside_input(const std::string& name, bool body_file);
// The dialogue's output name: the three characters after its last "." become "pdb" or "sld"
// (a name without "." gets the extension appended).
std::string with_output_extension(const std::string& name, bool body_file);

// A usage text: head, then the explanation of the NSD and of the 4 × 4 transformation matrix
// that the superposition programs' usage texts share, then tail.
std::vector<std::string> usage_with_nsd_explanation(std::vector<std::string> head,
                                                    const std::vector<std::string>& tail);

}  // namespace pelmo::superpose
