// The experimental curve of the amplitude tools and what is done to it before a comparison:
// the angular-unit multipliers, the cut at a fraction of the largest s, the weights, the
// Guinier report, and the choice of the amplitude points that cover the curve.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmo::amptools {

// Points a curve holds.
inline constexpr int max_curve_points = 2048;

// One experimental curve: s in 1/Å after the unit multiplier; `w` holds σ as read and the
// weights 1/max(σ², floor) after make_weights.
struct ExperimentalCurve {
  std::string file;
  std::string title = std::string(80, ' ');
  std::vector<double> s, i, w;
  int count = 0;          // points in use, from the first
  double fraction = 1.0;  // the fitting range answered
};

// The multiplier of angular-unit code 1..4 (1, 0.1, and 2π and 0.2π to eight digits, as the
// tools have always used them); none for any other code.
std::optional<double> unit_multiplier(int code);
// The number of points with s strictly below frac·s(count) (bisection), so that a point
// exactly at the limit is dropped.
int points_below_fraction(const ExperimentalCurve& curve, double frac);
// Replaces σ by the weight 1/max(σ², floor) for the points in use.
void make_weights(ExperimentalCurve& curve, double floor);
// The Guinier estimate for a globular particle over the first points, as reported.
struct GuinierReport {
  int points = 0;
  double rg = 0;  // Å
  int guinier_points = 0;
};
GuinierReport guinier_report(const ExperimentalCurve& curve);
// Prints "Number of experimental points found", "Experimental radius of gyration    " and
// "Number of points in the Guinier Plot" on the terminal.
void print_guinier_report(const GuinierReport& report);

// The amplitude points first..last (1-based) that cover the curve, with the margin δ; the
// curve's count may shrink to the points strictly below s_amp(NS) − δ.
struct AmplitudeWindow {
  int first = 1, last = 1;
  int curve_count = 0;
  bool curve_reduced = false;
};
AmplitudeWindow amplitude_window(std::span<const double> s_amp, int ns,
                                 const ExperimentalCurve& curve, double margin);
// Chooses the window, sets the curve's count and prints " NEXP reduced to " (when it shrank)
// and " Theoretical  points from " i1 "    to " i2 "   used".
AmplitudeWindow choose_amplitude_points(std::span<const double> s_amp, int ns,
                                        ExperimentalCurve& curve, double margin);

}  // namespace pelmo::amptools
