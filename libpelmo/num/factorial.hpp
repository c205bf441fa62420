// n! as a double from a table of 0! .. T! built once by repeated multiplication (exact up to 22!
// and correctly rounded far beyond), T the largest argument the machine constants allow (170 in
// IEEE double, at most 256), and the Stirling series between T and that limit.
#pragma once

namespace pelmo {

// The most entries of the factorial table beyond 0!.
inline constexpr int factorial_table_limit = 256;

// n! as a real; a negative n writes "S03FACT --W- Factorial of negative integer: [ n! ]", uses
// |n| and sets status 1 (else 0); n above the largest factorial argument (170) writes
// "S03FACT --E- Factorial overflows for [ n! ]", sets status -1 and gives the safe large value.
double s03fact(int n, int& status);

}  // namespace pelmo
