// The contrast of a neutron model as the program sets it up: the perdeuteration of each chain
// (from the batch key or asked chain by chain), the D2O fraction of the solvent, the switch for
// explicit hydrogens and the fraction of non-exchanged peptide NH, with their log captions;
// and the parameters of a prediction without data.
#pragma once

#include <string>

#include "sasdata/atom_amplitudes.hpp"  // for NeutronContrast

namespace pelmo {

// Lines printed before the per-chain questions.
inline constexpr const char* perdeuteration_intro[3] = {
    " Enter perdeuteration for individual chains ", " Typing negative number indicates that the  ",
    " rest of the molecule is protonated         "};
// Log line of the explicit-hydrogen switch.
inline constexpr const char* explicit_hydrogen_line = "Explicit hydrogen/deuterium used";

// The question (and log caption) of a chain's perdeuteration.
std::string perdeuteration_question(char chain);

// Sets the contrast of one model for contrast.chains: every chain to per_key when
// 0 < per_key ≤ 1, else 0, and f to 0.1; in the dialogue asks each chain (a negative answer
// sets that chain to 0 and ends the questions), the D2O fraction (asked again with the default
// 1.0 while outside 0..1), the explicit hydrogens when no answer exceeded 0.001 (any answer but
// N switches them on) and f. Writes the chain captions and the D2O fraction to the log.
void set_up_neutron_contrast(bool dialogue, double per_key, int log_unit,
                             NeutronContrast& contrast, bool& explicit_hydrogens);

// The parameters of a prediction without data: the shell contrast δρ (10¹⁰ cm⁻²), the average
// atomic radius r0 (Å) and the excluded volume V_ex (Å³).
struct NeutronPrediction {
  double shell_contrast = 0, atomic_radius = 0, excluded_volume = 0;
  double atomic_volume = 0;  // V_at = 4π/3·r0³
  double volume_shown = 0;   // V_d·r0/r̄, the volume of the intensity file's title
};

// Sets up a prediction: logs its heading; δρ = 0.1·ρs unless the /dro value is given
// (dro_given), r0 = r̄ and V_ex = V_d, each asked in the dialogue; logs the answers, ρs and
// V_at (V_at also on the screen).
NeutronPrediction set_up_neutron_prediction(bool dialogue, int log_unit, double solvent_density,
                                            bool dro_given, double dro_value,
                                            double average_radius, double displaced_volume);

}  // namespace pelmo
