// The temperature steps of phasebead. The current model is the model's state array with
// run.amplitudes; a trial changes the states in place and is undone on a rejection. A trial's
// phase-pair columns are summed from the current amplitudes and its move (run.trial); only an
// accepted trial brings the amplitude sets up to its move.
#include "annealing.hpp"

#include <algorithm>
#include <cmath>

#include "goal.hpp"                           // for evaluate, synthesis_follow_up
#include "num/metropolis.hpp"                 // for metropolis_accepts
#include "output_files.hpp"                   // for write_step_files
#include "report.hpp"                         // for to_both
#include "sasdata/dummy_atom_amplitudes.hpp"  // for damupd_columns, damupd_sets
#include "sys/clock.hpp"                      // for cpusec
#include "sys/format.hpp"                     // for format_text
#include "sys/units.hpp"                      // for unit_is_open

namespace pelmo::phasebead {
namespace {

struct Move {
  std::vector<MoveEntry> list;
  int picked = 0;
};

void apply(DummyAtomModel& model, const Move& move, bool forward) {
  for (const MoveEntry& e : move.list) {
    model.current[e.atom - 1] = forward ? e.new_index : e.old_index;
  }
}

// Picks a move and brings the trial amplitudes up to it; the states take the trial's, and
// their penalty measures are taken while the amplitudes are summed.
Move move_and_update(Run& run, const PhaseAmplitudes*& trial, PenaltyTerms& terms) {
  Move move;
  const int length = dammove(run.model, 1, move.list, run.random_state, run.mates);
  move.list.resize(static_cast<std::size_t>(length));
  move.picked = std::min(1, length);
  apply(run.model, move, true);
  trial = &run.trial.update(run, move.list, move.picked,
                            [&run, &terms] { terms = penalty_terms(run); },
                            synthesis_follow_up(run, run.trial.values()));
  return move;
}

void keep_best(Run& run, const Score& score) {
  run.best = score;
  run.best_states = run.model.current;
}

void progress_lines(Run& run, int step, double temperature, int successes) {
  const Score& b = run.best;
  const std::string first = format_text(
      progress_format, {step, temperature, successes, run.evaluations, cpusec(1)});
  const std::string second = format_text(
      quality_format,
      {std::sqrt(b.f), std::sqrt(b.d), b.loose, b.discontiguity, b.s});
  run.progress = {first, second};
  to_screen(first);
  to_screen(second);
  run.log.reopen();
  to_log(first);
  to_log(second);
}

// The stalled run continues from the best model with its factors fixed.
void switch_to_fixed_scale(Run& run) {
  run.overall = run.best.s;
  std::size_t index = 0;
  for (Setting& setting : run.settings) {
    for (Curve& c : setting.curves) c.k = run.best.k[index++];
  }
  run.model.current = run.best_states;
  compute_amplitudes(run, run.amplitudes);
  to_both(" Switching to the fixed scale mode");
  run.overall_fixed = run.individual_fixed = true;
}

}  // namespace

void write_values_block(const Score& s) {
  const std::pair<const char*, double> rows[] = {
      {" Total scale factor      : ", s.s},      {" Function value          : ", s.f},
      {" Overall discrepancy     : ", s.d},      {" SQRT(Overall discr.)    : ", std::sqrt(s.d)},
      {" DAM looseness           : ", s.loose},  {" DAM discontiguity       : ", s.discontiguity},
      {" Overall penalty         : ", s.q},
  };
  for (const auto& [label, value] : rows) {
    to_both(format_text("(A, G14.6)", {label, value}));
  }
}

double trial_value(Run& run, bool accept) {
  const PhaseAmplitudes* trial = nullptr;
  PenaltyTerms terms;
  const Move move = move_and_update(run, trial, terms);
  const double value = evaluate(run, *trial, terms).f;
  if (accept) {
    run.trial.accept(run);
  } else {
    apply(run.model, move, false);
  }
  return value;
}

const PhaseAmplitudes& TrialAmplitudes::update(const Run& run, const std::vector<MoveEntry>& list,
                                               int picked, const std::function<void()>& job,
                                               const ColumnFollowUp& follow_up) {
  const PhaseAmplitudes& current = run.amplitudes;
  std::vector<bool> changes(run.phases + 1, false);
  for (int e = 0; e < picked; ++e) {
    const PhaseList& codes = run.model.phases[list[e].atom - 1];
    const int from = codes[list[e].old_index - 1], to = codes[list[e].new_index - 1];
    if (from != to) changes[from] = changes[to] = true;
  }
  changes[0] = false;
  if (whole_ || values_.intensity.size() != current.intensity.size()) {
    values_.intensity = current.intensity;
    differs_.assign(run.phases + 1, false);
    whole_ = false;
  } else {
    // Columns the last trial changed come back unless this move sums them again.
    for (int p = 1; p <= run.phases; ++p) {
      for (int q = 1; q <= p; ++q) {
        if ((differs_[p] || differs_[q]) && !changes[p] && !changes[q]) {
          values_.intensity[indxij(p, q) - 1] = current.intensity[indxij(p, q) - 1];
        }
      }
    }
  }
  atoms_.clear();
  old_b_.clear();
  new_b_.clear();
  for (const MoveEntry& e : list) {
    atoms_.push_back(e.atom);
    old_b_.push_back(e.old_index);
    new_b_.push_back(e.new_index);
  }
  picked_ = picked;
  damupd_columns(current, run.phases, run.polar, run.model.phases, picked, atoms_, old_b_, new_b_,
                 run.atom_volume, run.order, run.knots, static_cast<int>(run.knots.size()),
                 run.bessel, values_.intensity, run.symbol, run.main_order, run.symmetry_weight,
                 job, follow_up);
  differs_ = changes;
  return values_;
}

void TrialAmplitudes::accept(Run& run) {
  // The sets take the move with the same terms in the same order; the columns are the trial's.
  damupd_sets(run.phases, run.polar, run.model.phases, picked_, atoms_, old_b_, new_b_,
              run.atom_volume, run.order, run.knots, static_cast<int>(run.knots.size()), run.bessel,
              run.amplitudes, run.symbol, run.main_order, run.symmetry_weight);
  for (int p = 1; p <= run.phases; ++p) {
    for (int q = 1; q <= p; ++q) {
      if (differs_[p] || differs_[q]) {
        run.amplitudes.intensity[indxij(p, q) - 1] = values_.intensity[indxij(p, q) - 1];
      }
    }
  }
  std::fill(differs_.begin(), differs_.end(), false);
}

void anneal(Run& run) {
  run.best_states = run.model.current;
  run.current_value = 1.0 / run.tiny;
  run.best.f = 1.0 / run.tiny;
  double temperature = run.temperature;
  bool first = true;
  cpusec(0);
  for (int step = 1; step <= run.steps; ++step) {
    run.last_step = step;
    int successes = 0;
    for (int iteration = 1; iteration <= run.max_iterations; ++iteration) {
      Move move;
      const PhaseAmplitudes* trial = &run.amplitudes;
      PenaltyTerms terms;
      if (first) {
        compute_amplitudes(run, run.amplitudes);
        terms = penalty_terms(run);
      } else {
        move = move_and_update(run, trial, terms);
      }
      ++run.evaluations;
      const Score score = evaluate(run, *trial, terms);
      if (first || score.f < run.best.f) keep_best(run, score);
      const double delta = score.f - run.current_value;
      if (metropolis_accepts(delta, temperature, 0.0, run.random_state)) {
        ++successes;
        if (!first) run.trial.accept(run);
        run.current_value = score.f;
      } else {
        apply(run.model, move, false);
      }
      if (first) {
        first = false;
        to_both("");
        real_to_both(" CPU for full evaluation ", cpusec(1));
        to_both("");
        to_both("    ---  Starting values  ---");
        write_values_block(run.best);
        run.log.close();
      }
      if (successes >= run.max_successes) break;
    }
    progress_lines(run, step, temperature, successes);
    if (successes < run.min_successes && !(run.overall_fixed && run.individual_fixed)) {
      switch_to_fixed_scale(run);
      successes = run.min_successes;
    }
    run.log.close();
    write_step_files(run);
    if (successes < run.min_successes) {
      run.stalled = true;
      break;
    }
    temperature *= run.schedule;
    run.w_peripheral *= run.schedule;
  }
  if (first) {
    // No trial ran: the start model is the best and the current one.
    compute_amplitudes(run, run.amplitudes);
    keep_best(run, evaluate(run, run.amplitudes));
    run.current_value = run.best.f;
  }
  if (!unit_is_open(log_unit)) run.log.reopen();
}

}  // namespace pelmo::phasebead
