// Machine constants found at run time by probing the arithmetic (the LAPACK machine-parameter
// scheme, the Gamma-range search of SLATEC's DGAMLM, the PORT routines D1MACH and I1MACH) and
// cached for the process; also the forced-store arithmetic the probes run on and a robust
// integer part. The later revision that the Windows builds of atomscat and neutscat carry
// (namespace revised) adds codes 10 and 11, the largest exact integer and laundering forced
// stores, and rewords its messages.
#pragma once

namespace pelmo {

// Codes of x02rmdc / x02rmdcs.
inline constexpr int rounding_precision_code = 1;
inline constexpr int precision_code = 2;
inline constexpr int smallest_normalized_code = 3;
inline constexpr int largest_number_code = 4;
inline constexpr int safe_large_code = 5;
inline constexpr int gamma_min_code = 6;
inline constexpr int gamma_max_code = 7;
inline constexpr int ln_safe_large_code = 8;
inline constexpr int log10_safe_large_code = 9;
// Codes of the later revision only.
inline constexpr int largest_exact_integer_code = 10;
inline constexpr int largest_x_log_x_code = 11;

// Double-precision constant by code 1 to 9 (1 rounding precision, 2 eps, 3 smallest normalized,
// 4 largest, 5 safe large value, 6 and 7 the Gamma argument range, 8 and 9 ln and log10 of code
// 5); another code prints "X02RMDC --E- Wrong action code." and returns code 2.
double x02rmdc(int code);
// The same codes in single precision ("X02RMDCS -E- Wrong action code." for a wrong code).
float x02rmdcs(int code);
// Integer constant by code 1 to 10, 12 to 18 of double precision (1 base, 2 digits, 3 exponent
// bits, 4 decimal digits, 5 and 6 exponent range, 7 to 10 truncated ln and log10 of the limits,
// 12 to 15 integer limits, 16 to 18 factorial limits); another code prints
// "X02IMDC --E- Wrong argument value." and returns 0.
int x02imdc(int code);
// The same codes for single precision.
int x02imdcs(int code);

// Precision eps, smallest normalized number, largest number, safe large value and reliable
// decimal digits, probed on the first call and cached.
void x02mdc1(double& eps, double& rmin, double& rmax, double& rsafe, int& ndig);
// Base, mantissa digits, rounding (not chopping) and IEEE-style rounding; probed once, cached.
void x02mdc2(int& base, int& digits, bool& rnd, bool& ieee1);
// Minimum exponent, smallest normalized number and gradual underflow found, for base and digits.
void x02mdc3(int& emin, double& rmin, bool& ieee, int base, int digits);
// The exponent at which repeated division of start by base can no longer be undone.
void x02mdc4(int& emin, double start, int base);
// Maximum exponent (one less than LAPACK's), largest number and exponent bits.
void x02mdc5(int& emax, double& rmax, int& expbits, int base, int digits, int emin, bool ieee);
// Argument range of the Gamma function; ifail 0 (a failure to converge stops the program).
void x02mdc6(double& gxmin, double& gxmax, int& ifail);

// Single-precision twin of x02mdc1.
void x02mdcs1(float& eps, float& rmin, float& rmax, float& rsafe, int& ndig);
// Single-precision twin of x02mdc2.
void x02mdcs2(int& base, int& digits, bool& rnd, bool& ieee1);
// Single-precision twin of x02mdc3.
void x02mdcs3(int& emin, float& rmin, bool& ieee, int base, int digits);
// Single-precision twin of x02mdc4.
void x02mdcs4(int& emin, float start, int base);
// Single-precision twin of x02mdc5.
void x02mdcs5(int& emax, float& rmax, int& expbits, int base, int digits, int emin, bool ieee);
// Single-precision twin of x02mdc6.
void x02mdcs6(float& gxmin, float& gxmax, int& ifail);

// The largest integral real nbig with nbig + 1 exact (2^53 - 1 on IEEE double) and the rounding
// precision epsr = 1/(1 + nbig), for the precision eps and the base; warns of denormalized or
// strange roundoff, and stops after its message on an arithmetic whose bisection stalls.
void x02mdc7(double eps, int base, double& epsr, double& nbig);
// Single-precision twin of x02mdc7 (2^24 - 1 on IEEE single).
void x02mdcs7(float eps, int base, float& epsr, float& nbig);

// A two-argument real function, as a01bop1 calls it.
using RealOperation = double (*)(double, double);
// A two-argument single-precision function, as a01bops1 calls it.
using FloatOperation = float (*)(float, float);
// a + b, computed out of line and stored, so that the sum is rounded to double precision.
double a01sum2(double a, double b);
// a + b rounded to single precision and stored.
float a01sums2(float a, float b);
// Calls f(a, b) out of line and stores its result in a double before returning it.
double a01bop1(RealOperation f, double a, double b);
// Calls f(a, b) out of line and stores its result in a float before returning it.
float a01bops1(FloatOperation f, float a, float b);

// x unchanged, laundered through remainders, an out-of-line call and stored copies, so that no
// optimiser carries a value of higher precision past it.
double a01dum(double x);
// Single-precision twin of a01dum.
float a01dums(float x);
// The empty routine a01dum passes x and |mod(x, 2)| to.
void a01dum_a(double x, double remainder);
// The empty routine a01dums passes x and |mod(x, 2)| to.
void a01dums_a(float x, float remainder);
// a / b of the laundered operands, stored in double precision.
double a01div2(double a, double b);
// a * b of the laundered operands, stored in double precision.
double a01mul2(double a, double b);
// a / b of the laundered operands, stored in single precision.
float a01divs2(float a, float b);
// a * b of the laundered operands, stored in single precision.
float a01muls2(float a, float b);
// True when a lies outside b - eps .. b + eps.
bool a01aneba(double a, double b, double eps);
// Single-precision twin of a01aneba.
bool a01aneba_s(float a, float b, float eps);

// Integer part of x robust against representation error (2.9999999999999996 gives 3); ifail
// -1 when x is too large for its integer part to matter (the result is then trunc(x)).
double a01dint(double x, int& ifail);

// The PORT constants D1MACH(1..8): smallest and largest number, the two precisions, log10 of
// the base, and the largest number twice and its negative; a code out of range stops.
double d1mach(int code);
// The PORT constants I1MACH(1..16) (units, integer and real limits); a code out of range stops.
int i1mach(int code);

// The later revision. Its values agree with the first revision's where both have a code; it
// differs in its messages and in stopping where the first revision carries on.
namespace revised {

// Double-precision constant by code 1 to 11: codes 1 to 9 as x02rmdc, code 1 from x02mdc7,
// 10 the largest exact integer of x02mdc7, 11 the root of x(ln x - 1) = 0.99·rmax; another code
// prints "X02RMDC --E- Wrong argument value, must be [1-11]." and returns code 2.
double x02rmdc(int code);
// The same codes in single precision ("X02RMDCS -E- Wrong argument value, must be [1-11].").
float x02rmdcs(int code);
// Integer constant by the codes of x02imdc; another code prints
// "X02IMDC --E- Wrong argument (must be from 1 to 18)" and returns 0.
int x02imdc(int code);
// The same codes for single precision ("X02IMDCS -E- Wrong argument (must be from 1 to 18)").
int x02imdcs(int code);
// As x02mdc1; a safe large value that still underflows after 64 halvings stops the program.
void x02mdc1(double& eps, double& rmin, double& rmax, double& rsafe, int& ndig);
// Single-precision twin of the revised x02mdc1.
void x02mdcs1(float& eps, float& rmin, float& rmax, float& rsafe, int& ndig);
// As x02mdc6; a failure writes its two-line message and stops with " ARITHMETIC FATAL ERROR".
void x02mdc6(double& gxmin, double& gxmax, int& ifail);
// Single-precision twin of the revised x02mdc6.
void x02mdcs6(float& gxmin, float& gxmax, int& ifail);
// a01dum(a) + a01dum(b), stored in double precision.
double a01sum2(double a, double b);
// a01dums(a) + a01dums(b), stored in single precision.
float a01sums2(float a, float b);
// Calls f(a, b) out of line and keeps its result in a static cell before returning it.
double a01bop1(RealOperation f, double a, double b);
// Single-precision twin of the revised a01bop1.
float a01bops1(FloatOperation f, float a, float b);

}  // namespace revised

}  // namespace pelmo
