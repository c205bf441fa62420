// The scattering of a real start model against the Debye sum of its parts: chainseed joins
// lysozyme and a copy turned and moved 45 Å by a GSGSGSGSGSGS loop and centres the model;
// domainlink's construct amplitudes (each domain's file set moved to its CA centre in the
// model, the dummy residues with the averaged form factor) give I(s), and the truth is the sum
// over the domains' atoms, where the model puts them, and the loop's residues as points of
// f(s) (the tabulated form factor times the square root of its correction and the multiplier).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "domainlink_model.hpp"
#include "domainlink_state.hpp"
#include "sasdata/residues.hpp"
#include "start_model.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::domainlink {
namespace {

namespace fx = rigidfit::testing;
using Point3 = std::array<double, 3>;

struct CaRecords {
  std::vector<Point3> xyz;
  std::vector<std::string> names;
  std::vector<int> markers;  // columns 67–68 (model files only)
};

CaRecords ca_records(const std::string& path) {
  std::istringstream text(fx::text_of(path));
  CaRecords ca;
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    ca.xyz.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
    ca.names.push_back(line.substr(17, 3));
    ca.markers.push_back(line.size() >= 68 ? std::atoi(line.substr(66, 2).c_str()) : -1);
  }
  return ca;
}

Point3 mean_of(const std::vector<Point3>& p, std::size_t first, std::size_t count) {
  Point3 c{};
  for (std::size_t i = first; i < first + count; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += p[i][k] / static_cast<double>(count);
  }
  return c;
}

TEST(StartModelScattering, LysozymePairAgainstDebye) {
  fx::WorkingDirectory dir("domainlink_start_model_truth");
  fill_sysinf();
  cfact(MaxOrder::order20);
  const int order = 15;
  const fx::Atoms one = fx::lysozyme();
  const Point3 c1 = fx::centre_of(one);
  const Point3 away = {c1[0] + 45.0, c1[1], c1[2]};
  const fx::Atoms two = fx::placed(one, c1, 0.7, 1.2, 2.1, away);
  const std::vector<double> grid = fx::grid_from_zero(51, 0.3);
  fx::write_pdb("dom1.pdb", one);
  fx::write_pdb("dom2.pdb", two);
  const CaRecords file1 = ca_records("dom1.pdb"), file2 = ca_records("dom2.pdb");
  std::string sequence;
  for (const std::string& n : file1.names) sequence += residue_letters[residue_type(n) - 1];
  std::ofstream("pair.seq") << sequence << "GSGSGSGSGSGS" << sequence << "\n";
  {
    ChainseedOptions options;
    options.clock = [] { return LocalClock{2026, 12, 19, 9, 10, 30, 0}; };
    std::istringstream in("pair.seq\n2\ndom1.pdb\ndom2.pdb\n\nA.pdb\n");
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    ASSERT_EQ(exit_status_of([&] { run_chainseed(options); }), 0);
  }
  const CaRecords model = ca_records("A.pdb");
  const std::size_t m = file1.xyz.size();
  ASSERT_EQ(model.xyz.size(), 2 * m + 12);
  // The domains are found as runs of marker 3, as domainlink reads them.
  std::vector<int> codes(model.markers.begin(), model.markers.end());
  std::vector<double> xyz;
  for (const Point3& p : model.xyz) xyz.insert(xyz.end(), p.begin(), p.end());
  const Chain chain = make_chain(xyz, codes, std::vector<int>(codes.size(), averaged_type));
  ASSERT_EQ(chain.domains.size(), 2u);
  EXPECT_EQ(chain.domains[0].first, 1);
  EXPECT_EQ(chain.domains[1].first, static_cast<int>(m) + 13);

  Theory theory = make_theory(grid, order, decode_symmetry_symbol("P1"));
  set_form_factors(theory, 'A', 1.0);
  AmplitudeSet a(order, theory.ns);
  std::vector<double> points;   // Debye scatterers: the domains' atoms, then the loop's residues
  std::vector<double> weights;  // electrons of the atoms
  const fx::Atoms* atoms[2] = {&one, &two};
  const Point3 file_centres[2] = {c1, away};
  const CaRecords* files[2] = {&file1, &file2};
  for (int d = 0; d < 2; ++d) {
    const domainlink::Run& run = chain.domains[d];
    const Point3 ca_file = mean_of(files[d]->xyz, 0, m);
    const AmplitudeSet file_set = fx::direct_amplitudes(*atoms[d], file_centres[d], grid, order);
    DomainPose pose;
    pose.centre = mean_position(chain, run);
    AmplitudeSet placed;
    place_domain(theory, reference_amplitudes(theory, file_set, file_centres[d], ca_file), pose, placed);
    for (int k = 1; k <= theory.ns; ++k) {
      for (int j = 1; j <= packed_count(order); ++j) a(j, k) += placed(j, k);
    }
    for (int i = 0; i < atoms[d]->count(); ++i) {
      for (int q = 0; q < 3; ++q) points.push_back(atoms[d]->xyz[3 * i + q] + pose.centre[q] - ca_file[q]);
      weights.push_back(atoms[d]->weight[i]);
    }
  }
  const std::vector<double> loop(xyz.begin() + 3 * m, xyz.begin() + 3 * (m + 12));
  AmplitudeSet dummies(order, theory.ns);
  dralm(theory, loop, std::vector<int>(12, averaged_type), dummies);
  for (int k = 1; k <= theory.ns; ++k) {
    for (int j = 1; j <= packed_count(order); ++j) a(j, k) += dummies(j, k);
  }
  points.insert(points.end(), loop.begin(), loop.end());
  std::vector<double> intensity;
  construct_intensity(theory, a, intensity);

  // Debye truth, the pair distances computed once.
  const std::size_t count = weights.size() + 12;
  std::vector<double> r;
  r.reserve(count * (count - 1) / 2);
  for (std::size_t p = 1; p < count; ++p) {
    for (std::size_t q = 0; q < p; ++q) r.push_back(std::sqrt(dist2(&points[3 * p], &points[3 * q])));
  }
  double worst = 0, worst_pointwise = 0, i0 = 0;
  for (int j = 0; j < theory.ns; ++j) {
    const double f = theory.form_factor[averaged_type - 1][j];
    const auto weight_of = [&](std::size_t p) { return p < weights.size() ? weights[p] : f; };
    double sum = 0;
    std::size_t pair = 0;
    for (std::size_t p = 0; p < count; ++p) {
      const double fp = weight_of(p);
      sum += fp * fp;
      for (std::size_t q = 0; q < p; ++q, ++pair) {
        const double x = grid[j] * r[pair];
        sum += 2 * fp * weight_of(q) * (x == 0 ? 1.0 : std::sin(x) / x);
      }
    }
    if (j == 0) i0 = sum;
    worst = std::max(worst, std::abs(intensity[j] - sum) / i0);
    worst_pointwise = std::max(worst_pointwise, std::abs(intensity[j] / sum - 1));
  }
  std::printf("start model against Debye: worst %.2e of I(0), worst %.2e of I(s)\n", worst, worst_pointwise);
  // Measured: 2.5e-6 of I(0) and 9.7e-6 of I(s) at worst; the Bessel table's straight
  // segments (step 0.06 here) and the order-15 translation set the limit.
  EXPECT_LT(worst, 2e-3);
  EXPECT_LT(worst_pointwise, 2e-3);
  RecordProperty("worst_relative_deviation", std::to_string(worst));
}

}  // namespace
}  // namespace pelmo::domainlink
