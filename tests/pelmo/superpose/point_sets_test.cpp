// Reading PDB files into point sets: which records count in each mode, the count limit, the
// centre, and the statuses and message lines of the failures.
#include "point_sets.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"

namespace pelmo::superpose {
namespace {

// An ATOM or HETATM record with the atom name in columns 13-16.
std::string atom_record(const std::string& kind, const std::string& name, double x, double y,
                        double z) {
  // A record fills 66 characters, so 81 leaves room for a full 80-column line and its terminating
  // null.
  char line[81];
  // The fixed widths put x, y and z in columns 31-38, 39-46 and 47-54; the bad-line test below
  // overwrites y by its offset, so a changed width here breaks it.
  std::snprintf(line, sizeof line, "%-6s%5d %-4s ALA A   1    %8.3f%8.3f%8.3f  1.00 20.00",
                kind.c_str(), 1, name.c_str(), x, y, z);
  return line;
}

// The stream closes on return, so the text is on disk before a test loads the file.
void write_file(const std::string& name, const std::vector<std::string>& lines) {
  std::ofstream out(name);
  for (const std::string& line : lines) out << line << '\n';
}

TEST(PointSets, RecordsKeptInEachMode) {
  // The " PA " record separates the last two modes: ca_or_p_mode keeps it, backbone_mode does not.
  // Calcium and " N  " count only with all atoms.
  write_file("modes.pdb",
             {"HEADER    TEST", atom_record("HETATM", " CA ", 1, 2, 3),
              atom_record("HETATM", "CA  ", 4, 5, 6),  // calcium: C in column 13
              atom_record("ATOM", " P  ", 7, 8, 9), atom_record("ATOM", " N  ", 1, 1, 1),
              atom_record("ATOM", " PA ", 2, 2, 2),  // P in column 14, A in 15
              "REMARK ATOM-like text", "END"});
  struct Row {
    int mode;
    std::vector<Point> expected;
  };
  for (const Row& row :
       std::vector<Row>{{all_atoms_mode, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}}},
                        {backbone_mode, {{1, 2, 3}, {7, 8, 9}}},
                        {ca_or_p_mode, {{1, 2, 3}, {7, 8, 9}, {2, 2, 2}}}}) {
    PointSet set;
    EXPECT_EQ(load_pdb("modes.pdb", row.mode, set), points_read);
    // Exact equality holds because the coordinates are small whole numbers, which survive the
    // three-decimal text unchanged; the order is that of the file.
    EXPECT_EQ(set.points, row.expected) << row.mode;
  }
  PointSet set;
  load_pdb("modes.pdb", all_atoms_mode, set);
  // The x values 1, 4, 7, 1, 2 sum to 15 and the z values 3, 6, 9, 1, 2 to 21, over five points.
  EXPECT_FLOAT_EQ(set.centre[0], 15.0f / 5);
  EXPECT_FLOAT_EQ(set.centre[2], 21.0f / 5);
}

TEST(PointSets, CountLimitTruncatesWithOneMessage) {
  // Both counts expect the message, so reaching exactly 25000 is already enough to print it.
  for (int n : {25000, 25001}) {
    std::vector<std::string> lines;
    // The remainder keeps x below 100: 10000.000 would need nine characters and push y and z out
    // of their columns.
    for (int i = 0; i < n; ++i) lines.push_back(atom_record("ATOM", " CA ", i % 100, 0, 0));
    write_file("many.pdb", lines);
    PointSet set;
    const std::string screen =
        testing::console_text_of([&] { EXPECT_EQ(load_pdb("many.pdb", 0, set), points_read); });
    EXPECT_EQ(set.points.size(), 25000u);
    EXPECT_EQ(screen, " Too many atoms, input truncated\n");
    // The clustering program's reading cuts silently.
    const std::string quiet = testing::console_text_of(
        [&] { EXPECT_EQ(load_pdb("many.pdb", 0, set, point_capacity, false), points_read); });
    EXPECT_EQ(set.points.size(), 25000u);
    EXPECT_EQ(quiet, "");
  }
}

TEST(PointSets, FailuresGiveTheirStatusesAndLines) {
  PointSet set;
  std::string screen = testing::console_text_of(
      [&] { EXPECT_EQ(load_pdb("absent.pdb", 0, set), points_cannot_open); });
  EXPECT_EQ(screen, " Cannot open file absent.pdb\n");

  write_file("empty.pdb", {"HEADER", "END"});
  EXPECT_EQ(load_pdb("empty.pdb", 0, set), points_none);
  EXPECT_TRUE(set.points.empty());

  std::string bad = atom_record("ATOM", " CA ", 1, 2, 3);
  // Offset 38 is column 39, the start of y; eight characters replace eight, so z stays in place.
  bad.replace(38, 8, "  x.yyy ");
  write_file("bad.pdb", {atom_record("ATOM", " CA ", 1, 2, 3), bad});
  screen =
      testing::console_text_of([&] { EXPECT_EQ(load_pdb("bad.pdb", 0, set), points_bad_line); });
  // The echoed record stops at column 54, the end of z, and the line number counts from 1.
  EXPECT_EQ(screen, "\n Error reading (X,Y,Z) in string :\n\n " + bad.substr(0, 54) +
                        "\n\n\n Error: bad.pdb: line 2: y x.yyy is not a number\n");
  EXPECT_EQ(set.points.size(), 1u);  // what was read stays
}

}  // namespace
}  // namespace pelmo::superpose
