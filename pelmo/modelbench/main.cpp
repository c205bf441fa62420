// modelbench: the model bench, a window program that places bodies by hand with its keys.
#include <string>
#include <vector>

#include "bench.hpp"
#include "startup.hpp"               // for modelbench
#include "suite/window_program.hpp"  // for window_main
#include "sys/command_line.hpp"      // for set_command_arguments

int main(int argc, char** argv) {
  pelmo::set_command_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return pelmo::window_main(argc, argv, [&] {
    using namespace pelmo::modelbench;
    pelmo::WindowServices& services = *pelmo::window_services();
    Bench bench(services);
    return modelbench(bench, arguments, [&] { return services.wait_key(model_unit); });
  });
}
