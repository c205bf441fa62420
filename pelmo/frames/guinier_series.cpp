// Fidelity and Guinier series of framered. The fidelity counts m, not m − 1, degrees of
// freedom and reports the reduced χ, as the program always did; the Guinier estimate works on
// ln I (plus ln s for rods) against s², weighted by the relative errors.
#include "guinier_series.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "kalep_sets.hpp"             // for writax, is_plain_file_name, with_file_number
#include "sasdata/legacy_frames.hpp"  // for read_kalep_entries, read_kalep_record
#include "single_precision.hpp"       // for fit, gammq, locate
#include "sys/fixed_text.hpp"         // for padded_text, significant_part
#include "sys/format.hpp"             // for write_formatted
#include "sys/units.hpp"              // for open_unit, write_direct, write_line

namespace pelmo::frames {

namespace {

// Keeps the quotients and logarithms finite at zero: an intensity of 0 gives ln(1e-20), about -46,
// instead of minus infinity. Beside ordinary values it vanishes in float rounding.
constexpr float tiny = 1.0e-20f;

// The Guinier point of one channel: x = s², y = type·ln s + ln |I|, σ the relative error (plus
// 5 where I <= 0, so that such points hardly count).
struct GuinierPoints {
  // The three vectors grow together, so one index means the same channel in each of them.
  std::vector<float> x, y, sigma;
  bool weighted = true;
  void add(float s, float intensity, float error, int type) {
    x.push_back(s * s);
    float relative = error / (std::fabs(intensity) + tiny);
    if (intensity <= 0.0f) relative += 5.0f;
    sigma.push_back(relative);
    // The ln s term of rods only: for globules it is 0 · ln s, which was NaN at the negative
    // s a linear axis through two points can start with.
    float term = std::log(std::fabs(intensity) + tiny);
    if (type != 0) term += static_cast<float>(type) * std::log(s + tiny);
    y.push_back(term);
    // One error of 0 or less turns weighting off for the whole fit, since a sigma of 0 cannot
    // serve as a weight.
    if (error <= 0.0f) weighted = false;
  }
};

// The series header and series data units are open at the same time while the set is written, so
// their numbers must differ.
constexpr int series_header_unit = 3;
constexpr int series_data_unit = 10;
constexpr int header_unit = 1;
constexpr int data_unit = 2;
constexpr int error_unit = 8;
constexpr int axis_unit = 11;

}  // namespace

// The length of a sets the channel count, so the other three spans must be at least as long;
// nothing here checks it.
void compar(std::span<const float> a, std::span<const float> ea, std::span<const float> b,
            std::span<const float> eb, float& chi, float& fidelity) {
  float chi2 = 0.0f;
  int m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float w = eb[i] * eb[i] + ea[i] * ea[i];
    // A channel without an error on either side would divide by 0, so it adds neither to the sum
    // nor to m.
    if (w == 0.0f) continue;
    ++m;
    chi2 += (a[i] - b[i]) * (a[i] - b[i]) / w;
  }
  // With m = 1 the reduced χ below would divide by 0.
  if (m < 2) {
    chi = fidelity = -1.0f;
    return;
  }
  // With m = 4 and χ² = 6 the fidelity is Q(2, 3), about 0.199, and the reduced χ is sqrt(6 / 3),
  // about 1.41.
  fidelity = single::gammq(static_cast<float>(m) / 2.0f, chi2 / 2.0f);
  chi = std::sqrt(chi2 / static_cast<float>(m - 1));
}

namespace single {

// Works in up to two fits: a trial fit that picks the point count when points is 0, then the final
// fit over the count taken. The three spans must have the same length, and s must rise for the
// search by s to make sense.
GuinierEstimate estrg(std::span<const float> s, std::span<const float> intensity,
                      std::span<const float> errors, int& points, int& type) {
  type = std::clamp(type, 0, 1);
  const int n = static_cast<int>(s.size());
  // The Guinier slope is -Rg²/3 for globules and -Rc²/2 for rods, so the factor that turns a slope
  // back into a squared radius is 3 or 2.
  const float factor = static_cast<float>(3 - type);
  GuinierPoints g;
  // Starts after the points already held, so the final fit reuses those of the trial fit: going
  // from 10 to 25 adds indices 10 to 24, and a smaller count adds nothing.
  const auto fill_to = [&](int count) {
    for (int i = static_cast<int>(g.x.size()); i < count; ++i) {
      const auto u = static_cast<std::size_t>(i);
      g.add(s[u], intensity[u], errors[u], type);
    }
  };
  const auto fitted = [&](int count) {
    const auto c = static_cast<std::size_t>(count);
    return fit(std::span(g.x).first(c), std::span(g.y).first(c), std::span(g.sigma).first(c),
               g.weighted);
  };
  if (points == 0) {
    // The automatic start fits the first 10 points; a shorter range has no Guinier region.
    if (n < guinier_start_points) return {};
    fill_to(guinier_start_points);
    const LineFit start = fitted(guinier_start_points);
    // A rising trial line has no Guinier region. The return leaves points at 0, so the next frame
    // of a series tries the automatic choice again.
    if (start.b > 0.0f) return {};
    const float rg = std::sqrt(factor * std::fabs(start.b));
    // For a globule with slope -300 the trial Rg is sqrt(3 · 300) = 30, which puts the end of the
    // range at s = 1.3 / 30, about 0.043.
    locate(s, 1.3f / rg, points);
  }
  const int estimated = points;
  // With n = 60 a count of 3 becomes 5 and one of 140 becomes 60. std::clamp needs an upper bound
  // of at least 5, hence n >= 5; rgdet passes 10 channels or more.
  points = std::clamp(points, 5, std::min(n, guinier_point_limit));
  if (points != estimated) {
    write_formatted(console_output_unit, "(' ESTRG ==> Warning: NRG = ',i3,' estimated, ',i3,'  taken')",
                    {estimated, points});
  }
  if (points < 3 || points > n) return {};
  fill_to(points);
  const LineFit line = fitted(points);
  GuinierEstimate r;
  const float magnitude = std::sqrt(factor * std::fabs(line.b));
  r.rg = line.b > 0.0f ? -magnitude : magnitude;
  // Follows from Rg = sqrt(factor · |b|), whose derivative gives factor · σb / (2 Rg): factor 3,
  // Rg 30 and σb 10 give 0.5. The tiny term covers a slope of 0.
  r.rg_error = factor * line.sigma_b * 0.5f / (std::fabs(r.rg) + tiny);
  // The line was fitted to a logarithm, so the intercept is exponentiated, and its absolute error
  // becomes a relative error of I(0).
  r.i0 = std::exp(line.a);
  r.i0_error = line.sigma_a * r.i0;
  r.quality = line.q;
  return r;
}

}  // namespace single

std::string series_header_name(std::string_view header_name) {
  // Padding to 10 characters makes the indices 7 to 9 below valid for short names: "A00100.FRB"
  // becomes "A00100.IZR".
  std::string name = padded_text(header_name, 10);
  name[7] = 'I';
  name[8] = 'Z';
  if (name[9] == 'B' || name[9] == 'b') name[9] = 'R';
  return name;
}

// Checks the arguments, header and file names first, then estimates frame after frame and stores
// the series last. axis, axis_built and points belong to the caller and carry over between calls,
// so a later set uses the axis built for the first one, and first..last must stay within its
// length.
bool rgdet(int report_unit, const std::string& header_name, int& points, int first, int last,
           std::vector<float>& axis, bool& axis_built, std::string& axis_name,
           const AxisPoints& axis_points, int type, GuinierSeries& series) {
  const std::string path(significant_part(header_name));
  const auto report = [&](std::string_view text) { write_line(report_unit, text); };
  // Equal channels would make the step of the axis a division by 0.
  if (axis_points.k1 == axis_points.k2) {
    report(rgdet_same_axis_channel);
    return false;
  }
  if (last - first + 1 < guinier_start_points || first < 1) {
    report(rgdet_short_range);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  KalepHeader header;
  std::vector<KalepEntry> entries;
  // One entry is enough to learn the link item, which decides whether two more entries must be
  // read.
  if (!read_kalep_entries(header_unit, path, 1, header, entries)) {
    report(rgdet_file_error);
    return false;
  }
  const int link = entries[0].link();
  if (link != 0 && link != 1) {
    report(std::string(rgdet_bad_link) + padded_text(header_name, 10));
    return false;
  }
  // With link 1 the third entry names the error file. This second read refills entries, so the
  // references into it are taken only afterwards.
  if (link == 1 && !read_kalep_entries(header_unit, path, 3, header, entries)) {
    report(rgdet_file_error);
    return false;
  }
  const int channels = entries[0].values_per_record();
  const std::string& data_file = entries[0].file;
  const std::string error_file = link == 1 ? entries[2].file : "";
  // Together with first >= 1 this keeps the channel range inside each record.
  if (channels < 1 || channels > kalep_max_channels || last > channels) {
    report(rgdet_file_error);
    return false;
  }
  if (!axis_built) {
    const float step = (axis_points.a2 - axis_points.a1) /
                       static_cast<float>(axis_points.k2 - axis_points.k1);
    axis.assign(static_cast<std::size_t>(channels), 0.0f);
    // Extrapolates back to channel 1: channel 11 at 0.01 and channel 111 at 0.11 give a step of
    // 0.001 and a start of 0.
    axis[0] = axis_points.a1 - static_cast<float>(axis_points.k1 - 1) * step;
    for (std::size_t i = 1; i < axis.size(); ++i) axis[i] = axis[i - 1] + step;
    std::string line1, line2;
    std::vector<int> items;
    // The axis set and the range line take the angular values, so both must come before the
    // multiplication by 2π that estrg's input needs.
    writax(report_unit, axis_unit, axis, line1, line2, items, axis_name);
    write_formatted(report_unit,
                    "(' Range: Channels ',i5,' - ',i5,2x,e12.5,' < S < ',e12.5,/,"
                    "' Number of points for extrapolation: ',i5)",
                    {first, last, axis[static_cast<std::size_t>(first - 1)],
                     axis[static_cast<std::size_t>(last - 1)], points});
    report(" Rg, Err. Rg, I(0), Err. I(0), Fidelity");
    for (float& a : axis) a *= frames_two_pi;
    axis_built = true;
    for (int k = 0; k < 3; ++k) report("");
    report(" Radius of gyration and intercept ");
    for (int k = 0; k < 2; ++k) report("");
  }
  int frames = entries[0].records();
  const bool errors_in_data = link == 0;
  // With link 0 the errors are record 2 of the data file itself, so two records make one frame and
  // its errors.
  if (errors_in_data && frames == 2) frames = 1;
  if (!is_plain_file_name(data_file) || !std::filesystem::exists(data_file, ec)) {
    report(std::string(rgdet_open_warning) + padded_text(data_file, 10));
    return false;
  }
  if (!errors_in_data && (!is_plain_file_name(error_file) ||
                          !std::filesystem::exists(error_file, ec))) {
    report(std::string(rgdet_open_warning) + padded_text(error_file, 10));
    return false;
  }
  const std::string series_header = series_header_name(header_name);
  std::string series_data = series_header;
  // Character 6 tells the data file from its header: "A00100.IZR" goes with "A00101.IZR".
  series_data[5] = '1';
  const auto n = static_cast<std::size_t>(frames);
  // Cleared only after the checks above, so a refusal leaves the caller's earlier series as it
  // was.
  series = GuinierSeries{};
  bool ok = true;
  for (int f = 1; f <= frames && ok; ++f) {
    std::vector<float> values, errors;
    ok = read_kalep_record(data_unit, data_file, channels, f, values) &&
         read_kalep_record(error_unit, errors_in_data ? data_file : error_file, channels,
                           errors_in_data ? 2 : f, errors);
    if (!ok) {
      report(rgdet_file_error);
      break;
    }
    // Turns the channel range, counted from 1, into a view: channels 5 to 24 start at offset 4 and
    // hold 20 values.
    const auto range = [&](const std::vector<float>& v) {
      return std::span(v).subspan(static_cast<std::size_t>(first - 1),
                                  static_cast<std::size_t>(last - first + 1));
    };
    // points is passed by reference, so a count chosen automatically for one frame is the fixed
    // count for the frames after it.
    const GuinierEstimate g = single::estrg(range(axis), range(values), range(errors), points, type);
    series.i0.push_back(g.i0);
    series.i0_error.push_back(g.i0_error);
    series.rg.push_back(g.rg);
    series.rg_error.push_back(g.rg_error);
    series.quality.push_back(g.quality);
    if (frames < 11 && g.rg > 0.0f) {
      write_formatted(report_unit, "(' FILE ',a10,4(1x,e11.3),f6.2)",
                      {padded_text(header_name, 10), g.rg, g.rg_error, g.i0, g.i0_error,
                       g.quality});
    }
  }
  if (ok && frames >= 2) {
    OpenSpec spec;
    spec.access = FileAccess::direct;
    spec.form = FileForm::unformatted;
    // One 4-byte float per frame: the series is stored by quantity, each record running over the
    // frames.
    spec.record_length = 4 * n;
    if (open_unit(series_data_unit, std::string(significant_part(series_data)), spec) !=
            io_success ||
        open_unit(series_header_unit, std::string(significant_part(series_header)), {}) !=
            io_success) {
      // The data file may already be open when the header fails to open, so its unit is released
      // here.
      close_unit(series_data_unit);
      report(std::string(rgdet_open_warning) + series_header);
      ok = false;
    } else {
      write_line(series_header_unit, "    " + padded_text(header_name, 10) + " I(0) and RG");
      write_line(series_header_unit, "");
      // Describes the set as 5 records of as many values as there are frames.
      write_formatted(series_header_unit, "(10i8)", {frames, 5, 0, 0, 0, 0, 0, 0, 0, 0});
      write_line(series_header_unit, series_data);
      close_unit(series_header_unit);
      int record = 1;
      for (const auto* column : {&series.i0, &series.i0_error, &series.rg, &series.rg_error,
                                 &series.quality}) {
        write_direct(series_data_unit, record++, kalep_record_bytes(*column));
      }
      close_unit(series_data_unit);
    }
  }
  for (int k = 0; k < 4; ++k) report("");
  return ok;
}

}  // namespace pelmo::frames
