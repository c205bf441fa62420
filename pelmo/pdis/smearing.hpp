// Instrument smearing in pdis: the kernel of every matrix element averaged over the run's
// wavelength spread, slit height and slit width (a line camera), or over the radially averaged
// primary-beam profile of a point camera, so that the solution fits the measured curve directly.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design_matrix.hpp"    // for RealSpaceGrid
#include "kernel_table.hpp"     // for KernelTable
#include "parameter_table.hpp"  // for ParameterTable

namespace pelmo::pdis {

// Points of the resampled wavelength and height distributions, of the slit distributions as
// built, and the largest beam profile.
inline constexpr int resampled_points = 257;
inline constexpr int slit_points = 31;
inline constexpr int max_profile_size = 21;

// Smearing case codes.
inline constexpr int smear_none = 1;
inline constexpr int smear_wavelength = 2;
inline constexpr int smear_height = 3;
inline constexpr int smear_width = 4;
inline constexpr int smear_wavelength_height = 5;
inline constexpr int smear_wavelength_width = 6;
inline constexpr int smear_height_width = 7;
inline constexpr int smear_all = 8;

// The distributions of one run.
struct Smearing {
  int case_code = smear_none;
  std::vector<double> lambda, lambda_weight;  // relative wavelengths (resampled when 2 or more)
  double lambda_step = 0;
  std::vector<double> height, height_squared, height_weight;  // half profile, resampled
  double height_step = 0;
  std::vector<double> width, width_weight;  // 31 offsets across the whole width
  double width_step = 0;
  std::vector<double> profile;  // radial beam profile R(1..n); empty: no profile
  double profile_step = 1;      // in units of the data's s step
  double average_wavelength = 1, wavelength_spread = 0;

  bool has_wavelengths() const { return lambda.size() >= 2; }
  bool has_height() const { return !height.empty(); }
  bool has_width() const { return !width.empty(); }
};

// The slit profile: a trapezoid of unit area with widths b and c, the larger taken first.
double w(double b, double c, double x);
// The wavelength profile: a triangle of unit area about 1 with half-width a.
double g0(double a, double lambda);
// Integral of n samples at step h (the library's simps).
double simps_integral(int n, double h, std::span<const double> f);
// Linear interpolation in an equidistant table from x0; beyond it the end interval extends.
double extlin(double x0, double step, double inverse_step, std::span<const double> table,
              double x);
// Stride 1, 2 or 4 through the 257 resampled points at s·r.
int smearing_stride(double x);

// Triangular wavelength distribution of FWHM (11 points), or none for 0.
void set_wavelengths(Smearing& smearing, double fwhm);
// Slit-height half profile of AH and LH (31 points, trapezoid integral 0.5); AH or LH negative
// takes AH = s_max, LH = 0.
void set_slit_height(Smearing& smearing, double ah, double lh, double s_max);
// Slit-width profile of AW and LW (31 points, unit trapezoid integral).
void set_slit_width(Smearing& smearing, double aw, double lw);
// Normalises the wavelength distribution (average 1) and resamples wavelengths and heights to
// 257 points; sets the case code.
void finish_distributions(Smearing& smearing);

// The smeared kernel at (s, r) for the run's case.
double ak(const Smearing& smearing, const KernelTable& table, double s, double r);
// The kernel for the radially averaged beam profile, angular step delta.
double ak2(const Smearing& smearing, const KernelTable& table, double s, double r, double delta);

// Rows of the smeared design matrix for one run (as pticrk, with ak).
void pticrd(std::span<double> a, std::span<const double> r, std::span<const double> s, int nu,
            int n, int power, int first, int run, const KernelTable& table,
            const RealSpaceGrid& grid, const Smearing& smearing);
// Rows for a point camera with a beam profile (ak2; Δ = first s step of the run × file step).
void pticrf(std::span<double> a, std::span<const double> r, std::span<const double> s, int nu,
            int n, int power, int first, int run, const KernelTable& table,
            const RealSpaceGrid& grid, const Smearing& smearing);

inline constexpr std::string_view beam_warning_text =
    " REABM --- Warning: error reading beam profile ";
// Reads a beam-profile file into the run's profile (and its wavelengths when FWHM gave none);
// an unreadable one (or larger than 21 × 21, too many wavelengths, a profile sum not above 0)
// gives a point beam with the warning. False when the file cannot be opened.
bool reabm(const std::string& path, Smearing& smearing);
// Radial average of the n × n profile (row by row), normalised.
std::vector<double> avbeam(int n, std::span<const double> profile);

// IDET asked as one digit 0..2 until it reads.
int ask_idet(ParameterTable& table);
// Asks a run's instrument settings (IDET 1: FWHM, AH, LH, AW, LW; IDET 2: FWHM, SPOT) and
// writes their tables to the result unit.
Smearing ask_instrument(ParameterTable& table, int run, int idet, int job_type, double s_max,
                        int result_unit);
// The table argument range of a run: a = s_max enlarged by the run's distributions.
double smeared_range(const Smearing& smearing, double s_max, double last_s_step, int idet);
// The wavelength lines of the result file, written when the kernel table is built.
void report_wavelengths(const Smearing& smearing, int result_unit);

}  // namespace pelmo::pdis
