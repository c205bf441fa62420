// Routines built on the word parser: splitting a line into a word list (r02cls), sorting words
// by a key character (r02ttp1), counting words (nwords, r02numw1, r02numw3), the first
// character test (r02inset) and the anchored substring search (r02lps1).
#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "sys/fixed_text.hpp"  // for significant_part, assign_fixed
#include "sys/messages.hpp"    // for i05mes
#include "sys/strings.hpp"     // for r02cco1, r02bcha1, r02trim, case_converted
#include "sys/word_parser.hpp"
#include "sys/word_parser_detail.hpp"

namespace pelmo {

namespace {

// The longest substring and text that r02lps1 searches, and its longest anchor list.
constexpr std::size_t longest_search_text = 1024;
constexpr std::size_t longest_anchor_list = 64;

}  // namespace

// Fills words[first - 1] to words[last - 1], one word of the line per slot, each cut to the length
// its string already has. A status below -1 is an error; when the slots run out before the line
// does, status stays that of the last word taken.
void r02cls(std::string_view line, std::span<std::string> words, int last, int first,
            std::string_view delimiters, std::string_view stop_characters, int& status) {
  if (last < first) {
    i05mes("R02CLS ---E- Exceeded max. number of words.");
    status = -11;
    return;
  }
  assert(first >= 1 && static_cast<std::size_t>(last) <= words.size());
  if (words[first - 1].empty()) {
    i05mes("R02CLS ---E- Zero word length dimensioned.");
    status = -12;
    return;
  }
  // The parser refuses a character standing in two of its lists, so the equals sign links words
  // only while it is not a delimiter itself.
  const bool equals_delimits =
      detail::ParserLists::prepared_list(delimiters, 32).find('=') != std::string::npos;
  const std::string_view linkers = equals_delimits ? "" : "=";
  // All slots are blanked before the early return below, so a short line leaves no words of an
  // earlier call behind.
  for (int i = first; i <= last; ++i) std::fill(words[i - 1].begin(), words[i - 1].end(), ' ');
  status = 0;
  int position = 0;
  const char leading = r02bcha1(line, "l", position, case_as_is);
  if (position == 0 || r02cco1(leading, stop_characters, case_as_is)) return;

  detail::GelRun run;
  for (int i = first; i <= last; ++i) {
    std::string& word = words[i - 1];
    const int taken = detail::next_gel_word(run, line, -1, delimiters, "", linkers, word,
                                            word_more);
    if (taken < word_none) {
      i05mes("R02CLS ---E- A fatal error encountered.");
      status = taken;
      return;
    }
    if (taken == word_none) {
      status = word_last;
      return;
    }
    if (r02len(word) > 0 && r02cco1(word[0], stop_characters, case_as_is)) {
      std::fill(word.begin(), word.end(), ' ');  // a stop character ends the list here
      status = word_last;
      return;
    }
    status = taken;
    if (taken == word_last || taken == word_cut_last) return;
  }
}

// Calls r02tnw3 for one word after another, from a fresh save array, and sorts by the first
// character. The loop does not stop at the last-word status: the call after it finds the
// end-of-line state and gets word_none, which is the normal status on return.
void r02ttp1(std::string_view line, std::string_view delimiters, std::string_view boundaries,
             std::string_view linkers, std::string_view key_characters,
             std::vector<std::string>& key_words, int& key_count,
             std::vector<std::string>& other_words, int& other_count, int& status,
             std::size_t word_length) {
  key_words.clear();
  other_words.clear();
  std::array<int, 9> save{};
  save[0] = parser_start;
  std::string stack(max_open_boundaries, ' ');
  std::string word(word_length, ' ');
  do {
    int length = 0;
    r02tnw3(line, -1, delimiters, boundaries, linkers, word, length, save, stack, status);
    // -2 is a cut word unless the parser failed (a linker without a left word).
    if (status == word_none || status < -2 || save[0] == parser_failed) break;
    r02trim(word, length);
    const bool key = r02len(word) > 0 && r02cco1(word[0], key_characters, case_as_is);
    (key ? key_words : other_words).push_back(word);
  } while (true);
  key_count = static_cast<int>(key_words.size());
  other_count = static_cast<int>(other_words.size());
}

// Separators in a row count once, unlike in r02numw1: "a,,b c" gives 3.
int nwords(std::string_view text) {
  int count = 0;
  bool in_word = false;
  for (char c : trimmed_text(text)) {
    const bool separator = is_blank_char(c) || c == ',';
    if (!separator && !in_word) ++count;
    in_word = !separator;
  }
  return count;
}

// Counts without building the words. A hard delimiter ends a word, even an empty one, unless a
// blank has already ended and counted it: with blank and comma as delimiters, "a , b,,c" gives a,
// b, an empty word and c, so 4.
int r02numw1(std::string_view line, std::string_view delimiters) {
  const detail::ParserLists lists(delimiters, "", "", 64);
  enum class Scan { start, in_word, after_hard, after_blank } scan = Scan::start;
  int count = 0;
  for (char c : significant_part(line)) {
    if (lists.is_hard(c)) {
      if (scan != Scan::after_blank) ++count;  // the word (possibly empty) it ends
      scan = Scan::after_hard;
    } else if (lists.is_soft(c)) {
      if (scan == Scan::in_word) {
        ++count;
        scan = Scan::after_blank;
      }
    } else {
      scan = Scan::in_word;
    }
  }
  // The end of the line closes an open word, and a final hard delimiter leaves an empty one: "a,"
  // counts 2.
  if (scan == Scan::in_word || scan == Scan::after_hard) ++count;
  return count;
}

int r02numw3(std::string_view line, std::string_view delimiters, std::string_view boundaries,
             std::string_view linkers) {
  detail::GelRun run;
  std::string word(std::max<std::size_t>(line.size(), 1), ' ');  // no word can be longer
  // Wanted number 0 matches no word in r02gel, so the parser runs to the end of the line and
  // run.count holds the total.
  const int status = detail::next_gel_word(run, line, 0, delimiters, boundaries, linkers, word, 0);
  return status < word_none ? 0 : run.count;
}

bool r02inset(std::string_view text, std::string_view set, int case_mode) {
  int position = 0;
  const char first = r02bcha1(text, "l", position, case_mode);
  return position > 0 && r02cco1(first, set, case_mode);
}

// Positions count from 1, and 0 means not found. A match must start at from or right after an
// anchor character; an anchor list starting with ? lifts that. For "ab" in "xab ab" with a blank
// anchor list the result is 5, with ? it is 2.
int r02lps1(std::string_view substring, std::string_view text, int from, int to,
            std::string_view anchors, int case_mode) {
  const std::string wanted =
      case_converted(significant_part(substring.substr(0, longest_search_text)), case_mode);
  const std::string searched = case_converted(text.substr(0, longest_search_text), case_mode);
  const int m = static_cast<int>(wanted.size());
  // The last start at which the whole substring fits: a text of 6 characters and a substring of 2
  // give 5.
  const int last_fit = static_cast<int>(searched.size()) - m + 1;
  if (m == 0 || last_fit < 1) return 0;
  from = std::max(from, 1);
  to = (to < 1 || to > last_fit) ? last_fit : to;  // 0 or negative: up to the last fit
  std::string anchor_list(significant_part(anchors.substr(0, longest_anchor_list)));
  if (anchor_list.empty()) anchor_list.push_back(' ');  // a blank list is the blank alone
  anchor_list = case_converted(anchor_list, case_mode);
  const bool anywhere = anchor_list[0] == '?';
  for (int i = from; i <= to; ++i) {
    // The test for i == from comes before the look at searched[i - 2], which for i = 1 would lie
    // before the text.
    const bool anchored =
        anywhere || i == from || anchor_list.find(searched[i - 2]) != std::string::npos;
    if (anchored && searched.compare(i - 1, m, wanted) == 0) return i;
  }
  return 0;
}

}  // namespace pelmo
