// NL2SOL, the adaptive nonlinear least-squares solver (Dennis, Gay and Welsch, ACM TOMS
// algorithm 573) through its forward-difference entry nl2sno: minimises half the sum of squares
// of n residuals in p parameters; all state lives in the caller's IV and V arrays.
#pragma once

#include <functional>

#include "num/nl2sol_control.hpp"

namespace pelmo {

// The routine a caller passes through to its residual routine untouched (UFPARM).
using NlUserRoutine = void (*)();

// The residual routine CALCR(N, P, X, NF, R, UIPARM, URPARM, UFPARM, IV): fills r(1..n) at
// x(1..p); setting nf <= 0 marks x as unacceptable; iv (read only) is the solver's IV array, so
// that the routine can read the iteration count IV(31).
using NlResidualRoutine =
    std::function<void(int n, int p, const double* x, int& nf, double* r, int* uiparm,
                       double* urparm, NlUserRoutine ufparm, const int* iv)>;

// Minimises 0.5 * sum r_i(x)^2 over x(1..p), x updated in place, with a forward-difference
// Jacobian. IV(1) = 0 on entry takes the defaults (dfault), 12 keeps values the caller set after
// dfault; on return IV(1) holds the status (nl_status). iv: nl2sol_iv_length(p) entries, v:
// nl2sol_v_length(n, p).
void nl2sno(int n, int p, double* x, const NlResidualRoutine& calcr, int* iv, double* v,
            int* uiparm = nullptr, double* urparm = nullptr, NlUserRoutine ufparm = nullptr);

// The interrupt test of the iteration: never interrupts, leaves its argument alone.
bool nlstub(int& idummy);

// The covariance matrix of the last fit as a packed lower triangle by rows (p(p+1)/2 entries),
// or nullptr when it was not computed.
const double* nl2sol_covariance(const int* iv, const double* v);

}  // namespace pelmo
