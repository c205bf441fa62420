// The plots of pdis. Logarithms are taken of |value| + 1e-20.
#include "plots.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "plot/plot.hpp"       // for the plotting interface
#include "sys/fixed_text.hpp"  // for significant_part
#include "sys/format.hpp"      // for format_text
#include "sys/strings.hpp"     // for locase

namespace pelmo::pdis {

namespace {

// Turns computed curves into sequences of calls on a PlotCalls object, whose default methods
// forward to the plotting library. Each plot first works out its limits, then opens the graph,
// sets the region and axes, draws text and curves, and ends with mkplot and endgr. Four of the
// plots do this in one function, while AlphaPlot keeps its graph open from construction to finish
// so that points can arrive during a search. Intensities go through lg, where a zero becomes -20
// instead of minus infinity and the sign is lost.
double lg(double v) { return std::log10(std::fabs(v) + 1e-20); }

// The scale is applied before the logarithm, so a scale of 100 raises the results by 2. An empty
// input gives an empty result.
std::vector<double> lg_of(std::span<const double> v, double scale = 1.0) {
  std::vector<double> out;
  for (double x : v) out.push_back(lg(scale * x));
  return out;
}

// A view of the elements begin up to but not including end, without a copy: the vector must
// outlive the span. Nothing is checked, so begin <= end <= size must hold; a larger begin would
// wrap the unsigned length.
template <class T>
std::span<const T> part(const std::vector<T>& v, std::size_t begin, std::size_t end) {
  return std::span<const T>(v.data() + begin, end - begin);
}

std::string distribution_title(const DistributionPlot& d) {
  return format_text("('ALPHA: ',E10.3,'  Smin = ',F7.4,' Smax = ',F7.4,'  TOTAL: ',F5.3)",
                     {d.alpha, d.s_first, d.s_last, d.total});
}

// Shared start of both distribution plots; the caller still has to draw and close the graph. r and
// p must not be empty, since their ends and extremes are dereferenced, and r is expected in
// ascending order because its first and last values serve as the x limits. The x axis lies at P(R)
// = 0, the y axis at the first r.
void open_distribution(const PlotSetting& st, const DistributionPlot& d) {
  PlotCalls& c = *st.calls;
  const auto [p_min, p_max] = std::minmax_element(d.p.begin(), d.p.end());
  c.opengr(st.screen, st.printer);
  c.attrib(-1, -1);
  c.reglim(st.x0, st.y0, st.xl, st.yl, 0, d.r.front(), d.r.back(), *p_min, *p_max);
  c.axes("R", 0, 0, -1, "P(R)", 0, d.r.front(), -1);
  c.wrtext(st.caption, 1, 15, 9);
}

}  // namespace

// The pelmo:: qualifier matters in all these forwarders: without it the name would find the member
// itself and recurse without end.
void PlotCalls::opengr(std::string_view screen, std::string_view printer) {
  pelmo::opengr(screen, printer);
}
void PlotCalls::reglim(double x0, double y0, double xl, double yl, int mode, double x_min,
                       double x_max, double y_min, double y_max) {
  pelmo::reglim(x0, y0, xl, yl, mode, x_min, x_max, y_min, y_max);
}
void PlotCalls::attrib(int line_style, int colour) { pelmo::attrib(line_style, colour); }
void PlotCalls::axes(std::string_view x_title, double x_step, double x_axis_y, int x_mode,
                     std::string_view y_title, double y_step, double y_axis_x, int y_mode) {
  pelmo::axes(x_title, x_step, x_axis_y, x_mode, y_title, y_step, y_axis_x, y_mode);
}
void PlotCalls::gtitle(std::string_view text, int mode) { pelmo::gtitle(text, mode); }
void PlotCalls::wrtext(std::string_view text, int row, int column, int colour) {
  pelmo::wrtext(text, row, column, colour);
}
// The point count comes from x alone, so y must hold at least as many values; the same goes for y
// and e in curer.
void PlotCalls::curve(std::span<const double> x, std::span<const double> y,
                      std::string_view symbol, int mode) {
  pelmo::curve(static_cast<int>(x.size()), x, y, symbol, mode);
}
void PlotCalls::curer(std::span<const double> x, std::span<const double> y,
                      std::span<const double> e, int mode) {
  pelmo::curer(static_cast<int>(x.size()), x, y, e, mode);
}
void PlotCalls::mkplot() { pelmo::mkplot(); }
void PlotCalls::endgr() { pelmo::endgr(); }

// The match is on the whole shortened word: " GIF" gives "gif", but "gif file" is cut to "gif
// fil", becomes "giffil" and so gives "postscript".
std::string printer_terminal(std::string_view printer) {
  std::string word(printer.substr(0, std::min<std::size_t>(printer.size(), 7)));
  std::string lower(word.size(), ' ');
  locase(word, lower);
  lower.erase(std::remove(lower.begin(), lower.end(), ' '), lower.end());
  for (std::string_view kept : {"cgm", "corel", "gif", "latex"}) {
    if (lower == kept) return lower;
  }
  return "postscript";
}

void plot_input_data(const PlotSetting& st, std::span<const CurveRun> runs) {
  PlotCalls& c = *st.calls;
  std::vector<std::vector<double>> ys, es;
  double y_min = 1e300, y_max = -1e300, s_max = 0;
  for (const CurveRun& run : runs) {
    std::vector<double> y, e;
    for (std::size_t i = 0; i < run.s.size(); ++i) {
      y.push_back(lg(run.intensity[i]));
      // Error of a decimal logarithm: sigma / |I| * log10(e), with log10(e) about 0.4343. For I =
      // 100 and sigma = 5 the point is at 2 with an error of 0.0217. The 1e-20 keeps a zero
      // intensity from dividing by zero.
      e.push_back(run.sigma[i] / (std::fabs(run.intensity[i]) + 1e-20) * std::log10(std::exp(1.0)));
      y_min = std::min(y_min, y.back());
      y_max = std::max(y_max, y.back());
    }
    if (!run.s.empty()) s_max = run.s.back();
    // Pushed for empty runs too, so that ys[k] and es[k] stay matched to runs[k].
    ys.push_back(std::move(y));
    es.push_back(std::move(e));
  }
  c.opengr(st.screen, st.printer);
  c.reglim(st.x0, st.y0, st.xl, st.yl, 0, 0, s_max, y_min - 0.2, y_max + 0.2);
  c.attrib(-1, -1);
  c.axes("s", 0, y_min - 0.2, -1, "lg J", 0, 0, -1);
  c.gtitle("***   " + st.caption, 0);
  const int colours[] = {9, 12};
  // At most two runs are drawn, one per entry of colours; their titles go to text rows 2 and 3.
  for (std::size_t k = 0; k < runs.size() && k < 2; ++k) {
    c.wrtext(std::string(significant_part(runs[k].title)), static_cast<int>(k) + 2, 15, colours[k]);
    c.attrib(-1, colours[k]);
    c.curer(runs[k].s, ys[k], es[k], -1);
  }
  c.attrib(-1, -1);
  c.mkplot();
  c.endgr();
}

// Opens the graph and leaves it open for text and point; finish must be called to complete it. The
// setting is copied, but its calls object is not owned and must outlive this one. amax must be
// positive.
AlphaPlot::AlphaPlot(const PlotSetting& setting, double amax) : setting_(setting) {
  PlotCalls& c = *setting_.calls;
  // The x axis spans 21 decades and ends three above amax: for amax = 1000, top is 6, the range is
  // -15 to 6 and the y axis stands at 3.
  const double top = std::log10(1000 * amax);
  c.opengr(setting_.screen, setting_.printer);
  c.reglim(0.15, 0.15, 0.65, 0.65, -1, top - 21, top, 0, 1);
  c.axes("lg(ALPHA)", 0, 0, -1, "Total", 1, std::log10(amax), -1);
}

void AlphaPlot::text(int row, std::string_view text) {
  if (finished_) return;
  // Text for row 2 marks the start of the search; the flag is not reset, so every later point gets
  // the search colour.
  if (row == 2) searching_ = true;
  setting_.calls->gtitle(text, row);
}

void AlphaPlot::point(double lg_alpha, double total, char symbol) {
  if (finished_) return;
  PlotCalls& c = *setting_.calls;
  // Grid points ('D' before any search text) in colour 9, search points in colour 12.
  c.attrib(-1, symbol == 'D' && !searching_ ? 9 : 12);
  const double x[] = {lg_alpha}, y[] = {total};
  c.curve(x, y, std::string(1, symbol), 1);
}

// Repeated calls do nothing, and once the graph is closed text and point are ignored as well, so
// no call reaches a closed graph.
void AlphaPlot::finish() {
  if (finished_) return;
  setting_.calls->mkplot();
  setting_.calls->endgr();
  finished_ = true;
}

// The y range follows the regularised curve, not the measured points. s and i_reg must not be
// empty.
std::array<double, 4> fit_plot_ranges(const FitPlot& f) {
  const std::vector<double> lg_reg = lg_of(f.i_reg);
  double y_min = *std::min_element(lg_reg.begin(), lg_reg.end());
  double y_max = *std::max_element(lg_reg.begin(), lg_reg.end());
  // small_log10 already holds logarithms, so it is compared without lg; only its first point can
  // raise the top.
  if (!f.small_log10.empty()) y_max = std::max(y_max, f.small_log10.front());
  double x_min = *std::min_element(f.s.begin(), f.s.end());
  const double x_max = *std::max_element(f.s.begin(), f.s.end());
  // Brings the origin into view: s from 0.01 to 0.3 gives the range 0 to 0.3.
  if (x_min > 0) x_min = 0;
  return {x_min, x_max, y_min, y_max};
}

// r is in the order returned by fit_plot_ranges; the x axis is placed at r[3], the upper edge.
// i_reg, j_reg and j_exp must be at least as long as s.
void plot_data_and_fit(const PlotSetting& st, const FitPlot& f, const std::array<double, 4>& r) {
  PlotCalls& c = *st.calls;
  const std::vector<double> lg_reg = lg_of(f.i_reg), lg_fit = lg_of(f.j_reg), lg_exp = lg_of(f.j_exp);
  c.opengr(st.screen, st.printer);
  c.attrib(-1, -1);
  c.reglim(st.x0, st.y0, st.xl, st.yl, 0, r[0], r[1], r[2], r[3]);
  c.axes("s", 0, r[3], -1, "lg J", 0, r[0], -1);
  c.wrtext(st.caption, 1, 15, 9);
  c.gtitle(format_text("('ALPHA: ',E10.3,'  Rmin = ',F7.2,' Rmax = ',F7.2,'  TOTAL: ',F5.3)",
                       {f.alpha, f.rmin, f.rmax, f.total}),
           0);
  c.wrtext(format_text("(10X,'Reciprocal space: Rg = ',F7.2,5X,', I(0) = ',E12.4)", {f.rg, f.i0}),
           2, 5, 12);
  // Points 0 to n1 - 1 belong to run 1 and the rest to run 2. f.first must lie between 0 and the
  // size of s, as part does not check it.
  const std::size_t n1 = static_cast<std::size_t>(f.first), n = f.s.size();
  c.attrib(-1, 12);
  c.curve(f.small_s, f.small_log10, " ", 0);
  c.curve(part(f.s, 0, n1), part(lg_reg, 0, n1), " ", 0);
  c.attrib(-1, 9);
  c.curve(part(f.s, 0, n1), part(lg_fit, 0, n1), " ", 0);
  c.curve(part(f.s, 0, n1), part(lg_exp, 0, n1), "c", -1);
  c.attrib(-1, -1);
  // With a single run n equals n1 and this is skipped. The second run has its own colours, and its
  // fit uses line style 3 to stand apart from the regularised curve.
  if (n > n1) {
    c.attrib(-1, 5);
    c.curve(part(f.s, n1, n), part(lg_reg, n1, n), " ", 0);
    c.attrib(3, 2);
    c.curve(part(f.s, n1, n), part(lg_fit, n1, n), " ", 0);
    c.attrib(-1, 2);
    c.curve(part(f.s, n1, n), part(lg_exp, n1, n), "r", -1);
  }
  c.attrib(-1, -1);
  c.mkplot();
  c.endgr();
}

void plot_distribution(const PlotSetting& st, const DistributionPlot& d) {
  PlotCalls& c = *st.calls;
  open_distribution(st, d);
  c.gtitle(distribution_title(d), 0);
  c.wrtext(format_text("(10X,'Real space: Rg = ',F7.2,5X,', I(0) = ',E12.4)", {d.rg, d.i0}), 2,
           5, 12);
  c.attrib(-1, 9);
  c.curve(d.r, d.p, "c", 1);
  c.mkplot();
  c.endgr();
}

// Same frame and title as plot_distribution, but drawn with curer, so p_error needs a value for
// each r.
void plot_distribution_errors(const PlotSetting& st, const DistributionPlot& d) {
  PlotCalls& c = *st.calls;
  open_distribution(st, d);
  c.wrtext(format_text("(5X,'Real space: Rg = ',F7.2,' +-',F6.3,'  I(0) = ',E12.4,' +-',E12.4)",
                       {d.rg, d.rg_error, d.i0, d.i0_error}),
           2, 5, 12);
  c.gtitle(distribution_title(d), 0);
  c.attrib(-1, 9);
  c.curer(d.r, d.p, d.p_error, 0);
  c.attrib(-1, -1);
  c.mkplot();
  c.endgr();
}

}  // namespace pelmo::pdis
