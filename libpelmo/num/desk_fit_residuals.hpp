// The residual adapter nl2res that the programs hand to nl2sno: it turns the solver's
// nine-argument residual routine into the programs' own four-argument model function (the
// desk's userfv, bodyfit's calcr), accepts every parameter vector and keeps the iteration count
// in the fit-control block. The desk's detector-response fit reaches its userfv through it.
#pragma once

#include <functional>

#include "num/nl2sol.hpp"

namespace pelmo {

// A program's own residual routine (P, X, N, R): fills r(1..n) at x(1..p).
using FitModelFunction = std::function<void(int p, const double* x, int n, double* r)>;

// The residual routine for nl2sno around a program's model function: nf = 1 (every point can
// be evaluated), iterCount = IV(31) when iterTrace is non-zero (else 0), then model(p, x, n, r);
// the user arrays and routine pass through unread.
NlResidualRoutine nl2res(FitModelFunction model);

// The desk's model function userfv(P, X, N, R): fills r(1..n) with the residuals of the chosen
// model at x(1..p). The desk installs its own with set_desk_model_function before a fit.
using DeskModelFunction = void (*)(int p, const double* x, int n, double* r);

// Installs the model function the residual routine calls (nullptr: none, the residuals are 0);
// returns the one installed before.
DeskModelFunction set_desk_model_function(DeskModelFunction userfv);

// The desk's residual routine (CALCR of nl2sno): nl2res around the installed model function.
void desk_fit_residuals(int n, int p, const double* x, int& nf, double* r, int* uiparm,
                        double* urparm, NlUserRoutine ufparm, const int* iv);

}  // namespace pelmo
