// curvedesk: the curve processing desk, a window program driven by its menu bar.
#include <filesystem>
#include <string>
#include <vector>

#include "desk_help.hpp"
#include "desk_menus.hpp"
#include "desk_window.hpp"
#include "suite/window_program.hpp"
#include "sys/shell.hpp"            // for start_suite_program
#include "sys/window_services.hpp"  // for suite_directory, mapped_path

int main(int argc, char** argv) {
  using namespace pelmo::curvedesk;
  DeskRun run;
  run.state.desk_directory = pelmo::suite_directory();
  // A program of the vectors is started by the suite rule under its file name: from the suite
  // directory, else from beside the desk, else from PATH.
  const std::string command_name = argc > 0 ? argv[0] : "curvedesk";
  run.state.runner = [command_name](std::vector<std::string> words, const std::string& input) {
    words.front() = std::filesystem::path(words.front()).filename().string();
    std::string reason;
    pelmo::start_suite_program(std::move(words), command_name, input, reason);
    return reason;
  };
  run.state.answering_runner = answering_suite_runner(command_name);
  LayerDeskWindows windows;
  return pelmo::window_main(
      argc, argv,
      [&]() -> int {
        run.help_path = pelmo::mapped_path(help_file_name);
        run_desk(run, windows);
      },
      [&] { return initialsettings(run, windows); });
}
