// Atomic models: the reader's filters and fields on a small hand-made PDB file, the exact
// capacity edge, records written and read back, the fatal messages, and center's counts.
#include "sasdata/pdb_io.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>  // for mkfifo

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

// A record of the common layout with the given coordinate, occupancy and B-factor fields.
std::string atom_record(int serial, const std::string& x, const std::string& y,
                        const std::string& z, const std::string& occupancy,
                        const std::string& b_factor) {
  char head[40];
  std::snprintf(head, sizeof head, "ATOM  %5d  CA  ALA A%4d    ", serial % 100000, serial % 10000);
  return head + x + y + z + occupancy + b_factor + "           C";
}

TEST(LoaPdb, FixedPointFieldsAreTheNearestDoubles) {
  // strtod gives the double nearest to each decimal: the hard cases of a quotient of digits
  // by a power of ten (halfway neighbours, the longest fields, zeros of either sign, no
  // integer or no fraction digits), then random fields of every scale, eight characters wide
  // for the coordinates and six for the occupancy and B factor.
  std::vector<std::string> wide = {"-999.999", "9999.999", "   0.001", "0.000001", ".0000001",
                                   "1234567.", "99999999", "-0.00000", "  -0.0  ", "   2.675",
                                   "   0.3  ", "-9999.99", "    -.5 ", "       7", "8.765432",
                                   "-1.23456", "   1.005", "  0.1   "};
  std::vector<std::string> narrow = {"999999", "-99.99", "  0.01", ".00001", "-.0001", "1.0000",
                                     " -0.00", " 2.675", "0.3   ",
                                     "99999.", "    -1"};
  std::mt19937 random(7031);
  const auto add_random = [&](std::vector<std::string>& list, int width) {
    const int decimals = static_cast<int>(random() % (width - 1));
    const double span = std::pow(10.0, static_cast<int>(random() % (width - 2)));
    const double v = (static_cast<double>(random()) / random.max() - 0.5) * span;
    char field[32];
    std::snprintf(field, sizeof field, "%*.*f", width, decimals, v);
    if (static_cast<int>(std::string(field).size()) == width) list.push_back(field);
  };
  for (int k = 0; k < 4000; ++k) add_random(wide, 8), add_random(narrow, 6);
  std::ofstream out("fixed.pdb");
  const std::size_t count = wide.size();
  const auto other = [&](std::size_t k) { return wide[(k + 1) % count]; };
  const auto occupancy = [&](std::size_t k) { return narrow[k % narrow.size()]; };
  const auto b_factor = [&](std::size_t k) { return narrow[(k + 3) % narrow.size()]; };
  for (std::size_t k = 0; k < count; ++k) {
    out << atom_record(static_cast<int>(k + 1), wide[k], other(k), "   1.000", occupancy(k),
                       b_factor(k))
        << "\n";
  }
  out.close();
  AtomList atoms;
  PdbFields all;
  all.occupancy = all.b_factor = true;
  read_file("fixed.pdb", -1, "", all, atoms);
  ASSERT_EQ(atoms.count, static_cast<int>(count));
  const auto nearest = [](const std::string& field) { return std::strtod(field.c_str(), nullptr); };
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(atoms.xyz[3 * k], nearest(wide[k])) << '"' << wide[k] << '"';
    EXPECT_EQ(std::signbit(atoms.xyz[3 * k]), std::signbit(nearest(wide[k]))) << '"' << wide[k] << '"';
    EXPECT_EQ(atoms.xyz[3 * k + 1], nearest(other(k))) << '"' << other(k) << '"';
    EXPECT_EQ(atoms.occupancy[k], nearest(occupancy(k))) << '"' << occupancy(k) << '"';
    EXPECT_EQ(atoms.b_factor[k], nearest(b_factor(k))) << '"' << b_factor(k) << '"';
  }
}

TEST(LoaPdb, LargeSmallAndPipedFilesGiveTheSameAtoms) {
  // A model of some size, with header lines before it (so the block starts after them),
  // CR-LF ends on some records, a TER card and no line end after the last record; read whole
  // from the file, from a pipe, and from a small file of its last records, then cut short by
  // the capacity.
  std::mt19937 random(4409);
  const auto coordinate = [&] {
    char field[16];
    std::snprintf(field, sizeof field, "%8.3f", static_cast<double>(random() % 2000001) / 1000 - 1000);
    return std::string(field);
  };
  std::vector<std::string> records = {"HEADER    SOME MODEL", "REMARK   1 ONE", "REMARK   2 TWO"};
  for (int k = 1; k <= 2000; ++k) {
    records.push_back(atom_record(k, coordinate(), coordinate(), coordinate(), "  1.00", " 20.00"));
    if (k % 7 == 0) records.back() += '\r';
    if (k == 1000) records.push_back("TER");
  }
  const auto write = [&](const std::string& path, std::size_t first) {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t k = first; k < records.size(); ++k) {
      out << records[k] << (k + 1 < records.size() ? "\n" : "");
    }
  };
  write("large.pdb", 0);
  write("small.pdb", records.size() - 40);
  ASSERT_EQ(mkfifo("piped.pdb", 0600), 0);
  // The truth: each record's fields as strtod reads them.
  std::vector<double> xyz;
  for (const std::string& r : records) {
    if (r.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) xyz.push_back(std::strtod(r.substr(30 + 8 * c, 8).c_str(), nullptr));
  }
  PdbFields fields;
  fields.labels = fields.occupancy = fields.b_factor = true;
  const auto read_after_header = [&](const std::string& path, int capacity, AtomList& atoms,
                                     std::string& next_line) {
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    ASSERT_EQ(open_unit(pdb_unit, path, spec), 0);
    std::string line;
    for (int k = 0; k < 3 && path != "small.pdb"; ++k) ASSERT_EQ(read_line(pdb_unit, line), 0);
    Capture capture;
    try {
      loapdb("READ", pdb_unit, capacity, "", fields, atoms);
    } catch (const Failure& f) {
      ADD_FAILURE() << path << ": " << f.what();
      // A pipe's writer waits until every record is taken.
      while (read_line(pdb_unit, line) == io_success) {
      }
    }
    next_line.clear();
    read_line(pdb_unit, next_line);
    close_unit(pdb_unit);
  };
  AtomList large, piped, small, cut;
  std::string after_large, after_piped, after_small, after_cut;
  read_after_header("large.pdb", -1, large, after_large);
  {
    const std::jthread feeder([&] { write("piped.pdb", 0); });
    read_after_header("piped.pdb", -1, piped, after_piped);
  }
  read_after_header("small.pdb", -1, small, after_small);
  read_after_header("large.pdb", 1500, cut, after_cut);
  std::remove("piped.pdb");
  ASSERT_EQ(large.count, 2000);
  EXPECT_EQ(large.xyz, xyz);
  EXPECT_EQ(large.labels[1999], "  CA  ALA A2000 ");
  EXPECT_EQ(large.occupancy, std::vector<double>(2000, 1.0));
  EXPECT_EQ(large.b_factor, std::vector<double>(2000, 20.0));
  EXPECT_EQ(piped.xyz, large.xyz);
  EXPECT_EQ(piped.labels, large.labels);
  EXPECT_EQ(piped.checksum, large.checksum);
  ASSERT_EQ(small.count, 40);
  EXPECT_EQ(std::vector<double>(small.xyz.begin(), small.xyz.end()),
            std::vector<double>(xyz.end() - 120, xyz.end()));
  EXPECT_EQ(after_large, "");
  // Cut short, the unit goes on just after the atom that found the table full.
  ASSERT_EQ(cut.count, 1500);
  EXPECT_EQ(std::vector<double>(cut.xyz.begin(), cut.xyz.end()),
            std::vector<double>(xyz.begin(), xyz.begin() + 4500));
  EXPECT_EQ(after_cut, records[3 + 1501 + 1].substr(0, records[3 + 1501 + 1].find('\r')));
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
                                                   std::string(14, ' ') + "\n in file bad.pdb" +
                                                   "\n Error: bad.pdb: line 1: x -1.0x0 is not a number";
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
