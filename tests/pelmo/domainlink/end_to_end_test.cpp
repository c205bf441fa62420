// The whole road (about four minutes): lysozyme, a GSGSGSGSGSGS linker and a second lysozyme
// turned and moved 45 Å; chainseed builds start models A and B with two clock settings; the
// curve of B (Debye sum of the domains' atoms and the linker's dummy residues, σ = 1 %, fixed
// noise) is fitted by domainlink from A with the dialogue's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "domainlink_model.hpp"
#include "domainlink_run.hpp"
#include "domainlink_scattering.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/residues.hpp"
#include "start_model.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::domainlink {
namespace {

namespace fx = rigidfit::testing;
using Point3 = std::array<double, 3>;

int run_quietly(const std::string& answers, const std::function<void()>& body, std::string& screen) {
  std::istringstream in(answers);
  std::ostringstream out;
  int status = 0;
  {
    ConsoleRedirect redirect(in, out);
    status = exit_status_of(body);
  }
  screen = out.str();
  return status;
}

// The CA positions of a model or PDB file in file order, with their residue names.
std::vector<Point3> ca_positions(const std::string& path, std::vector<std::string>* names = nullptr) {
  std::istringstream text(fx::text_of(path));
  std::vector<Point3> ca;
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    ca.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
    if (names) names->push_back(line.substr(17, 3));
  }
  return ca;
}

double gap(const Point3& a, const Point3& b) {
  return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

Point3 mean_of(const std::vector<Point3>& p, std::size_t first, std::size_t count) {
  Point3 c{};
  for (std::size_t i = first; i < first + count; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += p[i][k] / count;
  }
  return c;
}

// The closest pair of CA atoms that are not chain neighbours, the domains' own pairs included.
struct ClosestPair {
  double distance = 1e9;
  std::size_t first = 0, second = 0;  // residue numbers
};
ClosestPair closest_pair(const std::vector<Point3>& ca) {
  ClosestPair closest;
  for (std::size_t i = 0; i < ca.size(); ++i) {
    for (std::size_t j = i + 2; j < ca.size(); ++j) {
      const double d = gap(ca[i], ca[j]);
      if (d < closest.distance) closest = {d, i + 1, j + 1};
    }
  }
  return closest;
}

TEST(EndToEnd, LysozymePairFromItsStartModel) {
  fx::WorkingDirectory dir("domainlink_end_to_end");
  fill_sysinf();
  cfact(MaxOrder::order20);
  const fx::Atoms one = fx::lysozyme();
  const Point3 c0 = fx::centre_of(one);
  // The copy is turned by (0.9, 2.2, 2.9) rad and moved 45 Å along z. chainseed closes the
  // linker by a planar zig-zag between the domain ends without looking at the domains, and the
  // residues next to a domain ride with it in every move, so a loop laid through a domain would
  // keep its clash for ever: in this pose the copies keep 6 Å between their CA atoms and the
  // loop (ends 38.7 Å apart) passes both domains at 5.9 Å or more, in A and in B.
  const Point3 away = {c0[0], c0[1], c0[2] + 45.0};
  const fx::Atoms two = fx::placed(one, c0, 0.9, 2.2, 2.9, away);
  const std::vector<double> grid = fx::grid_from_zero(51, 0.3);
  fx::write_pdb("dom1.pdb", one);
  fx::write_pdb("dom2.pdb", two);
  fx::write_alm("dom1.alm", "dom1.pdb", 15, grid, fx::direct_amplitudes(one, c0, grid, 15));
  fx::write_alm("dom2.alm", "dom2.pdb", 15, grid, fx::direct_amplitudes(two, away, grid, 15));
  std::vector<std::string> names;
  const std::vector<Point3> ca1 = ca_positions("dom1.pdb", &names);
  std::string sequence;
  for (const std::string& n : names) {
    for (int t = 0; t < 20; ++t) {
      if (residue_names[t] == n) sequence += residue_letters[t];
    }
  }
  {
    std::ofstream seq("pair.seq");
    seq << sequence << "GSGSGSGSGSGS" << sequence << "\n";
  }
  const std::size_t m = ca1.size();
  std::string screen;
  for (const auto& [name, minute] : {std::pair{"A", 10}, std::pair{"B", 20}}) {
    ChainseedOptions options;
    const int at_minute = minute;  // a structured binding is not captured (clang 14)
    options.clock = [at_minute] { return LocalClock{2026, 12, 19, 9, at_minute, 30, 0}; };
    ASSERT_EQ(run_quietly(std::string("pair.seq\n2\ndom1.pdb\ndom2.pdb\n\n") + name + ".pdb\n",
                          [&] { run_chainseed(options); }, screen), 0) << screen;
  }
  // The linker of a lysozyme pair closes as one loop, the same for every clock: B is A with
  // its C-terminal part (the second domain and half the linker) turned by 50° about its sixth
  // linker residue, a move of the annealing's own kind.
  const std::vector<Point3> a = ca_positions("A.pdb");
  ASSERT_EQ(a.size(), 2 * m + 12);
  const Point3 pivot = a[m + 5];
  Matrix3 turn;
  axisrot(1.1, 0.4, 50 * 0.017453292519943295, turn);
  const auto turned = [&](const Point3& x) {
    const double d[3] = {x[0] - pivot[0], x[1] - pivot[1], x[2] - pivot[2]};
    double y[3];
    apply_matrix(turn, d, y);
    return Point3{pivot[0] + y[0], pivot[1] + y[1], pivot[2] + y[2]};
  };
  ASSERT_GE(closest_pair(a).distance, 4.0);  // the pose chosen above: nothing clashes at the start
  std::vector<Point3> b = a;
  for (std::size_t i = m + 6; i < b.size(); ++i) b[i] = turned(a[i]);
  ASSERT_GE(closest_pair(b).distance, 4.0);
  {
    std::istringstream in(fx::text_of("A.pdb"));
    std::ofstream out("B.pdb");
    std::string record;
    std::size_t i = 0;
    while (std::getline(in, record)) {
      if (record.rfind("ATOM", 0) == 0 && i < b.size()) {
        char field[32];
        std::snprintf(field, sizeof field, "%8.3f%8.3f%8.3f", b[i][0], b[i][1], b[i][2]);
        record.replace(30, 24, field);
        ++i;
      }
      out << record << "\n";
    }
  }
  // The curve of B: the domains' atoms where B holds their CA atoms, the linker's residues as
  // points of the averaged residue form factor.
  const std::vector<Point3> ca2 = ca_positions("dom2.pdb");
  const Point3 s1 = mean_of(a, 0, m), d1 = mean_of(ca1, 0, m);
  const Point3 s2 = mean_of(a, m + 12, m), d2 = mean_of(ca2, 0, m);
  std::vector<double> s(grid.begin() + 1, grid.end());
  Theory theory = make_theory(s, 1, decode_symmetry_symbol("P1"));
  set_form_factors(theory, 'A', 1.0);
  std::vector<double> xyz;
  std::vector<double> weight;
  for (int k = 0; k < one.count(); ++k) {
    for (int q = 0; q < 3; ++q) xyz.push_back(one.xyz[3 * k + q] + s1[q] - d1[q]);
    weight.push_back(one.weight[k]);
  }
  std::vector<Point3> b_domain2;
  for (int k = 0; k < two.count(); ++k) {
    Point3 p;
    for (int q = 0; q < 3; ++q) p[q] = two.xyz[3 * k + q] + s2[q] - d2[q];
    p = turned(p);
    b_domain2.push_back(p);
    xyz.insert(xyz.end(), p.begin(), p.end());
    weight.push_back(two.weight[k]);
  }
  const std::size_t atoms = weight.size();
  for (std::size_t i = m; i < m + 12; ++i) xyz.insert(xyz.end(), b[i].begin(), b[i].end());
  std::vector<double> intensity(s.size(), 0.0);
  const std::size_t points = atoms + 12;
  for (std::size_t j = 0; j < s.size(); ++j) {
    const double f = theory.form_factor[averaged_type - 1][j];
    for (std::size_t p = 0; p < points; ++p) {
      const double fp = p < atoms ? weight[p] : f;
      intensity[j] += fp * fp;
      for (std::size_t q = 0; q < p; ++q) {
        const double fq = q < atoms ? weight[q] : f;
        const double x = s[j] * std::sqrt(dist2(&xyz[3 * p], &xyz[3 * q]));
        intensity[j] += 2 * fp * fq * std::sin(x) / x;
      }
    }
  }
  fx::write_curve("B.dat", s, intensity, 0.01, 4711);
  // domainlink from A with the dialogue's defaults.
  Options options;
  options.clock = [] { return LocalClock{2026, 12, 19, 9, 30, 0, 0}; };
  const std::string answers = "\npair.log\n\nA.pdb\n\n\n\n\nB.dat\n\n\ndom1.alm\n\ndom2.alm\n\n\n";
  ASSERT_EQ(run_quietly(answers, [&] { run_domainlink(options); }, screen), 0) << screen;
  std::printf("%s\n", screen.substr(screen.size() > 3000 ? screen.size() - 3000 : 0).c_str());
  const std::string fit = fx::text_of("pair-1.fit");
  const double chi = std::stod(fit.substr(fit.find('=') + 1, 10));
  // The chi of the returned model's own scattering, its domains held by the expansion: 1.22
  // from this clock (an annealing that let a domain leave the reach of the expansion printed
  // 1.13 for a model whose own chi was 1.46).
  EXPECT_LE(chi, 1.25);
  const std::vector<Point3> result = ca_positions("pair.pdb");
  ASSERT_EQ(result.size(), 2 * m + 12);
  // No two CA atoms closer than 3.5 Å but chain neighbours.
  double worst_bond = 0;
  for (std::size_t i = 0; i + 1 < result.size(); ++i) {
    worst_bond = std::max(worst_bond, std::abs(gap(result[i], result[i + 1]) - 3.8));
  }
  const ClosestPair closest = closest_pair(result);
  EXPECT_GE(closest.distance, 3.5) << "residues " << closest.first << " and " << closest.second;
  {  // the best model's penalties, raw and weighted, from its remarks
    std::istringstream model(fx::text_of("pair.pdb"));
    std::string entry, penalties;
    while (std::getline(model, entry) && entry.rfind("ATOM", 0) != 0) {
      if (entry.find("Penalt") != std::string::npos || entry.find("Ang:") != std::string::npos ||
          entry.find("Cross:") != std::string::npos) {
        penalties += entry + "\n";
      }
    }
    std::printf("penalties of the best model:\n%s", penalties.c_str());
  }
  // Bonds inside the domains are lysozyme's own; those of the linker and its joints 3.8 Å, as
  // read back from the file (F8.3 rounds a bond by up to 1.8e-3 Å).
  double linker_bond = 0;
  for (std::size_t i = m - 1; i < m + 12; ++i) {
    linker_bond = std::max(linker_bond, std::abs(gap(result[i], result[i + 1]) - 3.8));
  }
  EXPECT_LT(linker_bond, 1.8e-3);
  int good_angles = 0;
  for (std::size_t i = m; i < m + 12; ++i) {
    const Point3& p = result[i - 1];
    const Point3& q = result[i];
    const Point3& r = result[i + 1];
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) u[k] = p[k] - q[k], v[k] = r[k] - q[k];
    const double c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                     std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    const double angle = std::acos(c) * 57.29577951308232;
    if (angle >= 80 && angle <= 150) ++good_angles;
  }
  EXPECT_GE(good_angles, 10);
  // The second domain's atoms against B's, both in the frame of the first domain (the
  // centring penalty moves the whole model): the first domain's pose from its block's remarks.
  std::istringstream model(fx::text_of("pair.pdb"));
  std::string line;
  std::vector<double> moved, truth;
  int block = 0;
  double angles[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
  while (std::getline(model, line)) {
    if (line.rfind("REMARK Amplitudes file", 0) == 0) ++block;
    if (block == 1 && line.rfind("REMARK Rotated by Euler angles ", 0) == 0) {
      for (int k = 0; k < 3; ++k) angles[k] = std::stod(line.substr(31 + 8 * k, 8)) * 0.017453292519943295;
    }
    if (block == 1 && line.rfind("REMARK New center positioned at", 0) == 0) {
      for (int k = 0; k < 3; ++k) centre[k] = std::stod(line.substr(31 + 8 * k, 8));
    }
    if (block == 2 && line.rfind("ATOM", 0) == 0 && moved.size() < 3 * b_domain2.size()) {
      double x[3], y[3];
      for (int k = 0; k < 3; ++k) x[k] = std::stod(line.substr(30 + 8 * k, 8)) - centre[k];
      Matrix3 r, back;
      eulrot(angles[0], angles[1], angles[2], r);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) back[3 * j + i] = r[3 * i + j];
      }
      apply_matrix(back, x, y);
      for (int k = 0; k < 3; ++k) moved.push_back(y[k] + s1[k]);
    }
  }
  for (const Point3& p : b_domain2) truth.insert(truth.end(), p.begin(), p.end());
  ASSERT_EQ(moved.size(), truth.size());
  std::printf("chi %.3f, linker bonds within %.2e, closest non-neighbour CA pair %.2f A, "
              "linker angles in 80-150: %d of 12, second domain's RMSD to B in the first's frame %.2f A, worst bond %.2f\n",
              chi, linker_bond, closest.distance, good_angles, fx::rmsd(moved, truth), worst_bond);
}

}  // namespace
}  // namespace pelmo::domainlink
