// One job of pdis: from the first data file to the distribution in the result file. Every value
// comes through the parameter table, so the same job runs from the dialogue, from pdis.cfg, or
// as the subroutine of the automatic programs, in which nothing may be asked.
#pragma once

#include <string>
#include <vector>

#include "criteria.hpp"         // for Criteria
#include "parameter_table.hpp"  // for ParameterTable
#include "plots.hpp"            // for PlotSetting
#include "weighted_system.hpp"  // for TotalRule, SystemArrays
#include "sys/clock.hpp"        // for LocalClock

namespace pelmo::pdis {

// The program's state across jobs.
struct ProgramState {
  Criteria controls = default_criteria();
  bool first_job = true;
  bool controls_changed = false;  // the dialogue changed a weight or width
  std::string output_name;  // the result file open on the result unit ("" for none)
  std::string kernel_name;  // the kernel file of the last job
  PlotSetting plots;        // back end, terminals and region of the program's plots
  TotalRule total_rule = standard_total_rule();  // what the search maximises
  SystemArrays arrays;  // the large arrays of the last job, for the next
};

// How the job runs: the program's job (result file, kernel file, EXPERT) or the subroutine of
// the automatic programs (the caller's result unit, no kernel file, nothing asked).
enum class JobForm { program, subroutine };

// The start of the fatal message for a result file that cannot be written (the name, ": "
// and the system's reason follow).
inline constexpr const char* cannot_write_result_caption =
    " PDIS -F- Cannot write the result file ";

inline constexpr int job_done = 0;
inline constexpr int job_failed = -1;

struct JobResult {
  int status = job_failed;
  double total = 0;
  double rg_reciprocal = 0, i0_reciprocal = 0;
  double rg_real = 0, rg_error = 0, i0_real = 0, i0_error = 0;
  std::vector<double> s, j_reg;        // the fit at the data points
  std::vector<double> s_reg, i_reg;    // the regularised curve: extrapolated rows, then data
  std::vector<double> r, p, p_error;   // the distribution
};

// True (after saying which file it is) when the expert-parameter file saved at the end would
// replace a file the last job read (configuration, data, form-factor, beam or reused kernel
// file) or wrote (result and kernel file).
bool expert_save_replaces_job_file(const std::string& name, const ParameterTable& table,
                                   const ProgramState& state);

// Runs one job on the result unit (already open in subroutine form); the clock stamps the
// header and seeds the error estimate.
JobResult run_job(ParameterTable& table, ProgramState& state, int result_unit, JobForm form,
                  const LocalClock& clock);

}  // namespace pelmo::pdis
