// CHECK, RUN and CONTINUE: the consistency check of the data set for the chosen problem and
// method (pushing the command that loads what is missing), the default limits, and the three
// passes of a run over its stacked line: check, report, minimiser.
#include <cmath>
#include <string>

#include "quarn/direct_search.hpp"       // for e4cdm1, e04dsmnm, e04dsmsa
#include "quarn/gradient_minimiser.hpp"  // for e4fom1
#include "quarn/method_table.hpp"        // for method codes
#include "quarn/monitor_commands.hpp"
#include "quarn/monte_carlo.hpp"         // for e4mcm1
#include "quarn/questions.hpp"           // for i05yesno
#include "quarn/routine_support.hpp"     // for at
#include "quarn/startup.hpp"             // for package_revision
#include "sys/fixed_text.hpp"            // for trimmed_text, padded_text
#include "sys/format.hpp"                // for write_formatted
#include "sys/number_format.hpp"         // for r02r2c3
#include "sys/units.hpp"                 // for write_line

namespace pelmo::quarn::detail {

namespace {

// CHECK looks for the first obstacle to a calculation and pushes the command that removes it,
// while RUN and CONTINUE share one routine that is entered several times for the same stacked
// line. Two session markers record how far that line has come, so a pass can push CHECK or REPORT
// and resume behind it. The status vector carries the method, the limits and the flags for defined
// data between these steps, and the minimiser leaves its result in the data set.
constexpr std::string_view no_problem = "Problem to be solved is not defined!";
constexpr std::string_view no_method = "Method for minimization is not defined!";
constexpr std::string_view level_line_format = "(' Message level is equal to ',I2)";
constexpr std::string_view level_question = "Reset this value to 1?";
constexpr std::string_view complete_line = " Data set is complete";
constexpr std::string_view nobody_can_help = " Sorry, nobody can help you!";
constexpr std::string_view run_question = "Continue?";
constexpr std::string_view lower_bound_format =
    "(' E4MON1',' -E- Wrong LOWER bound for ',A,'-th variable:',/,12X,A,',  maximum = ',A,'.')";
constexpr std::string_view upper_bound_format =
    "(' E4MON1',' -E- Wrong UPPER bound for ',A,'-th variable:',/,12X,A,',  minimum = ',A,'.')";
constexpr std::string_view not_finite_end =
    "QUARN -E- The run ended on a point whose function value is not finite.";
constexpr std::string_view banner_rule =
    " //////////////////////////////////////////////////////////////////////";

constexpr int tolerance_scale_defined = 42;
constexpr int deviat_defined = 43;
constexpr int condition_defined = 44;
constexpr int hesse_flag = 50;
constexpr int bounds_mode_element = 55;
constexpr int temper_defined = 65;
constexpr int tsced_defined = 67;
// From this message level a run starts at level 1.
constexpr int run_level_limit = 10;

std::string number_text(double value) {
  int length = 0, status = 0;
  return std::string(trimmed_text(r02r2c3(value, length, mixed_layout, status, 32)));
}

void ask_level_reset(DataSet& d, std::string_view question) {
  write_formatted(console_output_unit, level_line_format, {d.stat(st::message_level)});
  // Only an N keeps the level. Otherwise the level becomes 1 and terminal_stopping is cleared
  // along with it.
  if (i05yesno(question, "Y", d.settings.comment_chars, d.settings.answer_column) != 'N') {
    d.stat(st::message_level) = 1;
    d.stat(st::terminal_stopping) = 0;
  }
}

// Status element 36 from iFixer (0 when nVar is below 1).
int free_count(DataSet& d) {
  if (d.nVar() < 1) {
    d.stat(st::free_variables) = 0;
    return 0;
  }
  return count_free_variables(d);
}

void default_limits(DataSet& d, int method, int n) {
  // These are references into the status vector, so the assignments below change the data set
  // itself.
  int& iterations = d.stat(st::max_iterations);
  int& evaluations = d.stat(st::max_evaluations);
  if (method == nelder_mead_method || method == annealing_simplex_method) {
    // Both simplex methods count evaluations: the two limits are made one.
    if (evaluations <= 0)
      evaluations = iterations = 300 * n;
    else
      evaluations = iterations = std::max(evaluations, iterations);
    return;
  }
  // From here on, limits that are both positive are taken as the user's choice and left alone.
  if (iterations >= 1 && evaluations >= 1) return;
  // With a single variable, or a single free one, one iteration is enough for these methods; the
  // evaluations default to 50.
  if ((d.nVar() == 1 || n == 1) && method <= bounded_method) {
    iterations = 1;
    if (evaluations < 1) evaluations = 50;
  } else if (method >= 1 && method <= coordinate_descent_method) {
    if (iterations <= 0) {
      iterations = 10 * n;
      // For n = 4 the iterations become 40 and the evaluations (4 + 1 + 15) * 40 = 800; n / 3 is
      // an integer division. limit_warnings uses the same factor per iteration.
      if (evaluations <= 0) evaluations = (n + n / 3 + 15) * 10 * n;
    }
  } else if (method == monte_carlo_method) {
    evaluations = 1000 * n;
  } else if (method == annealing_monte_carlo_method && iterations <= 0) {
    evaluations = 1000 * n;
  }
}

// The first violated bound of method 12 (corrected to the start value), or blank.
std::string bound_violation(DataSet& d) {
  // Stops at the first violation, so one call reports and corrects at most one bound. The variable
  // number is counted from 1 for the user, the vectors from 0.
  for (int i = 0; i < d.nVar(); ++i) {
    if (d.iFixer[at(i)] == 0) {
      // A fixed variable gets both bounds set to its start value, so it can neither violate them
      // nor move between them.
      d.BL[at(i)] = d.BU[at(i)] = d.xStart[at(i)];
      continue;
    }
    const std::string number = std::to_string(i + 1);
    if (d.BL[at(i)] > d.xStart[at(i)]) {
      write_formatted(d.dwUnit, lower_bound_format,
                      {number, number_text(d.BL[at(i)]), number_text(d.xStart[at(i)])});
      // With a lower bound of 2 and a start value of 1 for variable 3, the message is written
      // first, while the wrong bound is still there; then the bound becomes 1 and "bL,3" is
      // returned for the LOAD command.
      d.BL[at(i)] = d.xStart[at(i)];
      return "bL," + number;
    }
    if (d.xStart[at(i)] > d.BU[at(i)]) {
      write_formatted(d.dwUnit, upper_bound_format,
                      {number, number_text(d.BU[at(i)]), number_text(d.xStart[at(i)])});
      d.BU[at(i)] = d.xStart[at(i)];
      return "bU," + number;
    }
  }
  return {};
}

// The missing item of a run of the method, after the default limits (blank: none).
std::string missing_run_item(DataSet& d, int method, int n, std::string missing) {
  // The limits are filled in before the tests. Each later test may replace the item found earlier,
  // so the last one missing is the one named; if none applies, the caller's item comes back
  // unchanged.
  default_limits(d, method, n);
  if (method == monte_carlo_method || method == annealing_monte_carlo_method)
    if (d.stat(deviat_defined) == 0) missing = "deviat";
  if (method == annealing_monte_carlo_method || method == annealing_simplex_method) {
    if (d.stat(temper_defined) == 0) missing = "temper";
    if (d.stat(st::tries_per_temperature) == 0) missing = "NtriesT";
    if (d.stat(tsced_defined) == 0) missing = "Tsced";
  }
  // A condition number cannot be below 1, so a smaller hCond counts as not specified even when its
  // flag is set.
  if (method >= 6 && method <= 11 && d.stat(st::condition_switch) != 0 &&
      (d.stat(condition_defined) == 0 || d.hCond < 1.0))
    missing = "hCond";
  const int bounds_mode = d.stat(bounds_mode_element);
  // Bounds are examined for bounds modes 0 and 3 only. A violation takes precedence over a bound
  // reported as undefined.
  if (method == bounded_method && (bounds_mode == 0 || bounds_mode == 3)) {
    if (d.stat(st::lower_bounds_defined) == 0) missing = "bL";
    if (d.stat(st::upper_bounds_defined) == 0) missing = "bU";
    const std::string violation = bound_violation(d);
    if (!violation.empty()) missing = violation;
  }
  return missing;
}

// Starts the minimiser of the method with the data set's iFlag.
void start_minimiser(Command& c) {
  // The method code selects the routine; a code that matches no branch starts nothing. The outcome
  // is read from the data set afterwards, not from a return value.
  DataSet& d = c.data;
  Session& s = c.session;
  const int method = d.stat(st::method);
  if (method >= 1 && method <= bounded_method)
    e4fom1(s.objective, s.gradient, d.iFlag);
  else if (method == coordinate_descent_method)
    e4cdm1(s.objective, d.iFlag);
  else if (method == nelder_mead_method)
    e04dsmnm(s.objective, s.simplex, d.iFlag);
  else if (method == monte_carlo_method || method == annealing_monte_carlo_method)
    e4mcm1(s.objective, s.monte_carlo, d.iFlag);
  else if (method == annealing_simplex_method)
    e04dsmsa(s.objective, s.simplex, d.iFlag);
}

// The interactive warnings on the limits before a run.
void limit_warnings(const DataSet& d) {
  // Only gives advice: neither limit is changed here, and the user decides at the question that
  // follows in run_passes.
  const int method = d.stat(st::method), n = d.stat(st::free_variables);
  const int iterations = d.stat(st::max_iterations), evaluations = d.stat(st::max_evaluations);
  const bool terminal = d.commands_from_terminal();
  auto say = [&](const std::string& text) { e04mes(d, text); };
  if (method >= 2 && method <= coordinate_descent_method) {
    if (iterations > 100 * n && terminal) {
      say("QUARN -W- Maximum number of iterations seems too large: " + std::to_string(iterations));
      say("          Recommended value: " + std::to_string(10 * n));
    }
    // The evaluations that the iteration limit would call for: 40 iterations with 4 free variables
    // give 20 * 40 = 800, so a limit below 800 is reported.
    const int r = (n + n / 3 + 15) * iterations;
    if (r > evaluations && terminal) {
      say("QUARN -W- Max. number of function evaluations seems too small: " +
          std::to_string(evaluations));
      say("          Recommended value: " + std::to_string(r));
    }
  }
  if (method == nelder_mead_method || method == monte_carlo_method) {
    // The limit may range from a tenth to a hundred times r. For the Nelder-Mead method with n =
    // 2, r is 200, so warnings come below 20 and above 20000.
    const int r = method == nelder_mead_method ? 100 * n : 1000 * n;
    bool warned = false;
    if (evaluations < static_cast<int>(0.1 * r)) {
      say(" QUARN -W- Maximum number of F calls seems too small: " + std::to_string(evaluations));
      warned = true;
    } else if (evaluations > 100 * r) {
      say(" QUARN -W- Maximum number of F calls seems too large: " + std::to_string(evaluations));
      warned = true;
    }
    if (warned) say("           Recommended value: " + std::to_string(r));
  }
}

// The passes of RUN (continuing false) and CONTINUE over their stacked line.
Outcome run_passes(Command& c, bool continuing) {
  DataSet& d = c.data;
  auto& markers = c.session.markers;
  if (begins_with(c.words[1], "H") && !automatic(d)) {
    write_line(console_output_unit, nobody_can_help);
    return Outcome::finished;
  }
  // Both markers at 0 mean that the line is met for the first time. RUN clears the traces of an
  // earlier run, whereas CONTINUE sets the computation mode to 1, which later keeps the start
  // point from being replaced.
  if (markers[report_marker] == 0 && markers[check_marker] == 0) {
    if (!continuing) {
      d.stat(st::method_executed) = d.stat(st::computation_mode) = d.stat(hesse_flag) = 0;
      // The start point must be in place before CHECK runs, because bound_violation compares the
      // bounds with xStart.
      d.xStart = d.xEnd;
      d.fStart = d.fEnd;
    } else {
      d.stat(st::computation_mode) = 1;
    }
    // The marker is set before the push; without it the line would come back to this branch and
    // push CHECK again.
    markers[check_marker] = 1;
    c.pushed = "CHECK ALL";
    return Outcome::needs_command;
  }
  // The check has passed. RUN marks the report and pushes it, then returns for a third pass;
  // CONTINUE writes no report and goes straight on to the minimiser in this same pass.
  if (markers[report_marker] == 0) {
    markers[check_marker] = 0;
    if (d.stat(st::message_level) >= run_level_limit) d.stat(st::message_level) = 1;
    if (!continuing) {
      write_line(d.dwUnit, banner_rule);
      write_line(d.dwUnit, "");
      write_line(d.dwUnit, " QUARN --- Version 5.6 rev. " + std::string(package_revision) +
                               "reports current information:");
      markers[report_marker] = 1;
      c.pushed = "REPORT,,DATA";
      return Outcome::needs_command;
    }
  }
  // Cleared before the question and the minimiser, so that the next RUN or CONTINUE starts from
  // its first pass however this one ends.
  markers[report_marker] = 0;
  if (!automatic(d)) {
    limit_warnings(d);
    // The warnings come first, so the user can still answer N and change the limits. With commands
    // from a file the question is not put.
    if (d.commands_from_terminal() &&
        i05yesno(run_question, "Y", d.settings.comment_chars, d.settings.answer_column) == 'N')
      return Outcome::abandoned;
  }
  // Taken again because commands pushed by the check may have run since the first pass. With
  // computation mode 1 the start point is kept.
  if (d.stat(st::computation_mode) == 0) {
    d.xStart = d.xEnd;
    d.fStart = d.fEnd;
  }
  start_minimiser(c);
  // A minimum that is no number is no result: the run failed.
  if (!std::isfinite(d.fEnd) || !std::isfinite(d.fStart)) {
    e04mes(d, not_finite_end);
    return Outcome::failed;
  }
  return Outcome::finished;
}

}  // namespace

Outcome check_command(Command& c) {
  DataSet& d = c.data;
  if (begins_with(c.words[1], "H")) {
    show_help(d, "CHECK");
    return Outcome::finished;
  }
  // A blank line below means CHECK was typed by itself and its own words are examined. Otherwise
  // the command waiting below on the stack decides what has to be complete.
  const bool typed_directly = trimmed_text(c.below).empty();
  const Levels examined = typed_directly ? c.words : split_levels(c.below);
  // Commands beginning with SEC or EV need a problem and a point but no minimiser, so the method
  // and the items of a run are not demanded.
  const bool relaxed = begins_with(examined[0], "SEC") || begins_with(examined[0], "EV");
  if (d.stat(st::problem) < 1) {
    e04mes(d, no_problem);
    // The problem is settled before the method and the data. Automatic operation cannot answer a
    // menu, so it gets a complete command with a fixed choice here and for the method below.
    c.pushed = automatic(d) ? "PROBLEM USER" : "PROBLEM";
    return Outcome::needs_command;
  }
  const int method = d.stat(st::method);
  if (!relaxed && method == 0) {
    e04mes(d, no_method);
    c.pushed = automatic(d) ? "METHOD B-F-G-S" : "METHOD";
    return Outcome::needs_command;
  }
  // Brings the count of free variables up to date before it is tested below and used for the
  // default limits.
  const int n = free_count(d);
  // An evaluation of F alone, with V or nothing as its third word, is spared the question about
  // the message level.
  const bool plain_evaluation =
      begins_with(examined[0], "EV") && begins_with(examined[1], "F") &&
      (begins_with(examined[2], "V") || trimmed_text(examined[2]).empty());
  if (d.stat(st::message_level) >= 2 && !automatic(d) && !plain_evaluation)
    ask_level_reset(d, level_question);
  std::string missing;
  // The tests run from the weakest to the strongest claim: with nVar and xStart both missing,
  // xStart is named first, and nVar only on a later check if it is still missing.
  if (d.nVar() == 0) missing = "nVar";
  if (d.stat(st::free_variables) == 0) missing = "iFixer";
  if (d.stat(st::x_start_defined) == 0) missing = "xStart";
  if (method >= 1 && method <= 11 && d.stat(st::tolerance_switch) != 0 &&
      d.stat(tolerance_scale_defined) == 0)
    missing = "tolScl";
  if (!relaxed) missing = missing_run_item(d, method, n, missing);
  if (!missing.empty()) {
    e04mes(d, "Parameter \"" + missing + "\" not specified!");
    // Nobody can supply the value in automatic operation, so the check fails. Otherwise an item
    // such as "bL,3" becomes "LOAD,,bL,3", with the second level left blank.
    if (automatic(d)) return Outcome::failed;
    c.pushed = "LOAD,," + missing;
    return Outcome::needs_command;
  }
  // Stays silent when CHECK was pushed by another command, so that a RUN is not interrupted by
  // this line.
  if (typed_directly && d.dwUnit == console_output_unit) write_line(console_output_unit, complete_line);
  return Outcome::finished;
}

Outcome run_command(Command& c) { return run_passes(c, false); }

Outcome continue_command(Command& c) {
  DataSet& d = c.data;
  auto& markers = c.session.markers;
  // The test for resuming applies to the first pass alone; on later passes the markers show that
  // CONTINUE has already been accepted.
  const bool first_pass = markers[report_marker] == 0 && markers[check_marker] == 0;
  // Resuming needs more than one evaluation, at least one iteration and the same method as the one
  // last executed; otherwise the line is replaced by a RUN from the current point.
  const bool resumable = d.stat(st::evaluations) > 1 &&
                         d.stat(st::method) == d.stat(st::method_executed) &&
                         d.stat(st::iterations) != 0;
  if (first_pass && !resumable) {
    c.pushed = "RUN";
    return Outcome::rerun;
  }
  return run_passes(c, true);
}

}  // namespace pelmo::quarn::detail
