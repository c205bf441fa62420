// The protein as chainpool models it: the residues of its sequence file, and the rigid domains
// read from PDB files, each found on the sequence and its residues fixed at its Cα positions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/failure.hpp"  // for Failure

namespace pelmo::chainpool {

// Most residues of a sequence and most atom lines of one domain.
inline constexpr int max_residues = 50000;
inline constexpr int max_domain_atoms = 50000;
// Most rigid domains of a construct.
inline constexpr int max_domains = 10;
// Residue state of a residue inside a rigid domain; flexible residues hold 0.
inline constexpr int domain_residue_state = 3;
// The width of a file name of the construct (its field in the run log).
inline constexpr std::size_t file_name_width = 60;
// The width an atom line is kept in.
inline constexpr std::size_t atom_line_width = 80;

// Stop texts of the readers. The first three are the program's; the others are our own, for
// input it cannot hold or read, and take the file name (or the count) behind them.
inline constexpr const char* unknown_residue_text = " Unknown residue, string no. ";
inline constexpr const char* alignment_failed_text =
    " - E -- sequence alignment failed check your sequence and/or pdb files";
inline constexpr const char* domain_question = "Input pdb file name";
inline constexpr const char* no_residue_text = " No residue in the sequence file ";
inline constexpr const char* too_many_residues_text = " More than 50000 residues in the sequence file ";
inline constexpr const char* too_many_atoms_text = " More than 50000 atom lines in the pdb file ";
inline constexpr const char* bad_coordinate_text = " Unreadable coordinates in the pdb file ";
inline constexpr const char* bad_domain_count_text = " Number of domains must be 0 to 10: ";
// Said, with the name, before a name that leads to no file is asked for again.
inline constexpr const char* no_such_file_text = " File does not exist: ";

// A stop of our own for a file the program cannot hold or read (the texts above from
// no_residue_text on): it ends a switch or regeneration run like any stop, while the dialogue
// asks for another file.
class RefusedFile : public Failure {
 public:
  using Failure::Failure;
};

// Per residue 1..count (index residue − 1): code 1..20, state (0 or 3), domain number (0 when
// flexible), working and reference Cα positions (x, y, z each).
struct ChainResidues {
  std::vector<int> code, state, domain;
  std::vector<double> xyz, reference;
  int count() const { return static_cast<int>(code.size()); }
};

// One rigid domain: its place on the sequence, its file, its ATOM records (80 columns each)
// with their coordinates, and its Cα atoms' residue codes and coordinates, in file order.
struct RigidDomain {
  int start = 0, end = 0;
  std::string file_name;
  std::vector<std::string> atom_lines;
  std::vector<double> atom_xyz;
  std::vector<int> ca_codes;
  std::vector<double> ca_xyz;
};

// Reads the sequence file into residues, all flexible at the origin; a file without residue
// or with more than 50000 is refused (RefusedFile) with its name.
ChainResidues read_sequence(std::string_view file_name);

// Reads domain number d from its PDB file (asked for again while it does not exist), finds it
// on the sequence at or after search_start and fixes its residues; returns the domain, whose
// end is the next domain's search start. More than 50000 atom lines or a coordinate field
// without a number is refused (RefusedFile), the residues left as they were.
RigidDomain read_domain(std::string_view file_name, int d, int search_start,
                        ChainResidues& residues);

// Stops the run unless the number of domains is 0..10.
void check_domain_count(int count);

}  // namespace pelmo::chainpool
