// Curve set-up pieces of the amplitude tools, on the library's bisection and Guinier routines.
#include "experimental_curve.hpp"

#include <algorithm>

#include "num/sorting.hpp"            // for locate
#include "sasdata/guinier_porod.hpp"  // for estrg
#include "sys/captions.hpp"           // for outinum, outdnum
#include "sys/format.hpp"             // for write_list_directed
#include "sys/units.hpp"              // for console_output_unit

namespace pelmo::amptools {

std::optional<double> unit_multiplier(int code) {
  // Codes count from 1 and the table from 0, so code 3 reads multipliers[2], the 2π entry. The
  // range check has to come first, as code 0 would index before the table.
  static constexpr double multipliers[] = {1.0, 0.1, 6.2831852, 0.62831852};
  if (code < 1 || code > 4) return std::nullopt;
  return multipliers[code - 1];
}

int points_below_fraction(const ExperimentalCurve& curve, double frac) {
  // An empty curve has no last point to scale the limit from, so it answers 0 before s[count - 1]
  // is read.
  if (curve.count < 1) return 0;
  int j = 0;
  // The position found by bisection is also the number of points before the limit, so it serves as
  // a count. With s = 0.1, 0.2, 0.3, 0.4 and frac = 0.5 the limit is 0.2 and j is 1. This needs s
  // in ascending order.
  locate(std::span<const double>(curve.s).first(curve.count), frac * curve.s[curve.count - 1], j);
  return j;
}

void make_weights(ExperimentalCurve& curve, double floor) {
  // The result overwrites σ in place, so this may run once per curve: a second call would square
  // the weights as if they were σ. With a floor of 1e-20 a σ of 0 gives the weight 1e20 instead of
  // a division by zero.
  for (int k = 0; k < curve.count; ++k) curve.w[k] = 1.0 / std::max(curve.w[k] * curve.w[k], floor);
}

GuinierReport guinier_report(const ExperimentalCurve& curve) {
  GuinierReport report;
  report.points = curve.count;
  int nrg = 0;
  double rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
  const auto n = static_cast<std::size_t>(curve.count);
  estrg(curve.count, std::span<const double>(curve.s).first(n),
        std::span<const double>(curve.i).first(n), std::span<const double>(curve.w).first(n), nrg,
        0, report.rg, rg_sigma, i0, i0_sigma, probability);
  report.guinier_points = nrg;
  return report;
}

void print_guinier_report(const GuinierReport& report) {
  outinum(console_output_unit, "Number of experimental points found", report.points);
  outdnum(console_output_unit, "Experimental radius of gyration    ", report.rg);
  outinum(console_output_unit, "Number of points in the Guinier Plot", report.guinier_points);
}

AmplitudeWindow amplitude_window(std::span<const double> s_amp, int ns,
                                 const ExperimentalCurve& curve, double margin) {
  AmplitudeWindow window;
  window.curve_count = curve.count;
  const std::span<const double> grid = s_amp.first(static_cast<std::size_t>(ns));
  int i1 = 0, i2 = 0;
  locate(grid, curve.s[0] - margin, i1);
  // A curve that starts before the grid gives i1 = 0, which is raised to the first amplitude
  // point.
  window.first = std::max(i1, 1);
  locate(grid, curve.s[curve.count - 1] + margin, i2);
  // i2 = ns means that no amplitude point lies beyond the curve's end, so the curve is cut to the
  // grid instead. Otherwise point i2 + 1 closes the window from above: on a grid 0, 0.1, 0.2, 0.3
  // a curve from 0.12 to 0.17 with margin 0 gives i1 = i2 = 2 and the window 2..3.
  if (i2 >= ns) {
    int below = 0;
    locate(std::span<const double>(curve.s).first(static_cast<std::size_t>(curve.count)),
           s_amp[ns - 1] - margin, below);
    window.curve_count = below;
    window.curve_reduced = true;
  }
  window.last = std::min(i2 + 1, ns);
  return window;
}

AmplitudeWindow choose_amplitude_points(std::span<const double> s_amp, int ns,
                                        ExperimentalCurve& curve, double margin) {
  const AmplitudeWindow window = amplitude_window(s_amp, ns, curve, margin);
  if (window.curve_reduced) {
    // Only the count shrinks; the vectors keep their full length, so later loops must run to count
    // and not to size().
    curve.count = window.curve_count;
    write_list_directed(console_output_unit, {"NEXP reduced to ", curve.count});
  }
  write_list_directed(console_output_unit, {"Theoretical  points from ", window.first, "    to ",
                                            window.last, "   used"});
  return window;
}

}  // namespace pelmo::amptools
