// Distance-distribution (.out) files of analytic bodies for the tests of the modelling
// programs: a uniform sphere in closed form, and bodies given as point clouds whose p(r) is
// the pair histogram and whose curve is the transform of that p(r); optional noise with its σ.
// The files carry the lines and columns the readers rely on (banner, title, input file, real
// space range, ALPHA line with Rg, the curve table and the distribution table).
#pragma once

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sasdata/guinier_porod.hpp"  // for pr2int
#include "sys/format.hpp"             // for format_text

namespace pelmo::test {

// One body as a .out file would give it.
struct PdisOutFixture {
  std::string title = "analytic body";
  std::string input = "body.dat";
  double dmax = 0.0;            // Å
  double rg = 0.0;              // Å
  std::vector<double> s;        // 1/Å
  std::vector<double> intensity;  // I(s), noise free
  std::vector<double> r, p;     // p(r)
  double noise = 0.0;           // relative σ of J EXP
  unsigned seed = 1;
  int extrapolated = 0;         // leading rows with only s and I REG
  double error_floor = 0.01;    // background of the errors, in units of I(0)
};

// The normalised sphere amplitude Φ(x) = 3(sin x − x cos x)/x³.
inline double sphere_amplitude(double x) {
  if (x < 1e-4) return 1.0 - x * x / 10.0;
  return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

// A uniform sphere of radius R: I(s) = I0·Φ(sR)², p(r) = I0·r²·γ(r)/V with the sphere's
// correlation function γ(r) = 1 − 3r/(4R) + r³/(16R³), so that 4π∫p(r)·sin(sr)/(sr) dr = I(s).
inline PdisOutFixture sphere_fixture(double radius, int points = 120, double s_max = 0.3,
                                     double i0 = 1000.0) {
  PdisOutFixture f;
  f.title = "uniform sphere";
  f.dmax = 2 * radius;
  f.rg = std::sqrt(0.6) * radius;
  const double volume = 4.0 / 3.0 * M_PI * radius * radius * radius;
  for (int i = 1; i <= points; ++i) {
    const double s = s_max * i / points;
    f.s.push_back(s);
    f.intensity.push_back(i0 * std::pow(sphere_amplitude(s * radius), 2));
  }
  const int nr = 101;
  for (int k = 0; k < nr; ++k) {
    const double r = f.dmax * k / (nr - 1);
    const double x = r / radius;
    f.r.push_back(r);
    f.p.push_back(i0 * r * r * (1 - 0.75 * x + x * x * x / 16) / volume);
  }
  return f;
}

// A body from a dense point cloud (x, y, z triples, Å): p(r) the pair histogram on 101 knots
// up to the largest distance, scaled so that I(0) = i0; I(s) by the transform of p(r).
inline PdisOutFixture cloud_fixture(const std::vector<double>& xyz, int points = 120,
                                    double s_max = 0.3, double i0 = 1000.0) {
  PdisOutFixture f;
  const std::size_t n = xyz.size() / 3;
  double dmax2 = 0.0, rg2 = 0.0;
  double centre[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) centre[c] += xyz[3 * i + c] / n;
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) rg2 += std::pow(xyz[3 * i + c] - centre[c], 2) / n;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += std::pow(xyz[3 * i + c] - xyz[3 * j + c], 2);
      dmax2 = std::max(dmax2, d2);
    }
  f.dmax = std::sqrt(dmax2);
  f.rg = std::sqrt(rg2);
  const int nr = 101;
  const double step = f.dmax / (nr - 1);
  std::vector<double> histogram(nr, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += std::pow(xyz[3 * i + c] - xyz[3 * j + c], 2);
      const double bin = std::sqrt(d2) / step;
      const int k = static_cast<int>(bin);
      const double w = bin - k;
      histogram[k] += 1 - w;
      if (k + 1 < nr) histogram[k + 1] += w;
    }
  histogram[nr - 1] = 0.0;
  double area = 0.0;
  for (int k = 0; k < nr; ++k) {
    f.r.push_back(k * step);
    area += histogram[k] * step;
  }
  for (int k = 0; k < nr; ++k) f.p.push_back(histogram[k] * i0 / (4 * M_PI * area));
  for (int i = 1; i <= points; ++i) f.s.push_back(s_max * i / points);
  f.intensity.assign(points, 0.0);
  pr2int(nr, f.r, f.p, points, f.s, f.intensity);
  return f;
}

// Points of a lattice of the given step inside a body (a test on x, y, z).
inline std::vector<double> fill_body(double extent, double step,
                                     const std::function<bool(double, double, double)>& inside) {
  std::vector<double> xyz;
  const int k = static_cast<int>(extent / step) + 1;
  for (int i = -k; i <= k; ++i)
    for (int j = -k; j <= k; ++j)
      for (int l = -k; l <= k; ++l) {
        const double x = i * step, y = j * step, z = l * step;
        if (inside(x, y, z)) xyz.insert(xyz.end(), {x, y, z});
      }
  return xyz;
}

// The lines of one pdis job for the fixture, in the layout of the program's result file.
inline std::vector<std::string> pdis_out_lines(const PdisOutFixture& f) {
  std::vector<std::string> lines;
  auto add = [&](const std::string& line) { lines.push_back(line); };
  add("");
  std::string version = " Version 4.6";
  version.resize(31, ' ');
  add(std::string(10, ' ') + " ####    P D I S   ---  " + version + "    ####");
  add("");
  add(std::string(50, ' ') + "Sat Dec 19 06:00:00 2026");
  add(" Run title:  " + f.title);
  add(format_text("(10X,A,I2,A)", {" ===    Run No  ", 1, "   ==="}));
  add("");
  add("");
  add("   *******    Input file(s) : " + f.input);
  add("");
  add(format_text("(10X,A,E12.4)", {"Highest ALPHA is found to be ", 1.0}));
  add("");
  add(format_text("(A,F9.4,A,F9.4)", {"  Angular   range    :     from ", f.s.front(), "   to ",
                                      f.s.back()}));
  add(format_text("(A,F9.2,A,F9.2)", {"  Real space range   :     from ", 0.0, "   to ",
                                      f.dmax}));
  add("");
  add(format_text("(A,E11.3,15X,A,I2)", {"  Highest ALPHA (theor) : ", 10.0, "  JOB =", 0}));
  add(format_text("(A,E11.3,A,E11.3,A,E11.3)", {"  Current ALPHA         : ", 0.5, "   Rg :",
                                                f.rg, "   I(0) : ", f.p.empty() ? 0.0 : 1.0}));
  add("");
  add(format_text("(10X,A,F5.3,A)", {" Total  estimate : ", 0.9, "  which is     EXCELLENT      solution"}));
  add("");
  add("      S          J EXP       ERROR       J REG       I REG");
  add("");
  std::mt19937 random(f.seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  for (std::size_t i = 0; i < f.s.size(); ++i) {
    const double i_true = f.intensity[i];
    if (static_cast<int>(i) < f.extrapolated) {
      add(format_text("(E12.4,36X,E12.4)", {f.s[i], i_true}));
      continue;
    }
    // σ relative to the intensity plus the same fraction of a flat background of
    // error_floor·I(0), as a measured curve's background gives, so that the minima keep a
    // finite error.
    const double floor = f.error_floor * f.intensity.front();
    const double sigma = (f.noise > 0 ? f.noise : 0.01) * (i_true + floor);
    const double j_exp = f.noise > 0 ? i_true + sigma * gauss(random) : i_true;
    add(format_text("(5E12.4)", {f.s[i], j_exp, sigma, i_true, i_true}));
  }
  add("");
  add(std::string(10, ' ') + " Distance distribution  function of particle  ");
  add("");
  add("");
  add("       R          P(R)      ERROR");
  add("");
  for (std::size_t k = 0; k < f.r.size(); ++k) {
    add(format_text("(3E12.4)", {f.r[k], f.p[k], 0.0}));
  }
  add(format_text("(10X,A,F7.2,5X,A,E12.4)", {"Reciprocal space: Rg = ", f.rg, ", I(0) = ", 1.0}));
  add(format_text("(5X,A,F7.2,A,F6.3,A,E12.4,A,E12.4)",
                  {"Real space: Rg = ", f.rg, " +-", 0.0, "  I(0) = ", 1.0, " +-", 0.0}));
  return lines;
}

// Writes the fixture as a .out file (appended after what the file holds when append is set).
inline void write_pdis_out(const std::string& path, const PdisOutFixture& f,
                           bool append = false) {
  std::ofstream out(path, append ? std::ios::app : std::ios::trunc);
  for (const std::string& line : pdis_out_lines(f)) out << line << '\n';
}

}  // namespace pelmo::test
