// modelseed: the volumes of the examples (ncut 177, the cut-off 1415.13), "Number of phases",
// every field of the map kept but the core flag, a connected core, and the core rules on
// equal components and a target beyond the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bead_lattice.hpp"
#include "map_filter.hpp"
#include "map_reader.hpp"
#include "modelseed.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace pelmo::modelseed {
namespace {

using mapavg::Bead;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/modelseed";

Bead bead_at(double x, double y, double z, double occupancy) {
  Bead b;
  b.xyz = {x, y, z};
  b.occupancy = occupancy;
  b.temperature = 20;
  b.contact = 5;
  b.phase = 2;
  b.flag_count = 2;
  b.flags = {0, 1, 0, 0, 0};
  return b;
}

// The count most occupied beads of radius 1 of a graded ball, most occupied first.
std::vector<Bead> graded_ball(std::size_t count) {
  double half = 14;
  int n = 0, status = 0;
  std::vector<double> xyz;
  mapavg::damprlpd(half, 1.0, n, 100000, xyz, {-13, 13, -13, 13, -13, 13}, status);
  std::vector<Bead> beads;
  for (int i = 0; i < n; ++i) {
    const double d = std::hypot(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    beads.push_back(bead_at(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], std::round(100 * (20 - d)) / 100));
  }
  std::stable_sort(beads.begin(), beads.end(),
                   [](const Bead& a, const Bead& b) { return a.occupancy > b.occupancy; });
  beads.resize(count);
  return beads;
}

void write_map(const std::string& path, const std::vector<Bead>& beads, const std::string& excluded) {
  std::ofstream file(path);
  if (!excluded.empty()) file << testing::caption_line(" Average excluded volume", excluded) << '\n';
  file << testing::caption_line(" DAM packing radius", "1.000") << '\n';
  int serial = 0;
  for (const Bead& b : beads) file << mapavg::bead_record(++serial, b) << '\n';
}

TEST(ModelseedProgram, VolumesOfTheExamplesAndTheStartModel) {
  const std::vector<Bead> beads = graded_ball(1000);
  write_map("modelavg.pdb", beads, "  2000.0");
  testing::ProcessRun run = testing::run_process(program, {"/batch"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Excluded volume per atom ............................... : 5.661"),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" Number of phases ....................................... : 1"),
            std::string::npos);
  std::vector<std::string> lines = testing::file_lines("modelseed.pdb");
  ASSERT_EQ(lines.size(), 13u + 1000u + 2u);
  EXPECT_EQ(lines[0].substr(0, 29), "  ---  Created by MODELSEED  ");
  EXPECT_EQ(lines[2], "    - - - - - - - - - - - - - - - - - - - - -");
  EXPECT_TRUE(lines[10].ends_with(": 1000.")) << lines[10];  // cut-off: half of 2000
  // Grown from ncut = trunc(1000 / 5.6605 + 1) = 177 beads until the core holds 177.
  EXPECT_GE(std::stoi(lines[8].substr(59)), 177) << lines[8];
  std::vector<std::size_t> core;
  for (std::size_t i = 0; i < beads.size(); ++i) {
    const std::string& record = lines[13 + i];
    std::string expected = mapavg::bead_record(static_cast<int>(i) + 1, beads[i]);
    EXPECT_EQ(record.substr(0, 66), expected.substr(0, 66)) << i;
    EXPECT_EQ(record.substr(68), expected.substr(68)) << i;
    const std::string flag = record.substr(66, 2);
    ASSERT_TRUE(flag == " 0" || flag == " 1") << record;
    if (flag == " 1") core.push_back(i);
  }
  ASSERT_GE(core.size(), 177u);
  // The core is connected through touching beads.
  std::vector<bool> reached(core.size(), false);
  std::vector<std::size_t> stack = {0};
  reached[0] = true;
  while (!stack.empty()) {
    const std::size_t a = stack.back();
    stack.pop_back();
    for (std::size_t b = 0; b < core.size(); ++b) {
      const Bead& p = beads[core[a]];
      const Bead& q = beads[core[b]];
      const double d = std::hypot(p.xyz[0] - q.xyz[0], p.xyz[1] - q.xyz[1], p.xyz[2] - q.xyz[2]);
      if (!reached[b] && d < 2.53) {
        reached[b] = true;
        stack.push_back(b);
      }
    }
  }
  EXPECT_TRUE(std::all_of(reached.begin(), reached.end(), [](bool r) { return r; }));

  // Without the excluded volume: a quarter of the map's volume, 0.25 × 1000 × 5.6605 = 1415.13.
  write_map("nomean.pdb", beads, "");
  run = testing::run_process(program, {"nomean.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Average excluded volume not found \n"), std::string::npos);
  lines = testing::file_lines("modelseed.pdb");
  EXPECT_TRUE(lines[10].ends_with(": 1415.")) << lines[10];
  EXPECT_NEAR(0.25 * 1000 * mapavg::bead_excluded_volume(1.0), 1415.13, 0.005);

  run = testing::run_process(program, {"thirteen.pdb"});
  EXPECT_EQ(run.exit_status, 1) << "a name past 12 characters is refused, not cut";
}

// The dialogue on a map without a radius: the default map name, the radius asked again while
// it is not positive, a typed cut-off and the default threshold; end of input at the radius
// question ends the run without a model.
TEST(ModelseedProgram, DialogueAsksTheRadiusUntilItIsPositive) {
  const std::vector<Bead> beads = graded_ball(1000);
  {
    std::ofstream file("modelavg.pdb");
    int serial = 0;
    for (const Bead& b : beads) file << mapavg::bead_record(++serial, b) << '\n';
  }
  std::filesystem::remove("modelseed.pdb");
  testing::ProcessRun run = testing::run_process(program, {}, {"\n-1\n0\n1.0\n500\n\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("DAM name to filter"), std::string::npos);
  EXPECT_EQ(testing::count_of(run.output, "Atomic radius"), 3) << run.output;
  const std::vector<std::string> lines = testing::file_lines("modelseed.pdb");
  ASSERT_EQ(lines.size(), 13u + 1000u + 2u);
  EXPECT_TRUE(lines[4].ends_with(": 1.000")) << lines[4];
  EXPECT_TRUE(lines[10].ends_with(": 500.0")) << lines[10];
  // ncut = trunc(500 / 5.6605 + 1) = 89: a core of at least 89 flagged beads.
  int flagged = 0;
  for (std::size_t i = 13; i < 13 + 1000; ++i) flagged += lines[i].substr(66, 2) == " 1";
  EXPECT_GE(flagged, 89);
  EXPECT_LT(flagged, 200);

  std::filesystem::remove("modelseed.pdb");
  run = testing::run_process(program, {}, {"\n-1\n"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists("modelseed.pdb"));
}

TEST(ModelseedCore, EqualComponentsAndATargetBeyondTheMap) {
  // Two runs of three touching beads far apart, the second run's first bead first in the file.
  std::vector<Bead> beads = {bead_at(0, 30, 0, 9), bead_at(0, 0, 0, 9), bead_at(2, 30, 0, 8),
                             bead_at(2, 0, 0, 8), bead_at(4, 30, 0, 7), bead_at(4, 0, 0, 7)};
  int last = 0;
  EXPECT_EQ(core_flags(beads, 1.0, -1, 6, last), (std::vector<int>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(last, 6);
  EXPECT_EQ(core_flags(beads, 1.0, -1, 7, last), (std::vector<int>(6, 0)));
  EXPECT_EQ(last, 7) << "no trial: ncut shown";
  EXPECT_EQ(core_flags(beads, 1.0, 5, 2, last), (std::vector<int>(6, 0)))
      << "every bead at most t contacts: no core";
  EXPECT_EQ(target_core_size(1000, mapavg::bead_excluded_volume(1.0)), 177);
}

}  // namespace
}  // namespace pelmo::modelseed
