// Trust-region steps of NL2SOL. The Levenberg-Marquardt step follows Moré's safeguarded
// iteration for mu (Moré 1978), each trial solving [R; sqrt(mu) D P] z ~ [Q^T r; 0] by Givens
// rotations on a copy of R; the augmented step follows the Moré-Hebden iteration with
// Gershgorin bounds on mu and an approximate null vector for the nearly singular case.
#include "num/nl2sol_steps.hpp"

#include <algorithm>
#include <cmath>

#include "num/nl2sol_control.hpp"  // for rmdcon
#include "num/nl2sol_linear.hpp"

namespace pelmo::detail {

namespace {

// Upper triangle by columns in packed storage, element (i, k) with i <= k.
inline int upper(int i, int k) { return packed(k, i); }

// Solves [W; sqrt(mu) dd] z ~ [qtb; 0] in place: W (upper, packed) and qtb are overwritten by
// the rotated triangle and right-hand side, z receives the solution (zero beyond a zero pivot).
void rotate_and_solve(int p, double* w, const double* dd, double mu, double* qtb, double* z,
                      double* extra) {
  const double root = std::sqrt(mu);
  for (int j = 1; j <= p; ++j) {
    if (dd[j - 1] == 0.0 || root == 0.0) continue;
    for (int k = j; k <= p; ++k) extra[k - 1] = 0.0;
    extra[j - 1] = root * dd[j - 1];
    double qtbpj = 0.0;
    for (int k = j; k <= p; ++k) {
      if (extra[k - 1] == 0.0) continue;
      double& diag = w[upper(k, k)];
      double c, s;
      if (std::abs(diag) < std::abs(extra[k - 1])) {
        const double cotan = diag / extra[k - 1];
        s = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
        c = s * cotan;
      } else {
        const double tan = extra[k - 1] / diag;
        c = 0.5 / std::sqrt(0.25 + 0.25 * tan * tan);
        s = c * tan;
      }
      diag = c * diag + s * extra[k - 1];
      const double t = c * qtb[k - 1] + s * qtbpj;
      qtbpj = -s * qtb[k - 1] + c * qtbpj;
      qtb[k - 1] = t;
      for (int i = k + 1; i <= p; ++i) {
        const double u = c * w[upper(k, i)] + s * extra[i - 1];
        extra[i - 1] = -s * w[upper(k, i)] + c * extra[i - 1];
        w[upper(k, i)] = u;
      }
    }
  }
  int rank = p;
  const double largest = std::abs(w[upper(1, 1)]);
  for (int j = 1; j <= p; ++j)
    if (rank == p && std::abs(w[upper(j, j)]) <= 100.0 * rmdcon(3) * largest) rank = j - 1;
  for (int j = p; j >= 1; --j) {
    if (j > rank) {
      z[j - 1] = 0.0;
      continue;
    }
    double sum = qtb[j - 1];
    for (int i = j + 1; i <= rank; ++i) sum -= w[upper(j, i)] * z[i - 1];
    z[j - 1] = sum / w[upper(j, j)];
  }
}

}  // namespace

void jtj_packed(int p, const double* l, const int* pivot, double* h) {
  for (int a = 1; a <= p; ++a) {
    for (int b = 1; b <= a; ++b) {
      double sum = 0.0;
      for (int k = 1; k <= b; ++k) sum += l[packed(a, k)] * l[packed(b, k)];
      const int i = std::max(pivot[a - 1], pivot[b - 1]);
      const int j = std::min(pivot[a - 1], pivot[b - 1]);
      h[packed(i, j)] = sum;
    }
  }
}

namespace {

// Scaled Hessian D^-1 (J^T J + S) D^-1 + mu I into a packed lower triangle.
void scaled_hessian(int p, const double* l, const int* pivot, const double* s, const double* d,
                    double mu, double* h) {
  jtj_packed(p, l, pivot, h);
  for (int i = 1; i <= p; ++i) {
    for (int j = 1; j <= i; ++j) {
      h[packed(i, j)] = (h[packed(i, j)] + s[packed(i, j)]) / (d[i - 1] * d[j - 1]);
    }
    h[packed(i, i)] += mu;
  }
}

}  // namespace

double gauss_newton_curvature(int p, const double* l, const int* pivot, const double* step,
                              double* work) {
  double* z = work;
  double* rz = work + p;
  for (int j = 1; j <= p; ++j) z[j - 1] = step[pivot[j - 1] - 1];
  for (int i = 1; i <= p; ++i) {
    double sum = 0.0;
    for (int k = i; k <= p; ++k) sum += l[packed(k, i)] * z[k - 1];
    rz[i - 1] = sum;
  }
  const double norm = v2norm(p, rz);
  return 0.5 * norm * norm;
}

double augmented_reduction(int p, const double* l, const int* pivot, const double* s,
                           const double* g, const double* step, double* work) {
  const double gn = gauss_newton_curvature(p, l, pivot, step, work);
  slvmul(p, work, s, step);
  return -dotprd(p, g, step) - gn - 0.5 * dotprd(p, step, work);
}

NlStep lmstep(int p, const double* l, const int* pivot, const double* d, const double* qtr,
              double radius, double phmnfc, double phmxfc, double* step, double* tri_work,
              double* work) {
  const int tri = p * (p + 1) / 2;
  double* w = tri_work;
  double* z = work;
  double* dd = z + p;
  double* qtb = dd + p;
  double* extra = qtb + p;
  double* wa = extra + p;
  const double dwarf = rmdcon(1);
  NlStep result;
  for (int j = 1; j <= p; ++j) dd[j - 1] = d[pivot[j - 1] - 1];
  auto solve = [&](double mu) {
    vcopy(tri, w, l);
    vcopy(p, qtb, qtr);
    rotate_and_solve(p, w, dd, mu, qtb, z, extra);
    for (int j = 0; j < p; ++j) wa[j] = dd[j] * z[j];
    return v2norm(p, wa);
  };
  auto finish = [&](double mu, double dxnorm) {
    // z solves R z ~ Q^T r, so the step is -P z.
    for (int j = 1; j <= p; ++j) step[pivot[j - 1] - 1] = -z[j - 1];
    // Predicted reduction ||qtr||^2/2 - ||qtr - R z||^2/2 of the Gauss-Newton model.
    double before = 0.0, after = 0.0;
    for (int i = 1; i <= p; ++i) {
      double rz = 0.0;
      for (int k = i; k <= p; ++k) rz -= l[packed(k, i)] * z[k - 1];
      before += qtr[i - 1] * qtr[i - 1];
      after += (qtr[i - 1] + rz) * (qtr[i - 1] + rz);
    }
    result.stppar = mu;
    result.dstnrm = dxnorm;
    result.preduc = 0.5 * (before - after);
    return result;
  };

  // The Gauss-Newton (mu = 0) step and the full Newton reduction when R is of full rank.
  double dxnorm = solve(0.0);
  bool full_rank = true;
  const double largest = std::abs(l[packed(1, 1)]);
  for (int j = 1; j <= p; ++j)
    if (std::abs(l[packed(j, j)]) <= 100.0 * rmdcon(3) * largest) full_rank = false;
  if (full_rank) result.nreduc = 0.5 * dotprd(p, qtr, qtr);
  double fp = dxnorm - radius;
  if (fp <= phmxfc * radius) return finish(0.0, dxnorm);

  // Bounds on mu (Moré): the lower from the Newton step of phi at 0, the upper from the
  // scaled gradient.
  double lower = 0.0;
  if (full_rank && dxnorm > 0.0) {
    // l holds R^T, so livmul solves R^T u = D^2 z / ||D z||.
    for (int j = 0; j < p; ++j) extra[j] = dd[j] * (wa[j] / dxnorm);
    livmul(p, extra, l, extra);
    const double t = v2norm(p, extra);
    lower = (fp / radius) / (t * t);
  }
  for (int j = 1; j <= p; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= j; ++i) sum += l[packed(j, i)] * qtr[i - 1];
    extra[j - 1] = sum / dd[j - 1];
  }
  const double gnorm = v2norm(p, extra);
  double upper_bound = gnorm / radius;
  if (upper_bound == 0.0) upper_bound = dwarf / std::min(radius, 0.1);
  double mu = std::clamp(gnorm / std::max(dxnorm, dwarf), lower, upper_bound);
  if (mu == 0.0) mu = gnorm / std::max(dxnorm, dwarf);
  for (int iteration = 1; iteration <= 10; ++iteration) {
    if (mu == 0.0) mu = std::max(dwarf, 0.001 * upper_bound);
    const double previous_fp = fp;
    dxnorm = solve(mu);
    fp = dxnorm - radius;
    if ((fp >= phmnfc * radius && fp <= phmxfc * radius) ||
        (lower == 0.0 && fp <= previous_fp && previous_fp < 0.0) || iteration == 10) {
      break;
    }
    // Newton correction of mu from the rotated triangle: solve S^T u = D^2 z / ||D z||.
    for (int j = 0; j < p; ++j) extra[j] = dd[j] * (wa[j] / dxnorm);
    for (int j = 1; j <= p; ++j) {
      extra[j - 1] /= w[upper(j, j)];
      for (int i = j + 1; i <= p; ++i) extra[i - 1] -= w[upper(j, i)] * extra[j - 1];
    }
    const double t = v2norm(p, extra);
    const double correction = (fp / radius) / (t * t);
    if (fp > 0.0) lower = std::max(lower, mu);
    if (fp < 0.0) upper_bound = std::min(upper_bound, mu);
    mu = std::max(lower, mu + correction);
  }
  return finish(mu, dxnorm);
}

NlStep gqtstp(int p, const double* l, const int* pivot, const double* s, const double* d,
              const double* g, double radius, double phmnfc, double phmxfc, double epslon,
              double* step, double* tri_work, double* work) {
  double* factor = tri_work;
  double* gs = work;  // D^-1 g
  double* ss = gs + p;      // scaled step
  double* u = ss + p;
  double* z = u + p;
  double* y = z + p;
  NlStep result;
  for (int i = 0; i < p; ++i) gs[i] = g[i] / d[i];
  const double gnorm = v2norm(p, gs);
  auto finish = [&](double mu) {
    for (int i = 0; i < p; ++i) step[i] = ss[i] / d[i];
    result.stppar = mu;
    result.dstnrm = v2norm(p, ss);
    result.preduc = augmented_reduction(p, l, pivot, s, g, step, u);
    return result;
  };
  if (gnorm == 0.0) {
    vscopy(p, ss, 0.0);
    result.nreduc = 0.0;
    return finish(0.0);
  }
  // Gershgorin bounds on the eigenvalues of the scaled Hessian.
  scaled_hessian(p, l, pivot, s, d, 0.0, factor);
  double hnorm = 0.0, min_diag = INFINITY;
  for (int i = 1; i <= p; ++i) {
    double row = 0.0;
    for (int k = 1; k <= p; ++k) row += std::abs(factor[packed(std::max(i, k), std::min(i, k))]);
    hnorm = std::max(hnorm, row);
    min_diag = std::min(min_diag, factor[packed(i, i)]);
  }
  double lower = std::max({0.0, -min_diag, gnorm / radius - hnorm});
  double upper_bound = gnorm / radius + hnorm;
  // Solves with mu; false when D^-1 H D^-1 + mu I is not positive definite.
  auto solve = [&](double mu) {
    scaled_hessian(p, l, pivot, s, d, mu, factor);
    if (lsqrt(p, factor, factor) != 0) return false;
    livmul(p, u, factor, gs);
    litvmu(p, ss, factor, u);
    for (int i = 0; i < p; ++i) ss[i] = -ss[i];
    return true;
  };
  if (solve(0.0)) {
    const double un = v2norm(p, u);
    result.nreduc = 0.5 * un * un;
    if (v2norm(p, ss) <= (1.0 + phmxfc) * radius) return finish(0.0);
  }
  double mu = lower;
  bool have_step = false;
  double best_mu = 0.0;
  // The package caps the Moré-Hebden iterations at KA + 50; each step here starts afresh
  // (KA = 0), so at most 50.
  for (int iteration = 0; iteration < 50; ++iteration) {
    if (mu <= lower || mu >= upper_bound)
      mu = std::max(std::sqrt(lower * upper_bound), lower + 0.001 * (upper_bound - lower));
    if (!solve(mu)) {
      lower = mu;
      continue;
    }
    have_step = true;
    best_mu = mu;
    const double sn = v2norm(p, ss);
    if (sn >= (1.0 + phmnfc) * radius && sn <= (1.0 + phmxfc) * radius) return finish(mu);
    if (sn < radius) {
      upper_bound = mu;
      // Nearly singular case: move along an approximate null vector z of the factor to the
      // boundary when that costs little of the model's reduction.
      const double sigma = lsvmin(p, factor, z, y);
      const double zs = dotprd(p, z, ss);
      const double gap = radius * radius - sn * sn;
      const double tau = gap / (zs + std::copysign(std::sqrt(zs * zs + gap), zs));
      // s^T (H + mu I) s = -s^T g for the solution s, plus mu radius^2 (Moré and Sorensen).
      const double model_size = -dotprd(p, ss, gs) + mu * radius * radius;
      if (tau * tau * sigma * sigma <= epslon * model_size) {
        for (int i = 0; i < p; ++i) ss[i] += tau * z[i];
        return finish(mu);
      }
      lower = std::max(lower, mu - sigma * sigma);
    } else {
      lower = mu;
    }
    // Newton step on 1/||s(mu)|| - 1/radius.
    livmul(p, u, factor, ss);
    const double un = v2norm(p, u);
    mu += (sn / un) * (sn / un) * ((sn - radius) / radius);
    if (upper_bound - lower <= 1e-12 * upper_bound) break;
  }
  if (!have_step || !solve(best_mu)) {
    // No positive definite shift found: the steepest-descent step to the boundary.
    for (int i = 0; i < p; ++i) ss[i] = -gs[i] * (radius / gnorm);
    return finish(upper_bound);
  }
  const double sn = v2norm(p, ss);
  if (sn > radius)
    for (int i = 0; i < p; ++i) ss[i] *= radius / sn;
  return finish(best_mu);
}

}  // namespace pelmo::detail
