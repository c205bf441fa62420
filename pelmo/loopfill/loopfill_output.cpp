// loopfill's temperature loop and files: the start model, the model (the known residues' own
// lines with new coordinates, the mobile residues in chain L, the waters in chain W) and the fit
// after every temperature, the fit against the raw points and the consistency check at the end.
#include <algorithm>
#include <cmath>

#include "loopfill.hpp"
#include "num/metropolis.hpp"     // for metropolis_accepts
#include "residue_table.hpp"      // for residue_name
#include "sasdata/geometry.hpp"   // for getang2
#include "sys/clock.hpp"          // for stamp_text
#include "sys/format.hpp"         // for format_text, write_formatted, write_list_directed
#include "sys/line_input.hpp"     // for read_record
#include "sys/units.hpp"          // for close_unit

namespace pelmo::loopfill {
namespace {

using reconstruction::file_unit;
using reconstruction::log_unit;
using reconstruction::screen;

constexpr const char* step_line_format =
    "( ' jAnn: ', I3, '  T:', E10.3, '  iSuc: ', I5, '  nEva: ', I8, '  CPU: ', E11.4 )";
constexpr const char* terms_line_format =
    "( '  fVal:', F7.4, '  Rf:', F8.5, ' Hyd:', F6.3, ' Bur:', F6.2, ' Eng:', F7.3, "
    "' Ang:', E10.3, ' Dih:', E10.3, ' Dst:', E10.3, ' VolCACB:', E10.3, ' VolCBCB:', E10.3, "
    "' Spr:', E10.3, ' Sca:', E10.3 )";
// The coordinates start at offset 30 (6 + 5 + 2 + 2 + 2 + 3 + 2 + 4 + 4 characters come before
// them) and the atom name at offset 13. write_model_file and known_ca_lines count on the same
// offsets in the known file's lines.
constexpr const char* residue_record_format =
    "('ATOM  ',I5,'  ', A2,'  ',A3,' L',I4,4X,3F8.3,2F6.2, 2I2, 1X, 6I1 )";
constexpr const char* water_record_format =
    "('ATOM  ',I5,'  ', A2,'  ',A3,' W',I4,4X,3F8.3,2F6.2, 2I2, 1X, 6I1 )";
constexpr const char* fit_header_format =
    "( ' T=', E10.3, ' Rf =', F7.5, '  Hyd:', F6.2, '  Bur:', F6.2, ' Eng:', F7.2, "
    "' Scale = ', E10.3)";
constexpr const char* raw_fit_header_format =
    "( ' sExp iExp Err iExp-Const iFit // ChiExp=', F6.2, '   Chi(Exp-Const)=', F6.2)";
// The known-structure lines are written 78 characters wide.
constexpr std::size_t known_line_width = 78;

// The two status lines of the best state at temperature T.
std::vector<std::string> status_lines(const LoopfillRun& run, int step, double temperature,
                                      int successes) {
  // The order of the values has to follow the fields of the two formats. r2 is kept squared, so Rf
  // is its root: r2 = 0.0004 prints as 0.02000.
  const Terms& b = run.best;
  return {format_text(step_line_format,
                      {step, temperature, successes, static_cast<int>(run.evaluations),
                       reconstruction::cpu_seconds(run.base, 1)}),
          format_text(terms_line_format,
                      {run.best_f, std::sqrt(b.r2), b.hyd, b.bur, b.pot, b.ang, b.dih, b.dst,
                       b.ca_cb, b.cb_cb, run.now.terms.loc, run.best_scale})};
}

// One bead in the start-model layout (chain L for residues, W for waters in the model file).
void write_bead(const char* format, int i, int type, const double* x, int fixed) {
  // Type 0 marks a water; ask_sequence sets it for the beads behind the residues. The caller picks
  // the chain through the format.
  const bool water = type == 0;
  write_formatted(file_unit, format,
                  {i, water ? "H " : "CA", residue_name(type), i, x[0], x[1], x[2], 1.0, 20.0,
                   fixed, water ? 1 : 2, 2, 0, 1});
}

// Residues and waters share one running number, and here both go out in the chain L layout.
// run.fixed has entries for residues only, so waters must not index it and get 0.
void write_start_model(const LoopfillRun& run) {
  reconstruction::open_for_writing(run.base.identificator + "0.pdb");
  const int total = run.residues + run.waters;
  for (int i = 0; i < total; ++i) {
    write_bead(residue_record_format, i + 1, run.types[i], &run.xyz[3 * i],
               i < run.residues ? run.fixed[i] : 0);
  }
  close_unit(file_unit);
}

// The CA lines of the known-structure file, in order.
std::vector<std::string> known_ca_lines(const std::string& name) {
  // A file that cannot be opened gives an empty list, and write_model_file then writes every
  // residue in the layout of write_bead.
  std::vector<std::string> lines;
  if (!reconstruction::open_for_reading(name)) return lines;
  for (std::string line; read_record(file_unit, line) == 0;) {
    // The length test has to come before the compare: std::string::compare throws when its start
    // lies beyond the end of the line.
    if (line.rfind("ATOM", 0) == 0 && line.size() >= 15 && line.compare(13, 2, "CA") == 0) {
      lines.push_back(line);
    }
  }
  close_unit(file_unit);
  return lines;
}

void write_model_file(const LoopfillRun& run, const std::vector<std::string>& status) {
  // The known lines are read in full first, because reading and writing use the same file_unit and
  // it must be closed before the output is opened on it.
  const std::vector<std::string> known = known_ca_lines(run.base.known);
  reconstruction::open_for_writing(run.base.identificator + ".pdb");
  std::string description = run.base.description;
  // Pads a short description and cuts a long one, so the field is 50 characters wide in either
  // case.
  description.resize(50, ' ');
  write_formatted(file_unit, "(a)", {" Project description:   " + description});
  for (const std::string& line : status) write_formatted(file_unit, "(A)", {line});
  std::size_t next_known = 0;
  for (int i = 0; i < run.residues; ++i) {
    const double* x = &run.best_xyz[3 * i];
    if (run.fixed[i] != 0 && next_known < known.size()) {
      std::string line = known[next_known++];
      // A line shorter than 54 characters is padded first, so that offset 30 exists and the 24
      // characters of x, y and z replace exactly their own columns. Without it, replace would
      // throw for a line under 30 characters.
      line.resize(std::max<std::size_t>(line.size(), 54), ' ');
      line.replace(30, 24, format_text("(3f8.3)", {x[0], x[1], x[2]}));
      line.resize(known_line_width, ' ');
      write_formatted(file_unit, "(A)", {line});
    } else {
      write_bead(residue_record_format, i + 1, run.types[i], x, run.fixed[i]);
    }
  }
  // Waters are stored behind the residues and continue their numbering: with 200 residues the
  // first water has index 200 and number 201.
  for (int j = 0; j < run.waters; ++j) {
    const int i = run.residues + j;
    write_bead(water_record_format, i + 1, 0, &run.best_xyz[3 * i], 0);
  }
  close_unit(file_unit);
}

// The fit file's header line at temperature T.
std::string fit_header_line(const LoopfillRun& run, double temperature) {
  return format_text(fit_header_format, {temperature, std::sqrt(run.best.r2), run.best.hyd,
                                         run.best.bur, run.best.pot, run.best_scale});
}

// Rewritten at each temperature. The rows compare the target, which make_tables has divided by
// phi, with the best fit, which keep_best has already scaled.
void write_fit_file(const LoopfillRun& run, double temperature) {
  const reconstruction::Run& b = run.base;
  reconstruction::open_for_writing(b.identificator + ".fit");
  write_formatted(file_unit, "(A)", {fit_header_line(run, temperature)});
  for (int k = 0; k < b.knots; ++k) {
    write_formatted(file_unit, reconstruction::fit_line_format,
                    {b.grid_s[k], b.target[k], run.best_fit[k]});
  }
  close_unit(file_unit);
}

// Copies the current state into the best one. The fit is stored with the scale applied, so its
// readers must not multiply by best_scale again. The terms, goal, scale, fit and coordinates have
// to be replaced together, or the files would mix two states.
void keep_best(LoopfillRun& run) {
  const ModelTerms& now = run.now;
  run.best = now.terms;
  run.best_f = now.f;
  run.best_scale = now.scale;
  run.best_fit.resize(run.base.knots);
  for (int k = 0; k < run.base.knots; ++k) {
    run.best_fit[k] = now.scale * now.scattering.intensity[k];
  }
  run.best_xyz.assign(run.xyz.begin(), run.xyz.begin() + 3 * (run.residues + run.waters));
}

// The window plot of the best state at temperature T (window builds only).
void plot_best_state(LoopfillRun& run, double temperature) {
  reconstruction::StepPlot plot;
  plot.title = fit_header_line(run, temperature);
  plot.fit = run.best_fit;
  plot.xyz = run.best_xyz;
  plot.residues = run.residues;
  plot.half = run.rs + run.packing_radius;
  plot.residue_radius = run.packing_radius;
  reconstruction::draw_step_plot(run.base, plot);
}

void write_raw_fit(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  // raw_data_fit is given only the base run, so the best fit has to be placed there before the
  // call.
  b.best.fit = run.best_fit;
  const reconstruction::RawFit r = reconstruction::raw_data_fit(b);
  if (!r.usable) {
    reconstruction::to_both(reconstruction::raw_fit_error_text);
    return;
  }
  reconstruction::open_for_writing(b.identificator + ".fir");
  // No constant is subtracted in this program, so the same chi fills both header fields and the
  // experimental value is repeated in the iExp-Const column.
  write_formatted(file_unit, raw_fit_header_format, {r.chi, r.chi});
  for (int i = r.first; i <= r.last; ++i) {
    write_formatted(file_unit, reconstruction::fit_line_format,
                    {b.out.s[i], b.out.jexp[i], b.out.error[i], b.out.jexp[i], r.fit[i]});
  }
  close_unit(file_unit);
  reconstruction::real_to_both("Final Chi against raw data", r.chi);
  reconstruction::real_to_both("Final Chi against raw data-Const", r.chi);
}

// The kept angles and dihedrals against those of the final model, and the angle terms of the
// best model against the best values.
void consistency_check(const LoopfillRun& run) {
  // Only the first unit is checked. The function prints and changes nothing: rows tagged 1 are
  // angles and rows tagged 2 dihedrals, each with the recomputed value before the kept one, shown
  // only where they differ by more than 1e-12.
  const int nu = run.unit;
  std::vector<double> angles(nu, 0.0), omega(nu, 0.0);
  getang2(nu, run.xyz, angles);
  chndih(nu, run.xyz, omega);
  for (int i = 0; i < nu; ++i) {
    if (std::abs(angles[i] - run.now.angles[i]) > 1e-12) {
      write_list_directed(screen, {1, i + 1, angles[i], run.now.angles[i]});
    }
    if (std::abs(omega[i] - run.now.omega[i]) > 1e-12) {
      write_list_directed(screen, {2, i + 1, omega[i], run.now.omega[i]});
    }
  }
  // The buffers are reused for the best model. Each line then pairs a recomputed term with the
  // stored one, and the two should agree.
  getang2(nu, run.best_xyz, angles);
  chndih(nu, run.best_xyz, omega);
  write_list_directed(screen, {angpen(nu, angles, true, run.fixed), run.best.ang});
  write_list_directed(screen, {angdihpen(angles, omega, nu), run.best.dih});
}

}  // namespace

// Goal values are comparable only under the same weights, so both are recomputed from their stored
// terms after a weight change. The order of the two states can turn round, in which case the
// current state becomes the best.
void rescore_under_current_weights(LoopfillRun& run) {
  run.now.f = goal_of(run, run.now.terms);
  run.best_f = goal_of(run, run.best);
  if (run.now.f < run.best_f) keep_best(run);
}

// Lists zero-based pairs of chain neighbours with at least one mobile end. The inner loop stops
// one short of the unit's end, so no link joins two units. A unit with fixed flags 1, 1, 0, 0, 1
// gives 1-2, 2-3 and 3-4.
std::vector<reconstruction::ChainLink> chain_links(const LoopfillRun& run) {
  std::vector<reconstruction::ChainLink> links;
  for (int u = 0; u < run.units; ++u) {
    const int o = u * run.unit;
    for (int i = o; i + 1 < o + run.unit; ++i) {
      if (run.fixed[i] == 0 || run.fixed[i + 1] == 0) links.push_back({i, i + 1});
    }
  }
  return links;
}

void anneal_loopfill(LoopfillRun& run) {
  LoopSchedule& p = run.schedule;
  write_start_model(run);
  // The first plot and the first comparison with best_f need a best state, so the start model
  // serves as one.
  keep_best(run);
  reconstruction::cpu_seconds(run.base, 0);
  run.evaluations = 0;
  double temperature = p.temperature;
  plot_best_state(run, temperature);
  LoopTrial t;
  for (int step = 1;; ++step) {
    int successes = 0;
    bool stuck = false;
    for (int iter = 1; iter <= p.iterations; ++iter) {
      // Outcomes other than no_move and evaluated use up an iteration without a Metropolis test.
      // An evaluated trial must end in either accept_loop_trial or reject_loop_trial before the
      // next proposal reuses t.
      const LoopTrialOutcome outcome = propose_loop_trial(run, t);
      if (outcome == LoopTrialOutcome::no_move) {
        stuck = true;
        break;
      }
      if (outcome == LoopTrialOutcome::evaluated) {
        if (metropolis_accepts(t.terms.f - run.now.f, temperature, 0.0, run.base.random_state)) {
          ++successes;
          accept_loop_trial(run, t);
          if (run.now.f < run.best_f) keep_best(run);
        } else {
          reject_loop_trial(run, t);
        }
      }
      if (successes >= p.successes) break;
    }
    // The reports and files come before the stopping tests, so the last temperature is on disk
    // whichever test ends the loop.
    const std::vector<std::string> status = status_lines(run, step, temperature, successes);
    run.base.log.reopen();
    for (const std::string& line : status) reconstruction::to_screen(line);
    for (const std::string& line : status) reconstruction::to_log(line);
    run.base.log.close();
    write_model_file(run, status);
    write_fit_file(run, temperature);
    plot_best_state(run, temperature);
    if (successes < p.min_successes) break;
    // With zero iterations this is reached only when min_successes is not above zero; otherwise
    // the test before it has already stopped the run.
    if (p.iterations == 0 || stuck) {
      reconstruction::to_screen(reconstruction::nothing_to_mutate_text);
      break;
    }
    // The spring weight grows as the temperature falls. A factor of 0.9 multiplies it by 1 /
    // sqrt(0.9), about 1.054, so ten steps bring the temperature to 0.35 and the weight to 1.69
    // times their start values.
    temperature *= p.factor;
    run.weights.spr /= std::sqrt(p.factor);
    rescore_under_current_weights(run);
    // Tested at the end of the body, so at least one temperature is run even when steps is zero.
    if (step >= p.steps) break;
  }
}

void finish_loopfill(LoopfillRun& run) {
  reconstruction::Run& b = run.base;
  // The log was closed after the last temperature and has to be open again for the reports that
  // follow.
  b.log.reopen();
  reconstruction::to_both("");
  std::vector<char> moved(run.residues);
  for (int i = 0; i < run.residues; ++i) moved[i] = run.fixed[i] == 0 ? 1 : 0;
  reconstruction::report_chain_geometry(run.best_xyz, run.residues, chain_links(run), moved);
  write_raw_fit(run);
  consistency_check(run);
  const std::string stamp = stamp_text(b.options.clock());
  reconstruction::to_both("");
  reconstruction::to_both("    ===== " + b.program->tag + " finished at " + stamp);
  b.log.close();
  reconstruction::end_step_plots(b);
}

}  // namespace pelmo::loopfill
