// mapprune and its map reader: records read back as written, the radius caption, the reader's
// stops; the core of a graded ball of beads at the cut-off read from the map, the half-map
// fallback, and the whole map when the target lies beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "bead_lattice.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "map_filter.hpp"
#include "map_reader.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "sys/failure.hpp"

namespace pelmo::mapavg {
namespace {

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/mapprune";

// Beads of radius 1 filling a ball of radius 8, the occupancy falling off from the centre,
// most occupied first, in the layout modelavg writes.
std::vector<Bead> graded_ball() {
  double half = 10;
  int n = 0, status = 0;
  std::vector<double> xyz;
  damprlpd(half, 1.0, n, 100000, xyz, {-9, 9, -9, 9, -9, 9}, status);
  std::vector<Bead> beads;
  for (int i = 0; i < n; ++i) {
    Bead b;
    b.xyz = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
    const double d = std::hypot(b.xyz[0], b.xyz[1], b.xyz[2]);
    if (d > 8) continue;
    b.occupancy = std::round(100 * (9 - d)) / 100;
    b.temperature = 20;
    b.contact = 7;
    b.phase = 2;
    b.flag_count = 2;
    b.flags = {0, 1, 0, 0, 0};
    beads.push_back(b);
  }
  std::stable_sort(beads.begin(), beads.end(),
                   [](const Bead& a, const Bead& b) { return a.occupancy > b.occupancy; });
  return beads;
}

void write_map(const std::string& path, const std::vector<Bead>& beads,
               const std::string& excluded) {
  std::ofstream file(path);
  file << "  ---  Created by MODELAVG    Sat Dec 19 07:03:08 2026 ---\n";
  if (!excluded.empty()) file << testing::caption_line(" Average excluded volume", excluded) << '\n';
  file << testing::caption_line(" DAM packing radius", "1.000") << '\n';
  int serial = 0;
  for (const Bead& b : beads) file << bead_record(++serial, b) << '\n';
}

TEST(MapReader, RecordsReadBackAndStops) {
  const std::vector<Bead> beads = graded_ball();
  write_map("ball.pdb", beads, "");
  const BeadMap map = read_bead_map("ball.pdb", 50000);
  ASSERT_EQ(map.beads.size(), beads.size());
  ASSERT_TRUE(map.radius.has_value());
  EXPECT_DOUBLE_EQ(*map.radius, 1.0);
  for (std::size_t i = 0; i < beads.size(); ++i) {
    EXPECT_EQ(bead_record(static_cast<int>(i) + 1, map.beads[i]),
              bead_record(static_cast<int>(i) + 1, beads[i]));
  }
  EXPECT_NEAR(map.centre[0], 0, 1e-3);
  EXPECT_NEAR(map.max_radius, 8, 0.5);
  std::ofstream("empty.pdb") << "REMARK nothing\n";
  EXPECT_THROW(read_bead_map("empty.pdb", 10), Failure);
  std::ofstream("bad.pdb") << "ATOM      1  CA  ASP     1       x.000   0.000   0.000  1.00 20.00 7 2 201\n";
  EXPECT_THROW(read_bead_map("bad.pdb", 10), Failure);
  const std::string text = testing::console_text_of([] {
    const BeadMap some = read_bead_map("ball.pdb", 10);
    EXPECT_EQ(some.beads.size(), 10u);
  });
  EXPECT_NE(text.find(" LOADAM -W- : too many atoms, input truncated"), std::string::npos);
}

// Found by the averaging-chain fuzz target: a radius of 0 in the map gave the core target
// 0/0, and a huge average excluded volume a ratio beyond int, both converted to int.
TEST(MapReader, RadiusThatIsNotPositiveAndVolumesBeyondInt) {
  const std::vector<Bead> beads = graded_ball();
  for (const char* radius : {"0.000", "-1.000", "0.0E+00"}) {
    std::ofstream file("flat.pdb");
    file << testing::caption_line(" DAM packing radius", radius) << '\n';
    for (int i = 0; i < 3; ++i) file << bead_record(i + 1, beads[static_cast<std::size_t>(i)]) << '\n';
    file.close();
    bool written = true;
    const std::string text = testing::console_text_of([&] {
      EXPECT_FALSE(read_bead_map("flat.pdb", 10).radius.has_value()) << radius;
      written = mapfilter(cluster_filter_settings("flat.pdb", "flat_core.pdb"));
    });
    EXPECT_FALSE(written) << radius;
    EXPECT_NE(text.find(" LOADAM --W- : rAtom not assigned"), std::string::npos) << radius;
  }
  const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
  struct Row {
    double cut_off, bead_volume;
    int expected;
  };
  const Row rows[] = {{1000, bead_excluded_volume(1.0), 177}, {1e300, 1, most},
                      {0, 0, most},  // NaN
                      {-1e300, 1, least}, {5, 0, most}};
  for (const Row& row : rows) {
    EXPECT_EQ(target_core_size(row.cut_off, row.bead_volume), row.expected) << row.cut_off;
  }
  write_map("huge.pdb", beads, "1.000E+300");
  bool written = false;
  const std::string text = testing::console_text_of(
      [&] { written = mapfilter(cluster_filter_settings("huge.pdb", "huge_core.pdb")); });
  EXPECT_TRUE(written);
  EXPECT_NE(text.find(" --W- No compact core below the whole map: all atoms are written"),
            std::string::npos)
      << text;
}

std::vector<std::string> atoms_of(const std::vector<std::string>& lines) {
  std::vector<std::string> atoms;
  for (const std::string& line : lines)
    if (line.rfind("ATOM", 0) == 0) atoms.push_back(line);
  return atoms;
}

TEST(MapPrune, CoreAtTheCutOffOfTheMap) {
  const std::vector<Bead> beads = graded_ball();
  const double vb = bead_excluded_volume(1.0);
  EXPECT_NEAR(vb, 4 * std::acos(-1.0) / 3 / 0.74, 1e-3);
  const double cut_off = 100 * vb;
  write_map("modelavg.pdb", beads, "  " + std::to_string(cut_off).substr(0, 7));
  testing::ProcessRun run = testing::run_process(program, {"/b"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::vector<std::string> core = atoms_of(testing::file_lines("mapprune.pdb"));
  // The 100 + 1 most occupied beads form a ball of radius 5.1: the core is about they.
  EXPECT_NEAR(static_cast<double>(core.size()), 101, 15);
  EXPECT_EQ(core[0], bead_record(1, beads[0]));
  double farthest = 0;
  for (const std::string& line : core)
    farthest = std::max(farthest, 9 - std::stod(line.substr(54, 6)));
  EXPECT_LT(farthest, 6.5) << "the core is the ball's middle";

  // Without the excluded volume: half the map, and 0 shown.
  write_map("halfmap.pdb", beads, "");
  run = testing::run_process(program, {"halfmap.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Average excluded volume not found"), std::string::npos);
  const std::vector<std::string> lines = testing::file_lines("mapprune.pdb");
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.rfind(" Average excluded volume", 0) == 0 &&
                                  line.ends_with(": 0.0");
                         }),
            lines.end());
  core = atoms_of(lines);
  EXPECT_NEAR(static_cast<double>(core.size()), beads.size() / 2.0 + 1, 0.15 * beads.size());

  // A cut-off beyond the whole map writes the whole map with a warning.
  write_map("bigcut.pdb", beads, "  99999.0");
  run = testing::run_process(program, {"bigcut.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" --W- No compact core below the whole map"), std::string::npos);
  EXPECT_EQ(atoms_of(testing::file_lines("mapprune.pdb")).size(), beads.size());
}

std::string caption_value(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.rfind(text, 0) == 0) return line.substr(line.find(": ") + 2);
  return "";
}

// The dialogue on a map without a radius and away from the origin: the radius asked until it
// is positive, the cut-off typed, and a contact threshold of 25 that no bead exceeds: the
// empty selections fail the centre test and the threshold comes down until one passes. In
// batch mode the radius is asked too.
TEST(MapPrune, DialogueRadiusQuestionAndAHighThreshold) {
  std::vector<Bead> beads = graded_ball();
  for (Bead& b : beads) b.xyz[0] += 30;
  {
    std::ofstream file("noradius.pdb");
    int serial = 0;
    for (const Bead& b : beads) file << bead_record(++serial, b) << '\n';
  }
  const double cut_off = 100 * bead_excluded_volume(1.0);
  testing::ProcessRun run = testing::run_process(
      program, {}, {"noradius.pdb\n0\n1.0\n" + std::to_string(cut_off) + "\n25\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("DAM name to filter"), std::string::npos);
  EXPECT_EQ(testing::count_of(run.output, "Atomic radius"), 2) << run.output;  // asked again after 0
  EXPECT_NE(run.output.find("Enter cut-off volume"), std::string::npos);
  EXPECT_NE(run.output.find("Contact threshold to discard"), std::string::npos);
  std::vector<std::string> lines = testing::file_lines("mapprune.pdb");
  EXPECT_EQ(caption_value(lines, " Atomic radius"), "1.000");
  const int threshold = std::stoi(caption_value(lines, " Contact threshold to discard"));
  EXPECT_LT(threshold, 12) << "no bead has more than 12 neighbours";
  EXPECT_GE(threshold, 0);
  std::vector<std::string> core = atoms_of(lines);
  ASSERT_FALSE(core.empty());
  double x = 0;
  for (const std::string& line : core) x += std::stod(line.substr(30, 8)) / core.size();
  EXPECT_NEAR(x, 30, 1.0) << "the selection that passed is centred on the map";
  EXPECT_NEAR(static_cast<double>(core.size()), 101, 25);

  run = testing::run_process(program, {"noradius.pdb"}, {"1.0\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(testing::count_of(run.output, "Atomic radius"), 1) << run.output;
  EXPECT_EQ(caption_value(testing::file_lines("mapprune.pdb"), " Atomic radius"), "1.000");
}

}  // namespace
}  // namespace pelmo::mapavg
