// framered's dialogue routines on typed replies: the two-number question's reply forms, the
// yes/no reply, and the header name of one set or of a series.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dialogue_routines.hpp"
#include "sys/units.hpp"  // for ConsoleRedirect

namespace {

using pelmo::framered::askyes;
using pelmo::framered::FileSeries;
using pelmo::framered::getfn;
using pelmo::framered::ilen;
using pelmo::framered::intwo;
using pelmo::framered::qfrm;

// The streams stand before the redirect because members are built in order of declaration and the
// redirect is given both. It is also destroyed first, while they still exist.
struct Typed {
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect;
  explicit Typed(const std::string& replies) : in(replies), redirect(in, out) {}
};

TEST(Intwo, ReplyFormsSetOneOrBothNumbers) {
  struct Case {
    const char* reply;
    int first, second;
  };
  // Defaults 1 and 1024; expected values from the reply rules of the two-number question.
  const Case cases[] = {
      {"\n", 1, 1024},        {"12\n", 12, 1024},   {"12,30\n", 12, 30},
      {"12 30\n", 12, 30},    {",30\n", 1, 30},     {"12  30\n", 12, 1024},
      {" 30\n", 1, 30},       {"12,\n", 12, 1024},  {"x\n7 8\n", 7, 8},
  };
  // An empty field keeps its default: " 30" leaves the first number at 1, and the second blank of
  // "12  30" ends an empty second field, so 1024 stays. In the last case the refused "x" uses up
  // one reply and "7 8" answers the repeated question.
  for (const Case& c : cases) {
    Typed t(c.reply);
    int a = 1, b = 1024;
    ASSERT_TRUE(intwo("First and last channels to process", a, b)) << c.reply;
    EXPECT_EQ(a, c.first) << c.reply;
    EXPECT_EQ(b, c.second) << c.reply;
  }
}

TEST(Intwo, TheQuestionLayoutAndAConversionError) {
  // The 1 before the "x" must not survive: the repeated question still shows 1 and 1024.
  Typed t("1 x\n5 5\n");
  int a = 1, b = 1024;
  ASSERT_TRUE(intwo("First and last channels to process", a, b));
  EXPECT_EQ(t.out.str(),
            " First and last channels to process  <         1       1024 >:"
            " Input conversion error --- please type again.\n"
            " First and last channels to process  <         1       1024 >:");
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5);
  // With no reply left the function returns false instead of asking for ever.
  Typed ended("");
  EXPECT_FALSE(intwo("q", a, b));
}

TEST(Askyes, RepliesAndTheEndOfInput) {
  struct Case {
    const char* replies;
    bool answer, ended;
    const char* screen;
  };
  // A leading blank makes " n" an invalid reply, which costs the error text and a bell before "N"
  // is read. The end of input counts as yes.
  const Case cases[] = {
      {"\n", true, false, ""},
      {"n\n", false, false, ""},
      {"Yes\n", true, false, ""},
      {" n\nN\n", false, false, " Error: Reply Y or N, Please re-enter\n \a\n"},
      {"", true, true, ""},
  };
  for (const Case& c : cases) {
    Typed t(c.replies);
    bool answer = false, ended = false;
    askyes(6, answer, ended);
    EXPECT_EQ(answer, c.answer) << c.replies;
    EXPECT_EQ(ended, c.ended) << c.replies;
    EXPECT_EQ(t.out.str(), c.screen) << c.replies;
  }
}

TEST(Getfn, OneSetASeriesAndTheirEdges) {
  {
    // Only the thousands count: 01234 becomes 01000.
    Typed t("A01234.S01\n");
    const FileSeries s = getfn(6);
    EXPECT_FALSE(s.none);
    EXPECT_EQ(s.name.substr(0, 10), "A01000.S01");
    EXPECT_EQ(s.first, 1000);
    EXPECT_EQ(s.last, 1000);
    EXPECT_EQ(s.count, 1);
  }
  {
    // The second line gives the last number and the step: (5000 - 1000) / 1000 + 1 = 5 sets.
    // name_of counts from 1.
    Typed t("A01000.S01/\n      5000      1000\n");
    const FileSeries s = getfn(6);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.name_of(1).substr(0, 10), "A01000.S01");
    EXPECT_EQ(s.name_of(5).substr(0, 10), "A05000.S01");
  }
  {
    // The step is typed as positive; for a falling series its sign is turned.
    Typed t("A05000.S01/\n      1000      1000\n");
    const FileSeries s = getfn(6);
    EXPECT_EQ(s.increment, -1000);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.name_of(5).substr(0, 10), "A01000.S01");
  }
  {
    Typed t("A0100.S01\nA01000.S01\n");
    const FileSeries s = getfn(6);
    EXPECT_EQ(s.count, 1);
    EXPECT_NE(t.out.str().find("  **** ERROR **** wrong number of characters\n"),
              std::string::npos);
  }
  // The last reply announces a series, but the input ends before its range.
  for (const char* replies : {"", "\n", "A01000.S01/\n"}) {
    Typed t(replies);
    EXPECT_TRUE(getfn(6).none) << replies;
  }
}

TEST(Lengths, QfrmAndIlen) {
  // Trailing blanks are not counted, the series slash is.
  EXPECT_EQ(qfrm("A01000.S01   ", 13), 10);
  EXPECT_EQ(qfrm("A01000.S01/  ", 13), 11);
  EXPECT_EQ(qfrm("             ", 13), 0);
  EXPECT_EQ(ilen("ab  "), 2);
  EXPECT_EQ(ilen(""), 0);
}

}  // namespace
