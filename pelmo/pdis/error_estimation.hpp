// Uncertainties in pdis: standard deviations for points that came without them (a constant
// relative error or smoothing), Rg and I(0) of a real-space solution, and the errors of p(r),
// Rg and I(0) from 100 Monte-Carlo trials with noise of the data's σ, each solved again at the
// chosen ALPHA on the job's transformed matrix.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/clock.hpp"        // for LocalClock
#include "weighted_system.hpp"  // for WeightedSystem

namespace pelmo::pdis {

// Fills σ_i ≤ 0 of the n points: DEVIAT > 0 gives |0.01·DEVIAT·I| + 1e-20, otherwise σ comes
// from smoothing ln|I| and then the deviations from the smoothed curve.
void esterr(int n, std::span<const double> s, std::span<const double> intensity,
            std::span<double> sigma, double deviat);
// The smoothing half-widths of esterr for n points: k = trunc(√n) within 2..min(n div 2 - 1, 51)
// and k2 = max(k div 2, 2).
std::pair<int, int> esterr_neighbours(int n);

// Rg and the forward value of a solution p on the nreal knots r for a job type and kernel power;
// job type 2 leaves both unchanged.
void rgyri0(int job_type, int power, int nreal, std::span<const double> r,
            std::span<const double> p, double& rg, double& i0);

// The suite's small noise generator: the state x and one cached normal deviate.
struct NoiseGenerator {
  double x = 0.5284163;
  bool cached = false;
  double cached_b = 0, cached_r = 0;
};
// x ← frac(987·x), returned.
double unif(NoiseGenerator& generator);
// mean + sd·z by the polar method; a draw with r = 0 is drawn again.
double gauss(NoiseGenerator& generator, double mean, double sd);
// Y = X plus noise: a fresh generator advanced |iseed| steps; iseed < 0 adds gauss(0, σ_i);
// otherwise σ_1 < 0 adds gauss(0, sqrt|X_i|) and σ_1 ≥ 0 multiplies by 1 + gauss(0, σ_1).
void random(int n, std::span<const double> x, std::span<double> y, std::span<const double> sigma,
            int iseed);

// The seed of the trials from a "Www Mmm dd hh:mm:ss yyyy" stamp: its characters 20, 21, 23 and
// 24 read as a four-column integer (a blank and three digits of the year).
int monte_carlo_seed(std::string_view stamp);

struct SolutionErrors {
  std::vector<double> p;  // on every knot, already times the output scale
  double rg = 0, i0 = 0;
};

struct RealSpaceParameters {
  double rg = 0, i0 = 0;  // of the final solution, I(0) times the output scale
};

inline constexpr std::string_view monte_carlo_text = " Monte-Carlo simulations. Please wait...";

// The errors from 100 trials at alpha on the job's system (mode 3 after its mode 0). `p` is the
// final solution on all knots; `scale` the output scale (Imax) and `shell_factor` the extra I(0)
// factor of thick shells (1 otherwise); the clock gives the seed.
SolutionErrors monte_carlo_errors(WeightedSystem& system, double alpha, std::span<const double> p,
                                  int job_type, int power, double scale, double shell_factor,
                                  const RealSpaceParameters& final_values,
                                  const LocalClock& clock);

// The result line: "     Real space: Rg = " F7.2, " +-" F6.3, "  I(0) = " E12.4, " +-" E12.4.
std::string real_space_line(double rg, double rg_error, double i0, double i0_error);

}  // namespace pelmo::pdis
