// Exact truth for the amplitude tools: lysozyme's atoms (examples/lysozyme.pdb, each weighted
// by its electrons), their multipole amplitudes computed directly from the atoms
// (√(2/π)·i^l·Σ f·j_l(s r)·Y*_lm), written as an amplitude file by the library's writer, the
// Debye sum of moved copies, and data files made from it with fixed-seed noise.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "num/special_functions.hpp"     // for plgndr
#include "sasdata/amplitude_files.hpp"   // for loalms
#include "sasdata/geometry.hpp"          // for car2sph, rotvec
#include "sasdata/spherical_bessel.hpp"  // for bessph

namespace pelmo::testing {

struct PointAtoms {
  std::vector<double> xyz;     // x, y, z per atom, Å
  std::vector<double> weight;  // electrons
  int count() const { return static_cast<int>(weight.size()); }
};

// The ATOM records of examples/lysozyme.pdb (its waters are HETATM records) in the file's
// own coordinates, whose mean lies about 37 Å from the origin.
inline PointAtoms lysozyme_atoms() {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  PointAtoms a;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) a.xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    const char e = line.size() > 77 ? line[77] : line[13];
    a.weight.push_back(e == 'C' ? 6 : e == 'N' ? 7 : e == 'O' ? 8 : e == 'S' ? 16 : 1);
  }
  return a;
}

// The mean position, as the PDB reader returns it.
inline std::array<double, 3> mean_position(const PointAtoms& a) {
  std::array<double, 3> c{0, 0, 0};
  for (int i = 0; i < a.count(); ++i)
    for (int k = 0; k < 3; ++k) c[k] += a.xyz[3 * i + k] / a.count();
  return c;
}

// The atoms turned by the Euler angles (radians) about `about`, then moved so that `about`
// lands on `to`.
inline PointAtoms placed(const PointAtoms& a, double alpha, double beta, double gamma,
                         const std::array<double, 3>& about, const std::array<double, 3>& to) {
  PointAtoms b = a;
  for (int i = 0; i < a.count(); ++i) {
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) x[k] = a.xyz[3 * i + k] - about[k];
    rotvec(x, alpha, beta, gamma, y);
    for (int k = 0; k < 3; ++k) b.xyz[3 * i + k] = y[k] + to[k];
  }
  return b;
}

// Both sets of atoms in one.
inline PointAtoms joined(const PointAtoms& a, const PointAtoms& b) {
  PointAtoms c = a;
  c.xyz.insert(c.xyz.end(), b.xyz.begin(), b.xyz.end());
  c.weight.insert(c.weight.end(), b.weight.begin(), b.weight.end());
  return c;
}

// Direct amplitudes of orders 0..order of the atoms about the origin.
inline AmplitudeSet direct_amplitudes(const PointAtoms& atoms, const std::vector<double>& s,
                                      int order) {
  const int n = static_cast<int>(s.size());
  AmplitudeSet a(order, n);
  const Complex i_unit(0, 1);
  std::vector<double> bessel(static_cast<std::size_t>(n) * (order + 1));
  for (int t = 0; t < atoms.count(); ++t) {
    double r = 0, theta = 0, phi = 0;
    car2sph(&atoms.xyz[3 * t], r, theta, phi);
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= order; ++l) bessel[k * (order + 1) + l] = bessph(l, s[k] * r);
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        const double norm = std::sqrt((2 * l + 1) / (4 * std::numbers::pi) *
                                      std::tgamma(l - m + 1) / std::tgamma(l + m + 1));
        const Complex factor = std::sqrt(2 / std::numbers::pi) * std::pow(i_unit, l) *
                               atoms.weight[t] * norm * plgndr(l, m, std::cos(theta)) *
                               std::exp(Complex(0, -m * phi));
        for (int k = 1; k <= n; ++k) a.lm(l, m, k) += factor * bessel[(k - 1) * (order + 1) + l];
      }
    }
  }
  return a;
}

// Writes an amplitude file (unit 40) with the library's writer.
inline void write_amplitude_file(const std::string& file, const std::string& title, int order,
                                 std::vector<double> s, const AmplitudeSet& a) {
  std::string t = title;
  int ord = order, n = static_cast<int>(s.size()), status = 0;
  AmplitudeSet copy = a;
  loalms("WRITE", 40, file, t, ord, n, s, copy, status);
}

// The Debye sum Σ_ij f_i f_j sin(s r_ij)/(s r_ij) at s_k = step·k, k = 0..count − 1, by the
// recurrence sin((k+1)x) = 2 cos x sin kx − sin((k−1)x) per atom pair.
inline std::vector<double> debye_on_steps(const PointAtoms& a, double step, int count) {
  std::vector<double> sum(static_cast<std::size_t>(count), 0.0);
  double self = 0;
  for (double w : a.weight) self += w * w;
  std::vector<double> pair_sum(static_cast<std::size_t>(count), 0.0);
  for (int i = 0; i < a.count(); ++i) {
    for (int j = 0; j < i; ++j) {
      const double r = std::sqrt(dist2(&a.xyz[3 * i], &a.xyz[3 * j]));
      const double x = step * r, c2 = 2 * std::cos(x), ww = 2 * a.weight[i] * a.weight[j];
      double previous = 0, current = std::sin(x);
      pair_sum[0] += ww;
      for (int k = 1; k < count; ++k) {
        pair_sum[k] += ww * current / (k * x);
        const double next = c2 * current - previous;
        previous = current;
        current = next;
      }
    }
  }
  for (int k = 0; k < count; ++k) sum[k] = self + pair_sum[k];
  return sum;
}

// Σ_{i∈A} Σ_{j∈B} f_i f_j sin(s r_ij)/(s r_ij) at s_k = step·k, k = 0..count − 1 (every
// ordered pair; A = B gives the Debye sum of A). For a symmetric multimer of mates gA the
// Debye sum is |G|·Σ_h debye_between(A, hA).
inline std::vector<double> debye_between(const PointAtoms& a, const PointAtoms& b, double step,
                                         int count) {
  std::vector<double> sum(static_cast<std::size_t>(count), 0.0);
  for (int i = 0; i < a.count(); ++i) {
    for (int j = 0; j < b.count(); ++j) {
      const double r = std::sqrt(dist2(&a.xyz[3 * i], &b.xyz[3 * j]));
      const double ww = a.weight[i] * b.weight[j];
      sum[0] += ww;
      if (r == 0) {
        for (int k = 1; k < count; ++k) sum[k] += ww;
        continue;
      }
      const double x = step * r, c2 = 2 * std::cos(x);
      double previous = 0, current = std::sin(x);
      for (int k = 1; k < count; ++k) {
        sum[k] += ww * current / (k * x);
        const double next = c2 * current - previous;
        previous = current;
        current = next;
      }
    }
  }
  return sum;
}

// A data file of three columns: the curve with σ = 1 % and noise of that size (fixed seed).
inline void write_noisy_curve(const std::string& file, const std::vector<double>& s,
                              const std::vector<double>& intensity, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::ofstream out(file);
  out << "Debye curve with 1 % noise\n";
  char line[96];
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double sigma = 0.01 * intensity[k];
    std::snprintf(line, sizeof line, "%16.8e %16.8e %16.8e\n", s[k],
                  intensity[k] + sigma * noise(generator), sigma);
    out << line;
  }
}

// A command file with one answer per line.
inline void write_lines(const std::string& file, const std::vector<std::string>& lines) {
  std::ofstream out(file);
  for (const std::string& line : lines) out << line << '\n';
}

// The number written with the given decimals, as a command-file answer.
inline std::string fixed_number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The two free-format lines of an amplitude tool's fatal exit: the message at its full 80
// characters (pairamp, homoamp) or without trailing blanks.
inline std::string fatal_status(const std::string& word, const std::string& message,
                                bool full_width) {
  std::string second = " " + message;
  if (full_width) second.resize(81, ' ');
  return "  " + word + " --E- Fatal error running the program\n" + second + "\n";
}

inline std::vector<std::string> file_lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The coordinates of the ATOM records of a PDB file a tool wrote.
inline std::vector<std::array<double, 3>> model_atoms(const std::string& file) {
  std::vector<std::array<double, 3>> atoms;
  for (const std::string& line : file_lines(file)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                     std::stod(line.substr(46, 8))});
  }
  return atoms;
}

// The whole file, each line ended by '\n'.
inline std::string file_text(const std::string& file) {
  std::string text;
  for (const std::string& line : file_lines(file)) text += line + "\n";
  return text;
}

}  // namespace pelmo::testing
