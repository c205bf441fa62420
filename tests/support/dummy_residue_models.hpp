// Model files of the dummy-residue programs as the tests read them: the residues and waters
// of the ATOM records, the radius of gyration of the model as it scatters at s = 0, and the
// fraction of residues with a chain neighbour.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace pelmo::test {

struct Atom {
  std::array<double, 3> x;
  bool water;
};

inline std::vector<Atom> read_model(const std::string& path) {
  std::ifstream in(path);
  std::vector<Atom> atoms;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM  ", 0) != 0) continue;
    atoms.push_back({{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                      std::stod(line.substr(46, 8))},
                     line.substr(17, 3) == "WAT"});
  }
  return atoms;
}

inline double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

// Radius of gyration of the model as it scatters at s = 0: residues with the forward value of
// the average residue, waters with their weight 12π·c·R²/Nw.
inline double scattering_rg(const std::vector<Atom>& model) {
  int waters = 0;
  for (const Atom& a : model) waters += a.water ? 1 : 0;
  double total = 0;
  std::array<double, 3> c{};
  std::vector<double> w;
  for (const Atom& a : model) {
    const double r2 = a.x[0] * a.x[0] + a.x[1] * a.x[1] + a.x[2] * a.x[2];
    w.push_back(a.water ? 12 * M_PI * 0.03 * r2 / waters : 12.785);
    total += w.back();
    for (int k = 0; k < 3; ++k) c[k] += w.back() * a.x[k];
  }
  for (double& v : c) v /= total;
  double sum = 0;
  for (std::size_t i = 0; i < model.size(); ++i) sum += w[i] * std::pow(distance(model[i].x, c), 2);
  return std::sqrt(sum / total);
}

// Fraction of residues with another residue at 3.3 to 4.3 Å.
inline double chained_fraction(const std::vector<Atom>& model) {
  int residues = 0, chained = 0;
  for (const Atom& a : model) {
    if (a.water) continue;
    ++residues;
    for (const Atom& b : model) {
      const double d = distance(a.x, b.x);
      if (!b.water && d >= 3.3 && d <= 4.3) {
        ++chained;
        break;
      }
    }
  }
  return static_cast<double>(chained) / residues;
}

// The hydration shell by its definition: a water at R·u (R > 0) must sit 5 Å beyond the
// outermost residue whose ray along u passes within 5 Å of it (b = u·x > 0, |x|² − b² ≤ 25):
// R = max(b + 5). Returns the largest deviation over the waters off the origin.
inline double shell_deviation(const std::vector<Atom>& model) {
  double worst = 0.0;
  for (const Atom& w : model) {
    if (!w.water) continue;
    const double radius = distance(w.x, {0, 0, 0});
    if (radius == 0.0) continue;
    double expected = 0.0;
    for (const Atom& a : model) {
      if (a.water) continue;
      const double b = (a.x[0] * w.x[0] + a.x[1] * w.x[1] + a.x[2] * w.x[2]) / radius;
      const double r2 = a.x[0] * a.x[0] + a.x[1] * a.x[1] + a.x[2] * a.x[2];
      if (b > 0 && r2 - b * b <= 25.0) expected = std::max(expected, b + 5.0);
    }
    worst = std::max(worst, std::fabs(expected - radius));
  }
  return worst;
}

}  // namespace pelmo::test
