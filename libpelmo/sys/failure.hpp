// The two ways a run of a program ends early: a fatal stop (Failure, exit status 1, its text
// printed) and end of standard input at a question (InputEnded, exit status 0, no text).
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace pelmo {

// A fatal stop. what() is printed as it stands (a line, or lines joined by '\n') on the console
// output before the program exits with status 1; an empty text prints nothing.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

// End of input at a question: the program ends with status 0 and prints nothing more.
class InputEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "end of input"; }
};

// Joins its arguments into one text and throws it as a Failure.
template <class... Args>
[[noreturn]] void fail(Args&&... args) {
  std::ostringstream text;
  (text << ... << std::forward<Args>(args));
  throw Failure(text.str());
}

}  // namespace pelmo
