// Envelope geometry and hydration shell of a spherical envelope, where every value has a closed
// form, and the shape-coefficient file read back.
#include "sasdata/envelope_shell.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sasdata/amplitude_files.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo {
namespace {

// Checks the envelope code on spheres, where one radius fills every grid direction and closed
// forms exist for volume, surface, radii of gyration and shell scattering. agrid has to run before
// angular_tables() is read, because the table's count sets the length of the envelope vector. The
// computed geometry hands its r0 to the coefficient writer, and the file is then read back and
// compared. The report test needs no grid: it prints values set by hand.
constexpr double pi = 3.141592653589793;

TEST(EnvelopeGeometry, Sphere) {
  cfact(MaxOrder::order50);
  agrid(25, 17);
  const double r = 20.0;
  const std::vector<double> envelope(angular_tables().count, r);
  const EnvelopeGeometry g = envelope_geometry(envelope);
  EXPECT_NEAR(g.envelope_rg, std::sqrt(0.6) * r, 1e-12);
  // The constant lies just below 4π/3 = 4.188790. At r = 20 the two volumes differ by about 0.34,
  // far above the 1e-9 allowed, so 4π/3 cannot replace it here.
  EXPECT_NEAR(g.volume, 4.188748316884343 * r * r * r, 1e-9);
  EXPECT_NEAR(g.surface, 4 * pi * r * r, 1e-9);
  EXPECT_NEAR(g.r0, r, 1e-4 * r);
  EXPECT_NEAR(g.diameter, 2 * r, 0.01 * r);  // the nearest opposite directions of the grid
  EXPECT_NEAR(g.shell_volume, 4.188748316884343 * (std::pow(r + 3, 3) - r * r * r), 1e-8);
  // Rg² of a uniform shell is 0.6·(b⁵ − a⁵)/(b³ − a³); from 20 to 23 that is 0.6·3236343/4167 ≈
  // 466, so Rg ≈ 21.59.
  const double t5 = std::pow(r + 3, 5) - std::pow(r, 5), t3 = std::pow(r + 3, 3) - r * r * r;
  EXPECT_NEAR(g.shell_rg, std::sqrt(0.6 * t5 / t3), 1e-12);

  const std::string path = ::testing::TempDir() + "/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           "_sphere.flm";
  const std::string title = envelope_title("sphere.pdb", "  19-Dec-2026   05:50:47");
  EXPECT_EQ(title.size(), 80u);
  EXPECT_EQ(title.substr(0, 64),
            " Envelope function from  sphere.pdb       19-Dec-2026   05:50:47");
  // Projecting the constant r/r0 on Y_00 = 1/√(4π) over the full 4π gives √(4π)·r/r0, about 3.545
  // here.
  const double f00 = write_envelope_coefficients(23, path, title, envelope, 25, g.r0);
  EXPECT_NEAR(f00, std::sqrt(4 * pi) * r / g.r0, 1e-9);
  EXPECT_TRUE(sampling_too_coarse(f00, 0.5, r, 11));
  EXPECT_FALSE(sampling_too_coarse(f00, 0.5, r, 51));
  ShapeCoefficients back;
  std::string name = path;
  loflms("READ", 23, name, back);
  EXPECT_EQ(back.title, title);
  EXPECT_EQ(back.order, 20);  // the coefficients stop at order 20 for L = 25
  EXPECT_NEAR(back.r0, g.r0, 1e-4);
  EXPECT_NEAR(back.f[0].real(), f00, 1e-4);
  // The other coefficients of a sphere vanish to the quadrature of the grid (0.2 % of f_00).
  for (int j = 1; j < packed_count(20); ++j) EXPECT_NEAR(std::abs(back.f[j]), 0.0, 0.01);
}

TEST(EnvelopeGeometry, SphereWithTheNeutronConstants) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const double r = 20.0;
  const std::vector<double> envelope(angular_tables().count, r);
  const EnvelopeGeometry x = envelope_geometry(envelope);
  const EnvelopeGeometry n = envelope_geometry(envelope, neutron_envelope_constants);
  // The volumes scale by the ratio of the two constants, the radii of gyration by √(0.6f/0.6).
  const double ratio = 4.1887483848348985 / 4.188748316884343;
  EXPECT_NEAR(n.volume / x.volume, ratio, 1e-15);
  EXPECT_NEAR(n.shell_volume / x.shell_volume, ratio, 1e-15);
  EXPECT_NEAR(n.envelope_rg / x.envelope_rg, std::sqrt(0.6000000238418579 / 0.6), 1e-15);
  EXPECT_NEAR(n.shell_rg / x.shell_rg, std::sqrt(0.6000000238418579 / 0.6), 1e-15);
  // The exponent is deliberately not 1/3: with an exact third r0 would move by about 3.6e-6, which
  // the 1e-12 tolerance rejects.
  EXPECT_NEAR(n.r0, std::pow(0.238732414637843 * n.volume, 0.3333333134651184), 1e-12);
  // Exact equality holds because the surface and the diameter do not depend on the set of
  // constants passed in.
  EXPECT_EQ(n.surface, x.surface);
  EXPECT_EQ(n.diameter, x.diameter);
}

TEST(EnvelopeShell, SphereShellIntensity) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const double r = 15.0;
  const std::vector<double> envelope(angular_tables().count, r);
  std::vector<double> s(51);
  for (int k = 0; k < 51; ++k) s[k] = 0.5 * k / 50;
  AmplitudeSet b(15, 51);
  testing::console_text_of([&] { border_amplitudes(envelope, r, 15, s, b); });
  std::vector<double> intensity(51);
  intsum(b, 0, 15, 51, intensity);
  // A uniform shell from R + 1 to R + 4: (4π ∫ r² j_0(s r) dr)².
  auto primitive = [](double x) { return std::sin(x) - x * std::cos(x); };
  const double a = r + 1, c = r + 4;
  const double forward = std::pow(4 * pi * (c * c * c - a * a * a) / 3, 2);
  for (int k = 0; k < 51; ++k) {
    // ∫ r² j_0(s r) dr is (sin x − x cos x)/s³ with x = s r. At s = 0 that is 0/0, so the shell
    // volume, the limit, is used instead.
    const double amplitude =
        k == 0 ? 4 * pi * (c * c * c - a * a * a) / 3
               : 4 * pi * (primitive(s[k] * c) - primitive(s[k] * a)) / std::pow(s[k], 3);
    // Dividing by the forward value makes 1e-4 a fraction of I(0), so points near the minima of
    // the curve need no relative accuracy of their own.
    EXPECT_NEAR(intensity[k] / forward, amplitude * amplitude / forward, 1e-4) << "s = " << s[k];
  }
}

TEST(EnvelopeShell, ReportLines) {
  EnvelopeGeometry g;
  g.envelope_rg = 15.49;
  g.volume = 33510.3;
  g.surface = 5026.5;
  g.diameter = 40.0;
  g.shell_volume = 16843.2;
  g.shell_rg = 17.92;
  const std::string screen =
      testing::console_text_of([&] { report_envelope(6, false, 14.1, 13.9, g, 20.5, 3.0); });
  // Numbers carry four significant digits and change to exponent form from five integer digits on:
  // 33510.3 prints as 0.3351E+05, while the tie 5026.5 prints as 5026. The envelope radius is the
  // 20.5 argument, not g.r0.
  EXPECT_EQ(screen,
            " Electron   rg   :  14.10       Envelope   Rg      :  15.49    \n"
            " Shape      Rg   :  13.90       Envelope  volume   : 0.3351E+05\n"
            " Shell    volume : 0.1684E+05   Envelope  surface  :  5026.    \n"
            " Shell      Rg   :  17.92       Envelope  radius   :  20.50    \n"
            " Shell    width  :  3.000       Envelope  diameter :  40.00    \n");
  const std::string log =
      testing::console_text_of([&] { report_envelope(6, true, 14.1, 13.9, g, 20.5, 3.0); });
  EXPECT_EQ(log.substr(0, 19), " Electron   Rg   : ");
}

}  // namespace
}  // namespace pelmo
