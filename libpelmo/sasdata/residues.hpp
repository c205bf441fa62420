// Residue-level data of atomic models: the number of hydrogens bound to each heavy atom of a
// residue type (hydata, from the dictionary in tables/residue_hydrogens.cpp) and one-letter
// residue sequences read into residue codes (invseq: the form that takes an unknown letter as
// TYR, the strict form that stops at one, and invseq1: the strict form for a wanted count).
#pragma once

#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Residue codes 1..20 in the order ALA, ARG, ..., VAL of the one-letter codes below.
inline constexpr std::string_view residue_letters = "ARNDCQEGHILKMFPSTWYV";
// The three-letter names of the residue codes 1..20, in the same order.
inline constexpr std::string_view residue_names[20] = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
    "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
// The code that stands for an unknown residue (TYR).
inline constexpr int unknown_residue_code = 19;

// One row of the residue dictionary: a three-character name right-aligned as in columns 18–20
// and its entries, five characters each: the atom name of columns 13–16 and one digit 0–4.
struct ResidueHydrogenRow {
  const char* residue;
  const char* entries;
};

// The dictionary rows (tables/residue_hydrogens.cpp).
std::span<const ResidueHydrogenRow> residue_hydrogen_table();

// Looks up a residue name (3 characters); count 0 when unknown, else its entries' atom names
// (4 characters) and hydrogen counts.
void hydata(std::string_view residue, int& count, std::vector<std::string>& atom_names,
            std::vector<int>& hydrogens);

// Reads `wanted` residue codes from the one-letter sequence file on unit 3; returns the number
// of residues taken as TYR (unknown letters, a short file), −1 when the file cannot be read.
int invseq(std::string_view file_name, int wanted, std::vector<int>& codes);
// Reads the one-letter sequence file (blanks skipped, lines joined) into residue codes 1..20;
// a file that cannot be opened gives no residues; any other character stops the run with
// " INVSEQ --E- Unknown residue encountered" and the character. With fold_case (chainpool's
// form) each line is upper-cased first (upcase: text between single quotes kept as it is).
// Reading ends after most + 1 codes, so that a caller holding at most `most` sees that the file
// has more without storing all of them.
void invseq(std::string_view file_name, std::vector<int>& codes, bool fold_case = false,
            std::size_t most = std::numeric_limits<std::size_t>::max() - 1);

// Reads `wanted` residue codes with the strict invseq (letters beyond them ignored); status 0,
// or 1 after " INVSEQ --E- Error opening/reading file " and the name when the file cannot be
// opened or ends before `wanted` residues.
int invseq1(std::string_view file_name, int wanted, std::vector<int>& codes);

// The stop text of the strict invseq.
inline constexpr const char* invseq_unknown_residue = " INVSEQ --E- Unknown residue encountered";

}  // namespace pelmo
