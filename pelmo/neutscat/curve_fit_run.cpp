// neutscat's fit run on the library's neutron fit: preparation in program order, one search
// per pass, the final evaluation after every pass or own parameter set, and the dialogue
// between them.
#include "curve_fit_run.hpp"

#include <cmath>

#include "plot/plot.hpp"                   // for opengr, reglim, curve, endgr
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sasdata/curve_files.hpp"         // for loadats
#include "sasdata/curve_rebinning.hpp"     // for angscal
#include "num/sorting.hpp"                 // for minmax
#include "sys/captions.hpp"                // for outinum, outdnum, outcstr
#include "sys/dialogue.hpp"                // for askyon, askdnum, asknam
#include "sys/failure.hpp"                 // for fail
#include "sys/fixed_text.hpp"              // for padded_text, significant_part
#include "sys/line_input.hpp"               // for note_refused_answer
#include "sys/units.hpp"                   // for write_line

namespace pelmo::neutscat {

namespace {

constexpr int most_points = 2048;

void both(std::string_view text) {
  write_line(console_output_unit, text);
  write_line(log_unit, text);
}

// Reads the curve named (asked in the dialogue until one reads); a batch curve that cannot be
// read stops the run.
NeutronFitData read_curve(Options& o, std::string& title, int& columns) {
  std::vector<double> s(most_points), intensity(most_points), sigma(most_points);
  while (true) {
    if (!o.batch) {
      std::string name(255, ' ');
      do {
        ask_atom_file(program_words, AtomFileKind::data, "File name (experimental data)", "dat",
                      name);
      } while (significant_part(name).empty());
      o.data_file = std::string(significant_part(name));
    }
    title.assign(80, ' ');
    int count = 0, status = 0;
    loadats("READ SAS", model_unit, o.data_file, title, s, intensity, sigma, most_points, count,
            columns, 0, status);
    if (status == 0 && count >= 1) {
      NeutronFitData data;
      data.s.assign(s.begin(), s.begin() + count);
      data.intensity.assign(intensity.begin(), intensity.begin() + count);
      data.sigma.assign(sigma.begin(), sigma.begin() + count);
      return data;
    }
    if (o.batch) fail(" Error -- Cannot read the data file ", o.data_file);
    // The file refused is named before the question comes again.
    const std::string refusal = " Error -- Cannot read the data file " + o.data_file;
    write_line(console_output_unit, refusal);
    note_refused_answer(refusal);
  }
}

NeutronFitData prepare_data(Options& o) {
  std::string title;
  int columns = 0;
  NeutronFitData data = read_curve(o, title, columns);
  outcstr(log_unit, " Data file name", o.data_file);
  const int n = static_cast<int>(data.s.size());
  if (columns < 3 && errest(n, data.s, data.intensity, data.sigma) < 0) {
    write_line(console_output_unit, " Relative error of 3 percent assumed");
  }
  for (double& e : data.sigma) e = std::fabs(e + 1e-20);
  both(" Title: " + std::string(significant_part(padded_text(significant_part(title), 71))));
  for (int unit : {console_output_unit, log_unit}) {
    outinum(unit, " Number of data points read ", n);
    outdnum(unit, " Maximum angle in the data file", data.s[n - 1]);
  }
  double factor = 1.0;
  if (o.batch) {
    factor = neutron_unit_factor(o.unit);
    for (double& x : data.s) x *= factor;
  } else {
    angscal(n, data.s, factor);
  }
  for (int unit : {console_output_unit, log_unit}) {
    outdnum(unit, " Angular units multiplied by", factor);
  }
  if (data.s[0] == 0.0) data.s[0] = static_cast<double>(1e-8f);
  return data;
}

// Drops the points beyond the last resolution-grid point.
void drop_points_beyond(const ResolutionGrid& grid, NeutronFitData& data) {
  const int n = static_cast<int>(data.s.size());
  const int k = points_within_grid(data.s, grid);
  if (k >= n) return;
  for (int unit : {console_output_unit, log_unit}) {
    outinum(unit, " Number of experimental points taken", k);
  }
  data.s.resize(k);
  data.intensity.resize(k);
  data.sigma.resize(k);
}

// The fit plot: lg of the corrected data (markers) and of the fitted curve (line), and the end
// of the fitted range when the fit used fewer points than measured.
void plot_fit(const FitOutcome& f, int fit_points) {
  const int n = static_cast<int>(f.data.s.size());
  const double tiny = static_cast<double>(1e-20f);
  std::vector<double> data(n), fit(n);
  for (int i = 0; i < n; ++i) {
    data[i] = std::log10(std::fabs(f.result.data[i]) + tiny);
    fit[i] = std::log10(std::fabs(f.result.model[i]) + tiny);
  }
  double low = 0, high = 0;
  minmax(data, low, high);
  opengr("", "");
  reglim(0.05, 0.05, 0.85, 0.85, frame_axes_only, 0.0, f.data.s[n - 1], low - 0.2, high + 0.2);
  gtitle(f.title, 1);
  axes("s=4pi*sin(th)/lambda", 0, low - 0.2, axis_plain, "lg I", 0, 0.0, axis_plain);
  attrib(1, 10);
  curve(n, f.data.s, fit, " ", curve_lines);
  attrib(1, 12);
  curve(n, f.data.s, data, "c", curve_symbols);
  if (fit_points < n) {
    const double at = f.data.s[fit_points - 1];
    const std::vector<double> x = {at - 1e-6, at + 1e-6}, y = {low - 0.2, data[fit_points - 1]};
    attrib(3, 3);
    curve(2, x, y, " ", curve_lines);
  }
  attrib(1, 1);
  endgr();
}

// The final evaluation with the state's best parameters: the curves on the model grid and at
// the measured points, the log line and the result title.
void evaluate(const ModelData& m, const PartialIntensities& p, const NeutronFitModel& model,
              const FitModelFacts& facts, int fit_points, FitOutcome& f) {
  f.parameters.solvent_density = facts.solvent_density;
  f.parameters.shell_contrast = f.state.best_contrast;
  f.parameters.atomic_radius = f.state.best_radius;
  f.parameters.excluded_volume = f.state.best_volume;
  f.parameters.atom_count = m.atom_count;
  f.g.assign(m.points, 0.0);
  f.intensity.assign(m.points, 0.0);
  compose_neutron_intensity(p, m.s, f.parameters, f.g, f.intensity);
  f.result = evaluate_neutron_fit(model, f.data, f.state, fit_points, f.guinier.points);
  const double hydra = neutron_hydration(facts.solvent_density, f.state.best_contrast,
                                         m.geometry.shell_volume, m.mass);
  write_neutron_fit_log(log_unit, f.state, f.result.chi, hydra, f.data.tail);
  f.title = neutron_fit_title(facts.name_element, f.state, f.guinier.rg, f.result.rg_theory,
                              f.result.chi);
}

// Asks new search limits (showing the values they are set around).
void ask_new_limits(const FitModelFacts& facts, const NeutronFitData& data,
                    NeutronFitState& st) {
  outdnum(console_output_unit, "Average atomic radius is", facts.average_radius);
  askdnum("Minimum radius of atomic group", st.radius.min);
  askdnum("Maximum radius of atomic group", st.radius.max);
  outdnum(console_output_unit, "Experimental Smax is", data.s.back());
  askdnum("Smax in the fitting range     ", st.s_fit_max);
  outdnum(console_output_unit, "Solvent density is", facts.solvent_density);
  askdnum("Minimum contrast in the shell ", st.contrast.min);
  askdnum("Maximum contrast in the shell ", st.contrast.max);
  outdnum(console_output_unit, "Van der Waals volume is", facts.displaced_volume);
  askdnum("Minimum excluded volume     ", st.volume.min);
  askdnum("Maximum excluded volume     ", st.volume.max);
  outdnum(console_output_unit, "Averaged tail intensity is", data.tail);
  askdnum("Minimum relative background ", st.background_min);
  askdnum("Maximum relative background ", st.background_max);
}

}  // namespace

FitOutcome fit_measured_curve(const ModelData& m, const PartialIntensities& p,
                              const FitModelFacts& facts, Options& o) {
  write_line(log_unit, " ");
  write_line(log_unit, " ------  Experimental curve and fitting ----------- ");
  write_line(log_unit, " ");
  FitOutcome f;
  f.data = prepare_data(o);
  f.guinier = neutron_guinier_of_data(f.data, m.electron_rg);
  if (!o.batch) {
    std::string name(255, ' ');
    asknam(" Resolution file, CR for none ", "res", name);
    o.resolution_file = std::string(significant_part(name));
  }
  ResolutionGrid grid = build_resolution_grid(work_unit, f.data.s[0], f.data.s.back() + 1e-6,
                                              o.resolution_file);
  grid = fit_grid_to_model(work_unit, log_unit, std::move(grid), m.s.back(), o.resolution_file);
  // The run's maximum s becomes the end of the resolution grid; the next model of a batch
  // starts again from the /sm value.
  o.grid.s_max = grid.t.back();
  drop_points_beyond(grid, f.data);
  NeutronFitModel model;
  model.smeared = smear_partial_terms(p, m.s, grid, f.data.s);
  model.solvent_density = facts.solvent_density;
  model.atom_count = m.atom_count;
  const int n = static_cast<int>(f.data.s.size());
  f.data.tail = neutron_tail_intensity(f.data.intensity, n);
  outdnum(log_unit, "Average intensity in the outer part", f.data.tail);
  write_line(log_unit, " ");
  write_line(log_unit,
             " -------  Search limits ---------------   ---  Fitting paramete  rs -------");
  write_line(log_unit,
             "  DroMin/Max  Ra(Mn/Mx)  ExVol(Min/max) Semax| Dro   Ra      Vol    Chi   Hydra");
  f.state = initial_neutron_fit_state(facts.displaced_volume, facts.solvent_density,
                                      f.data.s.back());
  bool search = true;
  int fit_points = n;
  while (true) {
    if (search) {
      fit_points = neutron_fit_points(f.data, f.state);
      outinum(console_output_unit, "Number of experimental points used", fit_points);
      write_line(console_output_unit, " ------  Fitting the experimental data ...    --- ");
      search_neutron_parameters(model, f.data, f.state);
    }
    evaluate(m, p, model, facts, fit_points, f);
    if (o.batch) {
      write_line(console_output_unit, f.title);
      break;
    }
    char answer = 'Y';
    askyon("Plot the fit to experimental data", "Y", answer);
    if (answer == 'Y') {
      plot_fit(f, fit_points);
    } else {
      write_line(console_output_unit, f.title);
    }
    answer = 'N';
    askyon("Another set of parameters", "N", answer);
    if (answer != 'Y') break;
    answer = 'N';
    askyon("Minimize again with new limits", "N", answer);
    search = answer == 'Y';
    if (search) {
      ask_new_limits(facts, f.data, f.state);
    } else {
      askdnum("Contrast of the solvation shell", f.state.best_contrast);
      askdnum("Average atomic radius          ", f.state.best_radius);
      askdnum("Relative background to subtract", f.state.best_background);
      askdnum("Excluded Volume         ", f.state.best_volume);
    }
  }
  return f;
}

}  // namespace pelmo::neutscat
