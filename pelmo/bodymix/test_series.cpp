// The test series of bodymix (see the header).
#include "test_series.hpp"

#include <cmath>

#include "answer_reader.hpp"               // for AnswerReader
#include "problem_setup.hpp"               // for BodymixRun, read_phases, hand_problem
#include "result_files.hpp"                // for phase_lines
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sys/format.hpp"                  // for write_formatted
#include "sys/units.hpp"                   // for open_unit, close_unit, write_line

namespace pelmo::bodymix {
namespace {

// Positions (from 0) of the minutes and seconds in the stamp.
constexpr std::size_t minutes_at = 19, seconds_at = 22;

void write_test_data(const BodymixRun& run) {
  OpenSpec spec;
  spec.role = FileRole::result;
  open_output(test_data_unit, std::string(test_data_file), spec);
  for (const std::string& line : phase_lines(run.model, false, 0)) write_line(test_data_unit, line);
  const FitCurve& c = run.curve;
  for (int k = 0; k < c.m; ++k)
    write_formatted(test_data_unit, "(3E15.7)", {c.s[k], c.intensity[k], c.sigma[k]});
  close_unit(test_data_unit);
}

// The fitting model from the terminal, asked again until it has the true model's number of
// variables (the package varies that many entries).
void read_fitting_model(BodymixRun& run) {
  AnswerReader terminal(false);
  for (;;) {
    run.model.phase_count = std::max(0, read_phase_count(terminal, run.model.phase_count));
    if (read_phases(terminal, run.model, run.model.phase_count, true) == run.variables) return;
    write_line(console_output_unit, other_variable_count);
  }
}

}  // namespace

int clock_seed(std::string_view stamp) {
  const auto digit = [&](std::size_t at) {
    const char c = at < stamp.size() ? stamp[at] : '0';
    return c >= '0' && c <= '9' ? c - '0' : 0;
  };
  const int t = 1000 * digit(minutes_at) + 100 * digit(minutes_at + 1) + 10 * digit(seconds_at) +
                digit(seconds_at + 1);
  const int r = (106 * t + 1283) % 6075;
  return 6000 * r / 6075;
}

void addnoise(int m, std::span<const double> model, std::span<double> intensity, double noise,
              int seed, NormalDeviates& deviates) {
  double u = noise_start_state;
  for (int k = 0; k < seed; ++k) ranfrac(u);
  deviates = NormalDeviates(u);
  for (int k = 0; k < m; ++k) {
    const double g = deviates.rannorm(0, 1);
    intensity[k] = noise >= 0 ? model[k] * (1 + noise * g)
                              : model[k] + std::sqrt(std::fabs(model[k])) * g;
  }
}

void make_test_series(BodymixRun& run, quarn::DataSet& data, std::span<double> x,
                      std::string_view stamp) {
  FitCurve& c = run.curve;
  const auto m = static_cast<std::size_t>(c.m);
  addnoise(c.m, run.model.model, c.intensity, run.noise, clock_seed(stamp), run.deviates);
  if (run.noise > 0) {
    for (std::size_t k = 0; k < m; ++k) c.sigma[k] = run.noise * c.intensity[k];
  } else {
    errest(c.m, c.s, c.intensity, std::span<double>(c.sigma.data(), m));
  }
  set_weights(c);
  write_test_data(run);
  read_fitting_model(run);
  hand_problem(data, run.model, run.variables, x);
}

}  // namespace pelmo::bodymix
