/*
 * Recovers a run's set-up and one solution from its text log. The reader scans line by line to the
 * table head, picks three fields by the first ten characters of their lines and hands each line
 * passed to the caller's callback. It then steps down to the wanted row, whose six numbers are cut
 * out by column. Failures throw the message pended last in the frame, so each message is set
 * before the steps it describes.
 */
#include "logged_run.hpp"

#include <algorithm>
#include <exception>
#include <fstream>

#include "sys/fixed_text.hpp"  // for trimmed_text
#include "sys/run_inputs.hpp"  // for note_run_input

namespace pelmo::amptools {

std::string logged_field(const std::string& line) {
  return line.size() > 33 ? std::string(trimmed_text(line.substr(33))) : std::string();
}

namespace {

// The six numbers of a solution line, eight columns each from column 3.
std::array<double, 6> solution_values(const ToolFrame& frame, const std::string& line) {
  std::array<double, 6> values{};
  if (line.size() < 50) frame.fatal();
  for (int c = 0; c < 6; ++c) {
    try {
      std::size_t used = 0;
      const std::string part = line.substr(2 + 8 * c, 8);
      values[c] = std::stod(part, &used);
      // std::stod stops at the first character it cannot use, so "12.5x" would pass as 12.5; only
      // blanks may follow the number.
      if (!trimmed_text(part.substr(used)).empty()) frame.fatal();
    } catch (const std::exception&) {
      frame.fatal();
    }
  }
  return values;
}

}  // namespace

LoggedSetUp read_logged_run(
    ToolFrame& frame, const std::string& log, int nn,
    const std::function<void(const std::string& head, const std::string& line)>& take_line) {
  frame.pend("Error opening log file " + log);
  std::ifstream in(log);
  if (!in) frame.fatal();
  note_run_input(log);
  frame.pend("Error reading log file " + log);
  LoggedSetUp logged;
  std::string line;
  for (;;) {
    if (!std::getline(in, line)) frame.fatal();
    const std::string head = line.substr(0, std::min<std::size_t>(10, line.size()));
    if (head == " #   Alpha") break;
    try {
      if (head == " Data file") logged.data = logged_field(line);
      if (head == " Angular u") logged.unit_code = std::stoi(logged_field(line));
      if (head == " Fitting r") logged.fraction = std::stod(logged_field(line));
    } catch (const std::exception&) {
      frame.fatal();
    }
    take_line(head, line);
  }
  // The first row stands directly under the head, so after nn reads `line` holds row nn. With nn =
  // 0 it would still hold the head, which fails as a number and is fatal.
  for (int k = 0; k < nn; ++k) {
    if (!std::getline(in, line)) frame.fatal();
  }
  logged.values = solution_values(frame, line);
  return logged;
}

}  // namespace pelmo::amptools
