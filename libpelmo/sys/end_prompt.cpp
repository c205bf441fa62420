// endprompt on the console, or on the command window of a window build.
#include "sys/end_prompt.hpp"

#include <ostream>
#include <string>

#include "sys/format.hpp"           // for write_list_directed
#include "sys/units.hpp"            // for read_line, console units, console_out
#include "sys/window_services.hpp"  // for window_services

namespace pelmo {

void endprompt() {
  write_list_directed(console_output_unit, {end_prompt_text});
  if (WindowServices* services = window_services()) {
    // The command window comes to the front with the keyboard and takes the one key.
    console_out().flush();
    services->activate_window(console_output_unit);
    services->wait_key(console_output_unit);
    return;
  }
  std::string line;
  read_line(console_input_unit, line);  // the key itself is not used; end of input goes on
}

}  // namespace pelmo
