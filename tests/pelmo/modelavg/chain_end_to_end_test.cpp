// The whole averaging chain with the build's programs: ten noisy copies of a known bead shape
// (CA beads of radius 1.5 Å packed in an ellipsoid of semi-axes 18, 12 and 9 Å), each turned
// and shifted at random, jittered by 0.3 of the bead radius, a tenth of the beads dropped,
// and carrying the true excluded volume; the core of the map has the shape and the start
// model flags a connected core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "model_fixtures.hpp"
#include "subprocess.hpp"
#include "superposition_runs.hpp"
#include "text_files.hpp"

namespace pelmo::modelavg {
namespace {

using testing::ModelPoint;

constexpr double bead_radius = 1.5;

std::vector<ModelPoint> true_beads() {
  const double d = 2 * bead_radius;
  std::vector<ModelPoint> beads;
  for (int i = -8; i <= 8; ++i)
    for (int j = -8; j <= 8; ++j)
      for (int k = -8; k <= 8; ++k) {
        const double offset = (k % 2 != 0) ? bead_radius : 0.0;
        const ModelPoint p = {i * d + offset, j * d + offset, k * bead_radius * std::sqrt(2.0)};
        if (std::pow(p[0] / 18, 2) + std::pow(p[1] / 12, 2) + std::pow(p[2] / 9, 2) <= 1)
          beads.push_back(p);
      }
  return beads;
}

std::vector<ModelPoint> atoms_of(const std::string& file) {
  std::vector<ModelPoint> atoms;
  for (const std::string& line : testing::file_lines(file))
    if (line.rfind("ATOM", 0) == 0)
      atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                       std::stod(line.substr(46, 8))});
  return atoms;
}

double radius_of_gyration(const std::vector<ModelPoint>& points) {
  ModelPoint c{};
  for (const ModelPoint& p : points)
    for (int k = 0; k < 3; ++k) c[k] += p[k] / static_cast<double>(points.size());
  double sum = 0;
  for (const ModelPoint& p : points)
    for (int k = 0; k < 3; ++k) sum += (p[k] - c[k]) * (p[k] - c[k]);
  return std::sqrt(sum / static_cast<double>(points.size()));
}

// True when every point is reached from the first through neighbours nearer than the limit.
bool connected(const std::vector<ModelPoint>& points, double limit) {
  std::vector<bool> reached(points.size(), false);
  std::vector<std::size_t> stack = {0};
  reached[0] = true;
  while (!stack.empty()) {
    const std::size_t a = stack.back();
    stack.pop_back();
    for (std::size_t b = 0; b < points.size(); ++b) {
      if (reached[b]) continue;
      const double d = std::hypot(points[a][0] - points[b][0], points[a][1] - points[b][1],
                                  points[a][2] - points[b][2]);
      if (d < limit) {
        reached[b] = true;
        stack.push_back(b);
      }
    }
  }
  return std::find(reached.begin(), reached.end(), false) == reached.end();
}

class AveragingChain : public testing::SuperpositionRun {};

TEST_F(AveragingChain, TenNoisyCopiesGiveTheShape) {
  use_real_programs();
  const std::vector<ModelPoint> beads = true_beads();
  const double volume = static_cast<double>(beads.size()) * std::pow(bead_radius, 3) * 5.660527230815401;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> uniform(0, 1), shift(-20, 20);
  std::normal_distribution<double> jitter(0, 0.3 * bead_radius / std::sqrt(3.0));
  for (int m = 0; m < 10; ++m) {
    std::vector<ModelPoint> kept;
    for (const ModelPoint& p : beads) {
      if (uniform(random) < 0.1) continue;
      kept.push_back({p[0] + jitter(random), p[1] + jitter(random), p[2] + jitter(random)});
    }
    const double a1 = 2 * std::numbers::pi * uniform(random), a2 = std::numbers::pi * uniform(random),
                 a3 = 2 * std::numbers::pi * uniform(random);
    // The excluded volume as the modelling programs write it, before the atoms.
    char excluded[32];
    std::snprintf(excluded, sizeof excluded, "%.1f", volume);
    std::string text = testing::caption_line(" Total excluded DAM volume", excluded) + "\n";
    const std::vector<ModelPoint> turned =
        testing::moved(kept, a1, a2, a3, {shift(random), shift(random), shift(random)});
    for (std::size_t i = 0; i < turned.size(); ++i)
      text += testing::atom_line(static_cast<int>(i) + 1, " CA ", turned[i]) + "\n";
    testing::write_text("m" + std::to_string(m) + ".pdb", text);
  }
  testing::write_pdb("truth.ref", beads);
  const testing::ProcessRun chain =
      testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/modelavg", {"/a"});
  ASSERT_EQ(chain.exit_status, 0) << chain.output << chain.errors;

  // The core against the true beads: NSD after superposition, volume and radius of gyration.
  std::filesystem::rename("truth.ref", "truth.pdb");
  const testing::ProcessRun fit = testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/stackfit20",
                                                       {"truth.pdb", "mapprune.pdb"});
  ASSERT_EQ(fit.exit_status, 0) << fit.output;
  const double nsd = testing::final_distance(testing::file_lines("mappruner.pdb"));
  EXPECT_GE(nsd, 0);
  EXPECT_LT(nsd, 0.5);
  double radius = 0;
  for (const std::string& line : testing::file_lines("modelavg.pdb"))
    if (line.rfind(" DAM packing radius", 0) == 0) radius = std::stod(line.substr(59));
  ASSERT_GT(radius, 0);
  const std::vector<ModelPoint> core = atoms_of("mapprune.pdb");
  const double core_volume = static_cast<double>(core.size()) * std::pow(radius, 3) * 5.660527230815401;
  EXPECT_NEAR(core_volume / volume, 1.0, 0.10);
  EXPECT_NEAR(radius_of_gyration(core) / radius_of_gyration(beads), 1.0, 0.05);

  // The start model: every bead of the map, a connected core flagged.
  std::vector<ModelPoint> flagged;
  for (const std::string& line : testing::file_lines("modelseed.pdb"))
    if (line.rfind("ATOM", 0) == 0 && line.substr(66, 2) == " 1")
      flagged.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                         std::stod(line.substr(46, 8))});
  ASSERT_GT(flagged.size(), 100u);
  EXPECT_TRUE(connected(flagged, 2.53 * radius));
}

}  // namespace
}  // namespace pelmo::modelavg
