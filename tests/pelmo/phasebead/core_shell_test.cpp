// Independent truth for phasebead: a core–shell sphere (core radius 18 Å phase 1, shell to
// 30 Å phase 2) seen at the contrasts (1, 0), (0, 1) and (1, 1), closed-form curves with 3 %
// noise, fitted from a packed ball of 32 Å with 2 phases and the true desired volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "phase_fixture.hpp"

namespace {

using namespace pelmo::phasebead;
using namespace pelmo::phasebead::test;

double sphere_amplitude(double s, double radius) {
  const double x = s * radius;
  const double volume = 4.0 / 3.0 * std::numbers::pi * radius * radius * radius;
  return x < 1e-8 ? volume : volume * 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

struct Point {
  double x, y, z;
};

std::vector<Point> atoms_of(const std::string& path) {
  std::vector<Point> atoms;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM  ", 0) == 0) {
      atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                       std::stod(line.substr(46, 8))});
    }
  }
  return atoms;
}

TEST(PhasebeadCoreShell, RecoversCoreAndShell) {
  Workspace w;
  const double r = 4.0;
  write_ball_model("ball.pdb", 32.0, r, 2);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 0.03);
  const double contrasts[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  const char* names[3] = {"core.dat", "shell.dat", "both.dat"};
  // s ≤ 0.1 1/Å: the resolution a ball of 4 Å beads can carry (at 0.24 1/Å the bead lattice
  // alone misses the closed-form minima by far more than 3 %).
  for (int c = 0; c < 3; ++c) {
    std::vector<double> s, i, e;
    for (int k = 0; k < 40; ++k) {
      s.push_back(0.005 + 0.0025 * k);
      const double core = sphere_amplitude(s.back(), 18.0);
      const double a =
          contrasts[c][0] * core + contrasts[c][1] * (sphere_amplitude(s.back(), 30.0) - core);
      i.push_back(a * a * (1.0 + noise(random)));
      e.push_back(0.03 * a * a);
    }
    write_curve(names[c], s, i, e);
  }
  const double v1 = 4.0 / 3.0 * std::numbers::pi * 18.0 * 18.0 * 18.0;
  const double v2 = 4.0 / 3.0 * std::numbers::pi * 30.0 * 30.0 * 30.0 - v1;
  write_text("cs.ctl",
             "none.res 1\nname\nCore-shell sphere\n40\ncore.dat 1 0 0 0 1 0 1\n"
             "shell.dat 0 1 0 0 1 0 1\nboth.dat 1 1 0 0 1 0 1\n");
  write_text("run.mst", "core-shell\n" + std::to_string(v1) + " " + std::to_string(v2) +
                            " 0 0\n0 0 0 0\n1 1 0 0\ncs.ctl 0\n");
  Answers a;
  a.log = "cs.log";
  a.iterations = "2000";
  a.successes = "200";
  a.steps = "30";
  a.temperature = "1";
  const Finished f = run_whole(a);
  ASSERT_EQ(f.exit_status, 0) << f.screen;

  const std::vector<Point> core = atoms_of("cs-1.pdb"), shell = atoms_of("cs-2.pdb");
  ASSERT_FALSE(core.empty());
  ASSERT_FALSE(shell.empty());
  auto radius = [](const Point& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); };
  int core_inside = 0, shell_inside = 0;
  for (const Point& p : core) core_inside += radius(p) <= 18.0 + r;
  for (const Point& p : shell) shell_inside += radius(p) >= 18.0 - r && radius(p) <= 30.0 + r;
  EXPECT_GE(core_inside, 0.8 * core.size());
  EXPECT_GE(shell_inside, 0.8 * shell.size());
  const double atom_volume = r * r * r * 5.660527230815401;
  const double core_volume = core.size() * atom_volume, shell_volume = shell.size() * atom_volume;
  // The phase volumes within 20 % (measured: 19 900 and 74 600 Å³ against 24 430 and
  // 88 670 Å³; the beads at the surface of each phase make both a little small).
  EXPECT_NEAR(core_volume, v1, 0.2 * v1);
  EXPECT_NEAR(shell_volume, v2, 0.2 * v2);
  // Σ_ab c_a c_b v² sin(s r_ab)/(s r_ab) over the written phase files equals the I_c column
  // of every fit file (point collimation) wherever it exceeds 10⁻³ of I(0).
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(names[c]);
    auto debye = [&](double q) {
      double sum = 0.0;
      for (int pa = 0; pa < 2; ++pa) {
        for (int pb = 0; pb < 2; ++pb) {
          const double cc = contrasts[c][pa] * contrasts[c][pb];
          if (cc == 0.0) continue;
          for (const Point& a1 : pa == 0 ? core : shell) {
            for (const Point& a2 : pb == 0 ? core : shell) {
              const double x = q * std::hypot(a1.x - a2.x, a1.y - a2.y, a1.z - a2.z);
              sum += cc * (x < 1e-12 ? 1.0 : std::sin(x) / x);
            }
          }
        }
      }
      return sum * atom_volume * atom_volume;
    };
    const double i0 = debye(0.0);
    std::ifstream in("cs0" + std::to_string(c + 1) + ".fit");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      double q = 0, ki = 0, ks = 0, model = 0;
      if (line.size() != 49 || !(words >> q >> ki >> ks >> model)) continue;
      if (rows++ % 4 != 0) continue;  // every fourth point keeps the pair sums short
      const double expected = debye(q);
      if (std::abs(expected) > 1e-3 * std::abs(i0)) {
        EXPECT_NEAR(model, expected, 0.01 * std::abs(expected)) << "s " << q;
      }
    }
    EXPECT_EQ(rows, 40);
  }
  // √chi of every curve, from the fit table of the report.
  for (const char* name : names) {
    const std::size_t at = f.screen.rfind(std::string(" ") + name);
    ASSERT_NE(at, std::string::npos);
    std::istringstream row(f.screen.substr(at));
    std::string file;
    double rg_exp = 0, rg_model = 0, chi = 0;
    row >> file >> rg_exp >> rg_model >> chi;
    EXPECT_LE(chi, 1.5) << name;
  }
}

}  // namespace
