// framered: reduction of raw detector frames at the terminal.
#include "framered.hpp"            // for framered_body, program_word
#include "sys/program_frame.hpp"   // for run_program

int main() {
  int status = 0;
  const int frame_status = pelmo::run_program(pelmo::framered::program_word,
                                              [&] { status = pelmo::framered::framered_body(); });
  return frame_status != 0 ? frame_status : status;
}
