// The computation of one fracfit fit: the component curves of a form-factor file with a
// molecular mass (MW) and radius of gyration (Rg) each, one data curve on the same s points and
// range, the fit by a combination of the components (non-negative or unconstrained), and the
// volume fractions with their errors, chi, the fidelity, <MW> and <Rg>.
#pragma once

#include <string>
#include <vector>

namespace pelmo::fracfit {

// Limits of the form-factor file and of a data curve.
inline constexpr int max_components = 50;
inline constexpr int max_points = 5000;

// The components of one form-factor pass, s ascending (1/Å), each column rescaled so that its
// forward scattering corresponds to MW².
struct FormFactors {
  std::string file;
  std::vector<double> s;
  std::vector<std::vector<double>> columns;
  std::vector<double> mw, rg;
};

// The data of one fit: s in 1/Å, I and σ after the cuts, and the components on the same s.
struct FitData {
  std::vector<double> s, intensity, sigma;
  std::vector<std::vector<double>> design;  // design[k][i]: component k at s[i]
};

// What a fit gives; fractions and errors are volume fractions (they sum to 1), fit is A x
// before any normalisation.
struct FitResult {
  std::vector<double> fractions, errors, fit;
  double chi = -1, fidelity = -1, mw_mean = 0, rg_mean = 0;
  bool all_zero = false;  // every coefficient 0 (S = 0 or L = 0): fractions and means 0
};

// The Guinier estimate of a component over its first min(M, 10) points: Rg (1 when the estimate
// fails) and the reference √I(0), the component's MW before any answer.
struct GuinierValues {
  double rg = 1.0, root_i0 = 0.0;
  bool failed = false;
};
GuinierValues guinier_mw_rg(const std::vector<double>& s, const std::vector<double>& column);

// The s grid sorted ascending once, carrying every column along.
void sort_form_factors(std::vector<double>& s, std::vector<std::vector<double>>& columns);
// Regrids every component onto the data's s (the design matrix).
std::vector<std::vector<double>> regrid_components(const FormFactors& forms,
                                                   const std::vector<double>& s);
// Keeps the points from the last one at or below smin to the last one at or below smax (when
// the range cuts the curve at all).
void cut_to_range(FitData& data, double smin, double smax);
// Removes the leading points with s = 0 or a zero first component (the larger of the counts).
void drop_leading_zeros(FitData& data);
// The scale factor c = A(1, K) / |max I|, applied to I and σ; returns c.
double scale_data(FitData& data);
// The fit and its derived quantities; tau is the smallest positive normal number (the floor
// of the singular values). Writes the NNLS messages and the all-zero warning on the screen.
FitResult fit_volume_fractions(const FitData& data, const std::vector<double>& mw,
                               const std::vector<double>& rg, bool nonnegative, double tau);

}  // namespace pelmo::fracfit
