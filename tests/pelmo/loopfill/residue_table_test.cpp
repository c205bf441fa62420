// loopfill's residue table and its PDB-style sequence reader: names matched in columns 18–20,
// a header line taken as a residue, short files.
#include "residue_table.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "failure_text.hpp"

namespace pelmo::loopfill {
namespace {

// A residue line of a PDB file: the name in columns 18–20.
std::string residue_line(const char* name, int number) {
  std::string line = "ATOM  " + std::string(5 - std::to_string(number).size(), ' ') +
                     std::to_string(number) + "  CA  " + name + " A";
  return line + std::string(60, ' ').substr(0, 60) + "\n";
}

TEST(ResidueTable, ClassesAndSideChains) {
  struct Row {
    int type;
    const char* name;
    int residue_class;
    float cb;
    float radius;
  };
  // The table's rows at its ends, its one neutral residue and glycine.
  const Row rows[] = {{0, "WAT", 0, 0.0f, 0.0f},   {1, "ALA", -1, 1.53f, 1.76f},
                      {8, "GLY", -1, 0.0f, 0.0f},  {11, "LEU", 1, 2.61f, 2.60f},
                      {19, "TYR", 0, 3.76f, 2.88f}, {20, "VAL", 1, 1.97f, 2.38f}};
  for (const Row& r : rows) {
    EXPECT_EQ(residue_name(r.type), r.name);
    EXPECT_EQ(residue_class(r.type), r.residue_class) << r.name;
    EXPECT_EQ(cb_distance(r.type), static_cast<double>(r.cb)) << r.name;
    EXPECT_EQ(side_chain_radius(r.type), static_cast<double>(r.radius)) << r.name;
  }
  int hydrophobic = 0;
  for (int t = 1; t < residue_types; ++t) hydrophobic += residue_class(t) == 1;
  EXPECT_EQ(hydrophobic, 7);  // C, I, L, M, F, W, V
}

TEST(ResidueTable, PdbStyleSequence) {
  {
    std::ofstream file("sequence_records.pdb", std::ios::binary);
    file << residue_line("LYS", 1) << residue_line("VAL", 2) << residue_line("PHE", 3);
  }
  std::vector<int> types;
  EXPECT_EQ(read_pdb_sequence("sequence_records.pdb", 3, types), 0);
  EXPECT_EQ(types, (std::vector<int>{12, 20, 14}));
  EXPECT_EQ(read_pdb_sequence("sequence_records.pdb", 2, types), 0);
  EXPECT_EQ(types, (std::vector<int>{12, 20}));
  // Short: the question is asked again.
  EXPECT_EQ(read_pdb_sequence("sequence_records.pdb", 4, types), 1);
  EXPECT_EQ(read_pdb_sequence("no_such_sequence.pdb", 1, types), 1);
  // A header line is a residue of the file, and no residue name.
  {
    std::ofstream file("sequence_records.pdb", std::ios::binary);
    file << residue_line("LYS", 1) << "REMARK   written by hand\n" << residue_line("VAL", 2);
  }
  EXPECT_EQ(testing::failure_of([&] { read_pdb_sequence("sequence_records.pdb", 3, types); }),
            "  Unknown residue, string no.           2 by ");
  std::remove("sequence_records.pdb");
}

}  // namespace
}  // namespace pelmo::loopfill
