// EVALUATE, STEP, SECTION and RESET: single computations at the current end point (function,
// noise, tolerances, gradient and difference analysis, Hessian with its inverse diagonal), a
// step along the direction vector, function sections and the data-set reset.
#include <cmath>
#include <string>

#include "num/machine_constants.hpp"     // for x02rmdc
#include "quarn/array_io.hpp"            // for i05wmd1
#include "quarn/data_set_reset.hpp"      // for e4reset
#include "quarn/difference_hessian.hpp"  // for e04hes4
#include "quarn/finite_differences.hpp"  // for e4fda1
#include "quarn/monitor_commands.hpp"
#include "quarn/noise_estimation.hpp"    // for e4err1, e4tol1
#include "quarn/questions.hpp"           // for e4askr2
#include "quarn/routine_support.hpp"     // for at
#include "quarn/sections.hpp"            // for e4sct1
#include "sys/fixed_text.hpp"            // for trimmed_text, padded_text
#include "sys/number_text.hpp"           // for r02c2i1
#include "sys/units.hpp"                 // for write_line

namespace pelmo::quarn::detail {

namespace {

// Each handler reads its parsed levels from c.words, works on the shared DataSet and returns an
// Outcome that tells the caller how to go on. EVALUATE and SECTION take two passes: the first sets
// a session marker and pushes CHECK ALL, the second clears the marker and computes. Results land
// in end-point fields such as fEnd and gEnd, and a message level raised for one computation is put
// back afterwards.
constexpr std::string_view step_question = "Step size in parts of the direction vector";
constexpr std::string_view wrong_step = "Wrong step size, not a number";
constexpr std::string_view no_direction = "ERROR: Direction vector not specified.";
constexpr std::string_view incomplete_rank = "QUARN -W- Incomplete Hessian rank.";
constexpr std::string_view inverse_title = "Inverse Hessian diagonal:";
constexpr std::string_view caller = "E4MON1";
constexpr int direct_defined = 59;
constexpr int f_tolerance_flag = 41;
constexpr int x_tolerance_flag = 40;
constexpr int differences_flag = 47;
constexpr int function_level = 5;
constexpr int hessian_level = 3;

bool blank(std::string_view level) { return trimmed_text(level).empty(); }

// A wrong third level: help from the terminal, else the given failure.
Outcome wrong_level(Command& c, Outcome from_file) {
  // At the terminal a mistyped level ends as finished once help is shown, so the failure outcome
  // is returned only for commands from elsewhere.
  if (c.data.commands_from_terminal()) {
    show_help(c.data, "EVALUATE");
    return Outcome::finished;
  }
  return from_file;
}

// Only data_set_incomplete is singled out; another nonzero status still counts as finished.
Outcome status_outcome(int status, Outcome incomplete = Outcome::data_incomplete) {
  return status == data_set_incomplete ? incomplete : Outcome::finished;
}

Outcome evaluate_function(Command& c) {
  DataSet& d = c.data;
  Objective& o = c.session.objective;
  const char third = first_letter(c.words[2]);
  int status = 0;
  if (third == ' ' || third == 'V') {
    const int level = d.stat(st::message_level);
    // The level is raised to at least 5 for this one evaluation: 1 becomes 5, while 7 stays 7.
    d.stat(st::message_level) = std::max(level, function_level);
    d.fEnd = o.e4fun1(d.xEnd);
    d.stat(st::message_level) = level;
    return Outcome::finished;
  }
  if (third == 'E') {
    e4err1(o, d.xEnd, d.fEnd, status, caller);
    return status_outcome(status);
  }
  if (third == 'T') {
    d.stat(f_tolerance_flag) = 0;
    double tolerance = 0;
    e4tol1(o, d.xEnd, d.fEnd, d.aux3, tolerance, status, caller);
    return status_outcome(status);
  }
  return wrong_level(c, Outcome::incomplete);
}

Outcome evaluate_gradient(Command& c) {
  DataSet& d = c.data;
  const std::string_view third = trimmed_text(c.words[2]);
  // F selects scheme 0 and a number from 0 to 3 selects that scheme, both staying in force after
  // the command. An empty level or a lone V keeps the present scheme.
  if (first_letter(third) == 'F') {
    d.stat(st::derivative_scheme) = 0;
  } else if (!third.empty() && !(third.size() == 1 && first_letter(third) == 'V')) {
    int status = 0;
    const int scheme = r02c2i1(third, status);
    if (status != 0 || scheme < 0 || scheme > 3) return wrong_level(c, Outcome::illegal);
    d.stat(st::derivative_scheme) = scheme;
  }
  // Saved after the choice above and written back after e4fda1, so the chosen scheme holds even if
  // the call changes the field.
  const int scheme = d.stat(st::derivative_scheme);
  int status = 0;
  e4fda1(c.session.objective, d.xEnd, d.fEnd, d.finDif, d.gEnd, d.Hdiag, status, caller);
  d.stat(st::derivative_scheme) = scheme;
  return status_outcome(status);
}

Outcome evaluate_hessian(Command& c) {
  DataSet& d = c.data;
  const int level = d.stat(st::message_level);
  d.stat(st::message_level) = std::max(level, hessian_level);
  int status = 0;
  e04hes4(c.session.objective, d.xEnd, d.fEnd, d.finDif, status);
  if (level < hessian_level) d.stat(st::message_level) = level;
  if (status < 0) return Outcome::data_incomplete;
  if (first_letter(c.words[2]) != 'I') return Outcome::finished;
  // Above this limit the inverse is not formed; the warning is written and the command still
  // finishes.
  if (d.hCondNow > x02rmdc(safe_large_code)) {
    write_line(d.dwUnit, incomplete_rank);
    return Outcome::finished;
  }
  const int n = d.nVar();
  Vector inverse{};
  for (int i = 0; i < n; ++i) {
    if (d.iFixer[at(i)] == 0) continue;
    // Entry i of the inverse's diagonal is the sum over k of V(i,k)² / λ(k), with the columns of V
    // max_variables apart. For a Hessian with rows (2, 1) and (1, 2) the eigenvalues are 1 and 3
    // and each squared component is 0.5, so both entries are 0.5/1 + 0.5/3 = 2/3. Zero eigenvalues
    // are left out to avoid dividing by zero, and fixed variables keep the initial 0.
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      if (d.iFixer[at(k)] == 0 || d.R_eigen[at(k)] == 0) continue;
      const double v = d.V_eigen[at(i + k * max_variables)];
      sum += v * v / d.R_eigen[at(k)];
    }
    inverse[at(i)] = sum;
  }
  write_line(d.dwUnit, inverse_title);
  i05wmd1(d.dwUnit, inverse, n);
  return Outcome::finished;
}

Outcome evaluate_argument(Command& c) {
  DataSet& d = c.data;
  Objective& o = c.session.objective;
  int status = 0;
  switch (first_letter(c.words[2])) {
    case 'T': {
      d.stat(x_tolerance_flag) = 0;
      double tolerance = 0;
      e4tol1(o, d.xEnd, d.fEnd, d.aux3, tolerance, status, caller);
      return status_outcome(status);
    }
    case 'S': {
      d.stat(differences_flag) = 0;
      const int scheme = d.stat(st::derivative_scheme);
      // The analysis runs with scheme 0 whatever the user has set; the saved scheme returns before
      // the status is looked at.
      d.stat(st::derivative_scheme) = 0;
      e4fda1(o, d.xEnd, d.fEnd, d.finDif, d.gEnd, d.Hdiag, status, caller);
      d.stat(st::derivative_scheme) = scheme;
      return status_outcome(status, Outcome::failed);
    }
    default:
      return wrong_level(c, Outcome::incomplete);
  }
}

}  // namespace

Outcome evaluate_command(Command& c) {
  DataSet& d = c.data;
  if (begins_with(c.words[1], "HEL")) {
    show_help(d, "EVALUATE");
    return Outcome::finished;
  }
  if (blank(c.words[1])) {
    c.pushed = "EVALUATE FUNCTION VALUE";
    return Outcome::rerun;
  }
  int& marker = c.session.markers[evaluate_marker];
  if (marker == 0) {
    marker = 1;
    c.pushed = "CHECK ALL";
    return Outcome::needs_command;
  }
  // Cleared before the dispatch, so the next EVALUATE is checked again even if this one turns out
  // illegal.
  marker = 0;
  if (begins_with(c.words[1], "HES")) return evaluate_hessian(c);
  switch (first_letter(c.words[1])) {
    case 'F': return evaluate_function(c);
    case 'G': return evaluate_gradient(c);
    case 'A': return evaluate_argument(c);
    default: return Outcome::illegal;
  }
}

Outcome step_command(Command& c) {
  DataSet& d = c.data;
  if (first_letter(c.words[1]) == 'H') {
    // The help shown, STEP ends without moving the point.
    show_help(d, "SET*");
    return Outcome::finished;
  }
  // This is a reference into the session, so the step size outlives the command, yet the question
  // offers 1.0 and not the last step. An unreadable size is reported, then asked for again, or
  // ends as incomplete in an automatic run.
  double& t = c.session.step_size;
  bool ask = blank(c.words[1]);
  if (!ask) {
    if (const auto value = level_real(c.words[1])) {
      t = *value;
    } else {
      e04mes(d, wrong_step);
      ask = true;
    }
  }
  if (ask) {
    if (automatic(d)) return Outcome::incomplete;
    t = 1.0;
    e4askr2(step_question, t, d.settings.comment_chars, d.settings.answer_column);
  }
  if (d.stat(direct_defined) == 0) {
    e04mes(d, no_direction);
    return Outcome::illegal;
  }
  // The move starts from xStart and the end point follows, so repeated steps add up: from 1 with
  // direction 2 and t = 0.5 the first STEP gives 2, the second 3.
  for (int i = 0; i < d.nVar(); ++i) {
    d.xStart[at(i)] += t * d.direct[at(i)];
    d.xEnd[at(i)] = d.xStart[at(i)];
  }
  return Outcome::finished;
}

Outcome section_command(Command& c) {
  DataSet& d = c.data;
  if (automatic(d)) return Outcome::finished;
  if (first_letter(c.words[1]) == 'H') {
    show_help(d, "SECTION");
    return Outcome::finished;
  }
  int& marker = c.session.markers[section_marker];
  if (marker == 0) {
    marker = 1;
    c.pushed = "CHECK ALL";
    return Outcome::needs_command;
  }
  marker = 0;
  const double before = d.fEnd;
  int status = 0;
  e4sct1(c.session.objective, c.session.section, d.fEnd, d.xEnd, d.nVar(), c.words, status);
  // The negated equality makes a NaN count as a change. Standing before the status tests, the
  // reset also follows a failed section that altered fEnd.
  if (!(d.fEnd == before)) e4reset(d, "");
  if (status == section_bad_arguments) return Outcome::failed;
  if (status == section_failed_automatic) return Outcome::failed;
  return Outcome::finished;
}

Outcome reset_command(Command& c) {
  if (first_letter(c.words[1]) == 'H') {
    show_help(c.data, "RESET");
    return Outcome::finished;
  }
  e4reset(c.data, c.words[1]);
  return Outcome::finished;
}

}  // namespace pelmo::quarn::detail
