// The run of beadchain: command line or dialogue, banner, log, seed and the curve of the
// distance-distribution file (units, fitted range, knots, target), then the model, the goal
// and the annealing of the other files of this folder.
#include "beadchain.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "model_setup.hpp"            // for set_up_model
#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/random.hpp"             // for random_seed_from, random_seed_label
#include "plots.hpp"                  // for window_build
#include "sasdata/guinier_porod.hpp"  // for pr2int
#include "sys/captions.hpp"           // for outdnum, outinum, outcstr
#include "sys/clock.hpp"              // for s_stampch, local_clock_now
#include "sys/command_line.hpp"       // for join_command_arguments
#include "sys/dialogue.hpp"           // for askans, asknam, askinum, askdnum
#include "sys/failure.hpp"            // for fail
#include "sys/file_dialog.hpp"        // for asknamqw
#include "sys/file_identity.hpp"      // for may_replace_log, unopened_input_text
#include "sys/fixed_text.hpp"         // for significant_part
#include "sys/format.hpp"             // for write_formatted, format_text
#include "sys/line_input.hpp"         // for read_record, note_refused_answer, say_refused_answer
#include "sys/units.hpp"              // for open_unit

namespace pelmo::beadchain {

// Brings a run from its arguments or questions to a prepared state and hands it to the annealing.
// Settings come from the command line in batch mode, or from questions that repeat until an answer
// is usable, and every later step works on the one ChainRun. The order is fixed: the input is
// opened first, then the log is started, because reading the curve already writes to it, and only
// a curve that was read goes on to units, range and knots. In a dialogue an unusable file leads
// back to the input question; in batch mode it ends the run.
void to_screen(std::string_view text) { write_formatted(screen, "(A)", {text}); }
void to_log(std::string_view text) { write_formatted(log_unit, "(A)", {text}); }
void to_both(std::string_view text) {
  to_screen(text);
  to_log(text);
}
void real_to_both(std::string_view caption, double value) {
  outdnum(screen, caption, value);
  outdnum(log_unit, caption, value);
}
void int_to_both(std::string_view caption, int value) {
  outinum(screen, caption, value);
  outinum(log_unit, caption, value);
}
void text_to_both(std::string_view caption, std::string_view value) {
  outcstr(screen, caption, value);
  outcstr(log_unit, caption, value);
}

// The caller sets value beforehand: it is the default offered to an expert and, in User mode, the
// number that stands.
void expert_int(const ChainRun& run, std::string_view caption, int& value) {
  if (run.settings.expert) {
    askinum(caption, value);
  } else {
    outinum(screen, caption, value);
  }
  outinum(log_unit, caption, value);
}

void expert_real(const ChainRun& run, std::string_view caption, double& value) {
  if (run.settings.expert) {
    askdnum(caption, value);
  } else {
    outdnum(screen, caption, value);
  }
  outdnum(log_unit, caption, value);
}


// Adding 0.5 before the cast rounds to the nearest whole number: 8.3 channels give int(17.1) = 17
// knots, and 200 channels are held at max_knots. There is no lower limit here: 0.6 channels give
// 1, which prepare_curve refuses unless an expert raises it.
int default_knots(double nsh) { return std::min(static_cast<int>(2 * nsh + 0.5), max_knots); }

namespace {

constexpr std::size_t description_length = 50;

std::string upper(std::string_view text) {
  std::string out(significant_part(text));
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for letters outside ASCII.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string cut(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, std::min(text.size(), length)));
}

void apply_key(int number, const CommandKey& key, Settings& s) {
  const std::string name = key.name();
  if (name == "MO") {
    // A batch run stays in User mode, so this key changes no setting; it only checks that the
    // value starts with U in either case.
    const std::string value = upper(cut(key.value, 8));
    if (value.empty() || value[0] != 'U') refuse_keyword_value(number, key);
  } else if (name == "LO") {
    s.log_name = log_name_of_key(cut(key.value, 20));
  } else if (name == "ID") {
    s.description = cut(key.value, description_length);
  } else if (name == "SY") {
    s.symmetry = symmetry_of_key(number, key);
  } else if (name == "SD") {
    s.seed = seed_of_key(number, key);
  } else {
    refuse_unknown_keyword(number, key);
  }
}

constexpr ProgramTexts curve_texts = {
    "Version 2.2i build 01.10.09",
    " ***        Version 2.2i build 01.10.09                 *** ",
    " ***      Last modified        ---   01/10/09 16:54     *** ",
    "  Type beadchain /help for batch mode use",
    " beadchain <Inp_File> <Num_DRs> [/key1 <key1>]...        ",
    " === BEADCHAIN ",
};
// The start prefix has one more leading blank than that of curve_texts, which the trimming in
// log_start_text removes. The words themselves must stay equal, or each program would refuse to
// replace the other's logs.
constexpr ProgramTexts distribution_texts = {
    "Version 2.2p build 31.07.08",
    " ***        Version 2.2p build 31.07.08                 *** ",
    " ***      Last modified        ---   31/07/08 20:00     *** ",
    "  Type beadchainp /help for batch mode use       ",
    " beadchainp <Inp_File> <Num_DRs> [/key1 <key1>]...       ",
    "  === BEADCHAIN ",
};

}  // namespace

const ProgramTexts& program_texts(bool distribution_fit) {
  return distribution_fit ? distribution_texts : curve_texts;
}

std::string_view log_start_text(bool distribution_fit) {
  // beadchain and beadchainp write one log layout, and a user alternates them on one project:
  // the start prefix they share (their versions differ) marks a log of either.
  return trimmed_text(program_texts(distribution_fit).start_prefix);
}

std::vector<std::string> usage_lines(bool distribution_fit) {
  const char* lines[] = {
      " Use in the batch mode:                               ",
      program_texts(distribution_fit).usage_second,
      " [/keyN <keyN>]                                       ",
      " where the compulsory arguments Inp_File and Num_DRs  ",
      " are the name of a PDIS output file (extension .out)  ",
      " and the number of dummy residues in asymmetric part  ",
      "",
      " The following program options can be given as keys   ",
      " with their values (defaults are given in brackets)   ",
      " /lo   Log file name   (same as the PDIS file name)   ",
      " /sy   Particle symmetry                       (P1)   ",
      " /id   Project description   (command line content)   ",
  };
  // The width is found before any padding because the second usage line differs between the
  // programs. The empty entry in the middle also becomes a full-width blank line.
  std::size_t width = 0;
  for (const char* line : lines) width = std::max(width, std::string_view(line).size());
  std::vector<std::string> out;
  for (const char* line : lines) {
    std::string padded = line;
    padded.resize(width, ' ');
    out.push_back(padded);
  }
  out.emplace_back(width, ' ');
  return out;
}

namespace {

void banner(const ProgramTexts& texts) {
  const char* framed[] = {
      " ***  Ab inito reconstruction of a protein structure    *** ",
      " ***  as a chain-like ensemble of dummy residues        *** ",
      texts.version_line,
      texts.modified_line,
      " ***  Dummy residues with a shell of dummy waters,      *** ",
      " ***  annealed to fit the distance-distribution file;   *** ",
      " ***  a program of the Pelmo suite for small-angle      *** ",
      " ***  scattering                                        *** ",
  };
  to_screen("");
  for (const char* line : framed) to_screen(line);
  to_screen("");
  if (!window_build()) {  // window builds take no command line
    to_screen(texts.hint);
    to_screen("");
  }
  to_screen(std::string(texts.start_prefix) + texts.version + " started on " + s_stampch());
  to_screen("");
}

// On success the file stays open on file_unit; read_curve reads it from there and closes it.
bool open_input(const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(file_unit, name, spec) == 0;
}

void ask_mode_and_log(Settings& s) {
  std::string answer(8, ' ');
  askans("Computation mode (User or Expert)", "User", answer);
  const std::string word = upper(answer);
  // Only the first letter decides, in either case; a blank or any other answer means User.
  s.expert = !word.empty() && word[0] == 'E';
  s.mode = s.expert ? "Expert" : "User";
  for (;;) {
    std::string log(20, ' ');
    while (significant_part(log).empty()) asknam("Log file name", "log", log);
    s.log_name = std::string(significant_part(log));
    // The only way out of the loop is a name that is new or leads to a log of these programs, so a
    // data or model file is not overwritten.
    if (may_replace_log(s.log_name, log_start_text(s.distribution_fit))) return;
    say_refused_answer(log_name_refused_text(s.log_name));
  }
}

void ask_input(Settings& s) {
  for (;;) {
    // Window builds offer the file dialog first; the console form returns blank names.
    std::string directory(256, ' '), chosen(25, ' ');
    asknamqw(file_unit, s.distribution_fit ? "beadchainp" : "beadchain",
             "             ***  PLEASE SELECT THE INPUT FILE NAME  ***",
             "PDIS output files (*.out),*.out;", "OLD", directory, chosen);
    std::string name = chosen;
    while (significant_part(name).empty()) asknam("Input data, PDIS output file name", "out", name);
    s.input = std::string(significant_part(name));
    if (open_input(s.input)) return;
    note_refused_answer(unopened_input_text(s.input));
  }
}

// Steps 6 to 8: the log's first lines, the description and the seed.
void start_log(ChainRun& run) {
  Settings& s = run.settings;
  // Batch names, from /lo or derived from the input, meet this test here for the first time; a
  // dialogue name has already passed it.
  if (!may_replace_log(s.log_name, log_start_text(s.distribution_fit))) {
    fail(log_name_refused_text(s.log_name));
  }
  run.log.create(s.log_name);
  const ProgramTexts& texts = program_texts(s.distribution_fit);
  // This has to be the first line of the log, since its start is what later marks the file as a
  // log that may be replaced.
  to_log(std::string(texts.start_prefix) + texts.version + " started on " + s_stampch());
  outcstr(log_unit, "Computation mode     ", s.mode);
  s.identificator = project_prefix(s.log_name);
  text_to_both("Project identificator", s.identificator);
  // The prompt is printed in batch mode too, but only a dialogue reads an answer; otherwise the
  // description from the command line stands.
  write_formatted(screen, "(A,$)", {" Enter project description .............. : "});
  if (s.dialogue) {
    std::string line;
    // Input that ends here stops the run instead of passing for a blank description.
    if (read_record(5, line) != 0) throw InputEnded();
    s.description = cut(line, description_length);
  }
  to_screen("");
  std::string shown = s.description;
  shown.resize(description_length, ' ');
  to_log(" Project decsription: " + shown);
  const LocalClock now = local_clock_now();
  const std::int32_t seed = random_seed_from(s.seed, now);
  int_to_both(random_seed_label, seed);
  // The log shows the seed itself, while the generator's state starts from its negative.
  run.random_state = -seed;
}

// The .out file's last run; false when it cannot be used (the caller asks again or stops).
bool read_curve(ChainRun& run) {
  outcstr(log_unit, "PDIS file name", run.settings.input);
  PdisOutCaptions captions;
  captions.rg = "Radius of gyration";
  captions.points = "Number of PDIS data points";
  run.out = read_pdis_out(file_unit, captions, log_unit);
  // Closed before the status is looked at, so that the unit is free for the next file when this
  // one is refused.
  close_unit(file_unit);
  if (run.out.status != PdisOutStatus::complete) {
    to_both(pdis_out_fault_text(run.out, run.settings.input));
    return false;
  }
  run.n = static_cast<int>(run.out.s.size());
  if (run.n < 10) {
    to_both(" ERROR: Number of data points too small ");
    return false;
  }
  run.dmax = run.out.dmax;
  run.rg = run.out.rg;
  run.rsph = run.dmax / 2;
  return true;
}

// Units, fitted range, knots and the raw target at the knots.
void prepare_curve(ChainRun& run) {
  const bool dialogue = run.settings.dialogue;
  // The size of Dmax suggests the unit: a value of 8 is taken as nanometres (2), a value of 80 as
  // ångströms (1). Batch runs keep this choice, a dialogue offers it as the default.
  run.angular_unit = run.dmax <= 30.0 ? 2 : 1;
  if (dialogue) {
    to_screen(" Angular units in the input file :   ");
    to_screen(" 4*pi*sin(theta)/lambda [1/angstrom] (1)");
    const int offered = run.angular_unit;
    for (;;) {
      // Set again in each round, so that a refused answer such as 3 does not become the next
      // default.
      run.angular_unit = offered;
      askinum("4*pi*sin(theta)/lambda [1/nm      ] (2)", run.angular_unit);
      if (run.angular_unit == 1 || run.angular_unit == 2) break;
    }
  }
  // From here on everything is in ångströms. The s values shrink tenfold and all lengths grow
  // tenfold, which keeps each product s·r: s = 3 with Dmax = 8 becomes 0.3 with 80. A length left
  // out of this block would no longer match the curve.
  if (run.angular_unit == 2) {
    for (double& s : run.out.s) s *= 0.1;
    real_to_both("Angular units multiplied by", 0.1);
    run.dmax /= 0.1;
    run.rsph /= 0.1;
    run.rg /= 0.1;
    real_to_both("Maximum diameter divided by", 0.1);
    for (double& r : run.out.r) r /= 0.1;
  }
  const std::vector<double>& s = run.out.s;
  constexpr double pi = 3.141592653589793;
  real_to_both("Maximum s value [1/angstrom]", s[run.n - 1]);
  // With Dmax = 80 and a largest s of 0.3 this is 24/π, about 7.6 channels.
  double nsh = run.dmax * s[run.n - 1] / pi;
  real_to_both("Number of Shannon channels", nsh);
  double portion = 1.0;
  if (dialogue) askdnum("Portion of the curve to be fitted", portion);
  run.nfit = run.n;
  // A portion of 1 or more, or of 0 or less, keeps the whole curve.
  if (portion > 0.0 && portion < 1.0) {
    const double limit = portion * s[run.n - 1];
    // The count serves as the length of the leading part of the curve, which relies on s rising
    // from point to point. At least one point is kept so that the index nfit − 1 stays valid.
    run.nfit = std::max(1, static_cast<int>(std::count_if(
                               s.begin(), s.end(), [limit](double x) { return x <= limit; })));
    real_to_both("Reduced s maximum", s[run.nfit - 1]);
    // Computed again because both the warning and the default knot count below must follow the
    // reduced range.
    nsh = run.dmax * s[run.nfit - 1] / pi;
    real_to_both("Reduced number of Shannon channels", nsh);
  }
  // Fewer than two points per channel only warns; the run goes on.
  if (run.nfit < 2 * nsh) to_both(" ** WARNING: number of points is too small **");
  // The distribution fit uses the knots only for its final check of the curve.
  run.knots = run.settings.distribution_fit ? 101 : default_knots(nsh);
  if (run.settings.expert) {
    askinum("Number of knots in the curve to fit", run.knots);
  } else {
    outinum(screen, "Number of knots in the curve to fit", run.knots);
  }
  outinum(log_unit, "Number of knots in the curve to fit", run.knots);
  // The knot spacing divides by nk − 1 and the tables hold 256 knots.
  if (run.knots < 2 || run.knots > max_knots) {
    fail(" Error -- Number of knots must be from 2 to 256: ", run.knots);
  }
  // The knots run evenly from 0 to the last fitted s plus knot_offset, so the last knot lies just
  // past the data.
  const double step = (s[run.nfit - 1] + run.knot_offset) / (run.knots - 1);
  run.s_knots.resize(run.knots);
  for (int k = 0; k < run.knots; ++k) run.s_knots[k] = k * step;
  // Both programs need the distribution, so this test stands before the early return, which leaves
  // raw_target empty for the distribution fit.
  if (run.out.r.empty()) fail(" Error -- No distance distribution in the PDIS file");
  if (run.settings.distribution_fit) return;
  run.raw_target.assign(run.knots, 0.0);
  pr2int(static_cast<int>(run.out.r.size()), run.out.r, run.out.p, run.knots, run.s_knots,
         run.raw_target);
  // The r values grew tenfold but p kept its numbers, so the integral over r came out ten times
  // too large; 0.1 takes that back.
  if (run.angular_unit == 2) {
    for (double& v : run.raw_target) v *= 0.1;
  }
}

}  // namespace

// Returns false only after showing the help. Keys are applied before the positional words are
// counted, so a bad key is reported first.
bool settings_from_command_line(const std::vector<std::string>& arguments, Settings& s) {
  s.dialogue = false;
  s.command_line = join_command_arguments(arguments, ArgumentQuoting::linux_build);
  const BatchCommandLine line = split_batch_command_line(s.command_line);
  if (asks_for_help(line)) {
    to_screen("");
    for (const std::string& text : usage_lines(s.distribution_fit)) to_screen(text);
    return false;
  }
  bool log_given = false;
  for (std::size_t k = 0; k < line.keys.size(); ++k) {
    apply_key(static_cast<int>(k + 1), line.keys[k], s);
    if (line.keys[k].name() == "LO") log_given = true;
  }
  if (significant_part(s.description).empty()) {
    s.description = cut(s.command_line, description_length);
  }
  if (line.positional.size() != 2) {
    std::string text = format_text("(A,I3)", {" Error -- Pdis file name or nDR is missing or "
                                              "wrong number of arguments: ",
                                              static_cast<int>(line.positional.size())});
    for (const std::string& word : line.positional) text += "\n " + word;
    fail(text);
  }
  s.input = line.positional[0];
  require_pdis_file(s.input);
  long long residues = 0;
  // The number is read as long long and checked against its range first, so the cast to int below
  // cannot overflow.
  if (!is_integer_word(line.positional[1], residues) || residues < 1 || residues > max_points) {
    fail(" Error -- Wrong number of dummy residues ", line.positional[1]);
  }
  s.residues_asym = static_cast<int>(residues);
  // Waits until the input name is known. The project identificator is later taken from this log
  // name.
  if (!log_given) s.log_name = log_beside(s.input);
  return true;
}

void set_up_run(ChainRun& run) {
  Settings& s = run.settings;
  // These constants come first because prepare_curve already needs knot_offset.
  run.eps = x02rmdc(2);
  run.tau = std::sqrt(x02rmdc(3));
  run.knot_offset = std::pow(0.01 * run.eps, 0.3);
  run.exp_cap = x02rmdc(8);
  banner(program_texts(s.distribution_fit));
  if (s.dialogue) ask_mode_and_log(s);
  for (;;) {
    if (s.dialogue) {
      ask_input(s);
    } else if (!open_input(s.input)) {
      fail(" Error -- File does not exist ", s.input);
    }
    // A second round starts the log afresh, so the log of the refused file is closed first; the
    // description is then asked again as well.
    run.log.close();
    start_log(run);
    if (read_curve(run)) break;
    if (!s.dialogue) fail(" Error -- The PDIS file ", s.input, " cannot be used");
    note_refused_answer(" Error -- The PDIS file " + s.input + " cannot be used");
  }
  prepare_curve(run);
  set_up_model(run);
}

void run_beadchain(const std::vector<std::string>& arguments) {
  ChainRun run;
  // Without arguments, or in a window build, the default settings stay and the run becomes a
  // dialogue.
  if (!arguments.empty() && !window_build()) {
    if (!settings_from_command_line(arguments, run.settings)) return;
  }
  run_beadchain(run);
}

void run_beadchain(ChainRun& run) {
  set_up_run(run);
  anneal_and_write(run);
  to_both("");
  to_both(std::string("  === BEADCHAIN  finished on ") + s_stampch());
  run.log.close();
}

}  // namespace pelmo::beadchain
