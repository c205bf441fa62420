// fastshape's dialogue: the question layout (wrapping at 70 columns, dots to the colon in
// column 72), answer cleaning, defaults and the parsers of each value type.
#include <gtest/gtest.h>

#include "scratch_path.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/failure.hpp"
#include "sys/units.hpp"
#include "util_dialogue.hpp"
#include "util_die.hpp"

namespace pelmo::fastshape {
namespace {

TEST(FastshapePrompt, ShortQuestionIsPaddedToTheColonInColumn72) {
  const std::string text = prompt_text("Initial random seed? (default: 1234)");
  // 36 characters, a blank, 33 dots, a blank, ": ".
  EXPECT_EQ(text, "Initial random seed? (default: 1234) " + std::string(33, '.') + " : ");
  // The search starts at 40 to pass over the colon inside "(default:", which stands at index 29.
  // Index 71 counts from zero: 36 characters, a blank and 33 dots make 70, then one more blank.
  EXPECT_EQ(text.find(':', 40), 71u);
}

TEST(FastshapePrompt, LongQuestionBreaksAfterTheLastBlankInTheWindow) {
  const std::string question =
      "Maximum number of successes per temperature step before temperature is decreased? "
      "[1-?] (default: 2000)";
  const std::string text = prompt_text(question);
  const auto newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  // The kept part is 68 characters long with its blank. "is" would still end in column 70, but the
  // blank after it would stand in column 71, so the break falls one word earlier.
  const std::string first = text.substr(0, newline);
  // The broken line keeps its blank at the end and ends at or before column 70.
  EXPECT_EQ(first, "Maximum number of successes per temperature step before temperature ");
  const std::string last = text.substr(newline + 1);
  // Only the last line gets dots, counted from its own length: 35 characters, a blank and 34 dots
  // again make 70, which keeps the colon in column 72.
  EXPECT_EQ(last, "is decreased? [1-?] (default: 2000) " + std::string(34, '.') + " : ");

  // A word longer than the window makes a longer line.
  const std::string word(80, 'x');
  // With no blank inside the window, the break waits for the first blank after the word; the word
  // itself is never split.
  const std::string long_word = prompt_text(word + " end");
  EXPECT_EQ(long_word.substr(0, long_word.find('\n')), word + " ");
  // A last line of 69 characters or more gets no dots.
  const std::string full(69, 'y');
  // 69 characters and a blank already fill the 70 columns, so the dot count is zero and the colon
  // moves up to column 71.
  EXPECT_EQ(prompt_text(full), full + " : ");
}

TEST(FastshapeAnswers, CommentsTabsAndDefaults) {
  struct row {
    const char* line;
    const char* expected;
  };
  // Leading blanks and tabs go, and the text is cut at the first ! or #, whichever comes earlier.
  // Blanks before the mark stay, as in "slow  ". The default steps in when nothing is left after
  // the cut, so a line holding only a comment counts as an empty answer.
  const row rows[] = {
      {"  fast", "fast"},
      {"\tslow  ! the long preset", "slow  "},
      {"0.5 # half the curve", "0.5 "},
      {"! only a comment", "default"},
      {"#", "default"},
      {"", "default"},
      {"a!b#c", "a"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(clean_answer(r.line, 255, "default"), r.expected) << r.line;
  }
  EXPECT_EQ(clean_answer("", 255, std::nullopt), "");
  // The second argument caps the length of the answer: three of the six characters remain.
  EXPECT_EQ(clean_answer("abcdef", 3, std::nullopt), "abc");
}

TEST(FastshapeAnswers, QuestionsShowTheirDefaultsAndEndOfInputStops) {
  // Four line ends answer the four questions below with their defaults, so the fifth question
  // meets the end of the input.
  std::istringstream in("\n\n\n\n");
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  // An empty answer returns the default as the text shown on the screen, not as the number, so the
  // caller parses a value already rounded to three digits.
  EXPECT_EQ(ask_real("Temperature schedule factor? [0.0-1.0)", 0.95), "0.950");
  EXPECT_EQ(ask_real("Proportion?", 1.0), "1.00");
  EXPECT_EQ(ask_real("Looseness?", 0.001), "0.100E-02");
  EXPECT_EQ(ask_integer("Initial random seed?", 42), "42");
  const std::string screen = out.str();
  EXPECT_NE(screen.find("Temperature schedule factor? [0.0-1.0) (default: 0.950) ...."),
            std::string::npos);
  EXPECT_NE(screen.find("Looseness? (default: 0.100E-02) "), std::string::npos);
  // The end of the input at a question is an input error of this dialogue, not a quiet end.
  try {
    ask_plain("Name of the pdis file?");
    ADD_FAILURE() << "the end of the input was taken for an answer";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), " I05RSL ---E- End of file on the standard input");
  }
}

TEST(FastshapeAnswers, RealTextsHaveThreeSignificantDigits) {
  struct row {
    double value;
    const char* expected;
  };
  // Values from 0.95 to 125 print in plain form with the point moving to keep three digits; 0.001
  // and 12345 switch to an exponent with a mantissa below one. Rounding can carry into the next
  // power: 9.999999747378752e-06 becomes 0.100E-04.
  const row rows[] = {{0.95, "0.950"},       {1.0, "1.00"},        {12.5, "12.5"},
                      {125.0, "125."},       {0.001, "0.100E-02"}, {12345.0, "0.123E+05"},
                      {9.999999747378752e-06, "0.100E-04"}, {-2.5, "-2.50"}};
  for (const auto& r : rows) EXPECT_EQ(real_text3(r.value, 10), r.expected) << r.value;
}

TEST(FastshapeAnswers, RefusedValueIsShownAsTheNextDefault) {
  // The caller's loop: the field is its own default, and a refused value is stored.
  std::istringstream in("-5\n\n7\n");
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  int seed = 17;
  // The three input lines serve three rounds: -5 breaks the lower bound of 0, the empty line
  // repeats -5, and 7 ends the loop.
  int refused = 0;
  while (!parse_integer(ask_integer("Initial random seed?", seed), seed, 0)) ++refused;
  // -5 is refused and shown as the next default, which the empty answer takes and is refused.
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(seed, 7);
  const std::string screen = out.str();
  EXPECT_NE(screen.find("Initial random seed? (default: 17) "), std::string::npos);
  const auto second = screen.find("Initial random seed? (default: -5) ");
  ASSERT_NE(second, std::string::npos);
  // Searching from second + 1 demands another showing of -5, one for each question asked after the
  // first refusal.
  EXPECT_NE(screen.find("Initial random seed? (default: -5) ", second + 1), std::string::npos);
}

TEST(FastshapeParsers, ChoiceWordsInAnyCase) {
  weighting_function w = weighting_none;
  EXPECT_TRUE(parse_weighting("E", w));
  EXPECT_TRUE(w == weighting_emphasised_porod);
  EXPECT_TRUE(parse_weighting("p", w));
  EXPECT_TRUE(w == weighting_porod);
  EXPECT_TRUE(parse_weighting("Emphasised Porod", w));
  EXPECT_TRUE(w == weighting_emphasised_porod);
  // Either the single letter or the full name is taken, but not a part such as "emph", and a
  // refused word leaves the earlier choice in place.
  EXPECT_FALSE(parse_weighting("emph", w));
  EXPECT_TRUE(w == weighting_emphasised_porod);

  bool flag = false;
  for (const char* yes : {"y", "ye", "YES", "t", "true"}) {
    // The flag starts at the opposite value each time, so a parser that returned true without
    // storing anything would fail.
    flag = false;
    EXPECT_TRUE(parse_yes_no(yes, flag) && flag) << yes;
  }
  for (const char* no : {"n", "No", "f", "FALSE"}) {
    flag = true;
    EXPECT_TRUE(parse_yes_no(no, flag) && !flag) << no;
  }
  EXPECT_FALSE(parse_yes_no("maybe", flag));

  angular_unit unit = unit_undefined;
  EXPECT_TRUE(parse_unit("NANOMETER", unit) && unit == unit_nanometer);
  // "u" is an accepted answer that selects the undefined unit, which differs from a refusal; the
  // field held nanometer just before, so the change is visible.
  EXPECT_TRUE(parse_unit("u", unit) && unit == unit_undefined);
  EXPECT_FALSE(parse_unit("nm", unit));
  configuration_mode mode = mode_interactive;
  EXPECT_TRUE(parse_mode("Slow", mode) && mode == mode_slow);
  EXPECT_FALSE(parse_mode("quick", mode));
  anisometry shape = anisometry_unknown;
  EXPECT_TRUE(parse_anisometry("o", shape) && shape == anisometry_oblate);
  symmetry group = symmetry_make(1, 1);
  EXPECT_TRUE(parse_symmetry("P222", group) && group == symmetry_make(2, 2));
  EXPECT_TRUE(parse_symmetry("p5", group) && group == symmetry_make(5, 1));
  EXPECT_FALSE(parse_symmetry("p20", group));
  // The refused p20 leaves the group from p5, whereas the number parsers store a readable value
  // even when they refuse it.
  EXPECT_TRUE(group == symmetry_make(5, 1));
}

TEST(FastshapeParsers, NumbersReadTheWholeFirstWordAndKeepRefusedValues) {
  struct row {
    const char* answer;
    bool accepted;
    double value;
  };
  const row reals[] = {
      {"1.23456789e-5", true, 1.23456789e-5},  // longer than ten characters
      {"5", false, 5.0},  // no point needed; above the bound
      {"5E-1", true, 0.5},
      {"0.5 the rest", true, 0.5},
      {"1.5", false, 1.5},  // above the bound, stored anyway
      {"abc", false, 0.25},
      {"", false, 0.25},
  };
  for (const auto& r : reals) {
    // 0.25 marks an untouched field: the rows "abc" and "" expect it back because there was no
    // number to store, while 5 and 1.5 overwrite it despite being refused.
    double field = 0.25;
    EXPECT_EQ(parse_real(r.answer, field, 2.220446049250313e-16, 1.0), r.accepted) << r.answer;
    EXPECT_DOUBLE_EQ(field, r.value) << r.answer;
  }
  double zero = 1;
  // The tiny positive lower bound shuts out zero itself while still admitting small values such as
  // 1.23456789e-5.
  EXPECT_FALSE(parse_real("0", zero, 2.220446049250313e-16, 1.0));
  int knots = 7;
  EXPECT_TRUE(parse_integer("1234567890123", knots) == false);  // beyond 32 bits
  EXPECT_TRUE(parse_integer("  32", knots, 1));
  EXPECT_EQ(knots, 32);
  EXPECT_FALSE(parse_integer("600", knots, 1, 500));
  // Storing the refused 600 is what lets a caller's loop show it as the next default.
  EXPECT_EQ(knots, 600);
  EXPECT_FALSE(parse_integer("2.5", knots));
  EXPECT_TRUE(parse_integer("-3", knots));
  EXPECT_EQ(knots, -3);
}

TEST(FastshapeParsers, FileMustBeAReadableFile) {
  namespace fs = std::filesystem;
  const fs::path dir = testing::scratch_path("dir");
  fs::create_directories(dir);
  const fs::path file = dir / "run.out";
  // The unnamed stream closes at the end of this statement, so the data is on disk before the
  // parser looks at the file.
  std::ofstream(file) << "data\n";
  std::string field;
  EXPECT_FALSE(parse_file(dir.string(), field));
  EXPECT_FALSE(parse_file((dir / "absent.out").string(), field));
  // A refused name is not stored, unlike a refused number.
  EXPECT_TRUE(field.empty());
  EXPECT_TRUE(parse_file(file.string(), field));
  // An accepted name is padded with blanks to 255 characters, so it has to be trimmed before it is
  // compared or used as a path.
  EXPECT_EQ(field.size(), 255u);
  EXPECT_EQ(trim_trailing(field), file.string());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pelmo::fastshape
