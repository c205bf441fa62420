// bodyfit: one simple homogeneous body of a chosen type (or all seven in turn) fitted to a
// scattering curve. The run: command line or questions, the curve, the Guinier and Porod
// preliminaries (start radius, fit range, target volume), the body fits with their result
// files, the plot, and the closing Enter. The console build and bodyfitqw share this run.
#pragma once

#include <string>
#include <vector>

#include "body_intensities.hpp"  // for FitContext

namespace pelmo::bodyfit {

// The program word: the help file and the work-directory file of the file dialog.
inline constexpr const char* program_word = "bodyfit";
// The most points of a curve.
inline constexpr int max_curve_points = 2048;
// The fewest points the fits run on: NL2SOL needs at least as many residuals as parameters.
inline constexpr int fewest_curve_points = 5;
inline constexpr int fewest_window_points = 3;

inline constexpr const char* file_question = "Input file name, experimental intensity";
inline constexpr const char* open_error = " Error opening data file ";
inline constexpr const char* too_few_points =
    " BODYFIT -E- Fewer than 5 data points left in the selected range.";
inline constexpr const char* too_small_window =
    " BODYFIT -E- Fewer than 3 points in the window of the Gaussian fit.";
inline constexpr const char* wrong_unit_code =
    " BODYFIT -E- Angular unit code must be 1, 2, 3 or 4.";
inline constexpr const char* closing_prompt = "Press CR to continue";
// The Guinier program ended without a readable result; its exit status follows.
inline constexpr const char* no_guinier_result =
    " BODYFIT -E- The Guinier program guinfit gave no result, exit status ";

// The build the run serves: the window build asks the data file through the file dialog first.
struct Build {
  bool window = false;
};

// What the command line sets.
struct CommandLine {
  bool batch = false;
  bool file_given = false, type_given = false, range_given = false;
  std::string file;
  int unit_code = 1, first_point = 1, last_point = max_curve_points, type = body_ellips;
};

// The command line of the given words (the arguments after the program name).
CommandLine parse_command_line(const std::vector<std::string>& words);

// The curve as held for the fits: s in 1/Å, I, σ (the file's or the loader's estimate), n points.
struct Curve {
  std::vector<double> s, intensity, sigma;
  int n() const { return static_cast<int>(s.size()); }
};

// Keeps points first..min(n, last) (1-based) and multiplies s by the factor of the unit code.
void select_range(Curve& curve, int unit_code, int first, int last);
// The factor of an angular unit code 1..4 that takes s into 1/Å.
double unit_factor(int unit_code);

// The record the Guinier program writes: Rg, its deviation and the first point of its interval
// (0: none).
struct GuinierRecord {
  double rg = 0;
  double rg_sigma = 0;
  int first = 0;
};

// The argument vector of the Guinier program: its file, the data file (trailing blanks
// dropped), "-f", "ssv", "-o" and the result file.
std::vector<std::string> guinier_command(const std::string& program, const std::string& file,
                                         const std::string& result);
// Runs the suite's Guinier program (found by the suite rule) on the file with the result file
// temp.rg in the run's scratch folder, and reads it back (deleting it). A program that is not
// found or cannot be started, a command longer than 1024 characters, a program killed by a
// signal, and a result that is missing or unreadable stop the run; a record with first point
// 0 (no interval found, which the program also tells by its status) is the program's answer.
GuinierRecord run_guinier_program(const std::string& file);
// Reads the first record of a temp.rg text: Rg, its deviation and the first point; none when
// unreadable.
GuinierRecord read_guinier_record(const std::string& text);

// What the preliminaries give the fits.
struct Preliminaries {
  double radius = 0;        // start radius R, Å
  double rg_fit = 0;        // Rg that sets the fit range, Å
  double target_volume = 0; // Vt, Å³
  double start_scale = 0;   // x4
  int fit_points = 0;       // N_fit
};

// The common factor k of the curve's errors that its own scatter shows over the first `points`
// points (at least 9 where the curve has them): each point j with two neighbours on either
// side against the cubic through those four, k² the mean of (I_j − cubic(s_j))² over its
// variance σ_j² + Σ l_a² σ_a² (l_a the cubic's weights). About 1 when σ is the noise's standard
// deviation; k/c when the errors are c times that; 1 when no point can be judged.
double error_scatter_factor(const Curve& curve, int points);
// Whether the Guinier program's interval is no plausible Guinier region of the curve: its Rg
// is not larger than its own deviation, or the interval starts where the intensity has fallen
// below a tenth of the curve's largest (far out, where a few noisy points happen to line up).
bool implausible_guinier(const Curve& curve, const GuinierRecord& guinier);
// The Guinier and Porod preliminaries on the curve (which loses the points before the Guinier
// program's first point): the Guinier route, or the Gaussian route when the program found no
// interval or the estimate failed; prints their lines on the console. When the program's
// interval is no plausible one, the curve keeps every point and the estimate's Rg on the whole
// curve replaces the program's (the Gaussian route when that estimate fails too). The context
// gets the error factor of the fit range.
Preliminaries prepare_fit(FitContext& context, Curve& curve, const GuinierRecord& guinier);
// N_fit: the points with s <= 4π/(3 Rg), at most n, at least 3.
int fit_point_count(const Curve& curve, double rg);

// One fitted body as reported.
struct BodyResult {
  int type = 0;
  double d1 = 0, d2 = 0, d3 = 0, scale = 0, chi = 0, volume = 0;
  int fit_points = 0;
  double target_volume = 0;
  std::vector<double> model;  // x4·M (single type) or |x4|·M (all bodies), n points
};

// The short name of a body type 1..7.
const char* short_name(int type);
// The summary line of a fitted body.
std::string summary_line(const BodyResult& result);
// The data rows: s, I, σ and the model columns, "(F8.5, 20E15.6)".
std::vector<std::string> data_rows(const Curve& curve, const std::vector<BodyResult>& results);
// The output stem: the file name without the extension after its last ".".
std::string output_stem(const std::string& file);

// NL2SOL on calcr with the fits' settings (relative step 3e-8, first-step bound 10, the given
// iteration limit, IV cleared so that the package's defaults apply, no report); x updated. The
// solver moves x_j / units_j (a unit of 0 counts as 1), so that a parameter in the unit of the
// intensity (a scale, an I(0)) takes the same steps whatever that unit is.
void fit_with_nl2sol(FitContext& context, std::vector<double>& x, int residuals,
                     int iteration_limit, std::vector<double> units);

// Start values, questions (unless batch), the fit, the final model and the report of one type.
BodyResult fit_body(FitContext& context, const Curve& curve, const Preliminaries& start,
                    int type, bool batch);
// Fits the type (or all seven for type 0), writes the result files and the console lines;
// returns the model curves for the plot.
std::vector<BodyResult> fit_bodies(FitContext& context, const Curve& curve,
                                   const Preliminaries& start, int type, bool batch,
                                   const std::string& file);

// The plot of the data and the model curves (log10 against s).
void plot_bodies(const Curve& curve, const std::vector<BodyResult>& results, bool window);

// The whole run on the process's command line; returns at the normal end.
void run_bodyfit(const Build& build);

}  // namespace pelmo::bodyfit
