// The printed side of NL2SOL: the iteration summary and final report (itsmry) and the check of
// IV and V with its list of nondefault values (parchk), in the published package's layouts.
#pragma once

namespace pelmo {

// Prints the iteration summary line, the status line and the final report on unit IV(21)
// according to IV(1); nothing at all when IV(21) = 0.
void itsmry(const double* d, int* iv, int p, const double* v, const double* x);

// Checks n, nn, p, IV and V before a fit (statuses 16, 17, 18, 19..45, 50, 87 and above in
// IV(1)) and, with IV(20), lists the values that differ from those of dfault.
void parchk(int* iv, int n, int nn, int p, double* v);

}  // namespace pelmo
