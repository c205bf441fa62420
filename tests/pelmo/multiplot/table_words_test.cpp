// The word routines of multiplot's table reader: word counts and the words of a line one by
// one with their statuses and delimiter codes, cut words, and the first-call correction.
#include <gtest/gtest.h>

#include <sstream>

#include "sys/units.hpp"
#include "table_words.hpp"

namespace pelmo::multiplot {
namespace {

TEST(TableWords, WordCounts) {
  struct Case {
    std::string text, delimiters;
    int count;
  } cases[] = {
      {"  a,,b ;", " ,;", 2},
      {"\t \t  ", " ,;", 0},
      {"1 2 3", "", 3},           // empty delimiters: the blank alone
      {"1,2,3", ",", 3},          // the blank is a delimiter too (filled up to 32)
      {"", " ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(r02wordcount(c.text, c.delimiters), c.count) << c.text;
}

struct Delivered {
  std::string word;
  int status;
  int delimiter;
};

// Every word of a line until the routine says no more, then the final status.
std::vector<Delivered> words_of(const std::string& line, std::size_t room, int& last_status) {
  WordState state{};
  state[0] = word_new_line;
  std::vector<Delivered> out;
  std::string word(room, '#');
  int length = 0, status = 0;
  while (r02tnw2(line, " ,;", word, length, state, status)) {
    out.push_back({word.substr(0, static_cast<std::size_t>(length)), status, state[8]});
    if (out.size() > 10) break;
  }
  last_status = status;
  return out;
}

TEST(TableWords, WordsOfALine) {
  std::ostringstream console;
  std::istringstream none;
  ConsoleRedirect redirect(none, console);
  int last = 0;
  auto words = words_of("1.5, 2.0  ;3", 8, last);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].word, "1.5");
  EXPECT_EQ(words[0].status, 0);
  EXPECT_EQ(words[0].delimiter, ' ');
  EXPECT_EQ(words[1].word, "2.0");
  EXPECT_EQ(words[1].delimiter, ',');
  EXPECT_EQ(words[2].word, "3");
  EXPECT_EQ(words[2].status, 1);
  EXPECT_EQ(words[2].delimiter, ';');
  EXPECT_EQ(last, -1);
  words = words_of("a,", 8, last);  // a trailing delimiter gives no empty word
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].status, 0);
  EXPECT_EQ(last, -1);
  words = words_of("a,,b", 8, last);  // empty fields are skipped
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].word, "b");
  EXPECT_EQ(words[1].delimiter, ',');
  words = words_of("abcdef gh", 3, last);  // cut words: -2, or 1 for the last
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].word, "abc");
  EXPECT_EQ(words[0].status, -2);
  EXPECT_EQ(words[1].status, 1);
  std::string no_room;
  WordState state{};
  state[0] = word_new_line;
  int length = 0, status = 0;
  EXPECT_FALSE(r02tnw2("a b", " ", no_room, length, state, status));
  EXPECT_EQ(status, -1);
}

TEST(TableWords, FirstCallCorrectionOnce) {
  // Runs in a process of its own in the CTest run, so that this is the routine's first call;
  // when another test called it first, the correction has already been made and is not
  // repeated.
  std::ostringstream console;
  std::istringstream none;
  {
    ConsoleRedirect redirect(none, console);
    for (int i = 0; i < 2; ++i) {
      WordState state{};  // element 1 left at 0
      std::string word(8, ' ');
      int length = 0, status = 0;
      r02tnw2("x", " ", word, length, state, status);
    }
  }
  const std::string text = console.str();
  const std::size_t first = text.find("R02TNW2 --E- \"saveTTW(1)\" must be set to 1 at the first call");
  EXPECT_EQ(text.find("R02TNW2", first == std::string::npos ? 0 : first + 1), std::string::npos);
}

}  // namespace
}  // namespace pelmo::multiplot
