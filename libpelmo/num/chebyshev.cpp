// Clenshaw evaluation of Chebyshev series and the choice of their length (after SLATEC DCSEVL
// and INITDS), the interval form of Numerical Recipes CHEBEV and the 1/Gamma expansions of its
// BESCHB, whose coefficients are those of the published routine.
#include "num/chebyshev.hpp"

#include <cmath>
#include <string>

#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"
#include "sys/failure.hpp"
#include "sys/line_input.hpp"  // for pause

namespace pelmo {

// Sums Chebyshev series by a recurrence run from the highest term down. A count from c06ntos can
// serve as n for c06cheb, except 0, which c06cheb refuses. chebev maps [a, b] onto [-1, 1] before
// summing, and gamcheb calls it on two fixed tables. Both sums take the first coefficient at half
// weight.
double c06cheb(double x, std::span<const double> cs, int n) {
  static const double one_plus_eps = 1.0 + x02rmdc(precision_code);
  if (n < 1) {
    detail::print_message_lines({"C06CHEB -E- Number of terms less than 0: " + std::to_string(n)});
    fail(" C06CHEB FATAL ERROR");
  }
  if (n > 1000) {
    detail::print_message_lines(
        {"C06CHEB -W- Number of terms greater than 1000: " + std::to_string(n)});
  }
  if (std::fabs(x) > one_plus_eps) {
    detail::print_message_lines(
        {"C06CHEB -E- Argument is outside (-1,+1): " + detail::message_number(x, 1, 7)});
    fail(" C06CHEB FATAL ERROR");
  }
  // A table shorter than n is summed only to its end, so cs is not read past its last element.
  const int terms = std::min<int>(n, static_cast<int>(cs.size()));
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  const double twox = 2.0 * x;
  for (int k = terms - 1; k >= 0; --k) {
    b2 = b1;
    b1 = b0;
    b0 = twox * b1 - b2 + cs[k];
  }
  // Half the difference gives cs[0] its half weight: with one term b0 = cs[0] and b2 = 0, hence
  // cs[0]/2.
  return 0.5 * (b0 - b2);
}

// Adds magnitudes from the tail until they exceed eta, so the dropped terms total at most eta. For
// 1, 0.1, 0.01, 0.001 and eta 0.005 the sum passes at the third term, giving 3.
int c06ntos(std::span<const double> cs, int nos, double eta) {
  if (nos < 1) {
    detail::print_message_lines({"C06NTOS --E- Number of coefficients is less than 1"});
    fail(" FATAL ERROR");
  }
  double sum = 0.0;
  int count = 0;
  for (int i = nos; i >= 1; --i) {
    sum += std::fabs(cs[i - 1]);
    if (sum > eta) {
      count = i;
      break;
    }
  }
  if (count == nos) {
    detail::print_message_lines({"C06NTOS --W- Series too short for specified accuracy"});
  }
  return count;
}

double chebev(double a, double b, std::span<const double> c, int m, double x) {
  // The product is positive only when x lies beyond the same end of both limits; an end point
  // itself passes.
  if ((x - a) * (x - b) > 0.0) pause("x not in range in chebev");
  const double y = (2.0 * x - a - b) / (b - a);
  const double y2 = 2.0 * y;
  double d = 0.0, dd = 0.0;
  for (int j = m; j >= 2; --j) {
    double saved = d;
    d = y2 * d - dd + c[j - 1];
    dd = saved;
  }
  return y * d - dd + 0.5 * c[0];
}

void gamcheb(double x, double& gam1, double& gam2, double& gampl, double& gammi) {
  // Numerical Recipes BESCHB: five terms of each table are used.
  static constexpr double c1[] = {-1.142022680371172, 0.006516511267076, 0.000308709017308,
                                  -3.470626964e-6,    6.943764e-9,       3.678e-11,
                                  -1.36e-13};
  static constexpr double c2[] = {
      1.843740587300906, -0.076852840844786, 0.001271927136655, -4.971736704e-6,
      -3.312612e-8,      2.4231e-10,         -1.7e-13,          -1e-15};
  constexpr int terms_used = 5;
  // Maps |x| <= 1/2 onto [-1, 1], the range chebev accepts: 0 gives -1 and 1/2 gives 1.
  const double xx = 8.0 * x * x - 1.0;
  gam1 = chebev(-1.0, 1.0, c1, terms_used, xx);
  gam2 = chebev(-1.0, 1.0, c2, terms_used, xx);
  gampl = gam2 - x * gam1;
  gammi = gam2 + x * gam1;
}

}  // namespace pelmo
