// Abbreviation look-up, the processor-time timers, the integer caption line and the joined
// command line: the small services shared by the optimisation package and bodymix.
#include "sys/keyword_match.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/captions.hpp"      // for r02ntoc
#include "sys/command_line.hpp"  // for set_command_arguments, s_cmdjoin
#include "sys/cpu_timers.hpp"    // for z02ecpu

namespace pelmo {
namespace {

TEST(KeywordMatch, AbbreviationsOfATable) {
  const std::vector<std::string> table = {"LOAD", "LIST", "REPORT", "RESET", "RUN", "RE"};
  struct Case {
    std::string word;
    int count;
    int result;
    std::string word_after;
  };
  const std::vector<Case> cases = {
      {"lo      ", 6, kwmatch_unique, "LOAD    "},  // one match, replaced at the word's width
      {"L", 6, kwmatch_ambiguous, "L"},            // LOAD and LIST
      {"rep", 6, kwmatch_unique, "REPORT"},
      {"re", 6, kwmatch_unique, "RE"},   // the exact word wins over REPORT and RESET
      {"re", 5, kwmatch_ambiguous, "re"},  // without it in the counted part: several
      {"X", 6, kwmatch_none, "X"},
      {"   ", 6, kwmatch_none, "   "},
  };
  for (const Case& c : cases) {
    std::string word = c.word;
    int result = -1, length = -1;
    r02kwmatch(word, table, c.count, result, length);
    EXPECT_EQ(result, c.result) << c.word;
    EXPECT_EQ(word, c.word_after) << c.word;
    EXPECT_EQ(length, static_cast<int>(c.word_after.find_last_not_of(' ') + 1)) << c.word;
  }
}

TEST(CpuTimers, StartReadRestartAndRange) {
  EXPECT_EQ(z02ecpu(0), 0.0);  // restarts timer 1
  volatile double sink = 0;
  for (int i = 0; i < 20000000; ++i) sink = sink + i * 1e-9;
  const double first = z02ecpu(1);
  EXPECT_GT(first, 0.0);
  EXPECT_LT(first, 30.0);
  EXPECT_EQ(z02ecpu(42), 0.0);  // not running yet: started
  EXPECT_GE(z02ecpu(42), 0.0);
  EXPECT_EQ(z02ecpu(-42), 0.0);
  EXPECT_EQ(testing::console_text_of([] { EXPECT_EQ(z02ecpu(100), 0.0); }),
            " Z02ECPU --E- Timer number exceeds 99.\n");
  EXPECT_EQ(testing::console_text_of([] { EXPECT_EQ(z02ecpu(-100), 0.0); }),
            " Z02ECPU --E- Timer number exceeds 99.\n");
}

TEST(IntegerCaption, FillUpToTheColumn) {
  const std::string screen = testing::console_text_of([] { r02ntoc(6, "Number of points", 42, 30, '.'); });
  EXPECT_EQ(screen, " Number of points ......... : 42\n");
}

TEST(CommandJoin, ArgumentsJoinedWithQuotes) {
  const char* const with_arguments[] = {"bodymix", "cmd=run.txt", "two words", "a,b"};
  set_command_arguments(4, with_arguments);
  std::string line(80, ' ');
  const int length = s_cmdjoin(line);
  EXPECT_EQ(line.substr(0, length), "cmd=run.txt \"two words\" \"a,b\"");
  EXPECT_EQ(line.size(), 80u);
  set_command_arguments(1, with_arguments);
  EXPECT_EQ(s_cmdjoin(line), 0);
  EXPECT_EQ(line, std::string(80, ' '));
}

}  // namespace
}  // namespace pelmo
