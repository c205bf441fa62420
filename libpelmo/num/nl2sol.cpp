// The NL2SOL iteration (Dennis, Gay and Welsch 1981) with a forward-difference Jacobian.
//
// Each iteration takes a trust-region step on one of two models of f = ||r||^2 / 2: the
// Gauss-Newton model (J^T J) by a Levenberg-Marquardt step, or the model augmented by a secant
// approximation S of the second-order term (J^T J + S) by a Moré-Hebden step. When a step is
// rejected, or predicts the reduction badly, and the other model would have predicted the
// actual reduction better, the iteration switches models (and, for a rejected step, retries
// at once from the same point: the model code "G-S" or "S-G" of the report).
//
// What each test decides (tolerances are V entries):
// - absolute function convergence (6): f <= AFCTOL; the residuals are zero to working
//   precision, whatever the step.
// - relative function convergence (4): the current model predicts that even its full Newton
//   step would lower f by at most RFCTOL * f, and the last step's actual reduction agreed with
//   its prediction (at most FUZZ times it): no better f is reachable.
// - X-convergence (3): the last step was the full Newton step (no trust-region restriction),
//   its prediction was trusted as above, and it changed x by a relative distance RELDX <= XCTOL.
//   Both tests at once give 5.
// - singular convergence (7): the model has no Newton step (J^T J or J^T J + S singular or
//   indefinite) and no step of scaled length <= LMAX0 is predicted to lower f by more than
//   RFCTOL * f: the minimum is not isolated.
// - false convergence (8): a rejected step shrank below RELDX <= XFTOL without any test above
//   holding; the residuals are probably discontinuous or the tolerances too tight.
// The limits on evaluations (9) and iterations (10) end the run with the best x so far.
#include "num/nl2sol.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "num/nl2sol_linear.hpp"
#include "num/nl2sol_report.hpp"
#include "num/nl2sol_steps.hpp"

namespace pelmo {

namespace {

using namespace detail;

constexpr int gauss_newton = 1, augmented = 2;

class Nl2solRun {
 public:
  Nl2solRun(int n, int p, double* x, const NlResidualRoutine& calcr, int* iv, double* v,
            int* uiparm, double* urparm, NlUserRoutine ufparm)
      : n_(n), p_(p), x_(x), calcr_(calcr), iv_(iv), v_(v), uiparm_(uiparm), urparm_(urparm),
        ufparm_(ufparm) {}
  void run();

 private:
  int& IV(int k) { return iv_[k - 1]; }
  double& V(int k) { return v_[k - 1]; }
  void lay_out();
  // Residuals at x into r; false when the routine rejects x.
  bool residuals(double* r, int nf);
  double half_square(const double* r) const;
  // Forward-difference Jacobian at x; false when a column cannot be formed.
  bool jacobian();
  void update_scale();
  NlStep compute_step(int model, double radius);
  // The covariance at the end, as IV(15) asks for it.
  void covariance();
  void finish(int code);

  int n_, p_;
  double* x_;
  const NlResidualRoutine& calcr_;
  int* iv_;
  double* v_;
  int* uiparm_;
  double* urparm_;
  NlUserRoutine ufparm_;
  double *d_, *r_, *j_, *s_, *h_, *l_, *jtol_, *d0_, *g_, *step_, *x0_, *g0_, *lag_, *w_;
  double *qtr_, *r0_, *rd_;
  int* pivot_;
  bool first_scale_ = true;
};

void Nl2solRun::lay_out() {
  const int tri = p_ * (p_ + 1) / 2;
  const int d1 = 94 + 2 * n_ + p_ * (3 * p_ + 31) / 2;
  IV(nl_iv::d) = d1;
  IV(nl_iv::r) = d1 + p_;
  IV(nl_iv::j) = d1 + p_ + n_;
  d_ = v_ + d1 - 1;
  r_ = d_ + p_;
  j_ = r_ + n_;
  double* work = v_ + nl_v::work - 1;
  s_ = work;
  h_ = s_ + tri;
  l_ = h_ + tri;
  jtol_ = l_ + tri;
  d0_ = jtol_ + p_;
  g_ = d0_ + p_;
  step_ = g_ + p_;
  x0_ = step_ + p_;
  g0_ = x0_ + p_;
  lag_ = g0_ + p_;
  w_ = lag_ + p_;  // seven work vectors; the last holds the diagonal of R
  rd_ = w_ + 6 * p_;
  qtr_ = w_ + 7 * p_;
  r0_ = qtr_ + n_;
  IV(nl_iv::g) = static_cast<int>(g_ - v_) + 1;
  pivot_ = iv_ + nl_iv::pivot - 1;
}

bool Nl2solRun::residuals(double* r, int nf) {
  int flag = nf;
  calcr_(n_, p_, x_, flag, r, uiparm_, urparm_, ufparm_, iv_);
  return flag > 0;
}

double Nl2solRun::half_square(const double* r) const {
  // Formed only above sqrt(tiny), so that an exact fit gives 0 without underflow.
  const double norm = v2norm(n_, r);
  return norm > rmdcon(2) ? 0.5 * norm * norm : 0.0;
}

bool Nl2solRun::jacobian() {
  static const double hlim = 1000.0 * rmdcon(3);
  IV(nl_iv::status) = 2;
  for (int k = 0; k < p_; ++k) {
    const double xk = x_[k];
    double h = V(nl_v::dltfdj) * (std::abs(xk) + 1.0);
    double* column = j_ + static_cast<long>(k) * n_;
    for (;;) {
      x_[k] = xk + h;
      if (residuals(column, IV(nl_iv::nfgcal))) break;
      h = -h / 2.0;
      if (std::abs(h) < hlim) {
        x_[k] = xk;
        return false;
      }
    }
    x_[k] = xk;
    const double inverse = 1.0 / h;
    for (int i = 0; i < n_; ++i) column[i] = (column[i] - r_[i]) * inverse;
  }
  return true;
}

void Nl2solRun::update_scale() {
  if (IV(nl_iv::dtype) <= 0) return;
  for (int k = 0; k < p_; ++k) {
    const double column = v2norm(n_, j_ + static_cast<long>(k) * n_);
    double t = first_scale_ ? column : std::max(column, V(nl_v::dfac) * d_[k]);
    if (t < jtol_[k]) t = std::max(jtol_[k], d0_[k]);
    d_[k] = t;
  }
  first_scale_ = false;
}

NlStep Nl2solRun::compute_step(int model, double radius) {
  if (model == gauss_newton) {
    return lmstep(p_, l_, pivot_, d_, qtr_, radius, V(nl_v::phmnfc), V(nl_v::phmxfc), step_, h_,
                  w_);
  }
  return gqtstp(p_, l_, pivot_, s_, d_, g_, radius, V(nl_v::phmnfc), V(nl_v::phmxfc),
                V(nl_v::epslon), step_, h_, w_);
}

// Inverse of the matrix whose Cholesky factor is in factor, scaled, into a packed triangle.
void packed_inverse(int p, const double* factor, double scale, double* out, double* e,
                    double* u) {
  for (int c = 1; c <= p; ++c) {
    vscopy(p, e, 0.0);
    e[c - 1] = 1.0;
    livmul(p, u, factor, e);
    litvmu(p, e, factor, u);
    for (int i = c; i <= p; ++i) out[packed(i, c)] = scale * e[i - 1];
  }
}

void Nl2solRun::covariance() {
  const int kind = std::abs(IV(nl_iv::covreq));
  IV(nl_iv::covmat) = 0;
  IV(nl_iv::cov_state) = nl_cov_not_computed;
  if (n_ <= p_) return;
  const double f = V(nl_v::f);
  const double scale = 2.0 * f / (n_ - p_);
  V(nl_v::cov_scale) = scale;
  double* e = w_ + 3 * p_;
  double* u = w_ + 4 * p_;
  if (kind >= 3) {
    jtj_packed(p_, l_, pivot_, s_);
    if (lsqrt(p_, s_, s_) != 0) {
      IV(nl_iv::cov_state) = nl_cov_indefinite;
      return;
    }
    packed_inverse(p_, s_, scale, h_, e, u);
    IV(nl_iv::covmat) = static_cast<int>(h_ - v_) + 1;
    IV(nl_iv::cov_state) = nl_cov_computed;
    return;
  }
  // The Hessian of f by second differences of f, steps DLTFDC * max(|x|, 1/d).
  double* fi = w_;
  double* hs = w_ + p_;
  bool rejected = false;
  auto value = [&] {
    ++IV(nl_iv::nfcall);
    ++IV(nl_iv::nfcov);
    IV(nl_iv::status) = 1;
    if (!residuals(qtr_, IV(nl_iv::nfcall)) || !std::isfinite(v2norm(n_, qtr_))) {
      rejected = true;
      return 0.0;
    }
    return half_square(qtr_);
  };
  for (int i = 0; i < p_ && !rejected; ++i) {
    hs[i] = V(nl_v::dltfdc) * std::max(std::abs(x_[i]), 1.0 / d_[i]);
    const double xi = x_[i];
    x_[i] = xi + hs[i];
    fi[i] = value();
    x_[i] = xi - hs[i];
    const double fm = rejected ? 0.0 : value();
    x_[i] = xi;
    s_[packed(i + 1, i + 1)] = (fi[i] - 2.0 * f + fm) / (hs[i] * hs[i]);
  }
  for (int i = 1; i < p_ && !rejected; ++i) {
    for (int j = 0; j < i && !rejected; ++j) {
      const double xi = x_[i], xj = x_[j];
      x_[i] = xi + hs[i];
      x_[j] = xj + hs[j];
      const double fij = value();
      x_[i] = xi;
      x_[j] = xj;
      s_[packed(i + 1, j + 1)] = (fij - fi[i] - fi[j] + f) / (hs[i] * hs[j]);
    }
  }
  IV(nl_iv::status) = 2;
  if (rejected) {
    IV(nl_iv::cov_state) = nl_cov_oversize;
    return;
  }
  if (lsqrt(p_, s_, s_) != 0) {
    IV(nl_iv::cov_state) = nl_cov_indefinite;
    return;
  }
  if (kind == 2) {
    packed_inverse(p_, s_, scale, h_, e, u);
    IV(nl_iv::covmat) = static_cast<int>(h_ - v_) + 1;
    IV(nl_iv::cov_state) = nl_cov_computed;
    return;
  }
  // H^-1 (J^T J) H^-1: the inverse first, then each column through J^T J = P R^T R P^T.
  packed_inverse(p_, s_, 1.0, h_, e, u);
  double* z = w_;
  double* t = w_ + p_;
  for (int c = 1; c <= p_; ++c) {
    for (int i = 1; i <= p_; ++i)
      e[i - 1] = h_[packed(std::max(i, c), std::min(i, c))];
    for (int a = 1; a <= p_; ++a) z[a - 1] = e[pivot_[a - 1] - 1];
    for (int a = 1; a <= p_; ++a) {  // R z
      double sum = 0.0;
      for (int k = a; k <= p_; ++k) sum += l_[packed(k, a)] * z[k - 1];
      t[a - 1] = sum;
    }
    for (int a = 1; a <= p_; ++a) {  // R^T (R z), back to the unpivoted order
      double sum = 0.0;
      for (int k = 1; k <= a; ++k) sum += l_[packed(a, k)] * t[k - 1];
      u[pivot_[a - 1] - 1] = sum;
    }
    slvmul(p_, e, h_, u);
    for (int i = c; i <= p_; ++i) s_[packed(i, c)] = scale * e[i - 1];
  }
  IV(nl_iv::covmat) = static_cast<int>(s_ - v_) + 1;
  IV(nl_iv::cov_state) = nl_cov_computed;
}

void Nl2solRun::finish(int code) {
  IV(nl_iv::status) = code;
  if (code >= nl_status::x_convergence && code <= nl_status::absolute_function &&
      IV(nl_iv::covreq) != 0) {
    covariance();
    IV(nl_iv::status) = code;
  }
  itsmry(d_, iv_, p_, v_, x_);
}

void Nl2solRun::run() {
  lay_out();
  if (IV(nl_iv::status) == 0) dfault(iv_, v_);
  IV(nl_iv::covreq) = -std::abs(IV(nl_iv::covreq));
  if (IV(nl_iv::covprt) != 0 && IV(nl_iv::covreq) == 0) IV(nl_iv::covreq) = -1;
  if (V(nl_v::jtinit) > 0.0) vscopy(p_, jtol_, V(nl_v::jtinit));
  if (V(nl_v::d0init) > 0.0) vscopy(p_, d0_, V(nl_v::d0init));
  parchk(iv_, n_, n_, p_, v_);
  // A status 1..11 left from an earlier call restarts the fit from the current x with the
  // current settings (this entry does not resume an interrupted iteration).
  if (IV(nl_iv::status) >= 1 && IV(nl_iv::status) <= nl_status::interrupted)
    IV(nl_iv::status) = nl_status::defaults_set;
  if (IV(nl_iv::status) != nl_status::defaults_set) {
    itsmry(d_, iv_, p_, v_, x_);
    return;
  }
  IV(nl_iv::nfcall) = 1;
  IV(nl_iv::nfgcal) = 1;
  IV(nl_iv::ngcall) = 0;
  IV(nl_iv::niter) = 0;
  IV(nl_iv::nfcov) = 0;
  IV(nl_iv::ngcov) = 0;
  IV(nl_iv::covmat) = 0;
  IV(nl_iv::cov_state) = 0;
  IV(nl_iv::last_printed) = -1;
  IV(nl_iv::x0_printed) = 0;
  IV(nl_iv::header_printed) = 0;
  IV(nl_iv::model) = gauss_newton;
  IV(nl_iv::model_path) = gauss_newton;
  if (IV(nl_iv::dtype) > 0) {
    vscopy(p_, d_, 1.0);
  } else if (V(nl_v::dinit) > 0.0) {
    vscopy(p_, d_, V(nl_v::dinit));
  }
  if (IV(nl_iv::inits) == 0) vscopy(p_ * (p_ + 1) / 2, s_, 0.0);
  for (int k : {nl_v::dstnrm, nl_v::stppar, nl_v::nreduc, nl_v::preduc, nl_v::fdif,
                nl_v::reldx, nl_v::f0})
    V(k) = 0.0;

  IV(nl_iv::status) = 1;
  const bool first_ok = residuals(r_, IV(nl_iv::nfcall));
  if (!first_ok || !std::isfinite(v2norm(n_, r_))) return finish(nl_status::first_point_rejected);
  double f = half_square(r_);
  V(nl_v::f) = f;
  V(nl_v::f0) = f;
  IV(nl_iv::status) = nl_status::defaults_set;
  itsmry(d_, iv_, p_, v_, x_);

  double radius = V(nl_v::lmax0);
  int model = gauss_newton;
  bool have_lag = false;
  int pending = 0;
  for (;;) {
    // The Jacobian, gradient, secant update and QR factor at the accepted point.
    if (!jacobian()) return finish(nl_status::no_jacobian);
    ++IV(nl_iv::ngcall);
    for (int k = 0; k < p_; ++k) g_[k] = dotprd(n_, j_ + static_cast<long>(k) * n_, r_);
    if (have_lag) {
      double* y = w_;
      double* ysharp = w_ + p_;
      double* s = w_ + 2 * p_;
      for (int k = 0; k < p_; ++k) {
        y[k] = g_[k] - g0_[k];
        ysharp[k] = g_[k] - lag_[k];
        s[k] = x_[k] - x0_[k];
      }
      slupdt(p_, s_, V(nl_v::cosmin), s, y, ysharp, w_ + 3 * p_);
    }
    update_scale();
    qrfact(n_, p_, j_, rd_, pivot_, w_);
    qr_to_packed(n_, p_, j_, rd_, l_);
    vcopy(n_, qtr_, r_);
    qapply(n_, p_, j_, qtr_);
    V(nl_v::dgnorm) = 0.0;
    for (int k = 0; k < p_; ++k) V(nl_v::dgnorm) = std::hypot(V(nl_v::dgnorm), g_[k] / d_[k]);

    if (pending != 0) return finish(pending);
    if (f <= V(nl_v::afctol)) return finish(nl_status::absolute_function);
    if (IV(nl_iv::niter) >= IV(nl_iv::mxiter)) return finish(nl_status::iteration_limit);
    ++IV(nl_iv::niter);
    vcopy(p_, x0_, x_);
    vcopy(p_, g0_, g_);
    vcopy(n_, r0_, r_);
    const double f0 = f;
    const double tiny = rmdcon(1);
    const double rfc_threshold =
        f0 > tiny / V(nl_v::rfctol) ? V(nl_v::rfctol) * std::abs(f0) : 0.0;
    IV(nl_iv::model_path) = model;
    bool switched = false;

    // Trial steps from x0 until one is accepted or a test ends the run.
    for (;;) {
      const NlStep step = compute_step(model, radius);
      slvmul(p_, w_ + 5 * p_, s_, step_);
      const double curvature_s = 0.5 * dotprd(p_, step_, w_ + 5 * p_);
      const double other = model == gauss_newton ? step.preduc - curvature_s
                                                 : step.preduc + curvature_s;
      for (int k = 0; k < p_; ++k) x_[k] = x0_[k] + step_[k];
      const double reldx = reldst(p_, d_, x_, x0_);
      if (IV(nl_iv::nfcall) >= IV(nl_iv::mxfcal)) {
        vcopy(p_, x_, x0_);
        return finish(nl_status::evaluation_limit);
      }
      ++IV(nl_iv::nfcall);
      IV(nl_iv::status) = 1;
      const bool computable = residuals(r_, IV(nl_iv::nfcall)) && std::isfinite(v2norm(n_, r_));
      IV(nl_iv::too_big) = computable ? 0 : 1;
      const double f1 = computable ? half_square(r_) : f0;
      const double fdif = f0 - f1;
      const double threshold =
          step.preduc > tiny / V(nl_v::tuner2) ? V(nl_v::tuner2) * step.preduc : 0.0;
      const bool accepted = computable && fdif > threshold;
      const double ratio = step.preduc > 0.0 ? fdif / step.preduc : 0.0;
      bool switch_model = false;
      if (computable && !switched && (!accepted || ratio < V(nl_v::tuner1)) &&
          std::abs(other - fdif) < std::abs(step.preduc - fdif)) {
        switch_model = true;
      }
      V(nl_v::stppar) = step.stppar;
      V(nl_v::dstnrm) = step.dstnrm;
      V(nl_v::preduc) = step.preduc;
      V(nl_v::other_preduc) = other;
      V(nl_v::nreduc) = std::max(step.nreduc, 0.0);
      V(nl_v::reldx) = reldx;
      V(nl_v::f0) = f0;
      V(nl_v::fdif) = fdif;
      if (!accepted) {
        vcopy(p_, x_, x0_);
        vcopy(n_, r_, r0_);
        // No step can help when even the Newton step promises nothing: a rejected step is
        // then convergence at x0, not a reason to shrink the region.
        if (computable && step.nreduc >= 0.0 && step.nreduc <= rfc_threshold) {
          const bool newton = step.stppar == 0.0 && reldx <= V(nl_v::xctol);
          return finish(newton ? nl_status::x_and_relative : nl_status::relative_function);
        }
        if (switch_model) {
          model = augmented + gauss_newton - model;
          switched = true;
          IV(nl_iv::model_path) = IV(nl_iv::model_path) * 10 + model;
          continue;
        }
        if (reldx <= V(nl_v::xftol)) return finish(nl_status::false_convergence);
        // Shrink towards the minimiser of the quadratic through f0, the slope g.step and f1.
        double factor = V(nl_v::rdfcmn);
        if (computable) {
          const double gts = dotprd(p_, g_, step_);
          const double bend = f1 - f0 - gts;
          if (bend > 0.0) factor = std::clamp(-gts / (2.0 * bend), V(nl_v::rdfcmn),
                                              V(nl_v::decfac));
        }
        radius = factor * step.dstnrm;
        continue;
      }

      // Accepted: the new radius, the convergence tests, the lagged product J0^T r.
      f = f1;
      V(nl_v::f) = f;
      if (ratio < V(nl_v::tuner1)) {
        radius = V(nl_v::decfac) * step.dstnrm;
      } else if (ratio >= V(nl_v::tuner3)) {
        // Grow by INCFAC at least, but keep within RDFCMX step lengths of the step taken.
        radius = std::min(std::max(radius, V(nl_v::incfac) * step.dstnrm),
                          V(nl_v::rdfcmx) * step.dstnrm);
      }
      V(nl_v::radius) = radius;
      const bool trusted = fdif <= V(nl_v::fuzz) * step.preduc || fdif <= rfc_threshold;
      const bool rfc = trusted && step.nreduc >= 0.0 && step.nreduc <= rfc_threshold;
      const bool xc = trusted && step.stppar == 0.0 && reldx <= V(nl_v::xctol);
      if (f <= V(nl_v::afctol)) {
        pending = nl_status::absolute_function;
      } else if (rfc || xc) {
        pending = rfc && xc ? nl_status::x_and_relative
                            : rfc ? nl_status::relative_function : nl_status::x_convergence;
      } else if (trusted && step.nreduc < 0.0) {
        // The step of the largest allowed scaled length (the step bound).
        const NlStep longest = compute_step(model, V(nl_v::lmax0));
        if (longest.preduc <= rfc_threshold) pending = nl_status::singular;
        for (int k = 0; k < p_; ++k) step_[k] = x_[k] - x0_[k];
      }
      if (switch_model) model = augmented + gauss_newton - model;
      IV(nl_iv::model) = model;
      vcopy(n_, qtr_, r_);
      qapply(n_, p_, j_, qtr_);
      for (int j = 1; j <= p_; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= j; ++i) sum += l_[packed(j, i)] * qtr_[i - 1];
        lag_[pivot_[j - 1] - 1] = sum;
      }
      have_lag = true;
      IV(nl_iv::nfgcal) = IV(nl_iv::nfcall);
      IV(nl_iv::status) = 2;
      itsmry(d_, iv_, p_, v_, x_);
      break;
    }
  }
}

}  // namespace

void nl2sno(int n, int p, double* x, const NlResidualRoutine& calcr, int* iv, double* v,
            int* uiparm, double* urparm, NlUserRoutine ufparm) {
  Nl2solRun run(n, p, x, calcr, iv, v, uiparm, urparm, ufparm);
  run.run();
}

bool nlstub(int& idummy) {
  (void)idummy;
  return false;
}

const double* nl2sol_covariance(const int* iv, const double* v) {
  const int start = iv[nl_iv::covmat - 1];
  return start > 0 ? v + start - 1 : nullptr;
}

}  // namespace pelmo
