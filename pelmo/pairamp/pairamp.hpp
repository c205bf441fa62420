// pairamp: the scattering of a complex of a fixed and a moving particle from their multipole
// amplitudes, for positions of the moving one given by Euler angles and a shift, fitted to an
// experimental curve by a scale; one fit file per position and the status file pairamp.err.
#pragma once

#include <string>
#include <vector>

#include "amplitude_input.hpp"  // for AmplitudeInput
#include "placing.hpp"          // for FrameTurnedPlacer

namespace pelmo::pairamp {

// One particle as the program holds it: the set as read, its working order for the cross
// term, its pre-multiplier and its self intensity from all orders as read.
struct Particle {
  amptools::AmplitudeInput input;
  int working_order = 0;
  double multiplier = 1.0;
  std::vector<double> self;
};

// The model curve of the complex for positions of the moving particle; the translation
// coefficients are kept while the distance stays.
class PairEvaluator {
 public:
  PairEvaluator(const Particle& fixed, const Particle& moving);
  // I_model on the amplitude grid for the angles (degrees) and the shift (Å); false when the
  // translation table would be too large.
  bool evaluate(const double (&angles)[3], const double (&shift)[3], std::vector<double>& model);
  const amptools::FrameTurnedPlacer& placer() const { return placer_; }

 private:
  const Particle& fixed_;
  const Particle& moving_;
  std::vector<int> mask_;
  amptools::FrameTurnedPlacer placer_;
  AmplitudeSet fixed_turned_, moving_placed_;
  std::vector<double> cross_term_;
};

// The separator line of the terminal and of the status file.
inline constexpr const char* separator = " # # # # # # # # # # # # # # # # # #";

// The result line of one position: " Angles: ", the angles (3 and 0 digits), "  Shift: ", the
// shift components and "  Chi: ", chi (1 and 2 digits), each number followed by a blank.
std::string result_line(const double (&angles)[3], const double (&shift)[3], double chi);

// Runs the program; with arguments the first names the command file.
void run_pairamp(const std::vector<std::string>& arguments);

}  // namespace pelmo::pairamp
