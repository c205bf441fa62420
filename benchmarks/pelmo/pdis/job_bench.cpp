// Speed of one complete pdis job in its subroutine form: the measured conalbumin curve (395
// points), 101 knots, Dmax 95 Å, kernel, mode 0, AN1, grid and golden-section search, final
// parameters and the result file to a discarding sink; without and with the Monte-Carlo errors.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "job.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;

ParameterTable job_table(bool errors) {
  const char* const rows[][2] = {
      {"INPUT1", PELMO_SOURCE_DIR "/examples/conalbumin_sans.dat"}, {"INPUT2", "none"}, {"NSKIP1", "0"},
      {"NSKIP2", "0"}, {"ISCALE", "1"}, {"DEVIAT", "0.0"}, {"PLOINP", "No"}, {"LKERN", "No"},
      {"JOBTYP", "0"}, {"LZRMIN", "Yes"}, {"LZRMAX", "Yes"}, {"RMAX", "95"}, {"NREAL", "101"},
      {"IDET", "0"}, {"ALPHA", "1.0"}, {"EVAERR", errors ? "Yes" : "No"}, {"PLOERR", "No"}};
  ParameterTable table;
  for (const auto& row : rows) {
    ParameterRow& r = table.row(row[0]);
    r.status = RowStatus::configured;
    r.configured_value = row[1];
  }
  return table;
}

void run(benchmark::State& state, bool errors) {
  if (!std::filesystem::exists(PELMO_SOURCE_DIR "/examples/conalbumin_sans.dat")) {
    state.SkipWithError("the conalbumin curve is not there");
    return;
  }
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect quiet(in, out);
  pelmo::open_unit(40, "/dev/null", {});
  // One program state for all jobs, as in the program's loop over jobs.
  ProgramState program;
  for (auto _ : state) {
    ParameterTable table = job_table(errors);
    const JobResult result =
        run_job(table, program, 40, JobForm::subroutine, {2026, 12, 19, 7, 0, 0, 0});
    benchmark::DoNotOptimize(result.total);
    out.str("");
  }
  pelmo::close_unit(40);
}

void BM_job_without_errors(benchmark::State& state) { run(state, false); }
void BM_job_with_errors(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_job_without_errors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_job_with_errors)->Unit(benchmark::kMillisecond);

}  // namespace
