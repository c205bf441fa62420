// modelbench: the model bench, a window program that places bodies by hand with its keys and
// menus.
#include <optional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "bench_menus.hpp"           // for initialsettings
#include "bench_panels.hpp"          // for group_from_list
#include "panels.hpp"                // for hotkeyspanel, infopanel
#include "startup.hpp"               // for modelbench
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments

int main(int argc, char** argv) {
  using namespace pelmo::modelbench;
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The bench is made with the menu bar, when the window services exist; the main routine
  // then runs on it.
  std::optional<Bench> bench;
  return pelmo::window_main(
      argc, argv,
      [&] {
        pelmo::WindowServices& services = bench->graphics.services();
        LoopHooks hooks;
        hooks.hotkeys_panel = [&] { hotkeyspanel(*bench); };
        hooks.group_from_list = [&] { group_from_list(bench->scene); };
        hooks.info_panel = [&] {
          double alpha = 0, beta = 0, gamma = 0;
          infopanel(*bench, alpha, beta, gamma);
        };
        return modelbench(*bench, arguments, [&] { return services.wait_key(model_unit); }, hooks);
      },
      [&] {
        bench.emplace(*pelmo::window_services());
        return initialsettings(*bench);
      });
}
