// The run flow and dialogue of the reconstruction programs: banner, mode, log, input file,
// project description and seed (repeated while the input file does not serve), then the
// set-up, the goal, the annealing and the finish.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/random.hpp"             // for random_seed_from, start_random_sequence
#include "reconstruction.hpp"
#include "sys/batch_keys.hpp"      // for project_prefix
#include "sys/captions.hpp"        // for outcstr, outdnum, outinum
#include "sys/clock.hpp"           // for stamp_text, s_cpulap
#include "sys/dialogue.hpp"        // for askans, asknam, askinum, askdnum
#include "sys/failure.hpp"         // for fail, InputEnded
#include "sys/file_dialog.hpp"     // for asknamqw
#include "sys/file_identity.hpp"   // for input_replaced_by, unopened_input_text
#include "sys/fixed_text.hpp"      // for significant_part
#include "sys/format.hpp"          // for write_formatted
#include "sys/line_input.hpp"      // for read_record, say_refused_answer
#include "sys/run_inputs.hpp"      // for refuse_foreign_link
#include "sys/units.hpp"           // for open_unit, close_unit

namespace pelmo::reconstruction {
namespace {

constexpr std::size_t description_length = 50;
constexpr const char* description_prompt = " Enter project description .............. : ";
constexpr const char* output_replaces_input = " ** ERROR: output file would replace the input file ";

// Why an input file did not open (missing, a folder, or not readable), in the program's words.
std::string unopened_curve_text(const std::string& name) {
  return unopened_input_text(name, " ** ERROR: cannot open file ");
}

// The first words of every log of the program: a file that begins otherwise is not replaced.
std::string log_head(const Run& run) { return "  === " + run.program->tag + " started at"; }

}  // namespace

void write_banner(const Run& run) {
  to_screen("");
  for (const std::string& line : run.program->banner) to_screen(line);
  to_screen("");
  to_screen("  ====== " + run.program->tag + " started on         " + stamp_text(run.options.clock()));
  to_screen("");
}

void ask_mode_and_log(Run& run) {
  std::string answer(8, ' ');
  askans("Computation mode (User or Expert)", "User", answer);
  const std::string word = upper_word(answer);
  run.expert = !word.empty() && word[0] == 'E';
  run.mode_word = run.expert ? "Expert" : "User";
  run.mode_word.resize(8, ' ');
  for (;;) {
    std::string log(20, ' ');
    while (significant_part(log).empty()) asknam("Log file name", "log", log);
    run.log_name = std::string(significant_part(log));
    if (may_replace_log(run.log_name, log_head(run))) return;
    say_refused_answer(log_name_refused_text(run.log_name));
  }
}

void ask_input_file(Run& run) {
  for (;;) {
    std::string directory(256, ' '), chosen(25, ' ');
    asknamqw(file_unit, "beadchain", "             ***  PLEASE SELECT THE INPUT FILE NAME  ***",
             "PDIS output files (*.out),*.out;", "OLD", directory, chosen);
    std::string name = std::string(significant_part(chosen));
    if (name.empty()) {
      name.assign(12, ' ');
      asknam("Input data, PDIS output file name ", "out", name);
      name = std::string(significant_part(name));
    }
    if (name.empty()) continue;
    if (open_for_reading(name)) {
      run.input = name;
      return;
    }
    say_refused_answer(unopened_curve_text(name));
  }
}

void start_log(Run& run) {
  if (same_file(run.log_name, run.input)) fail(output_replaces_input, run.log_name);
  run.log.create(run.log_name);
  to_log(log_head(run) + "         " + stamp_text(run.options.clock()));
  outcstr(log_unit, "Computation mode     ", run.mode_word);
  run.identificator = project_prefix(run.log_name);
  outcstr(screen, "Project identificator", run.identificator);
  outcstr(log_unit, "Project identificator", run.identificator);
}

void ask_description(Run& run) {
  write_formatted(screen, "(A,$)", {description_prompt});
  std::string line;
  // The end of the input after the answers so far ends the dialogue as at any question.
  if (read_record(5, line) != 0) throw InputEnded();
  run.description = line.substr(0, std::min(line.size(), description_length));
  outcstr(log_unit, "Project decsription", run.description);
}

void start_random(Run& run) {
  const LocalClock now = run.options.clock();
  const std::int32_t seed = random_seed_from(0, now);
  outinum(screen, random_seed_label, seed);
  outinum(log_unit, random_seed_label, seed);
  start_random_sequence(seed, run.random_state);
}

void refuse_outputs_over(const Run& run, const std::vector<std::string>& outputs,
                         const std::vector<std::string>& inputs) {
  for (const std::string& name : outputs) {
    if (!input_replaced_by(name, inputs).empty()) fail(output_replaces_input, name);
    // Another user's link at a name written only at the end is refused now, not after the run.
    refuse_foreign_link(name);
  }
  if (!input_replaced_by(run.log_name, inputs).empty()) fail(output_replaces_input, run.log_name);
}

namespace {

// An output name that leads to an input file stops the run before the annealing: the step
// files would replace it.
void refuse_outputs_over_inputs(const Run& run) {
  std::vector<std::string> outputs;
  for (const char* extension : {".pdb", ".fit", ".fir"}) outputs.push_back(run.identificator + extension);
  refuse_outputs_over(run, outputs, {run.input, run.known});
}

}  // namespace

void finish(Run& run) {
  run.log.reopen();
  to_both("");
  if (!run.annealed.empty()) {
    report_chain_geometry(run.best.xyz, run.residues, chain_links_of(run), run.annealed);
  }
  write_raw_fit(run);
  const std::string stamp = stamp_text(run.options.clock());
  to_screen("");
  to_screen("    ===== " + run.program->tag + " finished at " + stamp);
  to_log("");
  to_log("    ===== " + run.program->tag + " finished at " + stamp);
  run.log.close();
  end_step_plots(run);
}

std::vector<std::string> reconstruction_banner(std::string_view first_line,
                                               std::string_view version_line) {
  return {std::string(first_line),
          " ***  by a chain-like set of dummy residues             *** ",
          std::string(version_line),
          " ***      Last modified        ---  21/06/06 12:00      *** ",
          " ***  Reference: loops and subunits of a known          *** ",
          " ***  structure built ab initio against SAS data        *** ",
          " ***  Made by the Pelmo small-angle scattering          *** ",
          " ***  suite developers                                  *** "};
}

void to_screen(std::string_view text) { write_formatted(screen, "(A)", {text}); }

void int_to_both(std::string_view caption, int value) {
  outinum(screen, caption, value);
  outinum(log_unit, caption, value);
}

void real_to_both(std::string_view caption, double value) {
  outdnum(screen, caption, value);
  outdnum(log_unit, caption, value);
}

bool open_for_reading(const std::string& name) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(file_unit, name, spec) == 0;
}

std::string upper_word(std::string_view text) {
  std::string out(significant_part(text));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
void to_log(std::string_view text) { write_formatted(log_unit, "(A)", {text}); }
void to_both(std::string_view text) {
  to_screen(text);
  to_log(text);
}

void expert_int(const Run& run, std::string_view prompt, int& value, bool logged) {
  if (run.expert) {
    askinum(prompt, value);
  } else {
    outinum(screen, prompt, value);
  }
  if (logged) outinum(log_unit, prompt, value);
}

void expert_real(const Run& run, std::string_view prompt, double& value, bool logged) {
  if (run.expert) {
    askdnum(prompt, value);
  } else {
    outdnum(screen, prompt, value);
  }
  if (logged) outdnum(log_unit, prompt, value);
}

double cpu_seconds(const Run& run, int mode) {
  return run.options.cpu_seconds ? run.options.cpu_seconds(mode) : s_cpulap(mode);
}

void run_reconstruction(const ReconstructionProgram& program, const Options& options) {
  auto owned = std::make_unique<Run>();
  Run& run = *owned;
  set_up_run(program, options, run);
  anneal(run);
  finish(run);
}

void start_run(const ReconstructionProgram& program, const Options& options, Run& run) {
  run.program = &program;
  run.options = options;
  run.eps = x02rmdc(2);
  run.big_log = x02rmdc(8);
  run.floor_c = 0.01 * run.eps;
  run.grid_margin = std::pow(run.floor_c, 0.3);
}

void set_up_run(const ReconstructionProgram& program, const Options& options, Run& run) {
  start_run(program, options, run);
  write_banner(run);
  ask_mode_and_log(run);
  for (;;) {
    ask_input_file(run);
    start_log(run);
    ask_description(run);
    start_random(run);
    outcstr(log_unit, "PDIS file name", run.input);
    if (read_distance_distribution(run)) break;
    run.log.close();
  }
  set_up_model(run);
  refuse_outputs_over_inputs(run);
  set_up_goal(run);
  ask_schedule(run);
  run.log.close();
}

}  // namespace pelmo::reconstruction
