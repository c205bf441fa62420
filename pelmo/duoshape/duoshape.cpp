// The run loop of duoshape and its evaluation routine, the banner, the clock texts and the
// two ways a stage ends the run early.
#include "duoshape.hpp"

#include <iostream>

#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/nl2sol.hpp"             // for nl2sno
#include "stages.hpp"
#include "sys/failure.hpp"  // for Failure
#include "sys/format.hpp"   // for write_formatted
#include "sys/units.hpp"    // for console_err

namespace pelmo::duoshape {
namespace {

// The program word in strokes of "_/", five rows of eight letters.
constexpr const char* banner_letters[5] = {
    "_/_/_/   _/    _/    _/_/      _/_/_/  _/    _/    _/_/    _/_/_/    _/_/_/_/",
    "_/    _/ _/    _/  _/    _/  _/        _/    _/  _/    _/  _/    _/  _/      ",
    "_/    _/ _/    _/  _/    _/    _/_/    _/_/_/_/  _/_/_/_/  _/_/_/    _/_/_/  ",
    "_/    _/ _/    _/  _/    _/        _/  _/    _/  _/    _/  _/        _/      ",
    "_/_/_/     _/_/      _/_/    _/_/_/    _/    _/  _/    _/  _/        _/_/_/_/",
};

// Returns a reference into run, so the ellipsoid stage's changes persist. Any stage but the
// monomer's yields the dimer, which is why duoshapeeval deals with the envelope stage first.
CurveState& stage_curve(RunState& run) {
  return run.stage == stage_monomer_ellipsoid ? run.mono : run.dimer;
}

}  // namespace

// These three texts each read the clock anew, so two calls in a row may show different seconds;
// run.clock must be set beforehand.
std::string run_date(const RunState& run) { return date_text(run.clock()); }
std::string run_time(const RunState& run) { return time_text(run.clock()); }
std::string run_stamp(const RunState& run) { return stamp_text(run.clock()); }

// Standard output is flushed first so that the STOP line follows the dialogue. The Failure carries
// no text because the message is already printed, and it passes through run_duoshape, which
// catches only NormalEnd.
void stop(std::string_view message) {
  console_out().flush();
  console_err() << format_text("( A, A )", {"STOP ", message}) << '\n';
  throw Failure("");
}

// Leaves from any depth, even from inside nl2sno, by an exception that run_duoshape catches; the
// check for failed writes there still takes place.
void finish_normally() {
  console_out().flush();
  console_err() << format_text("( A, A )", {"STOP ", " Normal termination."}) << '\n';
  throw NormalEnd{};
}

void write_banner() {
  const std::string rule = " " + std::string(81, '-');
  write_formatted(console_output_unit, "( A )", {rule});
  write_formatted(console_output_unit, "( A )", {" |" + std::string(79, ' ') + "|"});
  for (const char* letters : banner_letters)
    write_formatted(console_output_unit, "( A )", {" | " + std::string(letters) + " |"});
  write_formatted(console_output_unit, "( A )", {" |" + std::string(79, ' ') + "|"});
  for (const char* text : {"Shape determination from a SAS curve,", "homogeneus particle, v2.04e"}) {
    std::string line = " |" + std::string(79, ' ') + "|";
    const std::string t(text);
    // Centres the text in the 79 columns after the two frame characters: 37 letters get 21 blanks
    // in front and start at offset 23. A text longer than 79 would make the unsigned difference
    // wrap.
    line.replace(2 + (79 - t.size()) / 2, t.size(), t);
    write_formatted(console_output_unit, "( A )", {line});
  }
  write_formatted(console_output_unit, "( A )", {" |" + std::string(79, ' ') + "|"});
  write_formatted(console_output_unit, "( A )", {rule});
}

double duoshapeeval(RunState& run, int& p, std::span<double> x, int& n, std::span<double> r) {
  if (run.eps == 0.0) run.eps = x02rmdc(2);
  // The dialogue replaces stage 0 by the first stage of the list, so this same call goes on to set
  // that stage up.
  if (run.stage == 0) run_first_dialogue(run);
  if (run.stage == stage_envelope) {
    const bool setup = run.evaluations == 0;
    if (setup) {
      setup_envelope_model(run);
      setup_fit_settings(run, p, x);
    }
    return evaluate_envelope(run, x, n, r, setup);
  }
  CurveState& curve = stage_curve(run);
  const bool monomer = run.stage == stage_monomer_ellipsoid;
  const bool setup = run.evaluations == 0;
  if (setup) setup_ellipsoid_stage(run, curve, monomer, p, n, x);
  const double f = evaluate_ellipsoid(run, curve, x, r, setup);
  if (run.call_mode == call_final) report_ellipsoid(run, curve, monomer, x, f);
  return f;
}

void run_duoshape(const Options& options) {
  RunState run;
  run.clock = options.clock ? options.clock : ClockSource(local_clock_now);
  write_banner();
  std::vector<double> x(max_parameters, 0.0), r(max_residuals, 0.0);
  std::vector<int> iv(nl2sol_iv_length(max_parameters), 0);
  std::vector<double> v(nl2sol_v_length(max_residuals, max_parameters), 0.0);
  const NlResidualRoutine residuals = [&](int nn, int pp, const double* xx, int& nf, double* rr,
                                          int*, double*, NlUserRoutine, const int* ivv) {
    // nl2sno takes nf = 0 as a point that could not be evaluated; 1 accepts every trial.
    nf = 1;
    run.iteration = run.evaluations != 0 ? ivv[nl_iv::niter - 1] : 0;
    // The evaluation routine wants a writable x of full length, so it gets a padded copy, and its
    // changes to x, p or n do not reach the solver.
    std::vector<double> trial(xx, xx + pp);
    trial.resize(max_parameters, 0.0);
    int p = pp, n = nn;
    duoshapeeval(run, p, trial, n, std::span<double>(rr, static_cast<std::size_t>(nn)));
  };
  run.stage = 0;
  int q = 1;
  try {
    for (;;) {
      // A zero in the first entry of iv makes nl2sno load its default settings, so nothing carries
      // over from the previous stage.
      std::fill(iv.begin(), iv.end(), 0);
      // Zero evaluations is what makes the next duoshapeeval call run the stage's set-up.
      run.evaluations = 0;
      run.iteration = 0;
      run.call_mode = call_evaluate;
      // The sizes of the work arrays go in as upper limits; the set-up replaces them by the
      // stage's own p and n before nl2sno sees them.
      int p = max_parameters, n = max_residuals;
      duoshapeeval(run, p, x, n, r);
      run.stage = run.stages[q - 1];
      nl2sno(n, p, x.data(), residuals, iv.data(), v.data());
      // The extra call at the solution lets an ellipsoid stage write its report; x then goes on to
      // the next stage's set-up.
      run.call_mode = call_final;
      duoshapeeval(run, p, x, n, r);
      ++q;
      // The list ends with -1. With both curves it holds three stages, so q = 4 reads the -1 and
      // ends the loop; the bound keeps q from going past the fourth entry.
      const int next = q <= 4 ? run.stages[q - 1] : -1;
      if (next <= 0) break;
      run.stage = next;
    }
  } catch (const NormalEnd&) {
  }
  console_out().flush();
  // Reached both after the last stage and after a NormalEnd, so a failed write still changes the
  // outcome of a run that ended early.
  if (run.write_failed) throw Failure("");
}

}  // namespace pelmo::duoshape
