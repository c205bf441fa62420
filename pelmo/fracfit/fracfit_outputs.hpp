// What fracfit writes: the invocation record vofr_summary.txt, the log's form-factor and data
// blocks, the .fit file, the result lines on the screen and the plot of a fit.
#pragma once

#include <string>
#include <vector>

#include "fraction_fit.hpp"  // for FitResult, FitData, FormFactors

namespace pelmo::fracfit {

inline constexpr const char* summary_file = "vofr_summary.txt";
inline constexpr const char* open_error = " Open file error.";

// The 80-character rules of the log.
std::string equals_rule();
// The number texts of the log and the plot, by r02r2c1 with the given widths.
std::string number_text(double value, int integer_width, int fraction_width);
// The MW text (widths 7, 0, its last character dropped) and the Rg text (widths 3, 2).
std::string mw_text(double mw);
std::string rg_text(double rg);

// Appends the invocation record (and later the command-line error lines) to vofr_summary.txt.
void write_summary_record(const std::string& stamp, const std::string& command_line);
void append_summary_lines(const std::vector<std::string>& lines);

// The form-factor block of the log: the header under option 0 (and under option 1 on its first
// pass), then with the full log the file, weights and radii lines.
std::vector<std::string> form_factor_block(const FormFactors& forms, int option, bool header,
                                           bool full_log, const std::string& stamp);
// The weights line(s): the caption padded to 29, then "  " I6 "  " per component, ten a line.
std::vector<std::string> weights_lines(const std::vector<double>& mw);
// The radii line(s): the caption padded to 29 and F7.2 per component, ten a line.
std::vector<std::string> radii_lines(const std::vector<double>& rg);
// The data-file line of ASCII data in the log.
std::string ascii_data_line(const std::string& name, double smin, double smax);
// The result header (two lines) and the result line of ASCII data in the log.
std::vector<std::string> ascii_result_header();
std::string ascii_result_line(const std::string& name, const FitResult& fit);
// The screen lines of an interactive ASCII fit: header, then five pairs a line.
std::vector<std::string> screen_result_lines(const FitResult& fit);
// The KALEP lines of the log (and the screen): file, axis file and channels; header and result.
std::vector<std::string> kalep_data_lines(const std::string& name, const std::string& axis,
                                          int first, int last);
std::vector<std::string> kalep_result_lines(const std::string& name, int frame,
                                            const FitResult& fit);

// The log line of the .fit name.
std::string output_file_line(const std::string& fit_name);
// The .fit name of a data file: its last four characters replaced by ".fit".
std::string fit_file_name(const std::string& data_name);
// Writes the .fit file: the chi line, then s, I/c, fit/c, σ/c and (I - fit)/c per point;
// false when it cannot be written.
bool write_fit_file(const std::string& path, const FitData& data, const FitResult& fit,
                    double scale);

// The labels of the fit plot.
struct PlotLabels {
  std::string data_name, form_factor_file, directory = " ";
  bool kalep = false;
  int frame = 0;
};
// Plots lg |I| and lg |fit| against s with the result labels.
void plot_fit(const FitData& data, const FitResult& fit, double scale, double eps,
              const PlotLabels& labels);
// Plots lg |I| and lg |σ| against the channel number (KALEP data with a zero first point).
void plot_channels(const FitData& data, double eps, const PlotLabels& labels);

}  // namespace pelmo::fracfit
