// Captures what a call writes on the console output, for checking message lines byte by byte,
// and runs a program's run on given console answers as the program frame would.
#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "sys/program_frame.hpp"  // for exit_status_of
#include "sys/units.hpp"

namespace pelmo::testing {

// Runs f with the console output redirected; returns the text written.
template <class F>
std::string console_text_of(F&& f) {
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    f();
  }
  return out.str();
}

// What a run on console answers leaves: the exit status the program frame gives it and the
// text written on the screen.
struct ConsoleRun {
  int status = -1;
  std::string screen;
};

// Runs body with the answers as the console input, the screen captured, and a fatal stop or
// the end of the answers turned into the exit status as the program frame does.
inline ConsoleRun run_with_answers(const std::string& answers, const std::function<void()>& body) {
  std::istringstream in(answers);
  std::ostringstream out;
  ConsoleRun run;
  {
    ConsoleRedirect redirect(in, out);
    run.status = exit_status_of(body);
  }
  run.screen = out.str();
  return run;
}

}  // namespace pelmo::testing
