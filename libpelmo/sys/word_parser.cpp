// The word parser r02gel and the word takers that keep its state in saveTTW (r02tnw, r02gel0,
// r02tnw3), and the two standalone takers with their own simple scanner (r02tnw1, r02gel1).
#include "sys/word_parser.hpp"

#include <algorithm>
#include <string>

#include "sys/fixed_text.hpp"  // for is_blank_char, significant_part
#include "sys/messages.hpp"    // for i05mes
#include "sys/word_parser_detail.hpp"

namespace pelmo {

namespace detail {

// blank_is_soft is computed from the delimiters member, so the class must declare delimiters
// before it: members are initialised in declaration order.
ParserLists::ParserLists(std::string_view delimiter_list, std::string_view boundary_list,
                         std::string_view linker_list, std::size_t limit)
    : delimiters(prepared_list(delimiter_list, limit)),
      boundaries(prepared_list(boundary_list, limit)),
      linkers(prepared_list(linker_list, limit)),
      blank_is_soft(delimiters.find(' ') != std::string::npos) {}

// Trailing blanks do not count, so a blank works as a delimiter only when another character
// follows it or the whole list is blank: " ," holds blank and comma, ", " just the comma.
std::string ParserLists::prepared_list(std::string_view list, std::size_t limit) {
  std::string result(significant_part(list.substr(0, std::min(limit, list.size()))));
  if (result.empty()) result.push_back(' ');  // a blank list is the blank alone
  return result;
}

bool ParserLists::is_hard(char c) const {
  return !is_blank_char(c) && delimiters.find(c) != std::string::npos;
}

// A blank in the delimiter list makes soft whatever is_blank_char accepts; a run of such
// characters separates words but yields no empty ones.
bool ParserLists::is_soft(char c) const { return blank_is_soft && is_blank_char(c); }

bool ParserLists::is_linker(char c) const {
  return !is_blank_char(c) && linkers.find(c) != std::string::npos;
}

// Blanks are skipped because an empty list is stored as one blank and would clash with the others.
// A repeat inside one list is allowed, which quotes need: they stand twice in the boundary list.
bool ParserLists::unique() const {
  auto shares = [](const std::string& a, const std::string& b) {
    return std::any_of(a.begin(), a.end(), [&b](char c) {
      return !is_blank_char(c) && b.find(c) != std::string::npos;
    });
  };
  return !shares(delimiters, boundaries) && !shares(delimiters, linkers) &&
         !shares(boundaries, linkers);
}

}  // namespace detail

namespace {

using detail::ParserLists;

constexpr std::string_view failed_message = "R02GEL ---E- Processing failed.";
constexpr std::string_view unmatched_message = "R02GEL ---E- Unmatched boundaries: ";

// Lists of r02gel are read up to 32 characters.
constexpr std::size_t parser_list_length = 32;
// The standalone takers read their delimiter list up to 64 characters.
constexpr std::size_t taker_list_length = 64;

enum class BoundaryEffect { ordinary, opened, closed, failed };

// One call of r02gel: the caller's state by reference and the scan that advances it.
class GelCall {
 public:
  GelCall(std::string_view line, int wanted, const ParserLists& lists, int attach,
          std::string& word, int& word_length, int& word_count, int& word_start, int& position,
          char& current, char& previous, int& state, int& depth, std::string& stack, int& status)
      : line_(line),
        wanted_(wanted),
        lists_(lists),
        attach_(attach),
        word_(word),
        word_length_(word_length),
        count_(word_count),
        start_(word_start),
        position_(position),
        current_(current),
        previous_(previous),
        state_(state),
        depth_(depth),
        stack_(stack),
        status_(status) {}

  // Scans on from the saved position; pending is the hard delimiter that ended the last word.
  void run(char pending);

 private:
  // Asked after count_ has gone up, so the count is at least 1: wanted 0 never matches and the
  // scan runs through the whole line, while -1 accepts the next word.
  bool completes() const { return count_ == wanted_ || wanted_ == -1; }
  // Once cut, a word's status goes up by 2, so 0 becomes 2 and 1 becomes 3; errors stay as they
  // are.
  void finish(int status) { status_ = status >= 0 && cut_ == 2 ? status + 2 : status; }
  void blank_word() {
    std::fill(word_.begin(), word_.end(), ' ');
    word_length_ = 0;
  }
  void add(char c) {
    r02gel_add_to_word(c, word_, word_length_, static_cast<int>(word_.size()), cut_);
  }
  // The state parser_failed makes later r02gel calls refuse the line until the caller sets the
  // state back to parser_start.
  void fail(int status, std::string_view message) {
    i05mes(message);
    blank_word();
    state_ = parser_failed;
    status_ = status;
  }
  void push(char c) { stack_[depth_++] = c; }
  void pop() { stack_[--depth_] = ' '; }
  BoundaryEffect apply_boundary(char c);
  void step_back() {
    --position_;
    current_ = position_ >= 1 ? line_[position_ - 1] : ' ';
  }
  void end_of_line();

  std::string_view line_;
  int wanted_;
  const ParserLists& lists_;
  int attach_;
  std::string& word_;
  int& word_length_;
  int& count_;
  int& start_;
  int& position_;
  char& current_;
  char& previous_;
  int& state_;
  int& depth_;
  std::string& stack_;
  int& status_;
  char pending_ = ' ';  // the hard delimiter that ended the last word, or a blank
  int cut_ = 0;
};

// Looks c up in the pair list, openers at even and closers at odd indexes, and keeps the stack of
// open boundaries. With "()[]" as the list, "([)" fails at the closing parenthesis because the
// bracket is on top.
BoundaryEffect GelCall::apply_boundary(char c) {
  const std::string& pairs = lists_.boundaries;
  const std::size_t index = is_blank_char(c) ? std::string::npos : pairs.find(c);
  if (index == std::string::npos) return BoundaryEffect::ordinary;
  const int capacity = std::min<int>(max_open_boundaries, static_cast<int>(stack_.size()));
  std::string unmatched(unmatched_message);
  unmatched += c;
  if (index % 2 == 1) {  // a closing character: its opener stands before it in the list
    if (depth_ == 0 || stack_[depth_ - 1] != pairs[index - 1]) {
      fail(word_unmatched, unmatched);
      return BoundaryEffect::failed;
    }
    pop();
    return BoundaryEffect::closed;
  }
  const char partner = index + 1 < pairs.size() ? pairs[index + 1] : '\0';
  if (partner == c) {  // a quote: opens, closes, or stands inside another pair
    if (depth_ > 0 && stack_[depth_ - 1] == c) {
      pop();
      return BoundaryEffect::closed;
    }
    if (depth_ > 0 && std::string_view(stack_).substr(0, depth_).find(c) != std::string::npos) {
      fail(word_unmatched, unmatched);  // crossed with an inner pair
      return BoundaryEffect::failed;
    }
    // Inside another pair a quote is plain text and is not matched: with parentheses and quotes as
    // pairs, (") is complete at the closing parenthesis.
    if (depth_ > 0) return BoundaryEffect::ordinary;
  }
  if (depth_ >= capacity) {  // more open boundaries than the stack holds: refused
    fail(word_unmatched, unmatched);
    return BoundaryEffect::failed;
  }
  push(c);
  return BoundaryEffect::opened;
}

// Works through the line one character at a time, the state saying what the character means. A
// word is known to be complete only when the next one, a hard delimiter or the end of the line is
// met; if its number is not the wanted one, the next word overwrites it.
void GelCall::run(char pending) {
  pending_ = pending;
  const int n = static_cast<int>(significant_length(line_));
  while (position_ < n) {
    ++position_;
    const char c = line_[position_ - 1];
    current_ = c;
    // Inside a boundary pair delimiters, blanks and linkers are ordinary text, so with "()" as
    // boundaries "(a, b)" is one word. Closing the outermost pair acts like a blank after the
    // word.
    if (state_ == parser_in_bounds) {
      if (apply_boundary(c) == BoundaryEffect::failed) return;
      add(c);
      if (depth_ == 0) state_ = parser_after_word;
      continue;
    }
    // A blank changes the state only right after word text, and a linker still joins after it, so
    // "a = b" with the equals sign as linker becomes "a=b".
    if (lists_.is_soft(c)) {
      if (state_ == parser_in_word) state_ = parser_after_word;
      continue;
    }
    // The word before c is complete, or an empty one lies between c and the last hard delimiter or
    // the line start. previous_ gets the delimiter in front of this word, pending_ the one behind
    // it.
    if (lists_.is_hard(c)) {
      ++count_;
      previous_ = pending_;
      pending_ = c;
      if (state_ == parser_start || state_ == parser_after_hard) {  // the empty word
        blank_word();
        start_ = 0;
        cut_ = 0;
      }
      state_ = parser_after_hard;
      if (completes()) return finish(word_more);
      continue;
    }
    if (lists_.is_linker(c)) {
      if (state_ == parser_start || state_ == parser_after_hard) {
        return fail(word_no_left_word, "R02GEL ---E- No left word for linking.");
      }
      state_ = parser_after_linker;
      add(c);
      continue;
    }
    // An opener is pushed here before it is known whether it belongs to this word; the two
    // branches below that step back to read it again must pop it, or it would be pushed twice.
    const BoundaryEffect effect = apply_boundary(c);
    if (effect == BoundaryEffect::failed) return;
    const bool opened = effect == BoundaryEffect::opened;
    if (state_ == parser_start || state_ == parser_after_hard) {
      blank_word();
      start_ = position_;
      add(c);
      state_ = depth_ > 0 ? parser_in_bounds : parser_in_word;
      continue;
    }
    // With "()" as boundaries, "a (b)" gives the words "a" and "(b)", but with attach_ 1 the
    // opener joins the word and the result is "a(b)".
    if (state_ == parser_after_word && !(opened && attach_ == 1)) {
      if (opened) pop();
      ++count_;  // the previous word is complete; this character starts the next
      previous_ = pending_;
      pending_ = ' ';
      state_ = parser_after_hard;
      step_back();
      if (completes()) return finish(word_more);
      continue;
    }
    if (state_ == parser_in_word && opened && attach_ != 1) {
      pop();  // a bounded part right after a word starts a word of its own
      state_ = parser_after_word;
      step_back();
      continue;
    }
    add(c);
    state_ = depth_ > 0 ? parser_in_bounds : parser_in_word;
  }
  end_of_line();
}

// A word still open ends here. The state becomes parser_end_of_line in all cases, so a further
// call for the next word returns word_none instead of the last word again.
void GelCall::end_of_line() {
  switch (state_) {
    case parser_start:
    case parser_end_of_line:
      blank_word();
      status_ = word_none;
      break;
    case parser_after_hard:  // the empty word after a final hard delimiter
      ++count_;
      previous_ = pending_;
      blank_word();
      start_ = 0;
      // In "a," the empty word is number 2: wanted 2 or -1 gets it as the last word, wanted 3
      // finds none.
      status_ = wanted_ > count_ ? word_none : word_last;
      break;
    default:
      ++count_;
      previous_ = pending_;
      if (state_ == parser_in_bounds) {
        i05mes(std::string(unmatched_message) + stack_[depth_ - 1]);
        blank_word();
        status_ = word_unmatched;
      } else if (completes() || wanted_ == 0) {
        finish(word_last);
      } else {
        blank_word();
        status_ = word_none;
      }
  }
  state_ = parser_end_of_line;
}

void report_nonunique(const ParserLists& lists) {
  i05mes("R02GEL ---E- Nonunique character in delimiter/bound/link lists!");
  i05mes("             delimiters: " + lists.delimiters);
  i05mes("             boundaries: " + lists.boundaries);
  i05mes("             linkers:    " + lists.linkers);
  i05mes(failed_message);
}

// The first-call check of a saveTTW taker: entry 1 must hold the new-line value.
void check_first_call(bool& first_call, SaveTTW save, int new_line_value,
                      std::string_view first_line, std::string_view second_line) {
  // first_call is a static of the taker, so the entry is checked at that taker's first call only;
  // for later lines the caller must set it.
  if (first_call && save[0] != new_line_value) {
    i05mes(first_line);
    i05mes(second_line);
    save[0] = new_line_value;
  }
  first_call = false;
}

constexpr std::string_view corrected_line = "             with the given line. Corrected.";

// Runs r02gel with the state kept in saveTTW; depth and attach flag from it when asked.
void gel_through_save(std::string_view line, int wanted, std::string_view delimiters,
                      std::string_view boundaries, std::string_view linkers, bool full,
                      std::string& word, int& word_length, SaveTTW save, std::string& stack,
                      char& current, char& previous, int& status) {
  // Count and position go back to 0 so that values of an earlier line do not carry over.
  if (save[0] == parser_start) {
    save[1] = 0;
    save[2] = 0;
    save[3] = static_cast<int>(significant_length(line));
  }
  int state = save[0];
  int count = save[1];
  int position = save[2];
  int start = save[5];
  int depth = full ? save[6] : 0;
  if (full && save[7] != 0 && save[7] != 1) save[7] = 0;
  const int attach = full ? save[7] : 0;
  // The current character is not kept in save but looked up again, so the same line must be passed
  // until it is done.
  current = position >= 1 && position <= static_cast<int>(line.size()) ? line[position - 1] : ' ';
  previous = static_cast<char>(save[8]);
  r02gel(line, wanted, delimiters, full ? boundaries : "", full ? linkers : "", attach, word,
         word_length, count, start, position, current, previous, state, depth, stack, status);
  save[0] = state;
  save[1] = count;
  save[2] = position;
  save[5] = start;
  if (full) save[6] = depth;
  // The detour over unsigned char keeps the entry between 0 and 255 where char is signed.
  save[8] = static_cast<unsigned char>(previous);
}

// The library-owned boundary stack of r02tnw and r02gel0 (they pass no boundaries).
std::string& library_stack() {
  static std::string stack(max_open_boundaries, ' ');
  return stack;
}

}  // namespace

void r02gel_add_to_word(char c, std::string& word, int& word_length, int max_length,
                        int& cut_flag) {
  // The length goes on counting past the maximum, so the characters after the first dropped one
  // are dropped too: with a maximum of 3, "abcde" leaves "abc", length 5 and cut_flag 2.
  ++word_length;
  max_length = std::min(max_length, static_cast<int>(word.size()));
  if (word_length > max_length) {
    i05mes("R02GEL ---W- Exceeded maximum word length (" + std::to_string(max_length) + ").");
    cut_flag = 2;
    return;
  }
  word[word_length - 1] = c;
  cut_flag = 0;
}

void r02gel(std::string_view line, int wanted, std::string_view delimiters,
            std::string_view boundaries, std::string_view linkers, int attach, std::string& word,
            int& word_length, int& word_count, int& word_start, int& position, char& current,
            char& previous_delimiter, int& state, int& depth, std::string& stack, int& status) {
  std::fill(word.begin(), word.end(), ' ');
  word_length = 0;
  word_start = 0;
  const ParserLists lists(delimiters, boundaries, linkers, parser_list_length);
  // The lists are compared at the start of a line only, so they must stay the same for the rest of
  // it.
  if (state == parser_start && !lists.unique()) {
    report_nonunique(lists);
    state = parser_failed;
    status = word_nonunique;
    return;
  }
  if (state < parser_start || state > parser_failed) {
    i05mes("R02GEL ---E- State value outside [1:8]: " + std::to_string(state));
    i05mes("             Check the R02GEL initialization.");
    i05mes(failed_message);
    state = parser_failed;
    status = word_bad_state;
    return;
  }
  // status is left as the caller passed it, so the state has to be tested too, as r02ttp1 does.
  if (state == parser_failed) {
    i05mes(failed_message);
    return;
  }
  status = word_more;
  // A wanted number of 0 or more rescans the line from its beginning at each call; a negative one
  // goes on from the saved position.
  const bool restart = state == parser_start || word_count < 1 || position < 1 || wanted >= 0;
  if (restart) {
    state = parser_start;
    word_count = 0;
    position = 0;
    current = ' ';
    previous_delimiter = ' ';
    depth = 0;
    std::fill(stack.begin(), stack.end(), ' ');
  }
  GelCall call(line, wanted, lists, attach, word, word_length, word_count, word_start, position,
               current, previous_delimiter, state, depth, stack, status);
  // When the scan goes on, a hard delimiter at the saved position is the one that ended the last
  // word, and so the one in front of the next.
  call.run(restart || !lists.is_hard(current) ? ' ' : current);
}

// Returns the hard delimiter in front of the word, or a blank: for b in "a,b" it is the comma. A
// cut word with more behind it gets -2; a cut last word keeps its own status.
char r02tnw(std::string_view line, int wanted, std::string_view delimiters, std::string& word,
            int& word_length, SaveTTW save, int& status) {
  static bool first_call = true;
  check_first_call(first_call, save, parser_start,
                   "R02TNW ---E- \"saveTTW(1)\" must be set to 1 at the first call",
                   corrected_line);
  char current = ' ';
  char previous = ' ';
  gel_through_save(line, wanted, delimiters, "", "", false, word, word_length, save,
                   library_stack(), current, previous, status);
  if (status == word_cut_more) status = -2;
  return previous;
}

char r02gel0(std::string_view line, int wanted, std::string_view delimiters, std::string& word,
             int& word_length, char& current, char& previous_delimiter, SaveTTW save, int& status) {
  static bool first_call = true;
  check_first_call(first_call, save, parser_start,
                   "R02GEL0 --W- \"saveTTW(1)\" must be set to 1 at the first call",
                   corrected_line);
  gel_through_save(line, wanted, delimiters, "", "", false, word, word_length, save,
                   library_stack(), current, previous_delimiter, status);
  return previous_delimiter;
}

// Keeps depth and attach flag in save as well, while the stack is the caller's and its size also
// limits the nesting. A status of -2 can be a cut word or a failure; the state in save[0] tells
// them apart.
void r02tnw3(std::string_view line, int wanted, std::string_view delimiters,
             std::string_view boundaries, std::string_view linkers, std::string& word,
             int& word_length, SaveTTW save, std::string& stack, int& status) {
  static bool first_call = true;
  check_first_call(first_call, save, parser_start,
                   "R02TNW3 --W- \"saveTTW(1)\" must be set to 1 at the first call",
                   corrected_line);
  char current = ' ';
  char previous = ' ';
  gel_through_save(line, wanted, delimiters, boundaries, linkers, true, word, word_length, save,
                   stack, current, previous, status);
  if (status == word_cut_more) status = -2;
}

namespace {

// The scanner of the standalone takers: the next word only, blank soft, other delimiters hard,
// an empty word between hard delimiters; states and saveTTW entries as the parser's. Returns
// 0, 1 for the last word, -1 for none, -2 when characters were dropped.
int next_simple_word(std::string_view line, const ParserLists& lists, std::string& word,
                     int& word_length, SaveTTW save, int restart_position) {
  std::fill(word.begin(), word.end(), ' ');
  word_length = 0;
  int& state = save[0];
  int& count = save[1];
  int& position = save[2];
  save[3] = static_cast<int>(significant_length(line));
  const int n = save[3];
  if (state == parser_start) {
    count = 0;
    // restart_position counts from 1, while position is the last character already read, hence one
    // less.
    position = std::max(restart_position, 1) - 1;
  }
  if (state == parser_end_of_line) return word_none;
  // Recovered from the line: the hard delimiter that ended the last word, which done stores in
  // save[8] as the one in front of this word.
  char pending = state == parser_after_hard && position >= 1 && position <= n &&
                         lists.is_hard(line[position - 1])
                     ? line[position - 1]
                     : ' ';
  bool cut = false;
  auto done = [&](int status) {
    save[8] = static_cast<unsigned char>(pending);
    return cut ? -2 : status;
  };
  while (position < n) {
    ++position;
    const char c = line[position - 1];
    if (lists.is_soft(c)) {
      if (state == parser_in_word) state = parser_after_word;
      continue;
    }
    if (lists.is_hard(c)) {
      ++count;
      if (state != parser_in_word && state != parser_after_word) save[5] = 0;  // empty word
      state = parser_after_hard;
      return done(word_more);  // c becomes the pending delimiter of the next call
    }
    // In "a b" the word a is complete only at b: position goes back to 2 and the next call reads b
    // again.
    if (state == parser_after_word) {
      ++count;
      state = parser_after_hard;
      --position;
      return done(word_more);
    }
    if (state != parser_in_word) {
      save[5] = position;
      state = parser_in_word;
    }
    if (++word_length <= static_cast<int>(word.size())) {
      word[word_length - 1] = c;
    } else {
      cut = true;
    }
  }
  const bool word_left =
      state == parser_in_word || state == parser_after_word || state == parser_after_hard;
  state = parser_end_of_line;
  if (!word_left) return word_none;
  ++count;
  return done(word_last);
}

}  // namespace

// The result is true for a cut word and for the last one too, so a loop on it sees each word once
// and ends at word_none.
bool r02tnw1(std::string_view line, std::string_view delimiters, std::string& word,
             int& word_length, SaveTTW save, int& status) {
  static bool first_call = true;
  check_first_call(first_call, save, parser_start,
                   "R02TNW1 --E- \"saveTTW(1)\" must be set to 1 at the first call",
                   corrected_line);
  const ParserLists lists(delimiters, "", "", taker_list_length);
  status = next_simple_word(line, lists, word, word_length, save, 1);
  return status != word_none;
}

bool r02gel1(std::string_view line, int wanted, std::string_view delimiters, std::string& word,
             int& word_length, SaveTTW save, int& status) {
  static bool first_call = true;
  check_first_call(first_call, save, 0,
                   "R02GEL1 --E- \"saveTTW(1)\" must be set to 0 at the first call",
                   "             with the given line.");
  const ParserLists lists(delimiters, "", "", taker_list_length);
  // A wanted word already passed needs a new scan from the start position in save[4]; a later one
  // is reached by going on. At count 3, wanted 2 starts over and wanted 4 continues.
  const bool restart =
      save[0] == 0 || save[0] == parser_start || (wanted >= 0 && wanted <= save[1]);
  if (restart) {
    save[0] = parser_start;
    if (save[4] < 1) save[4] = 1;
  }
  do {
    status = next_simple_word(line, lists, word, word_length, save, save[4]);
  } while (status != word_none && wanted > 0 && save[1] < wanted && save[0] != parser_end_of_line);
  // The line ended before the wanted word, so the last word read must not be returned in its
  // place.
  if (status != word_none && wanted > 0 && save[1] != wanted) {
    std::fill(word.begin(), word.end(), ' ');
    word_length = 0;
    status = word_none;
  }
  return status != word_none;
}

}  // namespace pelmo
