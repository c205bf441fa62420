// String utilities on blank-padded texts: lengths, case, comparisons, character sets, ends of a
// word and the editing routines (removal of characters, extract-and-squeeze, left-justify).
#include "sys/strings.hpp"

#include <algorithm>
#include <cassert>

namespace pelmo {

namespace {

// Edits, compares and scans texts that keep their length and are padded with blanks, with no state
// kept between calls. The public routines are mostly short entries over shared helpers:
// nonblank_ends supplies 1-based positions, comparisons under a case mode convert both sides with
// case_converted, and remove_set_members and extract_and_squeeze build the new content in a
// separate string before assign_fixed puts it back. r02xss resolves a caller's range before
// extract_and_squeeze sees it, and r02trim goes through r02xss in turn.
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 1-based positions of the first and last non-blank characters, 0 and 0 for a blank text.
void nonblank_ends(std::string_view text, int& first, int& last) {
  last = static_cast<int>(significant_length(text));
  first = 0;
  // The loop below has no bound of its own, so a blank text must leave here. For "  ab " it stops
  // at index 2, giving first 3 and last 4.
  if (last == 0) return;
  while (is_blank_char(text[first])) ++first;
  ++first;
}

bool in_set_ignoring_case(char c, std::string_view members) {
  const char u = upper_char(c);
  return std::any_of(members.begin(), members.end(), [u](char m) { return upper_char(m) == u; });
}

// Removes up to `limit` members, scanning from the left (or from the right when backwards).
void remove_counted(std::string& s, std::string_view members, int limit, bool backwards) {
  if (!backwards) {
    // Members past the limit are kept: "abcabc" with set "b" and limit 1 becomes "acabc".
    std::string kept;
    int removed = 0;
    for (char c : s) {
      if (removed < limit && in_set_ignoring_case(c, members)) {
        ++removed;
      } else {
        kept += c;
      }
    }
    s = kept;
    return;
  }
  // i stands one past the character tested, so the unsigned counter can reach 0 without wrapping.
  // Erasing shifts only characters already scanned, so none is skipped.
  for (std::size_t i = s.size(); i > 0 && limit > 0; --i) {
    if (in_set_ignoring_case(s[i - 1], members)) {
      s.erase(i - 1, 1);
      --limit;
    }
  }
}

}  // namespace

char case_converted(char c, int case_mode) {
  switch (case_mode) {
    case case_lower:
      return lower_char(c);
    case case_upper:
      return upper_char(c);
    case case_swap:
      return (c >= 'a' && c <= 'z') ? upper_char(c) : lower_char(c);
    default:
      return c;
  }
}

std::string case_converted(std::string_view text, int case_mode) {
  std::string result(text);
  for (char& c : result) c = case_converted(c, case_mode);
  return result;
}

void convert_outside_quotes(std::string_view input, std::string& output, char (*map)(char)) {
  const std::size_t count = std::min(input.size(), output.size());
  // An unmatched quote leaves the rest of the text unconverted; a doubled quote toggles twice and
  // changes nothing after it.
  bool quoted = false;
  // Reading input[i] before writing output[i] keeps this right when both are one text.
  for (std::size_t i = 0; i < count; ++i) {
    const char c = input[i];
    if (c == '\'') {
      quoted = !quoted;
      output[i] = c;
    } else {
      output[i] = quoted ? c : map(c);
    }
  }
}

int remove_set_members(std::string& text, std::string_view set, int removal_mode) {
  // Trailing blanks of the set are padding, so a blank set removes nothing; a blank is a member
  // only when a non-blank follows it in the set.
  const std::string_view members = significant_part(set);
  std::string s(significant_part(text));
  auto member = [members](char c) { return in_set_ignoring_case(c, members); };
  if (!members.empty()) {
    if (removal_mode == 0 || removal_mode == 1 || removal_mode == remove_first_from_left) {
      remove_counted(s, members, 1, false);
    } else if (removal_mode > 1) {
      // The mode itself is the limit: 3 removes the first three members, wherever they stand.
      remove_counted(s, members, removal_mode, false);
    } else if (removal_mode == remove_all || removal_mode < remove_last_from_right) {
      std::erase_if(s, member);
    } else if (removal_mode == remove_last_then_first) {
      // Only the two ends are looked at, with no search inwards. The second emptiness test covers
      // a one-character text that the first step has just used up.
      if (!s.empty() && member(s.back())) s.pop_back();
      if (!s.empty() && member(s.front())) s.erase(0, 1);
    } else if (removal_mode == remove_leading) {
      std::size_t n = 0;
      while (n < s.size() && member(s[n])) ++n;
      s.erase(0, n);
    } else if (removal_mode == remove_trailing) {
      while (!s.empty() && member(s.back())) s.pop_back();
    } else if (removal_mode == remove_last_from_right) {
      remove_counted(s, members, 1, true);
    }
  }
  assign_fixed(text, s);
  // Measured again because a removal can expose blanks: "ab x" without "x" leaves "ab ", whose
  // significant length is 2, not 3.
  return static_cast<int>(significant_length(text));
}

int extract_and_squeeze(std::string& text, int from, int to, int blank_mode, int case_mode) {
  // The loop indexes the text directly, so 0 and negative bounds must be resolved beforehand, as
  // r02xss does.
  assert(from >= 1 && to >= from && static_cast<std::size_t>(to) <= text.size());
  std::string moved;
  for (int i = from - 1; i < to; ++i) {
    const char c = text[i];
    // For " a  b " over its whole length, mode 0 keeps all six characters, mode 1 gives "a b" and
    // any other mode gives "ab".
    if (!is_blank_char(c) || blank_mode == 0) {
      moved += c;
    } else if (blank_mode == 1 && !moved.empty() && !is_blank_char(moved.back())) {
      moved += c;  // the first blank of a run; a leading run is dropped
    }
  }
  // Mode 1 never stores two blanks in a row, so at most one can stand at the end and a single
  // removal is enough.
  if (blank_mode == 1 && !moved.empty() && is_blank_char(moved.back())) moved.pop_back();
  for (char& c : moved) c = case_converted(c, case_mode);
  assign_fixed(text, moved);
  // With mode 0 this counts blanks at the end of the range too, so it can exceed the significant
  // length.
  return static_cast<int>(moved.size());
}

bool r02issp(char c) { return is_blank_char(c); }

int r02len(std::string_view text) { return static_cast<int>(significant_length(text)); }

int lencs(std::string_view text) { return r02len(text); }

void sigcha(std::string_view text, int& first, int& last) { nonblank_ends(text, first, last); }

void r02clear(std::string& text) { std::fill(text.begin(), text.end(), ' '); }

int r02case(std::string& text, int case_mode) {
  const int n = r02len(text);
  for (int i = 0; i < n; ++i) text[i] = case_converted(text[i], case_mode);
  return n;
}

void upcase(std::string_view input, std::string& output) {
  convert_outside_quotes(input, output, upper_char);
}

void locase(std::string_view input, std::string& output) {
  convert_outside_quotes(input, output, lower_char);
}

bool r02cts1(std::string_view a, std::string_view b, int case_mode) {
  // Both sides are converted alike, so lower and upper mode ignore case, while case_swap compares
  // as exactly as case_as_is.
  return case_converted(significant_part(a), case_mode) ==
         case_converted(significant_part(b), case_mode);
}

bool r02cts2(std::string_view a, std::string_view b, int case_mode) {
  const std::string_view sa = significant_part(a);
  const std::string_view sb = significant_part(b);
  // Without this test an empty prefix would match every a.
  if (sb.empty()) return sa.empty();
  if (sb.size() > sa.size()) return false;
  return case_converted(sa.substr(0, sb.size()), case_mode) == case_converted(sb, case_mode);
}

bool r02cco1(char c, std::string_view set, int case_mode) {
  const std::string_view members = significant_part(set);
  const char wanted = case_converted(c, case_mode);
  return std::any_of(members.begin(), members.end(),
                     [&](char m) { return case_converted(m, case_mode) == wanted; });
}

bool r02cco2(std::string_view a, std::string_view b, int case_mode) {
  const std::string_view sa = significant_part(a);
  return std::any_of(sa.begin(), sa.end(), [&](char c) { return r02cco1(c, b, case_mode); });
}

int r02lpc(std::string_view set, std::string_view text, int from, int to, int case_mode) {
  const int n = r02len(text);
  if (n == 0 || r02len(set) == 0) return 0;
  // From here n is at least 1, and both bounds end up within 1..n. Bounds 0 and 0 scan the whole
  // text left to right, -1 and -1 right to left.
  if (from == 0) {
    from = 1;
  } else if (from < 0 || from > n) {
    from = n;
  }
  if (to == 0 || to > n) {
    to = n;
  } else if (to < 0) {
    to = 1;
  }
  const int step = to >= from ? 1 : -1;
  // The loop ends only by a match or at `to`, which the step always reaches because both bounds
  // are in range. Testing the character first includes the end position, also when from equals to.
  for (int i = from;; i += step) {
    if (r02cco1(text[i - 1], set, case_mode)) return i;
    if (i == to) return 0;
  }
}

char r02bcha1(std::string_view text, std::string_view side, int& position, int case_mode) {
  int first = 0;
  int last = 0;
  nonblank_ends(text, first, last);
  const bool right = !side.empty() && (side[0] == 'r' || side[0] == 'R');
  position = right ? last : first;
  return position == 0 ? ' ' : case_converted(text[position - 1], case_mode);
}

void r02bcha2(std::string_view text, char& first, char& last, int& first_position,
              int& last_position, int case_mode) {
  nonblank_ends(text, first_position, last_position);
  first = first_position == 0 ? ' ' : case_converted(text[first_position - 1], case_mode);
  last = last_position == 0 ? ' ' : case_converted(text[last_position - 1], case_mode);
}

bool r02cbo1(std::string_view word, std::string_view boundaries, char& first, char& last,
             int& first_position, int& last_position, int case_mode) {
  r02bcha2(word, first, last, first_position, last_position, case_mode);
  // Equal positions rule out both a one-character word and a blank one (0 and 0). The ends are
  // compared after the case mode, so in upper mode "x" and "X" form a pair.
  return first_position != last_position && r02cco1(first, boundaries, case_mode) && last == first;
}

void r02rmbc1(std::string& word, std::string_view boundaries, int& new_length) {
  char first = ' ';
  char last = ' ';
  int first_position = 0;
  int last_position = 0;
  if (!r02cbo1(word, boundaries, first, last, first_position, last_position, case_as_is)) {
    new_length = r02len(word);
    return;
  }
  // The 1-based first position is also the 0-based index just after the opening character: " 'ab'
  // " has ends 2 and 5, so 2 characters are taken from index 2.
  new_length = last_position - first_position - 1;
  assign_fixed(word, std::string_view(word).substr(first_position, new_length));
}

void r02rmch(std::string& text, std::string_view set, int removal_mode, int& new_length) {
  new_length = remove_set_members(text, set, removal_mode);
}

void r02xss(std::string& text, int from, int to, int blank_mode, int case_mode, int& new_length) {
  const int length = static_cast<int>(text.size());
  int first = 0;
  int last = 0;
  nonblank_ends(text, first, last);
  if (from == 0) {
    from = 1;
  } else if (from < 0) {
    from = first;  // 0 for a blank text: an empty range
  }
  if (to == 0 || to > length) {
    to = length;
  } else if (to < 0) {
    to = last;
  }
  // The text stays unchanged here: length 8 with from 5 and to 3 gives -8. A `to` beyond the end
  // was cut to the length, but such a `from` is refused.
  if (length == 0 || from < 1 || from > length || to < from) {
    new_length = -length;
    return;
  }
  new_length = extract_and_squeeze(text, from, to, blank_mode, case_mode);
}

void r02trim(std::string& text, int& new_length) {
  // r02xss would report a blank text as minus its length, so it is handled apart.
  if (r02len(text) == 0) {
    r02clear(text);  // nothing to move: a blank text stays blank with length 0
    new_length = 0;
    return;
  }
  r02xss(text, -1, -1, 0, case_as_is, new_length);
}

void r02rmsp(std::string& text, int& count) {
  std::string kept;
  for (char c : text) {
    if (!is_blank_char(c)) kept += c;
  }
  count = static_cast<int>(kept.size());
  assign_fixed(text, kept);
}

void vcopy(int count, std::span<double> target, std::span<const double> source) {
  // Must precede the casts, where a negative count would turn into a huge unsigned value.
  if (count < 1) return;
  assert(static_cast<std::size_t>(count) <= target.size() &&
         static_cast<std::size_t>(count) <= source.size());
  std::copy_n(source.begin(), count, target.begin());
}

void a01iswap(int& a, int& b) { std::swap(a, b); }

}  // namespace pelmo
