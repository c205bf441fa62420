// The outputs of phasebead. Model files are replaced after every temperature step; fit files
// are appended to, so that runs with one prefix collect their fits. Every table and record
// goes through the format layer.
#include "output_files.hpp"

#include <cmath>

#include "annealing.hpp"                   // for write_values_block, quality_format
#include "goal.hpp"                        // for measure_phases, discontiguity, evaluate
#include "report.hpp"                      // for to_both, to_log
#include "plot/plot.hpp"                  // for opengr, curer, curve, endgr
#include "sasdata/dummy_atom_records.hpp"  // for dummy_atom_record
#include "sasdata/guinier_porod.hpp"       // for estrg
#include "sys/captions.hpp"                // for outdnum
#include "sys/clock.hpp"                   // for weekday_stamp_text, local_clock_now
#include "sys/dialogue.hpp"                // for askyon
#include "sys/failure.hpp"                 // for fail
#include "sys/file_identity.hpp"           // for input_replaced_by
#include "sys/fixed_text.hpp"              // for padded_text
#include "sys/format.hpp"                  // for format_text, list_directed_text
#include "sys/line_input.hpp"              // for read_record
#include "sys/units.hpp"                   // for open_unit, write_line

namespace pelmo::phasebead {
namespace {

// Writes the best model and its fits. The annealing's result comes in through run.best_states and
// run.best. The model writers put the best states into run.model for the time they work, measure
// them and write them out. The final report first recomputes every curve's model from those
// states, then hands the curves to the fit table, the plots and the fit files. Model and fit files
// share this one unit, so each must be closed before the next is opened.
constexpr int model_unit = 10;

// Runs f with the model in its best states, then restores the current ones.
template <typename F>
auto with_best_states(Run& run, F f) {
  // A full copy, because f may run code that reads run.model.current through run itself. The
  // destructor of Restore moves it back after f has returned, and also when f leaves by an
  // exception.
  std::vector<int> saved = run.model.current;
  run.model.current = run.best_states;
  struct Restore {
    Run& run;
    std::vector<int>& saved;
    ~Restore() { run.model.current = std::move(saved); }
  } restore{run, saved};
  return f();
}

void open_replaced(int unit, const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(unit, path, spec) != 0) fail(" Error opening output file ", path);
}

void write_file_header(const Run& run, int unit) {
  write_formatted(unit, "('       Created by PHASEBEAD  ', A )", {version});
  write_line(unit, " Project:   " + padded_text(run.description, 65));
}

// Sums the atoms over the phases and multiplies by the volume of one atom, so it equals the sum of
// the Volume column of phase_table for the same measures.
double total_volume(const Run& run, const PhaseMeasures& m) {
  int count = 0;
  for (int c : m.count) count += c;
  return count * run.atom_volume;
}

// The fit measures of one curve; rg_model stays 0 when its setting asks for no Rg estimate.
struct FitRow {
  double chi = 0, relative_chi = 0, rg_model = 0;
};

// Compares the data with the model brought to their scale, I_c/k. c.model must already hold the
// model to report, since nothing is recomputed here.
FitRow fit_row(const Setting& setting, const Curve& c, double k) {
  FitRow row;
  double sum = 0.0;
  for (int p = 0; p < setting.n; ++p) {
    const double r = (c.intensity[p] - model_on_data(c, p, k)) / c.sigma[p];
    sum += r * r;
  }
  // The mean is over all n points, with no deduction for fitted parameters.
  row.chi = std::sqrt(sum / setting.n);
  // The normaliser is Σ (I/σ)², so a model of zero gives exactly 1: each residual is then I/σ
  // itself. Reading the data file stops the run on a normaliser that is not positive, which keeps
  // this division defined.
  row.relative_chi = std::sqrt(sum / c.normaliser);
  if (setting.guinier >= 0) {
    int nrg = 0;
    double rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
    // The model has no errors of its own, so it is passed as its own σ and each point gets σ equal
    // to I.
    estrg(setting.n, setting.s, c.model, c.model, nrg, setting.guinier, row.rg_model, rg_sigma,
          i0, i0_sigma, probability);
  }
  return row;
}

// Writes the fit on the scale of the model: the data and their errors are multiplied by k and the
// model stays as computed, whereas fit_row divides the model by k. With k = 2 and I = 3 the file
// shows 6 to be compared with I_c. Appending also lets the curves numbered 99 and above collect in
// their shared file.
void write_fit_file(const Run& run, const Setting& setting, const Curve& c, double k,
                    const FitRow& row, int number) {
  const std::string name = fit_file_name(run.prefix, number);
  OpenSpec spec;
  spec.position = FilePosition::append;
  if (open_unit(model_unit, name, spec) != 0) fail(" Error opening output file ", name);
  write_line(model_unit,
             list_directed_text({" PHASEBEAD  fits in the format: ", ": s, c*Iexp,  c*ErExp, Ifit"}));
  write_formatted(model_unit, fit_title_format,
                  {padded_text(c.file, 15), row.chi, c.weight, k / run.best.s});
  for (int p = 0; p < setting.n; ++p) {
    write_formatted(model_unit, "(100(F10.5, 3E13.5) )",
                    {setting.s[p], k * c.intensity[p], k * c.sigma[p], c.model[p]});
  }
  close_unit(model_unit);
}

// One curve's fit on the plot: the data log10(|I|·k + tiny) with error bars of log10 e·|σ/I|,
// the model log10(|I_c| + tiny) as a line.
void plot_fit(const Run& run, const Setting& setting, const Curve& c, double k,
              const FitRow& row) {
  std::vector<double> data, bars, model;
  for (int p = 0; p < setting.n; ++p) {
    data.push_back(std::log10(std::abs(c.intensity[p]) * k + run.tiny));
    bars.push_back(std::abs(c.sigma[p] / c.intensity[p]) * 0.4341999888420105);
    model.push_back(std::log10(std::abs(c.model[p]) + run.tiny));
  }
  // Takes the range over data and model together, without the error bars. The first point exists
  // because a control file with fewer than one point stops the run.
  double low = data[0], high = data[0];
  for (const std::vector<double>* v : {&data, &model}) {
    for (double x : *v) low = std::min(low, x), high = std::max(high, x);
  }
  opengr("", "");
  // Leaves a quarter of a decade free above and below the curves; the axes call below repeats low
  // - 0.25 and the first s so that they start at the corner of this region.
  reglim(0.1, 0.1, 0.85, 0.8, 1, setting.s.front(), setting.s.back(), low - 0.25, high + 0.25);
  gtitle(format_text(fit_title_format, {c.file, row.chi, c.weight, k / run.best.s}), 1);
  axes("s", 0, low - 0.25, 0, "lg Js", 0, setting.s.front(), 0);
  attrib(1, 2);
  curer(setting.n, setting.s, data, bars, 1);
  attrib(1, 4);
  pelmo::curve(setting.n, setting.s, model, " ", 0);
  endgr();
}

// Needs the curves' models to be those of the best states, which write_final_report sees to before
// the call. The scale factors lie in one list over all settings, so index runs on from setting to
// setting in the order of the curves.
void final_fit(Run& run) {
  to_log("");
  to_log(" --- Final fit to the experimental data --- ");
  to_log("");
  int number = 0;
  std::size_t index = 0;
  for (std::size_t t = 0; t < run.settings.size(); ++t) {
    const Setting& setting = run.settings[t];
    if (run.plot) {
      write_formatted(screen, "(A, I2)",
                      {" Press CR to print fit of setting No ", static_cast<int>(t + 1)});
      // Waits for a line whose content is not used; a replayed answer file must hold one such line
      // per setting when plotting is on.
      std::string line;
      read_record(keyboard, line);
    }
    to_both(format_text("('    File   ', '    RgExp   ',  '    RgMod   ',                  ' "
                        "Sqrt(Chi)  ',   'Sqrt(RelChi) ', ' Weight', '  RelSca')"));
    std::vector<FitRow> rows;
    for (const Curve& c : setting.curves) {
      const double k = run.best.k[index++];
      const FitRow row = fit_row(setting, c, k);
      rows.push_back(row);
      to_both(format_text("( 1X, A12, 6G11.3)",
                          {padded_text(c.file, 12), setting.guinier >= 0 ? c.rg_experiment : 0.0,
                           row.rg_model, row.chi, row.relative_chi, c.weight, k / run.best.s}));
    }
    // Goes back to the first curve of this setting, as its scale factors are needed again for the
    // plots and the fit files. With 3 curves in the first setting index goes 0 to 3, back to 0,
    // and the writing loop takes it to 3 for the next setting.
    index -= setting.curves.size();
    char individual = 'N';
    if (run.plot) askyon("Plot individual fits", "N", individual);
    if (individual == 'Y' || individual == 'y') {
      for (std::size_t l = 0; l < setting.curves.size(); ++l) {
        plot_fit(run, setting, setting.curves[l], run.best.k[index + l], rows[l]);
      }
    }
    for (std::size_t l = 0; l < setting.curves.size(); ++l) {
      // The number counts over all settings, as in output_names, so the names written are the ones
      // checked there.
      write_fit_file(run, setting, setting.curves[l], run.best.k[index++], rows[l], ++number);
    }
  }
}

}  // namespace

std::vector<std::string> phase_table(const Run& run) {
  const PhaseMeasures m = measure_phases(run);
  std::vector<std::string> lines = {format_text(phase_table_header)};
  for (int p = 0; p < run.phases; ++p) {
    // The fraction is of all atoms of the model, not only of those in the listed phases: 500 of
    // 2000 atoms give 0.250. The lower bound of 1 avoids dividing by zero for an empty model.
    const double fraction = static_cast<double>(m.count[p]) / std::max(run.model.count, 1);
    lines.push_back(format_text(phase_table_row,
                                {p + 1, m.count[p], fraction, m.count[p] * run.atom_volume,
                                 m.centre[p][0], m.centre[p][1], m.centre[p][2], m.rg[p],
                                 m.graphs[p], m.own[p]}));
  }
  return lines;
}

void report_phases(const Run& run, bool with_discontiguity) {
  const PhaseMeasures m = measure_phases(run);
  real_to_both("Total phase volume", total_volume(run, m));
  if (with_discontiguity) real_to_log("Non-solvent DisCogAll", m.all);
  for (const std::string& line : phase_table(run)) to_both(line);
}

// Two digits with a leading zero: prefix "run" gives run07.fit for curve 7 and run99.fit for curve
// 120.
std::string fit_file_name(const std::string& prefix, int curve_number) {
  const int n = std::min(curve_number, max_fit_number);
  return prefix + format_text("(I2.2)", {n}) + ".fit";
}

// Must name every file that write_step_files and final_fit open, or check_output_names misses it.
// The settings have to be read first, since their curves determine the number of fit files. Two
// phases give the model files -0, -1 and -2.
std::vector<std::string> output_names(const Run& run) {
  std::vector<std::string> names = {run.prefix + ".pdb"};
  for (int p = 0; p <= run.phases; ++p) names.push_back(run.prefix + "-" + std::to_string(p) + ".pdb");
  int curves = 0;
  for (const Setting& s : run.settings) curves += static_cast<int>(s.curves.size());
  for (int c = 1; c <= std::min(curves, max_fit_number); ++c) {
    names.push_back(fit_file_name(run.prefix, c));
  }
  return names;
}

// Has to run before the first output is opened, because opening a model file already replaces what
// was there.
void check_output_names(const Run& run) {
  std::vector<std::string> inputs = {run.master, run.model_file};
  for (const Setting& s : run.settings) {
    inputs.push_back(s.control);
    for (const Curve& c : s.curves) inputs.push_back(c.file);
  }
  for (const std::string& out : output_names(run)) {
    const std::string in = input_replaced_by(out, inputs);
    if (!in.empty()) {
      fail(" Error -- output file ", out, " would replace or extend the input file ", in);
    }
  }
}

void write_step_files(Run& run) {
  with_best_states(run, [&] {
    const std::string main_name = run.prefix + ".pdb";
    open_replaced(model_unit, main_name);
    write_file_header(run, model_unit);
    write_line(model_unit, run.progress[0]);
    write_line(model_unit, run.progress[1]);
    const PhaseMeasures m = measure_phases(run);
    outdnum(model_unit, "Total phase volume", total_volume(run, m));
    outdnum(model_unit, "Non-solvent DisCogAll", m.all);
    for (const std::string& line : phase_table(run)) write_line(model_unit, line);
    loadam("Write", model_unit, max_atoms, run.model);
    close_unit(model_unit);
    // Starts at code 0, so there is one file more than there are phases. A code without atoms
    // still gets its file with the header alone, which replaces the one of an earlier step. Serial
    // numbers restart at 1 in each file.
    for (int phase = 0; phase <= run.phases; ++phase) {
      const std::string name = run.prefix + "-" + std::to_string(phase) + ".pdb";
      open_replaced(model_unit, name);
      write_file_header(run, model_unit);
      int serial = 0;
      for (int i = 0; i < run.model.count; ++i) {
        if (run.model.code(i) == phase) {
          write_line(model_unit, dummy_atom_record(run.model, i, ++serial, "CA"));
        }
      }
      close_unit(model_unit);
    }
    return 0;
  });
}

void write_final_report(Run& run) {
  const Score& b = run.best;
  const std::string now = weekday_stamp_text(local_clock_now());
  to_screen("");
  to_screen(format_text("(' PHASEBEAD   report on ',  2X, A, ' fVal   = ', G10.3)",
                        {now, b.f}));
  to_screen(" - - - - - - - - - - - - - - - - - - - - - -  ");
  to_log("");
  // The log gets the value of the annealing's current model, while the screen line above shows
  // that of the best one.
  to_log(format_text("(' PHASEBEAD   report on ',  2X, A, ' fVal   = ', G10.3)",
                     {now, run.current_value}));
  to_log(" - - - - - - - - - - - - - - - - - - - - - -  ");
  to_log("");
  to_log(" Project:   " + padded_text(run.description, 65));
  to_log(" Master file        :  " + run.master);
  to_log("");
  // The steps before the one that stalled, or all of them.
  const int temperatures = run.stalled ? run.last_step - 1 : std::max(run.steps, 0);
  to_log(format_text("( ' Done: ', I15, ' function calls, ', I5, ' temperatures')",
                     {run.evaluations, temperatures}));
  with_best_states(run, [&] {
    // Kept apart from run.amplitudes, which belong to the current states and not to the best ones
    // put in place here.
    PhaseAmplitudes best;
    compute_amplitudes(run, best);
    const bool fixed = run.individual_fixed;
    run.individual_fixed = true;  // keep k*: the models only are recomputed
    std::size_t index = 0;
    for (Setting& s : run.settings) {
      // With the individual factors fixed, evaluate does not refit them, so each curve must be
      // given its best factor beforehand.
      for (Curve& c : s.curves) c.k = b.k[index++];
    }
    const double overall = run.overall;
    run.overall = b.s;
    // Called as much for its side effect as for the penalties: it refills the curves' models,
    // which until now come from the last evaluation and not necessarily from the best states. The
    // flag and the overall scale are put back afterwards.
    const Score penalties = evaluate(run, best);
    run.individual_fixed = fixed;
    run.overall = overall;
    // Weighted root mean square of the deviation of k/s from 1. Two curves of weight 1 with ratios
    // 1.1 and 0.9 give √(0.02/2) = 0.1. The summed weight is positive, as read_master_file stops
    // the run otherwise.
    double dispersion = 0.0;
    index = 0;
    for (const Setting& s : run.settings) {
      for (const Curve& c : s.curves) dispersion += c.weight * std::pow(b.k[index++] / b.s - 1.0, 2);
    }
    dispersion = std::sqrt(dispersion / run.weight_sum);
    to_both("");
    to_both("  ----  Final PHASEBEAD solution ---");
    write_values_block(b);
    to_both(format_text("(A, G14.6)", {" Dispersion of CurSca    : ", dispersion}));
    to_both("");
    report_phases(run, true);
    to_log("");
    to_log(" Desired :  Volume       Vfract     Rg");
    for (int p = 0; p < run.phases; ++p) {
      to_log(format_text("(' Phase ',I2, 3G12.4)", {p + 1, run.desired_volume[p],
                                                     run.desired_fraction[p], run.desired_rg[p]}));
    }
    // Looseness comes from the stored best score, the other measures from the evaluation just
    // made. Both centre weights act on the same measure, so they are added before multiplying.
    const std::pair<const char*, double> rows[] = {
        {" DAM looseness penalty      : ", run.w_loose * b.loose},
        {" Volume fraction penalty    : ", run.w_volume * penalties.volume},
        {" Radius of gyration penalty : ", run.w_rg * penalties.rg},
        {" Center penalty             : ", (run.w_peripheral + run.w_centre) * penalties.centre},
    };
    to_log("");
    for (const auto& [label, value] : rows) to_log(format_text("(A, G14.6)", {label, value}));
    to_screen("");
    for (const auto& [label, value] : rows) to_screen(format_text("(A, G14.6)", {label, value}));
    final_fit(run);
    return 0;
  });
  // Comes last because final_fit still writes its table to the log.
  run.log.close();
}

}  // namespace pelmo::phasebead
