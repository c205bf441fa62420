// NNLS of Lawson and Hanson, chapter 23, with the accept test of the suite: a column enters the
// positive set when ||A(1..P, j)|| eps < 0.01 |A(P+1, j)| after its reflection (in place of the
// book's DIFF test) and its new coefficient comes out positive.
#include "num/nonnegative_least_squares.hpp"

#include <algorithm>
#include <cmath>

#include "num/machine_constants.hpp"  // for x02rmdc, the relative precision
#include "sys/messages.hpp"           // for i05mes

namespace pelmo {

namespace {

constexpr const char* wrong_dimensions = "F04NNLS1 -E- Wrong dimensions.";
constexpr const char* iteration_limit = "F04NNLS1 -E- Exit on iteration count.";
// The book's FACTOR of the accept test.
constexpr double accept_factor = 0.01;

double machine_epsilon() {
  static const double eps = x02rmdc(2);
  return eps;
}

// One run of the algorithm over the caller's arrays, 1-based accessors as in the book.
class NnlsRun {
 public:
  NnlsRun(double* a, int mda, int m, int n, double* b, double* x, int* index, double* w, double* zz)
      : a_(a), mda_(mda), m_(m), n_(n), b_(b), x_(x), index_(index), w_(w), zz_(zz) {}

  // Runs to the end; returns the code and leaves p and rnorm.
  int solve(int& p, double& rnorm);

 private:
  double& a(int i, int j) { return a_[(i - 1) + static_cast<long>(j - 1) * mda_]; }
  double* column(int j) { return &a(1, j); }
  double& b(int i) { return b_[i - 1]; }
  double& x(int j) { return x_[j - 1]; }
  int& index(int k) { return index_[k - 1]; }
  double& w(int j) { return w_[j - 1]; }
  double& zz(int i) { return zz_[i - 1]; }

  void compute_dual();
  bool try_enter(int j);
  void enter(int iz, int j);
  void solve_triangular();
  void drop_from_positive_set(int jj);

  double* a_;
  int mda_, m_, n_;
  double* b_;
  double* x_;
  int* index_;
  double* w_;
  double* zz_;
  int iz1_ = 1, iz2_ = 0, nsetp_ = 0, npp1_ = 1;
  double up_ = 0.0;
};

void NnlsRun::compute_dual() {
  for (int iz = iz1_; iz <= iz2_; ++iz) {
    const int j = index(iz);
    double sum = 0.0;
    for (int l = npp1_; l <= m_; ++l) sum += a(l, j) * b(l);
    w(j) = sum;
  }
}

// Reflects column j at the pivot P+1 and tests it; on refusal the pivot element is restored.
bool NnlsRun::try_enter(int j) {
  const double saved = a(npp1_, j);
  detail::householder_h12(1, npp1_, npp1_ + 1, m_, column(j), 1, up_, nullptr, 1, 1, 0);
  double unorm = 0.0;
  for (int l = 1; l <= nsetp_; ++l) unorm += a(l, j) * a(l, j);
  unorm = std::sqrt(unorm);
  if (unorm * machine_epsilon() < accept_factor * std::abs(a(npp1_, j))) {
    for (int l = 1; l <= m_; ++l) zz(l) = b(l);
    detail::householder_h12(2, npp1_, npp1_ + 1, m_, column(j), 1, up_, zz_, 1, 1, 1);
    if (zz(npp1_) / a(npp1_, j) > 0.0) return true;
  }
  a(npp1_, j) = saved;
  w(j) = 0.0;
  return false;
}

void NnlsRun::enter(int iz, int j) {
  for (int l = 1; l <= m_; ++l) b(l) = zz(l);
  index(iz) = index(iz1_);
  index(iz1_) = j;
  ++iz1_;
  nsetp_ = npp1_;
  ++npp1_;
  for (int jz = iz1_; jz <= iz2_; ++jz) {
    detail::householder_h12(2, nsetp_, npp1_, m_, column(j), 1, up_, column(index(jz)), 1, mda_, 1);
  }
  for (int l = npp1_; l <= m_; ++l) a(l, j) = 0.0;
  w(j) = 0.0;
}

// Back substitution of the positive set's triangle into zz (which holds Q b on entry).
void NnlsRun::solve_triangular() {
  int jj = 0;
  for (int l = 1; l <= nsetp_; ++l) {
    const int ip = nsetp_ + 1 - l;
    if (l != 1) {
      for (int ii = 1; ii <= ip; ++ii) zz(ii) -= a(ii, jj) * zz(ip + 1);
    }
    jj = index(ip);
    zz(ip) /= a(ip, jj);
  }
}

// Moves the variable at position jj of the positive set to the zero set and restores the
// triangle by Givens rotations of the later columns.
void NnlsRun::drop_from_positive_set(int jj) {
  const int i = index(jj);
  x(i) = 0.0;
  for (int j = jj + 1; j <= nsetp_; ++j) {
    const int ii = index(j);
    index(j - 1) = ii;
    double c = 0.0, s = 0.0;
    detail::givens_g1(a(j - 1, ii), a(j, ii), c, s, a(j - 1, ii));
    a(j, ii) = 0.0;
    for (int l = 1; l <= n_; ++l) {
      if (l == ii) continue;
      const double temp = a(j - 1, l);
      a(j - 1, l) = c * temp + s * a(j, l);
      a(j, l) = -s * temp + c * a(j, l);
    }
    const double temp = b(j - 1);
    b(j - 1) = c * temp + s * b(j);
    b(j) = -s * temp + c * b(j);
  }
  npp1_ = nsetp_;
  --nsetp_;
  --iz1_;
  index(iz1_) = i;
}

int NnlsRun::solve(int& p, double& rnorm) {
  int code = nnls_solved;
  const int iteration_limit_count = 3 * n_;
  int iterations = 0;
  for (int j = 1; j <= n_; ++j) {
    x(j) = 0.0;
    index(j) = j;
  }
  iz2_ = n_;
  bool stop = false;
  while (!stop && iz1_ <= iz2_ && nsetp_ < m_) {
    compute_dual();
    // The zero-set variable with the largest dual value that passes the accept test.
    int entered = 0;
    while (true) {
      double wmax = 0.0;
      int izmax = 0;
      for (int iz = iz1_; iz <= iz2_; ++iz) {
        if (w(index(iz)) > wmax) {
          wmax = w(index(iz));
          izmax = iz;
        }
      }
      if (wmax <= 0.0) break;
      if (try_enter(index(izmax))) {
        entered = izmax;
        break;
      }
    }
    if (entered == 0) break;
    enter(entered, index(entered));
    solve_triangular();
    // Inner loop: back along the segment towards the new solution until it is feasible.
    while (true) {
      if (++iterations > iteration_limit_count) {
        i05mes(iteration_limit);
        code = nnls_iteration_limit;
        stop = true;
        break;
      }
      double alpha = 2.0;
      int jj = 0;
      for (int ip = 1; ip <= nsetp_; ++ip) {
        const int l = index(ip);
        if (zz(ip) <= 0.0) {
          const double t = -x(l) / (zz(ip) - x(l));
          if (alpha > t) {
            alpha = t;
            jj = ip;
          }
        }
      }
      if (alpha == 2.0) {
        for (int ip = 1; ip <= nsetp_; ++ip) x(index(ip)) = zz(ip);
        break;
      }
      for (int ip = 1; ip <= nsetp_; ++ip) {
        const int l = index(ip);
        x(l) += alpha * (zz(ip) - x(l));
      }
      drop_from_positive_set(jj);
      // Rounding can leave further coefficients of the positive set at or below zero.
      for (int k = 1; k <= nsetp_;) {
        if (x(index(k)) <= 0.0) {
          drop_from_positive_set(k);
          k = 1;
        } else {
          ++k;
        }
      }
      for (int i = 1; i <= m_; ++i) zz(i) = b(i);
      solve_triangular();
    }
  }
  double sum = 0.0;
  if (npp1_ <= m_) {
    for (int i = npp1_; i <= m_; ++i) sum += b(i) * b(i);
  } else {
    for (int j = 1; j <= n_; ++j) w(j) = 0.0;
  }
  rnorm = std::sqrt(sum);
  p = nsetp_;
  return code;
}

}  // namespace

namespace detail {

void householder_h12(int mode, int pivot, int l1, int m, double* u, int u_stride, double& up,
                     double* c, int element_stride, int vector_stride, int ncv) {
  if (pivot <= 0 || pivot >= l1 || l1 > m) return;
  auto ue = [&](int i) -> double& { return u[static_cast<long>(i - 1) * u_stride]; };
  double cl = std::abs(ue(pivot));
  if (mode == 1) {
    for (int j = l1; j <= m; ++j) cl = std::max(std::abs(ue(j)), cl);
    if (cl <= 0.0) return;
    const double clinv = 1.0 / cl;
    double sm = (ue(pivot) * clinv) * (ue(pivot) * clinv);
    for (int j = l1; j <= m; ++j) sm += (ue(j) * clinv) * (ue(j) * clinv);
    cl *= std::sqrt(sm);
    if (ue(pivot) > 0.0) cl = -cl;
    up = ue(pivot) - cl;
    ue(pivot) = cl;
  } else if (cl <= 0.0) {
    return;
  }
  if (ncv <= 0) return;
  double bb = up * ue(pivot);
  if (bb >= 0.0) return;
  bb = 1.0 / bb;
  for (int v = 0; v < ncv; ++v) {
    double* cv = c + static_cast<long>(v) * vector_stride;
    auto ce = [&](int i) -> double& { return cv[static_cast<long>(i - 1) * element_stride]; };
    double sm = ce(pivot) * up;
    for (int i = l1; i <= m; ++i) sm += ce(i) * ue(i);
    if (sm == 0.0) continue;
    sm *= bb;
    ce(pivot) += sm * up;
    for (int i = l1; i <= m; ++i) ce(i) += sm * ue(i);
  }
}

void givens_g1(double a, double b, double& c, double& s, double& sigma) {
  if (std::abs(a) > std::abs(b)) {
    const double xr = b / a;
    const double yr = std::sqrt(1.0 + xr * xr);
    c = std::copysign(1.0 / yr, a);
    s = c * xr;
    sigma = std::abs(a) * yr;
  } else if (b != 0.0) {
    const double xr = a / b;
    const double yr = std::sqrt(1.0 + xr * xr);
    s = std::copysign(1.0 / yr, b);
    c = s * xr;
    sigma = std::abs(b) * yr;
  } else {
    sigma = 0.0;
    c = 0.0;
    s = 1.0;
  }
}

}  // namespace detail

void f04nnls1(double* a, int mda, int m, int n, double* b, double* x, double& rnorm, int* index,
              int& p, double* w, double* zz, int& code) {
  code = nnls_solved;
  if (m < 1 || n < 1 || mda < m) {
    i05mes(wrong_dimensions);
    code = nnls_bad_dimensions;
    return;
  }
  NnlsRun run(a, mda, m, n, b, x, index, w, zz);
  code = run.solve(p, rnorm);
}

}  // namespace pelmo
