// The small linear-algebra kit inside the NL2SOL package: vector operations, packed symmetric
// and triangular matrices (lower triangle by rows), Cholesky factors, the Householder QR with
// column pivoting of the Jacobian and the secant update of the second-order term S.
#pragma once

namespace pelmo::detail {

// 0-based position of element (i, j), i >= j >= 1, of a packed lower triangle stored by rows
// (the same position holds element (j, i) of an upper triangle stored by columns).
inline int packed(int i, int j) { return i * (i - 1) / 2 + j - 1; }

// x . y over p entries.
double dotprd(int p, const double* x, const double* y);
// Euclidean norm, scaled against overflow and underflow.
double v2norm(int p, const double* x);
// Relative distance max|d(x - x0)| / max(d(|x| + |x0|)), 0 when the denominator is 0.
double reldst(int p, const double* d, const double* x, const double* x0);
// w = a x + y.
void vaxpy(int p, double* w, double a, const double* x, const double* y);
// y = x.
void vcopy(int p, double* y, const double* x);
// y = s in every entry.
void vscopy(int p, double* y, double s);

// Cholesky factor L L^T = A of a packed symmetric matrix (l and a may coincide); returns 0, or
// the row at which A was found not positive definite.
int lsqrt(int n, double* l, const double* a);
// Solves L x = y (x and y may coincide).
void livmul(int n, double* x, const double* l, const double* y);
// Solves L^T x = y (x and y may coincide).
void litvmu(int n, double* x, const double* l, const double* y);
// Estimate of the smallest singular value of L (0 when a diagonal element is 0): x receives the
// unit solution of L^T x = b for pseudo-random b, y = L^-1 x, the estimate 1/||y||.
double lsvmin(int p, const double* l, double* x, double* y);
// y = S x for a packed symmetric S.
void slvmul(int p, double* y, const double* s, const double* x);
// The sized secant update of S by the step, y = g - g0 and ysharp = g - J0^T r (Dennis, Gay and
// Welsch); no update when the cosine between step and y is below cosmin. work: 2p entries.
void slupdt(int p, double* s, double cosmin, const double* step, const double* y,
            const double* ysharp, double* work);

// Householder QR with column pivoting of the n x p matrix j (leading dimension n): R's strict
// upper part stays in j, its diagonal goes to rd, the reflections below; pivot receives the
// column order (1-based). work: 2p entries.
void qrfact(int n, int p, double* j, double* rd, int* pivot, double* work);
// Applies Q^T of qrfact to r(1..n).
void qapply(int n, int p, const double* j, double* r);
// Copies R of qrfact into a packed lower triangle by rows (that is, R^T).
void qr_to_packed(int n, int p, const double* j, const double* rd, double* l);

}  // namespace pelmo::detail
