// rigidfit: a model of a complex from rigid subunits, each given by its amplitudes and its
// atomic model, moved by simulated annealing until the scattering of every construct fits its
// curve under penalties for overlaps, disconnected bodies, unmet contacts, anisometry and an
// off-centre model.
#pragma once

#include "run_state.hpp"        // for Options, RigidRun
#include "window_services.hpp"  // for HelpTopic

namespace pelmo::rigidfit {

// The whole run on the console units; every fatal stop leaves rigidfit.err first.
void run_rigidfit(const Options& options);

// The steps of a run up to the initial penalties ("Total penalty"), with the run's state.
void prepare_run(RigidRun& run);

// Pieces of the dialogue that rigidfitcv asks the same way.
// Question 1 (Expert without asking in a command-file run) and the log name (the command
// file's first record, or asked until not empty). A name that leads to a file whose head is
// not `log_start_text` (what the program writes first in each log) is another file: asked again,
// or a fatal stop with the reason in a command-file run.
// The window build shows the panel `log_help` before the log name question.
void ask_mode_and_log_name(RigidRun& run, std::string_view log_start_text,
                           HelpTopic log_help = HelpTopic::log_name);
// The project description (interactive runs only; 50 characters).
void ask_description(RigidRun& run);
// The seed from the clock ("Random sequence initialized from" to the screen), the factorial
// table, the Fibonacci grid of order 18 and the directions of the movement limitations.
void prepare_random_and_grids(RigidRun& run);
// The contacts conditions question and file (read against the bodies' CA counts); the window
// build offers the file dialog first when `offer_dialog` (rigidfit's build; rigidfitcv's has
// none).
void ask_conditions(RigidRun& run, bool offer_dialog = true);
// A weight asked in Expert mode, otherwise printed to the screen when `shown`; to the log.
double weight_answer(RigidRun& run, std::string_view prompt, double value, bool shown);
// The expected shape and direction and the initial anisometry values (the direction is asked
// under the global symmetry "P2" only).
void ask_anisometry(RigidRun& run);

// Step 12: the end lines on the screen and the log and the status file (a file that could not
// be written ends the run through the fatal path instead).
void finish_run(RigidRun& run);

// The status file and the words of its fatal line.
inline constexpr const char* status_file_name = "rigidfit.err";
inline constexpr const char* status_program_word = "RigidFit";
inline constexpr std::size_t status_message_width = 80;

}  // namespace pelmo::rigidfit
