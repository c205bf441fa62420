// Merge and Scale over one loading of the active rows, one choice of the reference, one grid
// and one regridding. They differ in what is trimmed from the regridded curves (Merge: each
// curve's last non-zero point; Scale: also the first, except for the first curve) and in the
// fit's bounds (Merge: strictly inside the overlap and only where both curves are non-zero;
// Scale: the whole overlap, its end cells included).
#include "overlap_operations.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "data_operations.hpp"  // for run_operation, no_active_data_text
#include "desk_rebin.hpp"       // for rebin
#include "num/sorting.hpp"      // for sort2
#include "slot_files.hpp"       // for desk_caption, fatal_reading_text
#include "sys/format.hpp"       // for format_text

namespace pelmo::curvedesk {

namespace {

constexpr int input_rows = 12;
constexpr ResultStyle merge_style{"Merge", 20, 9, 19, 256, 256};
// The least square sum a fitted factor divides by.
constexpr double smallest_square_sum = 1e-30;
constexpr std::size_t merge_title_length = 256;
constexpr std::size_t title_name_length = 12;
// Fewer thinned points leave no grid to carry the merged curve onto (the last two coincide).
constexpr int least_thinned_points = 3;

// The active rows' curves: each file as read (for its copied header) and the row's range.
struct LoadedCurves {
  std::vector<InputCurve> inputs;
  std::vector<std::vector<double>> s, intensity, sigma;
  std::size_t size() const { return inputs.size(); }
};

// The first n characters of a row's name in Merge's title, n its length without trailing
// blanks and at most 12.
std::string title_name(const SlotRow& row) {
  const std::size_t end = row.file_name.find_last_not_of(' ');
  const std::size_t length = end == std::string::npos ? 0 : std::min(end + 1, title_name_length);
  return row.file_name.substr(0, length);
}

// Loads every active row 1 to 12 in order (Merge's title gets each name before the file is
// tried); nothing after the message of a row that cannot be read.
std::optional<LoadedCurves> load_active_rows(DeskState& state, OperationOutcome& outcome, std::string* title) {
  LoadedCurves curves;
  for (int r = 1; r <= input_rows; ++r) {
    const SlotRow& row = state.row(r);
    if (!row.active) continue;
    if (title) {
      title->resize(std::min(title->find_last_not_of(' ') + 1, merge_title_length));
      title->push_back(' ');
      title->append(title_name(row));
      if (title->size() > merge_title_length) title->resize(merge_title_length);
    }
    std::optional<InputCurve> input =
        read_input_row(state, r, fatal_reading_text, desk_caption, outcome, overlap_point_limit);
    if (!input) return std::nullopt;
    const auto from = static_cast<std::ptrdiff_t>(row.nbeg - 1), to = static_cast<std::ptrdiff_t>(row.nend);
    const auto part = [from, to](const std::vector<double>& v) {
      return std::vector<double>(v.begin() + from, v.begin() + to);
    };
    curves.s.push_back(part(input->s));
    curves.intensity.push_back(part(input->intensity));
    curves.sigma.push_back(part(input->sigma));
    curves.inputs.push_back(std::move(*input));
  }
  return curves;
}

// The two closed ranges meet, tested as the desk tests it (against the one that ends lower).
bool overlaps(double first_i, double last_i, double first_j, double last_j) {
  return last_j < last_i ? first_i <= last_j : first_j <= last_i;
}

// The reference, its overlap ranges with every curve, the grid and every curve on it.
struct OverlapGrid {
  std::size_t reference = 0;
  std::vector<double> low, high;
  std::vector<double> grid;
  std::vector<std::vector<double>> intensity, sigma;
};

std::optional<OverlapGrid> regrid_on_reference(const LoadedCurves& curves, OperationOutcome& outcome) {
  std::vector<double> first, last;
  for (const std::vector<double>& s : curves.s) {
    first.push_back(s.front());
    last.push_back(s.back());
  }
  const std::optional<std::size_t> reference = overlap_reference(first, last);
  if (!reference) {
    fail(outcome, no_overlap_text);
    return std::nullopt;
  }
  OverlapGrid on;
  on.reference = *reference;
  const std::size_t r = *reference;
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const bool reference_ends_lower = last[r] < last[k];
    on.low.push_back(reference_ends_lower ? first[k] : first[r]);
    on.high.push_back(reference_ends_lower ? last[r] : last[k]);
  }
  on.grid = merged_grid(curves.s, r);
  const int points = static_cast<int>(on.grid.size());
  for (std::size_t k = 0; k < curves.size(); ++k) {
    std::vector<double> i(on.grid.size(), 0.0), e(on.grid.size(), 0.0);
    if (!rebin(static_cast<int>(curves.s[k].size()), curves.s[k], curves.intensity[k], curves.sigma[k],
               points, on.grid, i, e)) {
      fail(outcome, too_many_points_text);
      return std::nullopt;
    }
    on.intensity.push_back(std::move(i));
    on.sigma.push_back(std::move(e));
  }
  return on;
}

// The start both operations share: the plot titles, the active rows loaded, the reference
// chosen and every curve on the grid; nothing after a message.
struct RegriddedRows {
  LoadedCurves curves;
  OverlapGrid on;
};
std::optional<RegriddedRows> regrid_active_rows(DeskState& state, OperationOutcome& outcome, std::string* title) {
  state.plot_title1 = std::string(merge_caption);
  state.plot_title2.clear();
  std::optional<LoadedCurves> curves = load_active_rows(state, outcome, title);
  if (!curves) return std::nullopt;
  if (curves->size() == 0) {
    fail(outcome, no_active_data_text);
    return std::nullopt;
  }
  std::optional<OverlapGrid> on = regrid_on_reference(*curves, outcome);
  if (!on) return std::nullopt;
  return RegriddedRows{std::move(*curves), std::move(*on)};
}

// Sets the first (or last) grid point whose regridded intensity is not zero to zero.
void drop_first_non_zero(std::vector<double>& intensity, std::vector<double>& sigma) {
  const auto at = std::find_if(intensity.begin(), intensity.end(), [](double v) { return v != 0.0; });
  if (at == intensity.end()) return;
  sigma[static_cast<std::size_t>(at - intensity.begin())] = 0.0;
  *at = 0.0;
}
void drop_last_non_zero(std::vector<double>& intensity, std::vector<double>& sigma) {
  const auto at = std::find_if(intensity.rbegin(), intensity.rend(), [](double v) { return v != 0.0; });
  if (at == intensity.rend()) return;
  const auto index = static_cast<std::size_t>(intensity.rend() - at - 1);
  intensity[index] = 0.0;
  sigma[index] = 0.0;
}

// How a factor's sums run over the grid.
enum class FitBounds { strictly_inside, ends_included };

// The least-squares factor f of curve against reference, minimising Σ(f·I − Ir)² over the
// grid points within low and high (only where both are non-zero when skip_zeros).
double fitted_factor(const std::vector<double>& grid, const std::vector<double>& curve,
                     const std::vector<double>& reference, double low, double high, FitBounds bounds,
                     bool skip_zeros) {
  double p = 0.0, q = 0.0;
  for (std::size_t j = 0; j < grid.size(); ++j) {
    const double g = grid[j];
    const bool inside = bounds == FitBounds::strictly_inside ? low < g && g < high : low <= g && g <= high;
    if (!inside || (skip_zeros && (curve[j] == 0.0 || reference[j] == 0.0))) continue;
    p += curve[j] * reference[j];
    q += curve[j] * curve[j];
  }
  return p / std::max(q, smallest_square_sum);
}

// The merged curve on the grid: at every point the mean of the curves whose scaled intensity
// and error are both non-zero, the error √Σσ² over their number; 0 and 0 without any.
struct MergedCurve {
  std::vector<double> intensity, sigma;
  int covered = 0;
};

MergedCurve average_on_grid(const OverlapGrid& on) {
  MergedCurve merged{std::vector<double>(on.grid.size(), 0.0), std::vector<double>(on.grid.size(), 0.0)};
  for (std::size_t j = 0; j < on.grid.size(); ++j) {
    double sum = 0.0, variance = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < on.intensity.size(); ++k) {
      const double i = on.intensity[k][j], e = on.sigma[k][j];
      if (i == 0.0 || e == 0.0) continue;
      sum += i;
      variance += e * e;
      ++count;
    }
    if (count == 0) continue;
    merged.intensity[j] = sum / count;
    merged.sigma[j] = std::sqrt(variance) / count;
    ++merged.covered;
  }
  return merged;
}

// The grid thinned by the factor: its first point, then the running sum of the steps between
// every factor-th point, the last point one such step beyond.
std::vector<double> thinned_grid(const std::vector<double>& grid, int points, int factor) {
  std::vector<double> thin{grid[0]};
  double step = 0.0;
  for (int j = 2; j < points; ++j) {
    step = grid[static_cast<std::size_t>((j - 1) * factor)] - grid[static_cast<std::size_t>((j - 2) * factor)];
    thin.push_back(thin.back() + step);
  }
  thin.push_back(thin.back() + step);
  return thin;
}

std::string merged_data_line(double s, double intensity, double sigma) {
  return format_text("(e13.6,2(1x,e13.6))", {s, intensity, sigma});
}

}  // namespace

std::optional<std::size_t> overlap_reference(std::span<const double> first, std::span<const double> last) {
  const std::size_t count = first.size();
  if (count == 0) return std::nullopt;
  if (count == 1) return 0;
  if (count == 2) return first[0] > first[1] ? 1 : 0;
  std::vector<std::size_t> overlap_count(count, 0);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < count; ++j) overlap_count[i] += overlaps(first[i], last[i], first[j], last[j]);
  std::optional<std::size_t> reference;
  for (std::size_t i = 0; i < count; ++i)
    if (overlap_count[i] == count && (!reference || first[i] < first[*reference])) reference = i;
  if (reference) return reference;
  std::size_t best = overlap_count[0];
  for (std::size_t i = 0; i < count; ++i) {
    if (overlap_count[i] > best) {
      best = overlap_count[i];
      reference = i;
    }
  }
  return reference;
}

std::vector<double> merged_grid(std::span<const std::vector<double>> abscissae, std::size_t reference) {
  const std::vector<double>& ref = abscissae[reference];
  if (abscissae.size() == 1) return ref;
  std::vector<double> firsts, lasts, low_numbers, high_numbers;
  for (std::size_t k = 0; k < abscissae.size(); ++k) {
    firsts.push_back(abscissae[k].front());
    lasts.push_back(abscissae[k].back());
    low_numbers.push_back(static_cast<double>(k));
    high_numbers.push_back(static_cast<double>(k));
  }
  sort2(firsts, low_numbers);
  sort2(lasts, high_numbers);
  const std::vector<double>& low = abscissae[static_cast<std::size_t>(low_numbers.front())];
  const std::vector<double>& high = abscissae[static_cast<std::size_t>(high_numbers.back())];
  std::vector<double> grid;
  for (double x : low)
    if (x < ref.front()) grid.push_back(x);
  grid.insert(grid.end(), ref.begin(), ref.end());
  for (double x : high)
    if (x > ref.back()) grid.push_back(x);
  return grid;
}

OperationOutcome merge(DeskState& state) {
  OperationOutcome outcome;
  std::string title = " Merge of: ";
  std::optional<RegriddedRows> run = regrid_active_rows(state, outcome, &title);
  if (!run) return outcome;
  LoadedCurves* curves = &run->curves;
  OverlapGrid* on = &run->on;
  const std::size_t r = on->reference;
  for (std::size_t k = 0; k < curves->size(); ++k) drop_last_non_zero(on->intensity[k], on->sigma[k]);
  const bool alone = curves->size() == 1;
  for (std::size_t k = 0; k < curves->size(); ++k) {
    const double f = fitted_factor(on->grid, on->intensity[k], on->intensity[r], on->low[k], on->high[k],
                                   FitBounds::strictly_inside, !alone);
    SlotRow& row = state.row(curves->inputs[k].row);
    if (row.multiplier == 0.0) {
      row.multiplier = 1.0;
    } else if (row.multiplier > 0.0) {
      row.multiplier = f;
    }
    const double by = row.multiplier < 0.0 ? std::abs(row.multiplier) : f;
    for (double& v : on->intensity[k]) v *= by;
    for (double& v : on->sigma[k]) v *= by;
    if (row.multiplier < 0.0) outcome.positive_after_replot.push_back(curves->inputs[k].row);
  }
  const MergedCurve merged = average_on_grid(*on);
  std::vector<std::string> data;
  const int factor = state.row(result_row).units;
  const int thinned_points = factor > 1 ? merged.covered / factor : 0;
  if (factor > 1 && thinned_points >= least_thinned_points) {
    const std::vector<double> thin = thinned_grid(on->grid, thinned_points, factor);
    std::vector<double> i(thin.size(), 0.0), e(thin.size(), 0.0);
    if (!rebin(merged.covered, on->grid, merged.intensity, merged.sigma, thinned_points, thin, i, e)) {
      fail(outcome, too_many_points_text);
      return outcome;
    }
    for (std::size_t j = 0; j < thin.size(); ++j)
      if (i[j] != 0.0) data.push_back(merged_data_line(thin[j], i[j], e[j]));
  } else {
    for (std::size_t j = 0; j < on->grid.size(); ++j)
      if (merged.intensity[j] != 0.0)
        data.push_back(merged_data_line(on->grid[j], merged.intensity[j], merged.sigma[j]));
  }
  const std::optional<std::string> name = result_name(state, merge_style, outcome);
  if (!name) return outcome;
  std::vector<std::string> parameters;
  for (int row = 1; row <= input_rows; ++row)
    if (state.row(row).active) parameters.push_back(parameter_line(state.row(row)));
  if (!write_result(state, merge_style, *name, title, parameters, data, curves->inputs, outcome)) return outcome;
  outcome.replot = true;
  return outcome;
}

OperationOutcome scale(DeskState& state) {
  OperationOutcome outcome;
  outcome.output_row_kept = true;
  std::optional<RegriddedRows> run = regrid_active_rows(state, outcome, nullptr);
  if (!run) return outcome;
  const LoadedCurves* curves = &run->curves;
  OverlapGrid* on = &run->on;
  for (std::size_t k = 0; k < curves->size(); ++k) {
    if (k > 0) drop_first_non_zero(on->intensity[k], on->sigma[k]);
    drop_last_non_zero(on->intensity[k], on->sigma[k]);
  }
  for (std::size_t k = 0; k < curves->size(); ++k) {
    const double f = fitted_factor(on->grid, on->intensity[k], on->intensity[on->reference], on->low[k],
                                   on->high[k], FitBounds::ends_included, false);
    SlotRow& row = state.row(curves->inputs[k].row);
    row.multiplier = row.multiplier == 0.0 ? 1.0 : row.multiplier < 0.0 ? std::abs(row.multiplier) : f;
  }
  outcome.replot = true;
  return outcome;
}

void merge_button(DeskState& state, DeskWindows& windows) { run_operation(state, windows, merge_line, merge); }

void scale_button(DeskState& state, DeskWindows& windows) { run_operation(state, windows, merge_line, scale); }

}  // namespace pelmo::curvedesk
