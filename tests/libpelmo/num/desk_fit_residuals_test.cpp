// The residual adapter nl2res and the curve desk's residual routine built on it: every point is
// accepted, the iteration count is recorded only when asked, and the parameters reach the
// model function in the programs' order (P, X, N, R).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "num/desk_fit_residuals.hpp"

namespace pelmo {
namespace {

// A model function of the test: a Lorentzian h / (1 + ((t - c) / w)^2) against channel data
// made from (h, c, w) = (4, 10, 2) on channels 0..19.
void lorentzian_residuals(int p, const double* x, int n, double* r) {
  ASSERT_EQ(p, 3);
  for (int i = 0; i < n; ++i) {
    const double data = 4.0 / (1.0 + std::pow((i - 10.0) / 2.0, 2));
    r[i] = x[0] / (1.0 + std::pow((i - x[1]) / x[2], 2)) - data;
  }
}

// Writes a marker into every residual, whatever the parameters.
void marker_residuals(int, const double*, int n, double* r) {
  for (int i = 0; i < n; ++i) r[i] = -1e300;
}

TEST(DeskFitResiduals, AcceptsEveryPointAndTracesOnRequest) {
  const DeskModelFunction before = set_desk_model_function(marker_residuals);
  std::vector<int> iv(nl2sol_iv_length(3), 0);
  iv[nl_iv::niter - 1] = 7;
  std::vector<double> x = {1, 2, 3}, r(20);
  struct Row {
    int nf_in, trace, count;
  };
  for (Row row : std::vector<Row>{{0, 0, 0}, {-4, 1, 7}, {12, 0, 0}, {3, 5, 7}}) {
    nl_control().iterTrace = row.trace;
    nl_control().iterCount = 99;
    int nf = row.nf_in;
    desk_fit_residuals(20, 3, x.data(), nf, r.data(), nullptr, nullptr, nullptr, iv.data());
    EXPECT_EQ(nf, 1);
    EXPECT_EQ(nl_control().iterCount, row.count);
    EXPECT_EQ(r[19], -1e300);
  }
  nl_control().iterTrace = 0;
  set_desk_model_function(before);
}

TEST(DeskFitResiduals, DrivesAFit) {
  const DeskModelFunction before = set_desk_model_function(lorentzian_residuals);
  NlControl saved = nl_control();
  nl_control().outLevel = 0;
  nl_control().iterTrace = 1;
  std::vector<int> iv(nl2sol_iv_length(3));
  std::vector<double> v(nl2sol_v_length(20, 3));
  std::vector<double> x = {3, 9, 3};
  nl2sno(20, 3, x.data(), desk_fit_residuals, iv.data(), v.data());
  EXPECT_EQ(iv[0], nl_status::absolute_function);
  EXPECT_NEAR(x[0], 4.0, 1e-8);
  EXPECT_NEAR(x[1], 10.0, 1e-8);
  EXPECT_NEAR(std::abs(x[2]), 2.0, 1e-8);
  // The last evaluation (the final Jacobian) happened in the last iteration.
  EXPECT_EQ(nl_control().iterCount, iv[nl_iv::niter - 1]);
  nl_control() = saved;
  set_desk_model_function(before);
}

// A model function with its own state (as bodyfit's calcr holds its curve): the adapter passes
// p, x, n and r in that order and drives a fit to the known parameters.
TEST(FitResidualAdapter, CarriesAStatefulModelThroughAFit) {
  NlControl saved = nl_control();
  nl_control().outLevel = 0;
  nl_control().iterTrace = 0;
  std::vector<double> t, y;
  for (int i = 0; i < 15; ++i) {
    t.push_back(0.1 * i);
    y.push_back(3.0 * std::exp(-2.0 * t.back() * t.back()));
  }
  int calls = 0;
  const NlResidualRoutine residuals = nl2res([&](int p, const double* x, int n, double* r) {
    ASSERT_EQ(p, 2);
    ASSERT_EQ(n, 15);
    ++calls;
    for (int i = 0; i < n; ++i) r[i] = y[i] - x[0] * std::exp(-x[1] * t[i] * t[i]);
  });
  std::vector<int> iv(nl2sol_iv_length(2));
  std::vector<double> v(nl2sol_v_length(15, 2));
  std::vector<double> x = {1, 1};
  int nf = -3;
  std::vector<double> r(15);
  residuals(15, 2, x.data(), nf, r.data(), nullptr, nullptr, nullptr, iv.data());
  EXPECT_EQ(nf, 1);
  EXPECT_NEAR(r[0], 2.0, 1e-15);
  nl2sno(15, 2, x.data(), residuals, iv.data(), v.data());
  EXPECT_NEAR(x[0], 3.0, 1e-8);
  EXPECT_NEAR(x[1], 2.0, 1e-8);
  EXPECT_GT(calls, 3);
  nl_control() = saved;
}

}  // namespace
}  // namespace pelmo
