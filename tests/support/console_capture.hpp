// Captures what a call writes on the console output, for checking message lines byte by byte.
#pragma once

#include <sstream>
#include <string>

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

}  // namespace pelmo::testing
