// The run of fracfit: start-up and command line, the form-factor pass (read, MW and Rg per
// component, the log's form-factor block), the data pass (classify, load, units), the range
// and error preparation of a fit, its outputs, and the loops of options 0 and 1.
#include "fracfit.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "fracfit_outputs.hpp"             // for the log, .fit and screen lines
#include "kalep_files.hpp"                 // for kalaschk, kalnchan, kalascrd
#include "num/machine_constants.hpp"       // for x02rmdc
#include "sasdata/curve_conditioning.hpp"  // for smoerr
#include "sasdata/curve_files.hpp"         // for loadatf, unusable_curve_point
#include "sasdata/form_factor_file.hpp"    // for loancur
#include "sasdata/legacy_frames.hpp"       // for kalread
#include "sys/captions.hpp"                // for outinum, outdnum2
#include "sys/clock.hpp"                   // for s_stampch
#include "sys/command_line.hpp"            // for s_getcl, s_iargc
#include "sys/dialogue.hpp"                // for askyon, asknam, askinum, askdnum, askdnum2
#include "sys/directory.hpp"               // for delete_files
#include "sys/failure.hpp"                 // for fail, Failure
#include "sys/file_dialog.hpp"             // for asknamqw
#include "sys/file_identity.hpp"           // for same_file, unusable_input_text
#include "sys/file_question.hpp"           // for i05efnd
#include "sys/fixed_text.hpp"              // for significant_part
#include "sys/format.hpp"                  // for format_text, write_list_directed
#include "sys/line_input.hpp"              // for i05wsl, note_refused_answer
#include "sys/program_frame.hpp"           // for endpro
#include "sys/result_text.hpp"             // for refuse_command_line_file
#include "sys/run_scratch.hpp"             // for run_scratch_file
#include "sys/units.hpp"                   // for write_line, open_unit

namespace pelmo::fracfit {

namespace {

using detail::file_exists;
using detail::trimmed;
using detail::upper;

constexpr int screen = console_output_unit;
constexpr int file_unit = 10;
constexpr int log_unit = 11;
constexpr std::size_t name_field = 256;

constexpr const char* wrong_range = "Wrong range of s.";
constexpr const char* repeat_range = " Wrong range of s. Please repeat the values of s.";
constexpr const char* zero_leading = " Zero leading intensity in the data.";
constexpr const char* kalep_batch_1 = "FRACFIT does not work with KALEP files in BATCH mode";
constexpr const char* kalep_batch_2 = "Please check input command line";
constexpr const char* fit_overwrites_input =
    " FRACFIT -E- The output file must differ from the data and form-factor files.";
constexpr const char* no_points = " FRACFIT -E- Fewer than 2 data points in ";
constexpr const char* data_dialog_title = "             ***  PLEASE SELECT THE DATA FILE NAME  ***";
constexpr const char* form_dialog_title =
    "             ***  PLEASE SELECT FORM-FACTOR FILE NAME  ***";

constexpr double two_pi = 6.283185307179586;
// The single-precision 0.1 of the unit conversion, kept as the suite has it.
constexpr double nm_to_angstrom = 0.10000000149011612;

void write_list(int unit, const std::string& text) { write_list_directed(unit, {text}); }

// The state of one run.
struct Run {
  BuildTexts build;
  CommandLine command;
  bool interactive = true, list_mode = false, full_log = true, plot = true;
  int option = 0;
  bool further_form_pass = false, further_data = false;
  std::string stamp;
  double eps = 0, tau = 0;
  double relative_error = 5.0;
  int unit_code = 1;
  bool range_used = false;
  double smin = 0, smax = 0;
  char plot_answer = 'N', another_data = 'Y', another_form = 'Y';
  bool constant = false;
  char constant_answer = 'N';
  std::vector<std::string> list;
  std::size_t list_at = 0;
  std::string directory = " ";
  FormFactors forms;
  bool log_open = false;
  // The data set of the current pass.
  std::string data_name, data_type, title, axis_file;
  int first_channel = 1, last_channel = max_points, frame = 0;
  FitData loaded;
};

// The refusal of a log that would be written into one of the run's inputs.
std::string log_over_input_text(const std::string& log_name, const std::string& input) {
  return " Error -- output file " + log_name + " would replace or extend the input file " + input;
}

// True when the log of the run leads to the file: a data or form-factor file of that name is
// refused, since the log is written into it.
bool is_the_log(const Run& run, const std::string& name) {
  return same_file(run.command.log_name, name);
}

// Refuses an input that is the log: asked for again in a dialogue, the end of a batch run.
// True when the name was refused.
bool refused_as_log(const Run& run, const std::string& name) {
  if (!is_the_log(run, name)) return false;
  const std::string text = log_over_input_text(run.command.log_name, name);
  if (!run.interactive) fail(text);
  write_line(screen, text);
  return true;
}

void to_log(Run& run, const std::string& line) {
  if (run.log_open) write_line(log_unit, line);
}

// The stops after which the window build shows its closing prompt before the message.
[[noreturn]] void stop_with_prompt(const Run& run, const std::string& text) {
  if (run.build.window) endpro();
  throw Failure(text);
}

// The data list of list mode: the run's own, in its scratch folder (which goes at every end of
// the run), so that another run in the folder neither replaces nor deletes it.
std::string own_list_file() { return run_scratch_file(list_file); }

void end_normally(Run& run) {
  if (run.log_open) close_unit(log_unit);
  run.log_open = false;
  if (run.list_mode) delete_files(std::vector<std::string>{own_list_file()});
  if (run.build.window) endpro();
  write_line(screen, "OK");
}

// A file name question of the dialogue with the previous name as default.
std::string ask_with_default(const std::string& prompt, const std::string& previous) {
  std::string spec = previous;
  spec.resize(std::max(name_field, previous.size() + 1), ' ');
  int status = 0;
  i05efnd(prompt, spec, "", 0, status);
  const std::string name = trimmed(spec);
  return name.empty() ? previous : name;
}

// The file dialog, then the typed question while the name is blank.
std::string ask_file(const char* dialog_title, const char* filter, const char* question,
                     const char* extension, std::string& directory) {
  std::string chosen_directory(name_field, ' '), chosen(name_field, ' ');
  asknamqw(file_unit, help_word, dialog_title, filter, "OLD", chosen_directory, chosen);
  if (!trimmed(chosen).empty()) {
    directory = trimmed(chosen_directory);
    return trimmed(chosen);
  }
  std::string name(name_field, ' ');
  while (trimmed(name).empty()) asknam(question, extension, name);
  return trimmed(name);
}

// ---- Form-factor pass ----

// Reads the file into the pass's components; false when it cannot be read.
bool read_form_factors(Run& run, const std::string& name) {
  int ncur = max_components, npts = max_points, status = 0;
  std::vector<double> s(max_points), table(static_cast<std::size_t>(max_points) * max_components);
  loancur(file_unit, name, ncur, npts, s, table, status);
  if (status < 0) {
    note_refused_answer(unusable_input_text(name));  // loancur has said why
    return false;
  }
  FormFactors forms;
  forms.file = name;
  forms.s.assign(s.begin(), s.begin() + npts);
  for (int k = 0; k < ncur; ++k) {
    const auto column = table.begin() + static_cast<std::ptrdiff_t>(k) * max_points;
    forms.columns.emplace_back(column, column + npts);
  }
  run.forms = std::move(forms);
  return true;
}

// The constant component of the window build: 10 times the largest first point, or the answer.
void add_constant_component(Run& run) {
  FormFactors& forms = run.forms;
  double constant = 0;
  for (const std::vector<double>& column : forms.columns)
    constant = std::max(constant, column.empty() ? 0.0 : column[0]);
  constant *= 10.0;
  if (run.interactive) {
    askyon("Use constant as additional component", std::string(1, run.constant_answer),
           run.constant_answer);
    run.constant = run.constant_answer == 'Y' || run.constant_answer == 'y';
    if (run.constant) {
      write_list(screen, "Constant will be used as additional component");
      askdnum("Enter constant value", constant);
    }
  } else {
    run.constant = run.command.constant;
  }
  if (run.constant) forms.columns.emplace_back(forms.s.size(), constant);
}

void derive_mw_and_rg(Run& run) {
  FormFactors& forms = run.forms;
  const int k_count = static_cast<int>(forms.columns.size());
  sort_form_factors(forms.s, forms.columns);
  forms.mw.assign(k_count, 1.0);
  forms.rg.assign(k_count, 1.0);
  for (int k = 0; k < k_count; ++k) {
    const bool constant_column = run.constant && k == k_count - 1;
    GuinierValues guinier;
    if (constant_column) {
      // No Guinier estimate of the constant: I(0) is the constant, Rg a token 1e-6.
      guinier.root_i0 = std::sqrt(std::max(forms.columns[k][0], 0.0));
      guinier.rg = 1.0e-6;
    } else {
      guinier = guinier_mw_rg(forms.s, forms.columns[k]);
      if (guinier.failed) {
        write_line(screen, "  FRACFIT --W- Cannot compute Rg for the " + std::to_string(k + 1) +
                               "form-factor");
      }
    }
    const double root_i0 = guinier.root_i0;
    double rg = guinier.rg;
    double mw = root_i0;
    if (run.interactive) {
      write_line(screen, " Form-factor number " + std::to_string(k + 1));
      askdnum2(" Calculated MW and Rg", mw, rg);
    } else {
      write_line(screen, "  Form-factor number " + std::to_string(k + 1));
      write_line(screen,
                 format_text("( 1x, A, f15.6, 2x, f10.4 )", {" Calculated MW and Rg", mw, rg}));
    }
    if (rg <= 0 || mw <= 0) {
      if (run.interactive) write_line(screen, " FRACFIT --W- MW or Rg must be positive");
      rg = std::max(rg, run.tau);
      mw = std::max(mw, run.tau);
    }
    if (mw != root_i0 && root_i0 > 0) {
      const double factor = (mw / root_i0) * (mw / root_i0);
      for (double& v : forms.columns[k]) v *= factor;
    }
    forms.mw[k] = mw;
    forms.rg[k] = rg;
  }
}

void open_log(Run& run) {
  if (run.log_open) close_unit(log_unit);
  // A batch run knows its data files now: none of them may take the log.
  if (!run.interactive) {
    for (const std::string& name : run.list) refused_as_log(run, name);
    refused_as_log(run, run.data_name);
  }
  // The log grows from run to run; a write that fails stops the run naming it.
  OpenSpec spec;
  spec.position = FilePosition::append;
  spec.role = FileRole::log;
  if (open_unit(log_unit, run.command.log_name, spec) != io_success) {
    fail(open_error, " ", run.command.log_name);
  }
  run.log_open = true;
}

void form_factor_pass(Run& run) {
  std::string name;
  bool asked = false;
  if (run.further_form_pass && !run.list_mode) {
    name = ask_with_default(" Input file with form-factors", run.forms.file);
    asked = file_exists(name);
  } else if (!run.interactive) {
    name = run.command.form_factor_file;
    asked = true;
  }
  while (true) {
    if (!asked && run.interactive) {
      name = ask_file(form_dialog_title, "DATA files(*.dat),*.dat;", "Input file with form-factors",
                      "dat", run.directory);
    }
    asked = false;
    if (refused_as_log(run, name)) continue;
    if (read_form_factors(run, name)) break;
    if (!run.interactive) throw Failure("");
  }
  if (run.build.window) add_constant_component(run);
  outinum(screen, "Number of fracfits", static_cast<int>(run.forms.columns.size()));
  outinum(screen, "Number of points read", static_cast<int>(run.forms.s.size()));
  const int k = static_cast<int>(run.forms.columns.size());
  if (k < 1 || k > max_components) {
    fail(" FRACFIT -E- # of fracfits must be in [ 1 : ", max_components, " ]");
  }
  derive_mw_and_rg(run);
  open_log(run);
  const bool header = run.option == 0 || !run.further_form_pass;
  for (const std::string& line :
       form_factor_block(run.forms, run.option, header, run.full_log, run.stamp))
    to_log(run, line);
}

// ---- Data pass ----

// Loads an ASCII curve: loadatf for the count and columns; two-column data get σ = √|smoothed
// I|; three-column data are read again through kalascrd (loaint) and used as it reads them.
// A curve whose block holds a value that is not finite is refused with its line (the loader
// would fit the points before it alone). False, with the message, when no curve was loaded.
bool load_ascii(Run& run) {
  std::vector<double> s(max_points), i(max_points), sigma(max_points);
  std::string title(80, ' ');
  int n = 0, columns = 0, status = 0;
  loadatf("READ SAS", file_unit, run.data_name, title, s, i, sigma, max_points, n, columns, 1,
          status);
  if (const std::string refusal = unusable_curve_point(file_unit, run.data_name);
      !refusal.empty()) {
    write_line(screen, refusal);
    return false;
  }
  if (status < 0 || n < 2) {
    write_line(screen, no_points + trimmed(run.data_name));
    return false;
  }
  FitData& data = run.loaded;
  if (columns == 2) {
    std::vector<double> ones(n, 1.0), smoothed(n), deviation(n);
    smoerr(n, std::abs(n / 20), s, i, ones, smoothed, deviation);
    write_line(screen, " Experimental error were generate automatically ");
    write_line(screen, " by Sqrt from smoothed experimental intensity.  ");
    data.s.assign(s.begin(), s.begin() + n);
    data.intensity.assign(i.begin(), i.begin() + n);
    data.sigma.resize(n);
    for (int p = 0; p < n; ++p) data.sigma[p] = std::sqrt(std::abs(smoothed[p]));
    run.title = trimmed(title);
    return true;
  }
  kalascrd(file_unit, run.data_name, type_ascii, title, 1, max_points, n, s, i, sigma, run.frame,
           status);
  if (status < 0 || n < 2) {
    write_line(screen, no_points + trimmed(run.data_name));
    return false;
  }
  data.s.assign(s.begin(), s.begin() + n);
  data.intensity.assign(i.begin(), i.begin() + n);
  data.sigma.assign(sigma.begin(), sigma.begin() + n);
  run.title = trimmed(title);
  return true;
}

void load_kalep(Run& run) {
  int nchan = max_points, status = 0;
  kalnchan(file_unit, run.data_name, nchan, status);
  nchan = std::min(nchan, max_points);
  int first = 1, last = nchan;
  askinum2("First and last channel", first, last);
  while (!(1 <= first && first < last && last <= nchan)) {
    first = 1;
    askinum2("First and last channel", first, last);
  }
  run.first_channel = first;
  run.last_channel = last;
  const int count = last - first + 1;
  std::vector<double> s(count), i(count), sigma(count);
  std::string title(80, ' ');
  int n = 0;
  kalascrd(file_unit, run.data_name, type_kalep, title, first, last, n, s, i, sigma, run.frame,
           status);
  std::string ignored_directory;
  run.axis_file =
      ask_file("             ***  PLEASE SELECT ANGULAR AXIS FILE NAME  ***",
               "KALEP files(*.sax),*.sax;", "Angular axis file", "sax", ignored_directory);
  std::string axis_title(80, ' ');
  int axis_frame = 0, frame_count = 0;
  double normalisation = 1.0;
  kalread(file_unit, run.axis_file, first, last, s, s, axis_title, axis_frame, frame_count,
          normalisation);
  for (double& v : s) v *= two_pi;
  run.loaded.s = s;
  run.loaded.intensity = i;
  run.loaded.sigma = sigma;
  run.title = trimmed(title);
}

double unit_factor(int code) {
  switch (code) {
    case 2:
      return nm_to_angstrom;
    case 3:
      return two_pi;
    case 4:
      return 0.6283185307179586;
    default:
      return 1.0;
  }
}

void ask_unit(Run& run) {
  int status = 0;
  i05wsl(screen, "Angular units used in experimental data:", status);
  i05wsl(screen, "4*Pi*SIN(theta)/lambda [1/Angstrom] (1)", status);
  i05wsl(screen, "4*Pi*SIN(theta)/lambda [1/nm] (2)", status);
  i05wsl(screen, "2 * SIN(theta)/lambda [1/Angstrom] (3)", status);
  askinum("2 * SIN(theta)/lambda [1/nm] (4)", run.unit_code);
}

// Moves to the next entry of the data list; false at its end.
bool next_list_entry(Run& run) {
  if (++run.list_at >= run.list.size()) return false;
  run.data_name = run.list[run.list_at];
  return true;
}

// Steps 1 to 6 of a data pass; false when a batch run has no further data set to try.
bool load_data_set(Run& run) {
  bool named = false;
  if (run.further_data && !run.list_mode) {
    run.data_name = ask_with_default(" Experimental data file name", run.data_name);
    named = file_exists(run.data_name);
  } else if (!run.interactive) {
    named = true;
  }
  while (true) {
    if (!named && (run.interactive || run.command.word_count == 1)) {
      run.data_name =
          ask_file(data_dialog_title, "DATA files(*.dat),*.dat; KALEP files(*.sub),*.sub;",
                   "Experimental data file name", "dat", run.directory);
    }
    named = false;
    if (refused_as_log(run, run.data_name)) continue;
    std::string type(5, ' ');
    int status = 0;
    kalaschk(run.data_name, file_unit, type, status);
    run.data_type = type;
    bool loaded = false;
    if (type == type_kalep) {
      if (!run.interactive) {
        write_list(screen, kalep_batch_1);
        write_list(screen, kalep_batch_2);
        stop_with_prompt(run, "");
      }
      load_kalep(run);
      loaded = true;
    } else if (type == type_ascii) {
      loaded = load_ascii(run);
    }
    if (loaded) break;
    if (!run.interactive) {
      // A batch run never retries a file: the next entry of the list, or the end.
      write_line(screen, std::string(32, '='));
      if (!run.list_mode || !next_list_entry(run)) throw Failure("");
      named = true;
    }
  }
  FitData& data = run.loaded;
  outdnum2(screen, "s range:", data.s.front(), "", data.s.back());
  if (run.interactive) {
    ask_unit(run);
  } else {
    run.unit_code = run.command.unit_code;
  }
  const double factor = unit_factor(run.unit_code);
  for (double& v : data.s) v *= factor;
  return true;
}

// ---- Preparation and fit ----

void warn_interval(const char* before, double smin, double smax, const char* after) {
  write_line(screen, format_text("(A19, 2(f8.5), A47)", {before, smin, smax, after}));
}

// The evaluation range of ASCII data (questions, checks, corrections), then the cut.
void choose_range(Run& run, FitData& data) {
  const FormFactors& forms = run.forms;
  bool use_operable = !run.range_used;
  while (true) {
    const double smin_op = std::max(forms.s.front(), data.s.front());
    const double smax_op = std::min(forms.s.back(), data.s.back());
    if (smin_op >= smax_op) stop_with_prompt(run, wrong_range);
    outdnum2(screen, "Operable s range:", smin_op, "", smax_op);
    double smin = smin_op, smax = smax_op;
    if (run.interactive) {
      if (!use_operable) smin = run.smin, smax = run.smax;
      askdnum2("Range for evaluation of Scattering", smin, smax);
    } else if (run.list_mode) {
      if (!run.range_used) {
        if (run.command.smin_given) smin = run.command.smin;
        if (run.command.smax_given) smax = run.command.smax;
      } else {
        smin = run.smin, smax = run.smax;
      }
    }
    if (smax <= smin || smin < std::min(forms.s.front(), data.s.front()) ||
        smax > std::max(forms.s.back(), data.s.back())) {
      write_line(screen, repeat_range);
      // The same values would fail again: a batch run ends here.
      if (!run.interactive) throw Failure("");
      use_operable = true;
      continue;
    }
    if (smin >= data.s.front() && smax > smax_op) {
      smax = smax_op;
      warn_interval(" Warning: interval", smin, smax,
                    " was taken into account, right value was wrong.");
    } else if (smin < data.s.front() && smax > smax_op) {
      warn_interval(" Warning: interval ", smin, smax, " was taken into account ");
    } else if (smin < data.s.front() && smax <= smax_op) {
      smin = smin_op;
      warn_interval(" Warning: interval", smin, smax,
                    " was taken into account, left value was wrong. ");
    }
    run.smin = smin, run.smax = smax, run.range_used = true;
    break;
  }
  cut_to_range(data, run.smin, run.smax);
}

void fill_missing_errors(Run& run, FitData& data) {
  if (*std::min_element(data.sigma.begin(), data.sigma.end()) > 0) return;
  if (run.interactive) {
    write_line(
        screen,
        format_text("( A )", {" ***  Standard deviations seem not completely specified  ***"}));
    askdnum("Enter relative error in percents", run.relative_error);
  }
  for (std::size_t i = 0; i < data.sigma.size(); ++i) {
    if (data.sigma[i] <= 0) data.sigma[i] = std::abs(0.01 * run.relative_error * data.intensity[i]);
  }
}

std::string ask_fit_name(Run& run) {
  const std::string proposed = fit_file_name(run.data_name);
  auto refused = [&](const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::string& input : {run.data_name, run.forms.file}) {
      if (name == input || (fs::exists(name, error) && fs::equivalent(name, input, error)))
        return true;
    }
    return false;
  };
  if (!run.interactive) {
    write_list(screen, "Output file name: " + proposed);
    if (refused(proposed)) fail(fit_overwrites_input);
    return proposed;
  }
  std::string name = ask_with_default("Output file", proposed);
  while (refused(name)) {
    write_line(screen, fit_overwrites_input);
    name = ask_with_default("Output file", proposed);
  }
  return name;
}

void prepare_and_fit(Run& run) {
  FitData data = run.loaded;
  const bool kalep = run.data_type == type_kalep;
  PlotLabels labels{trimmed(run.data_name), run.forms.file, run.directory, kalep, run.frame};
  if (kalep) {
    if (data.intensity.front() == 0.0) {
      if (!run.interactive) fail(zero_leading);
      write_line(screen, zero_leading);
      if (run.plot) plot_channels(data, run.eps, labels);
      char answer = 'Y';
      askyon("Check the DATA file ?", "Y", answer);
      if (answer != 'Y') throw Failure("");
    }
    data.design = regrid_components(run.forms, data.s);
  } else {
    choose_range(run, data);
    data.design = regrid_components(run.forms, data.s);
    drop_leading_zeros(data);
    if (data.s.empty()) fail(wrong_range);
  }
  if (kalep) {
    for (const std::string& line :
         kalep_data_lines(run.data_name, run.axis_file, run.first_channel, run.last_channel))
      to_log(run, line);
  } else if (run.full_log) {
    to_log(run, ascii_data_line(run.data_name, run.smin, run.smax));
  }
  fill_missing_errors(run, data);
  const double scale = scale_data(data);
  char method = 'Y';
  if (run.interactive) {
    askyon("Use non-negativity condition", "Y", method);
  } else {
    write_list(screen, "Use non-negativity condition");
  }
  const bool nonnegative = method != 'N';
  if (run.full_log) {
    to_log(run, list_directed_text({nonnegative ? "Using non-negativity condition "
                                                : "Unconstrained least-square solution"}));
  }
  if (nonnegative && run.constant) {
    to_log(run, list_directed_text({"Using constant as additional component "}));
  }
  const FitResult fit =
      fit_volume_fractions(data, run.forms.mw, run.forms.rg, nonnegative, run.tau);
  const std::string fit_name = ask_fit_name(run);
  if (run.full_log) to_log(run, output_file_line(fit_name));
  if (!write_fit_file(fit_name, data, fit, scale)) fail(open_error, " ", fit_name);
  if (kalep) {
    for (const std::string& line : kalep_result_lines(run.data_name, run.frame, fit)) {
      to_log(run, line);
      write_line(screen, line);
    }
  } else {
    if (run.full_log)
      for (const std::string& line : ascii_result_header()) to_log(run, line);
    to_log(run, ascii_result_line(run.data_name, fit));
    if (run.interactive)
      for (const std::string& line : screen_result_lines(fit)) write_line(screen, line);
  }
  if (run.full_log) to_log(run, equals_rule());
  bool plot = run.plot;
  if (run.interactive) {
    askyon("Plot the result", std::string(1, run.plot_answer), run.plot_answer);
    plot = std::toupper(static_cast<unsigned char>(run.plot_answer)) == 'Y';
  }
  if (plot) plot_fit(data, fit, scale, run.eps, labels);
}

void write_banner() {
  const char* lines[] = {
      " ***  FRACFIT: polydispersity described by components   *** ",
      " ***  Fits a scattering curve by a linear combination   *** ",
      " ***  of basic scattering functions (form-factors). The *** ",
      " ***  latter should be precomputed and stored in a      *** ",
      " ***  separate file.                                    *** ",
      " ***    Last revised   --- 31.07.2008 20:30             *** ",
  };
  write_list(screen, "");
  for (const char* line : lines) write_list(screen, line);
  write_list(screen, "");
}

void ask_option(Run& run) {
  write_line(screen,
             format_text("( 10(a/) )",
                         {"                   Program options :", "",
                          "0 - a set of form-factors and several sets of experimental data",
                          "1 - a set of experimental data and several sets of form-factors", ""}));
  askinum("Enter program option", run.option);
}

// After a fit: whether another data set (option 0) or form-factor set (option 1) follows.
bool another_pass(Run& run) {
  if (run.option == 0) {
    if (run.interactive) {
      askyon("Process another data set", std::string(1, run.another_data), run.another_data);
      return run.another_data != 'N';
    }
    return run.list_mode && next_list_entry(run);
  }
  if (!run.interactive) return false;
  askyon("Process another form-factor set", std::string(1, run.another_form), run.another_form);
  return run.another_form != 'N';
}

}  // namespace

void run_fracfit(const BuildTexts& build) {
  Run run;
  run.build = build;
  run.stamp = s_stampch();
  const int word_count = s_iargc();
  const std::string line = s_getcl();
  if (word_count > 0 && !usage_requested(line, word_count)) {
    refuse_command_line_file(summary_file);
    write_summary_record(run.stamp, trimmed(line));
  }
  run.command = parse_command_line(line, word_count, build.window);
  CommandLine& command = run.command;
  if (command.help) {
    for (const std::string& text : usage_lines(build.window)) write_list(screen, text);
    if (build.window) endpro();
    return;
  }
  run.interactive = command.interactive;
  run.full_log = command.full_log;
  run.plot = command.plot;
  if (command.has_keywords) {
    run.list = list_data_files(command);
    write_result_lines(own_list_file(), run.list);
    run.list_mode = true;
    if (run.list.empty()) return end_normally(run);
    run.data_name = run.list.front();
  } else if (!command.interactive && !command.positional.empty()) {
    run.data_name = command.positional.front();
  }
  write_banner();
  run.eps = x02rmdc(2);
  run.tau = 1.0 / x02rmdc(5);
  if (run.interactive) ask_option(run);
  if (run.option != 1) run.option = 0;

  form_factor_pass(run);
  load_data_set(run);
  while (true) {
    prepare_and_fit(run);
    if (!another_pass(run)) break;
    if (run.option == 0) {
      run.further_data = true;
      load_data_set(run);
    } else {
      run.further_form_pass = true;
      form_factor_pass(run);
    }
  }
  end_normally(run);
}

}  // namespace pelmo::fracfit
