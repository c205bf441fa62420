// Diagnostic scripts for the rgl package of R that draw a dummy-atom model as the segments
// between linked particle atoms. No step of a run writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo::fastshape {

class dummy_atom_model;
struct dummy_atom;

// The script text for the links of every particle atom of the list to its particle neighbours.
std::string rgl_script_of_list(const std::vector<dummy_atom*>& atoms);
// Writes that script to the file.
void rgl_write_list(const std::vector<dummy_atom*>& atoms, std::string_view file_name);
// Prints the file name, checks the component labels (by identifier, 0 for none) against the
// model and writes the links of every labelled atom; a broken label stops with STOP 1 to 5.
void rgl_write(const dummy_atom_model& model, std::string_view file_name,
               const std::vector<int>& labels);

}  // namespace pelmo::fastshape
