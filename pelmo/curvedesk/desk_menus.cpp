// The desk's menu bar and commands. The programs start from the desk's own directory by
// argument vector (no command interpreter, never from the working directory) with standard
// input /dev/null, and the desk waits for them as the original did for its system command.
#include "desk_menus.hpp"

#include <array>
#include <filesystem>
#include <iostream>

#include "data_dialog.hpp"       // for saxsanalysis, read_back_dialog
#include "desk_exports.hpp"      // for factorview, saveall
#include "desk_help.hpp"         // for show_help_topic, hquit
#include "desk_plot.hpp"         // for hold_row_inputs
#include "tool_menus.hpp"        // for run_tool_command
#include "sys/fixed_text.hpp"    // for significant_part
#include "sys/shell.hpp"         // for longest_command_line, start_suite_program

namespace pelmo::curvedesk {

namespace {

using Command = DeskCommand;

std::vector<DeskMenu> make_menu_bar() {
  std::vector<DeskMenu> bar = {
      {"File",
       {"File", Command::none, {}},
       {{"Copy", Command::standard_action, {}},
        {"Print", Command::standard_action, {}},
        {"Save screen", Command::standard_action, {}},
        {"Select all", Command::standard_action, {}},
        {"Select graphics", Command::standard_action, {}},
        {"Select text", Command::standard_action, {}},
        {"Exit", Command::exit, {}}}},
      {"Tools", {"Tools", Command::tools, {}}, {}},
      {"Guinfit", {"Guinfit", Command::guinfit, {}}, {}},
      {"Framestack", {"Framestack", Command::framestack, {}}, {}},
      {"Pdis", {"Pdis", Command::pdis, {}}, {}},
      {"Peak", {"Peak", Command::peak, {}}, {}},
      {"Axis", {"Axis", Command::axis, {}}, {}},
      {"Mar2D", {"Mar2D", Command::mar2d, {}}, {}},
      {"Detector", {"Detector", Command::detector, {}}, {}},
      {"Fracfit", {"Fracfit", Command::fracfit, {}}, {}},
      {"Bodymix", {"Bodymix", Command::bodymix, {}}, {}},
      {"Factorview", {"Factorview", Command::factorview, {}}, {}},
      {"Bodyfit", {"Bodyfit", Command::bodyfit, {}}, {}},
      {"Save_data", {"Save_data", Command::save_data, {}}, {}},
      {"Help", {"Help", Command::none, {}}, {}},
      {" Version 3.0", {" Version 3.0", Command::help_topic, "ABOUT"}, {}},
  };
  DeskMenu& help = bar[14];
  for (const HelpTopic& topic : help_topics())
    help.items.push_back({topic.item, Command::help_topic, topic.key});
  help.items.push_back({"Quit Help", Command::quit_help, {}});
  return bar;
}

constexpr std::array<DeskProgram, 3> program_table = {{
    {Command::peak, "peak", true},
    // The Guinier program that runs in its own window, given the curve's path.
    {Command::guinfit, "guinfitpanel", true},
    // The outside angular-axis file maker, started without arguments.
    {Command::axis, "makeaxis", false},
}};

const DeskProgram* program_of(Command command) {
  for (const DeskProgram& program : program_table)
    if (program.command == command) return &program;
  return nullptr;
}

std::size_t vector_length(const std::vector<std::string>& argv) {
  std::size_t length = 0;
  for (const std::string& word : argv) length += word.size() + 1;
  return length;
}

}  // namespace

const std::vector<DeskMenu>& desk_menu_bar() {
  static const std::vector<DeskMenu> bar = make_menu_bar();
  return bar;
}

std::span<const DeskProgram> desk_programs() { return program_table; }

std::vector<std::string> program_vector(DeskCommand command, const DeskState& state,
                                        const std::string& desk_directory) {
  const DeskProgram* program = program_of(command);
  if (!program) return {};
  std::string directory = desk_directory;
  if (!directory.empty() && directory.back() != '/') directory += '/';
  std::vector<std::string> argv{directory + std::string(program->executable)};
  if (program->takes_row_path) {
    if (const std::optional<int> row = current_data_row(state, RowKey::path))
      argv.emplace_back(significant_part(state.row(*row).path));
  }
  return argv;
}

AnsweringRunner answering_suite_runner(const std::string& command_name) {
  return [command_name](std::vector<std::string> words, const std::string& input, std::string& output) {
    words.front() = std::filesystem::path(words.front()).filename().string();
    output.clear();
    std::string reason;
    start_suite_program(std::move(words), command_name, input, reason, &output);
    std::cout << output << std::flush;
    return reason;
  };
}

void start_program(DeskCommand command, DeskState& state, DeskWindows& windows,
                   const std::string& desk_directory, const ProgramRunner& runner) {
  const DeskProgram* program = program_of(command);
  if (!program) return;
  const std::vector<std::string> argv = program_vector(command, state, desk_directory);
  if (vector_length(argv) > longest_command_line) {
    windows.write_text(command_unit,
                       std::string(command_too_long_text) + std::string(program->executable) + "\n");
    return;
  }
  windows.note("start " + argv.front());
  const std::string reason = runner(argv, "/dev/null");
  if (!reason.empty()) {
    windows.write_text(command_unit, std::string(cannot_start_prefix) + reason + "\n");
  }
  if (program->takes_row_path) windows.activate_window(graphics_unit);
}

std::string_view command_title(DeskCommand command) {
  for (const DeskMenu& menu : desk_menu_bar())
    if (menu.top.command == command) return menu.title;
  return {};
}

void run_command(DeskRun& run, DeskWindows& windows, const DeskMenuItem& item) {
  // A command computes from the rows as the open data dialog shows them, typed values that no
  // button has read yet included.
  if (item.command != Command::none && item.command != Command::standard_action) {
    read_back_dialog(run.state, windows);
    hold_row_inputs(run.state);
  }
  switch (item.command) {
    case Command::none:
    case Command::standard_action: return;
    case Command::exit:
      // The original ended through the run time's abort ("abort: End", status 1); the desk
      // ends normally, as closing its frame does.
      windows.end_program(0);
      return;
    case Command::peak:
    case Command::guinfit:
    case Command::axis:
      start_program(item.command, run.state, windows, run.state.desk_directory, run.state.runner);
      return;
    case Command::tools: saxsanalysis(run.state, windows); return;
    case Command::factorview: factorview(run.state, windows); return;
    case Command::save_data: saveall(run.state, windows); return;
    case Command::help_topic:
      show_help_topic(windows, run.screen, run.help_path, item.help_key);
      return;
    case Command::quit_help: hquit(windows); return;
    default:
      if (run_tool_command(item.command, run.state, windows)) return;
      windows.note(std::string(not_yet_prefix) + std::string(command_title(item.command)));
      return;
  }
}

void run_desk(DeskRun& run, DeskWindows& windows) {
  run.screen = winsize11(windows);
  windows.open_plot();
  wininfor(windows);
  windows.activate_window(graphics_unit);
  for (;;) run.state.last_key = windows.wait_key(graphics_unit);
}

}  // namespace pelmo::curvedesk
