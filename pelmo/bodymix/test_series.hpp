// bodymix's test series: on the set-up call the true phases' model curve, with noise drawn
// from a seed the clock gives, replaces the measured intensities; the synthetic curve goes to
// "test.dat" with the true phases, and the model to be fitted is then read at the terminal.
#pragma once

#include <span>
#include <string_view>

#include "phase_form_factors.hpp"
#include "quarn/data_set.hpp"

namespace pelmo::bodymix {

struct BodymixRun;

// The synthetic curve's file and unit.
inline constexpr std::string_view test_data_file = "test.dat";
inline constexpr int test_data_unit = 21;
// The uniform state addnoise starts from.
inline constexpr double noise_start_state = 0.5284163;
// Refusal of a fitting model whose number of variables differs from the true model's.
inline constexpr std::string_view other_variable_count =
    " BODYMIX -E- The fitting model needs as many variables as the true model.";

// The seed of the 24-character stamp (two blanks, dd-Mmm-yyyy, three blanks, hh:mm:ss): its
// minutes and seconds as t = mmss, r = (106t + 1283) mod 6075, seed = 6000r div 6075.
int clock_seed(std::string_view stamp);

// I = Y·(1 + noise·g) (noise ≥ 0) or Y + √|Y|·g (noise < 0) for m points, g standard normal
// deviates of the polar method on the uniform state 0.5284163 advanced `seed` times; the
// deviates' state after the last point stays in `deviates`.
void addnoise(int m, std::span<const double> model, std::span<double> intensity, double noise,
              int seed, NormalDeviates& deviates);

// The test series' part of the set-up call: synthetic curve, errors, weights, "test.dat", the
// fitting model read at the terminal and handed to the package in x.
void make_test_series(BodymixRun& run, quarn::DataSet& data, std::span<double> x,
                      std::string_view stamp);

}  // namespace pelmo::bodymix
