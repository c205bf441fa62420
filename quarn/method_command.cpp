// The METHOD command: the method code from the typed name (asked for in interactive mode), with
// the setting that methods 12, 14, 16 and 17 take from the third and fourth levels.
#include <string>

#include "quarn/method_table.hpp"      // for recognised_method
#include "quarn/monitor_commands.hpp"
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/number_text.hpp"         // for r02c2i1, r02c2r1

namespace pelmo::quarn::detail {

namespace {

constexpr std::string_view method_question = "What is the method of minimization?";
constexpr std::string_view default_method = "B-F-G-S";
constexpr std::string_view tries_question = "What is the number of tries?";
constexpr int bounds_mode_element = 55;
constexpr int deviat_defined = 43;
// Tries of the Monte-Carlo methods per variable to be varied when none are set.
constexpr int tries_per_variable = 1000;

bool blank(std::string_view level) { return trimmed_text(level).empty(); }

// The level as an integer with the conversion's status.
int converted(std::string_view level, int& status) {
  status = 0;
  return r02c2i1(trimmed_text(level), status);
}

// Methods 16 and 17: the number of tries in maxNFE and the common deviate; false on a failure.
Outcome monte_carlo_settings(Command& c, int code) {
  DataSet& d = c.data;
  for (;;) {
    if (!blank(c.words[2])) {
      int status = 0;
      const int tries = converted(c.words[2], status);
      if (status == 0) {
        d.stat(st::max_evaluations) = tries;
        break;
      }
      if (automatic(d)) return Outcome::failed;
      c.words[2] = padded_text("", level_length);
    }
    if (d.stat(st::max_evaluations) == 0)
      d.stat(st::max_evaluations) = tries_per_variable * d.stat(st::free_variables);
    if (automatic(d)) break;
    const std::string answer =
        ask_answer(d, tries_question, std::to_string(d.stat(st::max_evaluations)));
    if (begins_with(answer, "E")) return Outcome::abandoned;
    if (answer.empty()) break;
    c.words[2] = padded_text(answer, level_length);
  }
  if (!blank(c.words[3])) {
    int status = 0;
    const double deviate = r02c2r1(trimmed_text(c.words[3]), status);
    if (status < 0) return Outcome::failed;
    d.deviat.fill(deviate);
    d.stat(deviat_defined) = 1;
  }
  d.stat(st::method) = code;
  return Outcome::finished;
}

}  // namespace

Outcome method_command(Command& c) {
  DataSet& d = c.data;
  int code = 0;
  for (;;) {
    if (begins_with(c.words[1], "HE")) {
      show_help(d, "METHOD");
      return Outcome::finished;
    }
    if (begins_with(c.words[1], "EX")) return Outcome::abandoned;
    if (blank(c.words[1]) && automatic(d)) return Outcome::incomplete;
    code = blank(c.words[1]) ? 0 : recognised_method(c.words[1]);
    if (code != 0) break;
    if (automatic(d)) return Outcome::illegal;
    const std::string answer = ask_answer(d, method_question, default_method);
    c.words[1] = padded_text(answer.empty() ? default_method : std::string_view(answer), level_length);
  }
  switch (code) {
    case bounded_method:
      if (!blank(c.words[2])) {
        int status = 0;
        c.session.bounds_mode = converted(c.words[2], status);
      }
      d.stat(bounds_mode_element) = c.session.bounds_mode;
      d.stat(st::method) = code;
      return Outcome::finished;
    case coordinate_descent_method:
      if (blank(c.words[2])) {
        d.stat(st::search_coordinate) = 0;
      } else {
        int status = 0;
        d.stat(st::search_coordinate) = converted(c.words[2], status);
        if (status != 0 || d.stat(st::search_coordinate) == 0) {
          if (automatic(d)) return Outcome::failed;
          d.stat(st::search_coordinate) = 0;
        }
      }
      d.stat(st::method) = code;
      return Outcome::finished;
    case monte_carlo_method:
    case annealing_monte_carlo_method:
      return monte_carlo_settings(c, code);
    default:
      d.stat(st::method) = code;
      return Outcome::finished;
  }
}

}  // namespace pelmo::quarn::detail
