// beadchain end to end on the sphere of 16 Å: Expert dialogues with a short schedule (100
// residues in P1; 2 × 50 in P2), the model's size and chain geometry, the .fit column against
// an independent Debye sum of the written residues and waters, the P2 model's turn, and
// identical files for one seed on one thread.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "beadchain.hpp"
#include "console_capture.hpp"  // for run_with_answers
#include "dummy_residue_models.hpp"
#include "pdis_out_fixtures.hpp"
#include "residue_scattering.hpp"           // for set_update_threads
#include "sasdata/curve_conditioning.hpp"   // for regrid
#include "sasdata/residue_form_factors.hpp"  // for ffstore
#include "subprocess.hpp"
#include "sys/sysinf.hpp"         // for fill_sysinf

namespace pelmo::beadchain {
namespace {

using namespace pelmo::test;

// Expert answers: mode, log, input, description, unit, portion, knots, start model, symmetry,
// residues, water order, radius, four weights, shape, contrast, sequence, weighting,
// background (no), scale, three thresholds, then the schedule.
std::string expert_answers(const std::string& stem, int residues, const std::string& symmetry,
                           const std::string& knots) {
  std::ostringstream a;
  a << "E\n" << stem << ".log\n" << stem << ".out\nsphere\n\n\n" << knots << "\n\n" << symmetry
    << "\n"
    << residues << "\n\n\n\n\n\n\n\n\n\n\nN\n\n\n\n\n"
    << "\n0.8\n\n3000\n300\n2\n14\n";
  return a.str();
}

struct SphereRun {
  int exit_status = -1;
  std::string screen;
  std::vector<Atom> model;
  std::string pdb, fit, fir;
};

SphereRun run_sphere(const std::string& stem, int residues, const std::string& symmetry,
                     std::int32_t seed = 5, const std::string& knots = "") {
  pelmo::test::write_pdis_out(stem + ".out", pelmo::test::sphere_fixture(16.0, 120, 0.4));
  fill_sysinf();
  set_update_threads(1);
  SphereRun run;
  const testing::ConsoleRun console =
      testing::run_with_answers(expert_answers(stem, residues, symmetry, knots), [&] {
        ChainRun chain;
        chain.settings.seed = seed;
        run_beadchain(chain);
      });
  run.exit_status = console.status;
  run.screen = console.screen;
  run.model = read_model(stem + ".pdb");
  run.pdb = testing::detail::text_of_file(stem + ".pdb");
  run.fit = testing::detail::text_of_file(stem + ".fit");
  run.fir = testing::detail::text_of_file(stem + ".fir");
  return run;
}

// The value after a label on the first line holding it.
double labelled(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + label.size(), 12));
}

// Independent Debye sum of the written points times the correction curve at s.
std::vector<double> debye_times_correction(const std::vector<Atom>& model,
                                           const std::vector<double>& s) {
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char kind = 'A';
  ffstore(grid, curves, correction, kind);
  const int n = static_cast<int>(s.size());
  std::vector<double> f(n), c(n);
  regrid(residue_grid_points, grid, curves.column(22), n, s, f);
  regrid(residue_grid_points, grid, correction, n, s, c);
  int waters = 0;
  for (const Atom& a : model) waters += a.water ? 1 : 0;
  std::vector<double> out(n);
  for (int k = 0; k < n; ++k) {
    std::vector<double> amp;
    for (const Atom& a : model) {
      const double r2 = a.x[0] * a.x[0] + a.x[1] * a.x[1] + a.x[2] * a.x[2];
      amp.push_back(a.water ? 12 * M_PI * 0.03 * r2 / waters : f[k]);
    }
    double sum = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
      for (std::size_t j = 0; j < model.size(); ++j) {
        const double x = s[k] * distance(model[i].x, model[j].x);
        sum += amp[i] * amp[j] * (x == 0 ? 1.0 : std::sin(x) / x);
      }
    }
    out[k] = sum * c[k];
  }
  return out;
}

// The run asks for 30 knots: the 8 knots of the curve's Shannon channels give a log-spline that
// misses the sphere's minimum at s = 0.28 (the resampled target alone would score χ ≈ 17
// against the data); 30 knots bring that below 1, so the .fit columns can be checked against
// independent sums at every data point.
TEST(BeadchainProgram, SphereOfSixteenAngstromInP1) {
  const SphereRun run = run_sphere("sph", 100, "P1", 5, "30");
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  int residues = 0;
  for (const Atom& a : run.model) residues += a.water ? 0 : 1;
  EXPECT_EQ(residues, 100);
  EXPECT_EQ(run.model.size(), 190u);  // order 10 gives 90 waters
  EXPECT_NEAR(scattering_rg(run.model), 12.4, 0.05 * 12.4);
  EXPECT_GE(chained_fraction(run.model), 0.95);
  EXPECT_EQ(labelled(run.pdb, " Dis:"), 0.0);
  // The waters kept up to date move by move stand where a shell built from scratch around the
  // written residues puts them (to the 3 decimals of the file).
  EXPECT_LT(shell_deviation(run.model), 3e-3);
  ASSERT_NE(run.fir.find(" sExp iExp Err iFit // ChiExp = "), std::string::npos);
  std::istringstream fit(run.fit);
  std::string header;
  std::getline(fit, header);
  EXPECT_EQ(header.rfind(" T:", 0), 0u);
  std::vector<double> s, target, column;
  double a, b, c;
  while (fit >> a >> b >> c) {
    s.push_back(a);
    target.push_back(b);
    column.push_back(c);
  }
  ASSERT_EQ(s.size(), 120u);
  // The target column is the transform of p(r) through the knots and back: against the
  // closed-form curve with the fixture's errors it scores below 1.
  const PdisOutFixture sphere = sphere_fixture(16.0, 120, 0.4);
  double chi2 = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double sigma = 0.01 * (sphere.intensity[i] + 0.01 * sphere.intensity[0]);
    chi2 += std::pow((target[i] - sphere.intensity[i]) / sigma, 2);
  }
  EXPECT_LT(std::sqrt(chi2 / s.size()), 1.0);
  // The fit column: a constant multiple (the fitted scale) of the Debye sum of the written
  // residues and waters times the correction, within 1 %; only at the minimum (s 0.27-0.32,
  // where the curve falls to 1e-4 of I(0)) does the log-spline through the knots stray, by up
  // to 4 %.
  std::vector<double> every_s, every_fit;
  for (std::size_t i = 0; i < s.size(); i += 3) {
    every_s.push_back(s[i]);
    every_fit.push_back(column[i]);
  }
  const std::vector<double> debye = debye_times_correction(run.model, every_s);
  const double ratio = every_fit[0] / debye[0];
  for (std::size_t i = 0; i < every_s.size(); ++i) {
    const bool minimum = every_s[i] > 0.27 && every_s[i] < 0.32;
    EXPECT_NEAR(every_fit[i] / debye[i], ratio, (minimum ? 0.05 : 0.01) * ratio)
        << "s = " << every_s[i];
  }
  // Against the raw data this short run reaches χ ≈ 12 (a full default schedule 11): the
  // correction curve, taken from lysozyme, asks a sphere for a curve 100 residues cannot give
  // (with the correction set to 1 the same runs give 6.8 and 4.2). Recorded, not asserted.
  RecordProperty("raw_chi", std::to_string(labelled(run.fir, "ChiExp = ")));
}

TEST(BeadchainProgram, TwoFoldModelIsInvariantUnderItsTurn) {
  const SphereRun run = run_sphere("two", 50, "P2");
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  std::vector<std::array<double, 3>> residues;
  for (const Atom& a : run.model) {
    if (!a.water) residues.push_back(a.x);
  }
  ASSERT_EQ(residues.size(), 100u);
  // Residue i + 50 is residue i turned by π about z.
  for (int i = 0; i < 50; ++i) {
    const auto& x = residues[i];
    const std::array<double, 3> turned = {-x[0], -x[1], x[2]};
    EXPECT_LT(distance(turned, residues[i + 50]), 2e-3) << "residue " << i;
  }
  EXPECT_GE(chained_fraction(run.model), 0.95);
  EXPECT_LT(shell_deviation(run.model), 3e-3);
}

// One seed on one thread: the same files (the seconds of the step lines aside).
TEST(BeadchainProgram, OneSeedGivesIdenticalFilesOnOneThread) {
  const SphereRun first = run_sphere("same1", 30, "P1", 11);
  const SphereRun second = run_sphere("same2", 30, "P1", 11);
  ASSERT_EQ(first.exit_status, 0);
  const std::regex seconds(" CPU: [ .0-9E+-]{10}");
  EXPECT_EQ(std::regex_replace(first.pdb, seconds, ""), std::regex_replace(second.pdb, seconds, ""));
  EXPECT_EQ(first.fit, second.fit);
  EXPECT_EQ(first.fir, second.fir);
  EXPECT_FALSE(first.fit.empty());
}

}  // namespace
}  // namespace pelmo::beadchain
