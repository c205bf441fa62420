// The six perceptual criteria by which pdis judges a trial solution (DISCRP, OSCILL, STABIL,
// SYSDEV, POSITV, VALCEN), their Gaussian estimates, the weighted total with its grade texts,
// and the expert-parameter file that holds the control values (ideal, sigma, weight).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace pelmo::pdis {

// Criterion positions in the table.
inline constexpr int discrp = 0;
inline constexpr int oscill = 1;
inline constexpr int stabil = 2;
inline constexpr int sysdev = 3;
inline constexpr int positv = 4;
inline constexpr int valcen = 5;
inline constexpr int criterion_count = 6;

struct Criterion {
  std::string name;  // six characters
  double ideal = 0, sigma = 0, weight = 0;  // control values
  double value = 0, estimate = 0;           // current
};

struct Criteria {
  std::array<Criterion, criterion_count> rows;
  double total = 0;
};

// The control values in force until an expert file or the dialogue changes them.
Criteria default_criteria();

// Sets the current values of OSCILL..VALCEN (DISCRP's is stored by the caller first) and all six
// estimates from the solution p on the nreal knots (zeros at fixed ends included), p' for
// 1.01·ALPHA, the data I and the fitted curve J at the n data points.
void expest(Criteria& criteria, int nreal, std::span<const double> p,
            std::span<const double> p_prime, double r_first, double r_last, int n,
            std::span<const double> intensity, std::span<const double> fit);
// The weighted total of the estimates, 0 for a strongly oscillating solution (OSCILL > 13 with
// SYSDEV > 0.5) or when the weights sum to 0; stored in criteria.total and returned.
double total_estimate(Criteria& criteria);
// Estimate exp(-((ideal - value)/sigma)²); for a zero sigma 1 when value equals ideal, else 0.
double gaussian_estimate(double ideal, double value, double sigma);
// The 14-character grade of a total estimate.
std::string_view grade_text(double total);

// Reads the four lines of an expert-parameter file into the control values; false (nothing
// changed) when it cannot be opened or read.
bool read_expert_file(const std::string& path, Criteria& criteria);
// The four lines of an expert-parameter file.
std::string expert_file_text(const Criteria& criteria);
// Writes the expert-parameter file; false when it cannot be written.
bool write_expert_file(const std::string& path, const Criteria& criteria);

}  // namespace pelmo::pdis
