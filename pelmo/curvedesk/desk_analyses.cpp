// The Guinier-type and Porod analyses of the first active curve and their plots.
#include "desk_analyses.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "data_dialog.hpp"               // for read_back_rows, reopen_dialog
#include "data_operations.hpp"           // for no_active_data_text
#include "desk_plot.hpp"                 // for slot_file_path, complete_names, desk_unit_factor
#include "num/sorting.hpp"               // for minmax
#include "plot/plot.hpp"                 // for opengr, reglim, axes, ...
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sasdata/guinier_porod.hpp"     // for estrg, invexp, porodfit
#include "slot_files.hpp"                // for current_directory
#include "sys/fixed_text.hpp"            // for trimmed_text
#include "sys/number_format.hpp"         // for r02r2c1, r02i2c1

namespace pelmo::curvedesk {

namespace {

// guinier_variant indexes this table by particle type, so the rows must stay in the order globular
// 0, rod 1, flat 2.
constexpr std::array<GuinierVariant, 3> variants = {{
    {guinier_globular, guinier_plot_mode, "Guinier Plot: globular particle", "ln I", "GUINIER"},
    {guinier_rod, rod_plot_mode, "Guinier Plot: rod particle", "ln (I*s)", "ROD"},
    {guinier_flat, flat_plot_mode, "Guinier Plot: flat particle", "ln (I*s**2)", "FLAT"},
}};

// Added to a magnitude before a logarithm or a division: a zero intensity gives ln(1e-20), about
// -46.05, instead of minus infinity, and its relative error keeps a non-zero divisor.
constexpr double log_floor = 1.0e-20;
constexpr std::size_t number_field = 12;
// Pens of the Guinier plot: line style 3 is the broken one, -1 the library's solid default.
constexpr int broken = 3, solid = -1;
constexpr int extrapolation_colour = 2, fit_colour = 12, residual_colour = 2, baseline_colour = 13,
              data_colour = 9, porod_colour = 12;

// A real as the result block shows it: r02r2c1 in a field of 12 with the integer width and
// two fraction digits, single-precision digits, the mixed layout, up to its length.
std::string real_text(double value, int integer_width) {
  std::string field(number_field, ' ');
  int length = 0, status = 0;
  r02r2c1(value, field, integer_width, 2, length, 1, mixed_layout, status);
  // The reported length is held between 0 and the field's 12 characters, so a negative length
  // gives an empty text and an oversized one cannot read past the field.
  return field.substr(0, std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), field.size()));
}

std::string integer_text(int value) {
  std::string field(number_field, ' ');
  int length = 0, status = 0;
  r02i2c1(value, field, length, status);
  return std::string(trimmed_text(field));
}

// Pads or cuts to exactly block_width characters, so a text that is too long loses its end.
std::string block_line(std::string text) {
  text.resize(block_width, ' ');
  return text;
}

// The interval of the row cut to the curve: first into 1 to n − 1, last into 2 to n (a
// curve of one point keeps its first).
std::pair<int, int> cut_interval(int nbeg, int nend, int n) {
  // With n = 100, a row of 0 to 200 becomes 1 to 100, and 150 to 200 becomes 99 to 100. An empty
  // curve gives 1 to 0, which callers count as zero points.
  return {std::max(std::min(std::max(nbeg, 1), n - 1), 1), std::min(std::max(nend, 2), n)};
}

// Turns point numbers from 1 into a view: count is the number of the last point, not a length.
// First 3 with count 10 skips two values and covers eight, points 3 to 10. The view borrows the
// vector, which must outlive it.
std::span<const double> from_point(const std::vector<double>& values, int first, int count) {
  return std::span<const double>(values).subspan(static_cast<std::size_t>(first - 1),
                                                 static_cast<std::size_t>(count - first + 1));
}

// Builds a fresh result, so anything computed before the stop is dropped unless the caller copies
// it over, as porod_analysis does with the background.
AnalysisResult stopped(std::string_view text, bool box) {
  AnalysisResult result;
  result.stop = AnalysisStop{std::string(text), box};
  return result;
}

// Sets only the drawing attributes; the caller fills x and y, and fills e only for a curve with
// error bars.
AnalysisCurve pen(int style, int colour, std::string marker, int mode) {
  AnalysisCurve c;
  c.style = style;
  c.colour = colour;
  c.marker = std::move(marker);
  c.mode = mode;
  return c;
}

// Every line of the analyses in the command window begins with a blank, as a list-directed
// write begins it.
void command_line(DeskWindows& windows, std::string_view text) {
  std::string line(1, ' ');
  line += text;
  line += '\n';
  windows.write_text(command_unit, line);
}

// Leaves the graphics window active, whichever window was active before.
void announce(DeskWindows& windows, std::string_view line) {
  windows.activate_window(command_unit);
  command_line(windows, line);
  windows.scroll_window(command_unit);
  windows.activate_window(graphics_unit);
}

// The first active row read for an analysis: its number and curve (s by the unit factor, I
// and σ by the multiplier, σ estimated for two columns), nEnd cut to the points read and nPts
// set; nothing after "No active data" or the read failure line.
struct AnalysedRow {
  int row = 0;
  RowCurve curve;
};
// Works on the row in the desk state itself: the cut nEnd and the new nPts stay there, and the
// callers take their interval from that row afterwards. On success the graphics window is left
// active for drawing.
std::optional<AnalysedRow> read_first_active(DeskState& state, DeskWindows& windows, int limit,
                                             std::string_view read_failure) {
  complete_names(state, NameCompletion::blank_stays_dat);
  int r = 0;
  for (int k = 1; k <= slot_rows && r == 0; ++k)
    if (state.row(k).active) r = k;
  if (r == 0) {
    windows.ok_cancel_box(no_active_data_text, desk_caption);
    return std::nullopt;
  }
  SlotRow& row = state.row(r);
  // Set before the file is read; draw_analysis prints it as the second title line.
  state.plot_title2 = "File name: " + row.file_name;
  AnalysedRow analysed{r, load_row_curve(slot_file_path(row), limit)};
  RowCurve& curve = analysed.curve;
  const double factor = desk_unit_factor(row.units);
  for (int j = 0; j < curve.count; ++j) {
    const auto at = static_cast<std::size_t>(j);
    curve.s[at] *= factor;
    curve.intensity[at] *= row.multiplier;
    curve.sigma[at] *= row.multiplier;
  }
  // With 300 points read, a row of 10 to 500 becomes 10 to 300 and nPts becomes 291.
  if (row.nend > curve.count) row.nend = curve.count;
  row.npts = row.nend - row.nbeg + 1;
  // Runs after the scaling, so the estimate is made from the scaled s and intensity and must not
  // be multiplied again.
  if (curve.columns < 3 && curve.count > 0) errest(curve.count, curve.s, curve.intensity, curve.sigma);
  if (curve.status < 0) {
    command_line(windows, read_failure);
    windows.scroll_window(command_unit);
    return std::nullopt;
  }
  windows.activate_window(graphics_unit);
  return analysed;
}

// Shows where an analysis stopped; false when it did.
bool shown_stop(DeskWindows& windows, const AnalysisResult& result) {
  // A result without a stop is the only sign of success; the callers draw nothing when this
  // returns true.
  if (!result.stop) return false;
  if (result.stop->box) {
    windows.ok_cancel_box(result.stop->text, desk_caption);
  } else {
    command_line(windows, result.stop->text);
  }
  return true;
}

}  // namespace

const GuinierVariant& guinier_variant(int type) {
  // A type outside the table falls to its nearest end: -1 gives globular and 7 gives flat. The
  // reference points into a static table and stays valid.
  return variants[static_cast<std::size_t>(std::clamp(type, 0, 2))];
}

// estrg supplies Rg and I(0), and the straight line is rebuilt from those two values rather than
// fitted again here. The plot is then laid out around that line, with the data shown from the
// curve's first point to a little beyond the interval.
AnalysisResult guinier_analysis(const RowCurve& curve, int nbeg, int nend, int type, int max_points) {
  const GuinierVariant& variant = guinier_variant(type);
  const int n = curve.count;
  // Tested on the row's own numbers, before cutting, so a reversed range gets its own message
  // rather than the one about too few points.
  if (nbeg >= nend) return stopped(range_order_text, false);
  const std::pair<int, int> ends = cut_interval(nbeg, nend, n);
  const int first = ends.first, last = ends.second;
  const int points = last - first + 1;
  // Also stops an empty curve, whose cut interval has zero points, before any element is indexed;
  // below here qi holds at least five values.
  if (points < 5) return stopped(guinier_points_text, true);
  AnalysisResult result;
  // The estimate reads the points that exist from the interval's first on.
  int nrg = points;
  // The spans and the first argument reach to the curve's end, while nrg carries the interval's
  // length. porod_analysis calls it the other way: interval length first and nrg 0.
  estrg(n - first + 1, from_point(curve.s, first, n), from_point(curve.intensity, first, n),
        from_point(curve.sigma, first, n), nrg, type, result.rg, result.rg_sigma, result.i0,
        result.i0_sigma, result.fidelity, max_points);
  // A negative fidelity is the estimate's failure signal.
  if (result.fidelity < 0) return stopped(rg_failed_text, false);
  // Up to three points beyond the interval are drawn to show how the data leave the line: with n =
  // 100, last 40 shows 43 points and last 99 shows 100.
  const int shown = std::min(n, last + 3);
  // Keeps the sign of Rg: -2 gives -4, so the line then rises with s² instead of falling.
  const double r2 = result.rg * std::abs(result.rg);
  // The slope is -Rg²/3 for globular, -Rg²/2 for rod and -Rg² for flat particles.
  const double divisor = 3.0 - type;
  std::vector<double> q(static_cast<std::size_t>(shown)), y(q.size()), e(q.size());
  for (std::size_t j = 0; j < q.size(); ++j) {
    const double s = curve.s[j], intensity = curve.intensity[j];
    q[j] = s * s;
    // The error of a logarithm is the relative error, σ/|I|; the factor s^type does not change it.
    e[j] = curve.sigma[j] / (std::abs(intensity) + log_floor);
    // For the globular type s^0 is 1, leaving ln|I|. For rod and flat, a point at s = 0 falls to
    // the floor's logarithm.
    y[j] = std::log(std::abs(std::pow(s, type) * intensity) + log_floor);
  }
  const double ln_i0 = std::log(result.i0);
  const auto line_at = [&](double x) { return ln_i0 - r2 * x / divisor; };
  // Copies points first to last inclusive; the end iterator needs no -1 because it is one past the
  // last.
  const auto interval = [&](const std::vector<double>& values) {
    return std::vector<double>(values.begin() + first - 1, values.begin() + last);
  };
  const std::vector<double> qi = interval(q), yi = interval(y);
  std::vector<double> fitted(qi.size());
  std::transform(qi.begin(), qi.end(), fitted.begin(), line_at);
  const double end_y = line_at(q.back());
  // The window's height comes from the line's two ends, not from the data. With ln I0 = 5, Rg² =
  // 900, globular and a last s² of 0.004, the line ends at 5 - 1.2 = 3.8, so the window is 3.8 to
  // 5.
  const double ylo = std::min(ln_i0, end_y), yhi = std::max(ln_i0, end_y);
  AnalysisPlot& plot = result.plot;
  plot.xmin = 0.0;
  plot.xmax = q.back();
  plot.ymin = ylo;
  plot.ymax = yhi;
  plot.x_title = "s**2";
  plot.y_title = std::string(variant.y_title);
  plot.corner = std::string(variant.corner);
  // The points line shows the row's numbers as entered, while the sRg limits use the cut interval.
  plot.block = {
      block_line(" Particle type = " + integer_text(type)),
      block_line(" Points " + integer_text(nbeg) + " to " + integer_text(nend) + " fidel = " +
                 real_text(result.fidelity, 1)),
      block_line(" sRg limits : " + real_text(result.rg * curve.s[static_cast<std::size_t>(first - 1)], 1) +
                 " to " + real_text(result.rg * curve.s[static_cast<std::size_t>(last - 1)], 1)),
      block_line(" Rg       = " + real_text(result.rg, 1) + "  +- " + real_text(result.rg_sigma, 1)),
      block_line(" I0       = " + real_text(result.i0, 3) + "  +- " + real_text(result.i0_sigma, 3)),
  };
  // The curves are drawn in the order they are pushed, so later ones lie over earlier ones.
  AnalysisCurve extrapolation = pen(broken, extrapolation_colour, " ", curve_lines);
  extrapolation.x = {0.0, q.back()};
  extrapolation.y = {ln_i0, end_y};
  plot.curves.push_back(std::move(extrapolation));
  AnalysisCurve fit = pen(solid, fit_colour, " ", curve_lines_and_symbols);
  fit.x = qi;
  fit.y = fitted;
  plot.curves.push_back(std::move(fit));
  if (type == guinier_globular) {
    // The residual band under the data: a zero residual lies on the base line c·ylo.
    const double level = (ylo > 0 ? 0.9 : 1.1) * ylo;
    // Lowers the window to make room for the band: with ylo = 3.8 the base line is at 3.42 and the
    // window starts at 3.23. For a negative ylo the factors exceed 1, so both still move down: -2
    // gives -2.2 and -2.3.
    plot.ymin = (ylo > 0 ? 0.85 : 1.15) * ylo;
    std::vector<double> residual(qi.size());
    // The residual scales the base level: at level 3.42, a point 0.1 above the line is drawn at
    // 3.42 · 1.1 = 3.762.
    for (std::size_t j = 0; j < qi.size(); ++j) residual[j] = level * (yi[j] + 1.0 - fitted[j]);
    AnalysisCurve marks = pen(solid, residual_colour, "o", curve_symbols);
    marks.x = qi;
    marks.y = residual;
    AnalysisCurve joined = pen(solid, residual_colour, " ", curve_lines_and_symbols);
    joined.x = qi;
    joined.y = residual;
    AnalysisCurve base = pen(solid, baseline_colour, " ", curve_lines_and_symbols);
    base.x = qi;
    base.y.assign(qi.size(), level);
    plot.curves.push_back(std::move(marks));
    plot.curves.push_back(std::move(joined));
    plot.curves.push_back(std::move(base));
  }
  // The filled e makes draw_analysis use curer, which takes no marker, so the marker stays empty.
  AnalysisCurve data = pen(solid, data_colour, "", curve_symbols);
  data.x = q;
  data.y = y;
  data.e = e;
  plot.curves.push_back(std::move(data));
  const double half_bar = (yhi - ylo) / 4.0;
  // Broken vertical bars mark the interval's first and last points on the line. Each reaches a
  // quarter of the line's height up and down: for a line from 5 to 3.8, 0.3 each way.
  for (std::size_t at : {std::size_t{0}, qi.size() - 1}) {
    AnalysisCurve bar = pen(broken, fit_colour, " ", curve_lines_and_symbols);
    bar.x = {qi[at], qi[at]};
    bar.y = {fitted[at] + half_bar, fitted[at] - half_bar};
    plot.curves.push_back(std::move(bar));
  }
  return result;
}

// Takes the curve by value because the background is subtracted from its intensities in place.
AnalysisResult porod_analysis(RowCurve curve, int nbeg, int nend, int max_points) {
  const int n = curve.count;
  if (nbeg >= nend) return stopped(range_order_text, false);
  // The fits start at the cut interval's first point, never before the curve's first.
  const std::pair<int, int> ends = cut_interval(nbeg, nend, n);
  const int first = ends.first, last = ends.second;
  const int points = last - first + 1;
  AnalysisResult result;
  // A basis of ones, so the fitted term is a constant added to the Porod tail.
  const std::vector<double> flat_basis(static_cast<std::size_t>(n), 1.0);
  int status = 0;
  porodfit(from_point(curve.intensity, first, n), from_point(flat_basis, first, n),
           from_point(curve.s, first, n), points, result.background, status);
  // The errors keep their size: lowering them by the background as well could make them
  // negative.
  for (double& intensity : curve.intensity) intensity -= result.background;
  // Comes after the background fit so that the refusal can still report the background. Ten points
  // are refused, eleven pass.
  if (points <= 10) {
    AnalysisResult refused = stopped(porod_points_text, true);
    refused.background = result.background;
    return refused;
  }
  int nrg = 0;
  // Kept local, so the result's fidelity stays 0 for a Porod analysis.
  double fidelity = 0;
  estrg(points, from_point(curve.s, first, n), from_point(curve.intensity, first, n),
        from_point(curve.sigma, first, n), nrg, guinier_globular, result.rg, result.rg_sigma,
        result.i0, result.i0_sigma, fidelity, max_points);
  // Only the volume is kept from invexp; the Rg and I(0) shown in the block are those of estrg.
  double rg = 0, i0 = 0;
  invexp(from_point(curve.intensity, first, n), from_point(curve.s, first, n),
         from_point(curve.sigma, first, n), points, rg, result.volume, i0, max_points);
  // These extra points only widen the plot window; the curve drawn below covers the interval
  // alone.
  const int shown = std::min(n, last + 3);
  std::vector<double> porod(static_cast<std::size_t>(shown));
  for (std::size_t j = 0; j < porod.size(); ++j) {
    // s = 0.1 with I = 50 gives 0.01 · 0.01 · 50 = 0.005.
    const double s2 = curve.s[j] * curve.s[j];
    porod[j] = s2 * s2 * curve.intensity[j];
  }
  AnalysisPlot& plot = result.plot;
  plot.xmin = curve.s.front();
  plot.xmax = curve.s[static_cast<std::size_t>(shown - 1)];
  minmax(porod, plot.ymin, plot.ymax);
  plot.x_title = "s";
  plot.y_title = "(I-const)*s**4";
  plot.corner = "POROD";
  plot.block = {
      block_line(" " + std::string(porod_title)),
      block_line(" Points " + integer_text(nbeg) + " to " + integer_text(nend)),
      block_line(" Rg       = " + real_text(result.rg, 1)),
      block_line(" Volume    = " + real_text(result.volume, 3)),
      block_line(" I0       = " + real_text(result.i0, 3)),
  };
  AnalysisCurve tail = pen(solid, porod_colour, "c", curve_lines_and_symbols);
  tail.x.assign(curve.s.begin() + first - 1, curve.s.begin() + last);
  tail.y.assign(porod.begin() + first - 1, porod.begin() + last);
  plot.curves.push_back(std::move(tail));
  return result;
}

// Reads both titles from the desk state, so the caller must have set them first. The window limits
// are set before any curve is drawn, and mkplot comes after everything that belongs to the
// picture.
void draw_analysis(const DeskState& state, const AnalysisPlot& plot) {
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, plot.xmin, plot.xmax, plot.ymin, plot.ymax);
  axes(plot.x_title, 0.0, plot.ymin, 0, plot.y_title, 0.0, plot.xmin, 0);
  gtitle(current_directory(), 0);
  gtitle(state.plot_title1, 1);
  gtitle(state.plot_title2, 2);
  for (std::size_t k = 0; k < plot.block.size(); ++k)
    wrtext(plot.block[k], block_first_row + static_cast<int>(k), block_column, block_colour);
  for (const AnalysisCurve& c : plot.curves) {
    // Sets the pen for the call that follows, so it must be repeated for each curve.
    attrib(c.style, c.colour);
    const int count = static_cast<int>(c.x.size());
    if (c.e.empty()) {
      curve(count, c.x, c.y, c.marker, c.mode);
    } else {
      curer(count, c.x, c.y, c.e, c.mode);
    }
  }
  wrtext(plot.corner, corner_label_row, corner_label_column, corner_label_colour);
  mkplot();
  grthunk(2);
}

bool guinier_plot(DeskState& state, DeskWindows& windows, int type, bool redraw) {
  const GuinierVariant& variant = guinier_variant(type);
  // Only the spinner redraw of the globular plot touches the Sync flags; the dialog's button
  // leaves them as they are.
  const bool links = redraw && type == guinier_globular;
  if (links) {
    state.sync_beg_armed = false;
    state.sync_end_armed = false;
  }
  announce(windows, guinier_line);
  state.plot_title1 = std::string(variant.title);
  // Cleared first so that the previous file's name does not remain when no row is active.
  state.plot_title2.clear();
  std::optional<AnalysedRow> analysed =
      read_first_active(state, windows, guinier_point_limit, guinier_read_failure);
  if (!analysed) return false;
  // Refers to the live row, whose nEnd read_first_active has just cut to the points read.
  const SlotRow& row = state.row(analysed->row);
  const AnalysisResult result = guinier_analysis(analysed->curve, row.nbeg, row.nend, type);
  if (shown_stop(windows, result)) return false;
  draw_analysis(state, result.plot);
  // Reached only after drawing; a redraw that stops earlier leaves both flags cleared.
  if (links) {
    state.sync_beg_armed = true;
    state.sync_end_armed = true;
  }
  return true;
}

bool porod_plot(DeskState& state, DeskWindows& windows) {
  announce(windows, porod_line);
  state.plot_title1 = std::string(porod_title);
  state.plot_title2.clear();
  // The output row's unit code is read as a particle type, and only 1 to 3 pass.
  const int particle = state.row(result_row).units - 1;
  if (particle < guinier_globular || particle > guinier_flat) {
    command_line(windows, wrong_particle_text);
    return false;
  }
  std::optional<AnalysedRow> analysed =
      read_first_active(state, windows, porod_point_limit, porod_read_failure);
  if (!analysed) return false;
  const SlotRow& row = state.row(analysed->row);
  // The curve is moved out and must not be used afterwards; row stays valid because it refers to
  // the desk state.
  const AnalysisResult result = porod_analysis(std::move(analysed->curve), row.nbeg, row.nend);
  windows.activate_window(graphics_unit);
  if (shown_stop(windows, result)) return false;
  draw_analysis(state, result.plot);
  return true;
}

// The redraws ignore whether the plot was drawn and neither read the dialog back nor reopen it.
void guinier2(DeskState& state, DeskWindows& windows) { guinier_plot(state, windows, guinier_globular, true); }
void rod2(DeskState& state, DeskWindows& windows) { guinier_plot(state, windows, guinier_rod, true); }
void flat2(DeskState& state, DeskWindows& windows) { guinier_plot(state, windows, guinier_flat, true); }
void porod2(DeskState& state, DeskWindows& windows) { porod_plot(state, windows); }

namespace {

// The operation cycle of an analysis button: its plot mode before any check, the read-back,
// and a fresh dialog only when the plot was drawn.
void guinier_button(DeskState& state, DeskWindows& windows, int type) {
  state.plot_mode = guinier_variant(type).plot_mode;
  // Must come before the plot, which takes the active row, its interval and its multiplier from
  // the desk state.
  read_back_rows(state, windows);
  if (guinier_plot(state, windows, type, false)) reopen_dialog(state, windows);
}

}  // namespace

void guinier(DeskState& state, DeskWindows& windows) { guinier_button(state, windows, guinier_globular); }
void rod(DeskState& state, DeskWindows& windows) { guinier_button(state, windows, guinier_rod); }
void flat(DeskState& state, DeskWindows& windows) { guinier_button(state, windows, guinier_flat); }

// Follows the same cycle as guinier_button, but has no variant to look up, so it sets its plot
// mode directly.
void porod(DeskState& state, DeskWindows& windows) {
  state.plot_mode = porod_plot_mode;
  read_back_rows(state, windows);
  if (porod_plot(state, windows)) reopen_dialog(state, windows);
}

}  // namespace pelmo::curvedesk
