// Random search with Gaussian trial steps of the deviations deviat; with a temperature defined
// the acceptance value is lowered by |z'|·T, T cooled by Tsced every NtriesT evaluations.
#include "quarn/monte_carlo.hpp"
#include "quarn/routine_support.hpp"  // for at

#include <cmath>
#include <string>

#include "quarn/free_vectors.hpp"    // for e4norm
#include "quarn/random_numbers.hpp"  // for e4gauss, e4rnint
#include "sys/format.hpp"            // for write_formatted
#include "sys/number_format.hpp"     // for r02i2c1
#include "sys/units.hpp"             // for write_line

namespace pelmo::quarn {

namespace {

constexpr int deviat_defined = 43;
constexpr int temper_defined = 65;
constexpr int urand_state = 98;
constexpr int urand_second = 99;
constexpr int computation_mode = 5;

constexpr std::string_view temperature_format = "(12X,'temperature: ',1PE15.7)";
constexpr std::string_view accepted_format =
    "(' E4MCM1',' -s- ',A,' nfe remainded, f(x) =',1PE15.7,',  path =',1PE10.2,/)";
constexpr std::string_view progress_format =
    "('+E4MCM1',' --- ',A,' nfe remainded, f(x) =',1PE15.7,16X)";
constexpr std::string_view no_better_format =
    "(12X,'no better point has been found after',I8,' tries.')";

std::string count_text(int n) {
  std::string text(12, ' ');
  int length = 0, status = 0;
  r02i2c1(n, text, length, status);
  return text.substr(0, at(std::max(length, 0)));
}

}  // namespace

void e4mcm1(Objective& objective, MonteCarloState& state, int& iFlag) {
  DataSet& d = objective.data();
  const int trials = d.stat(st::max_evaluations);
  if (trials == 0 || d.stat(deviat_defined) == 0) {
    iFlag = 1;
    return;
  }
  const int n = d.nVar();
  const int level = d.stat(st::message_level);
  // A resumed run keeps fStart and the improved flag of the earlier call. Computation mode 1 alone
  // is not enough: the method must also be the one executed last.
  const bool resumed =
      d.stat(computation_mode) == 1 && d.stat(st::method) == d.stat(st::method_executed);
  if (!resumed) {
    d.stat(st::method_executed) = d.stat(st::method);
    if (!(d.stat(st::evaluations) != 0 && d.stat(st::f_start_defined) != 0))
      d.fStart = objective.e4fun1(d.xStart);
    state.improved = false;
  }
  // References into the status array, so the generator's state outlives the call and a resumed run
  // goes on from it.
  int& seed = d.stat(urand_state);
  int& second = d.stat(urand_second);
  for (int k = 1; k <= trials; ++k) {
    const std::string remaining = level >= 1 ? count_text(trials - k) : std::string();
    // A fixed variable draws no random number, so fixing one shifts the sequence for those after
    // it. With xStart 1, deviat 0.5 and a draw of -1.2 the trial is 0.4.
    for (int i = 0; i < n; ++i)
      d.xEnd[at(i)] = d.iFixer[at(i)] != 0
                          ? d.xStart[at(i)] + d.deviat[at(i)] * e4gauss(e4rnint, seed, second)
                          : d.xStart[at(i)];
    const double f = objective.e4fun1(d.xEnd);
    // A single trial is accepted whatever its value, and the temperature step is then skipped.
    bool accepted = trials == 1;
    if (!accepted) {
      double value = f;
      if (d.stat(temper_defined) != 0) {
        // A cooling period below one evaluation has no meaning (and once divided by zero):
        // the temperature is then kept.
        const int period = d.stat(st::tries_per_temperature);
        if (period >= 1 && d.stat(st::evaluations) % period == 0) {
          d.temper *= d.Tsced;
          if (level >= 1) write_formatted(d.dwUnit, temperature_format, {d.temper});
        }
        // Example: fStart 10, f 10.8, temper 1 and a draw of -1.1 give 9.7, so the uphill move is
        // accepted.
        value = f - std::abs(e4gauss(e4rnint, seed, second)) * d.temper;
      }
      accepted = value < d.fStart;
    }
    if (accepted) {
      // The step must be taken before xStart is overwritten, otherwise deltaX and the path printed
      // from it would be zero.
      for (int i = 0; i < n; ++i)
        d.deltaX[at(i)] = d.iFixer[at(i)] != 0 ? d.xStart[at(i)] - d.xEnd[at(i)] : 0.0;
      for (int i = 0; i < n; ++i) d.xStart[at(i)] = d.xEnd[at(i)];
      // The true f is stored, not the lowered value. After an uphill move fStart rises, so the
      // final point is the last accepted one and may not be the lowest met.
      d.fStart = f;
      state.improved = true;
      if (level >= 1) {
        double sq = 0;
        write_formatted(d.dwUnit, accepted_format, {remaining, f, e4norm(d.deltaX, n, sq, d.iFixer)});
      }
    }
    if (level == 1 && k % 10 == 0) write_formatted(d.dwUnit, progress_format, {remaining, f});
  }
  iFlag = 0;
  if (!state.improved) write_formatted(d.dwUnit, no_better_format, {trials});
  // xEnd still holds the last trial, possibly a rejected one.
  for (int i = 0; i < n; ++i) d.xEnd[at(i)] = d.xStart[at(i)];
  d.fEnd = d.fStart;
}

}  // namespace pelmo::quarn
