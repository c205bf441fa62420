// s14bfri follows SLATEC DBETAI (an infinite series in y^i and a finite sum with a scaling
// counter against underflow) with its thresholds from the machine constants; s14ibeta is the
// suite's inverse: bisection where the ratio is well behaved, Newton on ln x with a
// continued fraction for I_x evaluated backwards elsewhere, and a checking bisection.
#include "num/incomplete_beta.hpp"

#include <algorithm>
#include <cmath>

#include "num/gamma.hpp"
#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"

namespace pelmo {

namespace {

using detail::message_number;
using detail::print_message_lines;

struct BetaRatioLimits {
  double eps = x02rmdc(precision_code);
  double ln_eps = std::log(eps);
  double small = 100.0 * x02rmdc(smallest_normalized_code);
  double ln_small = std::log(small);
};

struct InverseBetaLimits {
  int max_rounds = 100;
  double eps = x02rmdc(precision_code);
  double ln_lowest = 2.0 - x02rmdc(ln_safe_large_code);
};

// Result of a bisection for I_x(a, b) = prob.
struct Bisection {
  double x = 0.5;
  double error = 0.0;  // I_x - prob at x
  bool converged = false;
  bool failed = false;  // s14bfri refused the arguments
};

// Bisection on [0, 1] from 0.5; stops at |x - lo| <= 4 eps with |I - prob| <= 10 eps, or (when
// thorough) at |x - lo| <= eps x or a stalled error, or after the round limit.
Bisection bisect_beta(double prob, double a, double b, const InverseBetaLimits& lim,
                      bool thorough) {
  Bisection r;
  double lo = 0.0, hi = 1.0;
  double previous = 0.0;
  for (int round = 0; round < lim.max_rounds; ++round) {
    int status = 0;
    double f = s14bfri(r.x, a, b, status);
    if (status < 0) {
      r.failed = true;
      return r;
    }
    r.error = f - prob;
    if (r.error > 0.0) {
      hi = r.x;
      r.x = 0.5 * (r.x + lo);
    } else {
      lo = r.x;
      r.x = 0.5 * (hi + r.x);
    }
    if (std::fabs(r.x - lo) <= 4.0 * lim.eps && std::fabs(r.error) <= 10.0 * lim.eps) {
      r.converged = true;
      return r;
    }
    if (thorough && (std::fabs(r.x - lo) <= lim.eps * r.x ||
                     (round > 0 && std::fabs(r.error - previous) < 4.0 * lim.eps * r.error))) {
      return r;
    }
    previous = r.error;
  }
  return r;
}

// Newton iteration on ln x for I_x(a, b) = prob (the general method).
double newton_beta(double prob, double a, double b, const InverseBetaLimits& lim) {
  double lp, pp, qq;
  if (prob > 0.5) {
    lp = std::log(1.0 - prob);
    pp = b;
    qq = a;
  } else {
    lp = std::log(prob);
    pp = a;
    qq = b;
  }
  const double s = pp + qq;
  double x = pp / s;
  int status = 0;
  const double lgs = s14lgam(s, status);
  const double lgp = s14lgam(pp, status);
  const double lgq = s14lgam(qq, status);
  for (int round = 0; round < 100; ++round) {
    const double c = std::log(s + 15.0);
    const double m = std::max(s * x - pp, 0.0) + 0.7 * c * c;
    // Continued fraction of I_x(pp, qq), evaluated from its tail.
    const double t = 2.0 * m + pp;
    const double u = 1.0 - s * x / t;
    double cf = 2.0 / (std::sqrt(u * u - 4.0 * (m - qq) * x * m / (t * t)) + u);
    for (int j = static_cast<int>(m); j >= 1; --j) {
      cf = 1.0 / (1.0 - (pp + j - 1 + qq) * (pp + j - 1) * x /
                            ((pp + 2 * j - 2) *
                             ((pp + 2 * j - 1) - (j - qq) * j * x * cf / (pp + 2 * j))));
    }
    if (std::log(x) <= lim.ln_lowest) {
      x = 0.0;
      break;
    }
    const double ln_ratio =
        pp * std::log(x) + qq * std::log(1.0 - x) + std::log(cf) - std::log(pp) + lgs - lgp - lgq;
    double d = (lp - ln_ratio) * (1.0 - x) * cf / pp;
    d = std::clamp(d, -0.99, 0.5 / x - 0.5);
    x *= 1.0 + d;
    if (std::fabs(d) < 10.0 * lim.eps) break;
  }
  return prob > 0.5 ? 1.0 - x : x;
}

}  // namespace

double s14bfri(double x, double pin, double qin, int& status) {
  static const BetaRatioLimits lim;
  status = 0;
  if (x < 0.0 || x > 1.0) {
    print_message_lines({"S14BFRI --E- X is not in the range (0.0,1.0)."});
    status = -1;
    return 0.0;
  }
  if (pin <= 0.0 || qin <= 0.0) {
    print_message_lines({"S14BFRI --E- Both Beta parameters must be greater than 0.0."});
    status = -2;
    return 0.0;
  }
  double y = x, p = pin, q = qin;
  if (!((q <= p && x < 0.8) || x < 0.2)) {
    y = 1.0 - x;
    p = qin;
    q = pin;
  }
  const bool swapped = y != x || p != pin;
  double result = 0.0;
  if ((p + q) * y / (p + 1.0) < lim.eps) {
    const double xb = p * std::log(std::max(y, lim.small)) - std::log(p) - s14lbeta(p, q, status);
    if (xb > lim.ln_small && y != 0.0) result = std::exp(xb);
  } else {
    // The infinite sum: terms y^p/Beta(ps, p) (1 - ps)_i y^i / i!.
    double ps = q - std::trunc(q);
    if (ps == 0.0) ps = 1.0;
    double xb = p * std::log(y) - s14lbeta(ps, p, status) - std::log(p);
    if (xb >= lim.ln_small) {
      result = std::exp(xb);
      double term = result * p;
      if (ps != 1.0) {
        const int n = static_cast<int>(std::max(lim.ln_eps / std::log(y), 4.0));
        for (int i = 1; i <= n; ++i) {
          term *= (i - ps) * y / i;
          result += term / (p + i);
        }
      }
    }
    // The finite sum, scaled by powers of the smallest number while its terms are tiny.
    if (q > 1.0) {
      xb = p * std::log(y) + q * std::log(1.0 - y) - s14lbeta(p, q, status) - std::log(q);
      int ib = static_cast<int>(std::max(xb / lim.ln_small, 0.0));
      double term = std::exp(xb - ib * lim.ln_small);
      const double c = 1.0 / (1.0 - y);
      const double p1 = q * c / (p + q - 1.0);
      double finsum = 0.0;
      int n = static_cast<int>(q);
      if (q == n) --n;
      for (int i = 1; i <= n; ++i) {
        if (p1 <= 1.0 && term / lim.eps <= finsum) break;
        term = (q - i + 1.0) * c * term / (p + q - i);
        if (term > 1.0) {
          --ib;
          term *= lim.small;
        }
        if (ib == 0) finsum += term;
      }
      result += finsum;
    }
  }
  if (swapped) result = 1.0 - result;
  return std::clamp(result, 0.0, 1.0);
}

double s14ibeta(double prob, double a, double b, int& status) {
  static const InverseBetaLimits lim;
  status = 0;
  if (prob < 0.0 || prob > 1.0) {
    print_message_lines({"S14IBETA --E- P lies outside [0,1]."});
    status = -1;
    return 0.0;
  }
  if (std::min(a, b) <= 0.0) {
    print_message_lines({"S14IBETA --E- One of the Beta parameters <= 0."});
    status = -2;
    return 0.0;
  }
  const double lower = std::min(a, b), upper = std::max(a, b);
  if (lower > 1.0 && upper < 10.0 * lower) {
    Bisection first = bisect_beta(prob, a, b, lim, false);
    if (first.converged) return first.x;
  }
  if (prob == 0.0) {
    print_message_lines({"S14IBETA --W- P = 0.0 case, returns X = 0.0."});
    status = 1;
    return 0.0;
  }
  if (prob == 1.0) {
    print_message_lines({"S14IBETA --W- P = 1.0 case, returns X = 1.0."});
    status = 2;
    return 1.0;
  }
  double x = newton_beta(prob, a, b, lim);
  int inner = 0;
  double err = s14bfri(x, a, b, inner) - prob;
  if (std::fabs(err) > 1000.0 * lim.eps * prob) {
    Bisection second = bisect_beta(prob, a, b, lim, true);
    double second_err = s14bfri(second.x, a, b, inner) - prob;
    if (std::fabs(second_err) > std::fabs(err)) {
      status = 3;
    } else {
      x = second.x;
      err = second_err;
    }
  }
  if (std::fabs(err / prob) > 0.1 && x > lim.eps && x < 1.0 - 1000.0 * lim.eps) {
    status = 4;
    print_message_lines({"S14IBETA --W- Severe loss of precision at the arguments:",
                         "              P = " + message_number(prob, 1, 4) + ", a = " +
                             message_number(a, 1, 4) + ", b = " + message_number(b, 1, 4),
                         "              IBETA(P,a,b) = " + message_number(x, 1, 4)});
  }
  return x;
}

}  // namespace pelmo
