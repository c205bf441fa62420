// The annealing and the files of rigidfit: the Metropolis rule, the difference updates against
// a recomputation from scratch after every accepted move, the known answer of two lysozyme
// copies from their exact Debye curve, two lysozyme domains started ten ångströms away, a
// subunit limited to X, the symmetric model against the
// Debye sum of its written atoms, the file names of several curves and a fit file that cannot
// be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "annealing.hpp"
#include "output_files.hpp"
#include "rigid_fixtures.hpp"
#include "rigidfit.hpp"
#include "num/random.hpp"
#include "sasdata/geometry.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::rigidfit {
namespace {

namespace fs = std::filesystem;
using testing::text_of;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string number(double value) {
  std::ostringstream text;
  text.precision(12);
  text << value;
  return text.str();
}

// A run in this process through the given hooks, keeping its state for the test.
struct KeptRun {
  std::unique_ptr<RigidRun> run = std::make_unique<RigidRun>();
  int exit_status = -1;
  std::string screen;
};

KeptRun run_kept(const std::string& answers, const std::string& command_file,
                 AnnealingHooks hooks = {},
                 const std::function<void(RigidRun&)>& before_annealing = {}) {
  fill_sysinf();
  KeptRun kept;
  std::istringstream in(answers);
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    RigidRun& run = *kept.run;
    run.options.arguments = {command_file};
    run.options.clock = testing::test_clock;
    run.options.cpu_seconds = [] { return 2.0; };
    if (!hooks.after_step) hooks.after_step = write_step_files;
    kept.exit_status = exit_status_of([&] {
      run_with_fatal_path({status_program_word, status_file_name, status_message_width}, [&] {
        prepare_run(run);
        initial_fit(run);
        ask_annealing_settings(run);
        if (before_annealing) before_annealing(run);
        anneal(run, hooks);
        finish_run(run);
      });
    });
  }
  kept.screen = out.str();
  return kept;
}

// Command-file records of one subunit: file, angles (degrees), shift, movement and steps.
std::string subunit_records(const std::string& alm, const std::array<double, 3>& angles,
                            const std::array<double, 3>& shift, const std::string& movement,
                            double spatial = 0, double angular = 0) {
  std::string text = alm + "\n";
  for (double v : angles) text += number(v) + "\n";
  for (double v : shift) text += number(v) + "\n";
  text += movement + "\n";
  if (movement != "F") text += number(spatial) + "\n" + number(angular) + "\n";
  return text;
}

class RigidfitAnnealing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::WorkingDirectory("rigidfit_annealing");
    cfact(MaxOrder::order20);
    truth_ = new testing::PairTruth(testing::write_pair_fixture(11));
    const testing::Atoms a = testing::tiny_protein(10);
    testing::Atoms b = testing::tiny_protein(8);
    testing::write_subunit("tinyA", a, 8, 21, 0.3);
    testing::write_subunit("tinyB", b, 8, 21, 0.3);
    testing::write_subunit("sym", a, 14, 26, 0.25);
    const std::vector<double> s = testing::grid(20, 0.3);
    const testing::Atoms ab = testing::joined(
        testing::placed(a, testing::centre_of(a), 0, 0, 0, {5, 0, 0}),
        testing::placed(b, testing::centre_of(b), 0.5, 0.3, 0, {-6, 1, 4}));
    const testing::Atoms aa = testing::joined(
        testing::placed(a, testing::centre_of(a), 0, 0, 0, {5, 0, 0}),
        testing::placed(a, testing::centre_of(a), 1.0, 0.2, 0.4, {2, 9, -3}));
    testing::write_curve("ab.dat", s, testing::debye(ab, s), 0.01, 3);
    testing::write_curve("aa.dat", s, testing::debye(aa, s), 0.01, 5);
    testing::write_curve("a.dat", s, testing::debye(a, s), 0.01, 7);
    cfact(MaxOrder::order50);
  }
  static void TearDownTestSuite() {
    delete truth_;
    delete dir_;
  }
  static testing::WorkingDirectory* dir_;
  static testing::PairTruth* truth_;
};
testing::WorkingDirectory* RigidfitAnnealing::dir_ = nullptr;
testing::PairTruth* RigidfitAnnealing::truth_ = nullptr;

TEST(Metropolis, AcceptanceRule) {
  const double cap = 708.0;
  struct Case {
    double delta, temperature, u;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {-1e-12, 0.0, 0.99, true, "a lower goal is taken at T = 0"},
      {0.0, 0.0, 1e-300, false, "T = 0 with Δ = 0 is rejected, whatever u"},
      {1e-12, 0.0, 1e-300, false, "T = 0 never takes a higher goal"},
      {0.0, 1.0, 0.5, true, "Δ = 0 at T > 0: exp(0) = 1 > u"},
      {1.0, 1.0, 0.3, true, "u = 0.3 < exp(−1) = 0.368"},
      {1.0, 1.0, 0.4, false, "u = 0.4 > exp(−1)"},
      {1e6, 1e-3, 1e-308, true, "the exponent is capped: exp(−708) = 3.3e-308 still exceeds u"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(metropolis_accepts(c.delta, c.temperature, c.u, cap), c.accepted) << c.why;
  }
}

TEST_F(RigidfitAnnealing, DifferenceUpdatesAgreeWithRecomputation) {
  // Three subunits, two curves (constructs 1–2 and 1–3), conditions and anisometry on, every
  // subunit free and started away from its curve's placement.
  write_text("three.cnd", "DIST 6\n1 1 3 2 1 2\n");
  write_text("three.cmd",
             "three.log\n3\n2\n1 2\nab.dat\n1\n1.0\n1 3\naa.dat\n1\n1.0\n" +
                 subunit_records("tinyA.alm", {0, 0, 0}, {5, 0, 0}, "N", 1.0, 5.0) +
                 subunit_records("tinyB.alm", {20, 10, 0}, {-3, 3, 6}, "N", 1.0, 5.0) +
                 subunit_records("tinyA.alm", {50, 20, 10}, {4, 7, -1}, "D", 1.0, 5.0));
  int checked = 0;
  double worst = 0;
  AnnealingHooks hooks;
  hooks.after_accepted_move = [&](const RigidRun& run) {
    const double scratch = goal_from_scratch(run);
    worst = std::max(worst, std::abs(run.goal - scratch) / std::abs(scratch));
    ++checked;
  };
  // Symmetry P1, slit geometry no, weights, the conditions file and its weight, prolate.
  const KeptRun kept = run_kept("\nN\n\n\nthree.cnd\n\nP\n\n\n", "three.cmd", hooks);
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  EXPECT_GT(checked, 20);
  EXPECT_LT(worst, 1e-9);
}

// The Euler angles (degrees) of R(0.7, 1.2, 2.1) turned further by 10° about (0.3, 0.9, −0.3).
std::array<double, 3> start_angles(const testing::PairTruth& truth) {
  Matrix3 r{}, a{}, product{};
  eulrot(truth.alpha, truth.beta, truth.gamma, r);
  const double axis[3] = {0.3, 0.9, -0.3};
  double length = 0, theta = 0, phi = 0;
  car2sph(axis, length, theta, phi);
  axisrot(theta, phi, 10 * 0.017453292519943295, a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += a[i + 3 * k] * r[k + 3 * j];
      product[i + 3 * j] = sum;
    }
  double alpha = 0, beta = 0, gamma = 0;
  eulget(product, alpha, beta, gamma);
  return {alpha * 57.29577951308232, beta * 57.29577951308232, gamma * 57.29577951308232};
}

TEST_F(RigidfitAnnealing, KnownAnswerOfTwoCopiesFromTheirDebyeCurve) {
  const testing::PairTruth& t = *truth_;
  constexpr double degrees = 57.29577951308232;
  const std::array<double, 3> true_angles = {t.alpha * degrees, t.beta * degrees, t.gamma * degrees};
  const std::array<double, 3> start_shift = {t.centre2[0] + 2, t.centre2[1] - 1.5,
                                             t.centre2[2] + 1.25};
  // The truth itself, both fixed: its chi.
  write_text("truth.cmd", "truth.log\n2\n1\n1 2\npair.dat\n1\n1.0\n" +
                              subunit_records("dom.alm", {0, 0, 0}, t.centre1, "F") +
                              subunit_records("dom.alm", true_angles, t.centre2, "F"));
  const KeptRun truth_run = run_kept("\n\n\n\n\n\n\n\n", "truth.cmd");
  ASSERT_EQ(truth_run.exit_status, 0) << truth_run.screen;
  const double truth_chi = std::sqrt(truth_run.run->curves[0].best_chi2);
  // Subunit 2 started 3.4 Å CA-RMSD away, steps 1 Å and 5°, T = 0, 1000 moves.
  write_text("known.cmd", "known.log\n2\n1\n1 2\npair.dat\n1\n1.0\n" +
                              subunit_records("dom.alm", {0, 0, 0}, t.centre1, "F") +
                              subunit_records("dom.alm", start_angles(t), start_shift, "N", 1.0,
                                              5.0));
  const KeptRun kept = run_kept("\n\n\n\n\n\n\n\n", "known.cmd");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  const Subunit& second = kept.run->subunits[1];
  SubunitPose truth_pose;
  truth_pose.alpha = t.alpha;
  truth_pose.beta = t.beta;
  truth_pose.gamma = t.gamma;
  truth_pose.shift = t.centre2;
  SubunitPose start_pose;
  const std::array<double, 3> angles = start_angles(t);
  start_pose.alpha = angles[0] / degrees;
  start_pose.beta = angles[1] / degrees;
  start_pose.gamma = angles[2] / degrees;
  start_pose.shift = start_shift;
  const std::vector<double> truth_ca = posed_coordinates(second.ca_frame, second.ca_count(), truth_pose);
  const double start_rmsd =
      testing::rmsd(posed_coordinates(second.ca_frame, second.ca_count(), start_pose), truth_ca);
  const double final_rmsd = testing::rmsd(
      posed_coordinates(second.ca_frame, second.ca_count(), second.best_pose), truth_ca);
  const double chi = std::sqrt(kept.run->curves[0].best_chi2);
  EXPECT_NEAR(start_rmsd, 3.4, 0.2);
  EXPECT_LT(final_rmsd, 2.5);
  EXPECT_LE(chi, truth_chi + 0.05);
  std::cout << "known answer: start RMSD " << start_rmsd << " Å, final " << final_rmsd
            << " Å, chi " << chi << " (truth " << truth_chi << "), evaluations "
            << kept.run->evaluations << ", successes " << kept.run->successes << "\n";
}

// The atoms of residues first..last of a PDB atom list.
testing::Atoms residues(const testing::Atoms& atoms, int first, int last) {
  testing::Atoms part;
  for (int i = 0; i < atoms.count(); ++i) {
    const int residue = std::stoi(atoms.lines[i].substr(22, 4));
    if (residue < first || residue > last) continue;
    part = testing::joined(
        part, testing::Atoms{{atoms.xyz.begin() + 3 * i, atoms.xyz.begin() + 3 * i + 3},
                             {atoms.weight[i]},
                             {atoms.lines[i]}});
  }
  return part;
}

TEST_F(RigidfitAnnealing, TwoDomainsStartedTenAngstromsAwayReachTheFitOfTheTruth) {
  // Lysozyme's residues 1–39 (fixed, at the origin of the model frame) and 40–129 (moved 10 Å
  // along (0.8, 0.6, 0) and turned 20° away) against the exact Debye curve of the whole
  // molecule, without noise. The command-file mode's 1000 moves at T = 0 with the default
  // steps of 5 Å and 20° bring chi from about 40 to below 1 (from the tests' seed), the level
  // of a noisy curve's truth. The curve leaves the placement itself loose, so only a place closer than the start
  // is asked of the moved domain.
  const testing::Atoms lysozyme = testing::lysozyme();
  const testing::Atoms first = residues(lysozyme, 1, 39), second = residues(lysozyme, 40, 129);
  const std::array<double, 3> c1 = testing::centre_of(first), c2 = testing::centre_of(second);
  std::array<double, 3> truth{}, start{};
  const double move[3] = {8, 6, 0};
  for (int k = 0; k < 3; ++k) {
    truth[k] = c2[k] - c1[k];
    start[k] = truth[k] + move[k];
  }
  cfact(MaxOrder::order20);
  testing::write_subunit("dom1", first, 14, 31, 0.3);
  testing::write_subunit("dom2", second, 14, 31, 0.3);
  const std::vector<double> grid = testing::grid_from_zero(31, 0.3);
  const std::vector<double> s(grid.begin() + 1, grid.end());
  testing::write_curve("domains.dat", s, testing::debye(lysozyme, s), 0.01, 0);
  cfact(MaxOrder::order50);
  const std::string head =
      "domains.dat\n1\n1.0\n" + subunit_records("dom1.alm", {0, 0, 0}, {0, 0, 0}, "F");
  write_text("dtruth.cmd",
             "dtruth.log\n2\n1\n1 2\n" + head + subunit_records("dom2.alm", {0, 0, 0}, truth, "F"));
  const KeptRun truth_run = run_kept("\n\n\n\n\n\n\n\n", "dtruth.cmd");
  ASSERT_EQ(truth_run.exit_status, 0) << truth_run.screen;
  write_text("dstart.cmd", "dstart.log\n2\n1\n1 2\n" + head +
                               subunit_records("dom2.alm", {30, 20, 330}, start, "F"));
  const KeptRun start_run = run_kept("\n\n\n\n\n\n\n\n", "dstart.cmd");
  ASSERT_EQ(start_run.exit_status, 0) << start_run.screen;
  write_text("dsearch.cmd", "dsearch.log\n2\n1\n1 2\n" + head +
                                subunit_records("dom2.alm", {30, 20, 330}, start, "N", 5.0, 20.0));
  const KeptRun kept = run_kept("\n\n\n\n\n\n\n\n", "dsearch.cmd");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;

  const Subunit& moved = kept.run->subunits[1];
  SubunitPose truth_pose, start_pose = start_run.run->subunits[1].pose;
  truth_pose.shift = truth;
  const std::vector<double> truth_ca =
      posed_coordinates(moved.ca_frame, moved.ca_count(), truth_pose);
  const double start_rmsd =
      testing::rmsd(posed_coordinates(moved.ca_frame, moved.ca_count(), start_pose), truth_ca);
  const double final_rmsd =
      testing::rmsd(posed_coordinates(moved.ca_frame, moved.ca_count(), moved.best_pose), truth_ca);
  const double truth_chi = std::sqrt(truth_run.run->curves[0].best_chi2);
  const double start_chi = std::sqrt(start_run.run->curves[0].best_chi2);
  const double chi = std::sqrt(kept.run->curves[0].best_chi2);
  std::cout << "two domains: chi " << start_chi << " -> " << chi << " (truth " << truth_chi
            << "), CA RMSD " << start_rmsd << " -> " << final_rmsd << " A\n";
  EXPECT_LT(truth_chi, 0.1);
  EXPECT_GT(start_chi, 20);
  EXPECT_LT(chi, 1.0);
  EXPECT_LT(final_rmsd, start_rmsd);
}

TEST_F(RigidfitAnnealing, SubunitLimitedToXMovesAndTurnsOnlyAlongX) {
  write_text("xonly.cmd", "xonly.log\n2\n1\n1 2\nab.dat\n1\n1.0\n" +
                              subunit_records("tinyA.alm", {0, 0, 0}, {5, 0, 0}, "F") +
                              subunit_records("tinyB.alm", {30, 20, 10}, {-2, 1, 4}, "X", 2.0, 10.0));
  const KeptRun kept = run_kept("\n\n\n\n\n\n\n\n", "xonly.cmd");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  const SubunitPose& start = kept.run->subunits[1].pose;  // the current pose after the run
  EXPECT_GT(kept.run->successes, 0);
  EXPECT_NEAR(start.shift[1], 1.0, 1e-9);
  EXPECT_NEAR(start.shift[2], 4.0, 1e-9);
  EXPECT_GT(std::abs(start.shift[0] + 2), 1e-3);
  // The turn from the start to the end keeps the X axis: R_end·R_start⁻¹·e_x = e_x.
  Matrix3 r0{}, r1{};
  eulrot(30 / 57.29577951308232, 20 / 57.29577951308232, 10 / 57.29577951308232, r0);
  eulrot(start.alpha, start.beta, start.gamma, r1);
  double back[3], x[3];
  const double ex[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) back[i] = r0[0 + 3 * i] * ex[0] + r0[1 + 3 * i] * ex[1] + r0[2 + 3 * i] * ex[2];
  apply_matrix(r1, back, x);
  EXPECT_NEAR(x[0], 1, 1e-9);
  EXPECT_NEAR(x[1], 0, 1e-9);
  EXPECT_NEAR(x[2], 0, 1e-9);
}

// The written atoms of a model file with their electrons, and the blocks between TER records.
std::vector<testing::Atoms> model_blocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<testing::Atoms> blocks(1);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "TER") {
      blocks.emplace_back();
      continue;
    }
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) blocks.back().xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    const std::string name = line.substr(12, 4);
    blocks.back().weight.push_back(name[1] == 'N' ? 7 : name[1] == 'O' ? 8 : 6);
    blocks.back().lines.push_back(line);
  }
  blocks.pop_back();
  return blocks;
}

// The model column of a fit file against the Debye sum of the written atoms, scaled.
double worst_model_error(const std::string& fit, const testing::Atoms& atoms, double smax) {
  std::ifstream in(fit);
  std::string line;
  std::getline(in, line);
  std::vector<double> s, model;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double v[4];
    fields >> v[0] >> v[1] >> v[2] >> v[3];
    if (v[0] > smax + 1e-9) continue;
    s.push_back(v[0]);
    model.push_back(v[3]);
  }
  const std::vector<double> truth = testing::debye(atoms, s);
  const double scale = model[0] / truth[0];
  double worst = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    worst = std::max(worst, std::abs(model[k] / (scale * truth[k]) - 1));
  }
  return worst;
}

TEST_F(RigidfitAnnealing, SymmetricModelsMatchTheDebyeSumOfTheirAtoms) {
  cfact(MaxOrder::order20);
  const testing::Atoms a = testing::tiny_protein(10);
  // A curve on the amplitude grid (26 points to 0.25 from 0; the first, s = 0, is skipped).
  const std::vector<double> grid = testing::grid_from_zero(26, 0.25);
  const std::vector<double> s(grid.begin() + 1, grid.end());
  testing::write_curve("sym.dat", s, testing::debye(a, s), 0.01, 0);
  cfact(MaxOrder::order50);
  // P2, one subunit, off the axis and turned.
  write_text("p2.cmd", "p2.log\n1\n1\n1 1\nsym.dat\n1\n1.0\n" +
                           subunit_records("sym.alm", {20, 40, 60}, {6, -2, 1}, "F"));
  const KeptRun p2 = run_kept("P2\n\n\n\n\n\n\n", "p2.cmd");
  ASSERT_EQ(p2.exit_status, 0) << p2.screen;
  const std::vector<testing::Atoms> blocks = model_blocks("p2.pdb");
  ASSERT_EQ(blocks.size(), 2u);
  double worst_turn = 0;
  for (int i = 0; i < blocks[0].count(); ++i) {
    worst_turn = std::max({worst_turn, std::abs(blocks[1].xyz[3 * i] + blocks[0].xyz[3 * i]),
                           std::abs(blocks[1].xyz[3 * i + 1] + blocks[0].xyz[3 * i + 1]),
                           std::abs(blocks[1].xyz[3 * i + 2] - blocks[0].xyz[3 * i + 2])});
  }
  EXPECT_LE(worst_turn, 0.002);
  EXPECT_LT(worst_model_error("p2-1.fit", testing::joined(blocks[0], blocks[1]), 0.25), 1e-4);
  // P32 with two subunits: six blocks each, twelve in all.
  write_text("p32.cmd", "p32.log\n2\n1\n1 2\nsym.dat\n1\n1.0\n" +
                            subunit_records("sym.alm", {20, 40, 60}, {6, -2, 1}, "F") +
                            subunit_records("sym.alm", {100, 30, 10}, {-3, 4, 9}, "F"));
  const KeptRun p32 = run_kept("P32\n\n\n\n\n\n\n", "p32.cmd");
  ASSERT_EQ(p32.exit_status, 0) << p32.screen;
  const std::vector<testing::Atoms> all = model_blocks("p32.pdb");
  ASSERT_EQ(all.size(), 12u);
  testing::Atoms written;
  for (const testing::Atoms& block : all) written = testing::joined(written, block);
  EXPECT_LT(worst_model_error("p32-1.fit", written, 0.25), 1e-4);
  // P3 with two subunits: per subunit its atoms and two turned copies, six blocks.
  write_text("p3.cmd", "p3.log\n2\n1\n1 2\nsym.dat\n1\n1.0\n" +
                           subunit_records("sym.alm", {0, 0, 0}, {6, 0, 0}, "F") +
                           subunit_records("sym.alm", {0, 0, 0}, {0, 6, 9}, "F"));
  const KeptRun p3 = run_kept("P3\n\n\n\n\n\n\n", "p3.cmd");
  ASSERT_EQ(p3.exit_status, 0) << p3.screen;
  EXPECT_EQ(model_blocks("p3.pdb").size(), 6u);
}

// The Debye sum of the atoms over their distances binned to 0.001 Å, a sinc per bin instead of
// per pair (at s 0.3 1/Å a bin's centre gives the mean of its sinc within 1e-8).
std::vector<double> binned_debye(const testing::Atoms& a, const std::vector<double>& s) {
  constexpr double bin = 0.001;
  std::vector<double> weight;
  double self = 0;
  for (int i = 0; i < a.count(); ++i) {
    self += a.weight[i] * a.weight[i];
    for (int j = 0; j < i; ++j) {
      const std::size_t b =
          static_cast<std::size_t>(std::sqrt(dist2(&a.xyz[3 * i], &a.xyz[3 * j])) / bin);
      if (b >= weight.size()) weight.resize(b + 1, 0.0);
      weight[b] += 2 * a.weight[i] * a.weight[j];
    }
  }
  std::vector<double> sum(s.size(), self);
  for (std::size_t b = 0; b < weight.size(); ++b) {
    if (weight[b] == 0) continue;
    const double r = (b + 0.5) * bin;
    for (std::size_t k = 0; k < s.size(); ++k) sum[k] += weight[b] * std::sin(s[k] * r) / (s[k] * r);
  }
  return sum;
}

// Two copies of lysozyme 50 Å apart, the first fixed 85 Å from the PDB origin, the second
// started 30 Å from its place, between the two, where the expansion centre of the start does
// not hold the truth; the fit alone leads (cross, disconnectivity and shift weights 0), from
// several seeds of the command file's short descent. Wherever the run prints no warning at its
// end, the printed curve of the returned model is the scattering of that model (the Debye sum
// of its atoms) within 1 %, and the printed chi is its chi.
TEST_F(RigidfitAnnealing, ReturnedModelsCurveIsTheScatteringOfItsAtoms) {
  const testing::Atoms atoms = testing::lysozyme();
  const std::array<double, 3> c0 = testing::centre_of(atoms);
  const std::array<double, 3> fixed = {60, -45, 40};  // 85 Å from the origin
  const double angles[3] = {0.7, 1.2, 2.1};
  const double along[3] = {0.6, 0.0, 0.8};
  std::array<double, 3> truth{}, start{};
  for (int k = 0; k < 3; ++k) {
    truth[k] = fixed[k] + 50 * along[k];
    start[k] = fixed[k] + 20 * along[k];
  }
  const testing::Atoms first = testing::placed(atoms, c0, 0, 0, 0, fixed);
  const std::vector<double> grid = testing::grid_from_zero(31, 0.3);
  const std::vector<double> s(grid.begin() + 1, grid.end());
  const std::vector<double> data = binned_debye(
      testing::joined(first, testing::placed(atoms, c0, angles[0], angles[1], angles[2], truth)),
      s);
  testing::write_curve("reach.dat", s, data, 0.01, 23);
  constexpr double degrees = 57.29577951308232;
  write_text("reach.cmd",
             "reach.log\n2\n1\n1 2\nreach.dat\n1\n1.0\n" +
                 subunit_records("dom.alm", {0, 0, 0}, fixed, "F") +
                 subunit_records("dom.alm",
                                 {angles[0] * degrees, angles[1] * degrees, angles[2] * degrees},
                                 start, "N", 5.0, 20.0));
  std::vector<double> noisy_i, noisy_w;
  {
    std::ifstream in("reach.dat");
    std::string title;
    std::getline(in, title);
    double sk = 0, ik = 0, ek = 0;
    while (in >> sk >> ik >> ek) {
      noisy_i.push_back(ik);
      noisy_w.push_back(1 / (ek * ek));
    }
  }
  int quiet_runs = 0;
  for (std::int32_t seed : {101, 202, 303, 404}) {
    // Standard input: P1, no slit, cross and disconnectivity weights 0, no conditions, no
    // shape, the shift weight's default 0.
    const KeptRun kept = run_kept("\n\n0\n0\n\n\n\n\n", "reach.cmd", {},
                                  [&](RigidRun& run) { start_random_sequence(seed, run.idum); });
    ASSERT_EQ(kept.exit_status, 0) << kept.screen;
    const RigidRun& run = *kept.run;
    const SubunitPose& pose = run.subunits[1].best_pose;
    const testing::Atoms model = testing::joined(
        first, testing::placed(atoms, c0, pose.alpha, pose.beta, pose.gamma, pose.shift));
    const std::vector<double> own = binned_debye(model, s);
    // The curve's last point, at the grid's end, is cut as the theory's range asks.
    const std::vector<double>& printed = run.curves[0].best_model;
    const std::size_t n = printed.size();
    ASSERT_EQ(n, own.size() - 1);
    const std::size_t annealing = kept.screen.find("Simulated annealing procedure started");
    const bool warned = kept.screen.find("--W-", annealing) != std::string::npos;
    double worst = 0, cross = 0, square = 0;
    for (std::size_t p = 0; p < n; ++p) {
      worst = std::max(worst, std::abs(printed[p] / own[p] / (printed[0] / own[0]) - 1));
      cross += noisy_w[p] * noisy_i[p] * own[p];
      square += noisy_w[p] * own[p] * own[p];
    }
    double chi2 = 0;
    for (std::size_t p = 0; p < n; ++p) {
      const double r = noisy_i[p] - cross / square * own[p];
      chi2 += noisy_w[p] * r * r / (n - 1);
    }
    const double separation = std::sqrt(dist2(pose.shift.data(), fixed.data()));
    std::cout << "seed " << seed << ": " << run.evaluations << " moves, copies " << separation
              << " A apart, printed chi " << std::sqrt(run.curves[0].best_chi2)
              << ", chi of its atoms " << std::sqrt(chi2) << ", curve off by " << worst
              << (warned ? " (warned)" : "") << "\n";
    if (warned) continue;
    ++quiet_runs;
    EXPECT_LT(worst, 0.01) << "seed " << seed;
    EXPECT_NEAR(std::sqrt(run.curves[0].best_chi2), std::sqrt(chi2), 0.01 * std::sqrt(chi2))
        << "seed " << seed;
  }
  EXPECT_GT(quiet_runs, 0);
}

TEST_F(RigidfitAnnealing, EverySubunitFixedEndsTheAnnealingWhateverTheMoves) {
  // An Expert run may answer moves per step although every subunit is fixed: no subunit can
  // be drawn, so the first step ends at once with its files and the message.
  write_text("fixed.cmd", "fixed.log\n1\n1\n1 1\na.dat\n1\n1.0\n" +
                              subunit_records("tinyA.alm", {0, 0, 0}, {0, 0, 0}, "F"));
  const KeptRun kept = run_kept("\n\n\n\n\n\n\n\n", "fixed.cmd", {}, [](RigidRun& run) {
    run.settings.annealing.iterations = 50;
    run.settings.annealing.max_steps = 3;
  });
  EXPECT_EQ(kept.exit_status, 0);
  EXPECT_EQ(kept.run->evaluations, 0);
  EXPECT_EQ(kept.run->step, 1);
  EXPECT_NE(kept.screen.find(" All atoms are fixed. Nothing to mutate \n"), std::string::npos);
  EXPECT_TRUE(fs::exists("fixed.pdb"));
}

TEST_F(RigidfitAnnealing, SlitGeometryUsesHalfTheTheoreticalPoints) {
  cfact(MaxOrder::order20);
  testing::write_subunit("wide", testing::tiny_protein(6), 6, 101, 0.5);
  cfact(MaxOrder::order50);
  write_text("slit.cmd", "slit.log\n1\n1\n1 1\na.dat\n1\n1.0\n" +
                             subunit_records("wide.alm", {0, 0, 0}, {0, 0, 0}, "F"));
  // Standard input: P1, slit geometry yes, then the defaults.
  const KeptRun kept = run_kept("\nY\n\n\n\n\n\n\n", "slit.cmd");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  EXPECT_EQ(kept.run->theory.used, 50);
  EXPECT_EQ(kept.screen.find("Theoretical  points from"), std::string::npos);
  EXPECT_NE(text_of("slit.log").find("Kratky geometry, S reduction factor"), std::string::npos);
  EXPECT_TRUE(std::isfinite(kept.run->curves[0].best_chi2));
  // Amplitudes on a single point leave no theoretical point to smear onto: refused like a
  // file that does not load.
  cfact(MaxOrder::order20);
  const testing::Atoms atoms = testing::tiny_protein(6);
  testing::write_alm("point.alm", "wide.pdb", 6, testing::grid(1, 0.2),
                     testing::direct_amplitudes(atoms, testing::centre_of(atoms),
                                                testing::grid(1, 0.2), 6));
  cfact(MaxOrder::order50);
  write_text("point.cmd", "point.log\n1\n1\n1 1\na.dat\n1\n1.0\n" +
                              subunit_records("point.alm", {0, 0, 0}, {0, 0, 0}, "F"));
  const KeptRun point = run_kept("\nY\n\n\n\n\n\n\n", "point.cmd");
  EXPECT_EQ(point.exit_status, 1);
  EXPECT_EQ(text_of("rigidfit.err"), " RigidFit --E- Fatal error running the program\n"
                                     " Error reading amplitudes file point.alm\n");
}

TEST_F(RigidfitAnnealing, ErrorsBelowTheWeightFloorShowAsItsSquareRoot) {
  // σ = 1e-12 gives σ² below eps (0.01 × the relative precision): the weight is 1/eps and the
  // fit file's error column shows sqrt(eps).
  std::string curve = "tiny errors\n";
  const std::vector<double> s = testing::grid(20, 0.3);
  for (std::size_t k = 0; k < s.size(); ++k) {
    curve += number(s[k]) + " " + number(1000.0 / (1 + 10 * s[k])) + " " +
             (k == 4 ? std::string("1e-12") : number(10.0)) + "\n";
  }
  write_text("floor.dat", curve);
  write_text("floor.cmd", "floor.log\n1\n1\n1 1\nfloor.dat\n1\n1.0\n" +
                              subunit_records("tinyA.alm", {0, 0, 0}, {0, 0, 0}, "F"));
  const KeptRun kept = run_kept("\n\n\n\n\n\n\n\n", "floor.cmd");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  std::istringstream fit(text_of("floor-1.fit"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(fit, line)) lines.push_back(line);
  ASSERT_GE(lines.size(), 6u);
  const double eps = 0.01 * std::numeric_limits<double>::epsilon();
  EXPECT_EQ(lines[5].substr(23, 15), format_text("(E15.6)", {std::sqrt(eps)}));
  EXPECT_EQ(lines[1].substr(23, 15), "   0.100000E+02");
}

TEST_F(RigidfitAnnealing, FileNamesOfSeveralCurvesAndAnUnwritableFit) {
  const std::string records = "ab.log\n2\n3\n1 2\nab.dat\n1\n1.0\n1 1\na.dat\n1\n1.0\n1 2\nab.dat\n1\n0.5\n" +
                              subunit_records("tinyA.alm", {0, 0, 0}, {5, 0, 0}, "F") +
                              subunit_records("tinyB.alm", {0, 0, 0}, {-5, 0, 0}, "F");
  write_text("ab.cmd", records);
  const KeptRun kept = run_kept("\n\n\n\n\n\n\n\n", "ab.cmd");
  ASSERT_EQ(kept.exit_status, 0) << kept.screen;
  for (const char* name : {"ab.pdb", "ab-1.fit", "ab-2.fit", "ab-3.fit"}) {
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  EXPECT_EQ(fit_file_name(*kept.run, 10), "ab-10.fit");
  // A fit file that cannot be replaced (a directory of its name): the message on the screen
  // and the log, the other files still written, and the run ends with status 1 and the
  // message in rigidfit.err.
  fs::remove("ab-2.fit");
  fs::create_directory("ab-2.fit");
  fs::remove("ab.log");
  const KeptRun failed = run_kept("\n\n\n\n\n\n\n\n", "ab.cmd");
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_NE(failed.screen.find(" Error writing file ab-2.fit"), std::string::npos);
  EXPECT_NE(text_of("ab.log").find(" Error writing file ab-2.fit"), std::string::npos);
  EXPECT_NE(text_of("ab.log").find("===== RIGIDFIT06  finished at"), std::string::npos);
  EXPECT_TRUE(fs::exists("ab-3.fit"));
  EXPECT_FALSE(fs::exists("ab-2.fit.tmp"));
  EXPECT_EQ(text_of("rigidfit.err"), " RigidFit --E- Fatal error running the program\n"
                                     " Error writing file ab-2.fit\n");
  fs::remove("ab-2.fit");
}

}  // namespace
}  // namespace pelmo::rigidfit

namespace pelmo::rigidfit {
namespace {

// The interactive defaults on the known-answer curve (T0 = 10, 5000 moves a step, up to 100
// steps): about a minute of annealing. One curve does not fix two bodies: the run may find
// another placement of lower goal, so the test asks F_best <= F of the truth + 0.05 and
// reports the distances to the truth and to its congruent partner (copy 1 placed relative to
// copy 2).
TEST_F(RigidfitAnnealing, InteractiveDefaultsOnTheKnownAnswer) {
  const testing::PairTruth& t = *truth_;
  constexpr double degrees = 57.29577951308232;
  const std::array<double, 3> true_angles = {t.alpha * degrees, t.beta * degrees, t.gamma * degrees};
  write_text("truth2.cmd", "truth2.log\n2\n1\n1 2\npair.dat\n1\n1.0\n" +
                               subunit_records("dom.alm", {0, 0, 0}, t.centre1, "F") +
                               subunit_records("dom.alm", true_angles, t.centre2, "F"));
  const KeptRun truth_run = run_kept("\n\n\n\n\n\n\n\n", "truth2.cmd");
  ASSERT_EQ(truth_run.exit_status, 0);
  const double truth_goal = truth_run.run->best_goal;
  const std::array<double, 3> angles = start_angles(t);
  std::string answers = "\ndefaults.log\nknown answer, defaults\n2\n\n\n\npair.dat\n\n\n";
  answers += "dom.alm\n0\n0\n0\n" + number(t.centre1[0]) + "\n" + number(t.centre1[1]) + "\n" +
             number(t.centre1[2]) + "\nF\n";
  answers += "dom.alm\n" + number(angles[0]) + "\n" + number(angles[1]) + "\n" +
             number(angles[2]) + "\n" + number(t.centre2[0] + 2) + "\n" +
             number(t.centre2[1] - 1.5) + "\n" + number(t.centre2[2] + 1.25) + "\nN\n";
  answers += "\n\n";
  fill_sysinf();
  KeptRun kept;
  std::istringstream in(answers);
  std::ostringstream out;
  const auto started = std::chrono::steady_clock::now();
  {
    ConsoleRedirect redirect(in, out);
    RigidRun& run = *kept.run;
    run.options.clock = testing::test_clock;
    AnnealingHooks hooks;
    hooks.after_step = write_step_files;
    kept.exit_status = exit_status_of([&] {
      prepare_run(run);
      initial_fit(run);
      ask_annealing_settings(run);
      anneal(run, hooks);
      finish_run(run);
    });
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(kept.exit_status, 0) << out.str();
  const Subunit& second = kept.run->subunits[1];
  SubunitPose truth_pose{t.alpha, t.beta, t.gamma, t.centre2};
  // The congruent partner: x ↦ R2ᵀ·x + R2ᵀ·(s1 − s2) + s1.
  Matrix3 r2{};
  eulrot(t.alpha, t.beta, t.gamma, r2);
  Matrix3 r2t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r2t[i + 3 * j] = r2[j + 3 * i];
  SubunitPose partner;
  eulget(r2t, partner.alpha, partner.beta, partner.gamma);
  double d[3] = {t.centre1[0] - t.centre2[0], t.centre1[1] - t.centre2[1], t.centre1[2] - t.centre2[2]};
  double turned[3];
  apply_matrix(r2t, d, turned);
  for (int c = 0; c < 3; ++c) partner.shift[c] = turned[c] + t.centre1[c];
  const auto ca_at = [&](const SubunitPose& p) {
    return posed_coordinates(second.ca_frame, second.ca_count(), p);
  };
  std::cout << "defaults: wall " << wall << " s, steps " << kept.run->step << ", evaluations "
            << kept.run->evaluations << ", F_best " << kept.run->best_goal << " (truth "
            << truth_goal << "), RMSD to the truth " << testing::rmsd(ca_at(second.best_pose), ca_at(truth_pose))
            << " Å, to the partner " << testing::rmsd(ca_at(second.best_pose), ca_at(partner))
            << " Å (partner to truth " << testing::rmsd(ca_at(partner), ca_at(truth_pose)) << " Å)\n";
  EXPECT_LE(kept.run->best_goal, truth_goal + 0.05);
}

}  // namespace
}  // namespace pelmo::rigidfit

namespace pelmo::rigidfit {
namespace {

// Contacts honoured: a DIST 8 Å condition between two residues 6 Å apart in the true
// placement, subunit 2 started 15 Å outwards along the line of centres, interactive defaults
// (weight 10): about a minute of annealing, like the test above.
TEST_F(RigidfitAnnealing, ContactConditionHonouredFromTheDefaults) {
  const testing::PairTruth& t = *truth_;
  // The CA pair of the two true copies closest to 6 Å.
  std::vector<int> ca;
  for (int i = 0; i < t.copy1.count(); ++i) {
    if (t.copy1.lines[i].substr(12, 4) == " CA ") ca.push_back(i);
  }
  int best1 = 0, best2 = 0;
  double best = 1e9;
  for (std::size_t a = 0; a < ca.size(); ++a) {
    for (std::size_t b = 0; b < ca.size(); ++b) {
      const double d = std::sqrt(dist2(&t.copy1.xyz[3 * ca[a]], &t.copy2.xyz[3 * ca[b]]));
      if (std::abs(d - 6.0) < std::abs(best - 6.0)) {
        best = d;
        best1 = static_cast<int>(a) + 1;
        best2 = static_cast<int>(b) + 1;
      }
    }
  }
  write_text("contact.cnd", "DIST 8\n1 " + std::to_string(best1) + " " + std::to_string(best1) +
                                " 2 " + std::to_string(best2) + " " + std::to_string(best2) + "\n");
  constexpr double degrees = 57.29577951308232;
  const double norm = std::sqrt(1 + 0.16 + 0.36);
  const double u[3] = {1 / norm, -0.4 / norm, 0.6 / norm};
  std::string answers = "\ncontact.log\ncontact condition\n2\n\n\n\npair.dat\n\n\n";
  answers += "dom.alm\n0\n0\n0\n" + number(t.centre1[0]) + "\n" + number(t.centre1[1]) + "\n" +
             number(t.centre1[2]) + "\nF\n";
  answers += "dom.alm\n" + number(t.alpha * degrees) + "\n" + number(t.beta * degrees) + "\n" +
             number(t.gamma * degrees) + "\n";
  for (int c = 0; c < 3; ++c) answers += number(t.centre2[c] + 15 * u[c]) + "\n";
  answers += "N\ncontact.cnd\n\n";
  fill_sysinf();
  std::istringstream in(answers);
  std::ostringstream out;
  int status = -1;
  {
    ConsoleRedirect redirect(in, out);
    Options options;
    options.clock = testing::test_clock;
    status = exit_status_of([&] { run_rigidfit(options); });
  }
  ASSERT_EQ(status, 0) << out.str();
  const std::string model = text_of("contac.pdb");  // the log name's first six characters
  const std::size_t row = model.find("REMARK   1  1");
  ASSERT_NE(row, std::string::npos);
  const std::string line = model.substr(row, model.find('\n', row) - row);
  const double distance = std::stod(line.substr(line.size() - 16, 8));
  const double penalty = std::stod(line.substr(line.size() - 8));
  std::cout << "contacts: pair at " << best << " Å in the truth; final " << line << "\n";
  EXPECT_LE(distance, 8.5);
  EXPECT_LE(penalty, 0.5);
}

}  // namespace
}  // namespace pelmo::rigidfit

namespace pelmo::rigidfit {
namespace {

TEST(ModelRemarks, ChiValuesOfMoreThanTenCurvesStayRemarkRecords) {
  // Eleven curves: the chi values go on a second line, which is a REMARK record with its own
  // head like the first.
  RigidRun run;
  run.curves.resize(11);
  for (int c = 0; c < 11; ++c) run.curves[c].best_chi2 = 0.01 * (c + 1) * (c + 1);
  std::vector<std::string> records;
  for (const std::string& line : model_remarks(run)) {
    std::istringstream parts(line);
    for (std::string record; std::getline(parts, record);) records.push_back(record);
  }
  for (const std::string& record : records) EXPECT_EQ(record.rfind("REMARK", 0), 0u) << record;
  const auto chi = std::find(records.begin(), records.end(),
                             "REMARK The best chi values: 0.10000 0.20000 0.30000 0.40000 0.50000"
                             " 0.60000 0.70000 0.80000 0.90000 1.00000");
  ASSERT_NE(chi, records.end());
  ASSERT_NE(chi + 1, records.end());
  EXPECT_EQ(*(chi + 1), "REMARK The best chi values: 1.10000");
}

}  // namespace
}  // namespace pelmo::rigidfit
