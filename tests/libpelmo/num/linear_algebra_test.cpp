// The dense and packed linear algebra checked by its identities: U W V^T = A with orthonormal
// factors, A v = lambda v, G G^-1 = I on the Hilbert matrix, exact polynomial fits, LU solves
// and the Pade approximant of exp(x).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console_capture.hpp"
#include "num/dense.hpp"
#include "num/eigen.hpp"
#include "num/lu.hpp"
#include "num/packed.hpp"
#include "num/random.hpp"
#include "num/svd.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// A column-major matrix with its leading dimension.
struct Matrix {
  int rows, cols;
  std::vector<double> data;
  Matrix(int r, int c) : rows(r), cols(c), data(r * c, 0.0) {}
  double& operator()(int i, int j) { return data[j * rows + i]; }
  double operator()(int i, int j) const { return data[j * rows + i]; }
};

Matrix random_matrix(int r, int c, std::int32_t seed) {
  std::int32_t idum = -seed;
  Matrix m(r, c);
  for (double& v : m.data) v = 2.0 * ran1(idum) - 1.0;
  return m;
}

Matrix hilbert(int n) {
  Matrix h(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) h(i, j) = 1.0 / (i + j + 1);
  }
  return h;
}

void expect_svd_identities(const Matrix& original) {
  const int m = original.rows, n = original.cols;
  Matrix u = original, v(n, n);
  std::vector<double> w(n), rv1(n);
  int ifail = 9;
  f05svd(u.data, w, v.data, rv1, m, n, m, n, 1, 1, ifail);
  ASSERT_EQ(ifail, 0);
  for (int k = 1; k < n; ++k) EXPECT_GE(w[k - 1], w[k]);
  // With fewer rows than columns the missing values come out zero to rounding.
  for (int k = std::min(m, n); k < n; ++k) EXPECT_LE(w[k], 1e-15 * w[0]);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += u(i, k) * w[k] * v(j, k);
      EXPECT_NEAR(sum, original(i, j), 1e-14) << m << "x" << n << " " << i << "," << j;
    }
  }
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q < n; ++q) {
      double vv = 0.0, uu = 0.0;
      for (int k = 0; k < n; ++k) vv += v(k, p) * v(k, q);
      for (int k = 0; k < m; ++k) uu += u(k, p) * u(k, q);
      EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-14);
      if (p < std::min(m, n) && q < std::min(m, n)) {
        EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-14);
      }
    }
  }
}

TEST(SingularValues, Identities) {
  expect_svd_identities(random_matrix(5, 3, 1));
  expect_svd_identities(random_matrix(3, 5, 2));
  expect_svd_identities(random_matrix(7, 7, 3));
  expect_svd_identities(random_matrix(1, 1, 4));
  expect_svd_identities(random_matrix(12, 4, 5));
  expect_svd_identities(hilbert(6));
  // The Hilbert matrix of order 4 is symmetric positive definite: its singular values are its
  // eigenvalues (published: 1.500214280059243, 0.1691412202214500, 6.738273605760748e-3,
  // 9.670230402258689e-5).
  Matrix h = hilbert(4), v(4, 4);
  std::vector<double> w(4), rv1(4);
  int ifail;
  f05svd(h.data, w, v.data, rv1, 4, 4, 4, 4, 0, 0, ifail);
  const double published[] = {1.500214280059243, 0.1691412202214500, 6.738273605760748e-3,
                              9.670230402258689e-5};
  // Each value is good to a few eps times the largest (the smallest to about 1e-12 relative).
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[k], published[k], 1e-15 * w[0]) << k;
  // A zero matrix has zero singular values (and no NaN).
  Matrix zero(3, 3);
  expect_svd_identities(zero);
}

TEST(SingularValues, OrderingAndSigns) {
  // diag(2, -2, 3): the negative value is negated with its column of V; 3 moves to the front
  // by exchanging the first and third columns, and the equal values need not keep their order.
  Matrix a(3, 3), v(3, 3);
  a(0, 0) = 2;
  a(1, 1) = -2;
  a(2, 2) = 3;
  std::vector<double> w(3), rv1(3);
  int ifail;
  f05svd(a.data, w, v.data, rv1, 3, 3, 3, 3, 1, 1, ifail);
  EXPECT_EQ(w, (std::vector<double>{3, 2, 2}));
  // Each pair of singular vectors is a unit vector on the value's own axis, with u . v equal
  // to the sign of the diagonal entry: the first and third columns were exchanged.
  const int axis[] = {2, 1, 0};
  const double sign[] = {1, -1, 1};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::fabs(v(axis[k], k)), 1.0) << k;
    EXPECT_EQ(a(axis[k], k) * v(axis[k], k), sign[k]) << k;
  }
  // Already decreasing: nothing exchanged.
  Matrix b(3, 3);
  b(0, 0) = 3;
  b(1, 1) = 2;
  b(2, 2) = 1;
  f05svd(b.data, w, v.data, rv1, 3, 3, 3, 3, 1, 1, ifail);
  EXPECT_EQ(w, (std::vector<double>{3, 2, 1}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::fabs(v(i, i)), 1.0);
    EXPECT_EQ(b(i, i) * v(i, i), 1.0);
  }
  std::string text =
      console_text_of([&] { f05svd(b.data, w, v.data, rv1, 2, 3, 3, 3, 1, 1, ifail); });
  EXPECT_EQ(ifail, -1);
  EXPECT_EQ(text,
            " F05SVD ---E- Wrong matrix dimensions.\n"
            "              Computation is impossible.\n");
}

TEST(SymmetricEigen, Identities) {
  // diag(1, -3, 2): by decreasing absolute value with the matching unit vectors.
  Matrix d3(3, 3);
  d3(0, 0) = 1;
  d3(1, 1) = -3;
  d3(2, 2) = 2;
  std::vector<double> d(3), e(3);
  int ifail = 9;
  f02rsm1(d3.data, d, e, 3, 3, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(d, (std::vector<double>{-3, 2, 1}));
  EXPECT_EQ(std::fabs(d3(1, 0)), 1.0);
  EXPECT_EQ(std::fabs(d3(2, 1)), 1.0);
  EXPECT_EQ(std::fabs(d3(0, 2)), 1.0);
  // Random symmetric matrices and the Hilbert matrix: A v = lambda v, V^T V = I.
  for (int n : {1, 2, 3, 6, 10}) {
    Matrix a = random_matrix(n, n, 10 + n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) a(j, i) = a(i, j);
    }
    for (const Matrix& original : {a, hilbert(n)}) {
      Matrix z = original;
      std::vector<double> lambda(n), work(n);
      f02rsm1(z.data, lambda, work, n, n, ifail);
      ASSERT_EQ(ifail, 0);
      for (int k = 1; k < n; ++k) EXPECT_GE(std::fabs(lambda[k - 1]), std::fabs(lambda[k]));
      for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) {
          double av = 0.0;
          for (int j = 0; j < n; ++j) av += original(i, j) * z(j, k);
          EXPECT_NEAR(av, lambda[k] * z(i, k), 1e-14) << n << " " << k;
        }
        for (int q = 0; q < n; ++q) {
          double dot = 0.0;
          for (int i = 0; i < n; ++i) dot += z(i, k) * z(i, q);
          EXPECT_NEAR(dot, k == q ? 1.0 : 0.0, 1e-14);
        }
      }
    }
  }
  std::string text = console_text_of([&] { f02rsm1(d3.data, d, e, 2, 3, ifail); });
  EXPECT_EQ(ifail, -1);
  EXPECT_EQ(text,
            " F01TDR1 --E- Working dimension exceeds  maximum value.\n"
            " F02RSM1 --E- Eigenproblem failed to solve.\n");
  text = console_text_of([&] { f02tdm1(d, e, d3.data, 3, 0, ifail); });
  EXPECT_EQ(ifail, -1);
  EXPECT_EQ(text, " F02TDM1 --E- Working dimension exceeds  maximum value.\n");
}

TEST(SymmetricEigen, IterationLimit) {
  // A NaN on the diagonal defeats every convergence test of the QL sweeps.
  const double nan = std::nan("");
  std::vector<double> d{nan, 1.0}, e{0.0, 1.0}, z{1, 0, 0, 1};
  int ifail = 0;
  std::string text = console_text_of([&] { f02tdm1(d, e, z, 2, 2, ifail); });
  EXPECT_EQ(ifail, -2);
  EXPECT_EQ(text, " F02TDM1 --E- Convergence failure in QL routine.\n");
}

TEST(PackedMatrices, HilbertInverse) {
  // The inverse of the Hilbert matrix of order 4 has the integer entries below.
  const double inverse[4][4] = {{16, -120, 240, -140},
                                {-120, 1200, -2700, 1680},
                                {240, -2700, 6480, -4200},
                                {-140, 1680, -4200, 2800}};
  std::vector<double> g(10), gi(10);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= i; ++j) g[indxij(i, j) - 1] = 1.0 / (i + j - 1);
  }
  trsinv(g, gi, 4);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= i; ++j) {
      EXPECT_NEAR(gi[indxij(i, j) - 1], inverse[i - 1][j - 1], 1e-9 * 6480) << i << j;
    }
  }
  // G G^-1 = I.
  auto at = [](const std::vector<double>& p, int i, int j) {
    return i >= j ? p[indxij(i, j) - 1] : p[indxij(j, i) - 1];
  };
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= 4; ++k) sum += at(g, i, k) * at(gi, k, j);
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-11);
    }
  }
  // In place gives the same.
  std::vector<double> same = g;
  trsinv(same, same, 4);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(same[k], gi[k], 1e-9);
  std::vector<double> one{4.0};
  trsinv(one, one, 1);
  EXPECT_EQ(one[0], 0.25);
  // A zero diagonal element: zero row and column, the inverse of the rest elsewhere.
  std::vector<double> z{2.0, 0.0, 0.0, 1.0, 0.0, 4.0};  // diag(2, 0, 4) with (3,1) = 1
  std::vector<double> zi(6);
  trsinv(z, zi, 3);
  // [[2, 1], [1, 4]]^-1 = [[4, -1], [-1, 2]] / 7.
  EXPECT_NEAR(zi[indxij(1, 1) - 1], 4.0 / 7, 1e-15);
  EXPECT_NEAR(zi[indxij(3, 1) - 1], -1.0 / 7, 1e-15);
  EXPECT_NEAR(zi[indxij(3, 3) - 1], 2.0 / 7, 1e-15);
  EXPECT_EQ(zi[indxij(2, 1) - 1], 0.0);
  EXPECT_EQ(zi[indxij(2, 2) - 1], 0.0);
  EXPECT_EQ(zi[indxij(3, 2) - 1], 0.0);
  // The Cholesky factor of [[4, 2], [2, 5]] is [[2, 0], [1, 2]].
  std::vector<double> a{4, 2, 5}, l(3);
  trchlu(a, l, 2);
  EXPECT_EQ(l, (std::vector<double>{2, 1, 2}));
  EXPECT_EQ(indxij(3, 2), 5);
}

TEST(LinearLeastSquares, ExactPolynomialAndErrors) {
  // A cubic through exact data: the fit returns its coefficients.
  const int npts = 9, nvar = 4;
  std::vector<double> f(npts * nvar), y(npts), sig(npts);
  for (int j = 0; j < npts; ++j) {
    double x = -1.0 + 0.25 * j;
    for (int i = 0; i < nvar; ++i) f[i * npts + j] = std::pow(x, i);
    y[j] = 1.5 - 2.0 * x + 0.5 * x * x + 3.0 * x * x * x;
    sig[j] = 0.1 + 0.01 * j;
  }
  std::vector<double> a(nvar), da(nvar);
  EXPECT_EQ(linlsq(nvar, npts, npts, f, y, sig, a, da), linlsq_done);
  const double truth[] = {1.5, -2.0, 0.5, 3.0};
  for (int i = 0; i < nvar; ++i) EXPECT_NEAR(a[i], truth[i], 1e-12) << i;
  // Errors of a constant fit: 1/sqrt(sum 1/sig^2).
  std::vector<double> ones(npts, 1.0), c(1), dc(1);
  linlsq(1, npts, npts, ones, y, sig, c, dc);
  double weight = 0.0;
  for (double s : sig) weight += 1.0 / (s * s);
  EXPECT_NEAR(dc[0], 1.0 / std::sqrt(weight), 1e-15);
  // One hundred unknowns on an identity basis: a = y, da = sig.
  const int big = 100;
  std::vector<double> identity(big * big, 0.0), yb(big), sb(big), ab(big), dab(big);
  for (int i = 0; i < big; ++i) {
    identity[i * big + i] = 1.0;
    yb[i] = i;
    sb[i] = 0.5;
  }
  EXPECT_EQ(linlsq(big, big, big, identity, yb, sb, ab, dab), linlsq_done);
  EXPECT_NEAR(ab[37], 37.0, 1e-12);
  EXPECT_NEAR(dab[37], 0.5, 1e-15);
  std::vector<double> more(101 * 101), y101(101), s101(101, 1.0), a101(101), d101(101);
  std::string text = console_text_of(
      [&] { EXPECT_THROW(linlsq(101, 101, 101, more, y101, s101, a101, d101), Failure); });
  EXPECT_EQ(text, " LINLSQ: Fatal error -- NVAR =   101   exceeds  100\n");
  sig[3] = 0.0;
  text = console_text_of([&] { EXPECT_EQ(linlsq(nvar, npts, npts, f, y, sig, a, da), -1); });
  EXPECT_EQ(text, " LINLSQ --E- Zero standard deviation at point 4.\n");
}

TEST(DenseProducts, NormAndProducts) {
  EXPECT_EQ(f01norm2(std::vector<double>{3, 4}, 2), 5.0);
  EXPECT_EQ(f01norm2(std::vector<double>{0, 0}, 2), 0.0);
  EXPECT_EQ(f01norm2(std::vector<double>{}, 0), 0.0);
  EXPECT_EQ(f01norm2(std::vector<double>{-7}, 1), 7.0);
  EXPECT_NEAR(f01norm2(std::vector<double>{3e300, 4e300}, 2), 5e300, 1e285);
  EXPECT_NEAR(f01norm2(std::vector<double>{3e-300, 4e-300, 1e-320}, 3), 5e-300, 1e-315);
  // Rotations by 30 and 60 degrees about z compose to 90 degrees.
  auto rotation = [](double degrees) {
    double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    return std::vector<double>{c, s, 0, -s, c, 0, 0, 0, 1};
  };
  std::vector<double> c(9);
  matmat(3, 3, rotation(30), rotation(60), c);
  std::vector<double> r90 = rotation(90);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(c[k], r90[k], 1e-15);
  std::vector<double> y(3);
  matvec(r90, 3, 3, 3, 3, std::vector<double>{1, 0, 0}, y);
  EXPECT_NEAR(y[0], 0.0, 1e-15);
  EXPECT_NEAR(y[1], 1.0, 1e-15);
  // Two rows of a 3 x 2 matrix.
  std::vector<double> a{1, 2, 3, 4, 5, 6};
  matvec(a, 2, 2, 3, 2, std::vector<double>{1, 1}, y);
  EXPECT_EQ(y[0], 5.0);
  EXPECT_EQ(y[1], 7.0);
  matvec(a, 2, 0, 3, 0, std::vector<double>{}, y);
  EXPECT_EQ(y[0], 0.0);
}

TEST(LuDecomposition, SolveImproveAndPade) {
  const int n = 5;
  Matrix a = random_matrix(n, n, 77);
  std::vector<double> x_true{1, -2, 3, 0.5, -0.25}, b(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) b[i] += a(i, j) * x_true[j];
  }
  Matrix lu = a;
  std::vector<int> indx(n);
  double d;
  ludcmp(lu.data, n, n, indx, d);
  std::vector<double> x = b;
  lubksb(lu.data, n, n, indx, x);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], x_true[i], 1e-13);
  x[2] += 1e-6;  // a perturbed solution is pulled back by one improvement
  mprove(a.data, lu.data, n, n, indx, b, x);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], x_true[i], 1e-13);
  // A zero row is reported and the factorisation goes on.
  Matrix singular(2, 2);
  singular(0, 0) = 1;
  singular(0, 1) = 2;
  std::vector<int> idx(2);
  std::string text = console_text_of([&] { ludcmp(singular.data, 2, 2, idx, d); });
  EXPECT_EQ(text, " LUDCMP ---E- Singular matrix.\n");
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 1);
  // [2/2] Pade approximant of exp(x): (1 + x/2 + x^2/12)/(1 - x/2 + x^2/12).
  std::vector<double> cof{1, 1, 0.5, 1.0 / 6, 1.0 / 24};
  double resid;
  pade(cof, 2, resid);
  const double expected[] = {1, 0.5, 1.0 / 12, -0.5, 1.0 / 12};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(cof[k], expected[k], 1e-15) << k;
  EXPECT_LT(resid, 1e-15);
}

}  // namespace
}  // namespace pelmo
