// curvedesk: the curve processing desk, a window program driven by its menu bar.
#include <string>

#include "desk_help.hpp"
#include "desk_menus.hpp"
#include "desk_window.hpp"
#include "suite/window_program.hpp"
#include "sys/shell.hpp"            // for run_program_vector_input
#include "sys/window_services.hpp"  // for suite_directory, mapped_path

int main(int argc, char** argv) {
  using namespace pelmo::curvedesk;
  DeskRun run;
  run.state.desk_directory = pelmo::suite_directory();
  run.state.runner = [](const std::vector<std::string>& words, const std::string& input) {
    std::string reason;
    pelmo::run_program_vector_input(words, input, reason);
    return reason;
  };
  LayerDeskWindows windows;
  return pelmo::window_main(
      argc, argv,
      [&]() -> int {
        run.help_path = pelmo::mapped_path(help_file_name);
        run_desk(run, windows);
      },
      [&] { return initialsettings(run, windows); });
}
