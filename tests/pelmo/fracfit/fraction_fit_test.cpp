// The fit of fracfit in process: the sasmodels mixture of three components comes back with its
// volume fractions, <MW> and <Rg> (closed forms), noise-free and with 1 % noise; volume and
// number fractions of equal masses; the all-zero fit; the cut at a knot and the leading zeros.
#include "fraction_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "mixture_fixture.hpp"  // for make_mixture_files
#include "num/machine_constants.hpp"
#include "sasdata/curve_files.hpp"
#include "sasdata/form_factor_file.hpp"

namespace pelmo::fracfit {
namespace {

FormFactors read_forms(const std::string& name) {
  int ncur = max_components, npts = max_points, status = 0;
  std::vector<double> s(max_points), table(static_cast<std::size_t>(max_points) * max_components);
  loancur(21, name, ncur, npts, s, table, status);
  EXPECT_GE(status, 0);
  FormFactors forms;
  forms.file = name;
  forms.s.assign(s.begin(), s.begin() + npts);
  for (int k = 0; k < ncur; ++k)
    forms.columns.emplace_back(table.begin() + k * max_points,
                               table.begin() + k * max_points + npts);
  sort_form_factors(forms.s, forms.columns);
  for (const std::vector<double>& column : forms.columns) {
    const GuinierValues g = guinier_mw_rg(forms.s, column);
    EXPECT_FALSE(g.failed);
    forms.mw.push_back(g.root_i0);
    forms.rg.push_back(g.rg);
  }
  return forms;
}

// The data in 1/nm made 1/Å, on the form factors over the whole operable range.
FitResult fit_file(const FormFactors& forms, const std::string& name) {
  std::vector<double> s(max_points), i(max_points), sigma(max_points);
  std::string title(80, ' ');
  int n = 0, columns = 0, status = 0;
  loadatf("READ SAS", 21, name, title, s, i, sigma, max_points, n, columns, 1, status);
  EXPECT_EQ(status, 0);
  FitData data;
  for (int p = 0; p < n; ++p) {
    data.s.push_back(s[p] * 0.10000000149011612);
    data.intensity.push_back(i[p]);
    data.sigma.push_back(sigma[p]);
  }
  cut_to_range(data, std::max(forms.s.front(), data.s.front()),
               std::min(forms.s.back(), data.s.back()));
  data.design = regrid_components(forms, data.s);
  drop_leading_zeros(data);
  scale_data(data);
  return fit_volume_fractions(data, forms.mw, forms.rg, true, 1.0 / x02rmdc(5));
}

TEST(FractionFit, KnownMixture) {
  const testing::MixtureTruth truth = testing::make_mixture_files();
  const FormFactors forms = read_forms("ff.dat");
  ASSERT_EQ(forms.columns.size(), 3u);
  const FitResult exact = fit_file(forms, "mix.dat");
  ASSERT_FALSE(exact.all_zero);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(exact.fractions[k], truth.fractions[k], 5e-4) << k;
  EXPECT_NEAR(exact.mw_mean, truth.mw_mean, 1e-3 * truth.mw_mean);
  EXPECT_NEAR(exact.rg_mean, truth.rg_mean, 5e-3 * truth.rg_mean);
  const FitResult noisy = fit_file(forms, "mixn.dat");
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(noisy.fractions[k], truth.fractions[k], 0.005) << k;
    EXPECT_GT(noisy.errors[k], 0.0) << k;
    EXPECT_LE(std::abs(noisy.fractions[k] - truth.fractions[k]), 3 * noisy.errors[k]) << k;
  }
  EXPECT_GT(noisy.chi, 0.8);
  EXPECT_LT(noisy.chi, 1.2);
  for (const char* name : {"ff.dat", "mix.dat", "mixn.dat", "truth.txt"})
    std::filesystem::remove(name);
}

// Two components of equal MW: the volume fractions are the number fractions; 0.25 c1 + 0.75
// c2 is an exact non-negative combination.
TEST(FractionFit, EqualMassesAndAllZero) {
  FitData data;
  for (int i = 0; i < 20; ++i) {
    const double s = 0.01 * (i + 1);
    data.s.push_back(s);
    const double a = std::exp(-s * s * 100), b = 1.0 / (1 + s * s * 400);
    data.design = {};
    data.intensity.push_back(0.25 * a + 0.75 * b);
    data.sigma.push_back(0.01);
  }
  std::vector<double> a, b;
  for (double s : data.s) {
    a.push_back(std::exp(-s * s * 100));
    b.push_back(1.0 / (1 + s * s * 400));
  }
  data.design = {a, b};
  const std::vector<double> mw{2.0, 2.0}, rg{3.0, 4.0};
  const FitResult fit = fit_volume_fractions(data, mw, rg, true, 1e-300);
  EXPECT_NEAR(fit.fractions[0], 0.25, 1e-12);
  EXPECT_NEAR(fit.fractions[1], 0.75, 1e-12);
  EXPECT_GT(fit.errors[0], 0.0);
  EXPECT_GT(fit.errors[1], 0.0);
  EXPECT_NEAR(fit.mw_mean, 2.0, 1e-12);
  EXPECT_NEAR(fit.rg_mean, std::sqrt(0.25 * 9 + 0.75 * 16), 1e-12);
  const FitResult unconstrained = fit_volume_fractions(data, mw, rg, false, 1e-300);
  EXPECT_NEAR(unconstrained.fractions[0], 0.25, 1e-9);
  // A curve with a negative projection on both components: every coefficient 0.
  for (double& v : data.intensity) v = -v;
  FitResult zero;
  const std::string screen = pelmo::testing::console_text_of(
      [&] { zero = fit_volume_fractions(data, mw, rg, true, 1e-300); });
  EXPECT_TRUE(zero.all_zero);
  EXPECT_EQ(zero.fractions, (std::vector<double>{0, 0}));
  EXPECT_EQ(zero.errors, (std::vector<double>{0, 0}));
  EXPECT_EQ(zero.mw_mean, 0.0);
  EXPECT_EQ(zero.rg_mean, 0.0);
  EXPECT_EQ(screen, " FRACFIT --W- All fitted coefficients are zero\n");
}

TEST(FractionFit, CutAndLeadingZeros) {
  // The shared s column is sorted once, every column moving with it.
  std::vector<double> s{0.3, 0.1, 0.2};
  std::vector<std::vector<double>> columns{{3, 1, 2}, {30, 10, 20}};
  sort_form_factors(s, columns);
  EXPECT_EQ(s, (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(columns[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(columns[1], (std::vector<double>{10, 20, 30}));
  FitData data;
  data.s = {0.0, 0.1, 0.2, 0.3, 0.4};
  data.intensity = {1, 2, 3, 4, 5};
  data.sigma = {1, 1, 1, 1, 1};
  // smin at a knot keeps that knot (the last point at or below it), smax between knots keeps
  // the knot below.
  cut_to_range(data, 0.1, 0.35);
  EXPECT_EQ(data.s, (std::vector<double>{0.1, 0.2, 0.3}));
  data.s = {0.0, 0.0, 0.1, 0.2};
  data.intensity = {1, 2, 3, 4};
  data.sigma = {1, 1, 1, 1};
  data.design = {{0, 0, 0, 5}};
  drop_leading_zeros(data);
  EXPECT_EQ(data.s, (std::vector<double>{0.2}));
  EXPECT_EQ(data.design[0], (std::vector<double>{5}));
}

}  // namespace
}  // namespace pelmo::fracfit
