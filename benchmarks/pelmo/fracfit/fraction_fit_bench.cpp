// One whole fracfit fit: three sphere components (R 15, 20, 30 Å) on 201 points 0-0.5 1/Å
// regridded onto 300 data points, the NNLS fit, the SVD errors and the derived quantities.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fraction_fit.hpp"

namespace {

// The squared volume times the squared sphere form factor. At q = 0 the quotient would be 0/0, so
// below x = 1e-6 its limit of 1 is used.
double sphere_volume_weighted(double q, double radius) {
  const double x = q * radius;
  const double f = x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  const double volume = 4.18879020478639 * radius * radius * radius;
  return volume * volume * f * f;
}

void BM_whole_fit(benchmark::State& state) {
  using namespace pelmo::fracfit;
  const double radii[] = {15.0, 20.0, 30.0};
  FormFactors forms;
  // The grid ends at 0.0025 · 200 = 0.5, beyond the last data point at 0.01 + 0.44 = 0.45, so
  // regridding stays within the tabulated range.
  for (int j = 0; j < 201; ++j) forms.s.push_back(0.0025 * j);
  for (double r : radii) {
    std::vector<double> column;
    for (double q : forms.s) column.push_back(sphere_volume_weighted(q, r));
    forms.columns.push_back(column);
    forms.mw.push_back(4.18879020478639 * r * r * r);
    forms.rg.push_back(std::sqrt(0.6) * r);
  }
  FitData loaded;
  for (int i = 0; i < 300; ++i) {
    const double q = 0.01 + 0.44 * i / 299;
    double mix = 0;
    // Dividing the squared volume by r³ leaves a weight proportional to the volume, which
    // corresponds to equal volume fractions of the three spheres.
    for (double r : radii) mix += sphere_volume_weighted(q, r) / (r * r * r);
    loaded.s.push_back(q);
    loaded.intensity.push_back(mix);
    loaded.sigma.push_back(0.01 * mix);
  }
  for (auto _ : state) {
    // A fresh copy for every fit, because the design is stored in it and the steps below work on
    // it; loaded stays as built. The copy is timed too.
    FitData data = loaded;
    data.design = regrid_components(forms, data.s);
    drop_leading_zeros(data);
    scale_data(data);
    FitResult fit = fit_volume_fractions(data, forms.mw, forms.rg, true, 2.2e-308);
    benchmark::DoNotOptimize(fit.fractions.data());
  }
}
BENCHMARK(BM_whole_fit)->Unit(benchmark::kMicrosecond);

}  // namespace
