// The REPORT command: the header, data values, vectors, gradient, Hessian, steps and tolerances
// of the data set, the status vector, the environment or the identification, to the terminal,
// the data write channel or an output data file opened for it.
#include <string>

#include "quarn/array_io.hpp"          // for i5wia1, i5wra1, e4msgr, e4msgr2
#include "quarn/method_table.hpp"      // for method_name
#include "quarn/monitor_commands.hpp"
#include "quarn/routine_support.hpp"   // for at
#include "quarn/services.hpp"          // for e4cputime, e4stamp
#include "quarn/startup.hpp"           // for package_revision
#include "sys/captions.hpp"            // for r02acl3, r02ntoc
#include "sys/dialogue.hpp"            // for i05ask
#include "sys/failure.hpp"             // for InputEnded
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/format.hpp"              // for write_formatted
#include "sys/line_input.hpp"          // for i05rsl
#include "sys/number_format.hpp"       // for exponential_layout
#include "sys/sysinf.hpp"              // for sysinf
#include "sys/units.hpp"               // for write_line

namespace pelmo::quarn::detail {

namespace {

// One REPORT line is worked off in up to several passes: the second word is resolved to an output
// unit, the third to a kind of data, and the sections for it are written there. Where a word is
// missing or a file must be opened first, a completed command goes into c.pushed and the outcome
// tells the caller to run it, so the next pass starts with fuller words. The sections read the
// data set and consult its status vector to leave out items that are not defined.
constexpr std::string_view separator_line =
    " ----------------------------------------------------------------------";
constexpr std::string_view closing_rule =
    " //////////////////////////////////////////////////////////////////////";
constexpr std::string_view pause_prompt = "===> Press CR to continue";
constexpr std::string_view device_question = "Output device? [ Terminal / File ]";
constexpr std::string_view no_such_type = "NO SUCH DATA TYPE: ";
constexpr std::string_view user_problem_name = "User's problem";
constexpr std::string_view undefined_name = "... UNDEFINED ...";
// The package's identification number in its one-line identification.
constexpr int identification_number = 560509;
constexpr int most_variables_shown = max_variables;

// Header lines: the value at column 25 (colon at 23), a second value at 55.
constexpr int header_column = 25;
constexpr int header_second_column = 55;
// Value lines: the label filled up to column 50, the value behind it (integers and reals in
// one column), the switch text at 64.
constexpr int value_column = 50;
constexpr int integer_column = 50;
constexpr int switch_column = 63;  // e4msgr puts the text one column after
constexpr int second_value_column = 68;


// Writes the sections of a report to one unit, fixed at construction. It keeps references to the
// command and its data set, so it must not outlive them; report_command builds it on the stack for
// a single pass.
class Report {
 public:
  Report(Command& c, int unit) : c_(c), d_(c.data), unit_(unit) {}

  void header() {
    write_line(unit_, "");
    e4stamp(unit_);
    write_line(unit_, "");
    const int problem = d_.stat(st::problem);
    std::string name(problem_name(problem));
    name += " (" + std::to_string(d_.nVar()) + "-dimensional)";
    // The user's problem also shows status element 102 in the second value column; for other
    // problems the tail stays empty.
    header_line("Objective function", name,
                problem == user_problem_code ? std::to_string(d_.stat(102)) : std::string());
    const int method = d_.stat(st::method);
    header_line("Chosen algorithm", method == 0 ? undefined_name : method_name(method));
    // Lines that have no meaning for the method are left out: methods 1 to 11 show a gradient
    // scheme, 1 to 14 except 12 a local termination. With method 0 neither appears, but the
    // overall termination below still does.
    if (method >= 1 && method <= 11)
      header_line("Gradient scheme", code_text(derivative_schemes, d_.stat(st::derivative_scheme)));
    if (method >= 1 && method <= 14 && method != 12)
      header_line("Local termination", code_text(local_terminations, d_.stat(st::local_termination)));
    if (method != 12)
      header_line("Overall termination", d_.stat(st::overall_termination) == 0
                                             ? "hard checking mode"
                                             : "weak checking mode");
    write_line(unit_, "");
  }

  void data_values() {
    // Status elements 30 to 36 take their captions from status_comment, so these lines and the
    // status vector listing use the same wording.
    for (int k = 30; k <= 36; ++k) integer_line(status_comment(k), d_.stat(k));
    integer_line("maximum allowed number of variables", most_variables_shown);
    real_line("function value", d_.fEnd);
    real_line("rel/abs function tolerance to be attained", d_.rFTol);
    real_line("tolerance multiplier switch", d_.tolScl, on_off(st::tolerance_switch));
    real_line("upper bound on hessian condition number", d_.hCond, on_off(st::condition_switch));
    int status = 0;
    // Two values share this line, the temperature and the schedule factor, joined by ", ".
    e4msgr2(unit_, label("temperature and scedule factor"), d_.temper, ", ", d_.Tsced, 1, 6,
            exponential_layout, value_column, second_value_column, '-', status);
    real_line("function computation noise (rel/abs)", d_.FrlErr);
    real_line("relative machine precision", c_.session.precision);
    integer_line("message level", d_.stat(st::message_level));
    pause();
  }

  // Without variables there is nothing to print. The fixative vector is then written
  // unconditionally, while the other vectors depend on their status elements.
  void vectors() {
    if (d_.nVar() == 0) return;
    integer_block(d_.iFixer, "fixative-vector");
    // The flag of the start point guards xEnd, the current point, which RUN copies to xStart
    // before it minimises.
    if (d_.stat(st::x_start_defined) == 1) real_block(d_.xEnd, "argument values");
    if (d_.stat(54) == 1 && d_.stat(57) == 1) real_block(d_.xScale, "argument scaling factors");
    if (d_.stat(st::method) == 12) {
      if (d_.stat(st::lower_bounds_defined) == 1) real_block(d_.BL, "lower bounds on variables");
      if (d_.stat(st::upper_bounds_defined) == 1) real_block(d_.BU, "upper bounds on variables");
    }
    if (d_.stat(53) == 1) {
      real_block(d_.stpMax, "maximum abs. step length for linear search");
      // The pause belongs to the step length block, so a data set without maximum steps runs on
      // without waiting.
      pause();
    }
  }

  void gradient() {
    // The block needs variables, element 48 set, a nonzero estimation count and a method from 1 to
    // 12; otherwise nothing is written, not even a separator.
    const int method = d_.stat(st::method);
    if (d_.nVar() != 0 && d_.stat(48) == 1 && d_.stat(st::gradient_estimations) != 0 &&
        method >= 1 && method <= 12)
      real_block(d_.gEnd, "gradient at the current point");
  }

  // The letter picks the part: D the diagonal, M the matrix, E the eigenvalues and eigenvectors.
  // Another letter writes nothing. The eigen parts need element 50 as well as their own elements
  // 60 and 61.
  void hessian(char part) {
    if (d_.nVar() == 0) return;
    const int n = d_.nVar();
    // The span is cut to the nVar leading elements; Hdiag must hold at least that many, since
    // first() has a precondition on the size.
    if (part == 'D' && d_.stat(st::hdiag_defined) == 1)
      real_block(std::span<const double>(d_.Hdiag).first(at(n)), "approximation to Hessian diagonal");
    if (part == 'M' && d_.stat(50) == 1) matrix_block(d_.Hesse, "approximation to Hessian matrix");
    if (part == 'E' && d_.stat(50) == 1) {
      if (d_.stat(60) == 1) real_block(d_.R_eigen, "hessian eigenvalues");
      if (d_.stat(61) == 1) matrix_block(d_.V_eigen, "hessian eigenvectors (columnwise)");
    }
  }

  void steps_and_tolerances() {
    if (d_.nVar() == 0) return;
    const int method = d_.stat(st::method);
    // Methods 16 and 17 work with argument deviates, so for them the deviate block takes the place
    // of the search steps and the argument tolerances.
    const bool monte_carlo = method == 16 || method == 17;
    if (d_.stat(39) == 1 && !monte_carlo) real_block(d_.xStep, "absolute values of initial search steps");
    if (d_.stat(47) == 1 && method >= 1 && method <= 12)
      real_block(d_.finDif, "rel/abs values of finite-differences");
    if (d_.stat(40) == 1 && !monte_carlo)
      real_block(d_.rXTol, "rel/abs argument tolerance to be attained");
    if (monte_carlo && d_.stat(43) == 1)
      real_block(d_.deviat, "values of argument deviate for Monte-Carlo");
    if (d_.stat(59) == 1) real_block(d_.direct, "direction vector");
  }

  // Ends a report with the rule and the CPU time. The branches of report_command that return
  // early, such as the status vector, do not get it.
  void closing() {
    write_line(unit_, closing_rule);
    write_line(unit_, "");
    int minutes = 0;
    double seconds = 0;
    e4cputime(1, minutes, seconds, unit_);
    write_line(unit_, "");
  }

  void status_vector() {
    write_line(unit_, " Current content of the status-vector");
    write_line(unit_, " No., Value, Comment:");
    // Elements are numbered from 1, so k is passed to stat unchanged. Element 7 with value 150
    // gives "   7" and "    150", three blanks and the comment in 50 characters.
    for (int k = 1; k <= status_elements; ++k)
      write_formatted(unit_, "(I4,I7,3X,A50)", {k, d_.stat(k), padded_text(status_comment(k), 50)});
  }

  void environment() {
    const SystemBlock& block = sysinf();
    auto line = [&](std::string_view label, const std::string& value) {
      write_line(unit_, std::string(label) + value);
    };
    write_line(unit_, "");
    line(" CPU type ----------- ", block.cpuName);
    line(" Operational system - ", block.osName);
    line(" File system type --- ", block.fsName);
    line(" Screen width ------- ", format_text("(I3)", {block.screenW}) + " characters");
    line(" Screen hight ------- ", format_text("(I3)", {block.screenH}) + " characters");
    line(" Help-file name ----- ", d_.help_file);
    line(" Command file ------- ", d_.command_file + ", channel = " + format_text("(I2)", {d_.crUnit}));
    line(" QUARN data file ---- ", d_.source_file + ", channel = " + format_text("(I2)", {d_.drUnit}));
    line(" QUARN output file -- ", d_.output_file + ", channel = " + format_text("(I2)", {d_.dwUnit}));
    line(" QUARN storage file - ",
         d_.storage_file + ", channel = " + format_text("(I2)", {d_.stat(st::storage_unit)}));
    write_line(unit_, "");
  }

 private:
  // The leading blank makes the captions start in column 2, in line with the fixed texts of this
  // report.
  static std::string label(std::string_view text) {
    std::string line = " ";
    line += text;
    return line;
  }

  std::string_view problem_name(int problem) const {
    if (problem >= 1 && problem <= 19) return test_problem_name(problem);
    if (problem == user_problem_code) return user_problem_name;
    return undefined_name;
  }
  template <std::size_t N>
  static std::string_view code_text(const std::array<std::string_view, N>& texts, int code) {
    // The range test comes before the subscript, because a negative code would turn into a huge
    // index when cast. Codes count from 0: with three texts, code 2 gives the last and code 3 the
    // undefined name.
    return code >= 0 && code < static_cast<int>(N) ? texts[at(code)] : undefined_name;
  }
  std::string on_off(int element) const { return d_.stat(element) == 0 ? "(OFF)" : "(ON)"; }

  void header_line(std::string_view caption, std::string_view value, const std::string& tail = {}) {
    std::string line(128, ' ');
    int used = 0;
    r02acl3(label(caption), value, tail, header_column, header_second_column, '-', line, used);
    write_line(unit_, significant_part(line));
  }
  void integer_line(std::string_view caption, int value) {
    r02ntoc(unit_, label(caption), value, integer_column, '-');
  }
  void real_line(std::string_view caption, double value, const std::string& switch_text = {}) {
    int status = 0;
    e4msgr(unit_, label(caption), switch_text, value, 1, 6, exponential_layout, value_column,
           switch_column, '-', status);
  }
  void real_block(std::span<const double> v, std::string_view title) {
    write_line(unit_, separator_line);
    int status = 0;
    i5wra1(unit_, v, 1, 1, d_.nVar(), title, status);
  }
  void integer_block(std::span<const int> v, std::string_view title) {
    write_line(unit_, separator_line);
    int status = 0;
    i5wia1(unit_, v, 1, 1, d_.nVar(), title, status);
  }
  void matrix_block(std::span<const double> m, std::string_view title) {
    write_line(unit_, separator_line);
    int status = 0;
    // The storage is dimensioned for max_variables, so that is passed as the array's dimension,
    // apart from the nVar by nVar part to be printed. Passing nVar for it would pick the wrong
    // elements whenever nVar is smaller.
    i5wra1(unit_, m, max_variables, d_.nVar(), d_.nVar(), title, status);
  }
  void pause() {
    // Waits only when a person is typing the commands and the report goes to the console; a
    // command file or a report to another unit runs through.
    if (!d_.commands_from_terminal() || unit_ != console_output_unit) return;
    i05ask(pause_prompt, 0);
    std::string line(command_length, ' ');
    int length = 0, status = 0;
    i05rsl(console_input_unit, line, length, "", status);
    // The text of the answer is ignored, but end of input must not pass for a CR: the exception
    // leaves the report at once.
    if (status == line_end_of_file) throw InputEnded();
  }

  Command& c_;
  DataSet& d_;
  int unit_;
};

// Level 2 chosen: the channel, or a rewritten command to run (blank).
std::optional<int> report_channel(Command& c, Outcome& outcome) {
  // A returned unit means the report can be written now. With nullopt, c.pushed and outcome have
  // both been set; outcome is left alone otherwise.
  DataSet& d = c.data;
  const std::string_view channel = trimmed_text(c.words[1]);
  if (channel.empty()) return d.dwUnit;
  if (begins_with(channel, "FIL")) {
    // "FILE=out.dat" yields the name out.dat. Without an equals sign, or with nothing after it,
    // the current write channel is used.
    const std::size_t equals = channel.find('=');
    const std::string_view name =
        equals == std::string_view::npos ? std::string_view() : trimmed_text(channel.substr(equals + 1));
    if (name.empty()) return d.dwUnit;
    Levels words = c.words;
    // The name is dropped from the rewritten line. Its next pass therefore sees plain FILE and
    // takes the channel just opened; keeping the name would push the OPEN again.
    words[1] = padded_text("FILE", level_length);
    // The OPEN runs first; the rewritten REPORT stays below it on the stack.
    c.rewritten = joined_levels(words);
    c.pushed = "OPEN DATA WRITE " + std::string(name);
    outcome = Outcome::needs_command;
    return std::nullopt;
  }
  // In automatic operation a request for the terminal is sent to the data write channel instead.
  if (begins_with(channel, "TER")) return automatic(d) ? d.dwUnit : console_output_unit;
  Levels words = c.words;
  // The second word is neither a file nor the terminal, so it is taken as the data type with the
  // device left out. The words move up one level: REPORT, HESSIAN, D becomes REPORT, a device,
  // HESSIAN, D. Going from the last level down keeps a word from being overwritten before it has
  // moved; the last level's word is lost.
  for (int k = level_count - 1; k > 1; --k) words[at(k)] = words[at(k - 1)];
  std::string device = "FILE";
  // The device is asked for only in interactive use while the write channel is the console.
  // Otherwise FILE is filled in, which leads to dwUnit on the rerun.
  if (!automatic(d) && d.dwUnit == console_output_unit) {
    const std::string answer = ask_answer(d, device_question, "Terminal");
    device = answer.empty() ? "TERMINAL" : answer;
  }
  words[1] = padded_text(device, level_length);
  c.pushed = joined_levels(words);
  outcome = Outcome::rerun;
  return std::nullopt;
}

}  // namespace

Outcome report_command(Command& c) {
  DataSet& d = c.data;
  if (begins_with(c.words[1], "HEL")) {
    show_help(d, "REPORT");
    return Outcome::finished;
  }
  Outcome rewritten = Outcome::finished;
  // The channel is settled before the data type is looked at, because a missing device can shift
  // the type to the third level.
  const std::optional<int> channel = report_channel(c, rewritten);
  if (!channel) return rewritten;
  const std::string_view what = trimmed_text(c.words[2]);
  if (what.empty()) {
    // A blank type stands for DATA. The second word is kept, so the rerun reaches the same
    // channel.
    Levels words = c.words;
    words[2] = padded_text("DATA", level_length);
    c.pushed = joined_levels(words);
    return Outcome::rerun;
  }
  Report report(c, *channel);
  // This is an exact match of two characters, upper and lower case included; a longer word goes on
  // to the switch.
  if (what.size() == 2 && what == "iD") {
    write_line(d.dwUnit, " " + std::string(package_revision) +
                             format_text("(I11)", {identification_number}));
    return Outcome::finished;
  }
  const bool terminal = *channel == console_output_unit;
  // Branches that break get the closing lines, those that return do not. DATA leaves out the
  // Hessian, which has to be asked for by name.
  switch (first_letter(what)) {
    case 'D':
      report.header();
      report.data_values();
      report.vectors();
      report.gradient();
      report.steps_and_tolerances();
      break;
    case 'M': report.header(); break;
    case 'X': report.vectors(); break;
    case 'G': report.gradient(); break;
    case 'H':
      // The fourth word selects the part of the Hessian. An H word that does not begin with HES
      // writes the closing lines alone.
      if (begins_with(what, "HES")) report.hessian(first_letter(c.words[3]));
      break;
    // U has no section of its own, but still reaches the closing lines.
    case 'U': break;
    case 'S':
      // The status vector and the environment are written to the console only; on another channel
      // the command finishes without output.
      if (terminal) report.status_vector();
      return Outcome::finished;
    case 'E':
      if (terminal) report.environment();
      return Outcome::finished;
    default:
      e04mes(d, std::string(no_such_type) + std::string(what));
      // Automatic operation reports the unknown type as an illegal command, while an interactive
      // user gets the help text and may go on.
      if (automatic(d)) return Outcome::illegal;
      show_help(d, "REPORT");
      return Outcome::finished;
  }
  report.closing();
  return Outcome::finished;
}

}  // namespace pelmo::quarn::detail
