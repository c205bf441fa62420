// Loading a curve into the Guinier panel.
#include "curve_loading.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "interval_evaluation.hpp"  // for evaluaterg

namespace pelmo::guinfitpanel {

namespace {

// A whole word as a number (C locale, finite); nothing otherwise.
std::optional<double> number_of(const std::string& word) {
  if (word.empty()) return std::nullopt;
  std::istringstream in(word);
  in.imbue(std::locale::classic());
  double value = 0.0;
  in >> value;
  if (in.fail() || !std::isfinite(value)) return std::nullopt;
  in >> std::ws;
  if (!in.eof()) return std::nullopt;
  return value;
}

void drop_leading_blanks(std::string& text) {
  text.erase(0, text.find_first_not_of(' '));
}

// Cuts the next word: it ends at the first tab of the text or, when there is none, at its
// first blank; the rest loses its leading blanks.
std::string next_word(std::string& rest) {
  std::size_t end = rest.find('\t');
  if (end == std::string::npos) end = rest.find(' ');
  if (end == std::string::npos) end = rest.size();
  std::string word = rest.substr(0, end);
  rest.erase(0, std::min(rest.size(), end + 1));
  drop_leading_blanks(rest);
  return word;
}

// The blank-separated words of a line when there are exactly five numbers (an .int line).
std::optional<std::pair<double, double>> intensity_file_point(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.size() != 5) return std::nullopt;
  for (const std::string& word : words)
    if (!number_of(word)) return std::nullopt;
  return std::pair{*number_of(words[0]), *number_of(words[1])};
}

std::string name_without_directory(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int first_highest(const std::vector<CurvePoint>& curve, int from) {
  int best = from;
  for (int k = from; k < static_cast<int>(curve.size()); ++k)
    if (curve[k].intensity > curve[best].intensity) best = k;
  return best;
}

// The first point from `from` on whose intensity is at most the limit, or the last point.
int first_at_most(const std::vector<CurvePoint>& curve, int from, double limit) {
  for (int k = from; k < static_cast<int>(curve.size()); ++k)
    if (curve[k].intensity <= limit) return k;
  return static_cast<int>(curve.size()) - 1;
}

}  // namespace

std::string general_number(double value) {
  // The shortest of fixed and exponent form with 15 significant digits, as "%.15g" gives in
  // the C locale, whatever locale the process has.
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  return std::string(text, result.ptr);
}

void logline(PanelView& view, const std::string& text) { view.log.push_back("LOG> " + text); }

ParsedLines parse_curve_lines(const std::vector<std::string>& lines) {
  ParsedLines parsed;
  for (const std::string& line : lines) {
    if (const auto point = intensity_file_point(line)) {
      if (point->second > 0.0) parsed.points.push_back({point->first, point->second, -1.0});
      if (point->second == 0.0) ++parsed.zero_intensities;
      continue;
    }
    std::string rest = line + " ";
    drop_leading_blanks(rest);
    std::string words[4];
    for (int i = 0; i < 3; ++i) words[i] = next_word(rest);
    // The rest of the line after the third word counts as one fourth word.
    words[3] = rest;
    while (!words[3].empty() && words[3].back() == ' ') words[3].pop_back();
    for (int i = 2; i < 4; ++i)
      if (words[i].empty()) words[i] = "-1";
    const auto s = number_of(words[0]);
    const auto intensity = number_of(words[1]);
    const auto sigma = number_of(words[2]);
    const auto fourth = number_of(words[3]);
    if (intensity && *intensity <= 0.0) {
      if (*intensity == 0.0) ++parsed.zero_intensities;
      continue;
    }
    if (!s || !intensity || !sigma || !fourth) {
      parsed.comments.push_back(line);
      continue;
    }
    // A σ of 0 or less is no σ: the point gets the weight of a line without one.
    parsed.points.push_back({*s, *intensity, *sigma > 0.0 ? *sigma : -1.0});
  }
  return parsed;
}

void cut_at_restart(std::vector<CurvePoint>& points) {
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (points[k].s <= points[k - 1].s) {
      points.resize(k - 1);
      return;
    }
  }
}

int aggregationlevel(const std::vector<CurvePoint>& curve, int b, int i) {
  if (i - b <= 3) return 0;
  const int m = (i - b + 1) / 5;
  double x[5], y[5];
  for (int k = 0; k < 5; ++k) {
    double sum_s = 0.0, sum_log = 0.0;
    for (int p = b + k * m; p < b + (k + 1) * m; ++p) {
      sum_s += curve[p].s;
      sum_log += curve[p].intensity > 0.0 ? std::log10(curve[p].intensity) : -1024.0;
    }
    x[k] = sum_s / m;
    y[k] = sum_log / m;
  }
  const double slope = (y[4] - y[0]) / (x[4] - x[0]);
  double chord[4];
  for (int k = 1; k <= 3; ++k) chord[k] = y[0] + slope * (x[k] - x[0]);
  if (!(y[1] < chord[1] && y[2] < chord[2] && y[3] < chord[3])) return 0;
  // A flat chord (its middle value equal to the last block's) has no scale for the sag.
  if (chord[2] == y[4]) return 0;
  return static_cast<int>(std::lround((chord[2] - y[2]) / (chord[2] - y[4]) * 100.0));
}

double inflection(const std::vector<CurvePoint>& curve, int b, int j, SeriesCoefLibrary& library,
                  PanelView& view) {
  int k = (j - b + 1) / 2;
  // The window of 2K + 1 points never passes the last point of the curve.
  const int last = static_cast<int>(curve.size()) - 1;
  while (k > 0 && b + 2 * k > last) --k;
  if (k < 2) return 0.0;  // a cubic needs at least four points
  const int m = k + 1;
  std::vector<double> x, y, sig(2 * k + 1, 0.01);
  for (int p = b; p <= b + 2 * k; ++p) {
    x.push_back(curve[p].s * curve[p].s);
    y.push_back(std::log(std::fabs(curve[p].intensity)));
  }
  if (!library.load()) {
    view.boxes.push_back({"Error", std::string(no_library_text)});
    return 0.0;
  }
  const SeriesCoefEntry entry = library.entry();
  if (!entry) {
    view.boxes.push_back({"Error", std::string(no_entry_text)});
    library.release();
    return 0.0;
  }
  double coef[4] = {0, 0, 0, 0}, work[16] = {};
  entry(&k, &m, x.data(), y.data(), sig.data(), coef, work);
  library.release();
  return -coef[1] / (3.0 * coef[0]);
}

bool loadcurve(const std::vector<std::string>& lines, const std::string& file_name,
               const PanelSettings& settings, SeriesCoefLibrary& library, PanelState& state,
               PanelView& view) {
  const std::string name = name_without_directory(file_name);
  view.label3.clear();
  view.label5.clear();
  view.label_points.clear();
  view.label_srg_limits.clear();
  view.label_quality.clear();
  view.srg_limits_red = false;
  ParsedLines parsed = parse_curve_lines(lines);
  view.comments = parsed.comments;
  cut_at_restart(parsed.points);
  state.curve = parsed.points;
  const std::vector<CurvePoint>& curve = state.curve;
  const int n = static_cast<int>(curve.size());
  if (n <= 2 * settings.min_interval) {
    view.series.clear();
    view.recalculate_enabled = false;
    state.evaluated = false;
    view.aggregated_shown = false;
    view.log.clear();
    logline(view, name + " could not be properly loaded");
    // A curve of zeros (a curve less itself) has no point to fit: say so, not a bad format.
    if (n == 0 && parsed.zero_intensities > 0) logline(view, "All intensities of " + name + " are zero");
    view.label3 = std::string(no_data_text);
    return false;
  }
  view.log.clear();
  state.evaluated = false;
  state.weakened = false;
  state.quality = 100.0;
  logline(view, name + " loaded");
  int b = 0, h = 0;
  double imax = 0.0;
  for (int round = 0; round < 100; ++round) {
    b = first_highest(curve, h);
    imax = curve[b].intensity;
    const int j = first_at_most(curve, b, imax / 2.0);
    if (aggregationlevel(curve, b, j) != 0) {
      const double t = inflection(curve, b, j, library, view);
      if (curve[b].s * curve[b].s < t && t < curve[j].s * curve[j].s) {
        int k = 0;
        while (k < n && curve[k].s * curve[k].s < t) ++k;
        b = first_highest(curve, std::min(k, n - 1));
        imax = curve[b].intensity;
        logline(view, "First " + std::to_string(b) + " points cut because of beamstop");
      }
    }
    h = first_at_most(curve, b, imax / 10.0);
    if (h - b >= 2 * settings.min_interval) break;
  }
  if (h > 0) state.quality -= 100.0 * b / h;
  if (h - b > 300) h = b + 300;
  logline(view, "Points " + std::to_string(b + 1) + " to " + std::to_string(h + 1) +
                    " are used (total " + std::to_string(h - b + 1) + " points)");
  const int i = first_at_most(curve, b, imax / 4.0);
  const int level = aggregationlevel(curve, b, i);
  view.series[plot_line_series].clear();
  view.series[plot_mean_series].clear();
  if (level != 0) {
    view.aggregated_shown = true;
    view.sremot_checked = false;
    state.quality -= level / 2.0;
    logline(view, "Aggregation level: " + std::to_string(level) + "%");
  } else {
    view.aggregated_shown = false;
    view.sremot_checked = true;
  }
  state.first = b;
  state.last = h;
  GuinierPoints& points = state.points;
  points = GuinierPoints{};
  points.offset = b;
  for (int p = b; p <= h; ++p) {
    points.x.push_back(curve[p].s * curve[p].s);
    points.y.push_back(std::log(curve[p].intensity));
    const bool no_sigma = curve[p].sigma == -1.0 || settings.ignore_third_column;
    const double ratio = no_sigma ? 0.0 : curve[p].intensity / curve[p].sigma;
    points.w.push_back(no_sigma ? 625.0 : ratio * ratio);
  }
  auto& plot = view.series[plot_curve_series];
  plot.clear();
  for (const CurvePoint& p : curve)
    if (p.intensity != 0.0) plot.push_back({p.s, std::log10(std::fabs(p.intensity))});
  state.evaluated = false;
  evaluaterg(settings, state, view);
  view.recalculate_enabled = true;
  return true;
}

bool read_file_lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  lines.clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return !in.bad();
}

}  // namespace pelmo::guinfitpanel

#include <dlfcn.h>
#include <unistd.h>

namespace pelmo::guinfitpanel {

bool SharedSeriesCoefLibrary::load() {
  release();
  // Only a full path: a bare name would make dlopen search the library path.
  if (path_.empty() || path_.front() != '/') return false;
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

SeriesCoefEntry SharedSeriesCoefLibrary::entry() {
  if (!handle_) return nullptr;
  return reinterpret_cast<SeriesCoefEntry>(dlsym(handle_, "SERIESCOEF"));
}

void SharedSeriesCoefLibrary::release() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string series_coef_library_path() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};  // no path: the library counts as missing
  std::string exe(path, static_cast<std::size_t>(length));
  return exe.substr(0, exe.rfind('/') + 1) + "libseriescoef.so";
}

}  // namespace pelmo::guinfitpanel
