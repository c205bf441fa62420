// The fit of one data curve by the components of a form-factor file. The non-negative fit
// solves the σ-weighted system with NNLS; the errors of its active coefficients come from the
// singular values of the weighted active columns, Σ_i (V(j, i)/w_i)², the covariance of an
// unconstrained fit over the active set.
#include "fraction_fit.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "num/dense.hpp"                      // for linlsq, matvec
#include "num/integer_sort.hpp"               // for m01si1
#include "num/nonnegative_least_squares.hpp"  // for f04nnls1
#include "num/sorting.hpp"                    // for indexx, last_at_or_below
#include "num/svd.hpp"                        // for f05svd
#include "sasdata/curve_conditioning.hpp"     // for regrid, chicmp
#include "sasdata/guinier_porod.hpp"          // for estrg
#include "sys/units.hpp"                      // for write_line

namespace pelmo::fracfit {

namespace {

// Turns a data curve and the component curves into volume fractions, their errors, the fit quality
// and the mean mass and radius. The data travel in one FitData that the steps change in place.
// cut_to_range leaves the design alone, so it has to come before regrid_components fills the
// design on the remaining points; drop_leading_zeros then shortens data and design together, and
// scale_data needs the finished design. fit_volume_fractions only reads the result, choosing
// between the two solvers and normalising their coefficients.
constexpr const char* all_zero_warning = " FRACFIT --W- All fitted coefficients are zero";

// Column-major copy of the design with each row divided by its σ.
std::vector<double> weighted_columns(const FitData& data, const std::vector<int>& columns) {
  // The columns are zero-based component numbers, and every sigma must be non-zero. Point i of the
  // j-th chosen column lands at i + j * n: with 100 points, point 3 of column 2 is element 203.
  const std::size_t n = data.s.size();
  std::vector<double> a(n * columns.size());
  for (std::size_t j = 0; j < columns.size(); ++j)
    for (std::size_t i = 0; i < n; ++i) a[i + j * n] = data.design[columns[j]][i] / data.sigma[i];
  return a;
}

// NNLS coefficients x and their errors (0 for the inactive ones).
void nonnegative_fit(const FitData& data, double tau, std::vector<double>& x,
                     std::vector<double>& e) {
  const int n = static_cast<int>(data.s.size());
  const int k = static_cast<int>(data.design.size());
  std::vector<int> all(k);
  std::iota(all.begin(), all.end(), 0);
  std::vector<double> a = weighted_columns(data, all);
  std::vector<double> b(n), w(k), zz(n);
  // The intensities get the same weights as the matrix rows, so the solver minimises residuals in
  // units of sigma.
  for (int i = 0; i < n; ++i) b[i] = data.intensity[i] / data.sigma[i];
  std::vector<int> index(k);
  double rnorm = 0;
  int p = 0, code = 0;
  f04nnls1(a.data(), n, n, k, b.data(), x.data(), rnorm, index.data(), p, w.data(), zz.data(),
           code);
  int status = 0;
  // The index holds component numbers from 1, the p active ones first. The two parts are sorted
  // separately so that they do not mix: with p = 2, 4 1 3 2 becomes 1 4 and 2 3. The checks skip
  // an empty part.
  if (p > 0) m01si1(std::span<int>(index).first(p), "A", status);
  if (k - p > 0) m01si1(std::span<int>(index).subspan(p), "A", status);
  std::fill(e.begin(), e.end(), 0.0);
  // With no active component there is no matrix to decompose, and all errors stay 0.
  if (p == 0) return;
  std::vector<int> active(p);
  for (int j = 0; j < p; ++j) active[j] = index[j] - 1;
  // NNLS works on its matrix in place, so the weighted columns are built afresh, now for the
  // active components alone.
  std::vector<double> c = weighted_columns(data, active);
  std::vector<double> singular(p), v(static_cast<std::size_t>(p) * p), work(p);
  int ifail = 0;
  f05svd(c, singular, v, work, n, p, n, p, 0, 1, ifail);
  std::vector<double> r(p);
  // The floor tau keeps the inverse finite when a singular value is zero, as with linearly
  // dependent columns.
  for (int i = 0; i < p; ++i) r[i] = singular[i] < tau ? 1.0 / tau : 1.0 / singular[i];
  // For a single active column with weighted entries 3 and 4, the singular value is 5 and v is 1
  // in size, so the error is 1/5 = 0.2.
  for (int j = 0; j < p; ++j) {
    double sum = 0;
    for (int i = 0; i < p; ++i) {
      const double term = v[j + static_cast<std::size_t>(i) * p] * r[i];
      sum += term * term;
    }
    e[active[j]] = std::sqrt(sum);
  }
}

// Here the columns go in unweighted, since linlsq receives sigma itself. Coefficients may come out
// negative.
void unconstrained_fit(const FitData& data, std::vector<double>& x, std::vector<double>& e) {
  const int n = static_cast<int>(data.s.size());
  const int k = static_cast<int>(data.design.size());
  std::vector<double> f(static_cast<std::size_t>(n) * k);
  for (int j = 0; j < k; ++j)
    std::copy(data.design[j].begin(), data.design[j].end(), f.begin() + j * n);
  linlsq(k, n, n, f, data.intensity, data.sigma, x, e);
}

}  // namespace

GuinierValues guinier_mw_rg(const std::vector<double>& s, const std::vector<double>& column) {
  const int m = static_cast<int>(s.size());
  const std::vector<double> unit_errors(m, 1.0);
  // The column must be in ascending s, because the first points are taken as the low-angle region
  // of the Guinier estimate.
  int nrg = std::min(m, 10);
  // Quality starts at -1, so an estimate that sets nothing counts as failed.
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, quality = -1;
  estrg(m, s, column, unit_errors, nrg, 0, rg, rg_sigma, i0, i0_sigma, quality);
  GuinierValues values;
  values.failed = quality < 0 || rg <= 0;
  values.rg = values.failed ? 1.0 : rg;
  // A negative extrapolated I(0) has no root: its MW is floored by the caller like a zero one.
  values.root_i0 = std::sqrt(std::max(i0, 0.0));
  return values;
}

void cut_to_range(FitData& data, double smin, double smax) {
  // A range that covers the whole curve, ends included, changes nothing. The curve must not be
  // empty.
  if (!(smin > data.s.front() || smax < data.s.back())) return;
  const int count = static_cast<int>(data.s.size());
  // Positions count from 1. For s = 0.01, 0.02, 0.03, 0.04 with limits 0.025 and 0.035, i1 is 2
  // and i2 is 3, so 0.02 and 0.03 stay.
  const int i1 = std::max(1, last_at_or_below(data.s, smin));
  const int i2 = std::min(count, last_at_or_below(data.s, smax));
  auto keep = [&](std::vector<double>& v) {
    // When the upper limit falls before the first kept point, the maximum makes both ends equal
    // and the curve becomes empty instead of the range running backwards.
    v = std::vector<double>(v.begin() + (i1 - 1), v.begin() + std::max(i1 - 1, i2));
  };
  keep(data.s);
  keep(data.intensity);
  keep(data.sigma);
}

void sort_form_factors(std::vector<double>& s, std::vector<std::vector<double>>& columns) {
  std::vector<int> order(s.size());
  // The order is fixed before anything moves, so s can be replaced first and the columns still
  // follow the same permutation.
  indexx(s, order);
  auto permuted = [&](const std::vector<double>& v) {
    std::vector<double> out(v.size());
    for (std::size_t i = 0; i < order.size(); ++i) out[i] = v[order[i]];
    return out;
  };
  s = permuted(s);
  for (std::vector<double>& column : columns) column = permuted(column);
}

std::vector<std::vector<double>> regrid_components(const FormFactors& forms,
                                                   const std::vector<double>& s) {
  const int m = static_cast<int>(forms.s.size());
  const int n = static_cast<int>(s.size());
  std::vector<std::vector<double>> design;
  for (const std::vector<double>& column : forms.columns) {
    // The buffer has room for the longer of the two grids during the regridding and is then cut to
    // the data's length.
    std::vector<double> on_data(std::max(n, m), 0.0);
    regrid(m, forms.s, column, n, s, on_data);
    on_data.resize(n);
    design.push_back(std::move(on_data));
  }
  return design;
}

void drop_leading_zeros(FitData& data) {
  const auto zero_s = std::count(data.s.begin(), data.s.end(), 0.0);
  const auto zero_first =
      data.design.empty() ? 0 : std::count(data.design[0].begin(), data.design[0].end(), 0.0);
  // The larger count covers both conditions: one point with s = 0 and three zeros in the first
  // component drop three points. The zeros are counted over the whole curve but cut from the
  // front, so they are expected to stand there.
  const auto drop = static_cast<std::ptrdiff_t>(std::max(zero_s, zero_first));
  if (drop == 0) return;
  auto cut = [drop](std::vector<double>& v) {
    v.erase(v.begin(), v.begin() + std::min<std::ptrdiff_t>(drop, v.size()));
  };
  cut(data.s);
  cut(data.intensity);
  cut(data.sigma);
  for (std::vector<double>& column : data.design) cut(column);
}

// Brings the data to the size of the last component's first point: 900 there and a largest
// intensity of 30 give c = 30. Sigma takes the same factor, so the weighted intensities do not
// change. Data and design must not be empty.
double scale_data(FitData& data) {
  const double largest = *std::max_element(data.intensity.begin(), data.intensity.end());
  // A curve without a non-zero maximum keeps its scale.
  const double c = largest != 0.0 ? data.design.back()[0] / std::abs(largest) : 1.0;
  for (double& v : data.intensity) v *= c;
  for (double& v : data.sigma) v *= c;
  return c;
}

FitResult fit_volume_fractions(const FitData& data, const std::vector<double>& mw,
                               const std::vector<double>& rg, bool nonnegative, double tau) {
  const int n = static_cast<int>(data.s.size());
  const int k = static_cast<int>(data.design.size());
  FitResult result;
  std::vector<double> x(k, 0.0), e(k, 0.0);
  if (nonnegative) {
    nonnegative_fit(data, tau, x, e);
  } else {
    unconstrained_fit(data, x, e);
  }
  std::vector<double> a(static_cast<std::size_t>(n) * k);
  for (int j = 0; j < k; ++j)
    std::copy(data.design[j].begin(), data.design[j].end(), a.begin() + j * n);
  result.fit.assign(n, 0.0);
  // The curve is computed from the coefficients as solved, before they are normalised, so it stays
  // comparable with the scaled data.
  matvec(a, n, k, n, k, x, result.fit);
  const std::vector<double> no_errors(n, 0.0);
  chicmp(n, result.fit, no_errors, data.intensity, data.sigma, result.chi, result.fidelity);
  const double sum = std::accumulate(x.begin(), x.end(), 0.0);
  double l = 0, q = 0, r = 0;
  // For masses 10 and 30 with coefficients 3 and 1, x becomes 0.75 and 0.25, l = 15 and q = 300.
  // The mean mass is then 20, and both volume fractions are 0.5.
  if (sum != 0.0) {
    for (int j = 0; j < k; ++j) {
      x[j] /= sum;
      e[j] /= sum;
      l += mw[j] * x[j];
      q += mw[j] * mw[j] * x[j];
      r += (mw[j] * rg[j]) * (mw[j] * rg[j]) * x[j];
    }
  }
  result.fractions.assign(k, 0.0);
  result.errors.assign(k, 0.0);
  // The curve, chi and fidelity computed above stay in the result; fractions, errors and means
  // stay 0.
  if (sum == 0.0 || l == 0.0) {
    write_line(console_output_unit, all_zero_warning);
    result.all_zero = true;
    return result;
  }
  result.mw_mean = q / l;
  // Negative coefficients of the unconstrained fit can make the ratio negative; the absolute value
  // keeps the root real.
  result.rg_mean = std::sqrt(std::abs(r / q));
  for (int j = 0; j < k; ++j) {
    result.fractions[j] = mw[j] * x[j] / l;
    // The errors take the same factors as the fractions, with the sum and l treated as exact.
    result.errors[j] = mw[j] * e[j] / l;
  }
  return result;
}

}  // namespace pelmo::fracfit
