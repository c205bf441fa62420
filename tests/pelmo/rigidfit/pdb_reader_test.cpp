// The library's PDB reader as rigidfit calls it ("ALL", the subunit's capacity, centre,
// coordinates and names; written back with occupancy 1.0 and B 20.0), through file round trips
// of small models: the skipped records, the atom limit and the centre, several models as one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rigid_fixtures.hpp"
#include "rigid_model.hpp"
#include "sasdata/pdb_io.hpp"
#include "sys/failure.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo::rigidfit {
namespace {

constexpr int unit = 31;

std::string atom_line(const char* record, int serial, const char* name, const char* residue,
                      double x, double y, double z) {
  return format_text("(A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3,2F6.2)",
                     {record, serial, name, residue, "A", serial, x, y, z, 1.0, 15.0});
}

struct Read {
  int status = 0;
  AtomList atoms;
  std::string screen;
  std::string failure;
};

Read read_model(const std::string& text, int capacity, bool centre) {
  const std::string path = "reader_" + std::to_string(::getpid()) + ".pdb";
  std::ofstream(path) << text;
  Read r;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    open_unit(unit, path);
    PdbFields fields;
    fields.centre = centre;
    fields.coordinates = true;
    fields.labels = true;
    try {
      r.status = loapdb("READ", unit, capacity, "ALL", fields, r.atoms);
    } catch (const Failure& f) {
      r.failure = f.what();
    }
    close_unit(unit);
  }
  r.screen = out.str();
  std::remove(path.c_str());
  return r;
}

std::string atoms_text(int count, double z0 = 0) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += atom_line("ATOM  ", i, " CA ", "ALA", i, 2.0 * i, z0) + "\n";
  }
  return text;
}

TEST(RigidPdbReader, SkippedRecordsAndEmptyModels) {
  const std::string no_atoms = " LOAPDB -E- : Wrong PDB file. Contains no specified atoms";
  EXPECT_EQ(read_model("HEADER    NOTHING\nEND\n", max_subunit_atoms, true).failure, no_atoms);
  // Hydrogens (H in column 13 or 14) and waters (HOH, WAT) are never atoms of a subunit.
  const std::string only_h_and_water = atom_line("ATOM  ", 1, " H  ", "ALA", 0, 0, 0) + "\n" +
                                        atom_line("ATOM  ", 2, "HG1 ", "THR", 0, 0, 0) + "\n" +
                                        atom_line("HETATM", 3, " O  ", "HOH", 0, 0, 0) + "\n" +
                                        atom_line("HETATM", 4, " O  ", "WAT", 0, 0, 0) + "\n";
  EXPECT_EQ(read_model(only_h_and_water, max_subunit_atoms, true).failure, no_atoms);
  // Several models and their TER, ENDMDL, END records read as one list.
  const std::string two_models = "MODEL        1\n" + atoms_text(3) + "TER\nENDMDL\nMODEL        2\n" +
                                 atoms_text(2, 10.0) + "ENDMDL\nEND\n";
  const Read r = read_model(two_models, max_subunit_atoms, true);
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.atoms.count, 5);
  EXPECT_EQ(r.status, pdb_complete);
  EXPECT_NEAR(r.atoms.centre[2], 4.0, 1e-12);
}

TEST(RigidPdbReader, LimitAndCentre) {
  // 150 atoms with the limit 100 and the centre wanted: 100 read, the warning, the centre of
  // those 100 (x = 1..100: 50.5).
  const Read cut = read_model(atoms_text(150), 100, true);
  EXPECT_EQ(cut.status, pdb_truncated);
  EXPECT_EQ(cut.atoms.count, 100);
  EXPECT_NEAR(cut.atoms.centre[0], 50.5, 1e-12);
  EXPECT_EQ(cut.screen, " LOAPDB -W- : input truncated,         100   atoms were read\n");
  // Exactly 100: the library reports the list as complete (no atom was left out), where the
  // rigid-body reader warned; rigidfit refuses a subunit only when atoms were left out.
  const Read exact = read_model(atoms_text(100), 100, true);
  EXPECT_EQ(exact.status, pdb_complete);
  EXPECT_EQ(exact.screen, "");
  // No centre and no limit: the whole file.
  const Read all = read_model(atoms_text(150), -1, false);
  EXPECT_EQ(all.atoms.count, 150);
  EXPECT_EQ(all.status, pdb_complete);
}

TEST(RigidPdbReader, HetatmWrittenBackAsAtomRenumbered) {
  const std::string text = atom_line("ATOM  ", 7, " CA ", "ALA", 1, 2, 3) + "\n" +
                           atom_line("HETATM", 9, " C1 ", "NAG", -4.5, 0.25, 12) + "\n";
  Read r = read_model(text, max_subunit_atoms, true);
  ASSERT_EQ(r.atoms.count, 2);
  r.atoms.occupancy.assign(2, 1.0);
  r.atoms.b_factor.assign(2, 20.0);
  const std::string path = "written_" + std::to_string(::getpid()) + ".pdb";
  open_unit(unit, path);
  PdbFields fields;
  fields.coordinates = fields.labels = fields.occupancy = fields.b_factor = true;
  loapdb("WRITE", unit, -1, "ALL", fields, r.atoms);
  close_unit(unit);
  EXPECT_EQ(testing::text_of(path),
            "ATOM      1  CA  ALA A   7       1.000   2.000   3.000  1.00 20.00\n"
            "ATOM      2  C1  NAG A   9      -4.500   0.250  12.000  1.00 20.00\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace pelmo::rigidfit
