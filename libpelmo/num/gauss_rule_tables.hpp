// The stored Gauss rules read by gaussquad: abscissae and weights for the orders of
// gauss_rule_orders, in the layouts told in gauss_rule_tables.cpp.
#pragma once

#include <array>

namespace pelmo {

// The orders a rule is stored for.
inline constexpr std::array<int, 16> gauss_rule_orders = {1,  2,  3,  4,  5,  6,  8,  10,
                                                          12, 14, 16, 20, 24, 32, 48, 64};

namespace detail {

struct GaussTables {
  const std::array<double, 136>& legendre_abscissae;
  const std::array<double, 136>& legendre_weights;
  const std::array<double, 136>& hermite_abscissae;
  const std::array<double, 136>& hermite_weights;
  const std::array<double, 269>& laguerre_abscissae;
  const std::array<double, 269>& laguerre_weights;
};

const GaussTables& gauss_tables();

}  // namespace detail
}  // namespace pelmo
