// The first dialogue from answer lines: unit conversion and its re-asked codes, the fitting
// region cut at the last point, joining beyond 256 working points, one-curve stage lists, the
// re-asked missing curve and output name, and the derived-name base.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "prepared_run.hpp"
#include "stages.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::duoshape {
namespace {

namespace fs = std::filesystem;

// A sphere of radius 25 Å (Rg 19.36 Å) on n points up to s_max Å⁻¹, written with s in the
// unit whose factor to Å⁻¹ is `factor` (0.1 for nm⁻¹).
std::string sphere_curve(const std::string& name, int n, double s_max, double factor) {
  const std::string path = (fs::current_path() / name).string();
  std::ofstream out(path);
  out << "sphere of 25 A\n";
  out.precision(12);
  for (int k = 1; k <= n; ++k) {
    const double s = s_max * k / n, x = 25.0 * s;
    const double phi = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    out << s / factor << " " << 1e6 * phi * phi + 1.0 << " " << 0.01 * (1e6 * phi * phi + 1.0) << "\n";
  }
  return path;
}

struct Dialogue {
  RunState run;
  std::string out;
};

Dialogue run_dialogue(const std::vector<std::string>& answers, bool expert_files = false) {
  std::string text;
  for (const std::string& a : answers) text += a + "\n";
  std::istringstream in(text);
  std::ostringstream out, err;
  Dialogue d;
  d.run.clock = testdata::fixed_clock;
  d.run.eps = 2.220446049250313e-16;
  {
    ConsoleRedirect redirect(in, out, err);
    try {
      run_first_dialogue(d.run);
    } catch (const InputEnded&) {
    }
  }
  (void)expert_files;
  d.out = out.str();
  return d;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(CurveDialogue, UnitsRegionAndJoining) {
  const std::string pid = std::to_string(getpid());
  const std::string nm = sphere_curve("sphere_nm_" + pid + ".dat", 300, 0.3, 0.1);
  // Unit code 5 is asked again; code 2 multiplies s by 0.1; Smax above the last point is cut.
  const Dialogue d = run_dialogue({"", nm, "5", "2", "", "out.flm", "99"});
  const CurveState& m = d.run.mono;
  ASSERT_TRUE(m.present);
  EXPECT_EQ(count_of(d.out, "2*SIN(theta)/lambda    [1/nM]       (4)"), 2u);
  EXPECT_NE(d.out.find(" > Angular units multiplied by .......................... : 0.1000\n\n"),
            std::string::npos);
  EXPECT_EQ(m.unit_code, 2);
  EXPECT_NEAR(m.s.back(), 0.3, 1e-12);
  EXPECT_EQ(m.smax, m.s.back());
  EXPECT_EQ(m.fitted, 300);
  // 300 points join in pairs: b = (300 − 1)/256 + 1 = 2.
  EXPECT_EQ(m.points(), 150);
  EXPECT_NEAR(m.ws[0], 0.5 * (m.s[0] + m.s[1]), 1e-15);
  EXPECT_NEAR(m.wsigma[0], std::hypot(m.sigma[0], m.sigma[1]) / 2, 1e-12);
  EXPECT_NEAR(m.rg, std::sqrt(0.6) * 25.0, 0.5);
  EXPECT_EQ(d.run.stages, (std::array<int, 4>{3, 1, -1, -1}));
  EXPECT_EQ(d.run.base, "out.");
  fs::remove(nm);
}

TEST(CurveDialogue, OneCurveListsAndReaskedQuestions) {
  const std::string pid = std::to_string(getpid());
  const std::string a = sphere_curve("sphere_a_" + pid + ".dat", 120, 0.3, 1.0);
  // No curve at all: the monomer question again; a blank output name: asked again; a name of
  // three characters leaves an empty base. Unit code 1 prints no factor.
  const Dialogue d = run_dialogue({"", "", "", "", a, "", "", "a.f", "0.2"});
  EXPECT_FALSE(d.run.mono.present);
  ASSERT_TRUE(d.run.dimer.present);
  EXPECT_EQ(count_of(d.out, "MONOMER SAS data file name"), 2u);
  EXPECT_EQ(count_of(d.out, "OUTPUT file name"), 2u);
  EXPECT_EQ(d.out.find("multiplied"), std::string::npos);
  EXPECT_EQ(d.run.stages, (std::array<int, 4>{2, 1, -1, -1}));
  EXPECT_EQ(d.run.base, "");
  EXPECT_EQ(derived_name(d.run, "fid"), "fid");
  // Smax 0.2 keeps the points up to it: n is one more than the last index below Smax + 1e-6.
  const CurveState& c = d.run.dimer;
  EXPECT_EQ(c.fitted, 81);  // s(80) = 0.2
  EXPECT_EQ(c.points(), 81);
  fs::remove(a);
}

}  // namespace
}  // namespace pelmo::duoshape
