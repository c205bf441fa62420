// The PROBLEM command: a test problem or the user problem set up by its first evaluation after a
// full reset, the list of test problems, the user objective's own dialogue and type change, and
// an evaluation of the user function at a chosen output level.
#include <array>
#include <cmath>
#include <string>

#include "num/machine_constants.hpp"   // for x02rmdc
#include "quarn/data_set_reset.hpp"    // for e4reset
#include "quarn/monitor_commands.hpp"
#include "quarn/questions.hpp"         // for i05yesno, i05aski
#include "quarn/routine_support.hpp"   // for at
#include "quarn/services.hpp"          // for e4cputime
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/format.hpp"              // for write_formatted
#include "sys/number_text.hpp"         // for r02c2i1
#include "sys/units.hpp"               // for write_line

namespace pelmo::quarn::detail {

namespace {

// Commands reach either a full set-up or work on the user problem already in place. A set-up
// resets the data set, zeroes the counters and lets the first e4fun1 call define the problem,
// after which complete derives the end point, free count, bounds and scaling. The user dialogue
// and output requests pass their wishes to the objective through status entries that are set for a
// single evaluation and then cleared. Missing levels are asked for at the terminal, while an
// automatic run returns incomplete.
constexpr std::array<std::string_view, 19> test_problem_names = {
    "Rosenbrock",
    "Powell-Wood",
    "Wood problem",
    "Trigonometric multimodal problem",
    "Spiral chute",
    "A cunning problem",
    "2-dimensional squared function",
    "User-defined squared problem",
    "Sinusoidal chute",
    "One-dimensional problem",
    "Least Squares exponential approximation",
    "Least Squares polynomial approximation",
    "Polynomial approximation (nonsmooth case)",
    "Constant function",
    "... UNDEFINED ...",
    "... UNDEFINED ...",
    "... UNDEFINED ...",
    "... UNDEFINED ...",
    "... UNDEFINED ...",
};

constexpr std::string_view list_title = " Test functions are as follows:";
constexpr std::string_view more_question = "More information?";
constexpr std::string_view test_question = "Test number?";
constexpr std::string_view what_question = "What do you want? [ List / test no. ]";
constexpr std::string_view kind_question = "Specify the problem to be solved [ User / Test ]";
constexpr std::string_view output_question = "Output mode flag? (positive or press CR)";
constexpr std::string_view level_reset_question = "Reset this value?";
constexpr std::string_view level_line_format = "(' Message level is equal to ',I2)";

constexpr int dialogue_activator = 101;
constexpr int user_function_type = 102;
constexpr int type_change_activator = 103;
constexpr int user_output_level = 104;
constexpr int x_scale_defined = 54;
constexpr int values_scaled = 57;

bool blank(std::string_view level) { return trimmed_text(level).empty(); }

void list_test_problems(const DataSet& d) {
  write_line(console_output_unit, list_title);
  write_line(console_output_unit, "");
  for (int k = 1; k <= static_cast<int>(test_problem_names.size()); ++k)
    write_formatted(console_output_unit, "(1X,I2,' ... ',A50)",
                    {k, padded_text(test_problem_names[at(k - 1)], 50)});
  const char answer = automatic(d) ? 'Y'
                                   : i05yesno(more_question, "N", d.settings.comment_chars,
                                              d.settings.answer_column);
  if (answer == 'Y') show_help(d, "TEST-LIST");
}

// The completion of a set-up or a changed user point: end point, free count, bounds, scaling.
void complete(DataSet& d) {
  const int n = d.nVar();
  for (int i = 0; i < n; ++i) d.xEnd[at(i)] = d.xStart[at(i)];
  d.fEnd = d.fStart;
  d.stat(st::free_variables) = 0;
  // Default bounds are plus and minus the square root of the safe large number, so that squaring a
  // bound stays within that number.
  const double root = std::sqrt(x02rmdc(safe_large_code));
  for (int i = 0; i < n; ++i) {
    // A fixed variable gets both bounds equal to its start value, even when bounds were defined
    // before.
    if (d.iFixer[at(i)] == 0) {
      d.BL[at(i)] = d.BU[at(i)] = d.xStart[at(i)];
      continue;
    }
    ++d.stat(st::free_variables);
    if (d.stat(st::lower_bounds_defined) == 0) d.BL[at(i)] = -root;
    if (d.stat(st::upper_bounds_defined) == 0) d.BU[at(i)] = root;
  }
  // Set only after the loop, which reads both flags for each variable; set inside it, they would
  // leave the later free variables without default bounds.
  d.stat(st::lower_bounds_defined) = 1;
  d.stat(st::upper_bounds_defined) = 1;
  if (d.stat(x_scale_defined) == 0)
    for (int i = 0; i < n; ++i) d.xScale[at(i)] = 1;
}

Outcome set_up(Command& c) {
  DataSet& d = c.data;
  e4reset(d, "ALL");
  // The evaluation counter must be 0 here, because e4fun1 sets a problem up only on its first
  // evaluation.
  d.stat(st::evaluations) = d.stat(st::iterations) = d.stat(st::gradient_estimations) = 0;
  int minutes = 0;
  double seconds = 0;
  e4cputime(0, minutes, seconds, d.dwUnit);
  d.stat(st::variables) = 0;
  // The fourth level may give the number of variables. A number outside 1 to max_variables leaves
  // the count at 0; unreadable text does the same at the terminal but is illegal in an automatic
  // run.
  if (!blank(c.words[3])) {
    int status = 0;
    const int n = r02c2i1(trimmed_text(c.words[3]), status);
    if (status != 0) {
      if (automatic(d)) return Outcome::illegal;
    } else if (n >= 1 && n <= max_variables) {
      d.stat(st::variables) = n;
    }
  }
  if (!automatic(d) && d.stat(st::message_level) >= 2) {
    write_formatted(console_output_unit, level_line_format, {d.stat(st::message_level)});
    if (i05yesno(level_reset_question, "Y", d.settings.comment_chars, d.settings.answer_column) !=
        'N') {
      d.stat(st::message_level) = 1;
      d.stat(st::terminal_stopping) = 0;
    }
  }
  // Cleared ahead of the evaluation; if x_scale_defined is still 0 afterwards, complete sets the
  // scale factors to 1.
  d.stat(x_scale_defined) = d.stat(values_scaled) = 0;
  d.fStart = c.session.objective.e4fun1(d.xStart);
  d.stat(dialogue_activator) = d.stat(type_change_activator) = 0;
  complete(d);
  return Outcome::finished;
}

// PROBLEM,USER,D or N at the current point: the objective's dialogue may change the problem.
Outcome user_dialogue(Command& c, int activator) {
  DataSet& d = c.data;
  d.stat(activator) = 1;
  const int n_before = d.nVar();
  d.aux1 = d.xEnd;
  d.iAux1 = d.iFixer;
  const double f_before = d.fEnd;
  const double f = c.session.objective.e4fun1(d.xEnd);
  d.stat(activator) = 0;
  // A new dimension, value, coordinate or fixing counts as a change, and so does a NaN value. The
  // coordinates are compared over the whole arrays against the copies in aux1 and iAux1, which
  // this overwrites.
  bool changed = d.nVar() != n_before || !(f == f_before);
  for (int i = 0; i < max_variables && !changed; ++i)
    changed = d.xEnd[at(i)] != d.aux1[at(i)] || d.iFixer[at(i)] != d.iAux1[at(i)];
  // The start point must take over the result first, since complete copies xStart and fStart back
  // to the end point and would otherwise undo the dialogue's changes.
  d.xStart = d.xEnd;
  d.fStart = f;
  if (changed) {
    d.fEnd = f;
    e4reset(d, "");
  }
  complete(d);
  return Outcome::finished;
}

Outcome user_output(Command& c) {
  DataSet& d = c.data;
  int level = -1;
  const std::string_view fourth = trimmed_text(c.words[3]);
  // Only the first digit counts, so 25 gives level 2. Without a leading digit the question offers
  // 1 and is repeated while the answer is negative.
  if (!fourth.empty() && std::isdigit(static_cast<unsigned char>(fourth.front())))
    level = fourth.front() - '0';
  while (level < 0) {
    level = 1;
    i05aski(output_question, level, d.settings.comment_chars, d.settings.answer_column);
  }
  d.stat(user_output_level) = level;
  d.fEnd = c.session.objective.e4fun1(d.xEnd);
  d.stat(user_output_level) = 0;
  return Outcome::finished;
}

Outcome test_problem(Command& c) {
  DataSet& d = c.data;
  for (;;) {
    const char third = first_letter(c.words[2]);
    if (third == 'L') {
      list_test_problems(d);
      return Outcome::finished;
    }
    if (third == 'E') return Outcome::abandoned;
    if (third == ' ') {
      if (automatic(d)) return Outcome::incomplete;
      c.words[2] = padded_text(ask_answer(d, test_question, ""), level_length);
      continue;
    }
    int status = 0;
    const int n = r02c2i1(trimmed_text(c.words[2]), status);
    // An accepted number is stored before set_up, whose evaluation needs the problem code. Zero or
    // unreadable text is illegal in an automatic run; at the terminal the new answer replaces the
    // third level and the loop examines it afresh, so a list request works there too.
    if (status >= 0 && n != 0) {
      d.stat(st::problem) = n;
      return set_up(c);
    }
    if (automatic(d)) return Outcome::illegal;
    const std::string answer = ask_answer(d, what_question, "");
    c.words[2] = padded_text(answer, level_length);
    if (begins_with(answer, "H")) {
      c.words[1] = padded_text("HELP", level_length);
      show_help(d, "PROBLEM");
      return Outcome::finished;
    }
  }
}

Outcome user_problem(Command& c) {
  DataSet& d = c.data;
  const char third = first_letter(c.words[2]);
  // D and N open the dialogue only on a user problem that already has variables; otherwise they
  // fall through to a full set-up.
  const bool user_set_up = d.nVar() != 0 && d.stat(st::problem) == user_problem_code;
  if ((third == 'D' || third == 'N') && user_set_up)
    return user_dialogue(c, third == 'D' ? dialogue_activator : type_change_activator);
  if (third == 'O') return user_output(c);
  const std::string_view level = trimmed_text(c.words[2]);
  // A leading digit from 1 to 9 picks the function type, so 37 gives 3; other text leaves the type
  // as it was.
  if (third != 'D' && third != 'N' && !level.empty() && level.front() > '0' && level.front() <= '9')
    d.stat(user_function_type) = level.front() - '0';
  d.stat(st::problem) = user_problem_code;
  return set_up(c);
}

}  // namespace

// Codes count from 1 and must lie within 1 to 19; the user problem's code 20 has no entry.
std::string_view test_problem_name(int code) { return test_problem_names[at(code - 1)]; }

Outcome problem_command(Command& c) {
  DataSet& d = c.data;
  switch (first_letter(c.words[1])) {
    case 'H':
      show_help(d, "PROBLEM");
      return Outcome::finished;
    case 'T':
      return test_problem(c);
    case 'U':
      return user_problem(c);
    default:
      break;
  }
  if (d.stat(st::problem) != 0) {
    Levels words = c.words;
    // With a problem already chosen, the missing USER or TEST is inserted and the command rerun:
    // PROBLEM,3 on a test problem becomes PROBLEM,TEST,3. Copying from the end downwards keeps
    // each level from being overwritten before it has moved; the last level drops out.
    for (int k = level_count - 1; k > 1; --k) words[at(k)] = words[at(k - 1)];
    words[1] = padded_text(d.stat(st::problem) >= user_problem_code ? "USER" : "TEST", level_length);
    c.pushed = joined_levels(words);
    return Outcome::rerun;
  }
  if (automatic(d)) return Outcome::incomplete;
  const std::string answer = ask_answer(d, kind_question, "USER");
  if (begins_with(answer, "E")) return Outcome::abandoned;
  // An empty answer means USER. An answer that is not understood comes back through the rerun and
  // leads to the same question, as no problem is set yet.
  c.pushed = "PROBLEM," + (answer.empty() ? std::string("USER") : answer);
  return Outcome::rerun;
}

}  // namespace pelmo::quarn::detail
