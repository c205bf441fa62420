// Atomic bodies from PDB files: the trace atoms (CA of proteins, P of nucleic acids) go into
// the shared atom store followed by the body's centre, and the body is registered in the body
// table; the registration is the same for every kind of body.
#pragma once

#include <string_view>

#include "bench.hpp"

namespace pelmo::modelbench {

// Message texts of the PDB loader (boxes) and its truncation line (text window).
inline constexpr const char* too_many_bodies_text = "One can load up to 19 bodies ";
inline constexpr const char* pdb_missing_text = "Error reading PDB file ";
inline constexpr const char* pdb_open_text = "Error opening PDB file ";
inline constexpr const char* pdb_no_atoms_text = "PDB file contains no atoms ";
inline constexpr const char* pdb_truncated_text = " Too many pdb data: truncated at ";
// The title of every message box of the bench.
inline constexpr const char* bench_box_title = " MODELBENCH ";
// The unit the loader reads a PDB file on.
inline constexpr int pdb_unit = 31;

// Shows a message box of the bench.
void bench_box(Bench& bench, std::string_view text);

// Loads the PDB file (trailing blanks are not part of the name) as body nbody + 1: its trace
// atoms (ATOM records named CA, or with P in column 14; a record whose coordinates are not
// three numbers of at most eight digits before the point is skipped), its centre (the mean loapdb "ALL" gives, over ATOM and HETATM
// records without waters and hydrogens) and its size (1.5 times the cube root of the box
// around the trace atoms). Failures are shown in a box; status is 0 on every outcome.
void loadpdb(Bench& bench, std::string_view name, int& status);

// Registers body nbody + 1, whose centre and own store end the loader has set, as an atomic
// (ispdb 1) or surface body of the given size (Å): the unused store ends follow slot nbody,
// scenesize grows to the size, the body becomes active and its matrices take its centre.
void register_body(Bench& bench, int ispdb, float size);

}  // namespace pelmo::modelbench
