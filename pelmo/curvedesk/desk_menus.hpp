// The desk's menu bar (sixteen top-level menus, in order) and the commands behind it: Exit,
// File's built-in items, the three commands that start programs of the suite, the help
// topics; the tool commands open their dialogs (tool_menus), a command without one is noted as
// not yet there.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

enum class DeskCommand {
  none,  // the window library's no-action routine
  standard_action,  // the window library's built-in action of the item's text
  exit,
  tools,
  guinfit,
  framestack,
  pdis,
  peak,
  axis,
  mar2d,
  detector,
  fracfit,
  bodymix,
  factorview,
  bodyfit,
  save_data,
  help_topic,  // the section of the item's help key
  quit_help
};

struct DeskMenuItem {
  std::string_view text;
  DeskCommand command;
  std::string_view help_key;  // help topics only
};

// A top-level menu: its title, what the menu itself does (none for a menu of items) and its
// items.
struct DeskMenu {
  std::string_view title;
  DeskMenuItem top;
  std::vector<DeskMenuItem> items;
};

// The menu bar in order: "File" ... "Help", " Version 3.0".
const std::vector<DeskMenu>& desk_menu_bar();

// The programs the desk starts, by the file name of their executable beside the desk.
struct DeskProgram {
  DeskCommand command;
  std::string_view executable;
  bool takes_row_path;  // started with the current data row's path when there is one
};
std::span<const DeskProgram> desk_programs();

// The argument vector that starts a program command from the desk's directory: the
// executable beside the desk and, for Peak and Guinfit, the current data row's path without
// trailing blanks (never cut).
std::vector<std::string> program_vector(DeskCommand command, const DeskState& state,
                                        const std::string& desk_directory);

// Messages of the program commands.
inline constexpr std::string_view command_too_long_text =
    " CURVEDESK --E- Command line is longer than 1024 characters: ";
// Put before the runner's reason ("Cannot start <program>: <why>").
inline constexpr std::string_view cannot_start_prefix = " CURVEDESK --E- ";
inline constexpr std::string_view not_yet_prefix = "not yet: ";

// Runs a program command: refuses a vector over 1024 characters in all with one line, starts
// it with standard input /dev/null, writes one line naming it and the reason when it cannot
// start; Peak and Guinfit make the graphics window active afterwards.
void start_program(DeskCommand command, DeskState& state, DeskWindows& windows,
                   const std::string& desk_directory, const ProgramRunner& runner);

// The runner of a program whose answer the desk shows, by the suite rule under the program's
// file name: its standard output is read, given back and passed on to the desk's own standard
// output as well.
AnsweringRunner answering_suite_runner(const std::string& command_name);

// What a desk run holds for its menu commands.
struct DeskRun {
  DeskState state;
  ScreenRecord screen;
  std::string help_path;       // the help file on this system
};

// Runs the command of a menu item.
void run_command(DeskRun& run, DeskWindows& windows, const DeskMenuItem& item);
// The title under which the trace notes a command that is not yet there.
std::string_view command_title(DeskCommand command);

// The start-up of the desk and its wait loop: the frame, windows and fonts, the plot window,
// the command window with its banner, the graphics window active; then keys are read for
// ever (the desk ends through File > Exit or when its frame is closed).
[[noreturn]] void run_desk(DeskRun& run, DeskWindows& windows);

}  // namespace pelmo::curvedesk
