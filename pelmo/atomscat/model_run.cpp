// One model from its input to its files: output names, log, grids, the amplitude engine (or a
// save file), envelope and shell, molecular parameters, the partial intensities, prediction
// or fit, radii of gyration, and the intensity, fit and amplitude files.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "atomscat.hpp"
#include "curve_fit.hpp"
#include "sasdata/atom_model_data.hpp"  // for ModelData, write_model_save_file
#include "output_files.hpp"
#include "plot/plot.hpp"                  // for opengr, curve, endgr
#include "sasdata/atom_amplitudes.hpp"    // for atfalmx
#include "sasdata/atom_program_outputs.hpp"  // for write_atom_summary_line
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sasdata/curve_files.hpp"        // for loadats
#include "sasdata/curve_rebinning.hpp"    // for angscal, rebin
#include "sasdata/envelope_shell.hpp"     // for envelope_geometry
#include "sasdata/geometry.hpp"           // for agrid
#include "sasdata/guinier_porod.hpp"      // for estrg
#include "sasdata/multipole_tables.hpp"   // for cfact
#include "sasdata/solution_intensity.hpp"  // for compose_intensity
#include "sys/captions.hpp"               // for outinum, outdnum, outcstr
#include "sys/clock.hpp"                  // for f_date
#include "sys/dialogue.hpp"               // for askyon, askdnum
#include "sys/failure.hpp"                // for fail
#include "sys/fixed_text.hpp"             // for padded_text
#include "sys/format.hpp"                 // for write_formatted, format_text
#include "sys/line_input.hpp"             // for pause, note_refused_answer
#include "sys/units.hpp"                  // for write_line, open_unit, ResultsHeld

namespace pelmo::atomscat {

namespace {

constexpr double pi = 3.141592653589793;

void both(int log, std::string_view text) {
  write_line(console_output_unit, text);
  write_line(log, text);
}

// The answer is written back into o, which belongs to the caller, so it outlasts this model. The
// grid is set up first because the rest of compute_model sizes its work by the s values it leaves
// in m.
void reciprocal_grid(Options& o, ModelData& m, HydrogenMode& hydrogens) {
  set_up_reciprocal_grid(!o.batch, o.grid, m);
  if (!o.batch) {
    char answer = 'N';
    askyon("Account for explicit hydrogens?", "N", answer);
    o.explicit_hydrogens = answer == 'Y';
  }
  if (o.explicit_hydrogens) {
    hydrogens.explicit_hydrogens = true;
    write_line(log_unit, "Explicit hydrogen/deuterium used");
  }
}

// Prints the same figures to the console and the log. Only the captions differ between the two,
// and a residue, dummy or base count of zero gets no line.
void molecular_parameters(const ModelData& m) {
  const double dry = 1.21202058774697 * m.mass;
  const int n_d = m.residues.dummy;
  // The radius is that of a sphere holding the mean volume of one real atom: 0.2387 is 3/(4π), so
  // 16.5 Å³ per atom gives the cube root of 3.939, about 1.579. With no real atoms the division
  // has no meaning and 1.618 stands in. The exponent is a widened single-precision constant, so
  // writing 1.0/3 instead would shift the last digits.
  const double radius = n_d < m.atom_count
                            ? std::pow(0.238732414637843 * m.displaced_volume / (m.atom_count - n_d),
                                       static_cast<double>(0.3333333f))
                            : 1.618;
  // The stored volume leaves out the extra volume of dummy residues, and only the shown figure
  // adds it: ten dummies raise it by 2200 Å³. The radius above uses the stored volume.
  const double shown = m.displaced_volume + dummy_residue_volume * n_d;
  for (int unit : {console_output_unit, log_unit}) {
    const bool log = unit == log_unit;
    write_formatted(unit, "( A, G10.4, A, G10.4 )",
                    {log ? " Molecular Weight: " : " Molecular weight: ", m.mass,
                     "   Dry volume         : ", dry});
    write_formatted(unit, "( A, G10.4, A, G10.4 )",
                    {" Displaced volume: ", shown, "   Average atomic rad.: ", radius});
    if (m.residues.amino_acids != 0) {
      write_formatted(unit, "( A, I5 )",
                      {log ? " Number of residuals :   " : " Number of residuals : ",
                       m.residues.amino_acids});
    }
    if (n_d != 0) {
      write_formatted(unit, "( A, I5 )",
                      {log ? " Number of dummy residuals :   " : " Number of dummy residuals : ", n_d});
    }
    if (m.residues.nucleotides != 0) {
      write_formatted(unit, "( A, I5 )",
                      {log ? " Number of bases :  " : " Number of bases :", m.residues.nucleotides});
    }
  }
}

// Uses the same formula and fallback as molecular_parameters. The two must change together, or the
// default offered for a prediction will differ from the radius already printed.
double average_atomic_radius(const ModelData& m) {
  const int n_d = m.residues.dummy;
  if (n_d >= m.atom_count) return 1.618;
  return std::pow(0.238732414637843 * m.displaced_volume / (m.atom_count - n_d),
                  static_cast<double>(0.3333333f));
}

// The amplitude stage of options 0 and 1: engine, envelope, shell, reports and the files of
// the envelope; returns false when option 1 has finished the model.
bool compute_model(const std::string& input, const std::string& base, Options& o, ModelData& m,
                   RunStatus& status) {
  HydrogenMode hydrogens;
  hydrogens.explicit_hydrogens = o.explicit_hydrogens;
  if (o.option == ProgramOption::amplitudes) {
    reciprocal_grid(o, m, hydrogens);
  } else {
    // An envelope run needs no curve, so two s values are enough and no questions about the grid
    // or hydrogens are asked. The first must be 0, because the displaced volume below is read from
    // that point.
    m.s = {0.0, o.grid.s_max};
    m.points = 2;
  }
  start_structural_parameters(input, m);
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(model_unit, input, spec) != 0) {
    fail(" Error -- File does not exist ", input);
  }
  AtomAmplitudeRequest request;
  // The request copies the order and the s grid from m, so both branches above must have filled
  // them by now.
  request.lmax = m.lmax;
  request.s = m.s;
  request.envelope_only = o.option == ProgramOption::envelope;
  std::vector<double> envelope;
  // One call fills the envelope and the amplitudes A and C. B is not among its results and follows
  // from the envelope further down.
  const AtomModelSummary summary = atfalmx(model_unit, log_unit, request, hydrogens, envelope,
                                           m.a, m.c);
  take_engine_summary(summary, m);
  m.geometry = envelope_geometry(envelope);
  // An envelope run skips the shell amplitudes and leaves m.b as it was. That holds only because
  // the function returns false before anything reads it.
  if (o.option == ProgramOption::amplitudes) {
    border_amplitudes(envelope, m.envelope_radius, m.lmax, m.s, m.b);
  }
  // Index 1 is the first s point, where s is 0. A real part of 5000 gives 4.4429 · 5000, about
  // 22214 Å³. This must be taken from C as the engine left it, before run_model divides C by the
  // volume per atom.
  m.displaced_volume = std::sqrt(2.0) * pi * m.c.lm(0, 0, 1).real();
  const double f00 = report_model_and_write_envelope(program_words, base, o.option, m, envelope,
                                                     " Electron   rg   : ",
                                                     " Electron   Rg   : ", status);
  if (o.option == ProgramOption::envelope) {
    write_atom_envelope_only_end(program_words, base);
    return false;
  }
  // Coarse sampling only warns. The run goes on with the same grid, and just a dialogue waits for
  // a key.
  if (sampling_too_coarse(f00, m.s.back(), m.envelope_radius, m.points)) {
    both(log_unit, sampling_warning);
    if (!o.batch) pause("Press a key to quit...");
  }
  // Saved before run_model normalises C, so the file holds the raw amplitudes. A restored model
  // passes through the same division afterwards; saving later would apply it twice. A failed write
  // marks the run but does not stop it, since the results in memory are still complete.
  if (!write_model_save_file(work_unit, base + ".sav", m)) {
    write_line(console_output_unit, " Warning: Error writing file " + base + ".sav");
    status.failed = true;
  }
  return true;
}

// Reads, rescales, cuts and rebins the experimental curve; logs as it goes.
ExperimentalCurve prepare_curve(const ModelData& m, Options& o) {
  // The curve is kept in two forms: s, intensity and sigma hold the points as read, cut to the
  // model's range, while ws, wintensity and wsigma hold the working set, rebinned when there are
  // many points. Guinier analysis of the data and the tail average use the working set; the fit
  // file lists the full one.
  ExperimentalCurve curve;
  if (!o.batch) {
    std::string name(40, ' ');
    ask_atom_file(program_words, AtomFileKind::data, "Enter data file", "dat", name);
    o.data_file = std::string(significant_part(name));
    char answer = o.subtract_constant;
    askyon("Subtract constant", std::string(1, answer), answer);
    o.subtract_constant = answer;
  }
  outcstr(log_unit, "Constant subtraction", std::string(1, o.subtract_constant));
  curve.file_name = o.data_file;
  curve.title.assign(80, ' ');
  std::vector<double> s(2048), intensity(2048), sigma(2048);
  int count = 0, columns = 0, status = 0;
  loadats("READ SAS", work_unit, o.data_file, curve.title, s, intensity, sigma, 2048, count,
          columns, 0, status);
  // The dialogue asks for another file until one reads; a batch run stops.
  while (!o.batch && (status != 0 || count < 1)) {
    // The file refused is named before the question comes again.
    const std::string refusal = " Error -- Cannot read the data file " + o.data_file;
    write_line(console_output_unit, refusal);
    note_refused_answer(refusal);
    std::string name(40, ' ');
    ask_atom_file(program_words, AtomFileKind::data, "Enter data file", "dat", name);
    o.data_file = std::string(significant_part(name));
    loadats("READ SAS", work_unit, o.data_file, curve.title, s, intensity, sigma, 2048, count,
            columns, 0, status);
  }
  if (status != 0 || count < 1) fail(" Error -- Cannot read the data file ", o.data_file);
  // The fit takes a scale and a constant: with no more points than that it matches any model
  // exactly, and its chi says nothing (a data block cut short by an unreadable line).
  constexpr int fewest_fit_points = 3;
  if (count < fewest_fit_points) {
    fail(" Error -- ", o.data_file, ": ", count, " point", count == 1 ? "" : "s",
         " read; the fit needs at least ", fewest_fit_points);
  }
  outcstr(log_unit, "Data file name", o.data_file);
  curve.title = std::string(significant_part(curve.title));
  both(log_unit, " Title: " + std::string(significant_part(padded_text(curve.title, 71))));
  // Fewer than three columns means the file brought no errors, so errest has to supply them. A
  // negative return is reported as the flat 3 percent assumption.
  if (columns < 3) {
    if (errest(count, s, intensity, sigma) < 0) {
      write_line(console_output_unit, " Relative error of 3 percent assumed");
    }
  }
  // Makes each error positive and nonzero, so that later divisions by sigma stay finite: -0.5
  // becomes 0.5 and 0 becomes 1e-20.
  for (int i = 0; i < count; ++i) sigma[i] = std::fabs(sigma[i] + 1e-20);
  for (int unit : {console_output_unit, log_unit}) {
    outdnum(unit, " Maximum angle in the data file", s[count - 1]);
    outinum(unit, " Number of experimental points ", count);
  }
  double factor = 1.0;
  // In a batch run without a stated unit, a last angle above 1 selects unit 2, and the scaling is
  // done here. The dialogue instead proposes 0.1 for such a file, turning 3.0 into 0.3, and leaves
  // the scaling to angscal.
  if (o.batch) {
    if (!o.unit_given && s[count - 1] > 1.0) o.unit = 2;
    factor = angular_unit_factor(o.unit);
    for (int i = 0; i < count; ++i) s[i] *= factor;
  } else {
    if (s[count - 1] > 1.0) factor = 0.1;
    angscal(count, s, factor);
  }
  for (int unit : {console_output_unit, log_unit}) outdnum(unit, " Angular units multiplied by", factor);
  // Counts the points not beyond the model's last s, so it must follow the unit scaling and relies
  // on ascending angles. With a model up to 0.5, data points at 0.49, 0.50 and 0.51 keep the first
  // two. A count of zero means that even the first data point lies outside the model's range.
  const int used = static_cast<int>(std::upper_bound(s.begin(), s.begin() + count, m.s.back()) -
                                    s.begin());
  if (used == 0) fail(" Error -- Increase maximum scattering vector ");
  if (used < count) outinum(log_unit, " Number of experimental points used", used);
  curve.s.assign(s.begin(), s.begin() + used);
  curve.intensity.assign(intensity.begin(), intensity.begin() + used);
  curve.sigma.assign(sigma.begin(), sigma.begin() + used);
  const int n = used;
  if (n >= 202) {
    // From 202 points on, the working grid has a tenth of the points but at least 201: 500 points
    // give 201, 2048 give 204. The grid is even and keeps both ends, so 500 points from 0.01 to
    // 0.41 get a step of 0.4/200 = 0.002.
    const int n_work = std::max(n / 10, 201);
    curve.ws.resize(n_work);
    curve.wintensity.resize(n_work);
    curve.wsigma.resize(n_work);
    const double step = (curve.s[n - 1] - curve.s[0]) / (n_work - 1);
    for (int k = 0; k < n_work; ++k) curve.ws[k] = curve.s[0] + k * step;
    rebin(n, curve.s, curve.intensity, curve.sigma, n_work, curve.ws, curve.wintensity,
          curve.wsigma);
    for (int unit : {console_output_unit, log_unit}) {
      outinum(unit, " Number of points after regriding", n_work);
    }
  } else {
    curve.ws = curve.s;
    curve.wintensity = curve.intensity;
    curve.wsigma = curve.sigma;
    outinum(log_unit, " No regriding. Number of exp points kept", n);
  }
  // The working errors need the same guard again, since rebin has written new values into them.
  for (double& e : curve.wsigma) e = std::fabs(e + 1e-20);
  // Only the working grid moves off zero. curve.s keeps an exact 0, which write_fit_file tests to
  // decide whether rows below the first point are needed.
  if (curve.ws[0] == 0.0) curve.ws[0] = static_cast<double>(1e-8f);
  return curve;
}

void guinier_of_data(const ModelData& m, const ExperimentalCurve& curve, FitResult& r) {
  const int n = static_cast<int>(curve.ws.size());
  // Counts the points with s·Rg up to 1.5, taking Rg from the atoms: 15 Å sets the limit at s =
  // 0.1. The floor of 1e-10 keeps the division defined for a zero radius, which then admits
  // practically every point.
  const int k = static_cast<int>(std::upper_bound(curve.ws.begin(), curve.ws.end(),
                                                  1.5 / std::max(m.electron_rg, 1e-10)) -
                                 curve.ws.begin());
  int nrg = 0;
  double i0 = 0, i0_error = 0, p = 0;
  estrg(n, curve.ws, curve.wintensity, curve.wsigma, nrg, 0, r.rg_exp, r.rg_exp_error, i0,
        i0_error, p);
  // The first call starts from a count of 0. If it ends with fewer points than the model's radius
  // allows, the estimate is repeated from k points, and the second result replaces the first.
  if (nrg < k) {
    nrg = k;
    estrg(n, curve.ws, curve.wintensity, curve.wsigma, nrg, 0, r.rg_exp, r.rg_exp_error, i0,
          i0_error, p);
  }
  r.guinier_points = nrg;
  r.exp_ok = r.rg_exp > 0 && p >= 0;
}

// Reads r.model and r.guinier_points, so it runs after evaluate_fit and after run_model has put
// the point count back. The count is copied to a local, which keeps the stored one unchanged, and
// the errors are zero because a computed curve has none.
void guinier_of_model(const ExperimentalCurve& curve, FitResult& r) {
  const int n = static_cast<int>(curve.s.size());
  std::vector<double> zero(n, 0.0);
  int nrg = r.guinier_points;
  double i0 = 0, i0_error = 0, p = 0, error = 0;
  estrg(n, curve.s, r.model, zero, nrg, 0, r.rg_theory, error, i0, i0_error, p);
  r.theory_ok = r.rg_theory > 0 && p >= 0;
}

std::string fit_title(const std::string& pdb, const FitState& st, const FitResult& r) {
  return format_text("( A8, '  Dro:', F5.3,'  Ra:', F5.3, '  RGE:',F5.2,          '  RGT:',F5.2,"
                     "'  Vol:',F7.0,  '  Chi:',F5.3)",
                     {padded_text(pdb, 8), st.best_contrast, st.best_radius, r.rg_exp,
                      r.rg_theory, r.volume_shown, r.chi});
}

// The fit record of the log: search limits and fitted parameters, and the background.
void log_fit(const ModelData& m, const ExperimentalCurve& curve, const FitState& st,
             const FitResult& r, double solvent_density) {
  // The fit state keeps volumes without the dummy residues' extra share. It is added whenever a
  // volume is shown and taken off whenever one is typed in, so mixing the two forms would shift
  // the excluded volume.
  const double dummy = dummy_residue_volume * m.residues.dummy;
  // The contrast is an excess over the solvent, so the solvent density is added back to get the
  // shell's full electron density. A shell of 20000 Å³ at 0.03 + 0.334 around a mass of 14000
  // gives 1.8 · 20000 · 0.364 / 14000, about 0.94.
  const double hydration =
      static_cast<double>(1.7999999523162842) * m.geometry.shell_volume *
      (st.best_contrast + solvent_density) / m.mass;
  write_formatted(log_unit,
                  "( 2F6.3,'  ',2F5.2,2F8.0,F6.3,'|',F5.3,F6.3,F8.0,F6.3,F6.3 )",
                  {st.contrast.min, st.contrast.max, st.radius.min, st.radius.max,
                   st.volume.min + dummy, st.volume.max + dummy, st.s_fit_max, st.best_contrast,
                   st.best_radius, r.volume_shown, r.chi, hydration});
  if (st.subtract) {
    write_formatted(log_unit,
                    "( '  -- RelBCK limits:', 2F6.3,                                     "
                    "'; BCK0 (rel/abs) : ', F6.3,' /', E11.3)",
                    {st.background_min, st.background_max, r.background,
                     r.background * curve.tail});
  }
}

void log_radii(const ModelData& m, const PartialIntensities& p, const FitResult* fit,
               std::span<const double> g, std::span<const double> intensity,
               const SolventParameters& q) {
  if (fit) {
    // The heading belongs to the radii of a fit; a prediction's follow its parameters.
    write_line(log_unit, " ");
    write_line(log_unit, " --------  Radii of gyration  [angstroms] ----------");
    write_line(log_unit, " ");
    log_guinier_radii(fit->exp_ok, fit->guinier_points, fit->rg_exp, fit->rg_exp_error,
                      fit->theory_ok, fit->rg_theory);
  }
  // The composed radius combines the radii of atoms, shape and shell, while the slope radius comes
  // from the net intensity alone. The intensity must be sampled on m.s, because slope_rg pairs the
  // two.
  const double rg_t = composed_rg(p, g, intensity, q.shell_contrast, m.electron_rg, m.shape_rg,
                                  m.geometry.shell_rg);
  const double rg_s = slope_rg(std::span<const double>(m.s), intensity);
  const double density =
      mean_electron_density(p, q.excluded_volume, m.residues.dummy, m.atom_count);
  // After a fit the first two lines go to the log only, and read "Gyration".
  for (int unit : {console_output_unit, log_unit}) {
    if (!fit || unit == log_unit) {
      write_line(unit, fit ? " Radius of Gyration from atomic structure"
                           : " Radius of gyration from atomic structure");
      outdnum(unit, "Rg ( Atoms - Excluded volume + Shell )", rg_t);
    }
    outdnum(unit, "Rg from the slope of net intensity ", rg_s);
    outdnum(unit, "Average electron density", density);
  }
}

// The fit plot: log10 of the corrected data and of the model, both relative to c·I(0).
void plot_fit(const ModelData& m, const ExperimentalCurve& curve, const FitState& st,
              const FitResult& r, const std::string& pdb, const std::string& data_file) {
  const int n = static_cast<int>(curve.s.size());
  const double i0 = r.intensity[0];
  std::vector<double> data(n), model(m.points);
  // The data carry the fitted scale and the model does not, so only the data are divided by it:
  // 500 with scale 2 and I(0) 1000 gives log10 0.25, about -0.60. Negative values are drawn by
  // magnitude, and the 1e-20 turns a zero into -20 instead of minus infinity.
  for (int i = 0; i < n; ++i) data[i] = std::log10(std::fabs(r.data[i] / (r.scale * i0)) + 1e-20);
  for (int j = 0; j < m.points; ++j) model[j] = std::log10(std::fabs(r.intensity[j] / i0) + 1e-20);
  // Both curves share one vertical range, widened by 0.2 on each side. Model points beyond the
  // last data angle count towards it too, although the horizontal axis ends at the data.
  double low = data[0], high = data[0];
  for (double v : data) low = std::min(low, v), high = std::max(high, v);
  for (double v : model) low = std::min(low, v), high = std::max(high, v);
  opengr("", "");
  reglim(0.1, 0.1, 0.85, 0.8, frame_full, 0.0, curve.s.back(), low - 0.2, high + 0.2);
  gtitle(format_text("( '  Dro: ', F5.3,'  Ra: ', F5.3, '  RGE: ',F6.2,           '  RGT:',F6.2,"
                     "'  Vol: ', F7.0,  '  Chi: ', F6.3)",
                     {st.best_contrast, st.best_radius, r.rg_exp, r.rg_theory, r.volume_shown,
                      r.chi}),
         1);
  gtitle("   PDB  file: " + pdb + "   Data file: " + data_file, 0);
  axes("s=4pi*sin(th)/lambda", 0, low - 0.2, axis_plain, "lg I", 0, 0.0, axis_plain);
  attrib(1, 4);
  // The qualified name is needed because the parameter called curve hides the plotting function.
  pelmo::curve(m.points, m.s, model, " ", curve_lines);
  attrib(1, 2);
  pelmo::curve(n, curve.s, data, ".", curve_symbols);
  endgr();
}

// The dialogue after a fit: the plot, own parameter values or a new search with new limits.
// Returns true when a new fitting pass is wanted.
bool ask_after_fit(const ModelData& m, ExperimentalCurve& curve, FitState& st, FitResult& r,
                   const std::string& pdb, const std::string& data_file, bool& own_values) {
  // There are three outcomes. True asks for a new search; false with own_values set asks for one
  // evaluation of the typed parameters; false without it accepts the fit. own_values is never
  // cleared here, so the caller must reset it before each call.
  char answer = 'Y';
  askyon("Plot the fit ", "Y", answer);
  if (answer == 'Y') {
    plot_fit(m, curve, st, r, pdb, data_file);
  } else {
    write_line(console_output_unit, padded_text(fit_title(pdb, st, r), 90));
  }
  answer = 'N';
  askyon("Another set of parameters", "N", answer);
  if (answer != 'Y') return false;
  answer = 'N';
  askyon("Minimize again with new limits", "N", answer);
  const double dummy = dummy_residue_volume * m.residues.dummy;
  if (answer != 'Y') {
    askdnum("Contrast of the solvation shell", st.best_contrast);
    askdnum("Average atomic radius          ", st.best_radius);
    // The volume is shown with the dummy residues' share and stored without it: with ten dummies,
    // 30000 typed in is kept as 27800.
    double volume = st.best_volume + dummy;
    askdnum("Excluded volume         ", volume);
    st.best_volume = volume - dummy;
    // A typed tail value survives into the next pass, since run_model recomputes the tail only
    // when it searches.
    if (st.subtract) askdnum("Averaged tail intensity is", curve.tail);
    own_values = true;
    return false;
  }
  outdnum(console_output_unit, "Average atomic radius is", st.best_radius);
  askdnum("Minimum radius of atomic group", st.radius.min);
  askdnum("Maximum radius of atomic group", st.radius.max);
  askdnum("Smax in the fitting range     ", st.s_fit_max);
  outdnum(console_output_unit, "Solvent density is", st.best_contrast);
  askdnum("Minimum contrast in the shell ", st.contrast.min);
  askdnum("Maximum contrast in the shell ", st.contrast.max);
  outdnum(console_output_unit, "Van der Waals volume is", r.volume_shown);
  double vmin = st.volume.min + dummy, vmax = st.volume.max + dummy;
  askdnum("Minimum excluded volume     ", vmin);
  askdnum("Maximum excluded volume     ", vmax);
  st.volume.min = vmin - dummy;
  st.volume.max = vmax - dummy;
  answer = st.subtract ? 'Y' : 'N';
  askyon("Subtract constant", std::string(1, answer), answer);
  st.subtract = answer == 'Y';
  if (st.subtract) {
    outdnum(console_output_unit, "Averaged tail intensity is", curve.tail);
    askdnum("Minimum relative background ", st.background_min);
    askdnum("Maximum relative background ", st.background_max);
  }
  return true;
}

}  // namespace

namespace {

// The run of one model; the files it writes before the data file is named are held (see
// process_model) and take their names once the data is named.
void run_model(const std::string& input, Options& o, RunStatus& status, int summary, ResultsHeld& held) {
  const ProgramOption option = o.option;
  // A restore run skips this test because reading the save file below reports its own failure.
  // Either way the model is skipped and the run marked, and a summary unit of 0 means there is no
  // summary to write to.
  if (option != ProgramOption::restore && !can_read_model(input)) {
    // A listed model that exists but cannot be opened is reported and skipped.
    const std::string message = " Error -- Cannot open file " + input;
    write_line(console_output_unit, message);
    if (summary != 0) write_line(summary, message);
    status.failed = true;
    return;
  }
  const std::string base = atom_output_base(atom_output_stem(input, option));
  ModelData m;
  list_atom_output_names(program_words, base, option);
  if (option == ProgramOption::restore) {
    // The save file is read before the log is opened, so a file that cannot be read starts no log.
    if (!read_model_save_file(work_unit, input, m)) {
      const std::string message = " Error opening or reading file " + padded_text(input, 255);
      write_line(console_output_unit, message);
      if (summary != 0) write_line(summary, message);
      status.failed = true;
      return;
    }
    open_atom_model_log(base);
    log_restored_atom_model(program_words, input, m, {});
  } else {
    open_atom_model_log(base);
    write_atom_log_header(program_words);
    set_up_real_space_grid(o.grid, m);
    // False means an envelope run is complete. The log is closed here because the closing code at
    // the end is not reached; process_model still publishes the held files.
    if (!compute_model(input, base, o, m, status)) {
      close_unit(log_unit);
      return;
    }
  }
  molecular_parameters(m);
  // Turns C into amplitudes per atom of average volume, for computed and restored models alike:
  // 16500 Å³ over 1000 atoms divides each coefficient by 16.5. Both indices start at 1. It must
  // happen exactly once and before partial_intensities, and displaced_volume must not be derived
  // from C again afterwards. A volume of zero skips the division.
  if (m.displaced_volume > 0) {
    const double per_atom = m.displaced_volume / m.atom_count;
    for (int k = 1; k <= m.points; ++k) {
      for (int j = 1; j <= packed_count(m.lmax); ++j) m.c(j, k) /= per_atom;
    }
  }
  const PartialIntensities p = partial_intensities(m.a, m.c, m.b, m.lmax, m.points);
  const bool fit = atom_fit_wanted(!o.batch, o.fit);
  SolventParameters q;
  q.atom_count = m.atom_count;
  q.solvent_density = o.solvent_density;
  std::vector<double> g(m.points), intensity(m.points);
  FitResult result;
  FitState state;
  ExperimentalCurve curve;
  if (fit) {
    write_line(log_unit, " ");
    write_line(log_unit, " ------  Experimental Curve and fitting ----------- ");
    write_line(log_unit, " ");
    curve = prepare_curve(m, o);
    // Must follow prepare_curve, because the dialogue may replace a data file it could not read
    // and the final name is known only then.
    held.publish();
    if (!o.batch) askdnum("Electron density of the solvent, e/A**3", o.solvent_density);
    q.solvent_density = o.solvent_density;
    outdnum(log_unit, "Electron density of the solvent, e/A**3", o.solvent_density);
    guinier_of_data(m, curve, result);
    state = initial_fit_state(m.displaced_volume, curve.ws.back(), o.subtract_constant == 'Y' ||
                                                                      o.subtract_constant == 'y');
    curve.tail = state.subtract ? tail_intensity(curve.wintensity, static_cast<int>(curve.ws.size()))
                                : 0.0;
    if (state.subtract) outdnum(log_unit, "Average intensity in the outer part", curve.tail);
    write_line(log_unit, " ");
    write_line(log_unit, " -------  Search limits ---------------   ---  Fitting parameters -------");
    write_line(log_unit, "  DroMin/Max   Ra(Mn/Mx)  ExVol(Min/max) Semax| Dro   Ra     Vol    Chi  Hydra");
    // evaluate_fit returns a new result that replaces the old one on each pass. The Guinier values
    // of the data do not depend on the fit, so they are computed once, kept here and copied back
    // every time.
    const int guinier_points = result.guinier_points;
    const double rg_exp = result.rg_exp, rg_exp_error = result.rg_exp_error;
    const bool exp_ok = result.exp_ok;
    bool search = true, own_values = false;
    // A batch run makes one pass of search and evaluation. In a dialogue the loop goes on while
    // the user wants a new search or supplies own values; the latter skip the search and go
    // straight to evaluate_fit.
    while (true) {
      if (search) {
        // Recomputed before each search, since the last dialogue may have switched subtraction on
        // or replaced the tail by a typed value.
        if (state.subtract) {
          curve.tail = tail_intensity(curve.wintensity, static_cast<int>(curve.ws.size()));
        }
        // This count is only for the message; the search receives the limit itself through state.
        const int n_fit = static_cast<int>(
            std::upper_bound(curve.ws.begin(), curve.ws.end(), state.s_fit_max) - curve.ws.begin());
        outinum(console_output_unit, " Number of experimental points used", n_fit);
        write_line(console_output_unit, " ------  Fitting the experimental data ...    --- ");
        search_parameters(m, p, curve, q.solvent_density, state);
      }
      result = evaluate_fit(m, p, curve, q.solvent_density, state);
      result.guinier_points = guinier_points;
      result.rg_exp = rg_exp;
      result.rg_exp_error = rg_exp_error;
      result.exp_ok = exp_ok;
      guinier_of_model(curve, result);
      log_fit(m, curve, state, result, q.solvent_density);
      if (o.batch) {
        write_line(console_output_unit, padded_text(fit_title(m.pdb_name, state, result), 90));
        break;
      }
      own_values = false;
      search = ask_after_fit(m, curve, state, result, m.pdb_name, o.data_file, own_values);
      if (!search && !own_values) break;
    }
    // The outputs describe the last pass, including values typed by the user. The excluded volume
    // stays without the dummy share here, as in the branch without a fit.
    q.shell_contrast = state.best_contrast;
    q.excluded_volume = state.best_volume;
    q.atomic_radius = state.best_radius;
    g = result.g;
    intensity = result.intensity;
  } else {
    write_line(log_unit, " ");
    write_line(log_unit, " -- No data fitting, parameters entered manually --");
    write_line(log_unit, " ");
    double radius = average_atomic_radius(m);
    double volume = m.displaced_volume + dummy_residue_volume * m.residues.dummy;
    // The contrast, radius and volume are local copies, so answers to them end with this model.
    // The solvent density is asked straight into o and becomes the default for the next one.
    double contrast = o.shell_contrast;
    if (!o.batch) {
      askdnum("Electron density of the solvent, e/A**3", o.solvent_density);
      askdnum("Contrast of the solvation shell ", contrast);
      askdnum("Average atomic radius ", radius);
      askdnum("Excluded Volume ", volume);
    }
    q.solvent_density = o.solvent_density;
    q.shell_contrast = contrast;
    q.atomic_radius = radius;
    q.excluded_volume = volume - dummy_residue_volume * m.residues.dummy;
    outdnum(log_unit, "Solvent density", q.solvent_density);
    outdnum(log_unit, "Contrast of the solvation shell", q.shell_contrast);
    outdnum(log_unit, "Average atomic radius", q.atomic_radius);
    outdnum(log_unit, "Excluded Volume", volume);
    // The volume of a sphere, 4π/3 · r³: the fallback radius 1.618 gives about 17.74 Å³.
    const double atomic_volume = 4.1887902047863905 * radius * radius * radius;
    for (int unit : {console_output_unit, log_unit}) outdnum(unit, "Average atomic volume", atomic_volume);
    compose_intensity(p, m.s, q, 1, m.points, g, intensity);
    result.volume_shown = m.geometry.volume;
  }
  log_radii(m, p, fit ? &result : nullptr, g, intensity, q);

  // Holds references and spans to the locals of this function, so it must not outlive them. The
  // curve and fit pointers are null together when nothing was fitted.
  OutputSet out{base, m, p, q, g, intensity, fit ? &curve : nullptr, fit ? &result : nullptr,
                fit ? fit_title(m.pdb_name, state, result) : std::string()};
  write_model_outputs(out, option, status);
  if (summary != 0) {
    write_atom_summary_line(padded_text(input, 20), composed_rg(p, g, intensity, q.shell_contrast,
                                                   m.electron_rg, m.shape_rg, m.geometry.shell_rg),
                       fit ? &result.chi : nullptr);
  }
  // The log is closed before publishing and before the deletion step, after the last line has been
  // written to it.
  close_unit(log_unit);
  held.publish();  // the files the deletion table names are there to go
  if (o.batch && !o.keep) delete_atom_extra_files(base, option, fit);
}

}  // namespace

// The model's results take their names only once the data file of its fit is named (and at
// the end of the model's run, or of the input): a result name that leads to that file, a link
// the user made, stops the run and leaves the data as it was.
void process_model(const std::string& input, Options& o, RunStatus& status, int summary) {
  // Publishing is repeated here for paths that leave run_model early, such as an envelope run or
  // an unreadable model. The end of input also publishes and is then passed on; other exceptions
  // leave without a publish from this function.
  ResultsHeld held;
  try {
    run_model(input, o, status, summary, held);
  } catch (const InputEnded&) {
    held.publish();
    throw;
  }
  held.publish();
}

}  // namespace pelmo::atomscat
