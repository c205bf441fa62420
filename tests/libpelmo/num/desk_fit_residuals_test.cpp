// The curve desk's residual routine: it accepts every point, records the iteration count only
// when asked, and hands the parameters to the installed model function in the desk's order.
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

}  // namespace
}  // namespace pelmo
