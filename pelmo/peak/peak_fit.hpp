// The computations of peak, free of windows: tick values and label formats of its axes, the
// fitting range of a pair of clicks, the Gaussian-on-a-line fit of a range with its start
// values and solver defaults, the derived quantities and the parameter table, the names and
// lines of its output files, and the calibration line of the angular axis.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::peak {

// Point arrays hold 5000 values; the loaders store at most 3450 points.
inline constexpr int most_points = 5000;
inline constexpr int loader_capacity = 3450;
// The range table holds 20 ranges; the fit arrays 2000 points; the calibration five peaks.
inline constexpr int most_ranges = 20;
inline constexpr int most_fit_points = 2000;
inline constexpr int calibration_peaks = 5;
// The fewest points of a range that is fitted.
inline constexpr int fewest_fit_points = 5;
inline constexpr double two_pi = 6.283185307179586;

// Ticks and label format of one axis range.
struct AxisTicks {
  std::vector<double> ticks;
  int width = 0;
  int decimals = 0;
  std::string format;  // for example "(F6.2)"
};
// The nice ticks of a..b (a < b) and the label format for the axis exponent iexp; a and b are
// multiplied by 10^iexp in single precision in place, as the plot routine relies on.
AxisTicks axisscale(double& a, double& b, int iexp);

// The curve points of a range: 1-based indices first..last of the curve's abscissae.
struct RangeIndices {
  int first = 1;
  int last = 0;
};
// The range between two clicks (either order) on an ascending curve: from the first point
// right of the left click (a point exactly at it left out) to the last point at or left of the
// right click; clicks beyond the curve clamp to its ends. The indices of the previous range
// come in and go out (a click that lies in no interval keeps them).
RangeIndices pick_range(std::span<const double> x, double x1, double x2, RangeIndices previous);

// The five parameters of the model: background, slope, amplitude, position, width (σ).
using PeakParameters = std::array<double, 5>;
// background + slope·s + amplitude·exp(−(s − position)² / (2 width²)).
double peak_model(const PeakParameters& p, double s);
// Start values from the range's points and the 0-based index of the last maximum.
PeakParameters start_values(std::span<const double> s, std::span<const double> y,
                            std::size_t& maximum_index);
// The area of the peak above the line through the first and last points, in absolute
// intensity (10^y in logarithmic scale).
double range_area(std::span<const double> s, std::span<const double> y, bool logarithmic);
// The solver defaults of peak: IV and V of NL2SOL from peak's table, IV(1) = 12.
void peak_dfault(int* iv, double* v);

// One fitting range: its points (ordinates become the model values once fitted).
struct PeakRange {
  std::vector<double> s;
  std::vector<double> y;
  PeakParameters parameters{};
  double area = 0.0;
  int solver_code = 0;  // NL2SOL's return code of the last fit
  std::size_t maximum_index = 0;
  PeakParameters start{};
};
// Fits the range from its start values; area, parameters and model ordinates are stored.
// The solver's return code is returned (3 to 6: converged).
int fit_range(PeakRange& range, bool logarithmic);
// Whether a solver code tells convergence.
bool converged(int solver_code);

// Long-range order L, Bragg spacing d, interaction radius rm and disorder δ/d of a peak.
struct DerivedQuantities {
  double order_length = 0.0;
  double spacing = 0.0;
  double interaction_radius = 0.0;
  double disorder = 0.0;
  double delta = 0.0;
};
DerivedQuantities derived_quantities(double wavelength, double position, double width);

// The sixteen records of the parameter table.
std::vector<std::string> parameter_table(std::string_view data_file, int scale,
                                         std::span<const PeakRange> ranges, double wavelength);
// The parameter ("out", first 20 characters) or fit ("fit", first 12) file name of a data
// file: its last three significant characters replaced; a shorter name gets "." and the
// suffix appended.
std::string output_file_name(std::string_view data_file, std::size_t kept, std::string_view suffix);
// The fit file: the header and one group of records per curve point.
std::vector<std::string> fit_file_records(std::span<const double> x, std::span<const double> y,
                                          std::span<const PeakRange> ranges, int scale);

// The calibration line order / spacing = b + c·channel.
struct CalibrationLine {
  double b = 0.0;
  double c = 0.0;
};
// The line through the first min(count, 5) points x = position + correction, y = order /
// spacing: through both points for two, least squares for more; nothing for fewer than two
// or coinciding positions.
std::optional<CalibrationLine> calibration_line(std::span<const double> positions,
                                                std::span<const double> corrections,
                                                std::span<const int> orders, double spacing,
                                                int count);
// One line of the angular axis file: channel and 2π(b + c·channel), (E14.6, A1, E14.6).
std::string axis_file_line(double channel, const CalibrationLine& line);

}  // namespace pelmo::peak
