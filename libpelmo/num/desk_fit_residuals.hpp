// The residual routine the curve desk passes to nl2sno for its detector-response fit: it adapts
// the solver's nine-argument form to the desk's model function userfv, accepts every parameter
// vector and keeps the iteration count in the fit-control block.
#pragma once

#include "num/nl2sol.hpp"

namespace pelmo {

// The desk's model function userfv(P, X, N, R): fills r(1..n) with the residuals of the chosen
// model at x(1..p). The desk installs its own with set_desk_model_function before a fit.
using DeskModelFunction = void (*)(int p, const double* x, int n, double* r);

// Installs the model function the residual routine calls (nullptr: none, the residuals are 0);
// returns the one installed before.
DeskModelFunction set_desk_model_function(DeskModelFunction userfv);

// The residual routine (CALCR of nl2sno): nf = 1, iterCount = IV(31) when iterTrace is non-zero
// (else 0), then userfv(p, x, n, r) through the installed model function.
void desk_fit_residuals(int n, int p, const double* x, int& nf, double* r, int* uiparm,
                        double* urparm, NlUserRoutine ufparm, const int* iv);

}  // namespace pelmo
