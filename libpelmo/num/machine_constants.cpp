// The constant tables by code (x02rmdc, x02imdc and their single-precision twins, in the first
// and the later revision), filled from the probes on first use; the robust integer part
// a01dint; the PORT routines d1mach and i1mach in their self-adapting form, which recognise
// IEEE arithmetic from the bit pattern of a stored number and otherwise fall back on the probes.
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "num/machine_constants.hpp"
#include "sys/failure.hpp"   // for fail
#include "sys/messages.hpp"  // for i05mes

namespace pelmo {

namespace {

constexpr int largest_integer = 2147483647;

// The probe entry points and message texts of one precision, so that one template fills both
// tables; LaterProbes below turns them into the later revision's.
template <class Real>
struct Probes;

template <>
struct Probes<double> {
  static constexpr int real_codes = 9;
  static constexpr std::string_view wrong_real_code = "X02RMDC --E- Wrong action code.";
  static constexpr std::string_view wrong_integer_code = "X02IMDC --E- Wrong argument value.";
  static double sum(double a, double b) { return a01bop1(a01sum2, a, b); }
  static void limits(double& e, double& lo, double& hi, double& s, int& n) {
    x02mdc1(e, lo, hi, s, n);
  }
  static void base(int& b, int& t, bool& r, bool& i) { x02mdc2(b, t, r, i); }
  static void low(int& e, double& r, bool& i, int b, int t) { x02mdc3(e, r, i, b, t); }
  static void high(int& e, double& r, int& x, int b, int t, int lo, bool i) {
    x02mdc5(e, r, x, b, t, lo, i);
  }
  static void gamma(double& lo, double& hi, int& f) { x02mdc6(lo, hi, f); }
};

template <>
struct Probes<float> {
  static constexpr int real_codes = 9;
  static constexpr std::string_view wrong_real_code = "X02RMDCS -E- Wrong action code.";
  // The single-precision routine has always written the double one's text.
  static constexpr std::string_view wrong_integer_code = "X02IMDC --E- Wrong argument value.";
  static float sum(float a, float b) { return a01bops1(a01sums2, a, b); }
  static void limits(float& e, float& lo, float& hi, float& s, int& n) {
    x02mdcs1(e, lo, hi, s, n);
  }
  static void base(int& b, int& t, bool& r, bool& i) { x02mdcs2(b, t, r, i); }
  static void low(int& e, float& r, bool& i, int b, int t) { x02mdcs3(e, r, i, b, t); }
  static void high(int& e, float& r, int& x, int b, int t, int lo, bool i) {
    x02mdcs5(e, r, x, b, t, lo, i);
  }
  static void gamma(float& lo, float& hi, int& f) { x02mdcs6(lo, hi, f); }
};

// The later revision: its own probes where they stop differently, the largest exact integer,
// eleven real codes and reworded messages.
template <class Real>
struct LaterProbes;

template <>
struct LaterProbes<double> : Probes<double> {
  static constexpr int real_codes = 11;
  static constexpr std::string_view wrong_real_code =
      "X02RMDC --E- Wrong argument value, must be [1-11].";
  static constexpr std::string_view wrong_integer_code =
      "X02IMDC --E- Wrong argument (must be from 1 to 18)";
  static void limits(double& e, double& lo, double& hi, double& s, int& n) {
    revised::x02mdc1(e, lo, hi, s, n);
  }
  static void gamma(double& lo, double& hi, int& f) { revised::x02mdc6(lo, hi, f); }
  static void exact_integer(double e, int b, double& r, double& n) { x02mdc7(e, b, r, n); }
};

template <>
struct LaterProbes<float> : Probes<float> {
  static constexpr int real_codes = 11;
  // The single-precision routine reports a wrong code as the double one does, in its name.
  static constexpr std::string_view wrong_real_code =
      "X02RMDCS -E- Wrong argument value, must be [1-11].";
  static constexpr std::string_view wrong_integer_code =
      "X02IMDCS -E- Wrong argument (must be from 1 to 18)";
  static void limits(float& e, float& lo, float& hi, float& s, int& n) {
    revised::x02mdcs1(e, lo, hi, s, n);
  }
  static void gamma(float& lo, float& hi, int& f) { revised::x02mdcs6(lo, hi, f); }
  static void exact_integer(float e, int b, float& r, float& n) { x02mdcs7(e, b, r, n); }
};

// The largest argument of x·ln x − x that stays a per cent below rmax: the root of
// x(ln x − 1) = 0.99·rmax by the fixed point x = f/(ln x − 1) from 0.001·f, whose iterates
// alternate around the root; it stops at the first step that does not grow by more than eps.
template <class Real>
Real largest_x_log_x(Real rmax, Real eps) {
  const Real f = Real(0.99) * rmax;
  Real x_old = Real(0.001) * f;
  for (;;) {
    const Real x_new = f / (std::log(x_old) - Real(1));
    if (!(std::abs(x_new / x_old) - Real(1) > eps)) return x_new;
    x_old = x_new;
  }
}

// The real constants of one precision and revision, index code - 1 (codes 10 and 11 of the
// later revision only).
template <class Real, class P>
std::array<Real, 11> compute_real_constants() {
  Real eps, rmin, rmax, rsafe, gxmin, gxmax;
  int ndig, base, digits, ifail;
  bool rnd, ieee1;
  P::limits(eps, rmin, rmax, rsafe, ndig);
  P::base(base, digits, rnd, ieee1);
  P::gamma(gxmin, gxmax, ifail);
  const Real rounding = eps / static_cast<Real>(base);
  const bool lost = (P::sum(1, -rounding) == 1);
  std::array<Real, 11> table{lost ? eps : rounding, eps,   rmin,          rmax,
                             rsafe,                 gxmin, gxmax,         std::log(rsafe),
                             std::log10(rsafe)};
  if constexpr (P::real_codes == 11) {
    Real nbig;
    P::exact_integer(eps, base, table[rounding_precision_code - 1], nbig);
    table[largest_exact_integer_code - 1] = nbig;
    table[largest_x_log_x_code - 1] = largest_x_log_x(rmax, eps);
  }
  return table;
}

template <class Real, class P>
Real real_constant(int code) {
  static const std::array<Real, 11> table = compute_real_constants<Real, P>();
  if (code < 1 || code > P::real_codes) {
    i05mes(P::wrong_real_code);
    return table[precision_code - 1];
  }
  return table[code - 1];
}

// How often n can be divided by base (integer division) before it reaches 0.
int division_count(int n, int base) {
  int count = 0;
  for (; n != 0; n /= base) ++count;
  return count;
}

// The largest n with n! <= limit, the product formed in the working precision; 0 if limit < 1.
template <class Real>
int largest_factorial_argument(Real limit) {
  if (limit < 1) return 0;
  int n = 1;
  Real factorial = 1;
  while (factorial * static_cast<Real>(n + 1) <= limit) {
    ++n;
    factorial = factorial * static_cast<Real>(n);
  }
  return n;
}

// The integer constants of one precision by code, index code - 1 (code 11 stays 0).
template <class Real, class P>
std::array<int, 18> compute_integer_constants() {
  Real eps, rmin, rmax, rsafe, gxmin, gxmax, rmin3, rmax5;
  int ndig, base, digits, emin, emax, expbits, ifail;
  bool rnd, ieee1, gradual;
  P::limits(eps, rmin, rmax, rsafe, ndig);
  P::base(base, digits, rnd, ieee1);
  P::low(emin, rmin3, gradual, base, digits);
  P::high(emax, rmax5, expbits, base, digits, emin, gradual || ieee1);
  P::gamma(gxmin, gxmax, ifail);
  std::array<int, 18> table{};
  table[0] = base;
  table[1] = digits;
  table[2] = expbits;
  table[3] = ndig;
  table[4] = emin;
  table[5] = emax;
  // Conversions to int truncate toward zero, as the table asks.
  table[6] = static_cast<int>(std::log(rmin));
  table[7] = static_cast<int>(std::log(rmax));
  table[8] = static_cast<int>(std::log10(rmin));
  table[9] = static_cast<int>(std::log10(rmax));
  table[11] = largest_integer;
  table[12] = static_cast<int>(std::log10(static_cast<double>(largest_integer))) + 1;
  table[13] = division_count(largest_integer, base);
  table[14] = division_count(largest_integer, 2) + 1;
  table[15] = static_cast<int>(gxmax) - 1;
  Real power = 1;
  for (int i = 0; i < ndig; ++i) power = power * Real(10);
  table[16] = largest_factorial_argument<Real>(power - Real(1));
  table[17] = largest_factorial_argument<double>(largest_integer);
  return table;
}

template <class Real, class P>
int integer_constant(int code) {
  static const std::array<int, 18> table = compute_integer_constants<Real, P>();
  if (code < 1 || code > 18 || code == 11) {
    i05mes(P::wrong_integer_code);
    return 0;
  }
  return table[code - 1];
}

}  // namespace

double x02rmdc(int code) { return real_constant<double, Probes<double>>(code); }
float x02rmdcs(int code) { return real_constant<float, Probes<float>>(code); }
int x02imdc(int code) { return integer_constant<double, Probes<double>>(code); }
int x02imdcs(int code) { return integer_constant<float, Probes<float>>(code); }

namespace revised {

double x02rmdc(int code) { return real_constant<double, LaterProbes<double>>(code); }
float x02rmdcs(int code) { return real_constant<float, LaterProbes<float>>(code); }
int x02imdc(int code) { return integer_constant<double, LaterProbes<double>>(code); }
int x02imdcs(int code) { return integer_constant<float, LaterProbes<float>>(code); }

}  // namespace revised

double a01dint(double x, int& ifail) {
  // A relative lift of two (below sqrt(big)) or one (below big) precisions carries a value
  // such as 2.9999999999999996 over the integer it stands for before truncation; above big the
  // spacing of doubles exceeds 1/4 and the value is an integer already.
  static const double eps = x02rmdc(precision_code);
  static const double big = 0.25 / eps;
  static const double sbig = std::sqrt(big);
  static const int maxdig = x02imdc(13) - 1;
  double a = std::abs(x);
  if (a < sbig) {
    a = a * (1 + 2 * eps);
  } else if (a < big) {
    a = a * (1 + eps);
  }
  const int d = (x == 0) ? 0 : static_cast<int>(std::log10(a));
  ifail = 0;
  if (d > maxdig && a > big) {
    ifail = -1;
    return std::trunc(x);
  }
  return (x < 0) ? -std::trunc(a) : std::trunc(a);
}

namespace {

// " D1MACH ---E- iCode out of bounds (1-8): " and the code in a field of ten, then a stop.
[[noreturn]] void code_out_of_bounds(std::string_view head, int code) {
  std::string field = std::to_string(code);
  if (field.size() < 10) field.insert(0, 10 - field.size(), ' ');
  fail(head, field);
}

std::array<double, 8> compute_port_reals() {
  std::array<double, 8> values{};
  // The published routine recognises the machine from the words of a stored 1.0E13; the two
  // IEEE orders are the ones this suite can meet.
  const double probe = 1.0e13;
  std::uint32_t words[2];
  std::memcpy(words, &probe, sizeof words);
  const bool little = words[1] == 1117925532u && words[0] == 3846176768u;
  const bool big = words[0] == 1117925532u && words[1] == 3846176768u;
  if (little || big) {
    values[0] = std::ldexp(1.0, -1022);
    const std::uint64_t largest_bits = 0x7FEFFFFFFFFFFFFFull;
    std::memcpy(&values[1], &largest_bits, sizeof(double));
    values[2] = std::ldexp(1.0, -53);
    values[3] = std::ldexp(1.0, -52);
    values[4] = 0.30102999566398119521;  // log10(2)
  }
  if (!(little || big) || !(values[3] < 1)) {
    values[0] = x02rmdc(smallest_normalized_code);
    values[1] = x02rmdc(largest_number_code);
    values[2] = x02rmdc(rounding_precision_code);
    values[3] = x02rmdc(precision_code);
    values[4] = std::log10(static_cast<double>(x02imdc(1)));
  }
  values[5] = x02rmdc(largest_number_code);
  values[6] = values[5];
  values[7] = -values[5];
  return values;
}

std::array<int, 16> compute_port_integers() {
  // The single-precision 1234567.0 has the bit pattern 1234613304 on IEEE machines.
  const float probe = 1234567.0f;
  std::uint32_t word;
  std::memcpy(&word, &probe, sizeof word);
  if (word == 1234613304u) {
    return {5, 6, 6, 6, 32, 1, 2, 31, largest_integer, 2, 24, -125, 128, 53, -1021, 1024};
  }
  i05mes("I1MACH ---E- Adjust I1MACH by uncommenting data statements");
  i05mes("             appropriate for your machine.");
  return {5,           6,           6,           6,           32,          1,
          x02imdc(1),  x02imdc(14), x02imdc(12), x02imdc(1),  x02imdcs(2), x02imdcs(5),
          x02imdcs(6), x02imdc(2),  x02imdc(5),  x02imdc(6)};
}

}  // namespace

double d1mach(int code) {
  static const std::array<double, 8> values = compute_port_reals();
  if (code < 1 || code > 8) code_out_of_bounds(" D1MACH ---E- iCode out of bounds (1-8): ", code);
  return values[code - 1];
}

int i1mach(int code) {
  static const std::array<int, 16> values = compute_port_integers();
  if (code < 1 || code > 16) {
    code_out_of_bounds(" I1MACH ---E- iCode out of bounds (1-16): ", code);
  }
  return values[code - 1];
}

}  // namespace pelmo
