// The amplitude tools' frame on the library's command-file answers, fatal path, dialogue and
// format layer.
#include "tool_frame.hpp"

#include <cerrno>
#include <cmath>

#include "sys/clock.hpp"          // for f_date, cpusec
#include "sys/dialogue.hpp"       // for askans, asknam, askinum, askdnum, askyon
#include "sys/file_identity.hpp"  // for may_replace_log
#include "sys/fixed_text.hpp"     // for trimmed_text, padded_text, printable_text
#include "sys/format.hpp"         // for write_formatted
#include "sys/line_input.hpp"     // for say_refused_answer
#include "sys/status_file.hpp"    // for FatalLayout
#include "sys/units.hpp"          // for open_unit, open_failure_reason, write_line

namespace pelmo::amptools {
namespace {

FatalPath fatal_path_of(const ToolProfile& profile) {
  FatalPath path;
  path.program_word = profile.word;
  path.status_file = profile.status_file;
  // The width matches the padding done by ToolFrame::pend, so the pending text fills the field
  // exactly.
  path.message_width = pending_length;
  path.layout.free_format = true;
  path.layout.full_width = profile.full_message;
  return path;
}

}  // namespace

void print_banner(std::span<const std::string_view> texts) {
  const std::string rule(60, '*');
  write_line(console_output_unit, "");
  write_line(console_output_unit, " " + rule);
  for (std::string_view text : texts) {
    // The frame adds 3 characters before and 2 after the 56 of text, 61 in all, the same as the
    // blank and 60 stars of the rule, so the right edge lines up.
    write_line(console_output_unit, " * " + padded_text(text, 56) + " *");
  }
  write_line(console_output_unit, " " + rule);
  write_line(console_output_unit, "");
}

ToolClocks ToolClocks::system() {
  ToolClocks clocks;
  clocks.stamp = [] {
    std::string stamp(24, ' ');
    f_date(stamp);
    return stamp;
  };
  clocks.cpu_seconds = [](int mode) { return cpusec(mode); };
  return clocks;
}

ToolFrame::ToolFrame(const std::vector<std::string>& arguments) {
  // Without arguments answers_ stays empty and the questions go to the terminal. Otherwise the
  // first argument names the command file; later ones are not used here.
  if (arguments.empty()) return;
  command_file_ = arguments.front();
  // Pended before the attempt, because fatal_after builds its text from the pending message.
  pend(" Error opening command file " + command_file_);
  try {
    answers_ = std::make_unique<CommandAnswers>(command_file_);
  } catch (const Failure& failure) {
    fatal_after(failure);
  }
}

void ToolFrame::pend(std::string_view message) { pending_ = padded_text(message, pending_length); }

void ToolFrame::fatal() const { throw ToolFatal(pending_); }

void ToolFrame::fatal_after(const Failure& failure) const {
  // The record refused, with its file, line and value, follows the pending message.
  const std::string_view text = failure.what();
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) fatal();
  throw ToolFatal(pending_ + std::string(text.substr(end)));
}

void ToolFrame::fatal(std::string_view message) {
  pend(message);
  fatal();
}

void ToolFrame::open_output(int unit, const std::string& name, FileStatus status) {
  // Kept apart from pending_, which is padded to its full width: the reason for a failure has to
  // follow the name directly, not a run of blanks.
  const std::string message = " Error opening output file " + name;
  pend(message);
  OpenSpec spec;
  spec.status = status;
  // Cleared so that an error left by an earlier call cannot be taken for the reason this open
  // failed.
  errno = 0;
  if (const int opened = open_unit(unit, name, spec); opened != io_success) {
    fatal(message + ": " + open_failure_reason(opened));
  }
}

std::string ToolFrame::file_name(std::string_view prompt, std::string_view extension,
                                 std::string_view message) {
  pend(message);
  if (from_command_file()) {
    try {
      return std::string(trimmed_text(answers_->text(answer_name_length, message)));
    } catch (const Failure& failure) {
      fatal_after(failure);
    }
  }
  std::string name(file_question_length, ' ');
  // Only the terminal dialogue repeats a blank answer. A command file is read once per question,
  // since asking again would consume the record meant for the next one.
  do {
    asknam(prompt, extension, name);
  } while (trimmed_text(name).empty());
  return std::string(trimmed_text(name));
}

int ToolFrame::integer(std::string_view prompt, int value, std::string_view message) {
  pend(message);
  if (!from_command_file()) {
    // `value` is both the default offered and the place the answer lands in. A command file
    // ignores it and must give the number itself.
    askinum(prompt, value);
    return value;
  }
  try {
    return answers_->integer(message);
  } catch (const Failure& failure) {
    // fatal_after throws on both of its paths, so no return value is needed after it.
    fatal_after(failure);
  }
}

double ToolFrame::real(std::string_view prompt, double value, std::string_view message) {
  pend(message);
  if (!from_command_file()) {
    askdnum(prompt, value);
    return value;
  }
  // Declared outside the try so that the check for a finite number runs after it; its fatal() then
  // carries the plain pending message and does not pass through the catch.
  double answer = 0;
  try {
    answer = answers_->real(message);
  } catch (const Failure& failure) {
    fatal_after(failure);
  }
  // "nan" or "inf" reads as a number but places, steps and scales nothing.
  if (!std::isfinite(answer)) fatal();
  return answer;
}

std::string ToolFrame::text(std::string_view prompt, std::string_view default_text,
                            std::size_t length, std::string_view message) {
  pend(message);
  if (!from_command_file()) {
    // The requested length is set by the size of this blank string. The answer goes back
    // untrimmed, unlike that of file_name.
    std::string answer(length, ' ');
    askans(prompt, default_text, answer);
    return answer;
  }
  try {
    return answers_->text(length, message);
  } catch (const Failure& failure) {
    fatal_after(failure);
  }
}

char ToolFrame::letter(std::string_view prompt, char default_letter, std::string_view message) {
  pend(message);
  if (!from_command_file()) {
    char answer = default_letter;
    askyon(prompt, std::string(1, default_letter), answer);
    return answer;
  }
  try {
    return answers_->text(1, message).front();
  } catch (const Failure& failure) {
    fatal_after(failure);
  }
}

int step_count(ToolFrame& frame, std::string_view prompt, int value, std::string_view message) {
  for (;;) {
    const int steps = frame.integer(prompt, value, message);
    if (steps >= 0) return steps;
    // A negative count is asked again only on the terminal; in a command file the next read would
    // take the following record as the count. The message is the one integer() pended, and 0 is
    // accepted.
    if (frame.from_command_file()) frame.fatal();
  }
}

std::string log_file_name(ToolFrame& frame, std::string_view prompt, std::string_view extension,
                          std::string_view message, std::string_view start_text) {
  for (;;) {
    const std::string name = frame.file_name(prompt, extension, message);
    if (may_replace_log(name, start_text)) return name;
    // The refusal text replaces the question's own message, so the fatal exit says why the name
    // was not taken. On the terminal the same text is shown and the loop asks again.
    if (frame.from_command_file()) frame.fatal(log_name_refused_text(name));
    say_refused_answer(log_name_refused_text(name));
  }
}

void run_tool(const ToolProfile& profile, const std::vector<std::string>& arguments,
              const std::function<void(ToolFrame&)>& body) {
  const FatalPath path = fatal_path_of(profile);
  try {
    run_with_fatal_path(path, [&] {
      // The frame is built inside the guarded call, so a command file that cannot be opened takes
      // the same fatal path as an error in the body.
      ToolFrame frame(arguments);
      body(frame);
    });
  } catch (const ToolFatal& stop) {
    if (profile.fatal_on_terminal) {
      std::string first(2, ' ');
      first.append(profile.word).append(" --E- Fatal error running the program");
      write_line(console_output_unit, first);
      const std::string_view text = stop.what();
      const std::size_t end = text.find('\n');
      std::string second(1, ' ');
      // Only the part before the line break is printed here, padded back to the full message
      // width; without a break, substr takes the whole text.
      second.append(printable_text(padded_text(text.substr(0, end), pending_length)));
      write_line(console_output_unit, second);
    }
    // The line of the command file that holds a refused value (its file, line and value) is
    // said on the terminal whatever the profile.
    const std::string_view text = stop.what();
    if (const std::size_t end = text.find('\n'); end != std::string_view::npos) {
      throw Failure(printable_text(text.substr(end + 1)));
    }
    throw Failure("");
  }
}

}  // namespace pelmo::amptools
