// modelavg run as a program in batch mode: the map file's header, its records in their
// columns, most occupied first, the caps of occupancy and hit count, the empty knots left out,
// and the batch stop when no lattice can be built.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "text_files.hpp"

namespace {

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/modelavg";

// A CA record with the coordinates in columns 31 to 54.
std::string ca_record(double x, double y, double z) {
  char text[100];
  std::snprintf(text, sizeof text, "ATOM      1  CA  ASP A   1    %8.3f%8.3f%8.3f  1.00 20.00", x,
                y, z);
  return text;
}

TEST(ModelavgProgram, MapFileOfABlockOfAtoms) {
  // A block of atoms 0.4 Å apart filling a 4 Å cube (radius 0.25 Å by the batch formula),
  // and 3000 atoms at one point that push the nearest knot past both caps.
  {
    std::ofstream a("avg_block.pdb"), b("avg_point.pdb");
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j)
        for (int k = 0; k <= 10; ++k) a << ca_record(-2 + 0.4 * i, -2 + 0.4 * j, -2 + 0.4 * k) << '\n';
    b << std::string(57, ' ').replace(0, 21, " Total excluded volume") << ": 60.00\n";
    for (int i = 0; i < 3000; ++i) b << ca_record(0.1, 0.1, 0.1) << '\n';
    std::ofstream list("avg_list.txt");
    list << "avg_block.pdb" << std::string(26, ' ') << " !! Reference file\n"
         << "avg_point.pdb\n";
  }
  const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, {"avg_list.txt"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> map = pelmo::testing::file_lines("modelavg.pdb");
  ASSERT_GT(map.size(), 20u);
  EXPECT_EQ(map[0].substr(0, 30), "  ---  Created by MODELAVG    ");
  EXPECT_EQ(map[0].size(), 30u + 24u + 4u);
  EXPECT_EQ(map[2], "       ---   List of file names averaged  --- ");
  EXPECT_EQ(map[3], "avg_block.pdb" + std::string(37, ' '));
  EXPECT_EQ(map[5].substr(0, 27), " Total number of atoms read");
  EXPECT_EQ(map[6].substr(0, 24), " Average excluded volume");
  std::size_t first = 0;
  while (first < map.size() && map[first].rfind("ATOM", 0) != 0) ++first;
  ASSERT_LT(first, map.size());
  EXPECT_EQ(map[first - 2].substr(0, 28), " Number of knots in the grid");
  const std::string& top = map[first];
  EXPECT_EQ(top.substr(0, 30), "ATOM      1  CA  ASP    1     ");
  EXPECT_EQ(top.substr(54), "999.00 20.0099 2 201");
  EXPECT_EQ(top.size(), 74u);
  double previous = 1e9;
  int records = 0;
  for (std::size_t i = first; i < map.size() && map[i].rfind("ATOM", 0) == 0; ++i) {
    ++records;
    const double occupancy = std::stod(map[i].substr(54, 6));
    EXPECT_LE(occupancy, previous);
    EXPECT_GT(occupancy, 0.0) << "empty knots are discarded";
    previous = occupancy;
    EXPECT_EQ(std::stoi(map[i].substr(6, 5)), records);
    EXPECT_EQ(std::stoi(map[i].substr(21, 4)), records / 10 + 1);
  }
  EXPECT_GT(records, 100);
  EXPECT_EQ(map.back().substr(0, 24), " Number of atoms written");
  EXPECT_EQ(std::stoi(map.back().substr(59)), records);
}

TEST(ModelavgProgram, NoLatticeInBatchStops) {
  {
    std::ofstream a("avg_one.pdb");
    a << ca_record(1, 2, 3) << '\n';
    std::ofstream list("avg_one.txt");
    list << "avg_one.pdb\n";
  }
  const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, {"avg_one.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Too many atoms\n"), std::string::npos) << run.output;
  const pelmo::testing::ProcessRun missing = pelmo::testing::run_process(program, {"absent.txt"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_NE(missing.output.find(" --E- Fatal error: nonexistent file absent.txt"),
            std::string::npos);
}

// The dialogue: a list typed, all atoms read (CA and CB), a radius of 0 whose lattice fails (" Too many
// atoms" and both questions again), the computed radius taken the second time, and the empty
// knots kept.
TEST(ModelavgProgram, DialogueRetriesTheLatticeAndKeepsEmptyKnots) {
  {
    std::ofstream a("avg_mixed.pdb");
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) {
        a << ca_record(i, j, 0) << '\n';
        std::string other = ca_record(i, j, 3.0);
        other.replace(13, 2, "CB");
        a << other << '\n';
      }
    std::ofstream list("avg_mixed.txt");
    list << "avg_mixed.pdb\n";
  }
  const pelmo::testing::ProcessRun run =
      pelmo::testing::run_process(program, {}, {"avg_mixed.txt\nN\n5000\n0\n5000\n\nN\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("Input file list"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" DAMPRLPD --E-  non-positive rAtom\n"), std::string::npos);
  EXPECT_EQ(pelmo::testing::count_of(run.output, " Too many atoms\n"), 1);
  EXPECT_EQ(pelmo::testing::count_of(run.output, "Desired # of dummy atoms"), 2);
  EXPECT_EQ(pelmo::testing::count_of(run.output, "DAM packing radius "), 2) << run.output;
  // The box of 6 × 6 × 3 Å gives the radius 0.25 Å by the formula.
  EXPECT_NE(run.output.find("DAM packing radius ..................... <       0.2500 >:"),
            std::string::npos) << run.output;
  const std::vector<std::string> map = pelmo::testing::file_lines("modelavg.pdb");
  ASSERT_GT(map.size(), 20u);
  EXPECT_TRUE(map[4].ends_with(": 98")) << "CA and CB atoms: " << map[4];
  int knots = -1, written = -1, empty = 0;
  for (const std::string& line : map) {
    if (line.rfind(" Number of knots in the grid", 0) == 0) knots = std::stoi(line.substr(59));
    if (line.rfind(" Number of atoms written", 0) == 0) written = std::stoi(line.substr(59));
    if (line.rfind("ATOM", 0) == 0 && line.substr(54, 6) == "  0.00") ++empty;
  }
  EXPECT_GT(knots, 0);
  EXPECT_EQ(written, knots) << "no knot discarded";
  EXPECT_GT(empty, 0);
}

}  // namespace
