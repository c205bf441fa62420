// Answer lines, trimmed output lines, typing without a line end, and the pause.
#include "sys/line_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "sys/failure.hpp"     // for Failure, InputEnded
#include "sys/fixed_text.hpp"  // for significant_part, assign_fixed
#include "sys/format.hpp"      // for write_formatted
#include "sys/messages.hpp"    // for i05mes, z01err1
#include "sys/strings.hpp"     // for r02len, r02lpc
#include "sys/sysinf.hpp"      // for the console output unit of the block
#include "sys/units.hpp"       // for read_line, write_line, flush_unit

namespace pelmo {

namespace {

// The default kept by i05rsld: its first 256 characters, as the suite's readers keep it.
constexpr std::size_t longest_default = 256;

constexpr std::string_view negative_unit_message =
    "I05RSL ---E- Zero or negative input channel number!";
constexpr std::string_view resume_hint =
    "To resume execution, type go.  Other input will terminate the job.";

// The first item of a list-directed answer, as a two-character answer variable takes it: a
// quoted string or the characters up to a blank, comma or slash, cut or padded to 2.
std::string two_character_answer(std::string_view answer) {
  std::size_t i = 0;
  while (i < answer.size() && is_blank_char(answer[i])) ++i;
  std::string item;
  if (i < answer.size() && (answer[i] == '\'' || answer[i] == '"')) {
    const char quote = answer[i++];
    while (i < answer.size() && answer[i] != quote) item += answer[i++];
  } else {
    while (i < answer.size() && !is_blank_char(answer[i]) && answer[i] != ',' && answer[i] != '/') {
      item += answer[i++];
    }
  }
  return padded_text(item, 2);
}

// The reason of the last refused answer. The dialogue runs on one thread (the program's), so
// one process-wide text serves every question.
std::string& refusal_held() {
  static std::string reason;
  return reason;
}

bool is_answer_unit(int unit) {
  const int in_unit = sysinf().inUnit;
  return unit == console_input_unit || (in_unit > 0 && unit == in_unit);
}

}  // namespace

void note_refused_answer(std::string_view reason) {
  refusal_held() = std::string(significant_part(reason));
}

const std::string& refused_answer_reason() { return refusal_held(); }

void say_refused_answer(std::string_view reason) {
  write_line(console_output_unit, reason);
  note_refused_answer(reason);
}

int writer_unit(int unit) {
  if (unit == console_input_unit || unit == console_output_unit || unit <= 0) {
    const int block_unit = sysinf().outUnit;
    return block_unit > 0 ? block_unit : console_output_unit;
  }
  return unit;
}

int read_record(int unit, std::string& record) {
  errno = 0;
  int status = read_line(unit, record);
  // The standard input stream reports a failed read(2) as its end; the C stream behind it
  // keeps the error flag and errno, so a read error on the console is told apart here.
  if (status == io_end_of_file && unit == console_input_unit && &console_in() == &std::cin &&
      std::ferror(stdin)) {
    status = errno != 0 ? errno : io_bad_record;
    std::clearerr(stdin);
  }
  // An answer came: the question asked again after a refusal was answered. An empty line
  // takes a default and answers nothing that was refused.
  if (status == io_success && is_answer_unit(unit) && significant_length(record) > 0) {
    refusal_held().clear();
  }
  return status;
}

void strip_comment(std::string& line, std::string_view comment_set, int& length, int& status) {
  if (r02len(comment_set) == 0) return;
  // The scan never passes the significant length, so the blank padding need not be read.
  const std::string_view significant = std::string_view(line).substr(0, length);
  const int p = r02lpc(comment_set, significant, 0, 0, case_upper);
  if (p == 0) return;
  for (std::size_t i = p - 1; i < line.size(); ++i) line[i] = ' ';
  if (p == 1) {
    length = 0;
    if (status != line_end_of_file) status = line_comment;
  } else {
    length = r02len(std::string_view(line).substr(0, p - 1));
  }
}

void i05rsl(int unit, std::string& line, int& length, std::string_view comment_set, int& status) {
  length = 0;
  if (unit < 1) {
    status = line_read_error;
    i05mes(negative_unit_message);
    throw Failure("");  // the message is out; the program stops with status 1
  }
  if (line.empty()) {
    status = line_no_room;
    return;
  }
  status = line_read;
  std::string record;
  const int io_status = read_record(unit, record);
  if (io_status != io_success) {
    std::fill(line.begin(), line.end(), ' ');
    if (io_status == io_end_of_file) {
      status = line_end_of_file;
    } else {
      status = line_read_error;
      z01err1("I05RSL", io_status);
    }
    return;
  }
  // Copy in place and take the significant length from the record itself: the padding of a
  // long line variable is blank and scanning it for every answer line would dominate.
  const std::size_t kept = std::min(record.size(), line.size());
  std::copy_n(record.begin(), kept, line.begin());
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(kept), line.end(), ' ');
  length = static_cast<int>(significant_length(std::string_view(line).substr(0, kept)));
  if (length == 0) return;
  strip_comment(line, comment_set, length, status);
}

void i05rsld(int unit, std::string& line, int& length, std::string_view comment_set, int& status) {
  const std::string fallback(significant_part(line).substr(0, longest_default));
  i05rsl(unit, line, length, comment_set, status);
  if (!fallback.empty() && length == 0) {
    assign_fixed(line, fallback);
    length = r02len(line);
  }
  if (length > 0) strip_comment(line, comment_set, length, status);
}

void i05wsl(int unit, std::string_view text, int& status) {
  status = io_success;
  if (text.empty()) return;
  std::string record(1, ' ');
  record.append(significant_part(text));
  status = write_formatted(writer_unit(unit), "( A )", {record});
}

void tynocr(std::string_view text, std::string_view system_word) {
  if (r02len(text) == 0) return;
  const bool vax = trimmed_text(system_word) == "VAX";
  write_formatted(console_output_unit, vax ? "( 1H+, A, $ )" : "(      A, $ )", {text});
  flush_unit(console_output_unit);
}

void pause(std::string_view text) {
  std::string first = "PAUSE";
  if (r02len(text) > 0) {
    first += ' ';
    first += significant_part(text);
  }
  // Both lines as list-directed output writes a text: one leading blank.
  write_formatted(console_output_unit, "(1X,A)", {first});
  write_formatted(console_output_unit, "(1X,A)", {resume_hint});
  flush_unit(console_output_unit);
  std::string answer;
  const int io_status = read_record(console_input_unit, answer);
  if (io_status == io_end_of_file) throw InputEnded();
  if (io_status != io_success) {
    z01err1("PAUSE", io_status);
    throw Failure("");
  }
  const std::string word = two_character_answer(answer);
  if (word != "go" && word != "  ") throw Failure("");
}

}  // namespace pelmo
