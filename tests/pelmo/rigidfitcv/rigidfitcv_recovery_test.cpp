// A known complex comes back: lysozyme (A) and a turned copy (B) in contact; four curves (an
// X-ray curve and neutron curves in 0, 42 and 100 % D2O with B perdeuterated, the 42 % one
// smeared by a resolution set) are the program's own models of the true placement (a run
// with both subunits fixed), with 1 % noise. A command-file run at T = 0 from a start of B
// 3.4 Å and 10° away ends near the truth, every chi within 0.05 of the truth's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "console_capture.hpp"
#include "rigidfitcv.hpp"
#include "sasdata/amplitude_motion.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"

namespace pelmo::rigidfitcv {
namespace {

namespace rt = rigidfit::testing;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The amplitude sets of a file, kind and smax computed once per test process.
void cached_kind(const SubunitInfo& unit, int kind, double smax, AmplitudeSet& a) {
  static std::map<std::tuple<std::string, int, double>, AmplitudeSet> cache;
  const auto key = std::make_tuple(unit.opened, kind, smax);
  auto found = cache.find(key);
  if (found == cache.end()) {
    AmplitudeSet computed(amplitude_order, grid_points);
    compute_kind(unit, kind, smax, computed);
    found = cache.emplace(key, computed).first;
  }
  a = found->second;
}

int run_cv(const std::string& answers, const std::string& command_file,
           const rigidfit::ClockSource& clock = rt::test_clock) {
  std::istringstream in(answers);
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  rigidfit::Options options;
  options.arguments = {command_file};
  options.clock = clock;
  options.cpu_seconds = [] { return 1.5; };
  return exit_status_of([&] { run_rigidfitcv(options, cached_kind); });
}

// The chi values of the last chi line of a log (10F8.5 after its label).
std::vector<double> last_chi_values(const std::string& log, int curves) {
  const std::string label = " The best chi values:";
  const std::size_t at = log.rfind(label);
  std::vector<double> chi;
  for (int i = 0; i < curves; ++i) chi.push_back(std::stod(log.substr(at + label.size() + 8 * i, 8)));
  return chi;
}

// The model column of a fit file (after its three header lines).
std::vector<double> fit_model(const std::string& path) {
  std::istringstream in(rt::text_of(path));
  std::string line;
  for (int k = 0; k < 3; ++k) std::getline(in, line);
  std::vector<double> model;
  double s = 0, i = 0, e = 0, m = 0;
  while (in >> s >> i >> e >> m) model.push_back(m);
  return model;
}

// The CA atoms of chain B of a model file.
std::vector<double> chain_b_ca(const std::string& path) {
  std::istringstream in(rt::text_of(path));
  std::string line;
  std::vector<double> xyz;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA " || line[21] != 'B') continue;
    for (int c = 0; c < 3; ++c) xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
  }
  return xyz;
}

std::vector<double> ca_of(const rt::Atoms& a) {
  std::vector<double> xyz;
  for (int i = 0; i < a.count(); ++i) {
    if (a.lines[i].substr(12, 4) != " CA ") continue;
    xyz.insert(xyz.end(), a.xyz.begin() + 3 * i, a.xyz.begin() + 3 * i + 3);
  }
  return xyz;
}

double closest_ca(const std::vector<double>& a, const std::vector<double>& b) {
  double best = 1e30;
  for (std::size_t i = 0; i < a.size(); i += 3) {
    for (std::size_t j = 0; j < b.size(); j += 3) {
      double d = 0;
      for (int c = 0; c < 3; ++c) d += (a[i + c] - b[j + c]) * (a[i + c] - b[j + c]);
      best = std::min(best, d);
    }
  }
  return std::sqrt(best);
}

// One X-ray sample of both subunits: its info files, the resolution file the answers name and
// a flat curve x.dat on `points` points to 0.3 1/Å (for the run that makes the real one).
std::vector<double> write_xray_sample(int points) {
  std::ofstream("narrow.res") << "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                                 "0.1 0.001\n8 0.001\n0 0\n";
  const std::vector<double> s = rt::grid(points, 0.3);
  rt::write_curve("x.dat", s, std::vector<double>(s.size(), 1.0), 0.01, 0);
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  write_text("cross.con", "0 0\n");
  return s;
}

const char* const info_answers = "P1\ncurves.con\nnarrow.res\nunits.con\ncross.con\n\n\n\n\n\n";

TEST(RigidfitcvRecovery, TwoSubunitsFromANearStartAtZeroTemperature) {
  rt::WorkingDirectory dir("rigidfitcv_recovery");
  cfact(MaxOrder::order20);
  // The truth: A as read, B turned and pushed along a direction until their closest CA atoms
  // are 4 Å apart; both then shifted so that the complex is centred at the origin.
  const rt::Atoms lys = rt::lysozyme();
  const std::array<double, 3> c = rt::centre_of(lys);
  const double direction[3] = {0.8, 0.36, -0.48};
  rt::Atoms b;
  for (double d = 20;; d += 0.25) {
    b = rt::placed(lys, c, 0.9, 1.3, 2.4,
                   {c[0] + d * direction[0], c[1] + d * direction[1], c[2] + d * direction[2]});
    if (closest_ca(ca_of(lys), ca_of(b)) >= 4.0) break;
  }
  const std::array<double, 3> mid = rt::centre_of(rt::joined(lys, b));
  const std::array<double, 3> zero{0, 0, 0};
  const std::array<double, 3> a_centre{c[0] - mid[0], c[1] - mid[1], c[2] - mid[2]};
  const rt::Atoms a_true = rt::placed(lys, c, 0, 0, 0, a_centre);
  const std::array<double, 3> b_centre = rt::centre_of(b);
  const rt::Atoms b_true =
      rt::placed(b, b_centre, 0, 0, 0,
                 {b_centre[0] - mid[0], b_centre[1] - mid[1], b_centre[2] - mid[2]});
  rt::write_pdb("a.pdb", a_true);
  rt::write_pdb("btrue.pdb", b_true);
  // The start: B turned by 10° about an axis through its centre and shifted by 3.4 Å.
  const std::array<double, 3> bt = rt::centre_of(b_true);
  const rt::Atoms b_start = rt::placed(b_true, bt, 0.0, 10.0 * 0.017453292519943295, 0.0,
                                       {bt[0] + 2.0, bt[1] - 2.4, bt[2] + 1.2});
  rt::write_pdb("bstart.pdb", b_start);
  (void)zero;

  std::ofstream("narrow.res") << "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                                 "0.1 0.001\n8 0.001\n0 0\n";
  const std::vector<double> sx = rt::grid(100, 0.3), sn = rt::grid(100, 0.25);
  for (const auto& [name, s] : {std::pair{"x.dat", sx}, std::pair{"n0.dat", sn},
                                std::pair{"n42.dat", sn}, std::pair{"n100.dat", sn}}) {
    rt::write_curve(name, s, std::vector<double>(s.size(), 1.0), 0.01, 0);
  }
  const std::string curves = "4\nx.dat -1 P1 1 1.0 0 1 N\nn0.dat 0 P1 1 1.0 0 1 N\n"
                             "n42.dat 0.42 P1 1 1.0 2 1 N\nn100.dat 1.0 P1 1 1.0 0 1 N\n";
  write_text("curves.con", curves);
  write_text("cross.con", "0 0\n0 1\n0 1\n0 1\n");
  // The program's models of the truth (both fixed), then the curves with noise.
  write_text("units.con", "2\na.pdb N F P1\nbtrue.pdb N F P1\n");
  write_text("truth.cmd", "truth.log\n1\n1\n");
  ASSERT_EQ(run_cv(info_answers, "truth.cmd"), 0);
  unsigned seed = 11;
  for (const auto& [name, s, fit] :
       {std::tuple{"x.dat", sx, "truth-1.fit"}, std::tuple{"n0.dat", sn, "truth-2.fit"},
        std::tuple{"n42.dat", sn, "truth-3.fit"}, std::tuple{"n100.dat", sn, "truth-4.fit"}}) {
    const std::vector<double> model = fit_model(fit);
    ASSERT_EQ(model.size(), s.size()) << fit;
    for (double m : model) ASSERT_GT(m, 0.0) << fit;
    rt::write_curve(name, s, model, 0.01, seed++);
  }
  // The truth's own chi values against the noisy curves.
  ASSERT_EQ(run_cv(info_answers, "truth.cmd"), 0);
  const std::vector<double> truth_chi = last_chi_values(rt::text_of("truth.log"), 4);
  // The refinement from the start.
  write_text("units.con", "2\na.pdb N F P1\nbstart.pdb N N P1\n");
  write_text("fit.cmd", "fit.log\n1.5\n4\n");
  const std::vector<double> truth_ca = ca_of(b_true);
  const double start_rmsd = rt::rmsd(ca_of(b_start), truth_ca);
  EXPECT_GT(start_rmsd, 3.4);
  ASSERT_EQ(run_cv(info_answers, "fit.cmd"), 0);
  const std::vector<double> chi = last_chi_values(rt::text_of("fit.log"), 4);
  for (int i = 0; i < 4; ++i) EXPECT_LE(chi[i], truth_chi[i] + 0.05) << "curve " << i + 1;
  const std::vector<double> fitted_ca = chain_b_ca("fit.pdb");
  ASSERT_EQ(fitted_ca.size(), truth_ca.size());
  EXPECT_LE(rt::rmsd(fitted_ca, truth_ca), 2.5) << "from " << start_rmsd;
  std::cout << "start " << start_rmsd << " end " << rt::rmsd(fitted_ca, truth_ca) << " chi";
  for (int i = 0; i < 4; ++i) std::cout << " " << chi[i] << "/" << truth_chi[i];
  std::cout << "\n";
}

// The same complex with both subunits moved 56 Å away from the origin, as a crystal's frame
// would put them, at the default shifts (their PDB centres): its curve fits as well as in the
// centred frame, and the model keeps the subunits where their files put them.
TEST(RigidfitcvRecovery, ComplexFarFromTheOriginFitsAsCentred) {
  rt::WorkingDirectory dir("rigidfitcv_far");
  cfact(MaxOrder::order20);
  const rt::Atoms lys = rt::lysozyme();
  const std::array<double, 3> c = rt::centre_of(lys);
  const rt::Atoms b = rt::placed(lys, c, 0.9, 1.3, 2.4, {c[0] + 22, c[1] + 10, c[2] - 13});
  const std::array<double, 3> mid = rt::centre_of(rt::joined(lys, b));
  const auto moved_by = [](const rt::Atoms& atoms, const std::array<double, 3>& d) {
    const std::array<double, 3> own = rt::centre_of(atoms);
    return rt::placed(atoms, own, 0, 0, 0, {own[0] + d[0], own[1] + d[1], own[2] + d[2]});
  };
  const std::array<double, 3> to_origin{-mid[0], -mid[1], -mid[2]};
  const std::array<double, 3> far{40 - mid[0], -25 - mid[1], 30 - mid[2]};
  rt::write_pdb("a.pdb", moved_by(lys, to_origin));
  rt::write_pdb("b.pdb", moved_by(b, to_origin));
  const rt::Atoms a_far = moved_by(lys, far), b_far = moved_by(b, far);
  rt::write_pdb("afar.pdb", a_far);
  rt::write_pdb("bfar.pdb", b_far);
  const std::vector<double> s = write_xray_sample(100);
  write_text("units.con", "2\na.pdb N F P1\nb.pdb N F P1\n");
  write_text("near.cmd", "near.log\n1\n1\n");
  ASSERT_EQ(run_cv(info_answers, "near.cmd"), 0);
  const std::vector<double> model = fit_model("near-1.fit");
  ASSERT_EQ(model.size(), s.size());
  rt::write_curve("x.dat", s, model, 0.01, 23);
  ASSERT_EQ(run_cv(info_answers, "near.cmd"), 0);
  write_text("units.con", "2\nafar.pdb N F P1\nbfar.pdb N F P1\n");
  write_text("far.cmd", "far.log\n1\n1\n");
  ASSERT_EQ(run_cv(info_answers, "far.cmd"), 0);
  const double chi_near = last_chi_values(rt::text_of("near.log"), 1)[0];
  const double chi_far = last_chi_values(rt::text_of("far.log"), 1)[0];
  EXPECT_GT(chi_near, 0.5);
  EXPECT_NEAR(chi_far, chi_near, 0.02 * chi_near);
  EXPECT_EQ(rt::text_of("far.log").find("--W-"), std::string::npos);
  const std::vector<double> b_model = chain_b_ca("far.pdb");
  ASSERT_EQ(b_model.size(), ca_of(b_far).size());
  EXPECT_LT(rt::rmsd(b_model, ca_of(b_far)), 0.002);
}

// The records of chain B of a model file, as a PDB file of their own.
void write_chain_b(const std::string& model, const std::string& path) {
  std::istringstream in(rt::text_of(model));
  std::ofstream out(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) == 0 && line.size() > 21 && line[21] == 'B') out << line << "\n";
  }
}

// Lysozyme A fixed 85 Å from the PDB origin and a turned copy B 50 Å from it, B started 30 Å
// back towards A, where the start's expansion centre does not hold B's place; an X-ray curve,
// the fit alone leading (cross, disconnectivity and shift weights 0), the command file's
// descent from three seeds. Each returned model's printed fit and chi are those of the same
// placement computed about its own centre: a run with A and the returned B both fixed.
TEST(RigidfitcvRecovery, ReturnedModelFitsAsItsOwnPlacement) {
  rt::WorkingDirectory dir("rigidfitcv_reach");
  // Names of their own: the amplitudes are kept by file name for the whole test process.
  cfact(MaxOrder::order20);
  const rt::Atoms lys = rt::lysozyme();
  const std::array<double, 3> c = rt::centre_of(lys);
  const std::array<double, 3> a_centre{60, -45, 40};
  const double along[3] = {0.6, 0.0, 0.8};
  const auto at = [&](double d) {
    return std::array<double, 3>{a_centre[0] + d * along[0], a_centre[1] + d * along[1],
                                 a_centre[2] + d * along[2]};
  };
  rt::write_pdb("reach_a.pdb", rt::placed(lys, c, 0, 0, 0, a_centre));
  rt::write_pdb("reach_b.pdb", rt::placed(lys, c, 0.9, 1.3, 2.4, at(50)));
  rt::write_pdb("reach_start.pdb", rt::placed(lys, c, 0.9, 1.3, 2.4, at(20)));
  const std::vector<double> s = write_xray_sample(60);
  const std::string answers = "P1\ncurves.con\nnarrow.res\nunits.con\ncross.con\n0\n0\n\n\n0\n";
  write_text("units.con", "2\nreach_a.pdb N F P1\nreach_b.pdb N F P1\n");
  write_text("truth.cmd", "truth.log\n1\n1\n");
  ASSERT_EQ(run_cv(answers, "truth.cmd"), 0);
  rt::write_curve("x.dat", s, fit_model("truth-1.fit"), 0.01, 29);
  write_text("units.con", "2\nreach_a.pdb N F P1\nreach_start.pdb N N P1\n");
  for (int second : {7, 8, 9}) {
    const std::string name = "run" + std::to_string(second);
    write_text(name + ".cmd", name + ".log\n5\n20\n");
    const auto clock = [second] {
      LocalClock t = rt::test_clock();
      t.second = second;
      return t;
    };
    ASSERT_EQ(run_cv(answers, name + ".cmd", clock), 0);
    const std::string log = rt::text_of(name + ".log");
    const std::size_t annealing = log.find("Simulated annealing procedure started");
    const bool warned = log.find("--W-", annealing) != std::string::npos;
    // The returned placement with both subunits fixed.
    write_chain_b(name + ".pdb", name + "b.pdb");
    write_text("units.con", "2\nreach_a.pdb N F P1\n" + name + "b.pdb N F P1\n");
    write_text("own.cmd", "own.log\n1\n1\n");
    ASSERT_EQ(run_cv(answers, "own.cmd"), 0);
    write_text("units.con", "2\nreach_a.pdb N F P1\nreach_start.pdb N N P1\n");
    const std::vector<double> printed = fit_model(name + "-1.fit"), own = fit_model("own-1.fit");
    ASSERT_EQ(printed.size(), own.size());
    double worst = 0;
    for (std::size_t p = 0; p < own.size(); ++p) {
      worst = std::max(worst, std::abs(printed[p] / own[p] - 1));
    }
    const double chi = last_chi_values(log, 1)[0];
    const double own_chi = last_chi_values(rt::text_of("own.log"), 1)[0];
    const std::vector<double> b_ca = chain_b_ca(name + ".pdb");
    double separation = 0;
    for (int k = 0; k < 3; ++k) {
      double mean = 0;
      for (std::size_t i = k; i < b_ca.size(); i += 3) mean += b_ca[i] / (b_ca.size() / 3);
      separation += (mean - a_centre[k]) * (mean - a_centre[k]);
    }
    std::cout << name << ": B " << std::sqrt(separation) << " A from A, chi " << chi << ", own "
              << own_chi << ", fit off by " << worst << (warned ? " (warned)" : "") << "\n";
    if (warned) continue;
    // The shell of the turned atoms' envelope is not quite the turned shell: the two fits
    // differ by 0.12 %, their chi by up to 1.1 % (the curves expanded about the start's centre
    // were 1.4–6.4 % off).
    EXPECT_LT(worst, 0.01) << name;
    EXPECT_NEAR(chi, own_chi, 0.03 * own_chi) << name;
  }
}

// After accepted moves the sums kept by differences, the placed kinds, the fits and the
// penalties equal their recomputation at the poses reached.
TEST(RigidfitcvRecovery, DifferenceUpdatesAgreeWithRecomputation) {
  rt::WorkingDirectory dir("rigidfitcv_differences");
  cfact(MaxOrder::order20);
  const rt::Atoms lys = rt::lysozyme();
  const std::array<double, 3> c = rt::centre_of(lys);
  rt::write_pdb("a.pdb", lys);
  rt::write_pdb("b.pdb", rt::placed(lys, c, 0.9, 1.3, 2.4, {c[0] + 30, c[1] + 10, c[2] - 12}));
  for (const char* name : {"x.dat", "n42.dat", "n100.dat"}) {
    const std::vector<double> s = rt::grid(60, 0.25);
    std::vector<double> i;
    for (double v : s) i.push_back(1e6 * std::exp(-v * v * 400 / 3));
    rt::write_curve(name, s, i, 0.01, 0);
  }
  write_text("curves.con", "3\nx.dat -1 P1 1 1.0 0 1 N\nn42.dat 0.42 P1 1 1.0 2 2 Y\n"
                           "n100.dat 1.0 P1 1 1.0 0 1 N\n");
  std::ofstream("narrow.res") << "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                                 "0.1 0.001\n8 0.001\n0 0\n";
  write_text("units.con", "2\na.pdb N N P1\nb.pdb N N P1\n");
  write_text("cross.con", "0 0\n0 1\n-1 0.5\n");
  write_text("moves.cmd", "moves.log\n3\n10\n");
  ContrastRun cv;
  cv.amplitudes = cached_kind;
  cv.run.options.arguments = {"moves.cmd"};
  std::istringstream in(info_answers);
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  fill_sysinf();
  prepare_contrast_run(cv);
  initial_contrast_fit(cv);
  cv.run.temperature = 1.0;
  ContrastUpdate update(cv.model);
  rigidfit::AnnealingHooks hooks;
  hooks.curves = &update;
  while (cv.run.successes < 6) rigidfit::annealing_move(cv.run, update, hooks);
  rigidfit::RigidRun& run = cv.run;
  std::vector<double> kept_chi2;
  for (const rigidfit::Curve& curve : run.curves) kept_chi2.push_back(curve.chi2);
  const double kept_goal = run.goal;
  // The placed kinds at the poses reached.
  for (int j = 0; j < 2; ++j) {
    const SubunitPose& pose = run.subunits[j].pose;
    for (int kind = 0; kind < kind_count; ++kind) {
      if (!cv.model.units[j].kinds[kind]) continue;
      AmplitudeSet fresh(amplitude_order, grid_points);
      ampmovs(cv.model.origin[j][kind], amplitude_order, cv.model.mask,
              kind == xray_kind ? cv.model.xray_grid : cv.model.neutron_grid, grid_points,
              pose.alpha, pose.beta, pose.gamma,
              rigidfit::offset_from(pose.shift, cv.model.centre), fresh);
      for (int k = 1; k <= grid_points; k += 20) {
        EXPECT_NEAR(std::abs(fresh(1, k) - cv.model.placed[j][kind](1, k)), 0.0,
                    1e-9 * std::abs(fresh(1, 1)) + 1e-12);
      }
    }
  }
  fit_all(run, cv.model);
  for (std::size_t i = 0; i < run.curves.size(); ++i) {
    EXPECT_NEAR(run.curves[i].chi2, kept_chi2[i], 1e-8 * kept_chi2[i]) << i;
  }
  const rigidfit::PenaltyValues v = contrast_penalties(run, cv.model, run.poses());
  EXPECT_NEAR(weighted_chi2(run, cv.model) + rigidfit::total_penalty(run.penalty.weights, v),
              kept_goal, 1e-8 * kept_goal);
  // A is absent from the third sample: only B (half deuterated) enters it.
  EXPECT_FALSE(cv.model.curves[2].holds(0));
  EXPECT_TRUE(cv.model.curves[2].holds(1));
  EXPECT_EQ(cv.model.curves[2].terms[1].size(), 3u);  // H2O t = −0.5, D2O 1, deuterated 0.5
  EXPECT_EQ(cv.model.curves[2].terms[1][0].coefficient, -0.5);
}

}  // namespace
}  // namespace pelmo::rigidfitcv
