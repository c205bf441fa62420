// The real question i05askr on console answers: the shown default, an empty answer that keeps
// the value at full precision, an answer that is not a number asked again, and the suite's
// real syntax in an answer.
#include "sys/prompt_questions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.hpp"
#include "sys/sysinf.hpp"

namespace pelmo {
namespace {

TEST(I05askr, DefaultsAndAnswers) {
  struct Row {
    const char* what;
    std::string answers;
    double expected;
  };
  const Row rows[] = {
      {"an empty answer keeps the value at full precision", "\n", 1.0 / 3.0},
      {"a number replaces it", "2.5\n", 2.5},
      {"only the first word counts", "7, 8\n", 7.0},
      {"the suite's exponent without E", "1.5-3\n", 1.5e-3},
      {"a word that is not a number asks again", "x\n 4\n", 4.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fill_sysinf();  // the prompt's screen width
    double real = 1.0 / 3.0;
    const testing::ConsoleRun run =
        testing::run_with_answers(row.answers, [&] { i05askr("Step?", real, 4, "!#~", 60); });
    EXPECT_EQ(real, row.expected);
    EXPECT_EQ(run.status, 0);
    // Four digits: three decimals of the value.
    EXPECT_NE(run.screen.find("< 0.333 >"), std::string::npos) << run.screen;
  }
}

TEST(I05askr, EndOfInputEndsTheProgramNormally) {
  fill_sysinf();
  double real = 2.0;
  const testing::ConsoleRun run =
      testing::run_with_answers("", [&] { i05askr("Step?", real, 4, "!#~", 60); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(real, 2.0);
}

}  // namespace
}  // namespace pelmo
