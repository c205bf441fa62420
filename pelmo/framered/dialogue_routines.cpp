// framered's dialogue routines: every prompt on the unit given (the terminal), every reply one
// line of standard input.
#include "dialogue_routines.hpp"

#include <optional>

#include "kalep_sets.hpp"      // for errmsg, with_file_number
#include "sys/fixed_text.hpp"  // for padded_text
#include "sys/format.hpp"      // for format_text, read_formatted, write_list_directed
#include "sys/strings.hpp"     // for sigcha
#include "sys/units.hpp"       // for read_line, write_line

namespace pelmo::framered {

namespace {

// An integer of at most ten columns; nullopt when the text does not convert.
std::optional<int> integer_field(std::string_view text) {
  if (text.size() > 10) return std::nullopt;
  int value = 0;
  if (read_formatted(padded_text(text, 10), "(i10)", {&value}) != io_success) return std::nullopt;
  return value;
}

// The second number of an intwo reply from position p (0-based) on: a blank there keeps the
// default.
std::optional<int> second_number(const std::string& reply, std::size_t p, std::size_t len,
                                 int current) {
  if (p >= len || reply[p] == ' ') return current;
  return integer_field(std::string_view(reply).substr(p, len - p));
}

// The two numbers of a reply, or nullopt when either does not convert.
std::optional<std::pair<int, int>> two_numbers(const std::string& reply, int first, int second) {
  const std::size_t len = static_cast<std::size_t>(ilen(reply));
  if (reply[0] == ' ' || reply[0] == ',') {
    const std::size_t p = reply[1] == ',' ? 2 : 1;
    if (reply[1] == ' ') return std::pair{first, second};
    const auto b = second_number(reply, p, len, second);
    if (!b) return std::nullopt;
    return std::pair{first, *b};
  }
  std::size_t cut = 1;
  while (cut < len && reply[cut] != ' ' && reply[cut] != ',') ++cut;
  const auto a = integer_field(std::string_view(reply).substr(0, cut));
  if (!a) return std::nullopt;
  const auto b = second_number(reply, cut + 1, len, second);
  if (!b) return std::nullopt;
  return std::pair{*a, *b};
}

}  // namespace

std::string FileSeries::name_of(int k) const {
  const int number = first + (k - 1) * increment;
  std::string result = padded_text(name, 13);
  result.replace(1, 5, format_text("(i5.5)", {number}));
  return result;
}

int qfrm(std::string_view name, int n) {
  for (int i = std::min<int>(n, static_cast<int>(name.size())); i >= 1; --i) {
    if (name[static_cast<std::size_t>(i - 1)] != ' ') return i;
  }
  return 0;
}

int ilen(std::string_view text) { return qfrm(text, static_cast<int>(text.size())); }

FileSeries getfn(int unit) {
  FileSeries s;
  s.last = 0;
  s.increment = 1;
  std::string answer;
  int n = 0;
  while (true) {
    write_line(unit, file_name_prompt, false);
    if (read_line(console_input_unit, answer) != io_success) return s;
    s.name = padded_text(answer, 13);
    n = qfrm(s.name, 13);
    if (n == 0) return s;
    s.name = padded_text(frames::with_file_number(s.name, "000"), 13);
    if (n >= 10) break;
    write_list_directed(unit, {wrong_name_length});
  }
  const std::string kept = s.name;
  if (n > 10) {
    s.name.replace(10, 3, "   ");
    while (true) {
      write_line(unit, series_prompt, false);
      if (read_line(console_input_unit, answer) != io_success) return s;
      if (read_formatted(padded_text(answer, 20), "(2i10)", {&s.last, &s.increment}) ==
          io_success) {
        break;
      }
    }
    if (s.increment == 0) s.increment = 1;
  }
  s.first = integer_field(kept.substr(1, 5)).value_or(0);
  if (s.last == 0) s.last = s.first;
  if (s.last < s.first && s.increment > 0) s.increment = -s.increment;
  s.count = (s.last - s.first) / s.increment + 1;
  s.start = s.first - s.increment;
  s.none = false;
  return s;
}

void askyes(int /*unit*/, bool& answer, bool& end_of_input) {
  answer = true;
  end_of_input = true;
  std::string line;
  while (true) {
    if (read_line(console_input_unit, line) != io_success) return;
    end_of_input = false;
    line = padded_text(line, 80);
    if (ilen(line) == 0) return;
    if (line[0] == 'N' || line[0] == 'n') {
      answer = false;
      return;
    }
    if (line[0] == 'Y' || line[0] == 'y') return;
    frames::errmsg(reply_error);
  }
}

bool intwo(std::string_view question, int& first, int& second) {
  int from = 0, to = 0;
  sigcha(question, from, to);
  // One blank, the significant question, blanks to column 37 (at least one), the defaults.
  const std::string significant =
      to > 0 ? std::string(question.substr(static_cast<std::size_t>(from - 1),
                                            static_cast<std::size_t>(to - from + 1)))
             : std::string();
  const std::string text = padded_text(" " + significant, std::max<std::size_t>(significant.size() + 2, 37)) +
                           format_text("('<',i10,1x,i10,' >:')", {first, second});
  std::string reply;
  while (true) {
    write_line(console_output_unit, text, false);
    if (read_line(console_input_unit, reply) != io_success) return false;
    reply = padded_text(reply, 50);
    if (const auto numbers = two_numbers(reply, first, second)) {
      first = numbers->first;
      second = numbers->second;
      return true;
    }
    write_line(console_output_unit, conversion_error);
  }
}

}  // namespace pelmo::framered
