// The end prompt of the programs built on the optimisation package: the console run waits for
// one line before it ends, and an unattended run (end of input) goes straight on; a window
// build waits for one key in its command window.
#pragma once

#include <string_view>

namespace pelmo {

// The end prompt's text, written list-directed.
inline constexpr std::string_view end_prompt_text = " Press CR to terminate the program";

// Writes the end prompt on the console and reads one line from the console input (the end of
// the input ends the wait like the key does); with window services, brings the command window
// to the front and waits for one key there.
void endprompt();

}  // namespace pelmo
