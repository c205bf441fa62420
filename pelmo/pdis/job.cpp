// One job of pdis, in the order the program asks and computes: the runs, their preparation,
// the kernel and the design matrix, the solution at the ALPHA of the search, the final results
// and the distribution with its errors.
#include "job.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "alpha_search.hpp"      // for prepare_search, search_alpha, solution_at
#include "data_input.hpp"        // for the runs and their preparation
#include "error_estimation.hpp"  // for monte_carlo_errors
#include "final_parameters.hpp"  // for final_parameters
#include "grid_questions.hpp"    // for ask_new_kernel, kernel_range
#include "input_dialog.hpp"      // for choose_first_data_file
#include "kernel_file.hpp"       // for the kernel file
#include "plots.hpp"             // for the plots
#include "result_file.hpp"       // for the result file's blocks
#include "second_run.hpp"        // for join_second_run
#include "smearing.hpp"          // for the instrument
#include "solution_dialogue.hpp"  // for solution_dialogue
#include "sys/failure.hpp"       // for fail
#include "sys/file_identity.hpp"  // for input_replaced_by
#include "sys/fixed_text.hpp"    // for trimmed_text
#include "sys/format.hpp"        // for write_formatted
#include "sys/line_input.hpp"    // for note_refused_answer
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"         // for units

namespace pelmo::pdis {

namespace {

// ALPHA above this value runs the search without the dialogue after the solution.
constexpr double unattended_alpha = 1e-19;
constexpr std::string_view final_solution_text =
    " Evaluating the final solution. Please wait ... ";

bool is_none(std::string_view name) {
  const std::string_view text = trimmed_text(name);
  return text.empty() || text.substr(0, 4) == "none";
}

bool answered_no(std::string_view answer) {
  const std::string_view text = trimmed_text(answer);
  return !text.empty() && (text.front() == 'n' || text.front() == 'N');
}

bool answered_yes(std::string_view answer) {
  const std::string_view text = trimmed_text(answer);
  return !text.empty() && (text.front() == 'y' || text.front() == 'Y');
}

std::optional<std::string> text_of_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  note_run_input(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Runs {
  DataSet data;
  std::string input1, input2;
};

constexpr std::string_view input_kept_text = " This file belongs to the job and is not replaced: ";

// The value a row holds for the job: the configuration file's, else the last answer or default.
std::string value_of(const ParameterTable& table, std::string_view keyword) {
  const ParameterRow& row = table.rows()[table.itable(keyword) - 1];
  return std::string(
      trimmed_text(row.status == RowStatus::configured ? row.configured_value : row.value));
}

// The files the job reads, as far as they are known when an output is named: the configuration
// file, the data files and the files the table names for questions still to come (a
// configuration file gives them all before the first question), the stored kernel when it is
// to be reused. The expert file counts only where `with_expert`: saving the changed control
// values over the file they came from updates it.
std::vector<std::string> files_read_by_job(const ParameterTable& table, const Runs& runs,
                                           bool with_expert) {
  std::vector<std::string> files = {table.configuration_file(), runs.input1};
  for (std::string_view keyword : {"INPUT2", "FORFAC", "SPOT1", "SPOT2"}) {
    files.push_back(value_of(table, keyword));
  }
  if (!is_none(runs.input2)) files.push_back(runs.input2);
  if (with_expert) files.push_back(value_of(table, "EXPERT"));
  if (answered_yes(value_of(table, "LKERN"))) files.push_back(value_of(table, "KERNEL"));
  std::erase_if(files, [](const std::string& name) { return is_none(name); });
  return files;
}

// True (after saying which input it is) when an output name leads to one of the files.
bool replaces_input(const std::string& output, const std::vector<std::string>& inputs) {
  const std::string input = input_replaced_by(output, inputs);
  if (input.empty()) return false;
  write_formatted(console_output_unit, "(A,A)", {input_kept_text, input});
  note_refused_answer(std::string(input_kept_text) + input);
  return true;
}

// Opens the result file named by OUTPUT (program form); the same name as before keeps writing
// after the previous job.
void open_result_file(ParameterTable& table, ProgramState& state, int unit, const Runs& runs) {
  int invalid = 0;
  while (true) {
    const std::string name(trimmed_text(table.ctable("OUTPUT", invalid)));
    // The result file may not replace the data it is computed from, nor any other input.
    if (name.empty() || replaces_input(name, files_read_by_job(table, runs, true))) {
      invalid = 1;
      continue;
    }
    if (name == state.output_name && unit_is_open(unit)) return;
    close_unit(unit);
    OpenSpec spec;
    spec.status = FileStatus::replace;
    spec.role = FileRole::result;
    spec.failure_caption = cannot_write_result_caption;
    if (const int status = open_unit(unit, name, spec); status != io_success)
      fail(cannot_write_result_caption, name, ": ", std::strerror(status));
    state.output_name = name;
    return;
  }
}

Runs read_runs(ParameterTable& table, ProgramState& state, int result_unit, JobForm form,
               const LocalClock& clock) {
  Runs runs;
  int invalid = 0;
  while (true) {
    // The window build offers the first job's first data file in the file dialog.
    if (form == JobForm::program && state.first_job && invalid == 0) choose_first_data_file(table);
    runs.input1 = std::string(trimmed_text(table.ctable("INPUT1", invalid)));
    // A new first data file opens a new set of expert parameters: EXPERT is asked again.
    if (form == JobForm::program) state.first_job = true;
    const std::optional<std::string> text = text_of_file(runs.input1);
    if (!text) {
      note_refused_answer(read_error_text);
      invalid = 1;
      continue;
    }
    if (form == JobForm::program) open_result_file(table, state, result_unit, runs);
    write_result_header(result_unit, clock);
    const int nskip1 = ask_skip(table, "NSKIP1");
    runs.data = DataSet{};
    if (read_run(*text, 1, nskip1, runs.data, result_unit, runs.input1) != RunStatus::points) {
      note_refused_answer(no_data_text);
      invalid = 1;
      continue;
    }
    break;
  }
  int invalid2 = 0;
  while (true) {
    runs.input2 = std::string(trimmed_text(table.ctable("INPUT2", invalid2)));
    const int nskip2 = ask_skip(table, "NSKIP2");
    if (!is_none(runs.input2)) {
      const std::optional<std::string> text = text_of_file(runs.input2);
      if (!text) {
        invalid2 = 1;
        continue;
      }
      read_run(*text, 2, 0, runs.data, result_unit, runs.input2);
    }
    if (!omit_end_points(runs.data, nskip2, result_unit)) fail(no_data_text);
    return runs;
  }
}

struct Kernel {
  KernelSettings settings;
  std::vector<double> a;
  std::vector<KernelTable> tables;  // the table of each run
};

constexpr std::string_view smearing_too_wide_text =
    " Smearing too wide: Rmax*Smax with the smearing must not exceed ";

// The instrument of a run and the range `a` its smeared kernel needs (the last s of the run
// without smearing), asked again until a·RMAX stays within what the kernel table resolves
// (largest_kernel_argument): slits or a beam profile wide enough, or wavelengths short enough,
// stretch the table as a large RMAX does. A configured instrument beyond it stops the program.
Smearing ask_resolved_instrument(ParameterTable& table, int run, int idet,
                                 const KernelSettings& settings, const DataSet& data, int last,
                                 double& a, int result_unit) {
  const double largest = largest_kernel_argument(settings.job_type, settings.rad56);
  const std::string digit = std::to_string(run);
  std::vector<std::string> keywords = {"FWHM" + digit};
  if (idet == 1) {
    for (const char* slit : {"AH", "LH", "AW", "LW"}) keywords.push_back(slit + digit);
  }
  if (idet == 2) keywords.push_back("SPOT" + digit);
  while (true) {
    Smearing smearing =
        ask_instrument(table, run, idet, settings.job_type, data.s[last], result_unit);
    const double step = data.s[last] - data.s[last - 1];
    a = idet == 0 ? data.s[last] : smeared_range(smearing, data.s[last], step, idet);
    if (largest == 0 || a * settings.grid.rmax <= largest) return smearing;
    const std::string limit(trimmed_text(format_text("(F9.1)", {largest})));
    std::vector<std::string> configured;
    for (const std::string& keyword : keywords) {
      ParameterRow& row = table.row(keyword);
      if (row.status == RowStatus::configured) configured.push_back(keyword);
      row.status = RowStatus::unknown;
    }
    if (!configured.empty()) {
      std::string names = configured.front();
      for (std::size_t k = 1; k < configured.size(); ++k) names += ", " + configured[k];
      fail(" PDIS -F- ", names, " of the configuration file: Rmax*Smax with the smearing above ",
           limit);
    }
    write_formatted(console_output_unit, "(A,A)", {smearing_too_wide_text, limit});
  }
}

// A new kernel: its questions, the instrument of each run, the tables and the matrix rows.
Kernel new_kernel(ParameterTable& table, const DataSet& data, int result_unit,
                  std::vector<double> spare_matrix) {
  Kernel kernel;
  kernel.a = std::move(spare_matrix);
  kernel.settings = ask_new_kernel(table, data.s, result_unit);
  const RealSpaceGrid& grid = kernel.settings.grid;
  const int n = data.points(), nu = grid.unknowns();
  kernel.a.assign(static_cast<std::size_t>(n) * nu, 0.0);
  const int idet = ask_idet(table);
  const std::vector<double> r = grid.unknown_knots();
  double xmax = 0;
  for (int run = 1; run <= (data.two_runs() ? 2 : 1); ++run) {
    const int last = run == 1 ? data.first - 1 : n - 1;
    double a = data.s[last];
    const Smearing smearing =
        ask_resolved_instrument(table, run, idet, kernel.settings, data, last, a, result_unit);
    KernelTable run_table = kernel.settings.table;
    if (kernel.settings.job_type != job_arbitrary_polydisperse) {
      xmax = kernel_range(a, grid.rmax, xmax);
      fill_kernel_table(run_table, kernel.settings.job_type, kernel.settings.rad56, xmax);
      report_wavelengths(smearing, result_unit);
    }
    const int power = run_table.power;
    if (idet == 0) {
      pticrk(kernel.a, r, data.s, nu, n, power, data.first, run, run_table, grid);
    } else if (idet == 1) {
      pticrd(kernel.a, r, data.s, nu, n, power, data.first, run, run_table, grid, smearing);
    } else {
      pticrf(kernel.a, r, data.s, nu, n, power, data.first, run, run_table, grid, smearing);
    }
    kernel.tables.push_back(run_table);
  }
  return kernel;
}

// True when a new kernel file would replace an input of the job or the result file.
bool replaces_job_file(const std::string& name, const Runs& runs, const ParameterTable& table,
                       const ProgramState& state) {
  std::vector<std::string> files = files_read_by_job(table, runs, true);
  files.push_back(state.output_name);
  return replaces_input(name, files);
}

Kernel job_kernel(ParameterTable& table, ProgramState& state, const Runs& runs,
                  int result_unit, JobForm form) {
  const DataSet& data = runs.data;
  int invalid = 0;
  while (true) {
    const std::string lkern = table.ctable("LKERN", invalid);
    const bool reuse = answered_yes(lkern) && form == JobForm::program;
    if (reuse) {
      int invalid_name = 0;
      const std::string name(trimmed_text(table.ctable("KERNEL", invalid_name)));
      std::optional<StoredKernel> stored =
          reuse_kernel_file(name, data.points(), data.s.front(), result_unit);
      if (!stored) {
        invalid = 1;
        continue;
      }
      state.kernel_name = name;
      Kernel kernel;
      kernel.settings.job_type = stored->job_type;
      kernel.settings.rad56 = stored->rad56;
      kernel.settings.grid = stored->grid;
      kernel.settings.table = stored->table;
      kernel.a = std::move(stored->matrix);
      kernel.tables = {stored->table};
      return kernel;
    }
    Kernel kernel = new_kernel(table, data, result_unit, std::move(state.arrays.matrix));
    if (form == JobForm::program) {
      int invalid_name = 0;
      while (true) {
        const std::string name(trimmed_text(table.ctable("KERNEL", invalid_name)));
        StoredKernel stored{kernel.settings.job_type, kernel.settings.grid, kernel.a,
                            kernel.tables.back(), kernel.settings.rad56};
        if (!name.empty() && !replaces_job_file(name, runs, table, state)) {
          write_kernel_file(name, stored);
          state.kernel_name = name;
          break;
        }
        invalid_name = 1;
      }
    }
    return kernel;
  }
}

double shell_factor_of(const KernelSettings& settings) {
  const double t = settings.rad56;
  if (settings.job_type != job_shells || t == 0) return 1.0;
  const double f = 2 * t * (t * t + 3);
  return f * f;
}

}  // namespace

bool expert_save_replaces_job_file(const std::string& name, const ParameterTable& table,
                                   const ProgramState& state) {
  Runs runs;
  runs.input1 = value_of(table, "INPUT1");
  runs.input2 = value_of(table, "INPUT2");
  std::vector<std::string> files = files_read_by_job(table, runs, false);
  files.push_back(state.output_name);
  files.push_back(state.kernel_name);
  return replaces_input(name, files);
}

JobResult run_job(ParameterTable& table, ProgramState& state, int result_unit, JobForm form,
                  const LocalClock& clock) {
  if (form == JobForm::subroutine) table.set_unattended(true);
  JobResult result;
  try {
    Runs runs = read_runs(table, state, result_unit, form, clock);
    DataSet& data = runs.data;
    complete_errors(table, data, result_unit);
    join_dense_points(data, result_unit);
    apply_angular_units(table, data, result_unit);
    const std::string input_line = input_file_line(runs.input1, runs.input2, data.two_runs());
    write_input_file_line(result_unit, input_line);
    PlotSetting plots = state.plots;
    plots.caption = std::string(significant_part(input_line));
    const bool draw = form == JobForm::program && plots.calls != nullptr;
    int invalid = 0;
    if (answered_yes(table.ctable("PLOINP", invalid)) && draw) {
      std::vector<CurveRun> curves(data.two_runs() ? 2 : 1);
      for (int i = 0; i < data.points(); ++i) {
        CurveRun& run = curves[i < data.first ? 0 : 1];
        run.s.push_back(data.s[i]);
        run.intensity.push_back(data.intensity[i]);
        run.sigma.push_back(data.sigma[i]);
      }
      curves[0].title = data.title1;
      if (curves.size() > 1) curves[1].title = data.title2;
      plot_input_data(plots, curves);
    }
    if (state.first_job && form == JobForm::program) {
      while (true) {
        const std::string expert(trimmed_text(table.ctable("EXPERT", invalid)));
        if (is_none(expert) || read_expert_file(expert, state.controls)) break;
        invalid = 1;
      }
    }
    Kernel kernel = job_kernel(table, state, runs, result_unit, form);
    const KernelSettings& settings = kernel.settings;
    const std::string job_text = " *** JOB = " + std::to_string(settings.job_type);
    if (plots.caption.size() + job_text.size() <= 78) plots.caption += job_text;
    apply_job_factor(settings.job_type, settings.rad56, data);
    const double imax = normalise(data);
    if (data.two_runs()) {
      join_second_run(table, data.first, data.points(), data.s, data.intensity, data.sigma,
                      kernel.a, settings.grid.unknowns(), result_unit);
    }
    WeightedSystem system =
        make_weighted_system(settings.grid, data.first, data.s, data.intensity, data.sigma,
                             std::move(kernel.a), state.arrays);
    // However the job ends, its arrays serve the next one.
    struct HandOn {
      WeightedSystem& system;
      SystemArrays& spare;
      ~HandOn() { hand_on_arrays(system, spare); }
    } hand_on{system, state.arrays};
    prepare_search(system, result_unit);
    const AlphaChoice choice = ask_alpha(table);
    double alpha = choice.alpha;
    const TotalRule& rule = state.total_rule;
    if (choice.search) {
      SearchProgress screen;
      std::optional<AlphaPlot> alpha_plot;
      if (choice.plot && draw) alpha_plot.emplace(plots, system.amax);
      SearchProgress& progress = alpha_plot ? *alpha_plot : screen;
      alpha = search_alpha(system, state.controls, rule, progress, result_unit).alpha;
    }
    const KernelTable& back_table = kernel.tables.front();
    auto parameters_of = [&](const Evaluation& e) {
      return final_parameters(settings.job_type, settings.grid, back_table, e.p, data.s, imax,
                              shell_factor_of(settings), e.criteria.total);
    };
    DialogueState dialogue;
    dialogue.solution = solution_at(system, alpha, state.controls, rule, result_unit);
    dialogue.final_values = parameters_of(dialogue.solution);
    // The dialogue follows unless a positive ALPHA above 1e-19 asked for none.
    const bool with_dialogue =
        form == JobForm::program && (!choice.search || choice.alpha <= unattended_alpha);
    if (with_dialogue) {
      dialogue.alpha = alpha;
      dialogue.amax = system.amax;
      dialogue.job_type = settings.job_type;
      dialogue.s_first = data.s.front();
      dialogue.s_last = data.s.back();
      dialogue.rmin = settings.grid.rmin;
      dialogue.rmax = settings.grid.rmax;
      const ResultPlots result_plots{plots, draw, data.first, imax, settings.grid.rmin,
                                     settings.grid.rmax};
      solution_dialogue(table, system, state.controls, state.controls_changed, dialogue,
                        result_unit, parameters_of, result_plots);
      alpha = dialogue.alpha;
    }
    const Evaluation& solution = dialogue.solution;
    const FinalParameters& final_values = dialogue.final_values;
    write_formatted(console_output_unit, "(A)", {final_solution_text});
    FinalResults f;
    f.criteria = solution.criteria;
    f.s_first = data.s.front();
    f.s_last = data.s.back();
    f.rmin = settings.grid.rmin;
    f.rmax = settings.grid.rmax;
    f.highest_alpha = choice.search ? 1000 * system.amax : system.amax;
    f.job_type = settings.job_type;
    f.alpha = alpha;
    f.rg_reciprocal = final_values.rg_reciprocal;
    f.i0_reciprocal = final_values.i0_reciprocal;
    if (data.s.front() > 0.0001) {
      for (int k = 0; k < final_values.small_angles.k; ++k) {
        f.small_s.push_back(final_values.small_angles.s[k]);
        f.small_intensity.push_back(std::pow(10.0, final_values.log10_small[k]));
      }
    }
    f.s = data.s;
    for (int i = 0; i < data.points(); ++i) {
      f.j_exp.push_back(imax * data.intensity[i]);
      f.error.push_back(imax * data.sigma[i]);
      f.j_reg.push_back(imax * solution.fit[i]);
      f.i_reg.push_back(imax * final_values.regularised_data[i]);
    }
    write_final_results(result_unit, f);
    DistributionResults d;
    d.job_type = settings.job_type;
    d.power = back_table.power;
    d.rad56 = settings.rad56;
    for (int k = 1; k <= settings.grid.nreal; ++k) d.r.push_back(settings.grid.knot(k));
    for (double v : solution.p) d.p.push_back(imax * v);
    d.p_error.assign(d.r.size(), 0.0);
    d.rg_reciprocal = final_values.rg_reciprocal;
    d.i0_reciprocal = final_values.i0_reciprocal;
    d.rg_real = final_values.rg_real;
    d.i0_real = final_values.i0_real;
    if (!answered_no(table.ctable("EVAERR", invalid))) {
      const SolutionErrors errors = monte_carlo_errors(
          system, alpha, solution.p, settings.job_type, back_table.power, imax,
          shell_factor_of(settings), {d.rg_real, d.i0_real}, clock);
      d.p_error = errors.p;
      d.rg_error = errors.rg;
      d.i0_error = errors.i0;
      write_formatted(console_output_unit, "()");
      if (!answered_no(table.ctable("PLOERR", invalid)) && draw) {
        const DistributionPlot plot{alpha,     data.s.front(), data.s.back(), solution.criteria.total,
                                    d.rg_real, d.i0_real,      d.rg_error,    d.i0_error,
                                    d.r,       d.p,            d.p_error};
        plot_distribution_errors(plots, plot);
      }
      write_formatted(console_output_unit, "(A)",
                      {real_space_line(d.rg_real, d.rg_error, d.i0_real, d.i0_error)});
    }
    write_distribution(result_unit, d);
    if (!with_dialogue) {
      write_formatted(console_output_unit, "(10X,'Reciprocal space: Rg = ',F7.2,5X,', I(0) = ',E12.4)",
                      {d.rg_reciprocal, d.i0_reciprocal});
      write_formatted(console_output_unit, "(A)",
                      {real_space_line(d.rg_real, d.rg_error, d.i0_real, d.i0_error)});
    }
    // A finished job stands in the result file under its name: a run that ends later, by
    // end of input or a stop, keeps it, and a job cut short never shows there.
    if (form == JobForm::program) publish_unit(result_unit);
    result.status = job_done;
    result.total = solution.criteria.total;
    result.rg_reciprocal = d.rg_reciprocal;
    result.i0_reciprocal = d.i0_reciprocal;
    result.rg_real = d.rg_real;
    result.rg_error = d.rg_error;
    result.i0_real = d.i0_real;
    result.i0_error = d.i0_error;
    result.s = f.s;
    result.j_reg = f.j_reg;
    result.s_reg = f.small_s;
    result.i_reg = f.small_intensity;
    result.s_reg.insert(result.s_reg.end(), f.s.begin(), f.s.end());
    result.i_reg.insert(result.i_reg.end(), f.i_reg.begin(), f.i_reg.end());
    result.r = d.r;
    result.p = d.p;
    result.p_error = d.p_error;
  } catch (const UnattendedQuestion&) {
    result.status = job_failed;
  } catch (const Failure&) {
    if (form == JobForm::program) throw;
    result.status = job_failed;
  }
  if (form == JobForm::subroutine) table.set_unattended(false);
  state.first_job = false;
  return result;
}

}  // namespace pelmo::pdis
