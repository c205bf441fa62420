// One neutron model from its input to its files: output names, log, grids, the contrast set-up
// and the neutron engine (or a save file with its contrast record), envelope and shell, the
// molecular parameters, the partial intensities, prediction or fit, radii of gyration, and the
// intensity, fit and amplitude files.
#include <cmath>
#include <string>
#include <vector>

#include "curve_fit_run.hpp"                  // for fit_measured_curve
#include "neutscat.hpp"
#include "sasdata/atom_amplitudes.hpp"        // for atfalmn, NeutronContrast
#include "sasdata/atom_model_data.hpp"        // for ModelData, NeutronSaveRecord
#include "sasdata/atom_program_outputs.hpp"   // for write_atom_output_section
#include "sasdata/envelope_shell.hpp"         // for envelope_geometry, border_amplitudes
#include "sasdata/multipole_tables.hpp"       // for packed_count
#include "sasdata/neutron_contrast.hpp"       // for solvent_length_density, scan_chains
#include "sasdata/neutron_contrast_dialogue.hpp"  // for set_up_neutron_contrast
#include "sasdata/neutron_model_report.hpp"   // for neutron_molecular_parameters
#include "sasdata/neutron_output_files.hpp"   // for write_neutron_intensity_file
#include "sys/captions.hpp"                   // for outdnum, outcstr
#include "sys/dialogue.hpp"                   // for askyon, askdnum, asknam
#include "sys/failure.hpp"                    // for fail
#include "sys/fixed_text.hpp"                 // for padded_text, significant_part
#include "sys/format.hpp"                     // for write_formatted, format_text
#include "sys/units.hpp"                      // for write_line, open_unit, ResultsHeld

namespace pelmo::neutscat {

namespace {

constexpr const char* atomic_rg_label = " Atomic     Rg   : ";

// The amplitude stage of options 0 and 1: grids, contrast, engine, envelope, shell, reports,
// the shape coefficients and the save file; returns false when option 1 has finished the
// model.
bool compute_model(const std::string& input, const std::string& base, Options& o, ModelData& m,
                   NeutronContrast& contrast, RunStatus& status) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  HydrogenMode hydrogens;
  hydrogens.explicit_hydrogens = o.explicit_hydrogens;
  contrast.chains.clear();  // the chain list of each model is its own
  contrast.solvent_d2o = o.d2o_fraction;
  contrast.nonexchanged_nh = 0.1;
  if (o.option == ProgramOption::amplitudes) set_up_reciprocal_grid(!o.batch, o.grid, m);
  if (open_unit(model_unit, input, spec) != 0) fail(" Error -- File does not exist ", input);
  if (o.option == ProgramOption::amplitudes) {
    // The contrast questions come after the reciprocal grid; the model's chains first.
    scan_chains(model_unit, contrast.chains);
    bool explicit_hydrogens = o.explicit_hydrogens;
    set_up_neutron_contrast(!o.batch, o.perdeuteration, log_unit, contrast, explicit_hydrogens);
    o.explicit_hydrogens = explicit_hydrogens;
    hydrogens.explicit_hydrogens = explicit_hydrogens;
    o.d2o_fraction = contrast.solvent_d2o;
  } else {
    m.s = {0.0, o.grid.s_max};
    m.points = 2;
  }
  start_structural_parameters(input, m);
  scan_chains(model_unit, contrast.chains);
  contrast.deuteration.resize(contrast.chains.size(), 0.0);
  AtomAmplitudeRequest request;
  request.lmax = m.lmax;
  request.s = m.s;
  request.envelope_only = o.option == ProgramOption::envelope;
  std::vector<double> envelope;
  const AtomModelSummary summary =
      atfalmn(model_unit, log_unit, request, hydrogens, contrast, envelope, m.a, m.c);
  take_engine_summary(summary, m);
  m.geometry = envelope_geometry(envelope, neutron_envelope_constants);
  if (o.option == ProgramOption::amplitudes) {
    border_amplitudes(envelope, m.envelope_radius, m.lmax, m.s, m.b);
  }
  report_model_and_write_envelope(program_words, base, o.option, m, envelope, atomic_rg_label,
                                  atomic_rg_label, status);
  if (o.option == ProgramOption::envelope) {
    write_atom_envelope_only_end(program_words, base);
    return false;
  }
  const NeutronSaveRecord record{contrast.solvent_d2o, contrast.nonexchanged_nh};
  if (!write_model_save_file(work_unit, base + ".sav", m, &record)) {
    write_line(console_output_unit, " Warning: Error writing file " + base + ".sav");
    status.failed = true;
  }
  return true;
}

// Reads the save file of option 2 (in the dialogue asked again until one reads); false when a
// batch save file cannot be read (reported, the model skipped).
bool restore_model(std::string& input, const Options& o, ModelData& m, NeutronSaveRecord& record,
                   RunStatus& status) {
  while (!read_model_save_file(work_unit, input, m, &record)) {
    const std::string message = " Error opening or reading file " + padded_text(input, 255);
    write_line(console_output_unit, message);
    if (o.batch) {
      write_line(summary_unit, message);
      status.failed = true;
      return false;
    }
    std::string name(255, ' ');
    ask_atom_file(program_words, AtomFileKind::save, "Save file name", "sav", name);
    input = std::string(significant_part(name));
  }
  return true;
}

// The radii of gyration of the final curve: after a fit the Guinier lines first; Rg_t on the
// screen only in prediction mode.
void log_radii(const ModelData& m, const PartialIntensities& p, const FitOutcome* fit,
               std::span<const double> g, std::span<const double> intensity,
               double shell_contrast) {
  if (fit) {
    // The heading belongs to the radii of a fit; a prediction's follow its parameters.
    write_line(log_unit, " ");
    write_line(log_unit, " --------  Radii of gyration  [angstroms] ----------");
    write_line(log_unit, " ");
    log_guinier_radii(fit->guinier.ok, fit->guinier.points, fit->guinier.rg,
                      fit->guinier.rg_error, fit->result.theory_ok, fit->result.rg_theory);
  }
  const double rg_t = neutron_total_rg(p.atoms[0], p.excluded[0], p.border[0], intensity[0],
                                       m.electron_rg, m.shape_rg, m.geometry.shell_rg,
                                       shell_contrast, g[0]);
  const double rg_s = rg_from_slope(intensity[0], intensity[1], m.s[1]);
  for (int unit : {console_output_unit, log_unit}) {
    if (fit && unit == console_output_unit) continue;
    write_line(unit, " Radius of gyration from atomic structure");
    outdnum(unit, "Rg ( Atoms - Excluded Volume + Shell )", rg_t);
  }
  for (int unit : {console_output_unit, log_unit}) {
    outdnum(unit, "Rg from the slope of net intensity ", rg_s);
  }
}

}  // namespace

std::string restored_stem(const std::string& stored_pdb_name) {
  std::string stem = atom_file_name_element(stored_pdb_name);
  const std::size_t dot = stem.find('.');
  if (dot == std::string::npos) return stem;
  stem.erase(dot);
  if (stem.rfind("PDB", 0) == 0 || stored_pdb_name.rfind("pdb", 0) == 0) stem.erase(0, 3);
  return stem;
}

namespace {

// The run of one model; the files it writes before the data file is named are held (see
// process_model) and take their names once the data is named.
void run_model(const std::string& model_word, Options& o, RunStatus& status, ResultsHeld& held) {
  std::string input = model_word;
  const ProgramOption option = o.option;
  if (option != ProgramOption::restore && !can_read_model(input)) {
    // A listed model that exists but cannot be opened is reported and skipped.
    const std::string message = " Error -- Cannot open file " + input;
    write_line(console_output_unit, message);
    if (o.batch) write_line(summary_unit, message);
    status.failed = true;
    return;
  }
  ModelData m;
  NeutronContrast contrast;
  std::string base;
  if (option == ProgramOption::restore) {
    NeutronSaveRecord record;
    if (!restore_model(input, o, m, record, status)) return;
    contrast.solvent_d2o = record.d2o_fraction;
    contrast.nonexchanged_nh = record.nonexchanged_nh;
    base = atom_output_base(restored_stem(m.pdb_name));
    list_atom_output_names(program_words, base, option);
    open_atom_model_log(base);
    RestoredModelReport report;
    report.screen_rg_label = atomic_rg_label;
    report.log_rg_label = atomic_rg_label;
    report.after_atoms = [&](int unit) {
      outdnum(unit, " D2O fraction              ", record.d2o_fraction);
      outdnum(unit, " Nonexchanged NH peptide   ", record.nonexchanged_nh);
    };
    log_restored_atom_model(program_words, input, m, report);
  } else {
    base = atom_output_base(atom_output_stem(input, option));
    list_atom_output_names(program_words, base, option);
    open_atom_model_log(base);
    write_atom_log_header(program_words);
    set_up_real_space_grid(o.grid, m);
    if (!compute_model(input, base, o, m, contrast, status)) {
      close_unit(log_unit);
      return;
    }
  }
  double solvent_density = solvent_length_density(contrast.solvent_d2o);
  if (!o.batch) askdnum("Solvent density [10**10 cm**-2]", solvent_density);
  const NeutronMolecularParameters molecular = neutron_molecular_parameters(
      m.mass, m.a.lm(0, 0, 1).real(), m.c.lm(0, 0, 1).real(), m.atom_count, solvent_density);
  report_neutron_molecular_parameters(log_unit, m.mass, molecular, m.residues);
  m.displaced_volume = molecular.displaced_volume;
  const double per_volume = m.atom_count / m.displaced_volume;
  for (int k = 1; k <= m.points; ++k) {
    for (int j = 1; j <= packed_count(m.lmax); ++j) m.c(j, k) *= per_volume;
  }
  const PartialIntensities p = partial_intensities(m.a, m.c, m.b, m.lmax, m.points);
  const bool fit = atom_fit_wanted(!o.batch, o.fit);
  const std::string element = atom_file_name_element(m.pdb_name);
  NeutronSolventParameters q;
  q.solvent_density = solvent_density;
  q.atom_count = m.atom_count;
  std::vector<double> g(m.points), intensity(m.points);
  FitOutcome outcome;
  NeutronIntensityTitle title;
  title.pdb_name = m.pdb_name;
  if (fit) {
    const FitModelFacts facts{solvent_density, m.displaced_volume, molecular.atomic_radius,
                              element};
    outcome = fit_measured_curve(m, p, facts, o);
    held.publish();
    q = outcome.parameters;
    g = outcome.g;
    intensity = outcome.intensity;
    title.rg = outcome.result.rg_theory;
    title.volume = q.excluded_volume;
  } else {
    const NeutronPrediction prediction = set_up_neutron_prediction(
        !o.batch, log_unit, solvent_density, o.shell_contrast_given, o.shell_contrast,
        molecular.atomic_radius, m.displaced_volume);
    q.shell_contrast = prediction.shell_contrast;
    q.atomic_radius = prediction.atomic_radius;
    q.excluded_volume = prediction.excluded_volume;
    compose_neutron_intensity(p, m.s, q, g, intensity);
    title.volume = prediction.volume_shown;
  }
  log_radii(m, p, fit ? &outcome : nullptr, g, intensity, q.shell_contrast);
  title.shell_contrast = q.shell_contrast;
  title.atomic_radius = q.atomic_radius;

  AtomOutputWriters writers;
  if (fit) {
    writers.fit = [&] {
      return write_neutron_fit_file(work_unit, base + ".fit", outcome.title, outcome.data.s,
                                    outcome.result.data, outcome.result.model);
    };
  }
  writers.intensity = [&] {
    return write_neutron_intensity_file(work_unit, base + ".int", title, m.s, intensity, g, p);
  };
  writers.amplitudes = [&] {
    AmplitudeSet net(m.lmax, m.points);
    for (int k = 1; k <= m.points; ++k) {
      for (int j = 1; j <= packed_count(m.lmax); ++j) {
        net(j, k) = m.a(j, k) - 0.01 * (g[k - 1] * m.c(j, k) - q.shell_contrast * m.b(j, k));
      }
    }
    return write_net_amplitude_file(base, m, net);
  };
  write_atom_output_section(program_words, base, option, writers, status);
  if (o.batch) {
    const double rg_t = neutron_total_rg(p.atoms[0], p.excluded[0], p.border[0], intensity[0],
                                         m.electron_rg, m.shape_rg, m.geometry.shell_rg,
                                         q.shell_contrast, g[0]);
    const std::string name(significant_part((element + ".pdb").substr(0, 10)));
    write_atom_summary_line(name, rg_t, fit ? &outcome.result.chi : nullptr);
  }
  close_unit(log_unit);
  held.publish();  // the files the deletion table names are there to go
  if (o.batch && !o.keep) delete_atom_extra_files(base, option, fit);
}

}  // namespace

// The model's results take their names only once the data file of its fit is named (and at
// the end of the model's run, or of the input): a result name that leads to that file, a link
// the user made, stops the run and leaves the data as it was.
void process_model(const std::string& model_word, Options& o, RunStatus& status) {
  ResultsHeld held;
  try {
    run_model(model_word, o, status, held);
  } catch (const InputEnded&) {
    held.publish();
    throw;
  }
  held.publish();
}

}  // namespace pelmo::neutscat
