// Record selection and typing of PDB atoms: a table of small models, each with the types the
// reader must give, and the stops on unreadable records.
#include "sasdata/atom_records.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// A record with the atom name exactly as in columns 13-16 and the residue as in 18-20.
std::string rec(const char* name, const char* residue, int number, double x = 1, double y = 2,
                double z = 3, char alternate = ' ', char chain = 'A',
                const char* kind = "ATOM  ") {
  // Room for 80 columns and the terminating null; the format below fills 66 of them when every
  // number fits its field.
  char line[81];
  // Name and residue are both padded and cut to their width, so a short argument cannot shift the
  // later columns. Counted from 0, x, y and z start at 30, 38 and 46 and the B factor at 60, which
  // the tests of damaged records rely on.
  std::snprintf(line, sizeof line, "%-6s%5d %-4.4s%c%-3.3s %c%4d    %8.3f%8.3f%8.3f  1.00 10.00",
                kind, 1, name, alternate, residue, chain, number, x, y, z);
  return line;
}

// One model with its expected typing. The members after why have defaults, so a row states only
// the options in which it differs from a plain X-ray reading.
struct TypingCase {
  std::vector<std::string> records;
  std::vector<int> types;  // of the accepted atoms, in order
  std::vector<bool> dummy;  // when given, the dummy-residue flags
  const char* why;
  Radiation radiation = Radiation::xray;
  bool explicit_hydrogens = false;
  bool nucleic = false;
};

// The model file of the running test.
std::string typing_path() {
  // The test name in the path keeps tests that run at the same time from overwriting each other's
  // model. It is available only while a test runs, and the stop messages are compared with this
  // same path.
  return ::testing::TempDir() + "/" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_typing.pdb";
}

// Writes the records to a file, reads them through unit 31 until the reader reports the end, and
// hands back the atoms with the console text and the totals. If the reader throws, the close at
// the end is skipped and the caller has to close unit 31.
std::vector<TypedAtom> read_all(const TypingCase& c, std::string& log, ResidueCounts& counts,
                                int& unknown) {
  const std::string path = typing_path();
  testing::write_file(path, c.records);
  testing::open_for_reading(31, path);
  AtomReadingSetup setup;
  setup.radiation = c.radiation;
  setup.explicit_hydrogens = c.explicit_hydrogens;
  setup.nucleic = c.nucleic;
  setup.chains = "AB";
  setup.log_unit = console_output_unit;
  std::vector<TypedAtom> atoms;
  // The reader is created inside the capture so that anything it writes, from construction on,
  // lands in log. It is gone when the lambda returns, so its totals are copied out here, after the
  // last record has been read.
  log = testing::console_text_of([&] {
    AtomRecordReader reader(31, setup);
    TypedAtom atom;
    while (reader.next(atom)) atoms.push_back(atom);
    counts = reader.residues();
    unknown = reader.unknown_atoms();
  });
  close_unit(31);
  return atoms;
}

// Many rows set nearly equal records side by side so that one detail decides the type: the same CA
// gives 2 or 16 depending on its starting column, and C2* gives 3 or 2 depending on whether O2* is
// present and the nucleic option is set.
TEST(AtomRecordReader, TypesAndSelection) {
  const std::vector<TypingCase> cases = {
      {{rec(" CA ", "ALA", 1), rec("CA  ", " CA", 2, 1, 2, 3, ' ', 'A', "HETATM")},
       {2, 16},
       {},
       "CA from column 14 is carbon (CH with its hydrogen), from column 13 calcium"},
      {{rec(" F  ", "UNK", 1), rec("FE  ", "HEM", 2), rec("NA  ", " NA", 3), rec("HG  ", " HG", 4)},
       {38, 14, 31, 32},
       {},
       "F, FE, NA and HG"},
      {{rec(" H  ", "UNK", 1), rec("1H  ", "UNK", 1), rec("HG11", "UNK", 1)},
       {51, 51, 51},
       {},
       "explicit hydrogens: H, 1H and HG11 from column 13 are hydrogen",
       Radiation::xray,
       true},
      {{rec(" N  ", "ALA", 1), rec(" HB2", "ALA", 1), rec("HB21", "ALA", 1), rec(" CB ", "ALA", 1)},
       {21, 4},
       {},
       "default mode: hydrogen records never reach the typing; peptide N, CB as CH3"},
      {{rec(" OG ", "SER", 1, 1, 2, 3, 'A'), rec(" OG ", "SER", 1, 1, 2, 3, 'B'),
        rec(" CB ", "SER", 1)},
       {10, 3},
       {},
       "only the first alternate location is read"},
      {{rec(" O  ", "HOH", 1), rec(" O  ", "WAT", 2), rec(" OH ", "TYR", 3)},
       {10},
       {},
       "waters are skipped"},
      {{rec(" CA ", "GLY", 1), rec(" CA ", "GLY", 2), rec(" CA ", "GLY", 3), rec(" N  ", "ALA", 4),
        rec(" CA ", "ALA", 4, 4, 5, 6), rec(" C  ", "ALA", 4)},
       {3, 3, 3, 21, 2, 1},
       {true, true, true, false, false, false},
       "C-alpha records in a row are dummy residues, the last of the run too; one followed by "
       "its C is a carbon"},
      {{rec(" N  ", "LYS", 0), rec(" NZ ", "LYS", 0)},
       {21, 8},
       {},
       "a first residue numbered 0 still gets its hydrogens"},
      {{rec(" C2*", "  A", 1), rec(" C1*", "  A", 1)},
       {3, 2},
       {},
       "DNA (no O2*): C2* is CH2"},
      {{rec(" C2*", "  A", 1), rec(" O2*", "  A", 1)},
       {2, 10},
       {},
       "RNA: C2* keeps its dictionary type",
       Radiation::xray,
       false,
       true},
      {{rec(" C2'", "DA ", 1)}, {3}, {}, "a residue name ending in a blank is right-aligned"},
      {{rec(" QQ ", "ALA", 1)}, {9}, {}, "an unknown atom is typed as oxygen"},
      {{rec(" N  ", "HIS", 1), rec(" ND1", "HIS", 1), rec(" NE2", "HIS", 1), rec(" D  ", "UNK", 2)},
       {21, 5, 20, 52},
       {},
       "neutrons: the HIS ring NH is type 20, its first N type 21; D is deuterium",
       Radiation::neutron},
  };
  for (const TypingCase& c : cases) {
    std::string log;
    ResidueCounts counts;
    int unknown = 0;
    const std::vector<TypedAtom> atoms = read_all(c, log, counts, unknown);
    // Comparing whole lists checks selection as well as typing: a skipped record makes the list
    // shorter, as in the hydrogen row, where four records must leave only {21, 4}.
    std::vector<int> types;
    for (const TypedAtom& a : atoms) types.push_back(a.type);
    EXPECT_EQ(types, c.types) << c.why;
    // An empty list means the row makes no claim about dummy flags, not that it expects none.
    if (!c.dummy.empty()) {
      std::vector<bool> dummy;
      for (const TypedAtom& a : atoms) dummy.push_back(a.dummy_residue);
      EXPECT_EQ(dummy, c.dummy) << c.why;
    }
  }
}

// Reads one mixed model twice, first for X-rays and then for neutrons, to check the totals, the
// warning text and the chain numbers.
TEST(AtomRecordReader, CountsChainsAndWarnings) {
  TypingCase model{{rec(" N  ", "ALA", 1), rec(" CA ", "ALA", 1, 2, 2, 2, ' ', 'B'),
                    rec(" QQ ", "ALA", 1), rec(" N  ", "GLY", 2), rec(" P  ", "  U", 3),
                    rec(" CA ", "GLY", 4), rec(" CA ", "GLY", 5)},
                   {}, {}, "", Radiation::xray};
  std::string log;
  ResidueCounts counts;
  int unknown = 0;
  read_all(model, log, counts, unknown);
  // The two C-alpha records of GLY 4 and 5 end the model as a run and count as dummy residues, not
  // as amino acids, which leaves ALA 1 and GLY 2. The C-alpha of chain B is no dummy, since
  // another atom of its residue number follows.
  EXPECT_EQ(counts.amino_acids, 2);
  EXPECT_EQ(counts.nucleotides, 1);
  EXPECT_EQ(counts.dummy, 2);
  EXPECT_EQ(unknown, 1);
  // The first 26 characters run from the record kind to the residue number, so the coordinates are
  // not quoted. Full equality also shows that the QQ atom is the only one to cause output.
  EXPECT_EQ(log, "Warning: unknown GROUP/ATOM   in line >" + rec(" QQ ", "ALA", 1).substr(0, 26) +
                     "\n");
  model.radiation = Radiation::neutron;
  // The second pass overwrites log, counts and unknown, so the totals checked below belong to the
  // neutron reading alone.
  const std::vector<TypedAtom> atoms = read_all(model, log, counts, unknown);
  EXPECT_EQ(atoms[0].chain, 1);
  EXPECT_EQ(atoms[1].chain, 2);
  EXPECT_EQ(counts.dummy, 0);  // no dummy residues for neutrons
}

TEST(AtomRecordReader, UnreadableFieldsStop) {
  std::string bad_xyz = rec(" N  ", "ALA", 1);
  // Offset 38 is the start of the y field, which turns from three blanks and 2.000 into a.b2.000.
  bad_xyz.replace(38, 3, "a.b");
  std::string bad_b = rec(" N  ", "ALA", 1);
  // Offset 62 lies inside the B factor, so 10.00 becomes 1?.?0 while the coordinates stay
  // readable.
  bad_b.replace(62, 3, "?.?");
  struct Case {
    std::string record;
    std::string expected;
  };
  // Both messages quote the record only up to column 54, the end of z, so the damaged B factor
  // itself does not appear in its own message.
  const std::vector<Case> cases = {
      {bad_xyz, "\n Error reading (X,Y,Z) in string :\n\n " + bad_xyz.substr(0, 54) +
                    "\n\n in file " + typing_path()},
      {bad_b, " Error reading Bfactor\n Error reading string :\n\n " + bad_b.substr(0, 54) +
                  "\n\n in file " + typing_path()},
  };
  for (const Case& c : cases) {
    std::string log;
    ResidueCounts counts;
    int unknown = 0;
    try {
      read_all(TypingCase{{c.record}, {}, {}, ""}, log, counts, unknown);
      ADD_FAILURE() << "no stop for " << c.record;
    } catch (const Failure& failure) {
      // The throw left read_all before its own close, so the unit is released here for the next
      // case.
      close_unit(31);
      EXPECT_EQ(std::string(failure.what()), c.expected);
    }
  }
}

}  // namespace
}  // namespace pelmo
