// endprompt on the console.
#include "sys/end_prompt.hpp"

#include <string>

#include "sys/format.hpp"  // for write_list_directed
#include "sys/units.hpp"   // for read_line, console units

namespace pelmo {

void endprompt() {
  write_list_directed(console_output_unit, {end_prompt_text});
  std::string line;
  read_line(console_input_unit, line);  // the key itself is not used; end of input goes on
}

}  // namespace pelmo
