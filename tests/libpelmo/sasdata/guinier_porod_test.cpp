// Guinier and Porod estimates against analytic curves: noise-free Guinier laws of the three
// particle types, the uniform sphere's curve (Porod volume 4πR³/3) and its distance
// distribution, Porod's law with a constant background; and the refusals and messages.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "guinier/guinfit_entry.hpp"
#include "sasdata/guinier_porod.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

template <typename F>
std::string console_of(F f) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect console(in, out);
  f();
  return out.str();
}

// The uniform sphere of radius R: I(s) = V²·Φ²(sR), Φ(x) = 3(sin x − x cos x)/x³, and its
// distance distribution p(r) = V·r²·(1 − 3r/(4R) + r³/(16R³)) on [0, 2R].
double sphere_amplitude(double x) {
  return x < 1e-3 ? 1 - x * x / 10 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}
double sphere_volume(double r) { return 4 * pi * r * r * r / 3; }
double sphere_intensity(double s, double radius) {
  const double v = sphere_volume(radius), f = sphere_amplitude(s * radius);
  return v * v * f * f;
}
double sphere_pr(double r, double radius) {
  const double t = r / radius;
  return sphere_volume(radius) * r * r * (1 - 0.75 * t + t * t * t / 16);
}

struct Estimate {
  int nrg = 0;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
  std::string console;
};

Estimate run_estrg(const std::vector<double>& s, const std::vector<double>& i,
                   const std::vector<double>& sigma, int nrg, int type) {
  Estimate e;
  e.nrg = nrg;
  e.console = console_of([&] {
    estrg(static_cast<int>(s.size()), s, i, sigma, e.nrg, type, e.rg, e.rg_sigma, e.i0,
          e.i0_sigma, e.p);
  });
  return e;
}

TEST(Estrg, NoiseFreeGuinierLaws) {
  // Globular: I = I0 exp(−Rg² s²/3); rod: s·I = I0 exp(−Rc² s²/2); flat: s²·I = I0 exp(−T² s²).
  struct Row { int type; double size, factor; };
  const Row rows[] = {{guinier_globular, 35.0, 1.0 / 3}, {guinier_rod, 12.0, 0.5},
                      {guinier_flat, 8.0, 1.0}};
  for (const Row& row : rows) {
    for (bool with_errors : {true, false}) {
      SCOPED_TRACE(row.type * 2 + with_errors);
      const int n = 60;
      std::vector<double> s(n), i(n), sigma(n);
      for (int k = 0; k < n; ++k) {
        s[k] = 0.002 * (k + 1);
        i[k] = 250 * std::exp(-row.factor * row.size * row.size * s[k] * s[k]) /
               std::pow(s[k], row.type);
        sigma[k] = with_errors ? 0.02 * i[k] : 0.0;
      }
      const Estimate e = run_estrg(s, i, sigma, 0, row.type);
      EXPECT_NEAR(e.rg, row.size, 1e-9 * row.size);
      EXPECT_NEAR(e.i0, 250, 1e-9 * 250);
      EXPECT_GT(e.p, 0.99);
      EXPECT_GE(e.nrg, 5);
      // The automatic choice keeps s·Rg <= 1.3 for the first estimate.
      EXPECT_LE(s[e.nrg - 1] * row.size, 1.3 + 1e-12);
    }
  }
}

// Errors tiny against ln I make estrg rescale its weights (ratio of norms above 1000); the
// rescaling must leave the fit a plain weighted straight line over all nrg points, so the
// deviations of a and b are those of weighted least squares: σb² = S/Δ, σa² = Sxx/Δ with
// S = Σ1/w², Sx = Σx/w², Sxx = Σx²/w², Δ = S·Sxx − Sx², w = σ/I the error of ln I.
TEST(Estrg, RescaledWeightsKeepTheWeightedLeastSquaresDeviations) {
  const int n = 40;
  const double rg = 30, i0 = 250;
  std::vector<double> s(n), i(n), sigma(n);
  for (int k = 0; k < n; ++k) {
    s[k] = 0.002 * (k + 1);
    i[k] = i0 * std::exp(-rg * rg * s[k] * s[k] / 3);
    sigma[k] = 1.0e-5 * (1 + 0.1 * (k % 3)) * i[k];
  }
  for (int nrg : {0, 8, 25}) {
    SCOPED_TRACE(nrg);
    const Estimate e = run_estrg(s, i, sigma, nrg, guinier_globular);
    if (nrg == 0) {
      EXPECT_EQ(e.nrg, 21);  // s·Rg <= 1.3 up to s = 0.042
    }
    double sw = 0, sx = 0, sxx = 0;
    for (int k = 0; k < e.nrg; ++k) {
      const double w = sigma[k] / i[k], x = s[k] * s[k];
      sw += 1 / (w * w);
      sx += x / (w * w);
      sxx += x * x / (w * w);
    }
    const double delta = sw * sxx - sx * sx;
    EXPECT_NEAR(e.rg, rg, 1e-9 * rg);
    EXPECT_NEAR(e.rg_sigma, std::sqrt(sw / delta) * 1.5 / rg, 1e-6 * e.rg_sigma);
    EXPECT_NEAR(e.i0_sigma, std::sqrt(sxx / delta) * i0, 1e-6 * e.i0_sigma);
    EXPECT_NEAR(e.p, 1.0, 1e-9);
  }
}

TEST(Estrg, NrgWarningRefusalsAndRisingStart) {
  std::vector<double> s(20), i(20), sigma(20), rising(20);
  for (int k = 0; k < 20; ++k) {
    s[k] = 0.01 * (k + 1);
    i[k] = 100 * std::exp(-s[k] * s[k] * 400 / 3);
    sigma[k] = 0.01 * i[k];
    rising[k] = 100 * std::exp(s[k] * s[k] * 400 / 3);
  }
  Estimate e = run_estrg(s, i, sigma, 3, guinier_globular);
  EXPECT_EQ(e.console, " ESTRG -W- : Nrg =   3 estimated,   5  taken\n");
  EXPECT_EQ(e.nrg, 5);
  EXPECT_NEAR(e.rg, 20, 1e-9);
  e = run_estrg(s, rising, sigma, 0, guinier_globular);
  EXPECT_EQ(e.p, -1);
  EXPECT_EQ(e.rg, 0);
  EXPECT_EQ(e.console, "");
  // A given nrg on a rising curve shows as a negative Rg.
  e = run_estrg(s, rising, sigma, 8, guinier_globular);
  EXPECT_NEAR(e.rg, -20, 1e-9);
  e = run_estrg(s, i, sigma, 0, 3);
  EXPECT_EQ(e.p, -1);
  EXPECT_EQ(e.console, " ESTRG -E- : iType =            3  not supported\n");
  const std::vector<double> nine(s.begin(), s.begin() + 9);
  e = run_estrg(nine, i, sigma, 0, guinier_globular);
  EXPECT_EQ(e.p, -1);
  EXPECT_EQ(e.console, " ESTRG -E- : Npoints =            9  too few\n");
}

TEST(Invexp, SpherePorodVolume) {
  const double radius = 50;
  // Curves from s = 0 (no extrapolation) or from a first point that needs the Guinier
  // extrapolation, up to s·R = 8 or 30; 400 points each.
  struct Row { double s_first, s_last_times_r; };
  for (const Row row : {Row{0.0, 8}, Row{0.004, 8}, Row{0.002, 30}}) {
    std::vector<double> s, i, sigma;
    const double step = (row.s_last_times_r / radius - row.s_first) / 399;
    for (int k = 0; k < 400; ++k) {
      s.push_back(row.s_first + step * k);
      i.push_back(sphere_intensity(s.back(), radius));
      sigma.push_back(0.01 * i.back());
    }
    double rg = 0, volume = 0, i0 = 0;
    const std::string text = console_of(
        [&] { invexp(i, s, sigma, static_cast<int>(s.size()), rg, volume, i0); });
    // Rg² = 3R²/5 (the Guinier fit up to s·Rg = 1.3 of a sphere reads it 1.5 % high); the
    // Porod volume within 3 % of 4πR³/3: measured 0.987 of it up to s·R = 8 and 0.983 up to
    // s·R = 30 (between the two it dips to 0.86 where the last points sit in the sphere's
    // minima, which lower the tail level the correction factor reads).
    EXPECT_NEAR(rg, radius * std::sqrt(0.6), 0.02 * radius * std::sqrt(0.6));
    EXPECT_NEAR(i0, std::pow(sphere_volume(radius), 2), 0.01 * std::pow(sphere_volume(radius), 2));
    EXPECT_NEAR(volume / sphere_volume(radius), 1.0, 0.03) << text;
    EXPECT_NE(text.find(" Guinier fit using "), std::string::npos);
    EXPECT_NE(text.find("Estimated Porod volume"), std::string::npos);
  }
  // Too few points: no volume, the fit's failure message.
  std::vector<double> s{0.01, 0.02, 0.03}, i{3, 2, 1};
  double rg = 0, volume = 1, i0 = 0;
  const std::string text = console_of([&] { invexp(i, s, i, 3, rg, volume, i0); });
  EXPECT_EQ(volume, 0);
  EXPECT_NE(text.find(" INVEXP ---E- Failed to evaluate Rg by Guinier fit.\n"),
            std::string::npos);
}

TEST(Pr2int, SphereDistanceDistribution) {
  const double radius = 40;
  const int nr = 2001;
  std::vector<double> r(nr), p(nr);
  for (int k = 0; k < nr; ++k) {
    r[k] = 2 * radius * k / (nr - 1);
    p[k] = sphere_pr(r[k], radius);
  }
  const std::vector<double> s{0.0, 0.01, 0.05, 0.1, 0.2, 0.3};
  std::vector<double> intensity(s.size());
  pr2int(nr, r, p, static_cast<int>(s.size()), s, intensity);
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double truth = sphere_intensity(s[k], radius);
    EXPECT_NEAR(intensity[k], truth, 2e-5 * sphere_intensity(0, radius)) << s[k];
  }
  EXPECT_NEAR(intensity[0] / sphere_intensity(0, radius), 1.0, 1e-6);
}

TEST(Porcon, PorodLawWithBackground) {
  const int n = 100;
  std::vector<double> s(n), i(n), ones(n, 1.0);
  for (int k = 0; k < n; ++k) {
    s[k] = 0.02 + 0.005 * k;
    i[k] = 1e-4 / std::pow(s[k], 4) + 0.25;  // s²I largest at the first point
  }
  double k = 0;
  int status = 99;
  porcon(i, ones, s, n, k, status);
  EXPECT_EQ(status, porcon_done);
  EXPECT_NEAR(k, 0.25, 1e-6);
  // The maximum of s²I beyond the middle: no tail left.
  std::vector<double> growing(n);
  for (int j = 0; j < n; ++j) growing[j] = 1.0 * j;
  porcon(growing, ones, s, n, k, status);
  EXPECT_EQ(status, porcon_tail_too_short);
}

// porodfit against curves whose background is known by construction: the exact Porod law
// with a constant, a tail pulled below the fitted constant (lowered to 0.9 of the tail mean),
// a curve falling faster than s⁻⁴ (no positive background) and too short a tail.
TEST(Porodfit, BackgroundOfKnownCurves) {
  const int n = 100;
  std::vector<double> s(n), ones(n, 1.0);
  for (int k = 0; k < n; ++k) s[k] = 0.02 + 0.005 * k;
  const int tail = static_cast<int>(0.9 * n);  // 1-based first point of the tail check
  std::vector<double> exact(n), sunk(n), steep(n);
  double sunk_tail_sum = 0;
  for (int k = 0; k < n; ++k) {
    exact[k] = 1e-4 / std::pow(s[k], 4) + 0.25;  // s²I largest at the first point
    sunk[k] = k + 1 >= tail ? 0.125 : exact[k];
    if (k + 1 >= tail) sunk_tail_sum += sunk[k];
    steep[k] = 1e-4 / std::pow(s[k], 6);
  }
  struct Row {
    std::vector<double>* intensity;
    double k;
    int status;
    const char* where;
  } rows[] = {
      {&exact, 0.25, porodfit_accepted, "A/s^4 + K is a straight line in s^4"},
      {&sunk, 0.9 * sunk_tail_sum / (n - tail + 1), porodfit_lowered, "0.9 of the tail mean"},
      {&steep, -1, porodfit_not_positive, "s^4 I falls with s^4"},
  };
  for (const Row& row : rows) {
    double k = 99;
    int status = 99;
    porodfit(*row.intensity, ones, s, n, k, status);
    EXPECT_EQ(status, row.status) << row.where;
    if (row.k >= 0) {
      EXPECT_NEAR(k, row.k, 1e-9 * row.k) << row.where;
    } else {
      EXPECT_LE(k, 0.0) << row.where;
    }
  }
  // Ten points with the largest s²I at point 6: the fit would start at point 10, beyond the
  // tail check at point 9.
  std::vector<double> s10(10), i10(10);
  for (int k = 0; k < 10; ++k) {
    s10[k] = 0.1 * (k + 1);
    i10[k] = k == 5 ? 10.0 : 1.0;
  }
  double k = 99;
  int status = 99;
  porodfit(i10, ones, s10, 10, k, status);
  EXPECT_EQ(status, porodfit_too_few_points);
  EXPECT_EQ(k, 0.0);
}

TEST(Aropcon, OperatorsAndSharedStorage) {
  struct Row { char op; double c, sc; double y, sy; double r, sr; int status; };
  const Row rows[] = {
      {'+', 2, 3, 5, 4, 7, 5, aropcon_done},
      {'-', 2, 3, 5, 4, 3, 5, aropcon_done},
      {'*', 2, 0.5, 3, 1, 6, std::sqrt(0.25 * 9 + 4), aropcon_done},
      {'/', 2, 0.2, 4, 0.4, 2, 2 * std::sqrt(0.01 + 0.01), aropcon_done},
      {'/', 4, 0.2, 0, 0.4, 0, 0.1, aropcon_done},  // the limit σy/|c| at y = 0
      {'/', 0, 0.2, 4, 0.4, 4, 0.4, aropcon_division_by_zero},
      {'?', 2, 0.2, 4, 0.4, 4, 0.4, aropcon_done},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op);
    std::vector<double> y{row.y}, sy{row.sy};
    EXPECT_EQ(aropcon(1, y, sy, row.op, row.c, row.sc, y, sy), row.status);
    EXPECT_DOUBLE_EQ(y[0], row.r);
    EXPECT_DOUBLE_EQ(sy[0], row.sr);
  }
}

TEST(GuinfitEntry, LinkedIntoTheLibrary) {
  const int n = 80;
  std::vector<double> s(n), i(n), sigma(n);
  for (int k = 0; k < n; ++k) {
    s[k] = 0.002 * (k + 1);
    i[k] = 500 * std::exp(-s[k] * s[k] * 25 * 25 / 3);
    sigma[k] = 0.01 * i[k];
  }
  double rg = 0, rg_sigma = 0, i0 = 0, quality = 0;
  std::int32_t first = 0, last = 0;
  char aggregated = ' ', found = ' ';
  EXPECT_EQ(guinfit::guinfit(n, s.data(), i.data(), sigma.data(), &rg, &rg_sigma, &i0, &first,
                             &last, &quality, &aggregated, &found),
            guinfit::guinfit_found);
  EXPECT_NEAR(rg, 25, 1e-6);
  EXPECT_NEAR(i0, 500, 1e-4);
  EXPECT_EQ(found, 'Y');
}

// Two curves point by point: the cases worked by hand from the propagation rules.
TEST(Curvop2, PointByPointWithQuadratureErrors) {
  const struct {
    char op;
    double y1, e1, y2, e2, y, e;
    const char* where;
  } cases[] = {
      {'+', 2, 0.3, 5, 0.4, 7, 0.5, "3-4-5 errors"},
      {'-', 2, 0.3, 5, 0.4, -3, 0.5, "3-4-5 errors"},
      {'*', 3, 0.3, 2, 0, 6, 0.6, "times an exact 2"},
      {'/', 4, 0.4, 2, 0.2, 2, 2 * std::sqrt(0.02), "10 % and 10 %"},
      {'/', 0, 0.7, 5, 0.1, 0, 0.7, "zero dividend: e1"},
      {'/', 4, 0.7, 0, 0.1, 0, 0.7, "zero divisor: e1"},
      {'x', 4, 0.7, 9, 9, 4, 0.7, "other operator copies"},
  };
  for (const auto& c : cases) {
    std::array<double, 1> y{}, e{};
    curvop2(1, std::array{c.y1}, std::array{c.e1}, c.op, std::array{c.y2}, std::array{c.e2}, y, e);
    EXPECT_DOUBLE_EQ(y[0], c.y) << c.where;
    EXPECT_DOUBLE_EQ(e[0], c.e) << c.where;
  }
  // In place into the first curve; n <= 0 leaves the outputs as they are.
  std::array<double, 2> y1{1, 2}, e1{0.3, 0.6};
  const std::array<double, 2> y2{10, 20}, e2{0.4, 0.8};
  curvop2(2, y1, e1, '+', y2, e2, y1, e1);
  EXPECT_EQ(y1, (std::array<double, 2>{11, 22}));
  EXPECT_DOUBLE_EQ(e1[0], 0.5);
  EXPECT_DOUBLE_EQ(e1[1], 1.0);
  for (int n : {0, -3}) {
    curvop2(n, y2, e2, '+', y2, e2, y1, e1);
    EXPECT_EQ(y1[0], 11) << n;
  }
  // A NaN is no zero: it goes through the division.
  std::array<double, 1> y{}, e{};
  curvop2(1, std::array{std::nan("")}, std::array{0.1}, '/', std::array{2.0}, std::array{0.1}, y, e);
  EXPECT_TRUE(std::isnan(y[0]));
}

}  // namespace
}  // namespace pelmo
