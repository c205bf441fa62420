// The incomplete Beta ratio I_x(p, q) (SLATEC DBETAI with the suite's limits and messages) and
// its inverse by the suite's own method: bisection for moderate parameters, otherwise Newton
// steps on ln x with a backward continued fraction, checked and if need be bisected again.
#pragma once

namespace pelmo {

// I_x(p, q); status -1 for x outside [0, 1], -2 for p <= 0 or q <= 0 (both give 0).
double s14bfri(double x, double p, double q, int& status);
// The x with I_x(a, b) = prob; status -1 prob outside [0, 1], -2 a or b <= 0 (both 0), 1 and 2
// for prob = 0 and 1 (x = 0 and 1), 3 when a second bisection did worse, 4 precision lost.
double s14ibeta(double prob, double a, double b, int& status);

}  // namespace pelmo
