// The prompt line, the prompt writer at a column, and the text, yes/no and file-name
// questions. The number questions are in dialogue_numbers.cpp.
#include "sys/dialogue.hpp"

#include <algorithm>

#include "sys/failure.hpp"     // for InputEnded
#include "sys/file_spec.hpp"   // for r02fse
#include "sys/fixed_text.hpp"  // for significant_part, assign_fixed
#include "sys/format.hpp"      // for write_formatted
#include "sys/line_input.hpp"  // for i05rsl, i05rsld, writer_unit
#include "sys/messages.hpp"    // for i05mes
#include "sys/strings.hpp"     // for upcase
#include "sys/sysinf.hpp"      // for sysinf, fill_sysinf
#include "sys/units.hpp"       // for console_output_unit

namespace pelmo {

namespace {

constexpr std::string_view comment_set = "!";
constexpr std::string_view yes_no_hint = "Please answer by Yes, No, or CR for default. ";
constexpr std::string_view file_name_too_long = "ASKNAM -E- File name too long.";
constexpr std::string_view file_name_parse_warning = "ASKNAM --W-: Error parsing file name:";

// Joins texts by appending (GCC 12 warns wrongly about "literal" + std::string temporaries).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

int input_unit() {
  const int unit = sysinf().inUnit;
  return unit > 0 ? unit : 5;
}

int output_unit() { return writer_unit(console_output_unit); }

// Width of the screen for the prompt writer; an unfilled block gets its two messages.
int screen_width() {
  const int width = sysinf().screenW;
  if (width >= 4) return width;
  i05mes("I05ASK ---E- \"screenW\" from  @sysinf.fi  not defined!");
  i05mes("             Don't forget to include  @sysinf.fd  in the main program!");
  return 60;
}

// True when the last part of a path names an extension: a "." followed by a character.
bool has_own_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 >= name.size()) return false;
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos || dot > slash;
}

// Reads one line with i05rsl or i05rsld, reading past comment lines; end of input ends the
// program through InputEnded.
int read_line_past_comments(std::string& answer, bool keep_default) {
  const std::string default_answer = answer;
  while (true) {
    int length = 0, status = 0;
    if (keep_default) {
      answer = default_answer;
      i05rsld(input_unit(), answer, length, comment_set, status);
    } else {
      i05rsl(input_unit(), answer, length, comment_set, status);
    }
    if (status == line_comment) continue;
    if (status == line_end_of_file) throw InputEnded();
    return status;
  }
}

}  // namespace

namespace detail {

std::string write_long_question(std::string_view question) {
  std::string_view rest = significant_part(question);
  std::size_t window = 41;
  while (rest.size() > 41) {
    // The last blank within the window; without one, the window widens until a blank falls in.
    std::size_t cut = std::string_view::npos;
    for (std::size_t w = window; w <= rest.size() && cut == std::string_view::npos; ++w) {
      const std::size_t blank = rest.substr(0, w).find_last_of(' ');
      if (blank != std::string_view::npos) cut = blank;
    }
    if (cut == std::string_view::npos) break;
    write_formatted(output_unit(), "( 1x, A )", {rest.substr(0, cut)});
    rest.remove_prefix(cut + 1);
    window = 42;
  }
  return std::string(rest);
}

void write_prompt(std::string_view line) {
  write_formatted(output_unit(), "( 1x, A, ': ', $ )", {significant_part(line)});
}

int read_answer(std::string& answer) { return read_line_past_comments(answer, true); }

}  // namespace detail

using namespace detail;

void r02mplf(std::string_view question, std::string_view default_text, std::string& line,
             std::size_t min_width, std::size_t min_field) {
  std::fill(line.begin(), line.end(), ' ');
  const long length = static_cast<long>(line.size());
  long q = static_cast<long>(significant_length(question));
  long d = static_cast<long>(significant_length(default_text));
  long field = 0;
  if (d > 0) {
    field = std::min(std::max(d + 4, static_cast<long>(min_field)), length);
    d = std::max(0L, std::min(d, field - 4));
    q = std::max(0L, std::min(q, length - field - 1));
  } else {
    q = std::min(q, length);
  }
  const long width = std::min(std::max(q + field + 1, static_cast<long>(min_width)), length);
  line.replace(0, q, question.substr(0, q));
  // Columns are 1-based in the comments: dots from q + 2 (1 without a question).
  const long first_dot = q > 0 ? q + 2 : 1;
  const long last_dot = field > 0 ? width - field - 1 : width;
  for (long column = first_dot; column <= last_dot; ++column) line[column - 1] = '.';
  if (field > 0 && width - field + 2 <= length && width - field >= 0) {
    line.replace(width - field, 2, "< ");
    line.replace(width - 2 - d, d, default_text.substr(0, d));
    line.replace(width - 2, 2, " >");
  }
}

void r02mplfix(std::string_view question, std::string_view default_text, std::string& line,
               std::size_t min_width) {
  r02mplf(question, default_text, line, min_width, 1);
}

void i05ask(std::string_view text, int answer_column) {
  const int width = screen_width();
  int t = std::min({static_cast<int>(significant_length(text)), width - 4, 76});
  t = std::max(t, 0);
  const int column = std::min({answer_column, width - 1, 79});
  std::string line(80, ' ');
  line.replace(0, t, text.substr(0, t));
  if (t > 0 && line[t - 1] == ':') line[--t] = ' ';
  if (t == 0) {
    write_formatted(output_unit(), "( 1x, ': ', $ )");
    return;
  }
  int used = t;
  if (t + 3 < column) {
    for (int c = t + 2; c <= column - 3; ++c) line[c - 1] = '.';
    used = column - 3;
  }
  write_formatted(output_unit(), "( 1x, a, ': ', $ )", {std::string_view(line).substr(0, used)});
}

int askans(std::string_view question, std::string_view default_answer, std::string& answer) {
  const std::string rest = write_long_question(question);
  std::string line(question_line_length, ' ');
  r02mplf(rest, default_answer, line, question_min_width, question_min_field);
  write_prompt(line);
  assign_fixed(answer, significant_part(default_answer));
  return read_answer(answer);
}

void askyon(std::string_view question, std::string_view default_answer, char& answer) {
  const std::string_view given = trimmed_text(default_answer);
  std::string_view shown;
  if (!given.empty() && (given.front() == 'Y' || given.front() == 'y')) shown = "Yes";
  if (!given.empty() && (given.front() == 'N' || given.front() == 'n')) shown = "No";
  std::string text(significant_part(question));
  text = text.empty() ? "[ Y / N ]" : text + " [ Y / N ]";
  if (text.size() > 80) text.resize(80);
  while (true) {
    std::string typed(80, ' ');
    askans(text, shown, typed);
    std::string upper(typed.size(), ' ');
    upcase(typed, upper);
    if (upper.front() == 'Y' || upper.front() == 'N') {
      answer = upper.front();
      return;
    }
    write_formatted(output_unit(), "(1x,A)", {yes_no_hint});
    note_refused_answer(joined({" ", yes_no_hint}));
  }
}

void asknam(std::string_view question, std::string_view default_extension, std::string& name) {
  fill_sysinf();
  const std::string default_text =
      joined({".", significant_part(default_extension.substr(0, 11))});
  assign_fixed(name, "");
  std::string line(file_question_length, ' ');
  if (default_text.size() < 2) {
    r02mplf(question, "", line, question_min_width, question_min_field);
    write_prompt(line);
    read_line_past_comments(name, false);
    return;
  }
  r02mplf(question, default_text, line, question_min_width, question_min_field);
  while (true) {
    write_prompt(line);
    // Read into a longer line, so that an answer too long for the name can be asked again.
    std::string typed(std::max<std::size_t>(name.size() + 1, 1024), ' ');
    read_line_past_comments(typed, false);
    const std::string_view answer = significant_part(typed);
    if (answer.size() > name.size()) {
      i05mes(file_name_too_long);
      note_refused_answer(joined({" ", file_name_too_long}));
      continue;
    }
    if (answer.empty()) return;
    int length = 0, status = 0;
    r02fse(answer, "EXTENSION", sysinf().fsName, length, status);
    if (status < 0) {
      i05mes(file_name_parse_warning);
      write_formatted(output_unit(), "(1x,A)", {joined({"\"", answer, "\""})});
      // The parser gives no field of a name it cannot parse (one with a blank, say): the
      // extension is then told from the name itself, so that "a b.dat" is not made "a b.dat.dat".
      length = has_own_extension(answer) ? 1 : 0;
    }
    if (length > 0) {
      assign_fixed(name, answer);
      return;
    }
    if (answer.size() + default_text.size() <= name.size()) {
      assign_fixed(name, std::string(answer) + default_text);
      return;
    }
    i05mes(file_name_too_long);
    note_refused_answer(joined({" ", file_name_too_long}));
  }
}

}  // namespace pelmo
