// The program frame: the system block, the help file and the exit status of a run. The window
// entries (stapro, endpro, stamp) live with the window frame and the window plot back end.
#include "sys/program_frame.hpp"

#include <exception>
#include <ostream>

#include "sys/failure.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo {

int exit_status_of(const std::function<void()>& body) {
  int status = 0;
  try {
    body();
    // Units still connected close as at a normal end; a result or log that cannot be
    // written whole fails the run here.
    close_all_units();
  } catch (const InputEnded&) {
    status = 0;
  } catch (const Failure& failure) {
    std::string_view text = failure.what();
    if (!text.empty()) write_line(console_output_unit, text);
    status = 1;
  }
  // After an early end, a result the run had not finished goes, temporary and all.
  discard_open_units();
  console_out().flush();
  return status;
}

int run_program(std::string_view program_word, const std::function<void()>& body) {
  fill_sysinf();
  set_help_file(program_word);
  return exit_status_of(body);
}

}  // namespace pelmo
