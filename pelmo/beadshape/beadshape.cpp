// The run of beadshape: command line or dialogue, banner, log, seed, data, search volume,
// goal function, annealing and the final files, in that order.
#include "beadshape.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "annealing.hpp"                 // for anneal, set_thresholds_and_randomise
#include "data_preparation.hpp"          // for prepare_curve
#include "goal_function.hpp"             // for set_up_penalties, set_up_fit
#include "num/machine_constants.hpp"     // for x02rmdc
#include "num/random.hpp"                // for random_seed_from, random_seed_label
#include "output_files.hpp"              // for write_final_files
#include "plot/plot.hpp"                 // for window_build
#include "plots.hpp"                     // for end_step_plots
#include "report.hpp"                    // for to_screen, to_both
#include "sasdata/multipole_tables.hpp"  // for cfact
#include "search_volume.hpp"             // for set_up_model, symmetry_accepted
#include "sys/batch_keys.hpp"            // for split_batch_command_line
#include "sys/clock.hpp"                 // for s_stampch, local_clock_now
#include "sys/command_line.hpp"          // for join_command_arguments
#include "sys/dialogue.hpp"              // for askans, asknam
#include "sys/failure.hpp"               // for fail
#include "sys/file_dialog.hpp"           // for asknamqw
#include "sys/file_identity.hpp"         // for may_replace_log, input_replaced_*
#include "sys/fixed_text.hpp"            // for significant_part
#include "sys/format.hpp"                // for format_text, write_formatted
#include "sys/line_input.hpp"            // for read_record, note_refused_answer, say_refused_answer
#include "sys/number_text.hpp"           // for r02c2i1
#include "sys/run_inputs.hpp"            // for refuse_replacing_run_input
#include "sys/strings.hpp"               // for upcase
#include "sys/units.hpp"                 // for open_unit

namespace pelmo::beadshape {
namespace {

// Carries one beadshape run from its settings to its final files. With arguments,
// settings_from_command_line fills the Settings; without them, set_up_run asks for them in the
// dialogue, and from then on both manners share one path. Every stage reads and extends the same
// BeadRun: the curve is read first, then the volume is built, the output names are checked, and
// the penalties, the randomisation and the fit follow. The score that comes out starts the
// annealing, after which plots and files are written. The log is created only once an input file
// has been opened, and is closed after the finishing line.
constexpr ModeRow mode_table[] = {
    {'E', "Expert", true, false, false, 200, 1.0, 0.95},
    {'S', "Slow", false, false, false, 200, 0.5, 0.95},
    {'J', "Jagged", false, true, false, 100, 0.5, 0.9},
    {'K', "Keep", false, true, true, 100, 0.5, 0.9},
    {'F', "Fast", false, false, false, 100, 0.0, 0.9},
};

// Used both to cut a description and to pad it in the log, so the logged line has a fixed width.
constexpr std::size_t description_length = 50;
// The head of every log of this program: a log name that leads to a file not beginning so is
// some other file (the data, a model) and is refused.
constexpr std::string_view log_start_text = "  === BEADSHAPE53  started at";
constexpr std::string_view dialog_title =
    "             ***  PLEASE SELECT THE INPUT FILE NAME  ***";

// Trims after the conversion, so a blank answer comes back empty. Callers must test empty() before
// they look at the first letter.
std::string upper(std::string_view text) {
  const std::string out = case_converted(text, 1);
  return std::string(significant_part(out));
}

void banner(bool dialogue_hint) {
  const char* framed[] = {
      " ***     Ab inito shape determination by simulated      *** ",
      " ***  annealing using a single phase dummy atoms model  *** ",
      " ***  Win 9x/NT, UNIX/Lunux/Mac release version  5.3    *** ",
      " ***      Last modified     ---  06/05/09 19:00         *** ",
      " ***  A bead model of the particle whose scattering     *** ",
      " ***  fits the distance-distribution file, built by     *** ",
      " ***  simulated annealing of dummy atoms; a program     *** ",
      " ***  of the Pelmo suite for small-angle scattering     *** ",
  };
  to_screen("");
  for (const char* line : framed) to_screen(line);
  to_screen("");
  if (dialogue_hint) {
    to_screen("  Type beadshape /help for batch mode use        ");
    to_screen("");
  }
  to_screen("  ====== BEADSHAPE53  started on         " + s_stampch());
  to_screen("");
}

// Limits the length without padding: a shorter text is returned unchanged, and an empty one stays
// empty.
std::string cut(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, std::min(text.size(), length)));
}

// Applies one switch to the settings. A repeated key simply overwrites the earlier value. The
// anisometry and direction texts are only cut to 8 characters here and not checked. log_given
// tells the caller not to derive a log name from the input file.
void apply_key(int number, const CommandKey& key, Settings& s, bool& log_given) {
  const std::string name = key.name();
  if (name == "MO") {
    const std::string value = upper(cut(key.value, 8));
    // Batch mode takes only F, K and S, although the mode table also has J and E. "slow" becomes
    // "SLOW" and passes by its S; "jag" is refused. The empty test must stay first, because
    // value[0] is read after it.
    if (value.empty() || (value[0] != 'F' && value[0] != 'K' && value[0] != 'S')) {
      refuse_keyword_value(number, key);
    }
    s.mode = &mode_of_letter(value[0]);
  } else if (name == "LO") {
    s.log_name = log_name_of_key(cut(key.value, 128));
    log_given = true;
  } else if (name == "ID") {
    s.description = cut(key.value, description_length);
  } else if (name == "SY") {
    s.symmetry = symmetry_of_key(number, key);
  } else if (name == "SD") {
    s.seed = seed_of_key(number, key);
  } else if (name == "AN") {
    s.shape = cut(key.value, 8);
  } else if (name == "DR") {
    s.direction = cut(key.value, 8);
  } else {
    refuse_unknown_keyword(number, key);
  }
}

// On success the file stays open on file_unit, where prepare_curve reads it and then closes it.
// Opening it as existing and read-only means a mistyped name cannot create a file.
bool open_input(const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(file_unit, name, spec) == 0;
}

void ask_mode_and_log(Settings& s) {
  std::string answer(8, ' ');
  askans("Mode: <[F]>ast, [S]low, [J]ag, [K]eep, [E]xpert", "Fast", answer);
  const std::string word = upper(answer);
  // An empty answer means Fast, and so does a letter that is not in the mode table.
  s.mode = &mode_of_letter(word.empty() ? 'F' : word[0]);
  for (;;) {
    std::string log(128, ' ');
    while (significant_part(log).empty()) asknam("Log file name", "log", log);
    s.log_name = std::string(significant_part(log));
    // Only the name is settled here; the log is created later, in start_log_and_read. A name that
    // leads to some other file is refused and asked for again.
    if (may_replace_log(s.log_name, log_start_text)) return;
    say_refused_answer(log_name_refused_text(s.log_name));
  }
}

void ask_input(Settings& s) {
  for (;;) {
    // Window builds offer the file dialog first; the console form returns a blank name.
    std::string directory(256, ' '), name(255, ' ');
    asknamqw(file_unit, "beadshape", dialog_title, "PDIS output files (*.out),*.out;", "OLD",
             directory, name);
    // Recorded before the console question below can fill the name, so the flag is true only when
    // the file dialog supplied it.
    s.input_from_dialog = !significant_part(name).empty();
    while (significant_part(name).empty())
      asknam("Input data, PDIS output file name ", "out", name);
    s.input = std::string(significant_part(name));
    // Returns with the file open on file_unit, so the caller must not open it again.
    if (open_input(s.input)) return;
    note_refused_answer(unopened_input_text(s.input));
  }
}

std::int32_t clock_seed(std::int32_t seed) {
  const LocalClock now = local_clock_now();
  return random_seed_from(seed, now);
}

// Steps 7 to 12 of a run: log, description, seed, and the curve; false when the file fails.
bool start_log_and_read(BeadRun& run) {
  Settings& s = run.settings;
  // Tested again here because a name from the command line has not been through ask_mode_and_log.
  // In the dialogue this function also runs again after an unusable input file, with the same log
  // name.
  if (!may_replace_log(s.log_name, log_start_text)) fail(log_name_refused_text(s.log_name));
  run.log.create(s.log_name);
  // This has to be the first record, since may_replace_log is given the same text to recognise an
  // earlier log. Changing log_start_text would change which existing files count as logs.
  to_log(std::string(log_start_text) + "         " + s_stampch());
  text_to_log("Computation mode", s.mode->word);
  s.identificator = project_identificator(s.log_name);
  // The identificator is the stem of the output names. An empty one would give names such as
  // "-0.pdb".
  if (s.identificator.empty())
    fail(" Error -- the log file name ", s.log_name, " has no name part");
  text_to_both("Project identificator", s.identificator);
  write_formatted(screen, "(A,$)", {" Enter project description .............. : "});
  if (s.dialogue) {
    std::string line;
    // The dialogue reads the description from unit 5, and input that ends here is thrown as
    // InputEnded. In batch mode the description is already in the settings.
    if (read_record(5, line) != 0) throw InputEnded();
    s.description = cut(line, description_length);
    to_screen("");
  } else {
    to_screen("");
  }
  std::string shown = s.description;
  shown.resize(description_length, ' ');
  to_log(" Project decsription: " + shown);
  const std::int32_t seed = clock_seed(s.seed);
  int_to_both(random_seed_label, seed);
  // The log shows the seed while the state starts from its negative: a logged 1234 gives a
  // random_state of -1234.
  run.random_state = -seed;
  text_to_log("PDIS file name", s.input);
  return prepare_curve(run);
}

// The output names must differ from the input and the start model.
void check_output_names(const BeadRun& run) {
  const std::string& id = run.settings.identificator;
  std::vector<std::string> outputs = {id + "-0.pdb",  id + "-1.pdb",  id + ".fit", id + ".fir",
                                      id + "-00.pdb", id + "-01.pdb", id + ".kpt", id + "-f.pdb"};
  // start_file is empty when the run has no start model. The identificator must already be set, so
  // this check cannot run before start_log_and_read.
  const std::string inputs[] = {run.settings.input, run.volume.start_file};
  for (const std::string& out : outputs) {
    const std::string input = input_replaced_by(out, inputs);
    if (!input.empty()) {
      fail(input_replaced_text(out, input));
    }
    // ... nor lead to another input of the run or to another user's link.
    refuse_replacing_run_input(out);
  }
}

}  // namespace

// The returned reference points into the static table, so Settings::mode can keep its address for
// the whole run. The cast to unsigned char is needed because toupper is undefined for negative
// char values.
const ModeRow& mode_of_letter(char letter) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const ModeRow& row : mode_table) {
    if (row.letter == c) return row;
  }
  // Index 4 is the Fast row. A row inserted before it would change the fallback.
  return mode_table[4];
}

std::vector<std::string> usage_lines() {
  const char* lines[] = {
      " beadshape <Inp_File> [/key1 <key1>]...[/keyN <keyN>]",
      "",
      " where the compulsory argument Inp_File is the",
      " name of a PDIS output file (extension .out)",
      "",
      " The following program options can be given as keys",
      " with their values (defaults are given in brackets)",
      " /mo <F>ast/<K>eep/<S>low                     (F)",
      " /lo Log file name   (same as the PDIS file name)",
      " /sy Particle symmetry                       (P1)",
      " /id Project description   (command line content)",
      " /sd Desired random seed",
      " /an Particle anisometry",
      " /dr Direction of anisometry (has effect for P2 only)",
  };
  std::vector<std::string> out = {"", " Use in the batch mode: "};
  for (const char* line : lines) {
    std::string padded = line;
    // Pads shorter lines to 54 characters; longer ones are kept whole.
    if (padded.size() < 54) padded.resize(54, ' ');
    out.push_back(padded);
  }
  out.emplace_back("");
  return out;
}

bool settings_from_command_line(const std::vector<std::string>& arguments, Settings& s) {
  s.dialogue = false;
  s.command_line = join_command_arguments(arguments, ArgumentQuoting::linux_build);
  const BatchCommandLine line = split_batch_command_line(s.command_line);
  // Help is looked for before the keys are applied, so a line that also holds a wrong key still
  // prints the usage text.
  if (asks_for_help(line)) {
    for (const std::string& text : usage_lines()) to_screen(text);
    return false;
  }
  bool log_given = false;
  // The default is set before the loop so that /mo can replace it.
  s.mode = &mode_of_letter('F');
  for (std::size_t k = 0; k < line.keys.size(); ++k) {
    apply_key(static_cast<int>(k + 1), line.keys[k], s, log_given);
  }
  // Comes after the keys, so that a description given with /id wins. A blank one falls back to the
  // first 50 characters of the command line.
  if (significant_part(s.description).empty())
    s.description = cut(s.command_line, description_length);
  // Exactly one word that belongs to no key is allowed, the input file. With two or more, the
  // message lists them all so that the user can see which were taken as arguments.
  if (line.positional.size() != 1) {
    std::string text = format_text("(A,I3)", {" Error -- Pdis file name is missing or wrong "
                                              "number of arguments: ",
                                              static_cast<int>(line.positional.size())});
    for (const std::string& word : line.positional) text += "\n " + word;
    fail(text);
  }
  s.input = line.positional[0];
  require_pdis_file(s.input);
  // The default log name is derived from the input name, so it can be set only after the
  // positional argument is known.
  if (!log_given) s.log_name = log_beside(s.input);
  return true;
}

Score set_up_run(BeadRun& run) {
  Settings& s = run.settings;
  // These must be set before the first curve is read: knot_grid uses eps, and the logarithmic
  // weights and fit use sqrt_tiny.
  run.eps = x02rmdc(2);
  run.tiny = x02rmdc(3);
  run.sqrt_tiny = std::sqrt(run.tiny);
  // A caller may hand over settings without a mode, and the later stages dereference the pointer
  // unchecked.
  if (s.mode == nullptr) s.mode = &mode_of_letter('F');
  banner(!window_build());  // window builds take no command line
  if (s.dialogue) ask_mode_and_log(s);
  // The dialogue repeats the questions for input and description until a curve can be used, and
  // each pass creates the log anew. Batch mode gets one pass, since fail ends the program.
  for (;;) {
    if (s.dialogue) {
      ask_input(s);
    } else if (!open_input(s.input)) {
      fail(" Error -- File does not exist ", s.input);
    }
    if (start_log_and_read(run)) break;
    if (!s.dialogue) fail(" Error -- the PDIS file ", s.input, " cannot be used");
    note_refused_answer(" Error -- the PDIS file " + s.input + " cannot be used");
  }
  // Order 20 equals max_order, the upper limit of choose_order, so the call does not depend on the
  // order chosen for this run.
  cfact(MaxOrder::order20);
  set_up_model(run);
  check_output_names(run);
  // The order of the last three calls matters. The penalties build the neighbour table and the
  // weights, the randomisation follows, and set_up_fit comes last because its amplitudes and first
  // score are computed from the states as they then stand.
  set_up_penalties(run);
  set_thresholds_and_randomise(run, run.annealing);
  return set_up_fit(run);
}

void run_beadshape(const std::vector<std::string>& arguments) {
  BeadRun run;
  if (!arguments.empty()) {
    // After /help the function returns here, before a banner or a log is produced.
    if (!settings_from_command_line(arguments, run.settings)) return;
  }
  run_beadshape(run);
}

void run_beadshape(BeadRun& run) {
  const Score current = set_up_run(run);
  anneal(run, current, run.annealing);
  end_step_plots(run);
  write_final_files(run, run.annealing);
  to_both("");
  to_both("    ===== BEADSHAPE53 finished at  " + s_stampch());
  // The finishing line above goes to screen and log, so the log may be closed only after it. The
  // usage text that follows goes to the screen alone.
  run.log.close();
  for (const std::string& text : usage_lines()) to_screen(text);
}

}  // namespace pelmo::beadshape
