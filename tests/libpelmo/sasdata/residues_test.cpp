// Residue data: the hydrogen dictionary's rows of the suite and of the chemistry of the
// residues, and one-letter sequences with unknown letters and short files, and the strict
// reader for a wanted count.
#include "sasdata/residues.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

TEST(HyData, DictionaryRows) {
  struct Row {
    const char* residue;
    std::vector<std::string> names;
    std::vector<int> counts;
  };
  const Row rows[] = {
      {"GLY", {" N  ", " CA ", " OXT"}, {1, 2, 1}},
      {"ALA", {" N  ", " CA ", " CB ", " OXT"}, {1, 1, 3, 1}},
      {"SER", {" N  ", " CA ", " CB ", " OG ", " OXT"}, {1, 1, 2, 1, 1}},
      {"HOH", {" O  "}, {2}},
      {"PRO", {" CA ", " CB ", " CG ", " CD ", " OXT"}, {1, 2, 2, 2, 1}},
      {" DT",
       {" C5'", " C4'", " C3'", " C2'", " C1'", " C6 ", " N3 ", " C7 ", " C5M", " C5*", " C4*",
        " C3*", " C2*", " C1*"},
       {2, 1, 1, 2, 1, 1, 1, 3, 3, 2, 1, 1, 2, 1}},
      {" NA", {"NA  "}, {0}},
      // Side chains as at pH 7: carboxylates without hydrogen, neutral histidine on Nε2.
      {"ASP", {" N  ", " CA ", " CB ", " OXT"}, {1, 1, 2, 1}},
      {"GLU", {" N  ", " CA ", " CB ", " CG ", " OXT"}, {1, 1, 2, 2, 1}},
      {"HIS", {" N  ", " CA ", " CB ", " CD2", " CE1", " NE2", " OXT"}, {1, 1, 2, 1, 1, 1, 1}},
      {"XYZ", {}, {}},
  };
  for (const Row& r : rows) {
    int count = -1;
    std::vector<std::string> names;
    std::vector<int> counts;
    hydata(r.residue, count, names, counts);
    EXPECT_EQ(count, static_cast<int>(r.names.size())) << r.residue;
    EXPECT_EQ(names, r.names) << r.residue;
    EXPECT_EQ(counts, r.counts) << r.residue;
  }
  // Total hydrogens of each amino acid's main species at pH 7 (the zwitterion, with ASP⁻,
  // GLU⁻, LYS⁺, ARG⁺ and neutral HIS; side-chain pKa values of Lehninger's Principles of
  // Biochemistry, table 3-1) equal the table's sum plus one: the table gives N one and OXT one
  // hydrogen, the zwitterion has three on N and none on OXT.
  struct Formula {
    const char* residue;
    int hydrogens;
  };
  for (Formula f : {Formula{"ALA", 7},
                    {"ARG", 15},
                    {"ASN", 8},
                    {"ASP", 6},
                    {"CYS", 7},
                    {"GLN", 10},
                    {"GLU", 8},
                    {"HIS", 9},
                    {"GLY", 5},
                    {"ILE", 13},
                    {"LEU", 13},
                    {"LYS", 15},
                    {"MET", 11},
                    {"PHE", 11},
                    {"PRO", 9},
                    {"SER", 7},
                    {"THR", 9},
                    {"TRP", 12},
                    {"TYR", 11},
                    {"VAL", 11}}) {
    int count = 0, total = 0;
    std::vector<std::string> names;
    std::vector<int> counts;
    hydata(f.residue, count, names, counts);
    for (int c : counts) total += c;
    EXPECT_EQ(total + 1, f.hydrogens) << f.residue;
  }
}

TEST(HyData, NucleotideNamesOldAndNew) {
  // The scattering programs match atom names one by one and read the old naming (" C2*",
  // " O2*", thymine's " C5M") as well as the remediated one (" C2'", " C7 "): each form finds
  // its own entry. GTP, counted among the nucleotides, is a free nucleoside triphosphate (O3'
  // carries its hydrogen, the phosphates none at pH 7).
  struct Row {
    const char* residue;
    const char* atom;
    int hydrogens;
  };
  for (Row r : {Row{"  A", " C2'", 1}, {"  A", " C2*", 1}, {"  A", " O2*", 1}, {"  A", " C5*", 2},
                {"  U", " C1*", 1}, {"  T", " C2*", 2}, {"  T", " C5M", 3}, {"  T", " C7 ", 3},
                {" DA", " C2*", 2}, {" DT", " C5M", 3}, {"GTP", " O3'", 1}, {"GTP", " N2 ", 2},
                {"GTP", " C8 ", 1}, {"GTP", " O2'", 1}}) {
    int count = 0;
    std::vector<std::string> names;
    std::vector<int> counts;
    hydata(r.residue, count, names, counts);
    int found = -1;
    for (int j = 0; j < count; ++j) {
      if (names[j] == r.atom) {
        EXPECT_EQ(found, -1) << r.residue << r.atom << " listed twice";
        found = counts[j];
      }
    }
    EXPECT_EQ(found, r.hydrogens) << r.residue << r.atom;
  }
}

TEST(InvSeq, LettersUnknownsAndShortFiles) {
  std::vector<int> codes;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    EXPECT_EQ(invseq(std::string(PELMO_TEST_DATA_DIR) + "/lower.seq", 4, codes), 1);
  }
  EXPECT_EQ(codes, (std::vector<int>{1, 5, 4, 19}));
  EXPECT_EQ(out.str(),
            " INVSEQ --E- Unknown residue encountered: X\n"
            " WARNING: TYR assumed for unknown residue type \n");
  std::ostringstream out2;
  {
    ConsoleRedirect redirect(in, out2);
    EXPECT_EQ(invseq(std::string(PELMO_TEST_DATA_DIR) + "/short.seq", 15, codes), 3);
  }
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 19, 19}));
  EXPECT_EQ(out2.str().find(" INVSEQ --E- End of file during read \n"), 0u);
  std::ostringstream out3;
  {
    ConsoleRedirect redirect(in, out3);
    EXPECT_EQ(invseq("no_such.seq", 3, codes), -1);
  }
  EXPECT_EQ(out3.str(), " INVSEQ --E- Error opening/reading file no_such.seq\n");
}

TEST(InvSeq1, WantedCountAcrossLinesShortFilesAndUnknownLetters) {
  struct Case {
    const char* text;
    int wanted;
    int status;
    std::vector<int> codes;
    const char* screen;
    const char* where;
  };
  const std::string fifty(50, 'G');
  const std::string hundred = fifty + "\n" + fifty + "\n";
  const Case cases[] = {
      {"AR N\n\n  DC\nQE\n", 5, 0, {1, 2, 3, 4, 5}, "", "lines joined, blanks skipped"},
      {"ARNDCQEGHI\n", 3, 0, {1, 2, 3}, "", "letters beyond the wanted count ignored"},
      {"ARND\n", 6, 1, {}, " INVSEQ --E- Error opening/reading file invseq1.seq\n",
       "the file ends first"},
      {hundred.c_str(), 100, 0, std::vector<int>(100, 8), "", "two units of 50 (P2)"},
      {"GGGGG\n", 10, 1, {}, " INVSEQ --E- Error opening/reading file invseq1.seq\n",
       "one unit's letters for two units"},
  };
  std::istringstream in;
  for (const Case& c : cases) {
    std::ofstream("invseq1.seq", std::ios::binary) << c.text;
    std::ostringstream out;
    std::vector<int> codes;
    int status = -1;
    {
      ConsoleRedirect redirect(in, out);
      status = invseq1("invseq1.seq", c.wanted, codes);
    }
    EXPECT_EQ(status, c.status) << c.where;
    if (c.status == 0) {
      EXPECT_EQ(codes, c.codes) << c.where;
    }
    EXPECT_EQ(out.str(), c.screen) << c.where;
  }
  std::ostringstream out;
  std::vector<int> codes;
  {
    ConsoleRedirect redirect(in, out);
    EXPECT_EQ(invseq1("no_such_invseq1.seq", 3, codes), 1);
  }
  EXPECT_EQ(out.str(), " INVSEQ --E- Error opening/reading file no_such_invseq1.seq\n");
  // Lower-case letters are not residues: the run stops.
  std::ofstream("invseq1.seq", std::ios::binary) << "ACDef\n";
  try {
    invseq1("invseq1.seq", 5, codes);
    ADD_FAILURE() << "no stop";
  } catch (const Failure& stop) {
    EXPECT_EQ(std::string(stop.what()), " INVSEQ --E- Unknown residue encountered" "e");
  }
  std::remove("invseq1.seq");
}

}  // namespace
}  // namespace pelmo
