// The two trust-region steps of the NL2SOL package: the Levenberg-Marquardt step on the
// Gauss-Newton model (Moré's parameter iteration on the pivoted QR factor) and the Moré-Hebden
// step on the model augmented by the secant term S (Cholesky factors of D^-1 H D^-1 + mu I).
#pragma once

namespace pelmo::detail {

// Outcome of one step computation.
struct NlStep {
  double stppar = 0.0;   // the Levenberg-Marquardt parameter mu (0 for the full Newton step)
  double dstnrm = 0.0;   // ||D step||
  double preduc = 0.0;   // reduction of f the model predicts for the step
  double nreduc = -1.0;  // reduction predicted for the full Newton step, -1 when there is none
};

// Levenberg-Marquardt step of the Gauss-Newton model with ||D step|| near radius: l holds R^T
// (packed) of the pivoted QR of J, pivot its column order, qtr the first p entries of Q^T r.
// The step is accepted when ||D step|| / radius - 1 lies in [phmnfc, phmxfc].
// tri: p(p+1)/2 entries of work, work: 5p.
NlStep lmstep(int p, const double* l, const int* pivot, const double* d, const double* qtr,
              double radius, double phmnfc, double phmxfc, double* step, double* tri,
              double* work);

// Moré-Hebden step of the augmented model H = J^T J + S (J^T J from the packed R^T and its
// pivots), gradient g, scale d; epslon is the tolerance of the nearly singular (hard) case.
// tri: p(p+1)/2 entries of work, work: 5p.
NlStep gqtstp(int p, const double* l, const int* pivot, const double* s, const double* d,
              const double* g, double radius, double phmnfc, double phmxfc, double epslon,
              double* step, double* tri, double* work);
// J^T J (unpivoted, packed) from the packed R^T and its pivots.
void jtj_packed(int p, const double* l, const int* pivot, double* out);

// Reduction predicted by the augmented model for a step: -g.step - (||R P^T step||^2 +
// step.S step) / 2; work: 2p entries.
double augmented_reduction(int p, const double* l, const int* pivot, const double* s,
                           const double* g, const double* step, double* work);
// ||R P^T step||^2 / 2, the Gauss-Newton curvature term along a step; work: 2p entries.
double gauss_newton_curvature(int p, const double* l, const int* pivot, const double* step,
                              double* work);

}  // namespace pelmo::detail
