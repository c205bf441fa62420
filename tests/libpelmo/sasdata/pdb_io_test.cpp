// Atomic models: the reader's filters and fields on a small hand-made PDB file, the exact
// capacity edge, records written and read back, the fatal messages, and center's counts.
#include "sasdata/pdb_io.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sys/failure.hpp"
#include "sys/number_text.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

const std::string tripeptide = std::string(PELMO_TEST_DATA_DIR) + "/tripeptide.pdb";
constexpr int pdb_unit = 31;

void open_for_reading(const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  ASSERT_EQ(open_unit(pdb_unit, path, spec), 0);
}

struct Capture {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect{in, out};
};

int read_file(const std::string& path, int capacity, std::string_view selection,
              const PdbFields& fields, AtomList& atoms) {
  open_for_reading(path);
  const int status = loapdb("READ", pdb_unit, capacity, selection, fields, atoms);
  close_unit(pdb_unit);
  return status;
}

TEST(LoaPdb, SelectionsAndFields) {
  struct Row {
    const char* selection;
    int count;
  };
  // 18 atoms after dropping two waters and two hydrogens; "CA" keeps the α-carbons, not the
  // calcium ion, whose name starts in column 13.
  for (Row r : {Row{"", 18}, {"ALL", 18}, {"CA", 3}, {"OXT", 1}}) {
    AtomList atoms;
    PdbFields fields;
    fields.labels = fields.occupancy = fields.b_factor = fields.centre = true;
    Capture capture;
    EXPECT_EQ(read_file(tripeptide, -1, r.selection, fields, atoms), pdb_complete);
    EXPECT_EQ(atoms.count, r.count) << r.selection;
    EXPECT_EQ(atoms.xyz.size(), 3u * r.count);
    EXPECT_EQ(capture.out.str(), "");
  }
  AtomList atoms;
  PdbFields fields;
  fields.labels = fields.occupancy = fields.b_factor = true;
  read_file(tripeptide, -1, "CA", fields, atoms);
  EXPECT_EQ(atoms.labels[1], "  CA  GLY A   2 ");
  EXPECT_EQ(atoms.xyz[3], 3.0);
  EXPECT_EQ(atoms.occupancy[2], 1.0);
  EXPECT_EQ(atoms.b_factor[2], 20.0);
  // Checksum: the character codes of columns 14–20 ("CA  ALA", "CA  GLY", "CA  SER").
  long long expected = 0;
  for (std::string s : {"CA  ALA", "CA  GLY", "CA  SER"}) {
    for (char c : s) expected += c;
  }
  EXPECT_EQ(atoms.checksum, expected);
}

TEST(LoaPdb, CapacityEdgeAndCentre) {
  struct Row {
    int capacity, count, status;
    bool warned;
  };
  // Exactly the capacity is complete; one fewer is truncated after the last stored atom.
  for (Row r : {Row{18, 18, pdb_complete, false},
                {17, 17, pdb_truncated, true},
                {40, 18, pdb_complete, false}}) {
    AtomList atoms;
    PdbFields fields;
    fields.centre = true;
    Capture capture;
    EXPECT_EQ(read_file(tripeptide, r.capacity, "", fields, atoms), r.status);
    EXPECT_EQ(atoms.count, r.count);
    EXPECT_EQ(capture.out.str().find(" LOAPDB -W- : input truncated,") == 0, r.warned)
        << capture.out.str();
  }
  AtomList atoms;
  PdbFields fields;
  fields.centre = true;
  fields.coordinates = false;
  read_file(tripeptide, -1, "CA", fields, atoms);
  EXPECT_TRUE(atoms.xyz.empty());
  EXPECT_NEAR(atoms.centre[0], (0.0 + 3.0 + 6.3) / 3, 1e-12);
  EXPECT_NEAR(atoms.centre[2], (0.5 + 3.0 + 4.1) / 3, 1e-12);
}

TEST(LoaPdb, WrittenRecordsReadBack) {
  AtomList atoms;
  PdbFields fields;
  fields.labels = fields.occupancy = fields.b_factor = true;
  read_file(tripeptide, -1, "", fields, atoms);
  OpenSpec spec;
  spec.status = FileStatus::replace;
  ASSERT_EQ(open_unit(pdb_unit, "copy.pdb", spec), 0);
  loapdb("WRITE", pdb_unit, -1, "", fields, atoms);
  close_unit(pdb_unit);
  std::ifstream in("copy.pdb");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "ATOM      1  N   ALA A   1      -1.000   2.000   0.500  1.00 10.00");
  AtomList back;
  read_file("copy.pdb", -1, "", fields, back);
  EXPECT_EQ(back.count, atoms.count);
  EXPECT_EQ(back.xyz, atoms.xyz);
  EXPECT_EQ(back.labels, atoms.labels);
  EXPECT_EQ(back.occupancy, atoms.occupancy);
  EXPECT_EQ(back.b_factor, atoms.b_factor);
  EXPECT_EQ(back.checksum, atoms.checksum);
  // On a full disk the write stops the program; it returned success before.
  ASSERT_EQ(open_unit(pdb_unit, "/dev/full", spec), 0);
  try {
    loapdb("WRITE", pdb_unit, -1, "", fields, atoms);
    ADD_FAILURE() << "no stop";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()), " LOAPDB -E- WRITing string :");
  }
  close_unit(pdb_unit);
}

TEST(LoaPdb, NumberFieldsReadAsTheTextConverterReadsThem) {
  // The fixed-point fields take a shortcut; every field must still give r02c2r1's value
  // (itself correctly rounded): random fields of digits, blanks, signs and points, and the
  // forms the shortcut leaves to r02c2r1.
  std::vector<std::string> candidates = {"  -1.250", "   0.000", "  -0.000", "     .5 ", "  12345.",
                                     "99999999", " 1.5-3  ", " 1 2.5  ", "        ", " +3.125 ",
                                     "1.5E2   ", "-1234.56", "0.000001", "\t  2.5  "};
  std::mt19937 random(20261219);
  const char alphabet[] = " -.0123456789";
  while (candidates.size() < 6000) {
    std::string field(8, ' ');
    for (char& c : field) c = alphabet[random() % (sizeof alphabet - 1)];
    candidates.push_back(field);
  }
  // The field itself and the two parts the occupancy and B factor see must read.
  std::vector<std::string> fields;
  for (const std::string& field : candidates) {
    bool readable = true;
    for (const std::string& part : {field, field.substr(2), field.substr(0, 6)}) {
      int status = 0;
      r02c2r1(part, status);
      readable = readable && (status == c2r_converted || status == c2r_empty);
    }
    if (readable) fields.push_back(field);
  }
  ASSERT_GT(fields.size(), 1000u);
  std::ofstream out("fields.pdb");
  for (const std::string& f : fields) {
    out << "ATOM      1  CA  ALA A   1    " << f << "   1.000   2.000" << f.substr(2) << f << "\n";
  }
  out.close();
  AtomList atoms;
  PdbFields all;
  all.occupancy = all.b_factor = true;
  read_file("fields.pdb", -1, "", all, atoms);
  ASSERT_EQ(atoms.count, static_cast<int>(fields.size()));
  for (std::size_t k = 0; k < fields.size(); ++k) {
    int status = 0;
    const double expected = r02c2r1(fields[k], status);
    EXPECT_EQ(atoms.xyz[3 * k], expected) << '"' << fields[k] << '"';
    EXPECT_EQ(std::signbit(atoms.xyz[3 * k]), std::signbit(expected)) << '"' << fields[k] << '"';
    EXPECT_EQ(atoms.occupancy[k], r02c2r1(fields[k].substr(2), status)) << fields[k];
    EXPECT_EQ(atoms.b_factor[k], r02c2r1(fields[k].substr(0, 6), status)) << fields[k];
  }
}

TEST(LoaPdb, FatalMessages) {
  struct Row {
    const char* content;
    const char* message;
  };
  const std::string bad = "ATOM      1  N   ALA A   1      -1.0x0   2.000   0.500  1.00 10.00";
  const Row rows[] = {
      {"REMARK nothing\n", " LOAPDB -E- : Wrong PDB file. Contains no specified atoms"},
      {"ATOM      1  N   ALA A   1      -1.0x0   2.000   0.500  1.00 10.00\n", nullptr},
  };
  for (const Row& r : rows) {
    std::ofstream("bad.pdb") << r.content;
    AtomList atoms;
    try {
      read_file("bad.pdb", -1, "", PdbFields{}, atoms);
      ADD_FAILURE() << "no stop";
    } catch (const Failure& f) {
      const std::string expected = r.message ? std::string(r.message)
                                             : " LOAPDB -E- READing (X,Y,Z) in string:\n " + bad +
                                                   std::string(14, ' ') + "\n";
      EXPECT_EQ(f.what(), expected);
    }
    close_unit(pdb_unit);
  }
}

TEST(Center, CountsCentreAndExtent) {
  open_for_reading(tripeptide);
  std::ostringstream log_text;
  Capture capture;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  ASSERT_EQ(open_unit(32, "centre.log", spec), 0);
  const PdbCentre c = center(pdb_unit, 32, false);
  close_unit(32);
  // Alternate location B is skipped: 17 atoms, 2 waters, 2 hydrogens.
  EXPECT_EQ(c.count, 17);
  EXPECT_FALSE(c.nucleic);
  const std::string screen = capture.out.str();
  EXPECT_EQ(screen.find(" Read atoms and evaluate geometrical center ... \n"), 0u);
  EXPECT_NE(screen.find("Number of discarded waters"), std::string::npos);
  EXPECT_NE(screen.find("Number of discarded hydrogens"), std::string::npos);
  // The unit is rewound: a second call with hydrogens kept sees them (19 atoms).
  const PdbCentre with_h = center(pdb_unit, 6, true);
  EXPECT_EQ(with_h.count, 19);
  close_unit(pdb_unit);
  // Centre and extent from the accepted atoms' coordinates.
  const double xs[] = {-1, 0, 1, 1, -0.5, 2, 3, 4.2, 4.3, 5.1, 6.3, 7.4, 7.2, 6.0, 5.0, 8.5, -3};
  double sum = 0;
  for (double x : xs) sum += x;
  EXPECT_NEAR(c.xc, sum / 17, 1e-12);
  std::ifstream log("centre.log");
  std::stringstream log_lines;
  log_lines << log.rdbuf();
  EXPECT_NE(log_lines.str().find(" Geometric Center:"), std::string::npos);
  EXPECT_GT(c.extent, 0.0);
}

}  // namespace
}  // namespace pelmo
