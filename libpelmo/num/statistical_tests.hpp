// The runs test of randomness about a level (Wald-Wolfowitz): exact critical numbers from the
// distribution of the number of runs, or its normal and Beta approximations for long
// sequences; and the least-squares straight line with its goodness of fit (Numerical Recipes).
#pragma once

#include <span>

namespace pelmo {

// Statuses of the runs test.
inline constexpr int runs_test_made = 0;
inline constexpr int runs_too_few_to_test = 1;    // one group of at most 1 value, or <= 2 runs
inline constexpr int runs_too_few_points = -1;    // fewer than 20 values
inline constexpr int runs_bad_significance = -2;  // alpha outside (0, 1)

// Runs test of y about its own mean at significance alpha; true when randomness is kept.
// Fewer than 20 values print a message, give status -1 and true, and leave the outputs alone.
bool g02wald1(std::span<const double> y, double alpha, double& statistic, double& lower,
              double& upper, int& status);
// Runs test of y about a level: true when lower < statistic < upper (status 0); the failures
// give false with the statuses above.
bool g02wald2(std::span<const double> y, double level, double alpha, double& statistic,
              double& lower, double& upper, int& status);
// Lower and upper critical numbers of runs for groups of n1 and n2 values at a one-sided
// probability alpha, from the exact distribution.
void g01wald(int n1, int n2, double alpha, int& lower, int& upper);

// fit returns this when fewer than three points leave the goodness of fit (and, without
// errors, the deviations) not computable: those outputs are then NaN.
inline constexpr int fit_not_computable = 1;

// Straight line y = a + b x by least squares, weighted by 1/sig^2 when mwt != 0; siga, sigb
// the standard deviations, chi2 and the goodness-of-fit probability q (1 without errors, where
// the deviations are scaled by sqrt(chi2/(ndata - 2)) instead). Returns 0 or fit_not_computable.
int fit(std::span<const double> x, std::span<const double> y, int ndata,
        std::span<const double> sig, int mwt, double& a, double& b, double& siga, double& sigb,
        double& chi2, double& q);

}  // namespace pelmo
