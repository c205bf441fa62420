// The files, log lines, screen lines and plots of fracfit, all through the format layer.
#include "fracfit_outputs.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "num/sorting.hpp"        // for minmax
#include "plot/plot.hpp"          // for opengr, reglim, axes, attrib, curve, wrtext, endgr
#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/format.hpp"         // for format_text, list_directed_text
#include "sys/number_format.hpp"  // for r02r2c1
#include "sys/result_text.hpp"    // for append_result_lines
#include "sys/units.hpp"          // for open_unit, write_line, close_unit

namespace pelmo::fracfit {

namespace {

// Builds the texts of a run from names, form factors and fit results, and also writes the fit file
// and draws two plots. The functions that return lines leave the writing to their caller; the
// summary functions, write_fit_file and the plot functions do their own output. Result lines put
// the leading items first and pass them with the fraction and error pairs through result_records,
// whose format decides where a line breaks. The means go through mw_text and rg_text for lines and
// plot alike, so both round the same way. The scale given to write_fit_file and plot_fit must be
// the factor already applied to the data, because both divide by it.
constexpr int per_line = 10;

// Widens but does not cut: a text longer than the width comes back whole.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// A name as its 80-character field holds it: an A field narrower than that shows its start.
std::string name_field(const std::string& name) { return padded(name, 80); }

// The records of a result format: the leading items, then the pairs x(k), e(k); format
// reversion starts a further record of pairs where the format's group count is reached.
std::vector<std::string> result_records(std::string_view format, std::vector<FormatValue> items,
                                        const FitResult& fit) {
  // The loop runs over the fractions, so errors must hold at least as many values.
  for (std::size_t k = 0; k < fit.fractions.size(); ++k) {
    items.emplace_back(fit.fractions[k]);
    items.emplace_back(fit.errors[k]);
  }
  // With a group count of 5, seven components give two records: the leading items with five pairs,
  // then the other two pairs.
  return format_records(format, items).records;
}

// The extremes of both curves together.
void range_of(const std::vector<double>& a, const std::vector<double>& b, double& low,
              double& high) {
  double a_low = 0, a_high = 0, b_low = 0, b_high = 0;
  minmax(a, a_low, a_high);
  minmax(b, b_low, b_high);
  low = std::min(a_low, b_low);
  high = std::max(a_high, b_high);
}

}  // namespace

std::string equals_rule() { return std::string(80, '='); }

// The number is written into a field of 32 blanks and its significant part taken out, so the
// length of the result varies with the value.
std::string number_text(double value, int integer_width, int fraction_width) {
  std::string text(32, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, integer_width, fraction_width, length, 2, 1, status);
  return std::string(significant_part(text));
}

// The emptiness check is needed because pop_back on an empty string is undefined.
std::string mw_text(double mw) {
  std::string text = number_text(mw, 7, 0);
  if (!text.empty()) text.pop_back();
  return text;
}

std::string rg_text(double rg) { return number_text(rg, 3, 2); }

// The empty first line sets this record off from what earlier runs left in the file, which grows
// by appending.
void write_summary_record(const std::string& stamp, const std::string& command_line) {
  append_summary_lines(
      {"", " Created by FRACFIT v. 22 on " + stamp, "", " Batch: " + command_line});
}

void append_summary_lines(const std::vector<std::string>& lines) {
  append_result_lines(summary_file, lines);
}

std::vector<std::string> weights_lines(const std::vector<double>& mw) {
  std::vector<std::string> lines;
  // Steps through the weights ten at a time: 23 components give lines of 10, 10 and 3. Only the
  // first line has the caption, the later ones begin with two blanks, and an empty list gives no
  // line at all.
  for (std::size_t k = 0; k < mw.size(); k += per_line) {
    std::string line = k == 0 ? padded(" Real fracfit weights", 29) : "  ";
    // I6 takes an integer, so lround rounds each weight first, halves away from zero: 14300.5
    // prints as 14301. Six digits are the most the field holds.
    for (std::size_t j = k; j < std::min(mw.size(), k + per_line); ++j)
      // The closing 2X written out: at the end of a record it would write nothing.
      line += format_text("(2X,I6)", {static_cast<long long>(std::lround(mw[j]))}) + "  ";
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> radii_lines(const std::vector<double>& rg) {
  std::vector<std::string> lines;
  // Unlike the weights, the radii repeat their caption on every line: 12 components give two
  // captioned lines, of ten values and two.
  for (std::size_t k = 0; k < rg.size(); k += per_line) {
    std::string line = padded(" Fracfit radii of gyration", 29);
    for (std::size_t j = k; j < std::min(rg.size(), k + per_line); ++j)
      line += format_text("(F7.2)", {rg[j]});
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> form_factor_block(const FormFactors& forms, int option, bool header,
                                           bool full_log, const std::string& stamp) {
  std::vector<std::string> lines;
  // The header needs both flags, so a pass with header set but without the full log adds nothing
  // here.
  if (header && full_log) {
    lines.push_back(list_directed_text({""}));
    lines.push_back(list_directed_text({"        ***   F R A C F I T *** "}));
    lines.push_back(equals_rule());
    lines.push_back(list_directed_text({std::string(45, ' ') + stamp}));
    // Any option other than 0 gets the text of option 1.
    lines.push_back(option == 0
                        ? std::string(" Option 0:") +
                              " a set of form-factors and several sets of experimental data "
                        : std::string(" Option 1:") +
                              " a set of experimental data and several sets of form-factors ");
  }
  // Nothing has been added yet when the full log is off, so the caller gets an empty list.
  if (!full_log) return lines;
  lines.push_back(
      format_text("( ' Form-factor file             ', 1x, A25 )", {name_field(forms.file)}));
  for (std::string& line : weights_lines(forms.mw)) lines.push_back(std::move(line));
  for (std::string& line : radii_lines(forms.rg)) lines.push_back(std::move(line));
  return lines;
}

// An A field sets a shorter text to its right and cuts a longer one. Padding the name to 80 makes
// it start at the left of the 14 columns, with its first 14 characters shown.
std::string ascii_data_line(const std::string& name, double smin, double smax) {
  return format_text("(A,7X,A14,A,3X,F5.2,3X,F5.2)", {" Experimental data file ", name_field(name),
                                                      " Range of Scattering angle:", smin, smax});
}

std::vector<std::string> ascii_result_header() {
  return {std::string(" ChiSquare     <MW>      <Rg> ") + "       Volume fractions +- errors",
          std::string(80, '-')};
}

// The pair group repeats 50 times, as many as max_components, so a fit within that limit fills a
// single record and front() is the whole result.
std::string ascii_result_line(const std::string& name, const FitResult& fit) {
  const std::string trimmed(significant_part(name));
  // The name is cut to the 20 columns of its field but not padded, so a shorter one stands at the
  // right of the field.
  const std::string field = trimmed.substr(0, std::min<std::size_t>(20, trimmed.size()));
  const std::string mw = mw_text(fit.mw_mean), rg = rg_text(fit.rg_mean).substr(0, 10);
  return result_records("( A20, F8.2, 4x, A7, 5x, A5, 4x, 50(2x,f5.3,'+-',f5.3))",
                        {field, fit.chi, mw, rg}, fit)
      .front();
}

// Five pairs go on a line. Further lines hold pairs alone, since the format reverts to its last
// group and not to the chi, <MW> and <Rg> items.
std::vector<std::string> screen_result_lines(const FitResult& fit) {
  std::vector<std::string> lines = {std::string(" ChiSquare     <MW>      <Rg> ") +
                                    "       Volume fractions +- errors"};
  const std::string mw = mw_text(fit.mw_mean), rg = rg_text(fit.rg_mean).substr(0, 10);
  for (std::string& line :
       result_records("( F8.2, 4x, A7, 5x, A5, 4x, 5(2x,f5.3,'+-',f5.3))", {fit.chi, mw, rg}, fit))
    lines.push_back(std::move(line));
  return lines;
}

// The names of data file and axis file are treated differently: the first is cut to 14 characters
// by its field, the second is filled to 20 and kept whole if longer.
std::vector<std::string> kalep_data_lines(const std::string& name, const std::string& axis,
                                          int first, int last) {
  return {format_text("( ' Experimental data file', 8x, A14 )", {name_field(name)}),
          list_directed_text({"Angular axis file             " + padded(axis, 20)}),
          format_text("( ' First and last channels   ', 2i8 )", {first, last})};
}

// The header comes with every call, so each frame's result stands under its own. A line holds 15
// pairs: 20 components give one line of 15 and one of 5.
std::vector<std::string> kalep_result_lines(const std::string& name, int frame,
                                            const FitResult& fit) {
  const std::string trimmed(significant_part(name));
  std::vector<std::string> lines = {
      std::string("      File/Frame    ChiSquare   <MW>       <Rg>  ") +
          "     Volume fractions +- errors",
      std::string(80, '-')};
  const std::string field = trimmed.substr(0, std::min<std::size_t>(12, trimmed.size()));
  const std::string mw = mw_text(fit.mw_mean), rg = rg_text(fit.rg_mean).substr(0, 10);
  for (std::string& line :
       result_records("( A12, i5, f8.2, 5x, A7, 5x, A5, 5x, 15(2x,f5.3,' +-',f5.3) )",
                      {field, frame, fit.chi, mw, rg}, fit))
    lines.push_back(std::move(line));
  return lines;
}

// The log shows the first 14 characters of the name; the name itself is not changed.
std::string output_file_line(const std::string& fit_name) {
  return format_text("( ' Output file ', 18x, A14 )", {name_field(fit_name)});
}

// The last four characters go whatever they are, so the name should end in a dot and three
// letters: curve1.dat gives curve1.fit. A name under four characters gives .fit alone.
std::string fit_file_name(const std::string& data_name) {
  const std::string trimmed(significant_part(data_name));
  if (trimmed.size() < 4) return ".fit";
  return trimmed.substr(0, trimmed.size() - 4) + ".fit";
}

bool write_fit_file(const std::string& path, const FitData& data, const FitResult& fit,
                    double scale) {
  // Written beside its name and renamed at the close: a file cut short (a full disk) never
  // stands under the name.
  constexpr int fit_write_unit = 12;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::whole_file;
  // A failed open returns at once, as there is no open unit to discard.
  if (open_unit(fit_write_unit, path, spec) != io_success) return false;
  bool written =
      write_line(fit_write_unit,
                 format_text("(A57,F7.2)",
                             {" FRACFIT fit: s, Iexp, Ifit, sigma, discrepancies.  Chi= ",
                              fit.chi})) == io_success;
  // Stops at the first record that fails, and written then carries the failure past the loop.
  for (std::size_t i = 0; i < data.s.size() && written; ++i) {
    // Dividing by scale undoes scale_data, so the file is in the units of the measured curve: with
    // a factor of 2, a scaled intensity of 10 is written as 5. The scale must not be zero. Chi
    // needs no such step, being a ratio to sigma.
    written = write_line(fit_write_unit,
                         format_text("(6e13.4)", {data.s[i], data.intensity[i] / scale,
                                                  fit.fit[i] / scale, data.sigma[i] / scale,
                                                  (data.intensity[i] - fit.fit[i]) / scale})) ==
              io_success;
  }
  // Discarding instead of closing keeps the incomplete file from being renamed to its final name.
  if (!written) {
    discard_unit(fit_write_unit);
    return false;
  }
  // The rename happens at the close, so the close decides success too: all records may be written
  // and the result still be false.
  return close_unit(fit_write_unit) == io_success;
}

void plot_fit(const FitData& data, const FitResult& fit, double scale, double eps,
              const PlotLabels& labels) {
  const std::size_t n = data.s.size();
  std::vector<double> measured(n), fitted(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The absolute value lets negative intensities be drawn, -100 at the same height as 100, and
    // eps keeps the logarithm finite where the intensity is zero.
    measured[i] = std::log10(eps + std::abs(data.intensity[i] / scale));
    fitted[i] = std::log10(eps + std::abs(fit.fit[i] / scale));
  }
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  minmax(data.s, xmin, xmax);
  // One range over both curves, so that they share an axis and neither runs out of the frame.
  range_of(measured, fitted, ymin, ymax);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, xmin, xmax, ymin, ymax);
  axes("S", 0.0, ymin, 0, "lg I", 0.0, xmin, 0);
  attrib(-1, 9);
  curve(static_cast<int>(n), data.s, measured, "* ", -1);
  attrib(-1, 12);
  curve(static_cast<int>(n), data.s, fitted, " ", 0);
  // KALEP data are identified by file and frame on one line; other data take two lines, the first
  // with the directory.
  if (labels.kalep) {
    wrtext("File  " + labels.data_name + " Frame " + format_text("(I3)", {labels.frame}) +
               "    Form-factor " + labels.form_factor_file,
           1, 10, 0);
  } else {
    wrtext("Experimental file :  " + labels.directory + labels.data_name, 1, 8, 0);
    wrtext("  Form-factor file :  " + labels.form_factor_file, 2, 6, 0);
  }
  std::string fractions = " Fractions: ";
  // The plot has room for one line of fractions, so components after the fifth are left out here.
  for (std::size_t k = 0; k < std::min<std::size_t>(5, fit.fractions.size()); ++k) {
    fractions +=
        number_text(fit.fractions[k], 1, 2) + "+-" + number_text(fit.errors[k], 1, 2) + "  ";
  }
  wrtext(fractions, 3, 29, 0);
  wrtext("<MW> = " + mw_text(fit.mw_mean) + "     <Rg> = " + rg_text(fit.rg_mean), 4, 30, 0);
  wrtext(
      "Fidelity = " + number_text(fit.fidelity, 1, 2) + "   ChiSq = " + number_text(fit.chi, 1, 2),
      5, 30, 0);
  endgr();
}

// Shows the data before any fit, so there is no scale to undo. Sigma is drawn as a logarithm on
// the same axis as the intensity, which makes points with large errors stand out.
void plot_channels(const FitData& data, double eps, const PlotLabels& labels) {
  const std::size_t n = data.s.size();
  std::vector<double> channel(n), intensity(n), sigma(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Channels count from 1, matching the axis limits 1 to n set below.
    channel[i] = static_cast<double>(i + 1);
    intensity[i] = std::log10(eps + std::abs(data.intensity[i]));
    sigma[i] = std::log10(eps + std::abs(data.sigma[i]));
  }
  double ymin = 0, ymax = 0;
  range_of(intensity, sigma, ymin, ymax);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, 1.0, static_cast<double>(n), ymin, ymax);
  axes("# chan", 0.0, ymin, 0, "lg I", 0.0, 1.0, 0);
  attrib(1, 9);
  curve(static_cast<int>(n), channel, intensity, "* ", -1);
  attrib(1, 12);
  curve(static_cast<int>(n), channel, sigma, "o", -1);
  gtitle("File  " + labels.data_name + " Frame " + format_text("(I3)", {labels.frame}), 1);
  endgr();
}

}  // namespace pelmo::fracfit
