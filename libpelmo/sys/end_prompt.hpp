// The end prompt of the console programs built on the optimisation package: the run waits for
// one line before it ends, and an unattended run (end of input) goes straight on.
#pragma once

#include <string_view>

namespace pelmo {

// The end prompt's text, written list-directed.
inline constexpr std::string_view end_prompt_text = " Press CR to terminate the program";

// Writes the end prompt on the console and reads one line from the console input; the end of
// the input ends the wait like the key does.
void endprompt();

}  // namespace pelmo
