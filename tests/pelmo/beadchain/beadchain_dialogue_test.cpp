// beadchain's dialogues replayed in process: the order of every prompt of an Expert and a User
// run, a sequence read and averaged into the residue form factor, the log-scale weighting, a
// .out file of two runs, curves in 1/nm, a start model read back (waters dropped, mates made
// again, core kept or reset), a core fixed and re-centred during the annealing, and the help
// file of both programs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "annealing_steps.hpp"  // for recentred_score
#include "beadchain.hpp"
#include "console_capture.hpp"  // for run_with_answers
#include "dummy_residue_models.hpp"
#include "goal.hpp"
#include "pdis_out_fixtures.hpp"
#include "residue_scattering.hpp"            // for set_update_threads
#include "sasdata/curve_conditioning.hpp"    // for regrid
#include "sasdata/residue_form_factors.hpp"  // for ffstore
#include "sasdata/residues.hpp"              // for residue_letters
#include "subprocess.hpp"
#include "sys/sysinf.hpp"         // for fill_sysinf, help_file_path
#include "sys/units.hpp"          // for ConsoleRedirect

namespace pelmo::beadchain {
namespace {

using namespace pelmo::test;

using Dialogue = testing::ConsoleRun;

// Replays the answers; the run may end early at the end of the answers (status 0). `full`
// runs the annealing too; otherwise only the set-up.
Dialogue replay(const std::string& answers, ChainRun& run, bool full = true) {
  fill_sysinf();
  set_update_threads(1);
  const Dialogue d = testing::run_with_answers(answers, [&] {
    if (full) {
      run_beadchain(run);
    } else {
      set_up_run(run);
    }
  });
  run.log.close();  // a run ended by the answers leaves its log open
  return d;
}

// The first of the texts not found in order in the screen text ("" when all are there).
std::string first_missing_in_order(const std::string& screen,
                                   const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    const std::size_t found = screen.find(t, at);
    if (found == std::string::npos) return t;
    at = found + t.size();
  }
  return "";
}

std::string atom_record(int serial, const std::array<double, 3>& x, bool water, int core) {
  char record[100];
  std::snprintf(record, sizeof record,
                "ATOM  %5d  %s  %s %4d     %8.3f%8.3f%8.3f  1.00 20.00%2d%2d 201", serial,
                water ? "H " : "CA", water ? "WAT" : "ASP", serial, x[0], x[1], x[2], core,
                water ? 1 : 2);
  return record;
}

// A zigzag chain of n residues 3.8 Å apart in the xy plane, centred at the given point.
std::vector<std::array<double, 3>> zigzag(int n, const std::array<double, 3>& centre) {
  std::vector<std::array<double, 3>> x;
  const double dx = std::sqrt(3.8 * 3.8 - 1.9 * 1.9);
  for (int i = 0; i < n; ++i) {
    x.push_back({centre[0] + (i - (n - 1) / 2.0) * dx, centre[1] + (i % 2 - 0.5) * 1.9, centre[2]});
  }
  return x;
}

// A block of 3 × 2 × 2 residues 3.8 Å apart, centred at the given point: every residue has at
// least three neighbours, so no single move disconnects it.
std::vector<std::array<double, 3>> block(const std::array<double, 3>& centre) {
  std::vector<std::array<double, 3>> x;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        x.push_back(
            {centre[0] + 3.8 * (i - 1), centre[1] + 3.8 * (j - 0.5), centre[2] + 3.8 * (k - 0.5)});
  return x;
}

void write_start_model(const std::string& path, const std::vector<std::array<double, 3>>& residues,
                       const std::vector<int>& core, int waters) {
  std::ofstream out(path);
  out << " Project description:   start\n";
  int serial = 0;
  for (std::size_t i = 0; i < residues.size(); ++i) {
    out << atom_record(++serial, residues[i], false, core.empty() ? 0 : core[i]) << "\n";
  }
  for (int k = 0; k < waters; ++k) {
    out << atom_record(++serial, {30.0 + k, 1.0, 2.0}, true, 0) << "\n";
  }
}

// Every question of an Expert run in its order, with the shape, direction and sequence
// branches taken; the sequence is averaged into the residue curve and the log-scale weighting
// announced.
TEST(BeadchainDialogue, ExpertRunAsksEveryQuestionInOrder) {
  write_pdis_out("ex.out", sphere_fixture(16.0, 120, 0.4));
  // 20 residues in P2: ten glycines, nine alanines and one unknown letter (read as TYR).
  std::ofstream("ex.seq") << "GGGGGGGGGG\nAAAAAAAAAX\n";
  const std::string answers =
      "E\nex.log\nex.out\nexpert run\n\n\n\n\nP2\n10\n\n\n\n\n\n\nP\n\nL\n\nex.seq\n6\nN\n\n"
      "\n\n\n\n\n\n20\n\n\n1\n";
  ChainRun run;
  run.settings.seed = 7;
  const Dialogue d = replay(answers, run);
  ASSERT_EQ(d.status, 0) << d.screen;
  const std::vector<std::string> order = {"Computation mode (User or Expert)",
                                          "Log file name",
                                          "Input data, PDIS output file name",
                                          " Enter project description .............. : ",
                                          "4*pi*sin(theta)/lambda [1/nm      ] (2)",
                                          "Portion of the curve to be fitted",
                                          "Number of knots in the curve to fit",
                                          "Initial DRM (CR for random)",
                                          " Symmetry: P1...19 or Pn2 (n=1,..,12)",
                                          "or P23 or P432 or PICO",
                                          "Number of residues in asymmetric part",
                                          "Fibonacci grid order",
                                          "Radius of the search volume",
                                          "Histogram penalty weight",
                                          "Bond length penalty weight",
                                          "Discontiguity penalty weight",
                                          "Peripheral penalty weight",
                                          " Expected particle shape: <P>rolate, <O>blate,",
                                          " or <U>nknown",
                                          "Anisometry penalty weight",
                                          " Expected  direction of anisometry: ",
                                          "a<L>ong Z, a<C>ross Z, or <U>nknown",
                                          "Contrast of the hydration layer",
                                          "Seqence file name, CR for none",
                                          " Reading sequence from file ex.seq",
                                          " Computation of the initial intensity ...",
                                          "Histogram penalty value",
                                          "Initial DAM shape anisometry",
                                          "Weight: 0=s^2,1=const at s<MaxPor,2=aver",
                                          "Weight: 3=s  ,4=const at s<MaxI*s,5=aver",
                                          "Weight: 6=logarithmic scale",
                                          " *** Minimization in logarithmic scale ***",
                                          "Account for constant background",
                                          "Initial scale factor",
                                          "Initial R^2 factor",
                                          "Fixing threshold for Rf",
                                          "Fixing threshold for PenCha",
                                          "Fixing threshold for PenLen",
                                          "Initial annealing temperature",
                                          "Annealing schedule factor",
                                          "# of independent atoms to modify",
                                          "Max # of iterations at each T",
                                          "Max # of successes at each T",
                                          "Min # of successes to continue",
                                          "Max # of annealing steps",
                                          " ====  Simulated annealing procedure started  ====",
                                          " j:   1 T:",
                                          "Final Chi against raw data",
                                          "  === BEADCHAIN  finished on "};
  EXPECT_EQ(first_missing_in_order(d.screen, order), "") << d.screen;
  EXPECT_EQ(d.screen.find(" *** Accounting for constant background ***"), std::string::npos);
  const std::string log = testing::detail::text_of_file("ex.log");
  EXPECT_NE(log.find(" WARNING:    1 unknown residues were encountered, TYR assumed"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Sequence file name"), std::string::npos);
  EXPECT_NE(log.find(" *** Minimization in logarithmic scale ***"), std::string::npos);
  EXPECT_NE(log.find("Expected direction of anisometry ....................... : Along"),
            std::string::npos)
      << log;
  // The residue curve is the mean of the sequence's curves: at s = 0 and at the last knot.
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char kind = 'A';
  ffstore(grid, curves, correction, kind);
  const auto column_of = [&](char letter) {
    return static_cast<int>(residue_letters.find(letter)) + 2;  // ALA is column 2
  };
  auto mean_at = [&](double s) {
    double sum = 0.0;
    for (const auto& [letter, count] : {std::pair{'G', 10}, std::pair{'A', 9}, std::pair{'Y', 1}}) {
      std::vector<double> at(1);
      regrid(residue_grid_points, grid, curves.column(column_of(letter)), 1, std::vector{s}, at);
      sum += count * at[0];
    }
    return sum / 20;
  };
  EXPECT_NEAR(run.zero_angle.residue, mean_at(0.0), 1e-9);
  const double last = run.s_knots.back();
  EXPECT_NEAR(run.tables.pair_product(1, 1).back(), 2 * std::pow(mean_at(last), 2), 1e-9);
  // The sequence changes the curve: the default residue differs from this mean.
  EXPECT_GT(std::fabs(curves(1, 22) - mean_at(0.0)), 0.1);
}

// A User run asks only its few questions and shows the rest as captions, in the same order.
TEST(BeadchainDialogue, UserRunShowsWhatExpertModeAsks) {
  write_pdis_out("us.out", sphere_fixture(16.0, 120, 0.4));
  // Two residues: int(√2)·5000 = 5000 iterations per temperature, 500 successes.
  ChainRun run;
  run.settings.seed = 7;
  const Dialogue d = replay("U\nus.log\nus.out\nuser run\n\n\n\nP1\n2\n\n\n", run);
  ASSERT_EQ(d.status, 0) << d.screen;
  const std::vector<std::string> order = {
      "Computation mode (User or Expert)",
      "Log file name",
      "Input data, PDIS output file name",
      " Enter project description .............. : ",
      "4*pi*sin(theta)/lambda [1/nm      ] (2)",
      "Portion of the curve to be fitted",
      "Number of knots in the curve to fit .................... : 8",
      "Initial DRM (CR for random)",
      "or P23 or P432 or PICO",
      "Number of residues in asymmetric part",
      "Fibonacci grid order",
      "Radius of the search volume ............................ : 16.00",
      "Histogram penalty weight ............................... : 1.000e-3",
      "Peripheral penalty weight .............................. : 1.000",
      " Expected particle shape: <P>rolate, <O>blate,",
      " or <U>nknown",
      "Contrast of the hydration layer ........................ : 3.000e-2",
      " Computation of the initial intensity ...",
      "Weight: 0-2 = s^2, 3-5 = s, 6 = log .................... : 2",
      " *** Accounting for constant background ***",
      "Initial scale factor ....",
      "R-factor fixing threshold",
      "Fixing threshold PenCha",
      "Fixing threshold PenLen",
      "Initial annealing temperature .......................... : 1.000e-3",
      "Max # of iterations at each T .......................... : 5000",
      "Max # of successes at each T ........................... : 500",
      "Min # of successes to continue ......................... : 5",
      " ====  Simulated annealing procedure started  ===="};
  EXPECT_EQ(first_missing_in_order(d.screen, order), "") << d.screen;
  for (const char* expert_only :
       {"Seqence file name", "Weight: 6=logarithmic scale", "Account for constant background",
        "Fixing threshold for Rf", "Number of knots in the curve to fit .... <"}) {
    EXPECT_EQ(d.screen.find(expert_only), std::string::npos) << expert_only;
  }
  // The input name, and with a random start the count of all residues and the packing
  // radius, are written to the log only.
  const std::string log = testing::detail::text_of_file("us.log");
  for (const char* log_only :
       {"PDIS file name", "Total number of residues", "Packing radius of dummy atoms"}) {
    EXPECT_EQ(d.screen.find(log_only), std::string::npos) << log_only;
    EXPECT_NE(log.find(log_only), std::string::npos) << log_only;
  }
}

// The log-scale discrepancy by hand: T = 1, 10, 100 and I = 1, 10, 50 with weights 1/T and no
// background give a = 2.5/2.25 and R² = 10·Σ(ln aI − ln T)²/Σ(ln T)².
TEST(BeadchainDialogue, LogarithmicScaleDiscrepancy) {
  ChainRun run;
  run.knots = 3;
  run.tau = 1e-150;
  run.weights.weighting = 6;
  run.weights.background = false;
  run.target = {1, 10, 100};
  const std::vector<double> s = {0.0, 0.1, 0.2};
  ASSERT_TRUE(knot_weights(6, s, run.target, run.tau, run.knot_weight));
  Score score;
  fit_intensity(run, std::vector<double>{1, 10, 50}, score);
  const double a = 2.5 / 2.25;
  EXPECT_NEAR(score.scale, a, 1e-12);
  const double expected = 10 *
                          (2 * std::pow(std::log(a), 2) + std::pow(std::log(50 * a / 100), 2)) /
                          (std::pow(std::log(10.0), 2) + std::pow(std::log(100.0), 2));
  EXPECT_NEAR(score.r2, expected, 1e-12);
}

// Only the last of two runs in a .out file counts; the dialogue ends at the start model.
TEST(BeadchainDialogue, TwoRunFileUsesTheSecond) {
  write_pdis_out("two_runs.out", sphere_fixture(30.0, 80, 0.2));
  write_pdis_out("two_runs.out", sphere_fixture(16.0, 120, 0.4), true);
  ChainRun run;
  run.settings.seed = 7;
  const Dialogue d = replay("U\ntwo_runs.log\ntwo_runs.out\nd\n\n\n", run, false);
  ASSERT_EQ(d.status, 0) << d.screen;
  EXPECT_EQ(run.n, 120);
  EXPECT_DOUBLE_EQ(run.dmax, 32.0);
  EXPECT_NEAR(run.rg, std::sqrt(0.6) * 16, 0.01);
  EXPECT_DOUBLE_EQ(run.out.s.back(), 0.4);
  const std::string log = testing::detail::text_of_file("two_runs.log");
  EXPECT_NE(log.find("Maximum diameter of the particle ....................... : 32.00"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("60.00"), std::string::npos) << log;
}

// A curve in 1/nm (Dmax 3.2 nm ≤ 30 offers unit 2): s × 0.1, Dmax and Rg / 0.1, r / 0.1, and
// the same target at the knots as the file in Å gives, which is the sphere's own curve.
TEST(BeadchainDialogue, CurveInInverseNanometres) {
  PdisOutFixture in_angstrom = sphere_fixture(16.0, 120, 0.4);
  PdisOutFixture in_nm = in_angstrom;
  in_nm.dmax /= 10;
  in_nm.rg /= 10;
  for (double& s : in_nm.s) s *= 10;
  for (double& r : in_nm.r) r /= 10;
  for (double& p : in_nm.p) p *= 10;  // the same I(s) = 4π∫p(r)·sinc(sr) dr
  write_pdis_out("nm.out", in_nm);
  write_pdis_out("ang.out", in_angstrom);
  ChainRun nm, ang;
  nm.settings.seed = ang.settings.seed = 7;
  const Dialogue d = replay("U\nnm.log\nnm.out\nd\n\n\n", nm, false);
  ASSERT_EQ(d.status, 0) << d.screen;
  ASSERT_EQ(replay("U\nang.log\nang.out\nd\n\n\n", ang, false).status, 0);
  EXPECT_EQ(nm.angular_unit, 2);
  EXPECT_EQ(ang.angular_unit, 1);
  EXPECT_NEAR(nm.dmax, 32.0, 1e-9);
  EXPECT_NEAR(nm.rg, ang.rg, 1e-3);
  EXPECT_NEAR(nm.out.s.back(), 0.4, 1e-12);
  ASSERT_EQ(nm.raw_target.size(), ang.raw_target.size());
  for (std::size_t k = 0; k < nm.raw_target.size(); ++k) {
    EXPECT_NEAR(nm.raw_target[k], ang.raw_target[k], 1e-9 * ang.raw_target[0]) << k;
    const double closed = 1000 * std::pow(sphere_amplitude(ang.s_knots[k] * 16), 2);
    EXPECT_NEAR(ang.raw_target[k], closed, 0.005 * 1000) << k;
  }
  const std::string log = testing::detail::text_of_file("nm.log");
  EXPECT_NE(log.find("Angular units multiplied by"), std::string::npos);
  EXPECT_NE(log.find("Maximum diameter divided by"), std::string::npos);
}

// A start model read back: the waters (state index 1) are dropped, the mates of the first
// N div neq residues are made again, core flags are kept unless "Reset core" is answered Y.
TEST(BeadchainDialogue, StartModelReadBack) {
  write_pdis_out("start.out", sphere_fixture(16.0, 120, 0.4));
  const std::vector<std::array<double, 3>> chain = zigzag(12, {1.0, 2.0, 3.0});
  const std::vector<int> core = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Row {
    const char* symmetry;
    bool with_core;
    const char* reset;
    int residues_asym, core;
  } rows[] = {{"P1", false, "", 12, 0},
              {"P2", false, "", 6, 0},
              {"P1", true, "N\n", 12, 3},
              {"P1", true, "Y\n", 12, 0}};
  for (const Row& row : rows) {
    write_start_model("st.pdb", chain, row.with_core ? core : std::vector<int>{}, 5);
    ChainRun run;
    run.settings.seed = 7;
    const std::string answers =
        std::string("U\nstart.log\nstart.out\nd\n\n\nst.pdb\n") + row.symmetry + "\n" + row.reset;
    const Dialogue d = replay(answers, run, false);
    ASSERT_EQ(d.status, 0) << d.screen;
    EXPECT_NE(d.screen.find("Number of DRs read ..................................... : 12"),
              std::string::npos)
        << d.screen;
    EXPECT_EQ(run.settings.residues_asym, row.residues_asym) << row.symmetry;
    ASSERT_EQ(run.residues, 12) << row.symmetry;
    EXPECT_EQ(run.core, row.core) << row.reset;
    EXPECT_EQ(d.screen.find("Reset core (unfix all atoms)") != std::string::npos, row.with_core);
    for (int i = 0; i < row.residues_asym; ++i) {
      EXPECT_LT(distance(run.points.xyz[i], chain[i]), 1e-3) << i;  // 3 decimals
    }
    if (row.residues_asym == 6) {  // residue i + 6 is residue i turned by π about z
      for (int i = 0; i < 6; ++i) {
        const std::array<double, 3> turned = {-chain[i][0], -chain[i][1], chain[i][2]};
        EXPECT_LT(distance(run.points.xyz[i + 6], turned), 1e-3) << i;
      }
    }
    const std::string log = testing::detail::text_of_file("start.log");
    EXPECT_NE(log.find("DRM coordinates file"), std::string::npos);
  }
}

struct Residue {
  std::array<double, 3> x;
  bool fixed;
};

std::vector<Residue> residues_of(const std::string& path) {
  std::ifstream pdb(path);
  std::string line;
  std::vector<Residue> out;
  while (std::getline(pdb, line)) {
    if (line.rfind("ATOM  ", 0) != 0 || line.substr(17, 3) != "ASP") continue;
    out.push_back({{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                    std::stod(line.substr(46, 8))},
                   std::stoi(line.substr(66, 2)) == 1});
  }
  return out;
}

// Thresholds that any connected model meets fix the core at the first new best model (the
// start block stays connected under every single move): the model is moved to the origin,
// the iterations per temperature shrink with the free residues, and the fixed residues never
// move again (a run one temperature longer, same seed, leaves them where they were).
TEST(BeadchainDialogue, CoreFixedAndRecentred) {
  write_pdis_out("core.out", sphere_fixture(16.0, 120, 0.4));
  const std::array<double, 3> offset = {10.0, 6.0, 0.0};
  write_start_model("cs.pdb", block(offset), {}, 0);
  // Expert: start model, P1, default waters and weights, thresholds Rf 10, PenCha and PenLen
  // 1000, one or two steps of 400 iterations.
  auto answers = [](const std::string& stem, int steps) {
    return "E\n" + stem +
           ".log\ncore.out\ncore run\n\n\n\ncs.pdb\nP1\n\n\n\n\n\n\n\n\n\n\nN\n\n10\n"
           "1000\n1000\n\n\n\n400\n\n0\n" +
           std::to_string(steps) + "\n";
  };
  std::vector<Residue> after[2];
  for (int steps = 1; steps <= 2; ++steps) {
    const std::string stem = "core" + std::to_string(steps);
    ChainRun run;
    run.settings.seed = 9;
    const Dialogue d = replay(answers(stem, steps), run);
    ASSERT_EQ(d.status, 0) << d.screen;
    ASSERT_NE(d.screen.find(" Center of DAM was moved to origin"), std::string::npos) << d.screen;
    const std::string log = testing::detail::text_of_file(stem + ".log");
    const std::regex fixed_line("Number of atoms fixed [ .]*: *([0-9]+)");
    const std::regex reduced_line("Reduced # iterations per T [ .]*: *([0-9]+)");
    std::smatch fixed, reduced;
    ASSERT_TRUE(std::regex_search(log, fixed, fixed_line)) << log;
    ASSERT_TRUE(std::regex_search(log, reduced, reduced_line)) << log;
    const int ncore = std::stoi(fixed[1]);
    EXPECT_GT(ncore, 0);
    EXPECT_LT(ncore, 12);
    EXPECT_EQ(std::stoi(reduced[1]), (12 - ncore) * 400 / 12);
    after[steps - 1] = residues_of(stem + ".pdb");
    ASSERT_EQ(after[steps - 1].size(), 12u);
    int flagged = 0;
    std::array<double, 3> centre{};
    for (const Residue& r : after[steps - 1]) {
      flagged += r.fixed ? 1 : 0;
      for (int c = 0; c < 3; ++c) centre[c] += r.x[c] / 12;
    }
    EXPECT_EQ(flagged, ncore);
    // Without the re-centring the model would stay near the block's centre, 11.7 Å out.
    EXPECT_LT(distance(centre, {0, 0, 0}), 4.0) << stem;
  }
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(after[0][i].fixed, after[1][i].fixed) << i;
    if (after[0][i].fixed) {
      EXPECT_LT(distance(after[0][i].x, after[1][i].x), 1e-9) << i;
    }
  }
}

// Fixing the core moves the model to the origin and scores it with the scale alone,
// a = Σ w²IT / Σ (wI)², even when the run fits a background.
TEST(BeadchainDialogue, RecentredModelIsScoredByTheScaleAlone) {
  write_pdis_out("rc.out", sphere_fixture(16.0, 120, 0.4));
  ChainRun run;
  run.settings.seed = 3;
  const Dialogue d = replay("U\nrc.log\nrc.out\nrecentre\n\n\n\nP1\n20\n\n\n", run, false);
  ASSERT_EQ(d.status, 0) << d.screen;
  ASSERT_TRUE(run.weights.background);
  const Score score = recentred_score(run);
  std::array<double, 3> centre{};
  for (int i = 0; i < run.residues; ++i) {
    for (int c = 0; c < 3; ++c) centre[c] += run.points.xyz[i][c] / run.residues;
  }
  EXPECT_LT(distance(centre, {0, 0, 0}), 1e-12);
  double top = 0, bottom = 0;
  for (int k = 0; k < run.knots; ++k) {
    const double w2 = run.knot_weight[k] * run.knot_weight[k];
    top += w2 * run.intensity[k] * run.target[k];
    bottom += w2 * run.intensity[k] * run.intensity[k];
  }
  const double a = top / bottom;
  double r2 = 0;
  for (int k = 0; k < run.knots; ++k) {
    r2 += std::pow(run.knot_weight[k] * (a * run.intensity[k] - run.target[k]), 2);
  }
  r2 /= run.q_norm;
  EXPECT_NEAR(score.scale, a, 1e-12 * a);
  EXPECT_EQ(score.background, 0.0);
  EXPECT_NEAR(score.r2, r2, 1e-12 * r2);
  EXPECT_NEAR(score.f, r2 + penalty(run, score), 1e-12);
}

// Both programs name the help file of beadchain.
TEST(BeadchainDialogue, HelpFileOfBothPrograms) {
  EXPECT_EQ(help_file_path(help_word, ""), "c:\\Pelmo\\beadchain.txt");
  EXPECT_EQ(help_file_path(help_word, "D:\\Suite"), "D:\\Suite\\Doc\\Beadchain\\beadchain.txt");
}

}  // namespace
}  // namespace pelmo::beadchain
