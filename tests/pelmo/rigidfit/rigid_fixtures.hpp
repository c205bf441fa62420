// Fixtures of the rigidfit tests: lysozyme's atoms as point scatterers weighted by their
// electrons, their amplitudes computed directly (√(2/π)·i^l·Σ f·j_l(s r)·Y*_lm), written as an
// amplitude file naming its PDB file, curves from the exact Debye sum of placed copies, and a
// working directory of its own for each suite (also used by the benchmarks: no gtest here).
#pragma once

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "num/special_functions.hpp"
#include "sasdata/amplitude_files.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/spherical_bessel.hpp"
#include "sys/clock.hpp"
#include "sys/format.hpp"

namespace pelmo::rigidfit::testing {

struct Atoms {
  std::vector<double> xyz;     // x, y, z per atom, Å
  std::vector<double> weight;  // electrons
  std::vector<std::string> lines;  // the ATOM records as read
  int count() const { return static_cast<int>(weight.size()); }
};

// The ATOM records of a PDB file with their electrons (by the element column, else the name).
inline Atoms read_atoms(const std::string& path) {
  std::ifstream in(path);
  Atoms a;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) a.xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    const char e = line.size() > 77 ? line[77] : line[13];
    a.weight.push_back(e == 'C' ? 6 : e == 'N' ? 7 : e == 'O' ? 8 : e == 'S' ? 16 : 1);
    a.lines.push_back(line);
  }
  return a;
}

inline Atoms lysozyme() { return read_atoms(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb"); }

// The mean position of the atoms (unit weights, as the PDB reader's centre).
inline std::array<double, 3> centre_of(const Atoms& a) {
  std::array<double, 3> c{};
  for (int i = 0; i < a.count(); ++i)
    for (int k = 0; k < 3; ++k) c[k] += a.xyz[3 * i + k] / a.count();
  return c;
}

// The atoms turned by (α, β, γ) about `origin` and put with `origin` at `centre`.
inline Atoms placed(const Atoms& a, const std::array<double, 3>& origin, double alpha,
                    double beta, double gamma, const std::array<double, 3>& centre) {
  Atoms b = a;
  for (int i = 0; i < a.count(); ++i) {
    double p[3], q[3];
    for (int k = 0; k < 3; ++k) p[k] = a.xyz[3 * i + k] - origin[k];
    rotvec(p, alpha, beta, gamma, q);
    for (int k = 0; k < 3; ++k) b.xyz[3 * i + k] = q[k] + centre[k];
  }
  return b;
}

inline Atoms joined(const Atoms& a, const Atoms& b) {
  Atoms c = a;
  c.xyz.insert(c.xyz.end(), b.xyz.begin(), b.xyz.end());
  c.weight.insert(c.weight.end(), b.weight.begin(), b.weight.end());
  c.lines.insert(c.lines.end(), b.lines.begin(), b.lines.end());
  return c;
}

// Direct amplitudes about `origin`, l ≤ order, at the points s.
inline AmplitudeSet direct_amplitudes(const Atoms& atoms, const std::array<double, 3>& origin,
                                      const std::vector<double>& s, int order) {
  const int n = static_cast<int>(s.size());
  AmplitudeSet a(max_order(), max_amplitude_points);
  const Complex i_unit(0, 1);
  std::vector<double> bessel(static_cast<std::size_t>(n) * (order + 1));
  for (int t = 0; t < atoms.count(); ++t) {
    double p[3], r = 0, theta = 0, phi = 0;
    for (int k = 0; k < 3; ++k) p[k] = atoms.xyz[3 * t + k] - origin[k];
    car2sph(p, r, theta, phi);
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= order; ++l) bessel[k * (order + 1) + l] = bessph(l, s[k] * r);
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) {
        const double norm = std::sqrt((2 * l + 1) / (4 * std::numbers::pi) *
                                      std::tgamma(l - m + 1) / std::tgamma(l + m + 1));
        const Complex y_conj =
            norm * plgndr(l, m, std::cos(theta)) * std::exp(Complex(0, -m * phi));
        const Complex factor = std::sqrt(2 / std::numbers::pi) * std::pow(i_unit, l) *
                               atoms.weight[t] * y_conj;
        for (int k = 1; k <= n; ++k) a.lm(l, m, k) += factor * bessel[(k - 1) * (order + 1) + l];
      }
    }
  }
  return a;
}

// Debye sum Σ_ij f_i f_j sin(s r_ij)/(s r_ij) at each s.
inline std::vector<double> debye(const Atoms& a, const std::vector<double>& s) {
  std::vector<double> sum(s.size(), 0.0);
  for (int i = 0; i < a.count(); ++i) {
    for (std::size_t k = 0; k < s.size(); ++k) sum[k] += a.weight[i] * a.weight[i];
    for (int j = 0; j < i; ++j) {
      const double r = std::sqrt(dist2(&a.xyz[3 * i], &a.xyz[3 * j]));
      const double w = 2 * a.weight[i] * a.weight[j];
      for (std::size_t k = 0; k < s.size(); ++k) {
        const double x = s[k] * r;
        sum[k] += w * (x == 0 ? 1.0 : std::sin(x) / x);
      }
    }
  }
  return sum;
}

// The points s_k = smax·k/n, k = 1..n.
inline std::vector<double> grid(int n, double smax) {
  std::vector<double> s(n);
  for (int k = 0; k < n; ++k) s[k] = smax * (k + 1) / n;
  return s;
}

// The points s_k = smax·k/(n − 1), k = 0..n − 1: an amplitude grid from s = 0.
inline std::vector<double> grid_from_zero(int n, double smax) {
  std::vector<double> s(n);
  for (int k = 0; k < n; ++k) s[k] = smax * k / (n - 1);
  return s;
}

// Writes an amplitude file of the set (order, points s) whose title names the PDB file.
inline void write_alm(const std::string& path, const std::string& pdb_name, int order,
                      std::vector<double> s, AmplitudeSet a) {
  std::string title = pdb_name;
  int n = static_cast<int>(s.size()), status = 0;
  s.resize(max_amplitude_points, 0.0);
  loalms("WRITE", 33, path, title, order, n, s, a, status);
  if (status != 0) throw std::runtime_error("cannot write " + path);
}

// Writes a PDB file of the atoms' records with their (possibly moved) coordinates.
inline void write_pdb(const std::string& path, const Atoms& a) {
  std::ofstream out(path);
  for (int i = 0; i < a.count(); ++i) {
    std::string line = a.lines[i];
    line.resize(std::max<std::size_t>(line.size(), 54), ' ');
    line.replace(30, 24, format_text("(3F8.3)", {a.xyz[3 * i], a.xyz[3 * i + 1], a.xyz[3 * i + 2]}));
    out << line << "\n";
  }
}

// Writes a curve file: a title line and s, I, σ per point; σ = fraction·I, with Gaussian
// noise of that size added when seed is not 0.
inline void write_curve(const std::string& path, const std::vector<double>& s,
                        const std::vector<double>& intensity, double fraction, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::ofstream out(path);
  out << "Debye sum of the test model\n";
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double sigma = fraction * intensity[k];
    const double value = intensity[k] + (seed != 0 ? sigma * normal(random) : 0.0);
    out << format_text("(3E15.7)", {s[k], value, sigma}) << "\n";
  }
}

inline std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small protein-like chain of `residues` residues (N, CA, C, O each, ALA and GLY in turn)
// on a loose helix about Z, with PDB records of its own.
inline Atoms tiny_protein(int residues) {
  Atoms a;
  const char* names[4] = {" N  ", " CA ", " C  ", " O  "};
  const double weights[4] = {7, 6, 6, 8};
  int serial = 0;
  for (int r = 0; r < residues; ++r) {
    for (int k = 0; k < 4; ++k) {
      const double t = 1.7 * r + 0.42 * k;
      const double x = 5.0 * std::cos(t), y = 5.0 * std::sin(t), z = 1.5 * r + 0.3 * k;
      ++serial;
      a.xyz.insert(a.xyz.end(), {x, y, z});
      a.weight.push_back(weights[k]);
      a.lines.push_back(format_text("('ATOM  ',I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3,2F6.2)",
                                    {serial, names[k], r % 2 == 0 ? "ALA" : "GLY", "X", r + 1, x,
                                     y, z, 1.0, 10.0}));
    }
  }
  return a;
}

// Writes name.pdb and name.alm (order, points to smax from 0) of the atoms about their centre.
inline void write_subunit(const std::string& name, const Atoms& atoms, int order, int points,
                          double smax) {
  write_pdb(name + ".pdb", atoms);
  const std::vector<double> s = grid_from_zero(points, smax);
  write_alm(name + ".alm", name + ".pdb", order, s,
            direct_amplitudes(atoms, centre_of(atoms), s, order));
}

// The known-answer pair: lysozyme (dom.pdb, amplitudes dom.alm of order 14 on 31 points to
// 0.3 1/Å about its centre), copy 1 unturned, copy 2 turned by (0.7, 1.2, 2.1) rad, their
// centres at ∓17.25 Å along (1, −0.4, 0.6)/|·|; the curve pair.dat is their exact Debye sum on
// the amplitude grid without s = 0, σ = 1 % of I, noise of the seed (0: none).
struct PairTruth {
  std::array<double, 3> centre1{}, centre2{};  // Å
  double alpha = 0.7, beta = 1.2, gamma = 2.1;  // copy 2, radians
  Atoms copy1, copy2;
  std::vector<double> curve_s, curve_i;
};

inline PairTruth write_pair_fixture(unsigned seed, const std::string& curve_name = "pair.dat",
                                    int order = 14) {
  PairTruth truth;
  const Atoms atoms = lysozyme();
  const std::array<double, 3> c0 = centre_of(atoms);
  const double norm = std::sqrt(1 + 0.16 + 0.36);
  const double u[3] = {1 / norm, -0.4 / norm, 0.6 / norm};
  for (int k = 0; k < 3; ++k) {
    truth.centre1[k] = -17.25 * u[k];
    truth.centre2[k] = 17.25 * u[k];
  }
  truth.copy1 = placed(atoms, c0, 0, 0, 0, truth.centre1);
  truth.copy2 = placed(atoms, c0, truth.alpha, truth.beta, truth.gamma, truth.centre2);
  write_pdb("dom.pdb", atoms);
  const std::vector<double> s = grid_from_zero(31, 0.3);
  write_alm("dom.alm", "dom.pdb", order, s, direct_amplitudes(atoms, c0, s, order));
  truth.curve_s.assign(s.begin() + 1, s.end());
  truth.curve_i = debye(joined(truth.copy1, truth.copy2), truth.curve_s);
  write_curve(curve_name, truth.curve_s, truth.curve_i, 0.01, seed);
  return truth;
}

// The RMSD of two equally long atom lists (Å).
inline double rmsd(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / (a.size() / 3));
}

// The clock the tests set: 19-Dec-2026 13:45:07 (seed 134507).
inline LocalClock test_clock() { return LocalClock{2026, 12, 19, 13, 45, 7, 0}; }

// A working directory of the test process's own for the whole suite; the runs write their
// files (logs, rigidfit.err, models) into it.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& name)
      : saved_(std::filesystem::current_path()),
        dir_(saved_ / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~WorkingDirectory() {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path saved_, dir_;
};

}  // namespace pelmo::rigidfit::testing
