// Neutron lengths of the scattering types. A group X + k H: b² = b_X² + k h² + 2k b_X h
// sinc(s d_XH) + k(k−1) h² sinc(s d_HH), with the distances of the X-ray groups; the root
// takes the sign of the group's forward length where protium can make it negative (CH2, CH3,
// NH3, SH), so that a protonated CH2 is −0.0833.
#include "sasdata/neutron_lengths.hpp"

#include <cmath>

#include "num/bessel.hpp"  // for sinxx

namespace pelmo {

namespace {

enum class HydrogenKind { carbon_bound, exchangeable, peptide };

struct NeutronGroup {
  int type;
  int heavy;
  double hydrogens;  // 1/2 for the histidine ring N
  HydrogenKind kind;
  float d_xh, d_hh;
  bool signed_root;  // takes the sign of b_X + k h
};

constexpr NeutronGroup groups[] = {
    {2, 1, 1, HydrogenKind::carbon_bound, 1.07f, 0.0f, false},     // CH
    {3, 1, 2, HydrogenKind::carbon_bound, 1.085f, 1.78f, true},    // CH2
    {4, 1, 3, HydrogenKind::carbon_bound, 1.07f, 1.79f, true},     // CH3
    {6, 5, 1, HydrogenKind::exchangeable, 1.0f, 0.0f, false},      // NH
    {7, 5, 2, HydrogenKind::exchangeable, 1.009f, 1.758f, false},  // NH2
    {8, 5, 3, HydrogenKind::exchangeable, 1.02f, 1.65f, true},     // NH3
    {10, 9, 1, HydrogenKind::exchangeable, 0.96f, 0.0f, false},    // OH
    {12, 11, 1, HydrogenKind::exchangeable, 1.0f, 0.0f, true},     // SH
    {20, 5, 0.5, HydrogenKind::exchangeable, 1.0f, 0.0f, false},   // N with half H
    {21, 5, 1, HydrogenKind::peptide, 1.0f, 0.0f, false},          // peptide NH
};

}  // namespace

void ffactnr(double deuteration, double solvent_d2o, double nonexchanged_nh,
             std::span<const double> s, int n, TypeFormFactors& table) {
  const double h_n = deuteration * deuterium_length + (1 - deuteration) * hydrogen_length;
  const double h_x = solvent_d2o * deuterium_length + (1 - solvent_d2o) * hydrogen_length;
  const double h_p = nonexchanged_nh * h_n + (1 - nonexchanged_nh) * h_x;
  for (int j = 1; j <= n; ++j) {
    for (const ElementLength& e : neutron_element_lengths()) table(j, e.type) = e.length;
    for (const NeutronGroup& g : groups) {
      const double h = g.kind == HydrogenKind::carbon_bound ? h_n
                       : g.kind == HydrogenKind::exchangeable ? h_x
                                                              : h_p;
      const double bx = table(j, g.heavy), k = g.hydrogens, sj = s[j - 1];
      // Half a hydrogen (the histidine ring N) scatters with half its length: (h/2)².
      const double self = k < 1 ? k * k * h * h : k * h * h;
      double b2 = bx * bx + self + 2 * k * bx * h * sinxx(sj * static_cast<double>(g.d_xh));
      if (k > 1) b2 += k * (k - 1) * h * h * sinxx(sj * static_cast<double>(g.d_hh));
      double b = std::sqrt(std::fabs(b2));
      if (g.signed_root && bx + k * h < 0) b = -b;
      table(j, g.type) = b;
    }
  }
}

}  // namespace pelmo
