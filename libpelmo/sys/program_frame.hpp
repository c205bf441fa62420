// The frame every main routine of the suite runs in: fill the system block, set the help-file
// path, run the program body, and turn the way it ended into the exit status (0 for a normal
// end and for end of input at a question, 1 for a fatal stop, whose text is printed, for an
// allocation that could not be met and for standard output that could not be written).
#pragma once

#include <functional>
#include <string_view>

#include "sys/exhausted_memory.hpp"  // for out_of_memory_text

namespace pelmo {

// Fills the system block, sets the help file of the program word and runs the body; returns
// the exit status for main. A program whose own stop for exhausted memory reads otherwise
// names its text.
int run_program(std::string_view program_word, const std::function<void()>& body,
                std::string_view out_of_memory_message = out_of_memory_text);

// Runs a body and maps its end to an exit status, without touching the system block: an
// allocation that cannot be met (std::bad_alloc, or std::length_error from a size past what a
// container can hold) prints the out-of-memory text on the console, status 1; console output
// that could not be written whole gives one line on the console's error stream, status 1.
int exit_status_of(const std::function<void()>& body,
                   std::string_view out_of_memory_message = out_of_memory_text);

// Starts the command window of a window program; does nothing in the console builds.
void stapro();
// Ends a window program after its closing prompt; does nothing in the console builds.
void endpro();
// Writes the date and time stamp in a graphics window; does nothing in the console builds.
void stamp();

}  // namespace pelmo
