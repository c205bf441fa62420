// The program frame: the system block, the help file and the exit status of a run. The window
// entries (stapro, endpro, stamp) live with the window frame and the window plot back end.
#include "sys/program_frame.hpp"

#include <exception>
#include <ostream>

#include "sys/exhausted_memory.hpp"  // for ends_in_exhausted_memory
#include "sys/failure.hpp"
#include "sys/line_input.hpp"    // for refused_answer_reason
#include "sys/output_check.hpp"  // for output_written
#include "sys/run_scratch.hpp"   // for remove_run_scratch
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo {

int exit_status_of(const std::function<void()>& body, std::string_view out_of_memory_message) {
  int status = 0;
  note_refused_answer("");  // a run starts with no refused answer
  forget_unwritten_files();   // ... and with every file written
  try {
    // Units still connected close as at a normal end; a result or log that cannot be
    // written whole fails the run there.
    const auto run_and_close = [&body] {
      body();
      close_all_units();
      // A file the run could not write, although the program went on: never a success.
      stop_if_a_file_was_not_written();
    };
    if (ends_in_exhausted_memory(run_and_close)) {
      write_line(console_output_unit, out_of_memory_message);
      status = 1;
    }
  } catch (const InputEnded&) {
    status = 0;
    // The input ended at a question asked again because its answer was refused: the run did
    // not get what it needed, and the reason is the refusal's.
    if (const std::string& reason = refused_answer_reason(); !reason.empty()) {
      write_line(console_output_unit, reason);
      status = 1;
    }
    // The end of the input ends the run as a success, with its logs whole: a log that cannot
    // be written whole fails it all the same.
    try {
      close_log_units();
      stop_if_a_file_was_not_written();
    } catch (const Failure& failure) {
      write_line(console_output_unit, failure.what());
      status = 1;
    }
  } catch (const Failure& failure) {
    std::string_view text = failure.what();
    if (!text.empty()) write_line(console_output_unit, text);
    status = 1;
  }
  // After an early end, a result the run had not finished goes, temporary and all.
  discard_open_units();
  // The run's scratch files go at every end; none of them is a result.
  remove_run_scratch();
  if (!output_written(console_out(), "standard output", console_err())) status = 1;
  return status;
}

int run_program(std::string_view program_word, const std::function<void()>& body,
                std::string_view out_of_memory_message) {
  fill_sysinf();
  set_help_file(program_word);
  return exit_status_of(body, out_of_memory_message);
}

}  // namespace pelmo
