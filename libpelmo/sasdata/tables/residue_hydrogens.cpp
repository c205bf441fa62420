// Hydrogens bound to each heavy atom, by residue, for hydata. Derived by hand from the
// residues' structures with atom names of the PDB Chemical Component Dictionary, in the state
// each residue mostly takes at pH 7 (side-chain pKa values as tabulated in Lehninger's
// Principles of Biochemistry): ASP and GLU carboxylates without hydrogen, LYS NZ-H3 and ARG
// NE-H with NH1/NH2-H2 charged, HIS neutral with its hydrogen on NE2 (the tautomer that
// prevails about 4:1 in histidine's NMR spectra), CYS and TYR protonated. The amino N counts
// its one peptide hydrogen (none for PRO) and OXT one hydrogen, as the suite's rows for ALA,
// GLY and SER give them; nucleotides are chain members (no hydrogen on O3' or the phosphate
// oxygens). Atoms without hydrogens are left out; ions and groups without any hydrogen keep
// one entry with 0 so that they are told from unknown residues (count 0). Atom names as in PDB
// columns 13–16: remediated names (C5', C7 of thymine), with the older nucleotide names
// (C5*, C5M) as extra entries, since each atom is matched by its name alone.
#include <array>

#include "sasdata/residues.hpp"

namespace pelmo {

namespace {

constexpr std::array<ResidueHydrogenRow, 58> rows = {{
    // The twenty amino acids.
    {"ALA", " N  1 CA 1 CB 3 OXT1"},
    {"ARG", " N  1 CA 1 CB 2 CG 2 CD 2 NE 1 NH12 NH22 OXT1"},
    {"ASN", " N  1 CA 1 CB 2 ND22 OXT1"},
    {"ASP", " N  1 CA 1 CB 2 OXT1"},  // OD1, OD2: carboxylate
    {"CYS", " N  1 CA 1 CB 2 SG 1 OXT1"},
    {"GLN", " N  1 CA 1 CB 2 CG 2 NE22 OXT1"},
    {"GLU", " N  1 CA 1 CB 2 CG 2 OXT1"},  // OE1, OE2: carboxylate
    {"GLY", " N  1 CA 2 OXT1"},
    {"HIS", " N  1 CA 1 CB 2 CD21 CE11 NE21 OXT1"},  // neutral, H on NE2
    {"ILE", " N  1 CA 1 CB 1 CG12 CG23 CD13 OXT1"},
    {"LEU", " N  1 CA 1 CB 2 CG 1 CD13 CD23 OXT1"},
    {"LYS", " N  1 CA 1 CB 2 CG 2 CD 2 CE 2 NZ 3 OXT1"},
    {"MET", " N  1 CA 1 CB 2 CG 2 CE 3 OXT1"},
    {"PHE", " N  1 CA 1 CB 2 CD11 CD21 CE11 CE21 CZ 1 OXT1"},
    {"PRO", " CA 1 CB 2 CG 2 CD 2 OXT1"},
    {"SER", " N  1 CA 1 CB 2 OG 1 OXT1"},
    {"THR", " N  1 CA 1 CB 1 OG11 CG23 OXT1"},
    {"TRP", " N  1 CA 1 CB 2 CD11 NE11 CE31 CZ21 CZ31 CH21 OXT1"},
    {"TYR", " N  1 CA 1 CB 2 CD11 CD21 CE11 CE21 OH 1 OXT1"},
    {"VAL", " N  1 CA 1 CB 1 CG13 CG23 OXT1"},
    // Selenomethionine, the common replacement of MET.
    {"MSE", " N  1 CA 1 CB 2 CG 2 CE 3 OXT1"},
    // Ribonucleotides under their one-letter names; the sugar atoms under their remediated
    // names (C5') and again under the older ones (C5*) that files before 2007 carry.
    {"  A", " C5'2 C4'1 C3'1 C2'1 O2'1 C1'1 C8 1 N6 2 C2 1 C5*2 C4*1 C3*1 C2*1 O2*1 C1*1"},
    {"  C", " C5'2 C4'1 C3'1 C2'1 O2'1 C1'1 C6 1 C5 1 N4 2 C5*2 C4*1 C3*1 C2*1 O2*1 C1*1"},
    {"  G", " C5'2 C4'1 C3'1 C2'1 O2'1 C1'1 C8 1 N1 1 N2 2 C5*2 C4*1 C3*1 C2*1 O2*1 C1*1"},
    {"  U", " C5'2 C4'1 C3'1 C2'1 O2'1 C1'1 C6 1 C5 1 N3 1 C5*2 C4*1 C3*1 C2*1 O2*1 C1*1"},
    // Deoxyribonucleotides under their two-letter names, and thymidine's old one-letter name;
    // thymine's methyl as C7 and under its old name C5M.
    {" DA", " C5'2 C4'1 C3'1 C2'2 C1'1 C8 1 N6 2 C2 1 C5*2 C4*1 C3*1 C2*2 C1*1"},
    {" DC", " C5'2 C4'1 C3'1 C2'2 C1'1 C6 1 C5 1 N4 2 C5*2 C4*1 C3*1 C2*2 C1*1"},
    {" DG", " C5'2 C4'1 C3'1 C2'2 C1'1 C8 1 N1 1 N2 2 C5*2 C4*1 C3*1 C2*2 C1*1"},
    {" DT", " C5'2 C4'1 C3'1 C2'2 C1'1 C6 1 N3 1 C7 3 C5M3 C5*2 C4*1 C3*1 C2*2 C1*1"},
    {"  T", " C5'2 C4'1 C3'1 C2'2 C1'1 C6 1 N3 1 C7 3 C5M3 C5*2 C4*1 C3*1 C2*2 C1*1"},
    // Guanosine triphosphate, free: O3' keeps its hydrogen, the phosphates none at pH 7.
    {"GTP", " C5'2 C4'1 C3'1 O3'1 C2'1 O2'1 C1'1 C8 1 N1 1 N2 2"},
    // Water.
    {"HOH", " O  2"},
    {"WAT", " O  2"},
    {"DOD", " O  2"},
    // Ions (no hydrogens).
    {" NA", "NA  0"},
    {"  K", " K  0"},
    {" LI", "LI  0"},
    {" MG", "MG  0"},
    {" CA", "CA  0"},
    {" SR", "SR  0"},
    {" MN", "MN  0"},
    {" FE", "FE  0"},
    {"FE2", "FE  0"},
    {" CO", "CO  0"},
    {" NI", "NI  0"},
    {" CU", "CU  0"},
    {" ZN", "ZN  0"},
    {" CD", "CD  0"},
    {" HG", "HG  0"},
    {" CL", "CL  0"},
    {" BR", "BR  0"},
    {"IOD", " I  0"},
    // Common hetero groups of crystallisation buffers.
    {"NH4", " N  4"},
    {"SO4", " S  0"},
    {"PO4", " P  0"},
    {"GOL", " C1 2 O1 1 C2 1 O2 1 C3 2 O3 1"},
    {"EDO", " C1 2 O1 1 C2 2 O2 1"},
    {"ACT", " CH33"},
}};

static_assert(rows.size() == 58, "row count of the residue dictionary");
static_assert(rows[7].entries[9] == '2', "GLY CA carries two hydrogens");

// Every row is a whole number of five-character entries ending in a digit 0–4.
constexpr bool well_formed() {
  for (const ResidueHydrogenRow& row : rows) {
    int n = 0;
    while (row.entries[n] != '\0') ++n;
    if (n == 0 || n % 5 != 0) return false;
    for (int j = 4; j < n; j += 5) {
      if (row.entries[j] < '0' || row.entries[j] > '4') return false;
    }
  }
  return true;
}
static_assert(well_formed(), "a dictionary row is not made of five-character entries");

}  // namespace

std::span<const ResidueHydrogenRow> residue_hydrogen_table() { return rows; }

}  // namespace pelmo
