// The probes of the floating-point arithmetic: LAPACK's DLAMC1, DLAMC2, DLAMC4 and DLAMC5 with
// the suite's checks (a precision of base^(1-t), an exponent range one below LAPACK's, a safe
// large value), SLATEC's DGAMLM for the Gamma range, and the forced-store routines they run on.
// One template serves the double family (x02mdc1..6) and the single family (x02mdcs1..6). The
// later revision that the Windows builds of atomscat and neutscat carry adds the largest exact
// integer (x02mdc7, x02mdcs7), laundering forced stores and stops where the first revision
// could only carry on; its probes share these templates and differ only in those points.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "num/machine_constants.hpp"
#include "sys/failure.hpp"   // for fail
#include "sys/messages.hpp"  // for i05mes

namespace pelmo {

// `noipa` keeps the compiler from inlining, cloning or propagating values across these calls;
// the volatile cells force each result out to memory at its own precision. clang has no
// `noipa`: there `noinline` with the volatile cells does the same.
#if defined(__clang__)
#define PELMO_NO_IPA [[gnu::noinline]]
#else
#define PELMO_NO_IPA [[gnu::noipa]]
#endif

PELMO_NO_IPA double a01sum2(double a, double b) {
  volatile double sum = a + b;
  return sum;
}

PELMO_NO_IPA float a01sums2(float a, float b) {
  volatile float sum = a + b;
  return sum;
}

PELMO_NO_IPA double a01bop1(RealOperation f, double a, double b) {
  volatile double result = f(a, b);
  return result;
}

PELMO_NO_IPA float a01bops1(FloatOperation f, float a, float b) {
  volatile float result = f(a, b);
  return result;
}

PELMO_NO_IPA void a01dum_a(double, double) {}
PELMO_NO_IPA void a01dums_a(float, float) {}

namespace {

// The laundering of the later revision: remainders of x that an optimiser cannot see through,
// an out-of-line call that receives x, and a choice among stored copies that all hold x.
template <class Real>
Real laundered(Real x, void (*sink)(Real, Real)) {
  const Real by_three = std::fmod(x, Real(3));
  const Real by_two = std::fmod(x, Real(2));
  const Real by_two_again = std::fmod(x, Real(2));
  sink(x, std::abs(by_two));
  volatile Real first_copy = x;
  volatile Real second_copy = x;
  if (by_two != by_two_again) return first_copy;
  return by_three > by_two ? first_copy : second_copy;
}

}  // namespace

PELMO_NO_IPA double a01dum(double x) { return laundered(x, a01dum_a); }
PELMO_NO_IPA float a01dums(float x) { return laundered(x, a01dums_a); }

PELMO_NO_IPA double a01div2(double a, double b) {
  volatile double quotient = a01dum(a) / a01dum(b);
  return quotient;
}
PELMO_NO_IPA double a01mul2(double a, double b) {
  volatile double product = a01dum(a) * a01dum(b);
  return product;
}
PELMO_NO_IPA float a01divs2(float a, float b) {
  volatile float quotient = a01dums(a) / a01dums(b);
  return quotient;
}
PELMO_NO_IPA float a01muls2(float a, float b) {
  volatile float product = a01dums(a) * a01dums(b);
  return product;
}

bool a01aneba(double a, double b, double eps) { return b - eps > a || b + eps < a; }
bool a01aneba_s(float a, float b, float eps) { return b - eps > a || b + eps < a; }

namespace revised {

PELMO_NO_IPA double a01sum2(double a, double b) {
  volatile double sum = a01dum(a) + a01dum(b);
  return sum;
}
PELMO_NO_IPA float a01sums2(float a, float b) {
  volatile float sum = a01dums(a) + a01dums(b);
  return sum;
}

namespace {
// The cell in which the later revision's a01bop1 leaves its last result.
volatile double last_operation_result = 0;
volatile float last_operation_result_single = 0;
}  // namespace

PELMO_NO_IPA double a01bop1(RealOperation f, double a, double b) {
  last_operation_result = f(a, b);
  return last_operation_result;
}
PELMO_NO_IPA float a01bops1(FloatOperation f, float a, float b) {
  last_operation_result_single = f(a, b);
  return last_operation_result_single;
}

}  // namespace revised

namespace {

// Which revision's failure handling a probe follows.
enum class Revision { first, later };

// The lines of a message of the later revision are joined by this mark; its writer starts a
// new line at each one and writes at most 256 characters in all.
constexpr std::string_view line_mark = "/&@";
constexpr std::size_t later_message_length = 256;

// The later revision's message writer.
void write_marked_lines(std::string_view text) {
  text = text.substr(0, later_message_length);
  for (;;) {
    const std::size_t mark = text.find(line_mark);
    i05mes(text.substr(0, mark));
    if (mark == std::string_view::npos) return;
    text.remove_prefix(mark + line_mark.size());
  }
}

// The stop of the later revision after an arithmetic it cannot handle.
constexpr std::string_view arithmetic_stop = " ARITHMETIC FATAL ERROR";
// The halving of the safe large value stops the later revision after this many rounds.
constexpr int most_safe_value_halvings = 64;

// The advice that closes each arithmetic message of the later revision.
#define PELMO_FLUSH_ADVICE                                              \
  "/&@             Use compilation keys which flush underflow to zero." \
  "/&@             An example for Intel Fortran v11: /fpe:0"
#define PELMO_COMPILER_ADVICE "/&@             Check compiler keys for platform compatibility."

// What differs between the two families: the forced sum and the texts of the messages.
template <class Real>
struct Family;

template <>
struct Family<double> {
  static double sum(double a, double b) { return a01bop1(a01sum2, a, b); }
  static constexpr std::string_view unknown_arithmetic =
      " X02MDC1 --W- Unknown float-point arithmetic.";
  static constexpr std::string_view emin_guess =
      "X02MDC3 --W- Minimum exponent value may be incorrect!";
  static constexpr std::string_view no_gamma_min =
      "X02MDC6 --E- Unable to find minimum argument of Gamma function.";
  static constexpr std::string_view no_gamma_max =
      "X02MDC6 --E- Unable to find maximum argument of Gamma function.";
  // The double family compares 1/rmin with rmax by scaling with base^(emax/2).
  static constexpr bool compare_by_logarithms = false;
  // The later revision's texts.
  static double later_sum(double a, double b) { return revised::a01bop1(revised::a01sum2, a, b); }
  static constexpr std::string_view strange_roundoff =
      "X02MDC7 --W- Strange floating roundoff..." PELMO_FLUSH_ADVICE;
  static constexpr std::string_view denormalized_roundoff =
      "X02MDC7 --W- Denormalized floating roundoff." PELMO_FLUSH_ADVICE;
  static constexpr std::string_view uncontrolled_roundoff =
      "X02MDC7 --F- Uncontrolled denormalized floating roundoff." PELMO_FLUSH_ADVICE;
  static constexpr std::string_view later_no_gamma_min =
      "X02MDC6 --E- Unable to find minimum argument of Gamma function." PELMO_COMPILER_ADVICE;
  static constexpr std::string_view later_no_gamma_max =
      "X02MDC6 --E- Unable to find maximum argument of Gamma function." PELMO_COMPILER_ADVICE;
  // The revision names no text for a safe large value that underflows 64 times; this one says
  // what happened in the revision's own form.
  static constexpr std::string_view safe_value_underflow =
      "X02MDC1 --F- Floating underflow while searching the safe large value." PELMO_COMPILER_ADVICE;
};

template <>
struct Family<float> {
  static float sum(float a, float b) { return a01bops1(a01sums2, a, b); }
  static constexpr std::string_view unknown_arithmetic =
      " X02MDCS1 -W- Unknown float-point arithmetic.";
  // The single family's warning names x02mdcs1, as the suite has always written it.
  static constexpr std::string_view emin_guess =
      "X02MDCS1 -W- Minimum exponent value may be incorrect!";
  static constexpr std::string_view no_gamma_min =
      "X02MDCS6 -E- Unable to find minimum argument of Gamma function.";
  static constexpr std::string_view no_gamma_max =
      "X02MDCS6 -E- Unable to find maximum argument of Gamma function.";
  static constexpr bool compare_by_logarithms = true;
  static float later_sum(float a, float b) { return revised::a01bops1(revised::a01sums2, a, b); }
  static constexpr std::string_view strange_roundoff =
      "X02MDCS7 -W- Strange floating roundoff..." PELMO_FLUSH_ADVICE;
  static constexpr std::string_view denormalized_roundoff =
      "X02MDCS7 -W- Denormalized floating roundoff." PELMO_FLUSH_ADVICE;
  static constexpr std::string_view uncontrolled_roundoff =
      "X02MDCS7 -F- Uncontrolled denormalized floating roundoff." PELMO_FLUSH_ADVICE;
  static constexpr std::string_view later_no_gamma_min =
      "X02MDCS6 -E- Unable to find minimum argument of Gamma function." PELMO_COMPILER_ADVICE;
  static constexpr std::string_view later_no_gamma_max =
      "X02MDCS6 -E- Unable to find maximum argument of Gamma function." PELMO_COMPILER_ADVICE;
  static constexpr std::string_view safe_value_underflow =
      "X02MDCS1 -F- Floating underflow while searching the safe large value." PELMO_COMPILER_ADVICE;
};

#undef PELMO_FLUSH_ADVICE
#undef PELMO_COMPILER_ADVICE

// Forced store of a value already computed: fl(x + 0).
template <class Real>
Real stored(Real x) {
  return Family<Real>::sum(x, Real(0));
}

template <class Real>
struct BaseAndDigits {
  int base = 0;
  int digits = 0;
  bool rounds = false;
  bool ieee_rounding = false;
};

// DLAMC1: base, digits and the rounding style from sums near a power of the base.
template <class Real>
BaseAndDigits<Real> probe_base_and_digits() {
  const Real one = 1;
  auto sum = Family<Real>::sum;
  // a = 2^m, the smallest with fl(a + 1) = a.
  Real a = 1;
  Real c = 1;
  while (c == one) {
    a = 2 * a;
    c = sum(a, one);
    c = sum(c, -a);
  }
  // b = 2^m, the smallest with fl(a + b) > a; then a and c are neighbours and c - a the base.
  Real b = 1;
  c = sum(a, b);
  while (c == a) {
    b = 2 * b;
    c = sum(a, b);
  }
  const Real quarter = one / 4;
  const Real saved_c = c;
  c = sum(c, -a);
  BaseAndDigits<Real> result;
  result.base = static_cast<int>(c + quarter);
  // Rounding or chopping: add a bit less and a bit more than base/2 to a.
  b = static_cast<Real>(result.base);
  Real f = sum(b / 2, -b / 100);
  c = sum(f, a);
  result.rounds = (c == a);
  f = sum(b / 2, b / 100);
  c = sum(f, a);
  if (result.rounds && c == a) result.rounds = false;
  // Round to nearest even: base/2 leaves the even a alone and lifts its odd neighbour.
  const Real t1 = sum(b / 2, a);
  const Real t2 = sum(b / 2, saved_c);
  result.ieee_rounding = (t1 == a) && (t2 > saved_c) && result.rounds;
  // Digits: the smallest t with fl(base^t + 1) - base^t != 1.
  a = 1;
  c = 1;
  while (c == one) {
    ++result.digits;
    a = a * static_cast<Real>(result.base);
    c = sum(a, one);
    c = sum(c, -a);
  }
  return result;
}

template <class Real>
const BaseAndDigits<Real>& base_and_digits() {
  static const BaseAndDigits<Real> cached = probe_base_and_digits<Real>();
  return cached;
}

// DLAMC4: count the divisions of start by the base that can still be undone.
template <class Real>
int probe_exponent_floor(Real start, int base) {
  const Real zero = 0;
  const Real real_base = static_cast<Real>(base);
  const Real rbase = Real(1) / real_base;
  auto sum = Family<Real>::sum;
  Real a = start;
  int emin = 1;
  Real b1 = stored(a * rbase);
  Real c1 = a, c2 = a, d1 = a, d2 = a;
  while (c1 == a && c2 == a && d1 == a && d2 == a) {
    --emin;
    a = b1;
    b1 = stored(a / real_base);
    c1 = stored(b1 * real_base);
    d1 = zero;
    for (int i = 0; i < base; ++i) d1 = sum(d1, b1);
    const Real b2 = stored(a * rbase);
    c2 = stored(b2 / rbase);
    d2 = zero;
    for (int i = 0; i < base; ++i) d2 = sum(d2, b2);
  }
  return emin;
}

template <class Real>
struct MinimumExponent {
  int emin = 0;
  Real rmin = 0;
  bool gradual_underflow = false;
};

// The minimum-exponent part of DLAMC2: four probes from +-1 and +-(1 + base^-3).
template <class Real>
MinimumExponent<Real> probe_minimum_exponent(int base, int digits) {
  const Real one = 1;
  const Real rbase = one / static_cast<Real>(base);
  Real small = one;
  for (int i = 0; i < 3; ++i) small = stored(small * rbase);
  const Real a = Family<Real>::sum(one, small);
  const int ngpmin = probe_exponent_floor<Real>(one, base);
  const int ngnmin = probe_exponent_floor<Real>(-one, base);
  const int gpmin = probe_exponent_floor<Real>(a, base);
  const int gnmin = probe_exponent_floor<Real>(-a, base);
  MinimumExponent<Real> result;
  bool guess = false;
  if (ngpmin == ngnmin && gpmin == gnmin) {
    if (ngpmin == gpmin) {
      result.emin = ngpmin;  // no gradual underflow (VAX style)
    } else if (gpmin - ngpmin == 3) {
      result.emin = ngpmin - 1 + digits;  // gradual underflow (IEEE)
      result.gradual_underflow = true;
    } else {
      result.emin = std::min(ngpmin, gpmin);
      guess = true;
    }
  } else if (ngpmin == gpmin && ngnmin == gnmin) {
    if (std::abs(ngpmin - ngnmin) == 1) {
      result.emin = std::max(ngpmin, ngnmin);  // two's complement, no gradual underflow
    } else {
      result.emin = std::min(ngpmin, ngnmin);
      guess = true;
    }
  } else if (std::abs(ngpmin - ngnmin) == 1 && gpmin == gnmin) {
    if (gpmin - std::min(ngpmin, ngnmin) == 3) {
      result.emin = std::max(ngpmin, ngnmin) - 1 + digits;
    } else {
      result.emin = std::min(ngpmin, ngnmin);
      guess = true;
    }
  } else {
    result.emin = std::min(std::min(ngpmin, ngnmin), std::min(gpmin, gnmin));
    guess = true;
  }
  if (guess) i05mes(Family<Real>::emin_guess);
  result.rmin = one;
  for (int i = 0; i < 1 - result.emin; ++i) result.rmin = stored(result.rmin * rbase);
  return result;
}

template <class Real>
struct MaximumExponent {
  int emax = 0;
  Real rmax = 0;
  int exponent_bits = 0;
};

// DLAMC5: the exponent range from the powers of two around -emin, then rmax built up by
// forced sums and products; emax is returned one below LAPACK's value.
template <class Real>
MaximumExponent<Real> probe_maximum_exponent(int base, int digits, int emin, bool ieee) {
  int lexp = 1;
  int exbits = 1;
  int attempt = lexp * 2;
  while (attempt <= -emin) {
    lexp = attempt;
    ++exbits;
    attempt = lexp * 2;
  }
  int uexp;
  if (lexp == -emin) {
    uexp = lexp;
  } else {
    uexp = attempt;
    ++exbits;
  }
  const int expsum = (uexp + emin > -lexp - emin) ? 2 * lexp : 2 * uexp;
  int emax = expsum + emin - 1;
  const int nbits = 1 + exbits + digits;
  if (nbits % 2 == 1 && base == 2) --emax;  // an implicit leading bit
  if (ieee) --emax;                         // one exponent kept for infinity and NaN
  const Real one = 1;
  const Real real_base = static_cast<Real>(base);
  const Real recbas = one / real_base;
  Real z = real_base - one;
  Real y = 0;
  Real oldy = 0;
  for (int i = 0; i < digits; ++i) {
    z = z * recbas;
    if (y < one) oldy = y;
    y = Family<Real>::sum(y, z);
  }
  if (y >= one) y = oldy;
  for (int i = 0; i < emax; ++i) y = stored(y * real_base);
  MaximumExponent<Real> result;
  result.rmax = y;
  result.emax = emax - 1;
  result.exponent_bits = exbits;
  return result;
}

template <class Real>
struct PrecisionLimits {
  Real eps = 0;
  Real rmin = 0;
  Real rmax = 0;
  Real rsafe = 0;
  int ndig = 0;
};

// exp(ln(1/x)) is not zero: the reciprocal of x survives a round trip through exp and log.
template <class Real>
bool reciprocal_survives(Real x) {
  return std::exp(std::log(Real(1) / x)) != Real(0);
}

// The safe large value: min(rmax, 1/rmin), lowered until its reciprocal survives exp(ln()).
template <class Real, Revision R>
Real safe_large_value(const MinimumExponent<Real>& low, const MaximumExponent<Real>& high,
                      int base, Real eps) {
  Real rsafe;
  if constexpr (Family<Real>::compare_by_logarithms) {
    rsafe = (-std::log(low.rmin) >= std::log(high.rmax)) ? high.rmax : Real(1) / low.rmin;
  } else {
    // Compare 1/rmin with rmax without overflow: both scaled by D = base^(emax/2).
    Real d = 1;
    for (int i = 0; i < high.emax / 2; ++i) d = stored(d * static_cast<Real>(base));
    rsafe = (Real(1) / (d * low.rmin) >= high.rmax / d) ? high.rmax : Real(1) / low.rmin;
  }
  if (reciprocal_survives(rsafe)) return rsafe;
  Real failing = rsafe;
  for (int halvings = 0; !reciprocal_survives(rsafe); ++halvings) {
    if (R == Revision::later && halvings == most_safe_value_halvings) {
      write_marked_lines(Family<Real>::safe_value_underflow);
      fail(arithmetic_stop);
    }
    failing = rsafe;
    rsafe = rsafe / 2;
  }
  Real passing = rsafe;
  for (;;) {
    const Real middle = stored((failing + passing) / 2);
    if (middle - passing <= eps * middle) break;
    if (reciprocal_survives(middle)) {
      passing = middle;
    } else {
      failing = middle;
    }
  }
  return passing;
}

// DLAMC2's precision trick with the suite's checks, then the exponent range and safe value.
template <class Real, Revision R>
PrecisionLimits<Real> probe_precision_limits() {
  const BaseAndDigits<Real>& bd = base_and_digits<Real>();
  auto sum = Family<Real>::sum;
  const Real one = 1;
  const Real real_base = static_cast<Real>(bd.base);
  // A = base^(1-t): the spacing of the numbers just above 1.
  Real a = one;
  for (int i = 0; i < bd.digits - 1; ++i) a = stored(a / real_base);
  const Real half = one / 2;
  const Real sixth = sum(Real(2) / 3, -half);
  const Real third = sum(sixth, sixth);
  Real b = sum(third, -half);
  b = std::abs(sum(b, sixth));
  if (b < a) b = a;
  Real eps = 1;
  while (eps > b && b > 0) {
    eps = b;
    Real c = sum(half * eps, Real(32) * eps * eps);
    c = sum(half, -c);
    b = sum(half, c);
    c = sum(half, -b);
    b = sum(half, c);
  }
  if (a < eps) eps = a;
  // Round to nearest even gives base^-t here; raise eps until 1 + eps is seen.
  while (sum(sum(one, eps), -one) == 0) eps = 2 * eps;
  const Real ratio = eps / a;
  if (ratio > real_base * real_base || ratio < one / (real_base * real_base)) {
    i05mes(Family<Real>::unknown_arithmetic);
    eps = a;
  }
  PrecisionLimits<Real> result;
  result.eps = eps;
  result.ndig = static_cast<int>(std::abs(std::log10(eps)) + Real(0.5));
  const MinimumExponent<Real> low = probe_minimum_exponent<Real>(bd.base, bd.digits);
  const bool ieee = low.gradual_underflow || bd.ieee_rounding;
  const MaximumExponent<Real> high =
      probe_maximum_exponent<Real>(bd.base, bd.digits, low.emin, ieee);
  result.rmin = low.rmin;
  result.rmax = high.rmax;
  result.rsafe = safe_large_value<Real, R>(low, high, bd.base, eps);
  return result;
}

template <class Real, Revision R>
const PrecisionLimits<Real>& precision_limits() {
  static const PrecisionLimits<Real> cached = probe_precision_limits<Real, R>();
  return cached;
}

template <class Real>
struct GammaRange {
  Real xmin = 0;
  Real xmax = 0;
};

// DGAMLM: Newton steps on Stirling's formula for the arguments where Gamma under- and
// overflows, at most ten each, to a tolerance of 0.005.
template <class Real, Revision R>
GammaRange<Real> probe_gamma_range() {
  const PrecisionLimits<Real>& limits = precision_limits<Real, R>();
  // The first revision stops with " FATAL ERROR", the later one with two lines of message.
  const auto give_up = [](std::string_view first, std::string_view later) {
    if (R == Revision::first) {
      i05mes(first);
      fail(" FATAL ERROR");
    }
    write_marked_lines(later);
    fail(arithmetic_stop);
  };
  const Real alnsml = std::log(limits.rmin);
  const Real alnbig = std::log(limits.rmax);
  const Real tolerance = Real(0.005);
  GammaRange<Real> range;
  Real xmin = -alnsml;
  bool found = false;
  for (int i = 0; i < 10 && !found; ++i) {
    const Real xold = xmin;
    const Real xln = std::log(xmin);
    xmin = xmin - xmin * ((xmin + Real(0.5)) * xln - xmin - Real(0.2258) + alnsml) /
                      (xmin * xln + Real(0.5));
    found = std::abs(xmin - xold) < tolerance;
  }
  if (!found) give_up(Family<Real>::no_gamma_min, Family<Real>::later_no_gamma_min);
  xmin = -xmin + Real(0.01);
  Real xmax = alnbig;
  found = false;
  for (int i = 0; i < 10 && !found; ++i) {
    const Real xold = xmax;
    const Real xln = std::log(xmax);
    xmax = xmax - xmax * ((xmax - Real(0.5)) * xln - xmax + Real(0.9189) - alnbig) /
                      (xmax * xln - Real(0.5));
    found = std::abs(xmax - xold) < tolerance;
  }
  if (!found) give_up(Family<Real>::no_gamma_max, Family<Real>::later_no_gamma_max);
  range.xmax = xmax - Real(0.01);
  range.xmin = std::max(xmin, -range.xmax + Real(1));
  return range;
}

template <class Real, Revision R>
const GammaRange<Real>& gamma_range() {
  static const GammaRange<Real> cached = probe_gamma_range<Real, R>();
  return cached;
}

template <class Real, Revision R>
void limits_of(Real& eps, Real& rmin, Real& rmax, Real& rsafe, int& ndig) {
  const PrecisionLimits<Real>& limits = precision_limits<Real, R>();
  eps = limits.eps;
  rmin = limits.rmin;
  rmax = limits.rmax;
  rsafe = limits.rsafe;
  ndig = limits.ndig;
}

template <class Real>
void base_of(int& base, int& digits, bool& rnd, bool& ieee1) {
  const BaseAndDigits<Real>& bd = base_and_digits<Real>();
  base = bd.base;
  digits = bd.digits;
  rnd = bd.rounds;
  ieee1 = bd.ieee_rounding;
}

template <class Real>
void minimum_exponent_of(int& emin, Real& rmin, bool& ieee, int base, int digits) {
  const MinimumExponent<Real> low = probe_minimum_exponent<Real>(base, digits);
  emin = low.emin;
  rmin = low.rmin;
  ieee = low.gradual_underflow;
}

template <class Real>
void maximum_exponent_of(int& emax, Real& rmax, int& expbits, int base, int digits, int emin,
                         bool ieee) {
  const MaximumExponent<Real> high = probe_maximum_exponent<Real>(base, digits, emin, ieee);
  emax = high.emax;
  rmax = high.rmax;
  expbits = high.exponent_bits;
}

template <class Real, Revision R>
void gamma_range_of(Real& gxmin, Real& gxmax, int& ifail) {
  const GammaRange<Real>& range = gamma_range<Real, R>();
  gxmin = range.xmin;
  gxmax = range.xmax;
  ifail = 0;
}

// fl(fl(x + 1) - x): 1 while x + 1 is held exactly.
template <class Real>
Real unit_step(Real x) {
  auto sum = Family<Real>::later_sum;
  return sum(sum(x, Real(1)), -x);
}

// The largest integral real N with N + 1 exact, and the rounding precision 1/(1 + N): at once
// from 1/epsr - 1 on a plain arithmetic, else by bisection between the first power-of-base
// fraction of it that still steps by one and the value itself.
template <class Real>
void largest_exact_integer(Real eps, int base, Real& epsr, Real& nbig) {
  auto sum = Family<Real>::later_sum;
  epsr = std::abs(eps / static_cast<Real>(base));
  if (sum(Real(1), -epsr) == Real(1)) epsr = eps;
  Real x = Real(1) / epsr - Real(1);
  if (sum(x, Real(1)) > x) {
    nbig = x;
    epsr = Real(1) / (Real(1) + x);
    return;
  }
  Real hi = x;
  const Real shrink = Real(1) / static_cast<Real>(base);
  while (unit_step(x) != Real(1)) x = x * shrink;
  Real lo = x;
  Real previous_gap = 0;
  while (hi - lo > Real(1)) {
    const Real middle = (hi + lo) * Real(0.5);
    if (unit_step(middle) == Real(1)) {
      lo = middle;
    } else {
      hi = middle;
    }
    const Real gap = sum(hi, -lo);
    if (gap == previous_gap) {
      write_marked_lines(Family<Real>::uncontrolled_roundoff);
      fail("");
    }
    previous_gap = gap;
  }
  x = lo;
  if (unit_step(x) != Real(1)) write_marked_lines(Family<Real>::denormalized_roundoff);
  const Real next = sum(x, Real(1));
  if (sum(sum(next, Real(1)), -next) != Real(0)) write_marked_lines(Family<Real>::strange_roundoff);
  nbig = x;
  epsr = Real(1) / (Real(1) + x);
}

}  // namespace

void x02mdc1(double& eps, double& rmin, double& rmax, double& rsafe, int& ndig) {
  limits_of<double, Revision::first>(eps, rmin, rmax, rsafe, ndig);
}
void x02mdc2(int& base, int& digits, bool& rnd, bool& ieee1) {
  base_of<double>(base, digits, rnd, ieee1);
}
void x02mdc3(int& emin, double& rmin, bool& ieee, int base, int digits) {
  minimum_exponent_of(emin, rmin, ieee, base, digits);
}
void x02mdc4(int& emin, double start, int base) { emin = probe_exponent_floor(start, base); }
void x02mdc5(int& emax, double& rmax, int& expbits, int base, int digits, int emin, bool ieee) {
  maximum_exponent_of(emax, rmax, expbits, base, digits, emin, ieee);
}
void x02mdc6(double& gxmin, double& gxmax, int& ifail) {
  gamma_range_of<double, Revision::first>(gxmin, gxmax, ifail);
}

void x02mdcs1(float& eps, float& rmin, float& rmax, float& rsafe, int& ndig) {
  limits_of<float, Revision::first>(eps, rmin, rmax, rsafe, ndig);
}
void x02mdcs2(int& base, int& digits, bool& rnd, bool& ieee1) {
  base_of<float>(base, digits, rnd, ieee1);
}
void x02mdcs3(int& emin, float& rmin, bool& ieee, int base, int digits) {
  minimum_exponent_of(emin, rmin, ieee, base, digits);
}
void x02mdcs4(int& emin, float start, int base) { emin = probe_exponent_floor(start, base); }
void x02mdcs5(int& emax, float& rmax, int& expbits, int base, int digits, int emin, bool ieee) {
  maximum_exponent_of(emax, rmax, expbits, base, digits, emin, ieee);
}
void x02mdcs6(float& gxmin, float& gxmax, int& ifail) {
  gamma_range_of<float, Revision::first>(gxmin, gxmax, ifail);
}

void x02mdc7(double eps, int base, double& epsr, double& nbig) {
  largest_exact_integer(eps, base, epsr, nbig);
}
void x02mdcs7(float eps, int base, float& epsr, float& nbig) {
  largest_exact_integer(eps, base, epsr, nbig);
}

namespace revised {

void x02mdc1(double& eps, double& rmin, double& rmax, double& rsafe, int& ndig) {
  limits_of<double, Revision::later>(eps, rmin, rmax, rsafe, ndig);
}
void x02mdc6(double& gxmin, double& gxmax, int& ifail) {
  gamma_range_of<double, Revision::later>(gxmin, gxmax, ifail);
}
void x02mdcs1(float& eps, float& rmin, float& rmax, float& rsafe, int& ndig) {
  limits_of<float, Revision::later>(eps, rmin, rmax, rsafe, ndig);
}
void x02mdcs6(float& gxmin, float& gxmax, int& ifail) {
  gamma_range_of<float, Revision::later>(gxmin, gxmax, ifail);
}

}  // namespace revised

}  // namespace pelmo
