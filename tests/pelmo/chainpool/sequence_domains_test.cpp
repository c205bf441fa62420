// The sequence reader and the rigid domains: codes from letters in any case and layout, the
// domains found on the sequence in order, and the refusals of input the program cannot hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sequence_domains.hpp"
#include "console_capture.hpp"  // for run_with_answers
#include "failure_text.hpp"  // for failure_of
#include "text_files.hpp"    // for write_text

namespace pelmo::chainpool {
namespace {

using testing::failure_of;
using testing::write_text;

// One ATOM record in the PDB columns: name in 13-16, residue name 18-20, x, y, z in 31-54.
std::string atom(int serial, const char* name, const char* residue, int number, double x,
                 double y, double z) {
  char line[100];
  std::snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00",
                serial, name, residue, number, x, y, z);
  return line;
}

TEST(Sequence, LettersInAnyCaseAndLayout) {
  write_text("one.seq", "mkv\n");
  write_text("three.seq", "M\n K \nV  \n");
  const ChainResidues one = read_sequence("one.seq");
  const ChainResidues three = read_sequence("three.seq");
  EXPECT_EQ(one.code, (std::vector<int>{13, 12, 20}));
  EXPECT_EQ(three.code, one.code);
  EXPECT_EQ(three.state, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(three.xyz.size(), 9u);
}

TEST(Sequence, RefusesFilesWithoutResiduesOrWithTooMany) {
  write_text("blank.seq", "   \n\n");
  write_text("long.seq", std::string(max_residues + 1, 'A') + "\n");
  write_text("full.seq", std::string(max_residues, 'G') + "\n");
  EXPECT_EQ(failure_of([] { read_sequence("blank.seq"); }),
            std::string(no_residue_text) + "blank.seq");
  EXPECT_EQ(failure_of([] { read_sequence("long.seq"); }),
            std::string(too_many_residues_text) + "long.seq");
  EXPECT_EQ(read_sequence("full.seq").count(), max_residues);
  // Reading ends past the limit: a fault further on is not reached.
  write_text("long_bad.seq", std::string(max_residues + 1, 'A') + "\n>header\n");
  EXPECT_EQ(failure_of([] { read_sequence("long_bad.seq"); }),
            std::string(too_many_residues_text) + "long_bad.seq");
  write_text("fasta.seq", ">header\nMKV\n");
  EXPECT_EQ(failure_of([] { read_sequence("fasta.seq"); }).rfind(" INVSEQ --E- Unknown residue", 0), 0u);
}

TEST(Domains, AreFoundOnTheSequenceInOrder) {
  write_text("p.seq", "GAVMKGAV\n");
  // Side chains and HETATM records travel with the domain but are no residues.
  write_text("gav.pdb", atom(1, "N", "GLY", 1, 0.5, 0, 0) + "\n" + atom(2, "CA", "GLY", 1, 1, 2, 3) +
                            "\n" + atom(3, "CA", "ALA", 2, 4, 5, 6) + "\n" +
                            atom(4, "CB", "ALA", 2, 4.5, 5, 6) + "\nHETATM    5  O   HOH A   9"
                            "      1.000   1.000   1.000\n" + atom(6, "CA", "VAL", 3, 7, 8, 9) + "\n");
  ChainResidues residues = read_sequence("p.seq");
  const RigidDomain first = read_domain("gav.pdb", 1, 0, residues);
  const RigidDomain second = read_domain("gav.pdb", 2, first.end, residues);
  EXPECT_EQ(first.start, 1);
  EXPECT_EQ(first.end, 3);
  EXPECT_EQ(second.start, 6);
  EXPECT_EQ(second.end, 8);
  EXPECT_EQ(first.atom_lines.size(), 5u);
  EXPECT_EQ(first.atom_lines[0].size(), atom_line_width);
  EXPECT_EQ(first.atom_xyz[3], 1.0);
  EXPECT_EQ(residues.state, (std::vector<int>{3, 3, 3, 0, 0, 3, 3, 3}));
  EXPECT_EQ(residues.domain, (std::vector<int>{1, 1, 1, 0, 0, 2, 2, 2}));
  EXPECT_EQ(std::vector<double>(residues.xyz.begin() + 15, residues.xyz.end()),
            (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(residues.reference, residues.xyz);
  // With no Cα the domain occupies no residue, behind the search start.
  write_text("empty.pdb", "");
  const RigidDomain none = read_domain("empty.pdb", 3, 4, residues);
  EXPECT_EQ(none.start, 5);
  EXPECT_EQ(none.end, 4);
}

TEST(Domains, RefuseWhatTheyCannotReadOrPlace) {
  write_text("p.seq", "GAV\n");
  std::string many;
  for (int i = 0; i <= max_domain_atoms; ++i) many += atom(i % 99999, "N", "GLY", 1, 0, 0, 0) + "\n";
  write_text("many.pdb", many);
  std::string bad = atom(1, "CA", "GLY", 1, 1, 2, 3);
  bad.replace(38, 8, "  abc.de");
  write_text("bad.pdb", bad + "\n");
  write_text("odd.pdb", atom(1, "CA", "GLY", 1, 1, 2, 3) + "\n" + atom(2, "CA", "XYZ", 2, 1, 2, 3) + "\n");
  write_text("late.pdb", atom(1, "CA", "ALA", 1, 1, 2, 3) + "\n");
  struct Case {
    const char* file;
    int search_start;
    std::string stop;
  } const cases[] = {
      {"many.pdb", 0, std::string(too_many_atoms_text) + "many.pdb"},
      {"bad.pdb", 0, std::string(bad_coordinate_text) + "bad.pdb"},
      {"odd.pdb", 0, std::string(unknown_residue_text) + "1 XYZ"},
      {"late.pdb", 2, alignment_failed_text},
  };
  for (const Case& c : cases) {
    ChainResidues residues = read_sequence("p.seq");
    EXPECT_EQ(failure_of([&] { read_domain(c.file, 1, c.search_start, residues); }), c.stop) << c.file;
  }
}

// A domain file that cannot be opened is asked for again, in a name field of 60 characters
// whatever the length of the first name.
TEST(Domains, AMissingFileIsAskedForAgain) {
  write_text("mkv.seq", "MKV\n");
  const std::string longer = "a_domain_file_with_a_longer_name.pdb";
  write_text(longer, atom(1, "CA", "MET", 1, 0, 0, 0) + "\n");
  ChainResidues residues = read_sequence("mkv.seq");
  RigidDomain domain;
  const auto run = testing::run_with_answers(longer + "\n", [&] {
    domain = read_domain("x.pdb", 1, 0, residues);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(domain.file_name, longer);
  EXPECT_EQ(domain.start, 1);
  EXPECT_EQ(run.screen.find("too long"), std::string::npos) << run.screen;
}

TEST(Domains, CountIsZeroToTen) {
  for (int count : {0, 1, 10}) EXPECT_NO_THROW(check_domain_count(count)) << count;
  for (int count : {-1, 11}) {
    EXPECT_EQ(failure_of([count] { check_domain_count(count); }),
              std::string(bad_domain_count_text) + std::to_string(count));
  }
}

}  // namespace
}  // namespace pelmo::chainpool
