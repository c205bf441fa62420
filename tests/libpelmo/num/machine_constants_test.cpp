// Machine constants on IEEE arithmetic against the published IEEE 754 values (binary64 and
// binary32, from <limits> and the standard's formulas), the robust integer part, the PORT
// constants and the messages of wrong codes; the same tables for the later revision, with its
// codes 10 and 11, the largest exact integer and its laundering forced stores.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "num/machine_constants.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// One row of a table of real constants. A tolerance of 0 selects an exact comparison; otherwise it
// is an absolute error in the tables for the first routines and a relative one in the table for
// the later revision. The source text labels a failing row.
struct RealRow {
  int code;
  double expected;
  double tolerance;  // 0: exact
  const char* source;
};

TEST(MachineConstants, DoubleRealCodes) {
  const RealRow rows[] = {
      {1, 1.1102230246251565e-16, 0, "2^-53, unit roundoff of binary64"},
      {2, 2.220446049250313e-16, 0, "2^-52, DBL_EPSILON"},
      {3, 2.2250738585072014e-308, 0, "2^-1022, DBL_MIN"},
      {4, 1.7976931348623157e308, 0, "DBL_MAX"},
      {5, 4.49423283715579e307, 1e293, "2^1022 = 1/DBL_MIN"},
      {6, -170.5675, 1e-3, "Gamma underflow bound, DGAMLM"},
      {7, 171.6145, 1e-3, "Gamma(171.62) overflows binary64"},
      {8, 708.3964185322641, 1e-12, "1022 ln 2"},
      {9, 307.6526555685888, 1e-12, "1022 log10 2"},
  };
  for (const RealRow& row : rows) {
    if (row.tolerance == 0) {
      EXPECT_EQ(x02rmdc(row.code), row.expected) << row.source;
    } else {
      EXPECT_NEAR(x02rmdc(row.code), row.expected, row.tolerance) << row.source;
    }
  }
  // The table holds code 5 as a decimal with 15 digits and so needs a tolerance; here the same
  // code is compared exactly with the power of two.
  EXPECT_EQ(x02rmdc(5), std::ldexp(1.0, 1022));
}

TEST(MachineConstants, SingleRealCodes) {
  const RealRow rows[] = {
      {1, std::ldexp(1.0, -24), 0, "2^-24"},
      {2, std::ldexp(1.0, -23), 0, "FLT_EPSILON"},
      {3, std::ldexp(1.0, -126), 0, "FLT_MIN"},
      {4, std::numeric_limits<float>::max(), 0, "FLT_MAX = 3.4028235e38"},
      {5, std::ldexp(1.0, 126), 0, "1/FLT_MIN"},
      {6, -33.96, 0.01, "Gamma underflow bound in binary32"},
      {7, 35.03, 0.01, "Gamma overflow bound in binary32"},
      {8, 126 * std::log(2.0), 1e-4, "126 ln 2"},
      {9, 126 * std::log10(2.0), 1e-4, "126 log10 2"},
  };
  for (const RealRow& row : rows) {
    if (row.tolerance == 0) {
      // Widening a float to double is exact, so the comparison adds no rounding of its own and
      // equality is a fair demand even for FLT_MAX.
      EXPECT_EQ(static_cast<double>(x02rmdcs(row.code)), row.expected) << row.source;
    } else {
      EXPECT_NEAR(x02rmdcs(row.code), row.expected, row.tolerance) << row.source;
    }
  }
}

TEST(MachineConstants, IntegerCodes) {
  // Binary64 / binary32 parameters; codes 7 to 10 truncate ln and log10 of the limits; 16 is
  // the largest n with n! finite (170! < DBL_MAX < 171!), 17 the largest n! held exactly in
  // the reliable digits (18! < 1e16, 10! < 1e7), 18 the largest n! <= 2^31 - 1 (12!).
  struct Row {
    int code, double_value, single_value;
  };
  // Code 11 has no row because WrongCodes expects it to be refused. As an example of the
  // truncation, 1022 ln 2 = 708.4 gives -708 for code 7 and 1024 ln 2 = 709.8 gives 709 for code
  // 8; in single precision 87.3 and 88.7 give -87 and 88.
  const Row rows[] = {
      {1, 2, 2},         {2, 53, 24},       {3, 11, 8},
      {4, 16, 7},        {5, -1021, -125},  {6, 1023, 127},
      {7, -708, -87},    {8, 709, 88},      {9, -307, -37},
      {10, 308, 38},     {12, 2147483647, 2147483647},
      {13, 10, 10},      {14, 31, 31},      {15, 32, 32},
      {16, 170, 34},     {17, 18, 10},      {18, 12, 12},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(x02imdc(row.code), row.double_value) << "code " << row.code;
    EXPECT_EQ(x02imdcs(row.code), row.single_value) << "code " << row.code;
  }
}

// The probes build on each other: base and digits found by x02mdc2 go into x02mdc3, and its emin
// goes on into x02mdc5. Keep this order, because the variables are shared and later calls
// overwrite them.
TEST(MachineConstants, ProbesAgreeWithLimits) {
  int base, digits;
  bool rnd, ieee1;
  x02mdc2(base, digits, rnd, ieee1);
  EXPECT_EQ(base, 2);
  EXPECT_EQ(digits, std::numeric_limits<double>::digits);
  EXPECT_TRUE(rnd);
  EXPECT_TRUE(ieee1);
  int emin, emax, expbits;
  double rmin, rmax;
  bool gradual;
  x02mdc3(emin, rmin, gradual, base, digits);
  EXPECT_EQ(emin, std::numeric_limits<double>::min_exponent);
  EXPECT_EQ(rmin, std::numeric_limits<double>::min());
  EXPECT_TRUE(gradual);
  x02mdc5(emax, rmax, expbits, base, digits, emin, true);
  // The two ends follow different conventions. numeric_limits counts exponents for a fraction in
  // [0.5, 1), which gives 1024 at the top, while emax is 1023; emin equals min_exponent, -1021,
  // without any shift.
  EXPECT_EQ(emax, std::numeric_limits<double>::max_exponent - 1);
  EXPECT_EQ(rmax, std::numeric_limits<double>::max());
  EXPECT_EQ(expbits, 11);
  // Gradual underflow: 1 can be halved exactly down to the last subnormal 2^-1074, while
  // 1 + 2^-3 loses its low bit three halvings earlier (the probe counts 1 - count).
  x02mdc4(emin, 1.0, 2);
  EXPECT_EQ(emin, -1073);
  x02mdc4(emin, -(1.0 + 1.0 / 8), 2);
  // 9/8 has its lowest bit at 2^-3 and reaches 9 * 2^-1074 after 1071 exact halvings, hence 1 -
  // 1071 = -1070.
  EXPECT_EQ(emin, -1070);

  // From here base, digits, rnd and ieee1 describe single precision, so double-precision probes
  // that need them have to stay above.
  x02mdcs2(base, digits, rnd, ieee1);
  EXPECT_EQ(digits, std::numeric_limits<float>::digits);
  float fmin, fmax;
  x02mdcs3(emin, fmin, gradual, base, digits);
  EXPECT_EQ(emin, std::numeric_limits<float>::min_exponent);
  EXPECT_EQ(fmin, std::numeric_limits<float>::min());
  x02mdcs5(emax, fmax, expbits, base, digits, emin, true);
  EXPECT_EQ(fmax, std::numeric_limits<float>::max());
  EXPECT_EQ(emax, 127);
  EXPECT_EQ(expbits, 8);

  double eps, rsafe, gxmin, gxmax;
  int ndig, ifail = 99;
  x02mdc1(eps, rmin, rmax, rsafe, ndig);
  EXPECT_EQ(eps, std::numeric_limits<double>::epsilon());
  EXPECT_EQ(ndig, 16);
  x02mdc6(gxmin, gxmax, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_TRUE(std::isfinite(std::tgamma(gxmax)));
  // Together with the line before, this pins the bound from both sides: Gamma is still finite at
  // gxmax and overflows 0.02 further on.
  EXPECT_FALSE(std::isfinite(std::tgamma(gxmax + 0.02)));
  float feps, frmin, frmax, frsafe, fgmin, fgmax;
  x02mdcs1(feps, frmin, frmax, frsafe, ndig);
  EXPECT_EQ(feps, std::numeric_limits<float>::epsilon());
  EXPECT_EQ(ndig, 7);
  x02mdcs6(fgmin, fgmax, ifail);
  // A float argument selects the float overload of tgamma, whose finite results end near 3.4e38.
  EXPECT_TRUE(std::isfinite(std::tgamma(fgmax)) && std::tgamma(fgmax) < 3.5e38);
  // The literal 0.02 is a double, so the sum and tgamma are evaluated in double precision. Gamma
  // then comes out as a finite number beyond the float range instead of infinity, and can be
  // compared with 3.5e38.
  EXPECT_GT(std::tgamma(fgmax + 0.02), 3.5e38);
}

TEST(MachineConstants, ForcedStore) {
  // Doubles just above 1 are 2.2e-16 apart, so adding 1e-16, less than half of that, must give 1
  // again once the sum is held as a double. The operation itself is passed in as a function.
  EXPECT_EQ(a01bop1(a01sum2, 1.0, 1e-16), 1.0);
  EXPECT_EQ(a01bop1(a01sum2, 0.1, 0.2), 0.30000000000000004);
  EXPECT_EQ(a01bops1(a01sums2, 1.0f, 1e-8f), 1.0f);
  EXPECT_EQ(a01sums2(16777216.0f, 1.0f), 16777216.0f);  // 2^24 + 1 rounds to even
}

TEST(MachineConstants, RobustIntegerPart) {
  struct Row {
    double x, expected;
    int ifail;
  };
  // Truncation is towards zero, except that a value within rounding of an integer counts as that
  // integer: 2.9999999999999996 gives 3, but 123456789.99999 is far more than a rounding error
  // short and gives 123456789. For 1e300 the argument comes back unchanged with ifail -1.
  const Row rows[] = {
      {2.9999999999999996, 3, 0}, {-7.5, -7, 0},         {0, 0, 0},
      {1e300, 1e300, -1},         {1e12, 1e12, 0},       {-2.9999999999999996, -3, 0},
      {2.5, 2, 0},                {123456789.99999, 123456789, 0},
  };
  for (const Row& row : rows) {
    int ifail = 99;
    EXPECT_EQ(a01dint(row.x, ifail), row.expected) << row.x;
    EXPECT_EQ(ifail, row.ifail) << row.x;
  }
}

TEST(MachineConstants, PortConstants) {
  EXPECT_EQ(d1mach(1), std::numeric_limits<double>::min());
  EXPECT_EQ(d1mach(2), std::numeric_limits<double>::max());
  EXPECT_EQ(d1mach(3), std::ldexp(1.0, -53));
  EXPECT_EQ(d1mach(4), std::ldexp(1.0, -52));
  EXPECT_NEAR(d1mach(5), std::log10(2.0), 1e-16);
  EXPECT_EQ(d1mach(8), -1.7976931348623157e308);
  // Codes count from 1 and the array from 0, hence expected[i - 1] in the loop.
  const int expected[16] = {5, 6, 6, 6, 32, 1, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021,
                            1024};
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(i1mach(i), expected[i - 1]) << "code " << i;
  // The two families differ by one in the largest exponent: i1mach(16) is 1024 for a fraction in
  // [0.5, 1), x02imdc(6) is 1023.
  EXPECT_EQ(x02imdc(6), 1023);
}

TEST(MachineConstants, WrongCodes) {
  std::istringstream in;
  std::ostringstream out;
  {
    // The inner block limits the life of the redirect, so it is gone before the collected text is
    // compared. The messages are expected in the order of the calls.
    ConsoleRedirect redirect(in, out);
    EXPECT_EQ(x02imdc(11), 0);
    EXPECT_EQ(x02imdc(0), 0);
    EXPECT_EQ(x02imdcs(19), 0);
    // A refused real code prints its message and still returns a value, the same one as code 2:
    // 2^-52 here and 2^-23 in single precision. The integer routines return 0.
    EXPECT_EQ(x02rmdc(10), std::ldexp(1.0, -52));
    EXPECT_EQ(x02rmdcs(0), std::ldexp(1.0f, -23));
  }
  EXPECT_EQ(out.str(),
            " X02IMDC --E- Wrong argument value.\n"
            " X02IMDC --E- Wrong argument value.\n"
            " X02IMDC --E- Wrong argument value.\n"
            " X02RMDC --E- Wrong action code.\n"
            " X02RMDCS -E- Wrong action code.\n");
  // Unlike the x02 routines, the PORT functions stop with a Failure. ADD_FAILURE is reached only
  // if the call returns, since otherwise a missing stop would pass unnoticed. The code is
  // right-aligned in the message, so -3 has one space less before it than 9.
  try {
    d1mach(9);
    ADD_FAILURE() << "d1mach(9) returned";
  } catch (const Failure& stop) {
    EXPECT_STREQ(stop.what(), " D1MACH ---E- iCode out of bounds (1-8):          9");
  }
  try {
    i1mach(-3);
    ADD_FAILURE() << "i1mach(-3) returned";
  } catch (const Failure& stop) {
    EXPECT_STREQ(stop.what(), " I1MACH ---E- iCode out of bounds (1-16):         -3");
  }
}

// The root of x(ln x - 1) = f by Newton's method on its logarithm, ln x + ln(ln x - 1) = ln f
// (which cannot overflow), as an independent value for code 11.
double x_log_x_root(double f) {
  // The start is close for f near DBL_MAX, where ln x - 1 is about 702. Both logarithms need ln x
  // > 1, so f must exceed 700 e, about 1903. A start below the root climbs towards it, because the
  // function is increasing and concave.
  double x = f / 700;
  for (int i = 0; i < 100; ++i) {
    const double l = std::log(x);
    // The divisor is the derivative of ln x + ln(ln x - 1), that is 1/x + 1/(x (ln x - 1)).
    x -= (l + std::log(l - 1) - std::log(f)) / (1 / x + 1 / (x * (l - 1)));
  }
  return x;
}

TEST(LaterRevision, RealCodesAgreeAndAddTwo) {
  for (int code = 1; code <= 9; ++code) {
    // Exact equality is intended: for the shared codes the two revisions must agree to the last
    // bit, not just within the tolerances of the earlier tables.
    EXPECT_EQ(revised::x02rmdc(code), x02rmdc(code)) << "code " << code;
    EXPECT_EQ(revised::x02rmdcs(code), x02rmdcs(code)) << "code " << code;
  }
  // Rows {code, expected, relative tolerance (0: exact), source}; a negative code asks the
  // single-precision routine for the code.
  const double dmax = std::numeric_limits<double>::max();
  const double fmax = std::numeric_limits<float>::max();
  const RealRow rows[] = {
      {10, 9007199254740991.0, 0, "2^53 - 1, the largest N with N + 1 exact in binary64"},
      {11, x_log_x_root(0.99 * dmax), 1e-6, "root of x(ln x - 1) = 0.99 DBL_MAX, about 2.5344e305"},
      {-10, 16777215.0, 0, "2^24 - 1 in binary32"},
      {-11, x_log_x_root(0.99 * fmax), 1e-3, "root of x(ln x - 1) = 0.99 FLT_MAX"},
  };
  for (const RealRow& row : rows) {
    const double value =
        row.code > 0 ? revised::x02rmdc(row.code) : revised::x02rmdcs(-row.code);
    if (row.tolerance == 0) {
      EXPECT_EQ(value, row.expected) << row.source;
    } else {
      // Dividing first keeps the check meaningful at both scales, about 1e305 and 1e36, where an
      // absolute tolerance would have to be chosen for each row.
      EXPECT_NEAR(value / row.expected, 1.0, row.tolerance) << row.source;
    }
  }
  // The iterates approach the root from below: x ln x - x stays under 0.99 rmax.
  const double x = revised::x02rmdc(11);
  // x (ln x - 1) is x ln x - x with one multiplication, and it stays in range because the product
  // is bounded by 0.99 DBL_MAX.
  EXPECT_LT(x * (std::log(x) - 1), 0.99 * dmax);
}

TEST(LaterRevision, IntegerCodesAgree) {
  // 11 is left out because both revisions refuse it as an integer code.
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18}) {
    EXPECT_EQ(revised::x02imdc(code), x02imdc(code)) << "code " << code;
    EXPECT_EQ(revised::x02imdcs(code), x02imdcs(code)) << "code " << code;
  }
  double eps, rmin, rmax, rsafe, gxmin, gxmax;
  int ndig, ifail = 99;
  revised::x02mdc1(eps, rmin, rmax, rsafe, ndig);
  EXPECT_EQ(rsafe, std::ldexp(1.0, 1022));
  revised::x02mdc6(gxmin, gxmax, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(gxmax, x02rmdc(gamma_max_code));
}

TEST(LaterRevision, LargestExactInteger) {
  // The plain case at once; from a precision far below the machine's, the bisection finds the
  // same integer (binary64: 2^53 - 1, binary32: 2^24 - 1), without a warning.
  struct Row {
    double eps;
    double nbig, epsr;
    const char* source;
  };
  // In the first and third rows the results equal 2/eps - 1 and eps/2. For eps = 2^-60 that would
  // be 2^61 - 1, which needs 61 bits and is not a binary64 number, so the answer falls back to
  // 2^53 - 1 and epsr to 2^-53.
  const Row rows[] = {
      {std::ldexp(1.0, -52), 9007199254740991.0, std::ldexp(1.0, -53), "DBL_EPSILON"},
      {std::ldexp(1.0, -60), 9007199254740991.0, std::ldexp(1.0, -53), "2^-60: bisection"},
      {std::ldexp(1.0, -30), 2147483647.0, std::ldexp(1.0, -31), "2^-30: 2^31 - 1 is exact"},
  };
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    for (const Row& row : rows) {
      double epsr = 0, nbig = 0;
      x02mdc7(row.eps, 2, epsr, nbig);
      EXPECT_EQ(nbig, row.nbig) << row.source;
      EXPECT_EQ(epsr, row.epsr) << row.source;
    }
    float epsr = 0, nbig = 0;
    x02mdcs7(std::ldexp(1.0f, -23), 2, epsr, nbig);
    EXPECT_EQ(nbig, 16777215.0f);
    EXPECT_EQ(epsr, std::ldexp(1.0f, -24));
    // 2^41 - 1 does not fit the 24 bits of a float, so the search must come down to the same
    // integer as the call before.
    x02mdcs7(std::ldexp(1.0f, -40), 2, epsr, nbig);
    EXPECT_EQ(nbig, 16777215.0f);
  }
  EXPECT_EQ(out.str(), "");
}

TEST(LaterRevision, LaunderingForcedStores) {
  struct Row {
    double a, b, sum, quotient, product;
  };
  // The first row has rounded sums and products, the second a sum that loses the small term
  // altogether, and the third is exact in all three operations.
  const Row rows[] = {
      {0.1, 0.2, 0.30000000000000004, 0.5, 0.020000000000000004},
      {1.0, 1e-16, 1.0, 1e16, 1e-16},
      {-7.5, 3.0, -4.5, -2.5, -22.5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(a01dum(row.a), row.a);
    EXPECT_EQ(revised::a01bop1(revised::a01sum2, row.a, row.b), row.sum) << row.a;
    EXPECT_EQ(a01div2(row.a, row.b), row.quotient) << row.a;
    EXPECT_EQ(a01mul2(row.a, row.b), row.product) << row.a;
  }
  // NaN is unequal even to itself, so EXPECT_EQ could not confirm that it passes through.
  EXPECT_TRUE(std::isnan(a01dum(std::nan(""))));
  EXPECT_EQ(a01dum(-std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(a01dums(2.5f), 2.5f);
  EXPECT_EQ(revised::a01bops1(revised::a01sums2, 16777216.0f, 1.0f), 16777216.0f);
  EXPECT_EQ(a01divs2(1.0f, 3.0f), 1.0f / 3.0f);
  // The exact product of 3 and the float 0.1f is about 0.3000000045, and the nearest float is
  // 0.3f. In double precision 3 * 0.1 would not equal 0.3.
  EXPECT_EQ(a01muls2(3.0f, 0.1f), 0.3f);
  // Outside the band b - eps .. b + eps, inclusive ends inside.
  EXPECT_TRUE(a01aneba(1.0, 2.0, 0.5));
  // 1.5 is exactly b - eps, and all three numbers are exact in binary, so this really tests the
  // inclusive end.
  EXPECT_FALSE(a01aneba(1.5, 2.0, 0.5));
  EXPECT_TRUE(a01aneba(2.6, 2.0, 0.5));
  // NaN gets the same answer as a value inside the band, so false does not prove that a and b are
  // close.
  EXPECT_FALSE(a01aneba(std::nan(""), 2.0, 0.5));  // a value that is not a number
  // With eps = 0 the band shrinks to the single point b, which still counts as inside.
  EXPECT_FALSE(a01aneba_s(2.0f, 2.0f, 0.0f));
  EXPECT_TRUE(a01aneba_s(2.1f, 2.0f, 0.05f));
}

TEST(LaterRevision, WrongCodes) {
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    // 12 and 0 are the nearest codes outside the wider range of the later revision, which accepts
    // the codes 10 and 11. The fallback values are those of the first routines, but the messages
    // now state the permitted range.
    EXPECT_EQ(revised::x02rmdc(12), std::ldexp(1.0, -52));
    EXPECT_EQ(revised::x02rmdc(0), std::ldexp(1.0, -52));
    EXPECT_EQ(revised::x02rmdcs(12), std::ldexp(1.0f, -23));
    EXPECT_EQ(revised::x02imdc(11), 0);
    EXPECT_EQ(revised::x02imdcs(19), 0);
  }
  EXPECT_EQ(out.str(),
            " X02RMDC --E- Wrong argument value, must be [1-11].\n"
            " X02RMDC --E- Wrong argument value, must be [1-11].\n"
            " X02RMDCS -E- Wrong argument value, must be [1-11].\n"
            " X02IMDC --E- Wrong argument (must be from 1 to 18)\n"
            " X02IMDCS -E- Wrong argument (must be from 1 to 18)\n");
}

}  // namespace
}  // namespace pelmo
