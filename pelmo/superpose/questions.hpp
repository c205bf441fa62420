// What the superposition programs ask and how they name their output: the structure files
// (asked until one reads, with the mode question after a PDB template), the output name, a
// number within its range, and the output names of batch and dialogue runs.
#pragma once

#include <string>
#include <string_view>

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
// "Output file name", repeated while empty (an empty answer keeps a previous name).
std::string ask_output_name(const std::string& previous);
// An integer question asked again until the answer lies in 1..last.
int ask_in_range(std::string_view question, int value, int last);
// The batch output: the NAME element of the moving file + "r.pdb" or "r.sld" (current
// directory).
std::string batch_output_name(const std::string& moving_name, bool body_file);
// The dialogue's output name: the three characters after its last "." become "pdb" or "sld"
// (a name without "." gets the extension appended).
std::string with_output_extension(const std::string& name, bool body_file);

}  // namespace pelmo::superpose
