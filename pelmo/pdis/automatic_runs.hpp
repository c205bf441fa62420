// The automatic runs of autopdis and volestim: Dmax chosen without dialogue. The Guinier radius
// fixes a series of sizes, the pdis job runs once per size (its output to the null device) with
// a total estimate that also penalises a steep end of p(r), and the best size is run again into
// the result file.
#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "criteria.hpp"         // for Criteria
#include "job.hpp"              // for JobResult
#include "parameter_table.hpp"  // for ParameterTable

namespace pelmo::pdis {

// The control values of the automatic programs (DISCRP 1.0/0.5/1.0, SYSDEV sigma 0.2, weight 4).
Criteria automatic_controls();
// The total with the end-slope term for a solution p on its knots from 0 to dmax.
double end_slope_total(Criteria& criteria, std::span<const double> p, double dmax);
// The 39-row table of the subroutine: pdis's rows without PLOALPH, with its own defaults, every
// row configured with its default.
ParameterTable subroutine_table();
// One job of the subroutine on a data file with Dmax and the skips; output_unit is open (the
// null device for the scan runs). A job that fails has the status job_failed and total 0.
JobResult run_pdis_subroutine(const std::string& data_file, int output_unit, double dmax,
                                    int skip1, int skip2);

// The longest leading part of the curve whose every tail sum of intensities is ≥ 0.
int trimmed_count(std::span<const double> intensity);
// The result file name: the data file's extension (from its last dot) replaced by ".out".
std::string output_name_of(const std::string& data_file);

// One run of the scan: its size, its total and the Rg of its regularised curve.
struct ScanRun {
  double dmax = 0, total = 0, rg = 0;
};

// The scan over sizes: what it chose and what it ran.
struct ScanResult {
  double dmax = 0, total = 0;  // the run with the highest total (total 0: none above 0)
  int passes = 0;
  std::vector<ScanRun> runs;   // every run, in order
};

// Runs the job at sizes (2.0 + 0.075·k)·rg, 21 a pass, keeping the highest total. After a pass
// it stops when the best run is not the last of its pass or its Rg exceeds 0.95·rg, and the
// best total exceeds 0.11; otherwise when the pass's last size times s_first exceeds 6.28;
// otherwise the next pass goes on from 3.575·rg, 5.15·rg, ...
ScanResult scan_sizes(double rg, double s_first, const std::function<JobResult(double)>& run);

// What the automatic run found.
struct AutomaticResult {
  bool found = false;  // a Dmax was chosen and its final run written
  double rg = 0, i0 = 0, quality = 0;  // the Guinier search (quality 0 after the fall-back)
  double dmax = 0, total = 0;
  ScanResult scan;
  JobResult final_run;
};

// Everything autopdis does for one argument, the data file: Guinier radius, scan, final run and
// their lines; `always_eight` keeps the s·Rg limit at 8 after the fall-back too (volestim).
// Returns the exit status (0 also for "Cannot define Dmax").
int run_automatic(const std::vector<std::string>& arguments, bool always_eight,
                  AutomaticResult& result);

}  // namespace pelmo::pdis
