// The run of bodyfit: the command line or the questions, the load loop (asked again after an
// unreadable file, a fatal stop in batch mode), the range of the six-word form, the
// preliminaries, the fits, the plot and the closing Enter.
#include "bodyfit.hpp"

#include <cmath>
#include <iomanip>
#include <sstream>

#include "sasdata/intensity_files.hpp"  // for load_intensity_curve
#include "sys/command_line.hpp"         // for s_iargc, s_getarg, refuse_arguments_*
#include "sys/dialogue.hpp"             // for asknam, askinum
#include "sys/failure.hpp"              // for fail
#include "sys/file_dialog.hpp"          // for asknamqw
#include "sys/fixed_text.hpp"           // for significant_text, padded_text
#include "sys/format.hpp"               // for write_list_directed
#include "sys/line_input.hpp"           // for note_refused_answer
#include "sys/run_scratch.hpp"          // for run_scratch_file
#include "sys/sysinf.hpp"               // for fill_sysinf_dos
#include "sys/units.hpp"                // for read_line, write_line, write_result_lines

namespace pelmo::bodyfit {

namespace {

constexpr int screen = console_output_unit;
constexpr int data_unit = 4;
constexpr int dialog_unit = 2;
constexpr std::size_t name_field = 60;
constexpr std::size_t dialog_field = 256;
constexpr const char* dialog_word = "BODYFIT";
constexpr const char* selected_rows_file = "rows.dat";
constexpr const char* dialog_filter = "DAT files (*.dat),*.dat;ALL files (*.*),*.*";

const char* const body_menu[] = {
    "Please specify the type of body", " 1 - ellipsoid ", " 2 - ellips of rotation",
    " 3 - cylinder ", " 4 - elliptic cylinder  ", " 5 - hollow cylinder ",
    " 6 - rectangular prisma ", " 7 - hollow sphere ", " 0 - all bodies (from 1 to 7) "};

// The data file: in the window build the file dialog first, then the typed question.
std::string ask_file(const Build& build) {
  if (build.window) {
    std::string directory(dialog_field, ' '), chosen(dialog_field, ' ');
    asknamqw(dialog_unit, dialog_word, file_question, dialog_filter, "OLD", directory, chosen);
    if (!significant_text(chosen).empty()) return significant_text(chosen);
  }
  std::string name(name_field, ' ');
  asknam(file_question, "dat", name);
  return significant_text(name);
}

void ask_body_type(int& type) {
  for (const char* line : body_menu) write_list_directed(screen, {line});
  askinum("Enter Number of Body            ", type);
}

// Loads the curve with its own errors (the loader's estimate where the file has none), so that
// the weights of the fits do not depend on the unit of the intensity; false (with the loader's
// message) when it cannot. refusal: the line and value of a row that holds no number to
// compute with, when that was the reason.
bool load_curve(const std::string& file, Curve& curve, std::string& refusal) {
  std::vector<double> s(max_curve_points), i(max_curve_points), sigma(max_curve_points);
  std::string title(80, ' ');
  int count = 0, status = 0;
  double relative_error = 0;
  load_intensity_curve(data_unit, file, title, s, i, sigma, max_curve_points, count,
                       relative_error, status, refusal);
  if (status < 0 || count < 1) return false;
  curve.s.assign(s.begin(), s.begin() + count);
  curve.intensity.assign(i.begin(), i.begin() + count);
  curve.sigma.assign(sigma.begin(), sigma.begin() + count);
  return true;
}

// The curve's rows with s back in the file's unit, as a data file in the run's scratch folder.
std::string selected_rows_copy(const Curve& curve, double factor) {
  std::vector<std::string> lines = {"rows selected for the Guinier analysis"};
  for (int j = 0; j < curve.n(); ++j) {
    std::ostringstream row;
    row << std::setprecision(17) << curve.s[j] / factor << ' ' << curve.intensity[j] << ' '
        << curve.sigma[j];
    lines.push_back(row.str());
  }
  const std::string path = run_scratch_file(selected_rows_file);
  write_result_lines(path, lines);
  return path;
}

std::vector<std::string> command_words() {
  // s_getarg gives at most 256 characters: a longer name would be looked for cut.
  refuse_arguments_longer_than(256);
  refuse_arguments_with_line_ends();
  std::vector<std::string> words;
  for (int k = 1; k <= s_iargc(); ++k) words.push_back(significant_text(s_getarg(k)));
  return words;
}

}  // namespace

void run_bodyfit(const Build& build) {
  fill_sysinf_dos();
  const CommandLine command = parse_command_line(command_words());
  if (command.range_given && (command.unit_code < 1 || command.unit_code > 4)) {
    fail(wrong_unit_code);
  }
  std::string file = command.file_given ? command.file : ask_file(build);
  int type = command.type_given ? command.type : body_ellips;
  Curve curve;
  for (;;) {
    if (!command.type_given) ask_body_type(type);
    std::string refusal;
    if (load_curve(file, curve, refusal)) break;
    const std::string message =
        !refusal.empty() ? refusal
                         : open_error + padded_text(file, std::max(name_field, file.size()));
    // An unattended run has nobody to answer the question again.
    if (command.batch) fail(message);
    write_line(screen, message);
    note_refused_answer(message);
    file = ask_file(build);
  }
  // The Guinier program analyses the rows the fits use: the file itself, or a copy of the
  // selected rows when the range leaves some out, so that its first point counts on the curve
  // as the fits hold it.
  std::string guinier_file = file;
  if (command.range_given) {
    const int rows = curve.n();
    select_range(curve, command.unit_code, command.first_point, command.last_point);
    if (curve.n() < rows && curve.n() >= fewest_curve_points) {
      guinier_file = selected_rows_copy(curve, unit_factor(command.unit_code));
    }
  }
  if (curve.n() < fewest_curve_points) fail(too_few_points);
  GuinierRecord guinier = run_guinier_program(guinier_file);
  // The Guinier program reads s in the file's own unit: its Rg is in the inverse of that.
  if (command.range_given) {
    guinier.rg /= unit_factor(command.unit_code);
    guinier.rg_sigma /= unit_factor(command.unit_code);
  }
  FitContext context;
  const Preliminaries start = prepare_fit(context, curve, guinier);
  const std::vector<BodyResult> results =
      fit_bodies(context, curve, start, type, command.batch, file);
  plot_bodies(curve, results, build.window);
  write_list_directed(screen, {closing_prompt});
  std::string line;
  read_line(console_input_unit, line);  // end of input ends the run as well
}

}  // namespace pelmo::bodyfit
