// The library's minimiser is called in its extended form: the evaluation limit, ETA, XTOL and
// the iteration cap come from the data set, and the free variables form the mask whose norm
// (plus 1) bounds the step.
#include "quarn/bounded_method.hpp"

#include <array>
#include <cmath>

#include "num/bounded_minimiser.hpp"   // for e04jaf
#include "quarn/routine_support.hpp"    // for machine_limits
#include "quarn/free_vectors.hpp"      // for e4norm
#include "quarn/noise_estimation.hpp"  // for st::x_tolerance_defined
#include "sys/format.hpp"              // for write_formatted

namespace pelmo::quarn {

namespace {

// Index of the data set's entry that sets ibound, the kind of bounds handed to the minimiser.
constexpr int bounds_mode = 55;
constexpr std::string_view lower_error_format =
    "(' E4JAF1',' -E- WRONG LOWER BOUND FOR',I4,'-TH VARIABLE')";
constexpr std::string_view upper_error_format =
    "(' E4JAF1',' -E- WRONG UPPER BOUND FOR',I4,'-TH VARIABLE')";
constexpr std::string_view return_code_format = "(' E4JAF1',' --- RETURN CODE =',I3)";
constexpr std::string_view evaluations_exceeded = "            Exceeded max. number of function evaluations";
constexpr std::string_view iterations_exceeded = "            Exceeded max. number of iterations";
// The kit's code for a run stopped by its evaluation or iteration limit.
constexpr int limit_reached = 2;
constexpr double eta = 0.5;
constexpr double step_bound = 10.0;

}  // namespace

// Completes the bounds, pins the fixed variables, checks the start point, derives the limits and
// tolerance, and runs e04jaf from d.xEnd. The result is left in d.xEnd and d.fEnd and copied to
// the start values.
void e4jaf1(Objective& objective, int& error) {
  DataSet& d = objective.data();
  const MachineLimits limits = machine_limits();
  const double eps = limits.eps;
  // Stands for "no bound"; as the root of the largest number it can still be squared without
  // overflow.
  const double b = std::sqrt(limits.largest);
  const int n = d.nVar();
  int ibound = d.stat(bounds_mode);
  if (d.stat(st::lower_bounds_defined) == 0)
    for (int i = 0; i < n; ++i) d.BL[at(i)] = ibound == 2 ? 0.0 : -b;
  if (d.stat(st::upper_bounds_defined) == 0)
    for (int i = 0; i < n; ++i) d.BU[at(i)] = b;
  std::array<bool, max_variables> free_mask{};
  for (int i = 0; i < n; ++i) {
    // A nonzero iFixer entry means the variable is free.
    free_mask[at(i)] = d.iFixer[at(i)] != 0;
    if (!free_mask[at(i)]) {
      // Equal bounds hold a fixed variable at its present value. That needs bounds of its own, so
      // ibound 1 or 2 gives way to 0.
      d.BL[at(i)] = d.BU[at(i)] = d.xEnd[at(i)];
      if (ibound == 1 || ibound == 2) ibound = 0;
      continue;
    }
    if (d.BL[at(i)] > d.xEnd[at(i)]) {
      write_formatted(d.dwUnit, lower_error_format, {i + 1});
      return;
    }
    if (d.BU[at(i)] < d.xEnd[at(i)]) {
      write_formatted(d.dwUnit, upper_error_format, {i + 1});
      return;
    }
  }
  const int max_iterations = d.stat(st::max_iterations);
  int maxcal = (n + 3) * max_iterations;
  // The data set's limit can only lower the derived one, and 0 means none. With 4 variables and 50
  // iterations maxcal is 7 * 50 = 350; a limit of 200 replaces it, one of 1000 does not.
  if (d.stat(st::max_evaluations) != 0 && d.stat(st::max_evaluations) < maxcal)
    maxcal = d.stat(st::max_evaluations);
  double xtol = 10 * std::sqrt(eps);
  if (d.stat(st::x_tolerance_defined) != 0) {
    double sq = 0;
    xtol = e4norm(d.rXTol, n, sq, d.iFixer);
  }
  std::array<int, max_variables + 2> iw{};
  // The formula would give 12 for one variable, one less than the 13 used. For n = 4 it gives 48 +
  // 6 = 54. d.Hesse serves as this work array.
  const int lw = n == 1 ? 13 : 12 * n + n * (n - 1) / 2;
  Vector trial{};
  // e4fun1 takes a full Vector, so the minimiser's point is copied into one; its entries from n on
  // stay 0.
  const Funct1 objective_of_kit = [&](int count, std::span<const double> xc, double& fc) {
    for (int i = 0; i < count; ++i) trial[at(i)] = xc[at(i)];
    fc = objective.e4fun1(trial);
  };
  int nf = d.stat(st::evaluations), niter = 0;
  double eta_used = eta, stepmx = step_bound, fest = 0;
  error = 1;
  e04jaf(objective_of_kit, n, ibound, d.BL, d.BU, d.xEnd, d.fEnd, iw, n + 2, d.Hesse, lw, error,
         d.stat(st::message_level) >= 1 ? 1 : 0, maxcal, nf, niter, eta_used, xtol, stepmx, fest,
         max_iterations, 0.0, std::span<const bool>(free_mask).first(at(n)));
  if (error != 0) {
    write_formatted(d.dwUnit, return_code_format, {error});
    // One code covers both limits, and niter tells them apart: with a cap of 50, 37 iterations
    // mean the evaluations ran out.
    if (error == limit_reached)
      write_formatted(d.dwUnit, "(A)",
                      {niter < max_iterations ? evaluations_exceeded : iterations_exceeded});
  }
  // Done after a nonzero return code too, so a following run continues from the point reached.
  d.xStart = d.xEnd;
  d.fStart = d.fEnd;
  d.stat(st::iterations) = 0;
}

}  // namespace pelmo::quarn
