// framered's fidelity of a frame against a reference (compar), its Guinier estimate of one
// frame (estrg, single precision) and the Guinier series of a reduced set (rgdet), which is
// stored as a KALEP set of five records (I(0), its error, Rg, its error, quality).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::frames {

// The most Guinier points of estrg.
inline constexpr int guinier_point_limit = 100;
// The points estrg fits first to find the Guinier range.
inline constexpr int guinier_start_points = 10;
// 2 × 3.1415926: the frame programs' momentum transfer per unit of the angular axis.
inline constexpr float frames_two_pi = 2.0f * 3.1415926f;

inline constexpr std::string_view rgdet_file_error = " File error ";
inline constexpr std::string_view rgdet_open_warning = " WARNING: Error opening file: ";
inline constexpr std::string_view rgdet_same_axis_channel =
    " RGDET --E- The two axis points lie in one channel";
inline constexpr std::string_view rgdet_short_range =
    " RGDET --E- Fewer than 10 channels in the Rg range";
inline constexpr std::string_view rgdet_bad_link =
    " RGDET --E- Link item neither 0 nor 1 in the header of ";

// Reduced χ and fidelity Q(m/2, χ²/2) of two frames over the m channels whose errors are not
// both 0; both -1 when m < 2.
void compar(std::span<const float> a, std::span<const float> ea, std::span<const float> b,
            std::span<const float> eb, float& chi, float& fidelity);

// The result of a Guinier estimate: quality -1 and zeros when there is no Guinier region.
struct GuinierEstimate {
  float rg = 0, rg_error = 0, i0 = 0, i0_error = 0, quality = -1;
};

namespace single {

// Guinier estimate over the first `points` points of (s, I, e) (points 0: chosen from a fit
// of the first 10 so that s·Rg <= 1.3, clamped to 5 .. min(n, 100) with a warning when
// clamped; the count taken comes back). type 0 globular (Rg), 1 rod-like (cross-section
// radius), clamped and stored back. A positive slope gives a negative Rg.
GuinierEstimate estrg(std::span<const float> s, std::span<const float> intensity,
                      std::span<const float> errors, int& points, int& type);

}  // namespace single

// The two axis points of the Guinier series: channels with their angular-axis values.
struct AxisPoints {
  int k1 = 0, k2 = 0;
  float a1 = 0, a2 = 0;
};

// The per-frame results of rgdet.
struct GuinierSeries {
  std::vector<float> i0, i0_error, rg, rg_error, quality;
};

// The names of the series set of a header name: characters 8 and 9 "IZ", character 10 kept
// ("B" or "b" becomes "R"); the data file has character 6 "1" as well.
std::string series_header_name(std::string_view header_name);

// Guinier series of one reduced set over channels first..last: on the first call (axis_built
// false) builds the linear axis through the two axis points, writes it as the set axis_name
// and turns it into momentum transfer; then estimates every frame, reports them (fewer than 11
// frames) and, for 2 or more frames, writes the series set. points is passed on to estrg.
// Returns false after a refusal or a file failure (reported to the report unit).
bool rgdet(int report_unit, const std::string& header_name, int& points, int first, int last,
           std::vector<float>& axis, bool& axis_built, std::string& axis_name,
           const AxisPoints& axis_points, int type, GuinierSeries& series);

}  // namespace pelmo::frames
