// The fatal stop and the assertion of fastshape: one line " place: text" on the console and the
// end of the run with exit status 1 (thrown as a pelmo::Failure that main prints once).
#pragma once

#include <string>
#include <string_view>

#include "sys/failure.hpp"  // for Failure

namespace pelmo::fastshape {

// A stop that ends the process with its own exit status (the model's atom lookup uses 110).
class StatusStop : public Failure {
 public:
  StatusStop(const std::string& text, int status) : Failure(text), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The stop line: one blank, the place without trailing blanks, ": " and the text likewise.
std::string die_line(std::string_view place, std::string_view text);
// Stops the run with the line " place: text" (exit status 1).
[[noreturn]] void util_die(std::string_view place, std::string_view text);
// Stops the run with the line " text" (exit status 1).
[[noreturn]] void util_die_message(std::string_view text);
// Nothing when the condition holds; else stops with "assertation failure" and the text, or
// with "assertation failure" alone when the text is empty.
void util_assert(bool condition, std::string_view text = {});

// The text without its trailing blanks.
std::string_view trim_trailing(std::string_view text);
// The text without its leading blanks.
std::string_view trim_leading(std::string_view text);
// The text cut or blank-padded to the width.
std::string padded(std::string_view text, std::size_t width);

}  // namespace pelmo::fastshape
