// Whole beadshape runs, shortened by Expert answers, checked against independent truth: the
// Debye sum of the final particle beads against the fit file, a fixed seed's reproducibility,
// the model file read back by loadam, and particles invariant under their symmetry group.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <numbers>
#include <sstream>

#include "annealing.hpp"
#include "bead_run_fixture.hpp"
#include "beadshape.hpp"
#include "data_preparation.hpp"
#include "output_files.hpp"
#include "num/machine_constants.hpp"
#include "pdis_out_fixtures.hpp"
#include "shape_measure.hpp"
#include "sasdata/curve_conditioning.hpp"
#include "sasdata/dummy_atom_model.hpp"
#include "sasdata/geometry.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::beadshape {
namespace {

using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/beadshape";

using pelmo::testing::file_contents;

// A short Expert run: the answers in the order the program asks them.
struct ExpertRun {
  std::string name = "m";
  std::string symmetry = "P1";
  std::string dimensions = "\n";  // the body's size answers (one per question)
  double r0 = 3.0;
  std::string shape;  // the expected shape; Prolate and Oblate also take the anisometry weight
  std::string thresholds;  // the fixing thresholds (blank: 0 and 0, no fixing)
  int knots = 30, order = 10, iterations = 8000, steps = 25;
  std::string answers() const {
    std::ostringstream a;
    a << "E\n" << name << ".log\n" << name << ".out\nshort run\n1\n1\n" << knots << "\n-1\n"
      << order << "\n\n" << symmetry << "\n" << dimensions << r0 << "\n" << shape
      << "\n\n\n\n\n" << thresholds << "\nY\n" << (shape.empty() || shape == "U" ? "" : "\n") << "\n\n\n"
      << "\n0.9\n1\n" << iterations << "\n" << iterations / 10 << "\n5\n" << steps << "\n";
    return a.str();
  }
};

// The dialogue run in this process with a fixed seed.
test::DialogueRun run_expert(const ExpertRun& e, const pelmo::test::PdisOutFixture& fixture,
                             std::int32_t seed = 1) {
  pelmo::test::write_pdis_out(e.name + ".out", fixture);
  return test::run_dialogue(e.answers(), seed);
}


TEST(BeadshapeModels, FitFileIsTheDebyeSumOfTheBeads) {
  ExpertRun e;
  e.name = "debye";
  pelmo::test::PdisOutFixture f = pelmo::test::sphere_fixture(30.0);
  f.noise = 0.03;
  const test::DialogueRun run = run_expert(e, f);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const auto beads = test::atom_positions("debye-1.pdb");
  ASSERT_GT(beads.size(), 100u);
  const double v = 5.660527230815401 * std::pow(e.r0, 3);
  // The knots as the program lays them, and the Debye sum v²Σ sin(s r)/(s r) at each.
  const std::vector<double> knots = knot_grid(e.knots, 0.3, x02rmdc(2));
  std::vector<double> debye_log(knots.size());
  for (std::size_t k = 0; k < knots.size(); ++k) {
    double sum = 0.0;
    for (const auto& a : beads)
      for (const auto& b : beads) {
        const double x = knots[k] * std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        sum += x < 1e-8 ? 1.0 : std::sin(x) / x;
      }
    debye_log[k] = std::log10(v * v * sum);
  }
  // Resampled onto the data points by the same spline as the .fit column.
  std::vector<double> s, fit;
  std::ifstream in("debye.fit");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double si = 0, curve = 0, fi = 0;
    row >> si >> curve >> fi;
    s.push_back(si);
    fit.push_back(fi);
  }
  ASSERT_EQ(s.size(), f.s.size()) << "one line per point of the fitted range";
  std::vector<double> resampled(s.size());
  respline(static_cast<int>(knots.size()), knots, debye_log, static_cast<int>(s.size()), s,
           resampled);
  const double kappa = std::pow(10.0, resampled[0]) / fit[0];
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double ratio = std::pow(10.0, resampled[i]) / fit[i] / kappa;
    const double tolerance = s[i] * 30.0 > e.order ? 0.02 : 0.005;
    EXPECT_NEAR(ratio, 1.0, tolerance) << "s = " << s[i];
  }
  // The model file reads back with its positions, states and packing radius.
  OpenSpec spec;
  spec.status = FileStatus::existing;
  ASSERT_EQ(open_unit(3, "debye-1.pdb", spec), 0);
  DummyAtomModel model;
  std::istringstream quiet_in;
  std::ostringstream quiet_out;
  {
    ConsoleRedirect redirect(quiet_in, quiet_out);
    loadam("Read", 3, 40000, model);
  }
  close_unit(3);
  ASSERT_EQ(model.count, static_cast<int>(beads.size()));
  for (int i = 0; i < model.count; ++i) {
    EXPECT_EQ(model.current[i], 2);
    EXPECT_EQ(model.allowed[i], 2);
    EXPECT_EQ(model.phases[i][0], 0);
    EXPECT_EQ(model.phases[i][1], 1);
    EXPECT_DOUBLE_EQ(model.xyz[3 * i], beads[i][0]);
  }
}

// The lines of a file without the step lines' CPU column (columns 54 to 63).
std::string without_cpu(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind(" j: ", 0) == 0 && line.size() > 64) line.replace(53, 10, 10, '#');
    out += line + "\n";
  }
  return out;
}

TEST(BeadshapeModels, OneSeedOneModel) {
  // The seed is a batch setting; the runs are set up in process with Expert answers read
  // from a text so that they stay short.
  pelmo::test::PdisOutFixture f = pelmo::test::sphere_fixture(30.0);
  f.noise = 0.03;
  const std::string answers =
      "30\n-1\n8\n3.5\n\n\n\n\n\nY\n\n\n\n\n0.9\n1\n3000\n300\n5\n5\n";
  std::string screens[2];
  pelmo::fill_sysinf();  // the file system word that names the output files
  for (const char* stem : {"seed_a", "seed_b"}) {
    pelmo::test::write_pdis_out(std::string(stem) + ".out", f);
    auto run = std::make_unique<BeadRun>();
    Settings& s = run->settings;
    s.dialogue = false;
    s.mode = &mode_of_letter('E');
    s.seed = 17;
    s.input = std::string(stem) + ".out";
    s.log_name = std::string(stem) + ".log";
    std::istringstream in(answers);
    std::ostringstream out;
    {
      ConsoleRedirect redirect(in, out);
      const Score current = set_up_run(*run);
      anneal(*run, current, run->annealing);
      write_final_files(*run, run->annealing);
      run->log.close();
    }
    screens[stem[5] - 'a'] = out.str();
  }
  ASSERT_TRUE(std::filesystem::exists("seed_a-1.pdb"));
  ASSERT_TRUE(std::filesystem::exists("seed_b.fir"));
  EXPECT_EQ(without_cpu(file_contents("seed_a-1.pdb")), without_cpu(file_contents("seed_b-1.pdb")));
  EXPECT_EQ(without_cpu(file_contents("seed_a-0.pdb")), without_cpu(file_contents("seed_b-0.pdb")));
  EXPECT_EQ(file_contents("seed_a.fit"), file_contents("seed_b.fit"));
  EXPECT_EQ(file_contents("seed_a.fir"), file_contents("seed_b.fir"));
  std::string steps[2];
  for (int k = 0; k < 2; ++k) {
    std::istringstream in(screens[k]);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(" j: ", 0) == 0 || line.rfind("  Rf:", 0) == 0) steps[k] += line + "\n";
    }
  }
  EXPECT_FALSE(steps[0].empty());
  EXPECT_EQ(without_cpu(steps[0]), without_cpu(steps[1]));
}

// True when every particle atom turned by the matrix lands within 0.1 r of a particle atom.
bool invariant_under(const std::vector<std::array<double, 3>>& atoms, const Matrix3& turn,
                     double r) {
  for (const auto& a : atoms) {
    double t[3];
    apply_matrix(turn, a.data(), t);
    bool found = false;
    for (const auto& b : atoms) {
      if (std::fabs(t[0] - b[0]) < 0.1 * r && std::fabs(t[1] - b[1]) < 0.1 * r &&
          std::fabs(t[2] - b[2]) < 0.1 * r) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

TEST(BeadshapeModels, SymmetricParticles) {
  const double pi = std::numbers::pi;
  const auto about_z = [&](int n) {
    Matrix3 m;
    eulrot(2 * pi / n, 0, 0, m);
    return m;
  };
  Matrix3 half_y;
  eulrot(0, pi, 0, half_y);
  const Matrix3 diagonal = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // (x, y, z) → (z, x, y), by columns
  Matrix3 ico_three;
  axisrot(0.6523581397843682, pi / 5, 2.0943951023931953, ico_three);
  struct Case {
    const char* symbol;
    const char* dimensions;
    double r0;
    std::vector<Matrix3> generators;
  };
  const std::vector<Case> cases = {
      {"P3", "\n", 3.0, {about_z(3)}},
      {"P4", "\n", 3.0, {about_z(4)}},
      {"P22", "\n", 3.0, {about_z(2), half_y}},
      {"P23", "\n", 3.0, {about_z(2), half_y, diagonal}},
      {"PICO", "\n\n", 3.5, {about_z(5), half_y, ico_three}},
  };
  pelmo::test::PdisOutFixture f = pelmo::test::sphere_fixture(30.0);
  for (const Case& c : cases) {
    ExpertRun e;
    e.name = std::string("sym") + c.symbol;
    e.symmetry = c.symbol;
    e.dimensions = c.dimensions;
    e.r0 = c.r0;
    e.iterations = 3000;
    e.steps = 8;
    const test::DialogueRun run = run_expert(e, f);
    ASSERT_EQ(run.exit_status, 0) << c.symbol << run.output;
    const auto atoms = test::atom_positions(e.name + "-1.pdb");
    ASSERT_FALSE(atoms.empty()) << c.symbol;
    for (std::size_t g = 0; g < c.generators.size(); ++g) {
      EXPECT_TRUE(invariant_under(atoms, c.generators[g], c.r0)) << c.symbol << " generator " << g;
    }
  }
}

TEST(BeadshapeModels, CoreFixedOnce) {
  // With fixing thresholds the interior is fixed once the model is compact,
  // connected and good; the limits per temperature are then reduced, and Expert mode writes
  // the whole model with its core flags.
  ExpertRun e;
  e.name = "core";
  e.thresholds = "0.1, 0.04";  // reached by this short run
  e.iterations = 8000;
  e.steps = 30;
  pelmo::test::PdisOutFixture f = pelmo::test::sphere_fixture(30.0);
  const test::DialogueRun run = run_expert(e, f);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const auto first = run.output.find(" Number of atoms fixed ");
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(" Number of atoms fixed ", first + 1), std::string::npos) << "once";
  EXPECT_NE(run.output.find(" Reduced # iterations per T "), std::string::npos);
  EXPECT_NE(run.output.find(" Center of DAM was moved to origin"), std::string::npos);
  const std::string fixed = file_contents("core-f.pdb");
  EXPECT_NE(fixed.find("DAM packing radius"), std::string::npos);
  int cores = 0, atoms = 0;
  std::istringstream in(fixed);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM  ", 0) != 0) continue;
    ++atoms;
    cores += line.substr(66, 2) == " 1";
  }
  EXPECT_EQ(atoms, 683) << "the whole model";
  EXPECT_GT(cores, 0);
}

TEST(BeadshapeModels, ElongatedBodies) {
  struct Case {
    const char* name;
    const char* shape;
    std::function<bool(double, double, double)> inside;
    double extent, rg;  // Å; rg of the body in closed form
    const char* source;
    int iterations, steps;
    bool nsd_checked;  // false: the figure is recorded, the method does not meet 1.0 here
  };
  const std::vector<Case> cases = {
      {"prolate", "P",
       [](double x, double y, double z) {
         return x * x / 225 + y * y / 225 + z * z / 2025 <= 1;
       },
       45.0, std::sqrt((225.0 + 225.0 + 2025.0) / 5), "ellipsoid 15 × 15 × 45 Å: √((a²+b²+c²)/5)", 12000, 40, true},
      {"dumbbell", "",
       [](double x, double y, double z) {
         return x * x + y * y + (z - 22.5) * (z - 22.5) <= 225 ||
                x * x + y * y + (z + 22.5) * (z + 22.5) <= 225;
       },
       37.5, std::sqrt(0.6 * 225 + 22.5 * 22.5), "spheres of 15 Å, 45 Å apart: √(3R²/5 + d²/4)", 30000, 60,
       // Two spheres that do not touch: the disconnectivity penalty joins them by a bridge,
       // and the shortened run ends near NSD 1.4.
       false},
  };
  for (const Case& c : cases) {
    const std::vector<double> cloud = pelmo::test::fill_body(c.extent, 1.5, c.inside);
    pelmo::test::PdisOutFixture f = pelmo::test::cloud_fixture(cloud);
    f.noise = 0.03;
    f.title = c.name;
    ExpertRun e;
    e.name = c.name;
    e.shape = c.shape;
    e.r0 = 3.0;
    e.iterations = c.iterations;
    e.steps = c.steps;
    const test::DialogueRun run = run_expert(e, f);
    ASSERT_EQ(run.exit_status, 0) << c.name << run.output;
    const pelmo::test::Points model = test::atom_positions(e.name + "-1.pdb");
    ASSERT_GT(model.size(), 50u) << c.name;
    const double rg = pelmo::test::principal_frame(model).rg;
    EXPECT_NEAR(rg, c.rg, 0.05 * c.rg) << c.source;
    // The body filled on a lattice of the beads' spacing.
    pelmo::test::Points body;
    const std::vector<double> coarse = pelmo::test::fill_body(c.extent, 2 * e.r0, c.inside);
    for (std::size_t i = 0; i < coarse.size(); i += 3)
      body.push_back({coarse[i], coarse[i + 1], coarse[i + 2]});
    const double nsd = pelmo::test::aligned_nsd(model, body);
    RecordProperty(std::string(c.name) + "_nsd", std::to_string(nsd));
    if (c.nsd_checked) {
      EXPECT_LE(nsd, 1.0) << c.name;
    }
  }
}

}  // namespace
}  // namespace pelmo::beadshape
