// The word routines of multiplot's table reader.
#include "table_words.hpp"

#include "sys/fixed_text.hpp"   // for is_blank_char, significant_length
#include "sys/keyed_words.hpp"  // for i05rod2
#include "sys/units.hpp"        // for say

namespace pelmo::multiplot {

namespace {

inline constexpr std::string_view first_call_error =
    "R02TNW2 --E- \"saveTTW(1)\" must be set to 1 at the first call";
inline constexpr std::string_view first_call_correction =
    "             with the given line. Corrected.";

// NUL and the control characters TAB to CR count as blanks.
char as_blank(char c) { return is_blank_char(c) ? ' ' : c; }

int length_of(std::string_view text) { return static_cast<int>(significant_length(text)); }

}  // namespace

// Counts the places where a word begins, so a run of delimiters separates only once: "a,,b" with
// "," gives 2.
int r02wordcount(std::string_view text, std::string_view delimiters) {
  const int n = length_of(text);
  if (n == 0) return 0;
  std::string set(delimiters.substr(0, 32));
  // The fill makes the blank a delimiter for any set shorter than 32 characters, so "a b" counts
  // as two words even with ",".
  set.resize(32, ' ');
  int count = 0;
  bool inside = false;
  for (int i = 0; i < n; ++i) {
    const char c = as_blank(text[i]);
    if (set.find(c) != std::string::npos) {
      inside = false;
    } else if (!inside) {
      ++count;
      inside = true;
    }
  }
  return count;
}

bool r02tnw2(std::string_view text, std::string_view delimiters, std::string& word,
             int& word_length, std::span<int, 9> state, int& status) {
  // The routine's own memory, as the library keeps it: the first call of the run and the two
  // delimiters last seen on the line.
  static bool first_call = true;
  // These are not reloaded from the state, so element 9 is right only if one line is read to its
  // end before another begins.
  static char older = ' ', newer = ' ';
  // Unlike in r02wordcount, trailing blanks are cut off: the blank delimits only when another
  // delimiter follows it, as in " ,", or when the set is empty. With "," alone, "a b" stays one
  // word.
  std::string set(delimiters.substr(0, significant_length(delimiters.substr(0, 64))));
  if (set.empty()) set.push_back(' ');
  const bool blank_delimits = set.find(' ') != std::string::npos;
  word_length = 0;
  status = 0;
  if (word.empty()) {
    status = -1;
    return false;
  }
  if (first_call) {
    first_call = false;
    if (state[0] != word_new_line) {
      say(first_call_error);
      say(first_call_correction);
      state[0] = word_new_line;
    }
  }
  int code = state[0], count = state[1], position = state[2], length = state[3];
  int start = state[5];
  const auto save = [&] {
    state[0] = code;
    state[1] = count;
    state[2] = position;
    state[3] = length;
    state[5] = start;
    state[8] = static_cast<unsigned char>(older);
    for (std::size_t k = static_cast<std::size_t>(word_length); k < word.size(); ++k) word[k] = ' ';
  };
  if (code == word_new_line) {
    count = 0, position = 0, start = 0;
    // Measured only at a new line; later calls index the text by this stored length, so the caller
    // must pass the same line again.
    length = length_of(text);
    older = newer = ' ';
    if (length == 0) {
      status = -1;
      code = word_line_done;
      save();
      return false;
    }
  }
  // Reached after the last word, and also after a closing delimiter: "a," with "," gives "a" with
  // status 0, then this exit with status -1.
  if (position + 1 > length) {
    status = -1;
    if (code == word_after_delimiter) code = word_line_done;
    save();
    return false;
  }
  bool taken = false;
  for (int i = position + 1; i <= length; ++i) {
    const char c = as_blank(text[i - 1]);
    const bool delimiter = set.find(c) != std::string::npos;
    if (delimiter && c != ' ') {
      older = newer;
      newer = c;
      if (code == word_open) {
        code = word_after_delimiter;
        ++count;
        position = i;
        save();
        return true;
      }
      if (code == word_after_blank) code = word_after_delimiter;
    } else if (delimiter && blank_delimits) {
      if (code == word_open) {
        // A blank is recorded only when it ends a word, so in "a , b" with " ," the comma remains
        // the delimiter reported before "b".
        older = newer;
        newer = ' ';
        ++count;
        code = word_after_blank;
        position = i;
        save();
        return true;
      }
    } else {
      taken = true;
      if (code == word_open) {
        // Characters beyond the room are dropped but still scanned, so the next call starts behind
        // the whole word.
        if (word_length < static_cast<int>(word.size())) {
          word[static_cast<std::size_t>(word_length++)] = text[i - 1];
        } else {
          status = -2;
        }
      } else {
        code = word_open;
        word_length = 1;
        start = i;
        word[0] = text[i - 1];
      }
    }
  }
  position = length;
  const bool open = code == word_open && taken;
  code = word_line_done;
  if (!open) {
    status = -1;
    word_length = 0;
    save();
    return false;
  }
  ++count;
  // No delimiter closes the last word, so the newest one seen is the one before it.
  older = newer;
  status = 1;
  save();
  return true;
}

const TableReaderRoutines& plotter_table_routines() {
  // Static storage keeps the returned reference valid after the call.
  static constexpr TableReaderRoutines routines{r02wordcount, r02tnw2, i05rod2};
  return routines;
}

}  // namespace pelmo::multiplot
