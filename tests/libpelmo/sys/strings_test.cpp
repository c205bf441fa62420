// String utilities: lengths and blank rules, case modes, comparisons, set tests, scan ranges,
// enclosures and the editing routines, as case tables with the reason for each expectation.
#include "sys/strings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pelmo {
namespace {

// Positions count from 1, and 0 stands for no significant character. The length is the position of
// the last significant character, so it equals last in each row: "  ab c  " gives 6 although it
// holds 8 characters.
TEST(Strings, LengthsAndBlanks) {
  struct Row {
    std::string text;
    int length, first, last;
    const char* why;
  };
  // The NUL row needs the explicit count of 5, since a std::string built from the bare literal
  // would stop at the NUL and test "ab" alone.
  const Row rows[] = {
      {"", 0, 0, 0, "empty text"},
      {"     ", 0, 0, 0, "all blank: sigcha gives 0 and 0"},
      {std::string("\t  "), 0, 0, 0, "a TAB and blanks count as blank"},
      {std::string("ab\0\r\n", 5), 2, 1, 2, "NUL, CR and LF are blank"},
      {"  ab c  ", 6, 3, 6, "inner blank kept in the significant part"},
      {"x", 1, 1, 1, "one character"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(r02len(row.text), row.length) << row.why;
    EXPECT_EQ(lencs(row.text), row.length) << row.why;
    // The start value -7 is expected by no row, so a result left unwritten would show, above all
    // in the blank rows that expect 0.
    int first = -7, last = -7;
    sigcha(row.text, first, last);
    EXPECT_EQ(first, row.first) << row.why;
    EXPECT_EQ(last, row.last) << row.why;
  }
  // Every byte value is tried, so the blank set is pinned exactly: 0, 9 to 13 and 32. Codes from
  // 128 up, which turn negative where char is signed, must not count as blank.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_EQ(r02issp(c), code == 0 || code == 32 || (code >= 9 && code <= 13)) << code;
  }
  // Clearing overwrites with blanks and keeps the size: three characters stay three characters,
  // not an empty string.
  std::string text = "abc";
  r02clear(text);
  EXPECT_EQ(text, "   ");
}

// The text is changed in place and the return value is its significant length, not its size: "aB1z
// " holds five characters and returns 4, also in the modes that change nothing.
TEST(Strings, CaseModes) {
  struct Row {
    std::string text;
    int mode;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {"aB1z ", case_lower, "ab1z ", "-1 lowers"},
      {"aB1z ", case_upper, "AB1Z ", "1 raises"},
      {"aB1z ", case_swap, "Ab1Z ", "2 swaps"},
      {"aB1z ", 0, "aB1z ", "0 as is"},
      {"aB1z ", 3, "aB1z ", "3 is outside the table: unchanged"},
      {"\xe4\xc4", case_upper, "\xe4\xc4", "only ASCII letters change"},
  };
  for (const Row& row : rows) {
    std::string text = row.text;
    EXPECT_EQ(r02case(text, row.mode), r02len(row.text)) << row.why;
    EXPECT_EQ(text, row.expected) << row.why;
  }
}

TEST(Strings, UpcaseAndLocaseKeepQuotedParts) {
  // The target's own size limits the copy, so the caller must size it beforehand. The '#' filling
  // shows which places were written.
  std::string out(12, '#');
  upcase("ask 'name' ok", out);  // 13 characters into 12: the last one is not copied
  EXPECT_EQ(out, "ASK 'name' O");
  // Six characters go into eight places, so places 7 and 8 keep their '#': the rest is not
  // blanked.
  std::string longer(8, '#');
  locase("AB'C'D", longer);
  EXPECT_EQ(longer, "ab'C'd##");  // positions beyond the copied part stay as they were
  // Source and target may be the same string. The quoted "Of" keeps its capital and its small
  // letter while the words around it are raised.
  std::string same = "Mix 'Of' Case";
  upcase(same, same);
  EXPECT_EQ(same, "MIX 'Of' CASE");
}

// Each pair goes through both comparisons: r02cts1 asks whether the texts are equal, r02cts2
// whether a begins with b. The order of arguments matters for the second, as "abcdef" with "abc"
// and the reverse show.
TEST(Strings, Comparisons) {
  struct Row {
    const char* a;
    const char* b;
    int mode;
    bool same, prefix;
    const char* why;
  };
  const Row rows[] = {
      {"abc   ", "abc", 0, true, true, "trailing blanks do not count"},
      {"   ", "", 0, true, true, "two blank texts are equal; both blank is a prefix"},
      {"abc", "", 0, false, false, "b blank and a not"},
      {"abcdef", "abc", 0, false, true, "its own first three letters"},
      {"abc", "abcdef", 0, false, false, "b longer than a"},
      {"ABC", "abc", case_upper, true, true, "case-folded"},
      {"ABC", "abc", 0, false, false, "exact case"},
      {" abc", "abc", 0, false, false, "leading blanks count"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(r02cts1(row.a, row.b, row.mode), row.same) << row.why;
    EXPECT_EQ(r02cts2(row.a, row.b, row.mode), row.prefix) << row.why;
  }
}

TEST(Strings, CharacterSets) {
  EXPECT_TRUE(r02cco1('b', "abc", 0));
  EXPECT_FALSE(r02cco1('B', "abc", 0));
  EXPECT_TRUE(r02cco1('B', "abc", case_lower));
  EXPECT_FALSE(r02cco1('a', "   ", 0));  // a blank set holds nothing
  EXPECT_FALSE(r02cco1(' ', ",  ", 0));  // trailing blanks are not members
  EXPECT_TRUE(r02cco1(' ', " ,", 0));    // a blank followed by another character is
  EXPECT_TRUE(r02cco2("xyz", "  z", 0));
  // Text and set both end in blanks. If those counted, the blank would be a common character and
  // the answer would be true.
  EXPECT_FALSE(r02cco2("xy  ", "abc ", 0));

  struct Row {
    const char* set;
    const char* text;
    int from, to, expected;
    const char* why;
  };
  // Positions count from 1, and n is the last non-blank position, 7 in "a,b;c,d  ". The members
  // stand at 2, 4 and 6. A from larger than to searches downwards, so 99 to 1 starts at 7 and
  // meets the comma at 6.
  const Row rows[] = {
      {",;", "a,b;c,d  ", 0, 0, 2, "0 and 0: whole text upwards, first member"},
      {",;", "a,b;c,d  ", -1, -1, 6, "-1 and -1: whole text backwards, last member"},
      {",;", "a,b;c,d  ", 3, 0, 4, "from 3 upwards"},
      {",;", "a,b;c,d  ", 5, 1, 4, "from 5 downwards"},
      {",;", "a,b;c,d  ", 99, 1, 6, "from beyond n means n"},
      {",;", "a,b;c,d  ", 1, 99, 2, "to beyond n means n"},
      {",;", "abc", 0, 0, 0, "no member"},
      {"   ", "a,b", 0, 0, 0, "blank set"},
      {",", "    ", 0, 0, 0, "blank text"},
      {"B", "abc", 0, 0, 0, "exact case"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(r02lpc(row.set, row.text, row.from, row.to, 0), row.expected) << row.why;
  }
  // The same search as the "exact case" row, which gives 0; folding makes b match B at position 2.
  EXPECT_EQ(r02lpc("B", "abc", 0, 0, case_upper), 2);
}

// The letter picks the end, left or right, in either case. The character comes back with the case
// mode applied, while the position refers to the text as passed, leading blanks included.
TEST(Strings, FirstAndLastCharacters) {
  int position = -1;
  EXPECT_EQ(r02bcha1("  abc  ", "l", position, case_upper), 'A');
  EXPECT_EQ(position, 3);
  EXPECT_EQ(r02bcha1("  abc  ", "R", position, 0), 'c');
  EXPECT_EQ(position, 5);
  // The position still holds 5 from the call before, so the 0 shows that a blank text resets it.
  EXPECT_EQ(r02bcha1("     ", "r", position, 0), ' ');
  EXPECT_EQ(position, 0);
  char first = '#', last = '#';
  int first_position = -1, last_position = -1;
  r02bcha2("  aXy ", first, last, first_position, last_position, case_swap);
  EXPECT_EQ(first, 'A');
  EXPECT_EQ(last, 'Y');
  EXPECT_EQ(first_position, 3);
  EXPECT_EQ(last_position, 5);
  r02bcha2("   ", first, last, first_position, last_position, 0);
  EXPECT_EQ(first_position, 0);
  EXPECT_EQ(last_position, 0);
}

TEST(Strings, Enclosures) {
  struct Row {
    const char* word;
    bool enclosed;
    std::string stripped;
    int length;
    const char* why;
  };
  // Both brackets are in the set, so "(xy)" is refused only because its two ends are different
  // characters. "xyx" is the opposite case: equal ends that are not in the set.
  const char* boundaries = "'\"()";
  const Row rows[] = {
      {"  'a b'  ", true, "a b      ", 3, "single quotes, blanks inside kept"},
      {"\"xy\"", true, "xy  ", 2, "double quotes"},
      {"(xy)", false, "(xy)", 4, "brackets: the last character differs"},
      {"''  ", true, "    ", 0, "two characters become blank"},
      {"'   ", false, "'   ", 1, "one character is never enclosed"},
      {"xyx", false, "xyx", 3, "x is no boundary"},
      {"    ", false, "    ", 0, "blank word"},
  };
  for (const Row& row : rows) {
    char first = ' ', last = ' ';
    int fp = 0, lp = 0;
    EXPECT_EQ(r02cbo1(row.word, boundaries, first, last, fp, lp, 0), row.enclosed) << row.why;
    // r02rmbc1 edits its argument, so it gets a copy. The stripped text moves to the front and is
    // filled with blanks to the old size: "  'a b'  " keeps its nine places.
    std::string word = row.word;
    int length = -1;
    r02rmbc1(word, boundaries, length);
    EXPECT_EQ(word, row.stripped) << row.why;
    EXPECT_EQ(length, row.length) << row.why;
  }
}

// Removed characters close up to the left and blanks fill the end, so the size stays. With mode 3,
// "a,b;c,;" loses the characters at 2, 4 and 6 and becomes "abc;" with three blanks.
TEST(Strings, RemovalModes) {
  struct Row {
    const char* text;
    const char* set;
    int mode;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {"a,b;c,;", ",;", remove_trailing, "a,b;c  ", "-4: only trailing commas and semicolons"},
      {"a,b;c,;", ",;", 0, "ab;c,; ", "0: only the first one"},
      {"a,b;c,;", ",;", 1, "ab;c,; ", "1: the first one"},
      {"a,b;c,;", ",;", 3, "abc;   ", "3: the first three"},
      {"a,b;c,;", ",;", remove_all, "abc    ", "-1: every one"},
      {"a,b;c,;", ",;", -9, "abc    ", "below -6: every one"},
      {",,a,b", ",", remove_leading, "a,b  ", "-3: leading ones"},
      {"a,b,c", ",", remove_first_from_left, "ab,c ", "-5: first from the left"},
      {"a,b,c", ",", remove_last_from_right, "a,bc ", "-6: last from the right"},
      {"(ab)", "()", remove_last_then_first, "ab  ", "-2: last, then first"},
      {"(ab", "()", remove_last_then_first, "ab ", "-2: last is no member, first is"},
      {"eEx", "e", remove_all, "x  ", "membership ignores case"},
      {"abc", "   ", remove_all, "abc", "blank set removes nothing"},
  };
  for (const Row& row : rows) {
    std::string text = row.text;
    int length = -1;
    r02rmch(text, row.set, row.mode, length);
    EXPECT_EQ(text, row.expected) << row.why;
    EXPECT_EQ(length, r02len(row.expected)) << row.why;
  }
}

TEST(Strings, ExtractAndSqueeze) {
  struct Row {
    const char* text;
    int from, to, blank_mode, case_mode;
    std::string expected;
    int length;
    const char* why;
  };
  // L is the full size with trailing blanks, 8 for " ab  cd ", whose non-blank ends are 2 and 7. A
  // length of -L reports an empty range and leaves the text alone. For an empty string that is 0,
  // so the sign cannot tell there.
  const Row rows[] = {
      {" ab  cd ", 1, 8, 0, 0, " ab  cd ", 8, "whole text, modes 0: unchanged"},
      {" ab  cd ", 0, 0, 0, 0, " ab  cd ", 8, "0 and 0 mean 1 and L"},
      {" ab  cd ", 1, 99, 0, 0, " ab  cd ", 8, "to above L means L"},
      {" ab  cd ", -1, -1, 0, 0, "ab  cd  ", 6, "negative ends: the non-blank ends"},
      {" ab  cd ", 0, 0, 1, 0, "ab cd   ", 5, "blank mode 1: one blank per run, none at ends"},
      {" ab  cd ", 0, 0, 2, case_upper, "ABCD    ", 4, "blank mode 2 drops all; upper case"},
      {"abcdef", 3, 4, 0, 0, "cd    ", 2, "a middle part moves to the front"},
      {"abcdef", 7, 8, 0, 0, "abcdef", -6, "from beyond L: -L, text unchanged"},
      {"abcdef", 4, 2, 0, 0, "abcdef", -6, "to below from: -L"},
      {"      ", -1, -1, 0, 0, "      ", -6, "blank text with negative ends: empty range"},
      {"", 0, 0, 0, 0, "", 0, "length 0: -0"},
  };
  for (const Row& row : rows) {
    std::string text = row.text;
    int length = 99;
    r02xss(text, row.from, row.to, row.blank_mode, row.case_mode, length);
    EXPECT_EQ(text, row.expected) << row.why;
    EXPECT_EQ(length, row.length) << row.why;
  }
}

TEST(Strings, TrimAndRemoveBlanks) {
  std::string text = "   ab c  ";
  int length = -1;
  r02trim(text, length);
  EXPECT_EQ(text, "ab c     ");  // three places left
  EXPECT_EQ(length, 4);
  std::string blank = "    ";
  r02trim(blank, length);
  EXPECT_EQ(blank, "    ");
  EXPECT_EQ(length, 0);
  // The TAB goes as well as the blanks. The count is of the characters kept, 3, not of the four
  // removed.
  std::string spaced = " a\tb c ";
  int count = -1;
  r02rmsp(spaced, count);
  EXPECT_EQ(spaced, "abc    ");
  EXPECT_EQ(count, 3);
}

TEST(Strings, VectorCopyAndSwap) {
  std::array<double, 4> target = {0, 0, 0, 0};
  const std::array<double, 4> source = {1.5, 2.5, 3.5, 4.5};
  vcopy(3, target, source);
  EXPECT_EQ(target, (std::array<double, 4>{1.5, 2.5, 3.5, 0}));
  // A count of zero or below copies nothing. Only the fourth element can show this, because the
  // first three already equal the source.
  vcopy(0, target, source);
  vcopy(-2, target, source);
  EXPECT_EQ(target[3], 0);
  int a = 3, b = -4;
  a01iswap(a, b);
  EXPECT_EQ(a, -4);
  EXPECT_EQ(b, 3);
}

}  // namespace
}  // namespace pelmo
