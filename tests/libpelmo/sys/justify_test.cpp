// r02just's cases: both modes over a range, the range's edges, and the three refusals with
// their messages; and endprompt's line, which goes on at the end of the input.
#include "sys/justify.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.hpp"
#include "sys/end_prompt.hpp"

namespace pelmo {
namespace {

TEST(Justify, ModesRangesAndRefusals) {
  struct Case {
    std::string text;
    int first, last;
    std::string mode;
    std::string result;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"  ab  ", 1, 6, "R", "    ab", 0, ""},
      {"  ab  ", 1, 6, "l", "ab    ", 0, ""},
      {"x ab yz", 2, 5, "r", "x  abyz", 0, ""},   // only positions 2..5 move
      {"x ab yz", 2, 5, "L", "xab  yz", 0, ""},
      {"x    yz", 2, 5, "R", "x    yz", 0, ""},   // a blank range stays
      {"  ab  ", 3, 3, "X", "  ab  ", 0, ""},     // first = last: nothing, not even the mode
      {"      ", 1, 6, "R", "      ", -1, "  R02JUST --E- No string specified.\n"},
      {"  ab  ", 0, 6, "R", "  ab  ", -2, " R02JUST --E- Wrong substring offsets: (0:6)\n"},
      {"  ab  ", 2, 7, "R", "  ab  ", -2, " R02JUST --E- Wrong substring offsets: (2:7)\n"},
      {"  ab  ", 5, 2, "R", "  ab  ", -2, " R02JUST --E- Wrong substring offsets: (5:2)\n"},
      {"  ab  ", 1, 6, "X", "  ab  ", -3,
       " R02JUST --E- Wrong justification mode \"X\", must be L or R.\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int status = 99;
    const std::string message =
        testing::console_text_of([&] { r02just(text, c.first, c.last, c.mode, status); });
    EXPECT_EQ(text, c.result) << c.text << " " << c.first << ":" << c.last << c.mode;
    EXPECT_EQ(status, c.status) << c.text << " " << c.first << ":" << c.last << c.mode;
    EXPECT_EQ(message, c.message);
  }
}

TEST(EndPrompt, OneLineOrTheEndOfInput) {
  for (const std::string input : {"\n", ""}) {
    const testing::ConsoleRun run = testing::run_with_answers(input, [] { endprompt(); });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screen, "  Press CR to terminate the program\n");
  }
}

}  // namespace
}  // namespace pelmo
