// The word parser and its takers: soft and hard delimiters, boundaries, linkers, the attach
// flag, cut words, numbered words, the error states and their messages, the saveTTW takers,
// splitting, counting and the anchored search, as case tables.
#include "sys/word_parser.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "driver_run.hpp"
#include "sys/fixed_text.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// Runs short lines through r02gel and the functions around it, and compares words, status codes
// and console text with expected values. scan_line carries the parser's state variables from call
// to call and collects a Taken for each word; the saveTTW takers keep such state in an array of
// nine integers, whose first entry must be set before a line is begun. ConsoleRedirect catches the
// messages, so silence can be checked as well. The first-call messages need a fresh process for
// each taker and therefore go through a driver program.
struct Taken {
  std::string word;  // without trailing blanks
  // 0 means that more words follow and 1 that this was the last; 2 and 3 say the same of a word
  // that was cut. Negative values are errors or a missing word.
  int status;
  // The delimiter before the word, blank for the first word of a line.
  char previous;
  bool operator==(const Taken&) const = default;
};

// Lets a failed comparison print the words readably; it stands in the namespace of Taken so that
// GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Taken& t) {
  return out << "{[" << t.word << "] " << t.status << " '" << t.previous << "'}";
}

// The record that ended the scan, be it the last word or an error, is kept as the final element,
// which the error test reads with back().
struct Scan {
  std::vector<Taken> words;
  std::string output;  // the parser's messages
};

// Takes the words of a line one by one (word number -1) until the parser reports the last one
// or an error.
Scan scan_line(std::string_view line, std::string_view delimiters, std::string_view boundaries,
               std::string_view linkers, int attach = 0, std::size_t word_size = 32) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  Scan scan;
  // State 1 begins a new line. These variables live outside the loop because r02gel resumes from
  // the values it left in them.
  int state = 1, count = 0, start = 0, position = 0, depth = 0, length = 0, status = 0;
  char current = ' ', previous = ' ';
  // Holds the boundaries still open, one character each, so its length of 32 is also the deepest
  // nesting accepted.
  std::string stack(32, ' ');
  // The limit of 12 calls is more than any line here needs and ends the loop should the parser
  // fail to report a last word.
  for (int call = 0; call < 12; ++call) {
    // A fresh blank word for each call keeps the text of the previous word from passing as the new
    // one.
    std::string word(word_size, ' ');
    r02gel(line, -1, delimiters, boundaries, linkers, attach, word, length, count, start, position,
           current, previous, state, depth, stack, status);
    scan.words.push_back({std::string(significant_part(word)), status, previous});
    // A cut word does not end the scan; the test comes after push_back so that the final word or
    // error is recorded too.
    if (status != word_more && status != word_cut_more) break;
  }
  scan.output = out.str();
  return scan;
}

TEST(WordParser, DelimitersBoundariesAndLinkers) {
  // Boundaries are listed in pairs of opener and closer, so a quote appears twice because it
  // closes itself.
  const char* quotes = "''\"\"()";
  struct Row {
    const char* line;
    const char* delimiters;
    const char* boundaries;
    const char* linkers;
    int attach;
    std::vector<Taken> expected;
    const char* why;
  };
  // The first word has a blank as its previous delimiter even when the line opens with a comma:
  // ",a" gives an empty word with ' ' and then "a" with ','. In "a," the word "a" has status 0,
  // not 1, because the empty word after the comma is still to come.
  const Row rows[] = {
      {"a  b", " ,", "", "", 0, {{"a", 0, ' '}, {"b", 1, ' '}}, "a blank run is one separator"},
      {"a,,b",
       " ,",
       "",
       "",
       0,
       {{"a", 0, ' '}, {"", 0, ','}, {"b", 1, ','}},
       "two hard delimiters enclose an empty word"},
      {",a", " ,", "", "", 0, {{"", 0, ' '}, {"a", 1, ','}}, "a leading comma: empty first word"},
      {"a,", " ,", "", "", 0, {{"a", 0, ' '}, {"", 1, ','}}, "a final comma: empty last word"},
      {"a ,b c",
       " ,",
       "",
       "",
       0,
       {{"a", 0, ' '}, {"b", 0, ','}, {"c", 1, ' '}},
       "blanks around a hard delimiter; the delimiter before each word"},
      {"a b,c",
       ",",
       "",
       "",
       0,
       {{"a b", 0, ' '}, {"c", 1, ','}},
       "a list without the blank keeps blanks in words"},
      {"a\tb", "", "", "", 0, {{"a", 0, ' '}, {"b", 1, ' '}}, "a blank list: TAB is blank"},
      {"a \"b c\"",
       "",
       quotes,
       "",
       0,
       {{"a", 0, ' '}, {"\"b c\"", 1, ' '}},
       "a quoted part keeps its quotes and blank"},
      {"(a (b) c) d", "", quotes, "", 0, {{"(a (b) c)", 0, ' '}, {"d", 1, ' '}}, "nested brackets"},
      {"(a'b)", "", quotes, "", 0, {{"(a'b)", 1, ' '}}, "a quote inside brackets is ordinary"},
      {"ab\"cd\"",
       "",
       quotes,
       "",
       0,
       {{"ab", 0, ' '}, {"\"cd\"", 1, ' '}},
       "without attach a bounded part after a word is a word of its own"},
      {"ab\"cd\" e",
       "",
       quotes,
       "",
       1,
       {{"ab\"cd\"", 0, ' '}, {"e", 1, ' '}},
       "with attach it continues the word"},
      {"ab \"cd\"", "", quotes, "", 1, {{"ab\"cd\"", 1, ' '}}, "with attach, also after blanks"},
      {"a = b", "", "", "=", 0, {{"a=b", 1, ' '}}, "a linker joins across blanks"},
      {"k=v,w", " ,", "", "=", 0, {{"k=v", 0, ' '}, {"w", 1, ','}}, "linked word, then more"},
  };
  for (const Row& row : rows) {
    const Scan scan = scan_line(row.line, row.delimiters, row.boundaries, row.linkers, row.attach);
    EXPECT_EQ(scan.words, row.expected) << row.why;
    // Lines that parse must print nothing; an unwanted warning would otherwise go unnoticed beside
    // correct words.
    EXPECT_EQ(scan.output, "") << row.why;
  }
}

TEST(WordParser, ErrorsAndTheirMessages) {
  struct Row {
    const char* line;
    const char* delimiters;
    const char* boundaries;
    const char* linkers;
    int status;
    std::string output;
    const char* why;
  };
  // An opener left at the end of the line is named itself, while a closer that does not fit is
  // named instead of the opener: "(abc" reports ( and "(a]" reports ]. In "a,=b" the comma
  // separates "a" from the linker, so there is no left word to join.
  const Row rows[] = {
      {"=b", "", "", "=", -2, " R02GEL ---E- No left word for linking.\n", "linker at the start"},
      {"a,=b", ",", "", "=", -2, " R02GEL ---E- No left word for linking.\n",
       "linker after a hard delimiter"},
      {"(abc", "", "()", "", -3, " R02GEL ---E- Unmatched boundaries: (\n", "never closed"},
      {"abc)", "", "()", "", -3, " R02GEL ---E- Unmatched boundaries: )\n", "never opened"},
      {"'a(b'", "", "''()", "", -3, " R02GEL ---E- Unmatched boundaries: '\n", "crossed"},
      {"(a]", "", "()[]", "", -3, " R02GEL ---E- Unmatched boundaries: ]\n", "wrong closer"},
  };
  for (const Row& row : rows) {
    const Scan scan = scan_line(row.line, row.delimiters, row.boundaries, row.linkers);
    // Words before the fault can be delivered normally, so the error is looked for in the last
    // record.
    EXPECT_EQ(scan.words.back().status, row.status) << row.why;
    EXPECT_EQ(scan.words.back().word, "") << row.why;
    EXPECT_EQ(scan.output, row.output) << row.why;
  }
  // 33 open brackets: the stack holds 32, the 33rd is refused.
  const Scan deep = scan_line(std::string(33, '('), "", "()", "");
  EXPECT_EQ(deep.words.back().status, -3);
  EXPECT_EQ(deep.output, " R02GEL ---E- Unmatched boundaries: (\n");
}

TEST(WordParser, NonuniqueListsAndTheFailedState) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  int state = 1, count = 0, start = 0, position = 0, depth = 0, length = 0, status = 0;
  char current = ' ', previous = ' ';
  std::string stack(32, ' ');
  // Filled with x so that the blanks expected below prove that the parser cleared the word on
  // failure.
  std::string word(8, 'x');
  // The comma is both a delimiter and a boundary, which is refused. A repeat inside one boundary
  // pair, such as the two quotes in the tables above, is allowed.
  r02gel("a,b", -1, " ,", ",,", "=", 0, word, length, count, start, position, current, previous,
         state, depth, stack, status);
  EXPECT_EQ(status, -4);
  // State 8 marks a failed scan and is handed back to the caller like any other state.
  EXPECT_EQ(state, 8);
  EXPECT_EQ(word, "        ");
  EXPECT_EQ(out.str(),
            " R02GEL ---E- Nonunique character in delimiter/bound/link lists!\n"
            "              delimiters:  ,\n"
            "              boundaries: ,,\n"
            "              linkers:    =\n"
            " R02GEL ---E- Processing failed.\n");
  out.str("");
  // The lists are valid now, but the state is still 8, so the call fails with the closing message
  // alone. Beginning a line again takes state 1.
  r02gel("a,b", -1, " ,", "", "", 0, word, length, count, start, position, current, previous, state,
         depth, stack, status);
  EXPECT_EQ(out.str(), " R02GEL ---E- Processing failed.\n");
  EXPECT_EQ(state, 8);
  out.str("");
  state = 9;
  // With word number -1 the parser relies on the state it is given, so a value outside 1 to 8 must
  // be caught before it is used.
  r02gel("a", -1, "", "", "", 0, word, length, count, start, position, current, previous, state,
         depth, stack, status);
  EXPECT_EQ(status, -5);
  EXPECT_EQ(out.str(),
            " R02GEL ---E- State value outside [1:8]: 9\n"
            "              Check the R02GEL initialization.\n"
            " R02GEL ---E- Processing failed.\n");
}

TEST(WordParser, CutWords) {
  const std::string forty(40, 'w');
  std::string warnings;
  // There is one warning for each character dropped, not one for each word: 40 characters in a
  // word of 32 give 8.
  for (int i = 0; i < 8; ++i) warnings += " R02GEL ---W- Exceeded maximum word length (32).\n";
  const Scan last = scan_line(forty, "", "", "");
  EXPECT_EQ(last.words, (std::vector<Taken>{{std::string(32, 'w'), 3, ' '}}));
  EXPECT_EQ(last.output, warnings);
  const Scan more = scan_line(forty + " x", "", "", "");
  // The scan resumes after the whole long word, so the next word is "x" and not the 8 dropped
  // characters.
  EXPECT_EQ(more.words, (std::vector<Taken>{{std::string(32, 'w'), 2, ' '}, {"x", 1, ' '}}));
  EXPECT_EQ(more.output, warnings);
}

TEST(WordParser, NumberedWords) {
  struct Row {
    const char* line;
    int wanted;
    std::string word;
    int status;
    // The number of words passed on the way: the wanted number if it exists, otherwise the total.
    // "a b" asked for word 3 gives 2.
    int count;
    const char* why;
  };
  // An empty word and a missing one both come back blank and differ by status: "a,b," has an empty
  // word 3 with status 1, while word 4 gives -1.
  const Row rows[] = {
      {"a b c", 2, "b", 0, 2, "the second of three"},
      {"a b c", 3, "c", 1, 3, "the last"},
      {"a b", 3, "", -1, 2, "word 3 of 2: status -1, blank word"},
      {"a,b,", 3, "", 1, 3, "the empty last word after a final comma"},
      {"a,b,", 4, "", -1, 3, "beyond the empty last word"},
      {"a b c", 0, "c", 1, 3, "0 counts the whole line"},
      {"   ", 1, "", -1, 0, "a blank line"},
  };
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  for (const Row& row : rows) {
    // State, count and position hold leftovers on purpose; with a word number of 0 or more the
    // result must not depend on them.
    int state = 7, count = 5, start = 0, position = 3, depth = 0, length = 0, status = 0;
    char current = ' ', previous = ' ';
    std::string stack(32, ' ');
    // The x filling shows that a missing word is blanked and not left as it was.
    std::string word(8, 'x');
    r02gel(row.line, row.wanted, " ,", "", "", 0, word, length, count, start, position, current,
           previous, state, depth, stack, status);  // a number restarts the scan
    EXPECT_EQ(significant_part(word), row.word) << row.why;
    EXPECT_EQ(status, row.status) << row.why;
    EXPECT_EQ(count, row.count) << row.why;
  }
  EXPECT_EQ(out.str(), "");
}

TEST(WordTakers, SaveVectorTakers) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  std::array<int, 9> save{};
  // Entry 1 set to 1 tells the taker to begin the line; later calls pass the array back as the
  // taker left it.
  save[0] = 1;
  // Four characters are too few for "abcdef", which loses e and f and so causes two of the
  // warnings checked at the end.
  std::string word(4, ' ');
  int length = 0, status = 0;
  std::vector<std::string> words;
  std::string previous;
  for (int call = 0; call < 5; ++call) {
    // The return value is the delimiter before the word, so the three calls add a blank, a comma
    // and a comma.
    previous += r02tnw("x, yy ,abcdef", -1, " ,", word, length, save, status);
    words.push_back(std::string(significant_part(word)) + "/" + std::to_string(status));
    // For these takers -2 is a cut word with more to follow, where r02gel itself reports 2; a cut
    // last word is 3 in both.
    if (status != 0 && status != -2) break;
  }
  EXPECT_EQ(words, (std::vector<std::string>{"x/0", "yy/0", "abcd/3"}));
  EXPECT_EQ(previous, " ,,");
  EXPECT_EQ(save[3], 13);  // the line's significant length

  // Clearing the array drops the finished scan; without this and the new entry 1 the next call
  // would continue from the old line's values.
  save = {};
  save[0] = 1;
  // The # can come from neither the line nor the parser's blanks, so the checks below show that
  // both characters were written.
  char current = '#', before = '#';
  EXPECT_EQ(r02gel0("a;b", -1, ";", word, length, current, before, save, status), ' ');
  EXPECT_EQ(current, ';');  // the delimiter that ended the word
  EXPECT_EQ(status, 0);
  EXPECT_EQ(r02gel0("a;b", -1, ";", word, length, current, before, save, status), ';');
  EXPECT_EQ(before, ';');
  EXPECT_EQ(significant_part(word), "b");
  EXPECT_EQ(status, 1);

  save = {};
  save[0] = 1;
  save[7] = 5;  // an attach flag other than 0 or 1 is reset
  std::string stack(32, ' ');
  std::string long_word(16, ' ');
  words.clear();
  for (int call = 0; call < 5; ++call) {
    // The linker joins k, = and the bounded part across the blanks, giving "k=(a b)". The next
    // word has 17 letters and loses its q in the 16 characters available, hence -2, and z ends the
    // line with 1.
    r02tnw3("k = (a b), abcdefghijklmnopq z", -1, " ,", "()", "=", long_word, length, save, stack,
            status);
    words.push_back(std::string(significant_part(long_word)) + "/" + std::to_string(status));
    if (status != 0 && status != -2) break;
  }
  EXPECT_EQ(save[7], 0);
  EXPECT_EQ(words, (std::vector<std::string>{"k=(a b)/0", "abcdefghijklmnop/-2", "z/1"}));
  EXPECT_EQ(out.str(),
            " R02GEL ---W- Exceeded maximum word length (4).\n"
            " R02GEL ---W- Exceeded maximum word length (4).\n"
            " R02GEL ---W- Exceeded maximum word length (16).\n");
}

TEST(WordTakers, NextWordTaker) {
  struct Row {
    const char* line;
    const char* delimiters;
    std::vector<std::string> expected;  // word/status/found
    const char* why;
  };
  // Each row ends with a call that finds no word: false, status -1 and a blank word. This differs
  // from an empty last word, as in "a,", which is found with status 1.
  const Row rows[] = {
      {"a, b,,c", " ,", {"a/0/1", "b/0/1", "/0/1", "c/1/1", "/-1/0"}, "empty word between commas"},
      {"  one  two  ", "", {"one/0/1", "two/1/1", "/-1/0"}, "blank list"},
      {"a,", ",", {"a/0/1", "/1/1", "/-1/0"}, "empty last word"},
      {"abcdef x", " ", {"abc/-2/1", "x/1/1", "/-1/0"}, "dropped characters: -2, no message"},
      {"    ", " ,", {"/-1/0"}, "blank line"},
  };
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  for (const Row& row : rows) {
    std::array<int, 9> save{};
    save[0] = 1;
    std::string word(3, ' ');
    int length = 0, status = 0;
    std::vector<std::string> got;
    // The row's length sets the number of calls, not the status, so that the call after the last
    // word is made as well.
    for (std::size_t call = 0; call < row.expected.size(); ++call) {
      const bool found = r02tnw1(row.line, row.delimiters, word, length, save, status);
      got.push_back(std::string(significant_part(word)) + "/" + std::to_string(status) + "/" +
                    std::to_string(found));
    }
    EXPECT_EQ(got, row.expected) << row.why;
  }
  // The row with the cut word is covered too: this taker reports the loss by status -2 alone,
  // while r02tnw also prints warnings.
  EXPECT_EQ(out.str(), "");
}

TEST(WordTakers, NumberedOlderTaker) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  // This taker begins a line when entry 1 is 0, so the zeroed array is already correct.
  std::array<int, 9> save{};
  std::string word(8, ' ');
  int length = 0, status = 0;
  struct Step {
    int wanted;
    std::string word;
    int status;
    bool found;
  };
  // The steps share one array, so their order matters: after word 3 has ended the line, asking for
  // word 1 must go back to the start, and word 5 of three must report that nothing was found.
  const Step steps[] = {{-1, "a", 0, true},
                        {3, "c", 1, true},
                        {1, "a", 0, true},
                        {2, "b", 0, true},
                        {5, "", -1, false}};
  for (const Step& step : steps) {
    EXPECT_EQ(r02gel1("a b c", step.wanted, " ", word, length, save, status), step.found);
    EXPECT_EQ(significant_part(word), step.word) << step.wanted;
    EXPECT_EQ(status, step.status) << step.wanted;
  }
  EXPECT_EQ(out.str(), "");
}

TEST(WordTakers, FirstCallMessagesOncePerProgram) {
  struct Row {
    const char* taker;
    std::string message;
  };
  const std::string corrected = "              with the given line. Corrected.\n";
  // The takers that begin at 1 say that they corrected the entry; r02gel1, which begins at 0, has
  // a message without that word.
  const Row rows[] = {
      {"r02tnw", " R02TNW ---E- \"saveTTW(1)\" must be set to 1 at the first call\n" + corrected},
      {"r02gel0", " R02GEL0 --W- \"saveTTW(1)\" must be set to 1 at the first call\n" + corrected},
      {"r02tnw3", " R02TNW3 --W- \"saveTTW(1)\" must be set to 1 at the first call\n" + corrected},
      {"r02tnw1", " R02TNW1 --E- \"saveTTW(1)\" must be set to 1 at the first call\n" + corrected},
      {"r02gel1",
       " R02GEL1 --E- \"saveTTW(1)\" must be set to 0 at the first call\n"
       "              with the given line.\n"},
  };
  for (const Row& row : rows) {
    // A new process for each taker, since the check happens once per process. The driver calls the
    // taker twice, both times with a wrong entry 1.
    const DriverRun run = run_driver("word_parser_driver", {row.taker, "ab cd"}, "");
    EXPECT_EQ(run.exit_status, 0) << row.taker;
    ASSERT_GE(run.output.size(), row.message.size()) << row.taker;
    EXPECT_EQ(run.output.substr(0, row.message.size()), row.message) << row.taker;
    // The search begins behind the expected message, so a hit would mean that the second call
    // complained again.
    EXPECT_EQ(run.output.find("must be set", row.message.size()), std::string::npos)
        << row.taker;  // only once per program
    // The wrong entry must not cost the word: "ab" is still taken from the line.
    EXPECT_NE(run.output.find("word=[ab]"), std::string::npos) << row.taker;
  }
}

TEST(WordLists, SplitIntoList) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  // The # filling makes entries that the call did not blank visible; the width of 8 sets the
  // padding of the results.
  std::vector<std::string> words(5, std::string(8, '#'));
  int status = 9;
  // The = links without being asked for, so "x = 1" becomes one word, and ! ends the text before
  // "note". Three of the five entries are left over and must be blanked.
  r02cls("x = 1, y=2 !note", words, 5, 1, " ,", "!", status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(words,
            (std::vector<std::string>{"x=1     ", "y=2     ", "        ", "        ", "        "}));
  // Filling starts at entry 2, counted from 1, so the three words a, b and c land in indexes 1 to
  // 3.
  r02cls("a=b c", words, 5, 2, " =", "", status);  // "=" delimits: no linker
  EXPECT_EQ(words[1], "a       ");
  EXPECT_EQ(words[3], "c       ");
  r02cls("a b c", words, 2, 1, "", "", status);  // the list fills before the line ends
  // Status 0 says that the line was not used up, since "c" found no room. The comment-only line
  // below gives 0 too, so 0 alone does not prove that words were lost.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(words[1], "b       ");
  r02cls("!all comment", words, 5, 1, "", "!", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(words[0], "        ");
  EXPECT_EQ(out.str(), "");
  // Starting at entry 2 of a list limited to 1 leaves no room at all, which is an error and not a
  // full list.
  r02cls("a", words, 1, 2, "", "", status);
  EXPECT_EQ(status, -11);
  std::vector<std::string> empty_words(2);
  r02cls("a", empty_words, 2, 1, "", "", status);
  EXPECT_EQ(status, -12);
  r02cls("=a", words, 5, 1, "", "", status);  // "=" links, with no word on its left
  // The parser's own status is passed on unchanged, and a second message follows the parser's.
  EXPECT_EQ(status, -2);
  EXPECT_EQ(out.str(),
            " R02CLS ---E- Exceeded max. number of words.\n"
            " R02CLS ---E- Zero word length dimensioned.\n"
            " R02GEL ---E- No left word for linking.\n"
            " R02CLS ---E- A fatal error encountered.\n");
}

TEST(WordLists, KeyWordsAndCounts) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  // Five old entries show that the list is replaced and shrunk to the words found, not appended
  // to.
  std::vector<std::string> keys(5, "old");
  std::vector<std::string> others;
  int key_count = -1, other_count = -1, status = 0;
  // A word is a key word if its first character is in the key list. '/c d' begins with its quote,
  // so it goes to the others although a slash follows.
  r02ttp1("/a=1 b '/c d' /e", " ", "''", "=", "/", keys, key_count, others, other_count, status);
  auto padded = [](const char* text) { return padded_text(text, 64); };
  EXPECT_EQ(keys, (std::vector<std::string>{padded("/a=1"), padded("/e")}));
  EXPECT_EQ(others, (std::vector<std::string>{padded("b"), padded("'/c d'")}));
  EXPECT_EQ(key_count, 2);
  EXPECT_EQ(other_count, 2);
  EXPECT_EQ(status, -1);  // the line was used up
  r02ttp1("   ", " ", "", "", "/", keys, key_count, others, other_count, status);
  EXPECT_EQ(key_count + other_count, 0);
  EXPECT_EQ(status, -1);
  r02ttp1("a (b", " ", "()", "", "/", keys, key_count, others, other_count, status);
  EXPECT_EQ(status, -3);
  // The word taken before the error is kept, so a caller must look at the status and not just at
  // the lists.
  EXPECT_EQ(others, (std::vector<std::string>{padded("a")}));
  EXPECT_EQ(out.str(), " R02GEL ---E- Unmatched boundaries: (\n");
  out.str("");

  struct Row {
    const char* line;
    const char* delimiters;
    int numw1, numw3;
    const char* why;
  };
  const Row rows[] = {
      {"a b", " ,", 2, 2, "two words"},
      {"a,,b", " ,", 3, 3, "an empty word between commas"},
      {",a", " ,", 2, 2, "a leading comma"},
      {"a,", " ,", 2, 2, "a final comma"},
      {"a ,b", " ,", 2, 2, "blank and comma are one separator"},
      {"a b", ",", 1, 1, "the blank is not a delimiter"},
      {"   ", " ,", 0, 0, "blank line"},
  };
  for (const Row& row : rows) {
    // Both counters must agree on these rows. The hard delimiters decide the count: "a,,b" has
    // three words, the middle one empty, while the blank in "a ,b" adds none.
    EXPECT_EQ(r02numw1(row.line, row.delimiters), row.numw1) << row.why;
    EXPECT_EQ(r02numw3(row.line, row.delimiters, "", ""), row.numw3) << row.why;
  }
  // The quoted part counts as one word in spite of its blank: a, "b c" and d.
  EXPECT_EQ(r02numw3("a \"b c\" d", "", "\"\"", ""), 3);
  EXPECT_EQ(r02numw3("a (b", "", "()", ""), 0);  // unmatched: a parser error
  // nwords leaves empty words out: ",a," counts 1 here, whereas r02numw1 finds two words already
  // in ",a".
  EXPECT_EQ(nwords(" a, b,,c "), 3);
  EXPECT_EQ(nwords(",a,"), 1);
  EXPECT_EQ(nwords("    "), 0);
}

TEST(WordLists, FirstCharacterAndAnchoredSearch) {
  EXPECT_TRUE(r02inset("  /x", "/-", 0));
  EXPECT_FALSE(r02inset("  x/", "/-", 0));
  // A blank line has no first character to test, so the answer is false even with the blank in the
  // set.
  EXPECT_FALSE(r02inset("    ", "/ ", 0));
  EXPECT_TRUE(r02inset("x", "X", 1));
  struct Row {
    const char* substring;
    const char* text;
    // Positions count from 1. They limit where a match may start, and a to of 0 sets no upper
    // limit.
    int from, to;
    const char* anchors;
    int mode, expected;
    const char* why;
  };
  // In "akey key" the match at 2 follows an a, which is no anchor, so the search goes on to 6,
  // after the blank. With to = 2 the match at 3 in "a key" starts too late, and the result is 0
  // for not found.
  const Row rows[] = {
      {"key", "akey key", 1, 0, " ", 0, 6, "only after an anchor"},
      {"key", "akey key", 1, 0, "?", 0, 2, "\"?\" first: anywhere"},
      {"key  ", "a key,key2", 1, 0, " ,", 0, 3, "the substring is trimmed"},
      {"key", "a key,key2", 4, 0, " ,", 0, 7, "from 4: after the comma"},
      {"key", "key key", 4, 0, " ", 0, 5, "the start of the range is an anchor"},
      {"KEY", "a key", 1, 0, "", 1, 3, "case-folded; a blank anchor list is the blank"},
      {"KEY", "a key", 1, 0, "", 0, 0, "exact case"},
      {"key", "a key", 1, 2, " ", 0, 0, "to limits the start positions"},
      {"   ", "a key", 1, 0, " ", 0, 0, "a blank substring is never found"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(r02lps1(row.substring, row.text, row.from, row.to, row.anchors, row.mode),
              row.expected)
        << row.why;
  }
}

}  // namespace
}  // namespace pelmo
