// Contrast set-up of a neutron model: questions in program order, then the log captions.
#include "sasdata/neutron_contrast_dialogue.hpp"

#include "sys/captions.hpp"  // for outdnum
#include "sys/dialogue.hpp"  // for askdnum, askyon
#include "sys/units.hpp"     // for write_line, console_output_unit

namespace pelmo {

namespace {

// Asks the chains in list order; true when every answer given was at most 0.001.
bool ask_perdeuterations(NeutronContrast& contrast) {
  for (const char* line : perdeuteration_intro) write_line(console_output_unit, line);
  // A negative answer leaves this flag alone, so answers of 0 and then -1 still return true, as
  // does an empty chain list.
  bool all_small = true;
  for (std::size_t c = 0; c < contrast.chains.size(); ++c) {
    double value = contrast.deuteration[c];
    askdnum(perdeuteration_question(contrast.chains[c]), value);
    if (value < 0) {
      contrast.deuteration[c] = 0;
      break;
    }
    contrast.deuteration[c] = value;
    if (value > 0.001) all_small = false;
  }
  return all_small;
}

void ask_d2o_fraction(double& x) {
  for (;;) {
    askdnum("D2O fraction in solvent (0<y<1)", x);
    if (x >= 0 && x <= 1) return;
    // An answer outside the range is replaced before the next question, so 1.5 is followed by an
    // offer of 1.0.
    x = 1.0;
  }
}

}  // namespace

std::string perdeuteration_question(char chain) {
  // The first literal must become a std::string, since adding a char to a bare literal would move
  // the pointer instead of appending.
  return std::string("Perdeuteration, chain [") + chain + "] (0<y<1)";
}

void set_up_neutron_contrast(bool dialogue, double per_key, int log_unit,
                             NeutronContrast& contrast, bool& explicit_hydrogens) {
  // A key of 0.5 sets 0.5 for the chains; 0, -1 or 1.2 fall back to 0.
  const double all_chains = per_key > 0 && per_key <= 1 ? per_key : 0.0;
  // This sizes the deuteration list to the chain list, so the chains must be filled in before the
  // call; the loops below index both lists together.
  contrast.deuteration.assign(contrast.chains.size(), all_chains);
  if (dialogue) {
    const bool all_small = ask_perdeuterations(contrast);
    ask_d2o_fraction(contrast.solvent_d2o);
    if (all_small) {
      char answer = 'N';
      askyon("Account for explicit hydrogens?", "N", answer);
      if (answer != 'N') {
        // The flag is only ever switched on here; otherwise the caller's value stands.
        explicit_hydrogens = true;
        write_line(log_unit, explicit_hydrogen_line);
      }
    }
  }
  // Logged after the questions, so the captions show the final values, in batch runs as well.
  for (std::size_t c = 0; c < contrast.chains.size(); ++c) {
    outdnum(log_unit, perdeuteration_question(contrast.chains[c]), contrast.deuteration[c]);
  }
  outdnum(log_unit, "D2O fraction in solvent  ", contrast.solvent_d2o);
  contrast.nonexchanged_nh = 0.1;
  if (dialogue) askdnum("Fraction of nonexchanged NH peptide", contrast.nonexchanged_nh);
}

NeutronPrediction set_up_neutron_prediction(bool dialogue, int log_unit, double solvent_density,
                                            bool dro_given, double dro_value,
                                            double average_radius, double displaced_volume) {
  write_line(log_unit, " ");
  write_line(log_unit, " -- No data fitting, parameters entered manually --");
  write_line(log_unit, " ");
  NeutronPrediction p;
  // Without a given value, a solvent of 6.404 yields a shell contrast of 0.6404.
  p.shell_contrast = dro_given ? dro_value : 0.1 * solvent_density;
  p.atomic_radius = average_radius;
  p.excluded_volume = displaced_volume;
  if (dialogue) askdnum("Contrast of the solvation shell ", p.shell_contrast);
  outdnum(log_unit, "Contrast of the solvation shell", p.shell_contrast);
  if (dialogue) askdnum("Average atomic radius ", p.atomic_radius);
  outdnum(log_unit, "Average atomic radius", p.atomic_radius);
  if (dialogue) askdnum("Excluded Volume ", p.excluded_volume);
  outdnum(log_unit, "Excluded Volume", p.excluded_volume);
  outdnum(log_unit, "Solvent density", solvent_density);
  // Taken after the question, so the atomic volume follows the radius entered rather than the
  // model's average.
  const double r0 = p.atomic_radius;
  p.atomic_volume = 4.1887902047863905 * r0 * r0 * r0;
  outdnum(console_output_unit, "Average atomic volume", p.atomic_volume);
  outdnum(log_unit, "Average atomic volume", p.atomic_volume);
  // Scales the model's displaced volume, not the excluded volume entered above. With 20000 Å³, an
  // average radius of 1.6 and an entered 1.62 it gives 20250. The average radius must not be zero.
  p.volume_shown = displaced_volume * r0 / average_radius;
  return p;
}

}  // namespace pelmo
