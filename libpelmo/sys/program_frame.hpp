// The frame every main routine of the suite runs in: fill the system block, set the help-file
// path, run the program body, and turn the way it ended into the exit status (0 for a normal
// end and for end of input at a question, 1 for a fatal stop, whose text is printed).
#pragma once

#include <functional>
#include <string_view>

namespace pelmo {

// Fills the system block, sets the help file of the program word and runs the body; returns
// the exit status for main.
int run_program(std::string_view program_word, const std::function<void()>& body);

// Runs a body and maps its end to an exit status, without touching the system block.
int exit_status_of(const std::function<void()>& body);

// Starts the command window of a window program; does nothing in the console builds.
void stapro();
// Ends a window program after its closing prompt; does nothing in the console builds.
void endpro();
// Writes the date and time stamp in a graphics window; does nothing in the console builds.
void stamp();

}  // namespace pelmo
