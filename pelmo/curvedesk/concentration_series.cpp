// ZerConc and SamBuf, the operations on a concentration series.
#include "concentration_series.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "data_operations.hpp"        // for no_active_data_text, run_operation
#include "desk_plot.hpp"              // for complete_names
#include "num/dense.hpp"              // for linlsq
#include "num/incomplete_gamma.hpp"   // for gammq
#include "num/sorting.hpp"            // for minmax
#include "num/statistical_tests.hpp"  // for fit
#include "slot_files.hpp"             // for desk_caption, remove_file
#include "sys/fixed_text.hpp"         // for significant_part, trimmed_text
#include "sys/format.hpp"             // for format_text

namespace pelmo::curvedesk {

namespace {

constexpr int input_rows = 12;
constexpr std::size_t line_width = 256;
constexpr std::size_t title_name_length = 12;
constexpr double smallest_square_sum = 1e-30;

constexpr ResultStyle zerconc_style{"ZeroC", 20, 11, 19, 256, 256};
constexpr ResultStyle sample_style{"Sample", 40, 10, 20, 256, 256, 0, 0, line_width, true};
constexpr ResultStyle buffer_style{"Sample", 40, 10, 20, 256, 256, 0, 0, line_width, false};

std::string right_aligned(std::string_view text) {
  std::string line(line_width - std::min(text.size(), line_width), ' ');
  line += text.substr(0, std::min(text.size(), line_width));
  return line;
}

std::vector<int> active_inputs(const DeskState& state) {
  std::vector<int> rows;
  for (int r = 1; r <= input_rows; ++r)
    if (state.row(r).active) rows.push_back(r);
  return rows;
}

// Point j (from 1) of a curve's arrays.
double at(const std::vector<double>& values, int j) { return values[static_cast<std::size_t>(j - 1)]; }

// The linear fraction of x between from and to: 0 at from, 1 at to; 1 for an interval of no
// length, so that a blend ends at its target instead of dividing by zero.
double rising(double x, double from, double to) { return to == from ? 1.0 : (x - from) / (to - from); }

// A loaded curve of the series with the fields of its row it is combined by.
struct SeriesCurve {
  InputCurve input;
  int nbeg = 0, nend = 0, npts = 0;
  double conc = 0, multiplier = 0;
};

// The overlap of a curve's range with the first curve's, and the first curve's range points
// that bracket the common part: refused when there is none or they are not found.
bool ranges_overlap(const SeriesCurve& first, const SeriesCurve& curve, OperationOutcome& outcome) {
  const auto& s1 = first.input.s;
  const auto& sk = curve.input.s;
  const double smin = std::max(at(s1, first.nbeg), at(sk, curve.nbeg));
  const double smax = std::min(at(s1, first.nend), at(sk, curve.nend));
  if (smax <= smin) {
    fail(outcome, series_no_overlap_text);
    return false;
  }
  int ns1 = 0, ns2 = 0;
  const auto range_s = [&](int j) { return at(s1, first.nbeg + j - 1); };
  for (int j = 2; j <= first.npts - 1; ++j) {
    if (range_s(j) > smin && range_s(j - 1) <= smin) ns1 = j - 1;
    if (range_s(j) < smax && range_s(j + 1) >= smax) ns2 = j + 1;
  }
  if (ns2 <= ns1) {
    fail(outcome, no_ns1_or_ns2_text);
    return false;
  }
  if (ns1 < 1) {
    fail(outcome, no_ns1_text);
    return false;
  }
  return true;
}

// Reads the active rows 1 to 12 of a series in row order (the curves' order from here on);
// nothing after the failure message.
std::optional<std::vector<SeriesCurve>> read_series(DeskState& state, const std::vector<int>& rows,
                                                    std::string_view read_failure, bool overlaps,
                                                    OperationOutcome& outcome) {
  std::vector<SeriesCurve> curves;
  for (int r : rows) {
    std::optional<InputCurve> input = read_input_row(state, r, read_failure, spaced_caption, outcome);
    if (!input) return std::nullopt;
    const SlotRow& row = state.row(r);
    curves.push_back({std::move(*input), row.nbeg, row.nend, row.npts, row.conc, row.multiplier});
    if (overlaps && !ranges_overlap(curves.front(), curves.back(), outcome)) return std::nullopt;
  }
  return curves;
}

// Positions of the first curve with the smallest and with the largest Conc.
std::pair<std::size_t, std::size_t> lowest_and_highest(const std::vector<SeriesCurve>& curves) {
  std::vector<double> conc;
  for (const SeriesCurve& c : curves) conc.push_back(c.conc);
  double low = 0, high = 0;
  minmax(conc, low, high);
  const auto position = [&conc](double value) {
    return static_cast<std::size_t>(std::find(conc.begin(), conc.end(), value) - conc.begin());
  };
  return {position(low), position(high)};
}

std::string zerconc_line_of(double s, double intensity, double sigma) {
  return format_text("(e13.6,1x,e13.6,1x,e13.6)", {s, intensity, sigma});
}

}  // namespace

SeparatedTerms separate_terms(std::span<const double> concentrations,
                              const std::vector<std::vector<double>>& y,
                              const std::vector<std::vector<double>>& sigma, int points) {
  const auto k = static_cast<int>(concentrations.size());
  std::vector<double> design(static_cast<std::size_t>(2 * k));
  for (int j = 0; j < k; ++j) {
    const double share = sample_share_per_conc * concentrations[static_cast<std::size_t>(j)];
    design[static_cast<std::size_t>(j)] = share;
    design[static_cast<std::size_t>(k + j)] = 1.0 - share;
  }
  SeparatedTerms terms;
  std::vector<double> values(static_cast<std::size_t>(k)), errors(values.size());
  for (int i = 0; i < points; ++i) {
    for (std::size_t j = 0; j < values.size(); ++j) {
      values[j] = y[j][static_cast<std::size_t>(i)];
      errors[j] = sigma[j][static_cast<std::size_t>(i)];
    }
    std::array<double, 2> c{}, sc{};
    linlsq(2, k, k, design, values, errors, c, sc);
    terms.sample.push_back(c[0]);
    terms.sample_sigma.push_back(sc[0]);
    terms.buffer.push_back(c[1]);
    terms.buffer_sigma.push_back(sc[1]);
  }
  return terms;
}

OperationOutcome zerconc(DeskState& state) {
  OperationOutcome outcome;
  state.plot_title1 = std::string(zerconc_caption);
  state.plot_title2.clear();
  const std::vector<int> rows = active_inputs(state);
  std::string title(extrapolation_title_start);
  for (int r : rows) {
    const std::string& name = state.row(r).file_name;
    title = std::string(significant_part(title)) + " " +
            std::string(trimmed_text(std::string_view(name).substr(0, std::min(name.size(), title_name_length))));
  }
  title.resize(line_width, ' ');
  std::optional<std::vector<SeriesCurve>> loaded = read_series(state, rows, zerconc_read_failure, true, outcome);
  if (!loaded) return outcome;
  std::vector<SeriesCurve>& curves = *loaded;
  if (curves.empty()) {
    fail(outcome, no_active_data_text);
    return outcome;
  }
  if (curves.size() == 1) {
    fail(outcome, not_enough_for_extrapolating_text);
    return outcome;
  }
  const SeriesCurve& first = curves.front();
  const int b = first.nbeg, n = first.npts;
  const auto [lo, hi] = lowest_and_highest(curves);
  const SeriesCurve& highest = curves[hi];
  const int last_count = curves.back().input.count;
  // Every point the operation combines must be one of its curve: the range positions within
  // the curve's own range, the low-angle points and the tail within its data. Curves on other
  // grids or ranges than the first may not have them.
  const bool all_there =
      std::all_of(curves.begin(), curves.end(),
                  [&](const SeriesCurve& c) { return c.nbeg + n - 1 <= c.nend && b <= c.input.count; }) &&
      b + n - 1 <= highest.input.count && last_count <= highest.input.count;
  if (!all_there) {
    fail(outcome, no_data_found_text, spaced_caption);
    return outcome;
  }
  const auto k_count = static_cast<double>(curves.size());
  // The scale factors onto the highest concentration's curve over the range.
  const auto range_value = [](const SeriesCurve& c, int i) { return at(c.input.intensity, c.nbeg + i - 1); };
  std::vector<double> reference(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) reference[static_cast<std::size_t>(i - 1)] = range_value(highest, i) * highest.multiplier;
  for (SeriesCurve& c : curves) {
    double cross = 0, square = 0;
    for (int i = 1; i <= n; ++i) {
      const double a = range_value(c, i) * c.multiplier;
      cross += a * reference[static_cast<std::size_t>(i - 1)];
      square += a * a;
    }
    c.multiplier *= cross / std::max(square, smallest_square_sum);
    state.row(c.input.row).multiplier = c.multiplier;
  }
  // The merged curve: weights passing in s from the lowest concentration to the highest.
  const auto first_s = [&first](int j) { return at(first.input.s, j); };
  const double s_start = first_s(b), s_end = first_s(b + n - 1);
  std::vector<double> merged(static_cast<std::size_t>(n)), merged_sigma(merged.size());
  for (int i = 1; i <= n; ++i) {
    const double share = rising(first_s(b + i - 1), s_start, s_end);
    double weights = 0, sum = 0, variance = 0;
    for (std::size_t k = 0; k < curves.size(); ++k) {
      const SeriesCurve& c = curves[k];
      double w = k == lo || k == hi ? 0.0 : 1.0;
      if (k == lo) w += k_count * (1.0 - share);
      if (k == hi) w += k_count * share;
      const int j = c.nbeg + i - 1;
      weights += w;
      sum += w * at(c.input.intensity, j) * c.multiplier;
      const double e = at(c.input.sigma, j) * c.multiplier;
      variance += w * e * e;
    }
    merged[static_cast<std::size_t>(i - 1)] = sum / weights;
    merged_sigma[static_cast<std::size_t>(i - 1)] = std::sqrt(variance) / weights;
  }
  bool distinct = false;
  for (std::size_t k = 1; k < curves.size(); ++k) distinct = distinct || curves[k].conc != curves[k - 1].conc;
  if (!distinct) {
    fail(outcome, two_concentrations_text);
    return outcome;
  }
  // The low-angle points extrapolated to c = 0, and the plain means they are blended into.
  const int l1 = std::max(2 * b / 3, 1);
  std::vector<std::string> data;
  std::vector<double> x, y, e;
  for (const SeriesCurve& c : curves) x.push_back(c.conc);
  y.resize(x.size());
  e.resize(x.size());
  for (int j = 1; j <= b; ++j) {
    for (std::size_t k = 0; k < curves.size(); ++k) {
      y[k] = at(curves[k].input.intensity, j) * curves[k].multiplier;
      e[k] = at(curves[k].input.sigma, j) * curves[k].multiplier;
    }
    double a = 0, slope = 0, sigma_a = 0, sigma_slope = 0, chi2 = 0, q = 0;
    if (fit(x, y, static_cast<int>(x.size()), e, 1, a, slope, sigma_a, sigma_slope, chi2, q) ==
        fit_not_computable)
      // The desk's line fit asked for the probability of two points all the same and got its
      // complaint once a point; the numbers are not touched by it.
      gammq(0.5 * (static_cast<double>(x.size()) - 2.0), 0.5 * chi2);
    double mean = 0, mean_sigma = 0;
    for (std::size_t k = 0; k < y.size(); ++k) {
      mean += y[k] / k_count;
      mean_sigma += e[k] / k_count;
    }
    if (j <= l1) {
      data.push_back(zerconc_line_of(first_s(j), a, sigma_a));
      continue;
    }
    const double w = rising(first_s(j), first_s(l1), first_s(b));
    data.push_back(zerconc_line_of(first_s(j), (1 - w) * a + w * mean, (1 - w) * sigma_a + w * mean_sigma));
  }
  // The range: merged, then blended over its last third into the highest concentration's
  // curve as read.
  const int l2 = 2 * n / 3;
  for (int i = 1; i <= n; ++i) {
    const int j = b + i - 1;
    const double m = merged[static_cast<std::size_t>(i - 1)], sm = merged_sigma[static_cast<std::size_t>(i - 1)];
    if (i <= l2) {
      data.push_back(zerconc_line_of(first_s(j), m, sm));
      continue;
    }
    const double w = rising(first_s(j), first_s(b + l2 - 1), s_end);
    data.push_back(zerconc_line_of(first_s(j), (1 - w) * m + w * at(highest.input.intensity, j),
                                   (1 - w) * sm + w * at(highest.input.sigma, j)));
  }
  for (int j = highest.nend + 1; j <= last_count; ++j)
    data.push_back(zerconc_line_of(at(highest.input.s, j), at(highest.input.intensity, j),
                                   at(highest.input.sigma, j)));
  const std::optional<std::string> name = result_name(state, zerconc_style, outcome);
  if (!name) return outcome;
  std::vector<std::string> parameters;
  for (int r : rows) parameters.push_back(parameter_line(state.row(r)));
  std::vector<InputCurve> inputs;
  for (SeriesCurve& c : curves) inputs.push_back(std::move(c.input));
  if (!write_result(state, zerconc_style, *name, title, parameters, data, inputs, outcome)) return outcome;
  SlotRow& result = state.row(result_row);
  result.nend = last_count;
  result.npts = last_count;
  outcome.replot = true;
  return outcome;
}

OperationOutcome zerconw(DeskState& state) {
  OperationOutcome outcome;
  state.plot_title1 = std::string(zerconw_caption);
  state.plot_title2.clear();
  complete_names(state, NameCompletion::blank_stays_dat);
  const std::vector<int> rows = active_inputs(state);
  if (rows.empty()) {
    fail(outcome, no_active_data_text);
    return outcome;
  }
  if (rows.size() == 1) {
    fail(outcome, not_enough_for_extrapolation_text);
    return outcome;
  }
  std::optional<std::vector<SeriesCurve>> loaded = read_series(state, rows, zerconw_read_failure, false, outcome);
  if (!loaded) return outcome;
  std::vector<SeriesCurve>& curves = *loaded;
  const int points = curves.back().npts;
  // Every range position of the last curve must be one of every curve.
  if (std::any_of(curves.begin(), curves.end(), [points](const SeriesCurve& c) { return c.npts < points; })) {
    fail(outcome, no_data_found_text, spaced_caption);
    return outcome;
  }
  std::vector<double> conc;
  std::vector<std::vector<double>> y, sigma;
  for (const SeriesCurve& c : curves) {
    conc.push_back(c.conc);
    std::vector<double> values, errors;
    for (int i = 1; i <= points; ++i) {
      values.push_back(at(c.input.intensity, c.nbeg + i - 1) * c.multiplier);
      errors.push_back(at(c.input.sigma, c.nbeg + i - 1) * c.multiplier);
    }
    y.push_back(std::move(values));
    sigma.push_back(std::move(errors));
  }
  double low = 0, high = 0;
  minmax(conc, low, high);
  if (low == high) {
    fail(outcome, concentrations_differ_text);
    return outcome;
  }
  const SeparatedTerms terms = separate_terms(conc, y, sigma, points);
  const std::optional<std::string> name = result_name(state, sample_style, outcome);
  if (!name) return outcome;
  // The buffer file shares the result's number, or follows the user's name.
  const std::string_view tag = sample_style.tag;
  const std::string buffer_name =
      std::string(buffer_prefix) + (name->rfind(tag, 0) == 0 ? name->substr(tag.size()) : *name);
  std::vector<std::string> parameters;
  for (int r : rows) parameters.push_back(parameter_line(state.row(r)));
  std::vector<std::string> buffer_parameters = parameters;
  parameters.push_back(right_aligned(sample_heading));
  buffer_parameters.push_back(right_aligned(buffer_heading));
  const SeriesCurve& last = curves.back();
  std::vector<std::string> sample_data, buffer_data;
  for (int i = 1; i <= points; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const double s = at(last.input.s, last.nbeg + i - 1);
    sample_data.push_back(data_line(s, sample_share_per_conc * terms.sample[k],
                                    sample_share_per_conc * terms.sample_sigma[k]));
    buffer_data.push_back(data_line(s, terms.buffer[k], terms.buffer_sigma[k]));
  }
  std::vector<InputCurve> inputs;
  for (SeriesCurve& c : curves) inputs.push_back(std::move(c.input));
  const std::string title = right_aligned(separation_title);
  if (!write_result_file(sample_style, *name, title, parameters, sample_data, inputs, outcome))
    return outcome;
  if (!write_result_file(buffer_style, buffer_name, title, buffer_parameters, buffer_data, inputs, outcome)) {
    // Both files or neither.
    remove_file(*name);
    return outcome;
  }
  register_result(state, *name, points);
  outcome.replot = true;
  return outcome;
}

void zerconc_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, zerconc_line, zerconc);
}

void sambuf_button(DeskState& state, DeskWindows& windows) {
  run_operation(state, windows, zerconw_line, zerconw);
}

}  // namespace pelmo::curvedesk
