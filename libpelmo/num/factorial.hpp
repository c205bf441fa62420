// n! as a double from a table of 0! .. 170! (171! is beyond the largest finite double), built
// once by repeated multiplication, which is exact up to 22! and correctly rounded far beyond.
#pragma once

namespace pelmo {

// The largest n whose factorial is a finite double.
inline constexpr int largest_finite_factorial = 170;

// n! as a real; a negative n writes "S03FACT --W- Factorial of negative integer: [ " with the
// value, uses |n| and sets status 1 (else 0); n above 170 gives +infinity.
double s03fact(int n, int& status);

}  // namespace pelmo
