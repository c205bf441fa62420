// The residue vocabulary of loopfill: for each residue type (0 the dummy water, 1..20 the amino
// acids in the order of residue_letters) its class for the hydrophobic terms, the distance of
// its side-chain centroid from the CA and the radius of its side-chain sphere; and the reading
// of the residue types of the whole model from a one-letter or a PDB-style sequence file.
#pragma once

#include <string_view>
#include <vector>

namespace pelmo::loopfill {

// Residue types 0..20 (0 the dummy water).
inline constexpr int residue_types = 21;
// The radius (Å) of the CA sphere in the overlap penalties.
inline constexpr double ca_sphere_radius = 1.9;

// Hydrophobic 1, neutral 0, polar −1.
int residue_class(int type);
// Distance (Å) from the CA to the side-chain centroid; 0 for glycine and the water.
double cb_distance(int type);
// Radius (Å) of the side-chain sphere; 0 for glycine and the water.
double side_chain_radius(int type);
// The three-letter name of a type (WAT for 0).
std::string_view residue_name(int type);

// Reads the types of n residues from a PDB-style file, one residue a line, the name in columns
// 18–20; status 0, 1 when the file cannot be opened or ends first. An unknown name stops the
// run with " Unknown residue, string no." and the running number and the three characters.
int read_pdb_sequence(std::string_view file_name, int n, std::vector<int>& types);

// The stop text of an unknown residue name in a PDB-style sequence file.
inline constexpr const char* unknown_residue_line = " Unknown residue, string no.";

}  // namespace pelmo::loopfill
