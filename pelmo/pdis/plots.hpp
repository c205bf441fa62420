// The five plots of pdis (input data, total estimate against lg ALPHA during the search, data
// with the regularised fit, the distribution, the distribution with its errors), each one
// sequence of calls of the plotting interface, sent through PlotCalls so a test can record them.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alpha_search.hpp"  // for SearchProgress

namespace pelmo::pdis {

// The calls of the plotting interface that the plots use.
class PlotCalls {
 public:
  virtual ~PlotCalls() = default;
  virtual void opengr(std::string_view screen, std::string_view printer);
  virtual void reglim(double x0, double y0, double xl, double yl, int mode, double x_min,
                      double x_max, double y_min, double y_max);
  virtual void attrib(int line_style, int colour);
  virtual void axes(std::string_view x_title, double x_step, double x_axis_y, int x_mode,
                    std::string_view y_title, double y_step, double y_axis_x, int y_mode);
  virtual void gtitle(std::string_view text, int mode);
  virtual void wrtext(std::string_view text, int row, int column, int colour);
  virtual void curve(std::span<const double> x, std::span<const double> y,
                     std::string_view symbol, int mode);
  virtual void curer(std::span<const double> x, std::span<const double> y,
                     std::span<const double> e, int mode);
  virtual void mkplot();
  virtual void endgr();
};

// What every plot shares: the back end, the terminals, the region and the caption.
struct PlotSetting {
  PlotCalls* calls = nullptr;
  std::string screen = "x11", printer = "postscript";
  double x0 = 0, y0 = 0, xl = 0.9, yl = 0.9;
  std::string caption;
};

// The printer terminal of a PRINTER answer: its first seven characters lower-cased and without
// blanks; "cgm", "corel", "gif" and "latex" are kept, anything else gives "postscript".
std::string printer_terminal(std::string_view printer);

struct CurveRun {
  std::string title;
  std::vector<double> s, intensity, sigma;
};
// Plot 1: the input data as lg I with error bars, one set per run.
void plot_input_data(const PlotSetting& setting, std::span<const CurveRun> runs);

// Plot 2: the ALPHA plot, a search progress that draws.
class AlphaPlot : public SearchProgress {
 public:
  AlphaPlot(const PlotSetting& setting, double amax);
  void text(int row, std::string_view text) override;
  void point(double lg_alpha, double total, char symbol) override;
  void finish() override;
  bool plotting() const override { return true; }

 private:
  PlotSetting setting_;
  bool finished_ = false;
  bool searching_ = false;  // after the golden-section text: points of the search
};

struct FitPlot {
  double alpha = 0, rmin = 0, rmax = 0, total = 0;
  double rg = 0, i0 = 0;  // reciprocal space
  int first = 0;          // points of run 1
  std::vector<double> s, i_reg, j_reg, j_exp;  // scaled by Imax
  std::vector<double> small_s, small_log10;    // the K + 1 extrapolated points, lg
};
// The ranges of plot 3: x_min, x_max, y_min, y_max.
std::array<double, 4> fit_plot_ranges(const FitPlot& plot);
// Plot 3: the data with the fit and the regularised curve, in the given ranges.
void plot_data_and_fit(const PlotSetting& setting, const FitPlot& plot,
                       const std::array<double, 4>& ranges);

struct DistributionPlot {
  double alpha = 0, s_first = 0, s_last = 0, total = 0;
  double rg = 0, i0 = 0, rg_error = 0, i0_error = 0;  // real space
  std::vector<double> r, p, p_error;                  // p and its errors scaled by Imax
};
// Plot 4: the distribution.
void plot_distribution(const PlotSetting& setting, const DistributionPlot& plot);
// Plot 5: the distribution with its error bars.
void plot_distribution_errors(const PlotSetting& setting, const DistributionPlot& plot);

}  // namespace pelmo::pdis
