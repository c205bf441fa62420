// Stark and Parker's Bounded-Variable Least-Squares method, step by step as they publish it, with
// a tolerance from the machine precision, statuses instead of stops and a leading dimension of
// the matrix; f04qr is the Householder solver of each unconstrained sub-problem.
//
// istate: entries 1..nbound are the variables held at a bound (+j upper, -j lower), entries
// nbound+1..n the free list (the most recently freed first), istate(n+1) = nbound on return.
#include "num/bounded_least_squares.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "num/dense.hpp"              // for f01norm2, the column norms
#include "num/dot_product.hpp"        // for f01dot1, the reflections' inner products
#include "num/machine_constants.hpp"  // for x02rmdc, the relative precision
#include "sys/messages.hpp"           // for i05mes

namespace pelmo {

namespace {

constexpr const char* message_dimensions = "F04BVLLS -E- Check dimensions.";
constexpr const char* message_iterations =
    "F04BVLLS -E- Fails to converge. Exit on iteration count.";
constexpr const char* message_bounds = "F04BVLLS -E- Inconsistent bounds on X.";
constexpr const char* message_no_free = "F04BVLLS -E- No free variables - check input bounds.";
constexpr const char* message_start =
    "F04BVLLS -E- Too many active variables in starting solution!";
constexpr const char* message_too_many = "F04BVLLS -E- Too many free variables.";

// The relative precision, asked once per process.
double bvls_precision() {
  static const double eps = x02rmdc(2);
  return eps;
}

// Column-major views with 1-based indices.
struct Matrix {
  double* data;
  int ld;
  double& operator()(int i, int j) const { return data[(i - 1) + static_cast<long>(j - 1) * ld]; }
};
struct ConstMatrix {
  const double* data;
  int ld;
  double operator()(int i, int j) const { return data[(i - 1) + static_cast<long>(j - 1) * ld]; }
};

// One run of the method: the state of the active sets and the stored residual.
class BvlsRun {
 public:
  BvlsRun(int key, int mdim, int m, int n, const double* a, const double* b, const double* bl,
          const double* bu, double* x, double* w, double* act, double* zz, int* istate)
      : key_(key), m_(m), n_(n), mm_(std::min(m, n)), a_{a, mdim}, b_(b), bl_(bl - 1),
        bu_(bu - 1), x_(x - 1), w_(w - 1), act_{act, mdim}, zz_(zz - 1), istate_(istate - 1) {}

  // Runs steps 2..10; returns the status.
  int solve(int& loopa);

 private:
  // Adds (sign +1) or removes (sign -1) value times column j of A in the stored residual.
  void shift_residual(int j, double value, double sign) {
    for (int i = 1; i <= m_; ++i) act_(i, mm_ + 1) += sign * value * a_(i, j);
  }
  // Residual, objective and negative gradient at x (step 3); returns the misfit.
  double residual_and_gradient();
  // The bound variable whose bound hurts most (position in istate), or 0 (step 4).
  int worst_bound_position() const;
  // Moves the free variable at istate position pos to the bound set at the given bound.
  void bind(int pos, bool upper);

  int key_, m_, n_, mm_;
  ConstMatrix a_;
  const double* b_;
  const double *bl_, *bu_;
  double *x_, *w_;
  Matrix act_;
  double* zz_;
  int* istate_;
  int nbound_ = 0;
};

double BvlsRun::residual_and_gradient() {
  double obj = 0.0;
  for (int j = 1; j <= n_; ++j) w_[j] = 0.0;
  for (int i = 1; i <= m_; ++i) {
    double r = b_[i - 1];
    for (int j = 1; j <= n_; ++j) r -= a_(i, j) * x_[j];
    act_(i, mm_ + 1) = r;
    obj += r * r;
    for (int j = 1; j <= n_; ++j) w_[j] += a_(i, j) * r;
  }
  return std::sqrt(obj);
}

int BvlsRun::worst_bound_position() const {
  int worst = 0;
  double worst_badness = 0.0;
  for (int p = 1; p <= nbound_; ++p) {
    const int j = std::abs(istate_[p]);
    const double badness = istate_[p] > 0 ? w_[j] : -w_[j];
    if (badness < worst_badness) {
      worst_badness = badness;
      worst = p;
    }
  }
  return worst;
}

void BvlsRun::bind(int pos, bool upper) {
  const int j = istate_[pos];
  x_[j] = upper ? bu_[j] : bl_[j];
  shift_residual(j, x_[j], -1.0);
  ++nbound_;
  istate_[pos] = istate_[nbound_];
  istate_[nbound_] = upper ? j : -j;
}

int BvlsRun::solve(int& loopa) {
  // Step 2: the initial sets and the tolerance.
  if (key_ == 0) {
    for (int j = 1; j <= n_; ++j) istate_[j] = -j;
    nbound_ = n_;
  } else {
    nbound_ = istate_[n_ + 1];
  }
  if (n_ - nbound_ > mm_) {
    i05mes(message_start);
    return bvls_too_many_active_at_start;
  }
  for (int p = 1; p <= nbound_; ++p) {
    const int j = std::abs(istate_[p]);
    x_[j] = istate_[p] > 0 ? bu_[j] : bl_[j];
  }
  for (int p = nbound_ + 1; p <= n_; ++p) {
    const int j = istate_[p];
    x_[j] = 0.5 * (bl_[j] + bu_[j]);
  }
  double bnorm = 0.0;
  for (int i = 0; i < m_; ++i) bnorm += b_[i] * b_[i];
  const double tolerance = bvls_precision() * std::sqrt(bnorm);
  loopa = 1;
  bool warm_first_pass = key_ != 0;
  int remembered = 0;  // the variable that set the step fraction of step 8

  for (;;) {
    // Step 3.
    const double misfit = residual_and_gradient();
    auto finish = [&] {
      w_[1] = misfit;
      istate_[n_ + 1] = nbound_;
      return bvls_solved;
    };
    if (misfit <= tolerance || (loopa > 1 && nbound_ == 0)) return finish();
    for (int p = nbound_ + 1; p <= n_; ++p) shift_residual(istate_[p], x_[istate_[p]], 1.0);

    int freed = 0;            // variable freed by step 5 and not yet tested by step 7
    bool freed_from_lower = false;
    bool need_free = !warm_first_pass;
    warm_first_pass = false;
    bool pass_done = false;
    while (!pass_done) {
      if (need_free) {
        // Steps 4 and 5.
        int pos = 0;
        for (;;) {
          pos = worst_bound_position();
          if (pos == 0) return finish();
          const int j = std::abs(istate_[pos]);
          if (j != remembered) break;
          w_[j] = 0.0;
        }
        const int j = std::abs(istate_[pos]);
        freed_from_lower = istate_[pos] < 0;
        shift_residual(j, x_[j], 1.0);
        istate_[pos] = istate_[nbound_];
        istate_[nbound_] = j;
        --nbound_;
        freed = j;
        if (n_ - nbound_ > mm_) {
          i05mes(message_too_many);
          return bvls_too_many_free;
        }
      }
      need_free = false;
      // Step 6: free columns in reverse free-list order and a copy of the residual.
      const int k = n_ - nbound_;
      double resq = 0.0;
      if (k > 0) {
        for (int p = 1; p <= k; ++p) {
          const int j = istate_[nbound_ + p];
          for (int i = 1; i <= m_; ++i) act_(i, k + 1 - p) = a_(i, j);
        }
        for (int i = 1; i <= m_; ++i) act_(i, mm_ + 2) = act_(i, mm_ + 1);
        int qr_status = 0;
        f04qr(act_.ld, m_, k, act_.data, &act_(1, mm_ + 2), zz_ + 1, resq, qr_status);
      }
      // Step 7: a rank-deficient sub-problem or a freed variable that moves the wrong way.
      if (k > 0) {
        const int first = istate_[nbound_ + 1];
        const bool wrong_way =
            freed != 0 && (freed_from_lower ? zz_[k] < bl_[freed] : zz_[k] > bu_[freed]);
        if (resq < 0.0 || wrong_way) {
          // Without a variable from step 5 (a warm start or a later sub-problem) the most
          // recently freed one goes back, to its nearer bound, so that the loop cannot repeat.
          const int j = freed != 0 ? freed : first;
          const bool upper = freed != 0 ? !freed_from_lower
                                        : bu_[j] - x_[j] < x_[j] - bl_[j];
          // Undo the free contribution of x(j) before binding it at its bound.
          shift_residual(j, x_[j], -1.0);
          x_[j] = upper ? bu_[j] : bl_[j];
          shift_residual(j, x_[j], 1.0);
          bind(nbound_ + 1, upper);
          w_[j] = 0.0;
          freed = 0;
          need_free = true;
          continue;
        }
        if (freed != 0) remembered = 0;
      }
      freed = 0;
      // Step 8: feasibility of the sub-problem's solution.
      int first_bad = 0;
      for (int p = 1; p <= k && first_bad == 0; ++p) {
        const int j = istate_[nbound_ + p];
        const double z = zz_[k + 1 - p];
        if (z < bl_[j] || z > bu_[j]) first_bad = p;
      }
      if (first_bad == 0) {
        for (int p = 1; p <= k; ++p) x_[istate_[nbound_ + p]] = zz_[k + 1 - p];
        pass_done = true;
        break;
      }
      double alpha = 2.0;
      int direction = 0;
      for (int p = first_bad; p <= k; ++p) {
        const int j = istate_[nbound_ + p];
        const double z = zz_[k + 1 - p];
        double fraction = alpha;
        if (z > bu_[j]) fraction = (bu_[j] - x_[j]) / (z - x_[j]);
        if (z < bl_[j]) fraction = (bl_[j] - x_[j]) / (z - x_[j]);
        if (fraction < alpha) {
          alpha = fraction;
          remembered = j;
          direction = z > bl_[j] ? 1 : -1;
        }
      }
      for (int p = 1; p <= k; ++p) {
        const int j = istate_[nbound_ + p];
        x_[j] += alpha * (zz_[k + 1 - p] - x_[j]);
      }
      // Step 9: variables that reached a bound leave the free list.
      for (int p = nbound_ + 1; p <= n_;) {
        const int j = istate_[p];
        const bool at_upper = bu_[j] - x_[j] <= 0.0 || (j == remembered && direction == 1);
        const bool at_lower = x_[j] - bl_[j] <= 0.0 || (j == remembered && direction == -1);
        if (at_upper || at_lower) {
          bind(p, at_upper);
          p = std::max(p, nbound_ + 1);
        } else {
          ++p;
        }
      }
      if (nbound_ == n_) pass_done = true;
    }
    // Step 10.
    ++loopa;
    if (loopa > 3 * n_) {
      i05mes(message_iterations);
      istate_[n_ + 1] = nbound_;
      return bvls_no_convergence;
    }
  }
}

}  // namespace

void f04bvlls(int key, int mdim, int m, int n, const double* a, const double* b, const double* bl,
              const double* bu, double* x, double* w, double* act, double* zz, int* istate,
              int& loopa, int& ifail) {
  loopa = 0;
  ifail = bvls_solved;
  if (m <= 0 || n <= 0 || mdim < m) {
    i05mes(message_dimensions);
    ifail = bvls_bad_dimensions;
    return;
  }
  double widest = 0.0;
  for (int j = 0; j < n; ++j) {
    if (bl[j] > bu[j]) {
      i05mes(message_bounds);
      ifail = bvls_inconsistent_bounds;
      return;
    }
    widest = std::max(widest, bu[j] - bl[j]);
  }
  if (widest == 0.0) {
    i05mes(message_no_free);
    ifail = bvls_no_free_variables;
    return;
  }
  BvlsRun run(key, mdim, m, n, a, b, bl, bu, x, w, act, zz, istate);
  ifail = run.solve(loopa);
}

void f04qr(int mdim, int m, int k, double* a, double* b, double* x, double& resq, int& ifail) {
  if (m < k) {
    resq = -2.0;
    ifail = -2;
    return;
  }
  Matrix q{a, mdim};
  auto singular = [&] {
    resq = -1.0;
    ifail = -1;
  };
  for (int j = 1; j <= k; ++j) {
    const int length = m - j + 1;
    const double norm = f01norm2(std::span<const double>(&q(j, j), length), length);
    if (norm == 0.0) return singular();
    const double qv = q(j, j) < 0.0 ? norm : -norm;
    const double u = q(j, j) - qv;
    q(j, j) = qv;
    const double scale = std::abs(qv * u);
    const int below = m - j;
    for (int c = j + 1; c <= k; ++c) {
      const double factor =
          (u * q(j, c) + (below > 0 ? f01dot1(&q(j + 1, c), &q(j + 1, j), below) : 0.0)) / scale;
      for (int i = j + 1; i <= m; ++i) q(i, c) -= factor * q(i, j);
      q(j, c) -= factor * u;
    }
    const double factor =
        (u * b[j - 1] + (below > 0 ? f01dot1(&b[j], &q(j + 1, j), below) : 0.0)) / scale;
    for (int i = j + 1; i <= m; ++i) b[i - 1] -= factor * q(i, j);
    b[j - 1] -= factor * u;
  }
  for (int i = k; i >= 1; --i) {
    if (q(i, i) == 0.0) return singular();
    double sum = b[i - 1];
    for (int c = i + 1; c <= k; ++c) sum -= q(i, c) * x[c - 1];
    x[i - 1] = sum / q(i, i);
  }
  resq = 0.0;
  for (int i = k + 1; i <= m; ++i) resq += b[i - 1] * b[i - 1];
  ifail = 0;
}

}  // namespace pelmo
