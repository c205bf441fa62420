// Coherent neutron scattering lengths of the 52 scattering types (10⁻¹² cm): elements constant
// in s, united groups by the Debye average of the rigid group with the hydrogen length of its
// kind (bound to carbon: the chain's deuteration; exchangeable: the solvent's D2O fraction;
// the peptide NH: a mixture of the two).
#pragma once

#include <span>

#include "sasdata/xray_form_factors.hpp"  // for TypeFormFactors

namespace pelmo {

// Lengths of protium and deuterium (single precision).
inline constexpr double hydrogen_length = static_cast<double>(-0.3742f);
inline constexpr double deuterium_length = static_cast<double>(0.6671f);

// One element row of the length table.
struct ElementLength {
  int type;
  float length;
};
// The 42 element rows (with deuterium) (tables/neutron_scattering_lengths.cpp).
std::span<const ElementLength> neutron_element_lengths();

// Fills rows 1..n of the table with the lengths of the 52 types for a chain of deuteration
// p_c (hydrogens bound to carbon), solvent D2O fraction x and non-exchanged peptide NH
// fraction f (the table must hold 52 types).
void ffactnr(double deuteration, double solvent_d2o, double nonexchanged_nh,
             std::span<const double> s, int n, TypeFormFactors& table);

}  // namespace pelmo
