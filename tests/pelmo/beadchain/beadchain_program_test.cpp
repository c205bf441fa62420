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
#include "dummy_residue_models.hpp"
#include "pdis_out_fixtures.hpp"
#include "residue_scattering.hpp"           // for set_update_threads
#include "sasdata/curve_conditioning.hpp"   // for regrid
#include "sasdata/residue_form_factors.hpp"  // for ffstore
#include "subprocess.hpp"
#include "sys/program_frame.hpp"  // for exit_status_of
#include "sys/sysinf.hpp"         // for fill_sysinf
#include "sys/units.hpp"          // for ConsoleRedirect

namespace pelmo::beadchain {
namespace {

using namespace pelmo::test;

// Expert answers: mode, log, input, description, unit, portion, knots, start model, symmetry,
// residues, water order, radius, four weights, shape, contrast, sequence, weighting,
// background (no), scale, three thresholds, then the schedule.
std::string expert_answers(const std::string& stem, int residues, const std::string& symmetry) {
  std::ostringstream a;
  a << "E\n" << stem << ".log\n" << stem << ".out\nsphere\n\n\n\n\n" << symmetry << "\n"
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
                     std::int32_t seed = 5) {
  pelmo::test::write_pdis_out(stem + ".out", pelmo::test::sphere_fixture(16.0, 120, 0.4));
  fill_sysinf();
  set_update_threads(1);
  SphereRun run;
  std::istringstream in(expert_answers(stem, residues, symmetry));
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    run.exit_status = exit_status_of([&] {
      ChainRun chain;
      chain.settings.seed = seed;
      run_beadchain(chain);
    });
  }
  run.screen = out.str();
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

TEST(BeadchainProgram, SphereOfSixteenAngstromInP1) {
  const SphereRun run = run_sphere("sph", 100, "P1");
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  int residues = 0;
  for (const Atom& a : run.model) residues += a.water ? 0 : 1;
  EXPECT_EQ(residues, 100);
  EXPECT_EQ(run.model.size(), 190u);  // order 10 gives 90 waters
  EXPECT_NEAR(scattering_rg(run.model), 12.4, 0.05 * 12.4);
  EXPECT_GE(chained_fraction(run.model), 0.95);
  EXPECT_EQ(labelled(run.pdb, " Dis:"), 0.0);
  EXPECT_NE(run.fir.find(" sExp iExp Err iFit // ChiExp = "), std::string::npos);
  // The fit column: a constant multiple (the fitted scale) of the Debye sum of the written
  // model times the correction. The column is resampled from the 8 knots (s_k = 0.4·k/7), so
  // it is compared at the data points nearest the knots up to s = 0.18; between the knots the
  // correction curve has structure the knots cannot follow (up to 4 % there), and nearer the
  // sphere's first minimum (0.28) the points beside the knots differ by up to 2 %.
  std::istringstream fit(run.fit);
  std::string header;
  std::getline(fit, header);
  EXPECT_EQ(header.rfind(" T:", 0), 0u);
  std::vector<double> s, column;
  double a, b, c;
  while (fit >> a >> b >> c) {
    s.push_back(a);
    column.push_back(c);
  }
  ASSERT_EQ(s.size(), 120u);
  std::vector<double> pick_s, pick_fit;
  for (int k = 0; k <= 3; ++k) {
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (std::fabs(s[i] - 0.4 * k / 7) < std::fabs(s[nearest] - 0.4 * k / 7)) nearest = i;
    }
    pick_s.push_back(s[nearest]);
    pick_fit.push_back(column[nearest]);
  }
  const std::vector<double> debye = debye_times_correction(run.model, pick_s);
  const double ratio = pick_fit[0] / debye[0];
  for (std::size_t i = 0; i < pick_s.size(); ++i) {
    EXPECT_NEAR(pick_fit[i] / debye[i], ratio, 0.01 * ratio) << "s = " << pick_s[i];
  }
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
