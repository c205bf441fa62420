// The NL2SOL nonlinear least-squares package: the fit-control block the programs set before a
// fit, the positions of the IV and V entries the library sets, reads or prints, the work-array
// sizes, the defaults routine dfault and the package's machine constants rmdcon and imdcon.
#pragma once

#include <cstdint>

namespace pelmo {

// The fit-control block: four fields dfault reads, and the two of the residual routines.
struct NlControl {
  std::int32_t maxIter = 150;   // iteration limit (the published package's default)
  std::int32_t outLevel = 1;    // 0 silent, < 0 short and > 0 long summary lines
  double fdStep = 0.0;          // relative forward-difference step; 0 until filled
  double stepBound = 1.0;       // initial bound on the scaled step (published default)
  std::int32_t iterTrace = 0;   // non-zero: the residual routine records the iteration count
  std::int32_t iterCount = 0;   // iteration count at the last residual evaluation
};

// The process's control block; its fdStep starts as the published default, the square root of
// the machine precision (rmdcon code 4).
NlControl& nl_control();

// Positions (1-based) of the IV entries with a published role.
namespace nl_iv {
inline constexpr int status = 1, too_big = 2, model = 5, nfcall = 6, nfgcal = 7;
inline constexpr int covprt = 14, covreq = 15, dtype = 16, mxfcal = 17, mxiter = 18;
inline constexpr int outlev = 19, parprt = 20, prunit = 21, solprt = 22, statpr = 23;
inline constexpr int x0prt = 24, inits = 25, covmat = 26, d = 27, g = 28, ngcall = 30;
inline constexpr int niter = 31;
inline constexpr int j = 33, r = 50;
// Our own: evaluations spent on the covariance, report state, sizes at the first check,
// the covariance outcome, the model sequence of the last iteration, the column pivots.
inline constexpr int nfcov = 40, ngcov = 41, last_printed = 42, summary_calls = 43;
inline constexpr int saved_n = 44, saved_nn = 45, saved_p = 46, checked = 47, x0_printed = 48;
inline constexpr int header_printed = 49, cov_state = 51, model_path = 52, pivot = 61;
}  // namespace nl_iv

// Positions (1-based) of the V entries: the step and function values the report prints and the
// named parameters 19..45.
namespace nl_v {
inline constexpr int dgnorm = 1, dstnrm = 2, dst0 = 3, gtstep = 4, stppar = 5, nreduc = 6;
inline constexpr int preduc = 7, radius = 8, f = 10, fdif = 11, f0 = 13, radfac = 16;
inline constexpr int reldx = 17;
inline constexpr int epslon = 19, phmnfc = 20, phmxfc = 21, decfac = 22, incfac = 23;
inline constexpr int rdfcmn = 24, rdfcmx = 25, tuner1 = 26, tuner2 = 27, tuner3 = 28;
inline constexpr int tuner4 = 29, tuner5 = 30, afctol = 31, rfctol = 32, xctol = 33;
inline constexpr int xftol = 34, lmax0 = 35, dltfdj = 36, d0init = 37, dinit = 38;
inline constexpr int jtinit = 39, dltfdc = 40, dfac = 41, rlimit = 42, cosmin = 43;
inline constexpr int delta0 = 44, fuzz = 45;
// Our own: the other model's predicted reduction and the covariance scale.
inline constexpr int other_preduc = 46, cov_scale = 47;
// First entry of the package's work vectors.
inline constexpr int work = 94;
}  // namespace nl_v

// Return codes in IV(1).
namespace nl_status {
inline constexpr int x_convergence = 3, relative_function = 4, x_and_relative = 5;
inline constexpr int absolute_function = 6, singular = 7, false_convergence = 8;
inline constexpr int evaluation_limit = 9, iteration_limit = 10, interrupted = 11;
inline constexpr int defaults_set = 12, first_point_rejected = 13, bad_assess = 14;
inline constexpr int no_jacobian = 15, bad_sizes = 16, sizes_changed = 17, bad_inits = 18;
inline constexpr int bad_iv1 = 50, bad_jtol = 87;
}  // namespace nl_status

// Outcome of the covariance computation, IV(cov_state).
inline constexpr int nl_cov_not_computed = 0, nl_cov_computed = 1, nl_cov_indefinite = 2;
inline constexpr int nl_cov_oversize = 3;

// Least lengths of IV and V for n residuals and p parameters.
inline int nl2sol_iv_length(int p) { return 60 + p; }
inline int nl2sol_v_length(int n, int p) { return 93 + n * p + 3 * n + p * (3 * p + 33) / 2; }

// The warning of dfault when the step bound is too small.
inline constexpr const char* step_bound_warning =
    " DFAULT ---W- stepBound .LT. 1.0e-5, corrected.";

// Fills the defaults of IV and V from the control block and sets IV(1) = 12; corrects a step
// bound below 1e-5 with a warning on unit 6, writing the corrected value back into the block.
void dfault(int* iv, double* v);
// Defaults of IV and V as dfault sets them, without the warning and the write-back.
void nl2sol_defaults(int* iv, double* v, const NlControl& control);

// Machine constants of the package: 1 tiny, 2 sqrt(tiny*1.001), 3 eps, 4 sqrt(eps*0.999),
// 5 sqrt(big*0.999), 6 big; another code gives tiny.
double rmdcon(int k);
// Integer constants: i1mach codes 2, 3 and 1 for k = 1, 2, 3 (the output unit first).
int imdcon(int k);

}  // namespace pelmo
