// The scattering of a construct of a domain (its amplitude file's set, placed at a turned pose)
// and dummy residues against the Debye sum of the domain's atoms and the residues as points of
// their form factors: the reference shift to the CA centre, the pose, and the cross terms of
// the two kinds of amplitudes all enter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "domainlink_state.hpp"
#include "sasdata/symmetry.hpp"

namespace pelmo::domainlink {
namespace {

namespace fx = rigidfit::testing;

// Adds the amplitudes of the dummy residues (positions x, y, z each, their types) to a.
void add_residues(const Theory& theory, int order, const std::vector<double>& residues,
                  const std::vector<int>& types, AmplitudeSet& a) {
  AmplitudeSet dummies(order, theory.ns);
  dralm(theory, residues, types, dummies);
  for (int k = 1; k <= theory.ns; ++k) {
    for (int j = 1; j <= packed_count(order); ++j) a(j, k) += dummies(j, k);
  }
}

// The intensity of a domain at a pose (its amplitudes about its centre) with dummy residues.
std::vector<double> domain_and_residues(const Theory& theory, int order,
                                        const AmplitudeSet& reference, const DomainPose& pose,
                                        const std::vector<double>& residues,
                                        const std::vector<int>& types) {
  AmplitudeSet a;
  place_domain(theory, reference, pose, a);
  add_residues(theory, order, residues, types, a);
  std::vector<double> intensity;
  construct_intensity(theory, a, intensity);
  return intensity;
}

// The largest deviation of the intensity from the Debye sum over atoms of constant weight and
// residues with their types' form factors, relative to the sum at the first s.
double worst_against_debye(const Theory& theory, const std::vector<double>& s,
                           const std::vector<double>& intensity, const std::vector<double>& atom_xyz,
                           const std::vector<double>& atom_weight, const std::vector<double>& residue_xyz,
                           const std::vector<int>& residue_types) {
  std::vector<double> xyz = atom_xyz;
  xyz.insert(xyz.end(), residue_xyz.begin(), residue_xyz.end());
  double worst = 0, i0 = 0;
  for (int j = 0; j < theory.ns; ++j) {
    std::vector<double> f = atom_weight;
    for (int t : residue_types) f.push_back(theory.form_factor[t - 1][j]);
    double sum = 0;
    for (std::size_t p = 0; p < f.size(); ++p) {
      for (std::size_t q = 0; q < f.size(); ++q) {
        const double x = s[j] * std::sqrt(dist2(&xyz[3 * p], &xyz[3 * q]));
        sum += f[p] * f[q] * (x == 0 ? 1.0 : std::sin(x) / x);
      }
    }
    if (j == 0) i0 = sum;
    worst = std::max(worst, std::abs(intensity[j] - sum) / i0);
  }
  return worst;
}

TEST(ConstructScattering, DomainAndDummyResiduesAgainstDebye) {
  cfact(MaxOrder::order20);
  const fx::Atoms atoms = fx::tiny_protein(10);
  const std::vector<double> s = fx::grid_from_zero(51, 0.3);
  const int order = 15;
  const std::array<double, 3> centre_all = fx::centre_of(atoms);
  std::array<double, 3> centre_ca{};
  for (int r = 0; r < 10; ++r) {
    for (int k = 0; k < 3; ++k) centre_ca[k] += atoms.xyz[3 * (4 * r + 1) + k] / 10;
  }
  const AmplitudeSet file = fx::direct_amplitudes(atoms, centre_all, s, order);
  Theory theory = make_theory(s, order, decode_symmetry_symbol("P1"));
  set_form_factors(theory, 'I', 1.0);
  const AmplitudeSet reference = reference_amplitudes(theory, file, centre_all, centre_ca);
  DomainPose pose;
  pose.centre = {6.0, -4.0, 3.0};
  pose.alpha = 0.7, pose.beta = 1.2, pose.gamma = 2.1;
  // Four dummy residues beside the domain.
  const std::vector<double> residues = {14, 2, -3, 16, 5, -1, 12, 8, 1, 9, 11, 4};
  const std::vector<int> types = {8, 16, 21, 1};
  const std::vector<double> intensity =
      domain_and_residues(theory, order, reference, pose, residues, types);
  // Debye truth: the atoms at the pose (weights constant in s), the residues with f_t(s).
  const fx::Atoms placed = fx::placed(atoms, centre_ca, pose.alpha, pose.beta, pose.gamma, pose.centre);
  const double worst = worst_against_debye(theory, s, intensity, placed.xyz, placed.weight, residues, types);
  // Measured: 4.1e-5 of I(0); the Bessel table's straight segments (step 0.06 here) and the
  // order-15 translation set it.
  EXPECT_LT(worst, 2e-3);
  RecordProperty("worst_relative_deviation", std::to_string(worst));
}

// The same construct far from the origin, as a start model in a crystal's frame puts it: with
// the amplitudes expanded about the model's centre it keeps the Debye sum's accuracy.
TEST(ConstructScattering, FarFromTheOriginAgainstDebye) {
  cfact(MaxOrder::order20);
  const fx::Atoms atoms = fx::tiny_protein(10);
  const std::vector<double> s = fx::grid_from_zero(51, 0.3);
  const int order = 15;
  const std::array<double, 3> far{40, -25, 30};
  const std::array<double, 3> centre_all = fx::centre_of(atoms);
  const AmplitudeSet file = fx::direct_amplitudes(atoms, centre_all, s, order);
  std::vector<double> residues = {14, 2, -3, 16, 5, -1, 12, 8, 1, 9, 11, 4};
  for (std::size_t i = 0; i < residues.size(); ++i) residues[i] += far[i % 3];
  const std::vector<int> types = {8, 16, 21, 1};
  DomainPose pose;
  pose.centre = {6.0 + far[0], -4.0 + far[1], 3.0 + far[2]};
  pose.alpha = 0.7, pose.beta = 1.2, pose.gamma = 2.1;
  // The expansion centre: the mean of the domain's centre and the residues.
  std::array<double, 3> centre = pose.centre;
  for (std::size_t i = 0; i < residues.size(); ++i) centre[i % 3] += residues[i];
  for (double& c : centre) c /= 5;
  Theory theory = make_theory(s, order, decode_symmetry_symbol("P1"), centre);
  set_form_factors(theory, 'I', 1.0);
  const std::vector<double> intensity =
      domain_and_residues(theory, order, file, pose, residues, types);
  const fx::Atoms placed = fx::placed(atoms, centre_all, pose.alpha, pose.beta, pose.gamma, pose.centre);
  EXPECT_LT(worst_against_debye(theory, s, intensity, placed.xyz, placed.weight, residues, types), 2e-3);
}

// Under a point group the construct is the domain and the residues with their symmetry
// mates: the domain's placed amplitudes are trimmed to the harmonics of the group and scaled
// by neq, the residues' amplitudes are built for the group directly, and the intensity of
// their sum is the Debye sum over all copies.
TEST(ConstructScattering, SymmetricConstructAgainstDebyeOfTheMates) {
  cfact(MaxOrder::order20);
  const fx::Atoms atoms = fx::tiny_protein(6);
  const std::vector<double> s = fx::grid_from_zero(41, 0.25);
  const int order = 15;
  const std::array<double, 3> centre = fx::centre_of(atoms);
  const AmplitudeSet file = fx::direct_amplitudes(atoms, centre, s, order);
  const std::vector<double> residues = {12, 3, -4, 9, 7, 1, 4, 9, 5};
  const std::vector<int> types = {8, 21, 12};
  for (const char* symbol : {"P2", "P3", "P32", "P22"}) {
    Theory theory = make_theory(s, order, decode_symmetry_symbol(symbol));
    set_form_factors(theory, 'I', 1.0);
    DomainPose pose;
    pose.centre = {7.0, 2.0, -3.0};
    pose.alpha = 0.4, pose.beta = 2.0, pose.gamma = 5.1;
    const std::vector<double> intensity =
        domain_and_residues(theory, order, file, pose, residues, types);
    // The particle: the placed atoms and the residues, then their mates.
    const fx::Atoms at_pose = fx::placed(atoms, centre, pose.alpha, pose.beta, pose.gamma, pose.centre);
    const int neq = theory.symmetry.neq;
    const int atom_count = at_pose.count(), residue_count = static_cast<int>(types.size());
    std::vector<double> atom_mates(at_pose.xyz), residue_mates(residues);
    atom_mates.resize(3 * atom_count * neq);
    residue_mates.resize(3 * residue_count * neq);
    gensymate(theory.symmetry.symbol, atom_count, 5000, atom_mates);
    gensymate(theory.symmetry.symbol, residue_count, 5000, residue_mates);
    std::vector<double> weights;
    std::vector<int> mate_types;
    for (int c = 0; c < neq; ++c) {
      weights.insert(weights.end(), at_pose.weight.begin(), at_pose.weight.end());
      mate_types.insert(mate_types.end(), types.begin(), types.end());
    }
    const double worst = worst_against_debye(theory, s, intensity, atom_mates, weights, residue_mates, mate_types);
    EXPECT_LT(worst, 2e-3) << symbol;
  }
}

}  // namespace
}  // namespace pelmo::domainlink
