// What the window build of a rigid-body run adds to the console dialogue: short help panels
// before some questions, the file dialog before the typed file questions (remembering the
// chosen file's directory) and a plot of the fits and the CA traces after every temperature
// step. In a console build every routine here does nothing (or gives a blank name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_state.hpp"  // for RigidRun

namespace pelmo::rigidfit {

// The questions that have a help panel in the window build.
// (contrast_log_name is rigidfitcv's wording of the log-name panel.)
enum class HelpTopic { mode, log_name, contrast_log_name, description, subunits, symmetry,
                       curves, constructs, amplitudes };

// The filters of the three file dialogs.
inline constexpr std::string_view curve_filter = "Experimental data files (*.dat),*.dat;";
inline constexpr std::string_view amplitude_filter =
    "Partial scattering amplitudes (*.alm),*.alm;";
inline constexpr std::string_view conditions_filter = "Contacts conditions files (*.cnd),*.cnd;";
inline constexpr std::string_view conditions_caption =
    "          ***  PLEASE SELECT THE CONTACTS CONDITIONS FILE  ***";
inline constexpr std::string_view directory_warning = "Warning: cannot change directory to ";

// The panel lines of a topic: "* HELP:", an empty framed line and the topic's lines.
std::vector<std::string> help_panel_lines(HelpTopic topic);
// Writes the panel to the screen in a window build.
void show_help(HelpTopic topic);
// The caption of a file dialog of a question: the question between its stars.
std::string dialog_caption(std::string_view question);
// The file dialog of a window build asked before a typed question (not in a command-file
// run): the chosen name, or blank when nothing was chosen (then the typed question follows).
// The chosen file's directory is kept in run.dialog_directory.
std::string dialog_file_name(RigidRun& run, int unit, std::string_view caption,
                             std::string_view filter);
// Changes to the directory the file dialog last chose; when that fails, the warning line
// with the directory goes to the screen and the run goes on.
void return_to_dialog_directory(const RigidRun& run);
// The plot of a window build after a temperature step: lg I of every curve and its best fit
// with their captions, and the CA traces of all bodies at the best poses seen along z around
// the model centre.
void plot_rigid_step(RigidRun& run);
// The same plot without the CA traces (rigidfitcv, whose bodies follow each subunit's own
// symmetry).
void plot_fit_step(RigidRun& run);
// After the last step: the plot window waits for its key (when plots were drawn).
void end_rigid_plots(const RigidRun& run);

}  // namespace pelmo::rigidfit
