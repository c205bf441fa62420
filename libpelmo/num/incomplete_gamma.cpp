// GAMMQ, GSER and GCF of Numerical Recipes in double precision, with the relative accuracy
// 3e-16, the 100-term and 200-round limits and the tiny-value guard 1e-200 of the suite.
#include "num/incomplete_gamma.hpp"

#include <cmath>
#include <limits>

#include "num/gamma.hpp"
#include "sys/units.hpp"

namespace pelmo {

namespace {

// Computes the normalized incomplete Gamma function. gammq picks the expansion by comparing x with
// a + 1; gser and gcf then share the prefactor x^a e^(-x)/Gamma(a), taken as one exponential of
// logarithms so that its factors cannot overflow separately.
constexpr double relative_accuracy = 3e-16;
constexpr int series_terms = 100;
constexpr int fraction_rounds = 200;
constexpr double tiny_value = 1e-200;

}  // namespace

double gammq(double a, double x) {
  if (x < 0.0 || a <= 0.0) {
    write_line(console_output_unit, " GAMMQ ---E- Bad arguments.");
    return std::numeric_limits<double>::quiet_NaN();
  }
  double gln;
  if (x < a + 1.0) {
    double gamser;
    gser(gamser, a, x, gln);
    return 1.0 - gamser;
  }
  double gammcf;
  gcf(gammcf, a, x, gln);
  return gammcf;
}

void gser(double& gamser, double a, double x, double& gln) {
  gln = gammln(a);
  if (x <= 0.0) {
    if (x < 0.0) write_line(console_output_unit, " GSER ----E- Negative argument.");
    gamser = 0.0;
    return;
  }
  double ap = a;
  double del = 1.0 / a;
  double sum = del;
  bool converged = false;
  for (int n = 1; n <= series_terms; ++n) {
    ap += 1.0;
    // Term n is x^n/(a(a + 1)...(a + n)); for a = x = 1 the terms 1, 1/2, 1/6 add up towards e -
    // 1, which the prefactor 1/e turns into P = 0.632.
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * relative_accuracy) {
      converged = true;
      break;
    }
  }
  if (!converged) {
    write_line(console_output_unit, " GSER ----E- A too large, ITMAX too small in gser");
  }
  gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

void gcf(double& gammcf, double a, double x, double& gln) {
  gln = gammln(a);
  // gammq comes here with x >= a + 1, so b starts at about 2 or more; x = a - 1 would make it 0.
  double b = x + 1.0 - a;
  double c = 1.0 / tiny_value;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i <= fraction_rounds; ++i) {
    // For a = 1 the first numerator is 0, so del is 1 and the loop ends at once with h = 1/x,
    // giving Q = e^(-x).
    double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny_value) d = tiny_value;
    c = b + an / c;
    if (std::fabs(c) < tiny_value) c = tiny_value;
    d = 1.0 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < relative_accuracy) break;
  }
  gammcf = std::exp(-x + a * std::log(x) - gln) * h;
}

}  // namespace pelmo
