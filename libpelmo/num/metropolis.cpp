// The acceptance rule: the exponent is capped by machine constant 8, and a deviate equal to the
// exponential rejects.
#include "num/metropolis.hpp"

#include <algorithm>
#include <cmath>

#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/random.hpp"             // for ran1

namespace pelmo {

bool metropolis_accepts(double delta, double temperature, double temperature_floor,
                        std::int32_t& random_state) {
  if (delta < 0.0) return true;
  static const double largest_exponent = x02rmdc(8);
  const double x = delta / std::max(temperature, temperature_floor);
  const double u = ran1(random_state);
  return std::exp(-std::min(largest_exponent, x)) > u;
}

}  // namespace pelmo
