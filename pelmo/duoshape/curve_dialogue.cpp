// The first dialogue of duoshape: working mode, the monomer and dimer curves with their
// angular units, the output name, the Guinier and Porod estimates, and the fitting regions
// whose raw points are joined into at most 256 working points.
#include <algorithm>
#include <cmath>

#include "sasdata/curve_conditioning.hpp"  // for joipts
#include "sasdata/guinier_porod.hpp"       // for invexp
#include "sasdata/intensity_files.hpp"     // for loaint
#include "stages.hpp"
#include "sys/captions.hpp"     // for outdnum, outinum
#include "sys/dialogue.hpp"     // for askans, asknam, askinum, askdnum
#include "sys/file_dialog.hpp"  // for asknamqw
#include "sys/file_identity.hpp"  // for unusable_input_text
#include "sys/fixed_text.hpp"   // for trimmed_text
#include "sys/format.hpp"       // for write_formatted
#include "sys/line_input.hpp"   // for note_refused_answer
#include "sys/messages.hpp"     // for i05mes
#include "sys/units.hpp"        // for console_output_unit

namespace pelmo::duoshape {
namespace {

void say(std::string_view text) { i05mes(text); }
void blank_line() { write_formatted(console_output_unit, "()"); }

// Loads a curve file; false when the loader refuses it (it prints its own message).
bool load_curve(CurveState& curve, const std::string& name) {
  std::vector<double> s(max_raw_points), i(max_raw_points), sigma(max_raw_points);
  std::string title(256, ' ');
  int count = 0, status = 0;
  double relative = 0.0;
  loaint("READ", 10, name, title, s, i, sigma, max_raw_points, count, relative, status);
  if (status < 0) {
    note_refused_answer(unusable_input_text(name));  // loaint has said why
    return false;
  }
  curve.present = true;
  curve.file_name = name;
  curve.title = std::string(trimmed_text(title));
  curve.s.assign(s.begin(), s.begin() + count);
  curve.i.assign(i.begin(), i.begin() + count);
  curve.sigma.assign(sigma.begin(), sigma.begin() + count);
  curve.relative_error = relative;
  curve.errors_usable = relative > 0.0;
  outinum(console_output_unit, "> Number of data points read", count);
  return true;
}

// The unit lines and question; codes outside 1..4 are asked again. Returns the factor of s.
void ask_units(CurveState& curve, bool monomer) {
  const double factors[] = {1.0, 0.1, 6.283185307179586, 0.6283185307179586};
  int code = 1;
  for (;;) {
    say(monomer ? "Angular units used in MONOMER data:" : "Angular units for DIMER data:");
    say("4*Pi*SIN(theta)/lambda [1/Angstrom] (1)");
    say("4*Pi*SIN(theta)/lambda [1/nM]       (2)");
    say(monomer ? "2*SIN(theta)/lambda    [1/Angstrom] (3)" : "2 *  SIN(theta)/lambda [1/Angstrom] (3)");
    code = 1;
    askinum(monomer ? "2*SIN(theta)/lambda    [1/nM]       (4)"
                    : "2 *  SIN(theta)/lambda [1/nM]       (4)",
            code);
    if (code >= 1 && code <= 4) break;
  }
  curve.unit_code = code;
  if (code == 1) return;
  const double factor = factors[code - 1];
  for (double& s : curve.s) s *= factor;
  outdnum(console_output_unit, "> Angular units multiplied by", factor);
  if (monomer) blank_line();
}

// The fitting region and the working curve of one curve.
void prepare_working_curve(RunState& run, CurveState& curve, bool monomer) {
  const int n = static_cast<int>(curve.s.size());
  curve.smax_answer = curve.s[n - 1];
  askdnum(monomer ? "Smax for the MONOMER fitting region" : "Smax for the DIMER fitting region",
          curve.smax_answer);
  double smax = std::min(curve.smax_answer, curve.s[n - 1]);
  // The Shannon channel needs the Guinier radius; without it no region can be measured.
  if (!(curve.rg > 0.0)) stop(" > DUOSHAPE -E- No radius of gyration from the Guinier fit.");
  curve.channel = 1.0471975511965976 / curve.rg;
  curve.width = (smax - curve.s[0]) / curve.channel;
  if (run.expert) {
    // A negative width would put Smax below the first point: asked again.
    do {
      askdnum("Enter region width in Shannon channels", curve.width);
    } while (curve.width < 0.0);
  } else {
    outdnum(console_output_unit, "> Width of the angular region in Shannon channels",
            curve.width);
  }
  curve.smax = std::min(curve.s[0] + curve.channel * curve.width, curve.s[n - 1]);
  int k = 1;
  for (int j = 1; j <= n - 1; ++j)
    if (curve.s[j - 1] <= curve.smax + 1e-6) k = j;
  curve.fitted = std::min(k + 1, n);
  std::vector<double> so(max_working_points + 1), io(so.size()), sigo(so.size());
  int nout = 0;
  joipts(curve.fitted, curve.s, curve.i, curve.sigma, max_working_points, nout, so, io, sigo);
  curve.ws.assign(so.begin(), so.begin() + nout);
  curve.wi.assign(io.begin(), io.begin() + nout);
  curve.wsigma.assign(sigo.begin(), sigo.begin() + nout);
  curve.ws2.resize(nout);
  double norm = 0.0;
  for (int i = 0; i < nout; ++i) {
    curve.ws2[i] = curve.ws[i] * curve.ws[i];
    const double term =
        curve.errors_usable ? curve.wi[i] / std::max(curve.wsigma[i], run.eps) : curve.wi[i];
    norm += term * term;
  }
  curve.norm = std::sqrt(norm);
  if (run.expert) write_working_curve_file(run, curve, monomer);
}

}  // namespace

void run_first_dialogue(RunState& run) {
  write_formatted(console_output_unit, "( ' Welcome to ', A32 )", {version_field});
  blank_line();
  run.last_printed = 0;
  run.carry_on = 'Y';
  std::string mode(question_line_length, ' ');
  askans("Working mode [ User/Expert ]", "User", mode);
  const std::string_view answer = trimmed_text(mode);
  run.expert = !answer.empty() && (answer[0] == 'e' || answer[0] == 'E');
  for (;;) {
    for (;;) {
      std::string directory(256, ' '), name(256, ' ');
      asknamqw(10, "duoshape", "             ***  PLEASE SELECT THE MONOMER FILE NAME  ***",
               "DATA files(*.dat),*.dat;", "OLD", directory, name);
      if (trimmed_text(name).empty()) {
        name.assign(file_question_length, ' ');
        asknam("MONOMER SAS data file name", "dat", name);
      }
      const std::string file(trimmed_text(name));
      if (file.empty()) break;
      if (load_curve(run.mono, file)) {
        ask_units(run.mono, true);
        break;
      }
    }
    for (;;) {
      blank_line();
      std::string name(file_question_length, ' ');
      asknam("DIMER SAS data file name", "dat", name);
      const std::string file(trimmed_text(name));
      if (file.empty()) break;
      if (load_curve(run.dimer, file)) {
        ask_units(run.dimer, false);
        break;
      }
    }
    if (run.mono.present || run.dimer.present) break;
  }
  for (;;) {
    blank_line();
    std::string name(file_question_length, ' ');
    asknam("OUTPUT file name", "flm", name);
    run.output_name = std::string(trimmed_text(name));
    if (!run.output_name.empty()) break;
  }
  run.base = run.output_name.size() > 3 ? run.output_name.substr(0, run.output_name.size() - 3)
                                        : std::string();
  for (auto [curve, word] : {std::pair{&run.mono, "> MONOMER case:"},
                             std::pair{&run.dimer, "> DIMER case:"}}) {
    if (!curve->present) continue;
    if (curve == &run.mono) blank_line();
    say(word);
    invexp(curve->i, curve->s, curve->sigma, static_cast<int>(curve->s.size()), curve->rg,
           curve->porod_volume, curve->i0);
  }
  blank_line();
  if (run.mono.present) prepare_working_curve(run, run.mono, true);
  if (run.dimer.present) {
    blank_line();
    prepare_working_curve(run, run.dimer, false);
  }
  int k = 0;
  if (run.mono.present) run.stages[k++] = stage_monomer_ellipsoid;
  if (run.dimer.present) run.stages[k++] = stage_dimer_ellipsoid;
  run.stages[k++] = stage_envelope;
  run.stages[k] = -1;
  run.stage = run.stages[0];
}

}  // namespace pelmo::duoshape
