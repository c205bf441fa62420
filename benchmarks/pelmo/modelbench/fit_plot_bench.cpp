// The two-body panel's fit plot and Compute on the window layer (offscreen): a fit file of 2300
// rows × 3 columns read, log-transformed, limited and plotted into the curve-fit window (unit
// 22); and a Compute that drives the suite's pairamp on lysozyme (the tests' two-body fixture)
// beside the same answer file run directly, so that their medians stand side by side; the
// same for a multi-body Compute that drives clusterfit on three fragments of lysozyme (the
// tests' multi-body fixture).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../../../tests/pelmo/modelbench/cluster_fixture.hpp"
#include "../../../tests/pelmo/modelbench/two_body_fixture.hpp"
#include "../../support/window_benchmarks.hpp"
#include "bench_folder.hpp"
#include "bench_window.hpp"
#include "bench_windows.hpp"
#include "cluster_drivers.hpp"
#include "cluster_fit.hpp"
#include "fit_plot.hpp"
#include "pdb_bodies.hpp"
#include "placement.hpp"
#include "sys/format.hpp"
#include "sys/shell.hpp"
#include "two_body_drivers.hpp"
#include "two_body_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmo::modelbench;

// A fit file as pairamp writes it: a text line, then s, intensity and fit of 2300 points.
std::string long_fit_file() {
  std::string text = " Angles:   10.   20.   30.  Shift: 1.00 2.00 3.00  Chi: 1.23\n";
  for (int k = 1; k <= fit_rows; ++k) {
    const double s = 0.0002 * k, i = 1e6 / (1 + s * s * 1e4);
    text += pelmo::format_text("(3E15.6)", {s, i, 1.01 * i}) + "\n";
  }
  return text;
}

void read_and_plot_2300_rows(benchmark::State& state) {
  auto bench = benchmarks::open_bench();
  const std::string text = long_fit_file();
  const ResultTexts texts = cut_result_texts(text.substr(0, text.find('\n')), 3);
  for (auto _ : state) {
    draw_fit(*bench, read_fit_table(text), texts, FitDriver::compute);
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = fit_rows;
}
BENCHMARK(read_and_plot_2300_rows)->Unit(benchmark::kMillisecond);

// A bench in a folder of its own, made current, with the tools of this build as the suite
// directory; the bench is closed before the folder is removed.
struct ToolRunFolder {
  pelmo::benchmarks::BenchFolder folder;
  std::unique_ptr<Bench> bench = benchmarks::open_bench();
  explicit ToolRunFolder(const std::string& prefix)
      : folder(prefix, pelmo::benchmarks::BenchFolder::Current::enter) {
    const fs::path programs = fs::path(pelmo::own_executable("")).parent_path().parent_path() / "bin";
    setenv("PELMO", programs.c_str(), 1);
  }
};

// The tool run directly on the answer file a driven run wrote. The tools write their fit files
// as new files: the fit and status files of the run before are removed outside the timing, as
// the drivers remove them before their runs (inside their time), or every other run would stop
// at the output file instead of writing it.
void time_direct_runs(benchmark::State& state, const ToolRunFolder& run, const std::string& tool,
                      const std::string& answers, const std::string& fit) {
  const std::string program = std::string(std::getenv("PELMO")) + "/" + tool;
  std::string reason;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(run.folder.file(fit));
    fs::remove(run.folder.file(tool + ".err"));
    state.ResumeTiming();
    if (pelmo::run_program_vector({program, answers}, reason) != 0) {
      state.SkipWithError((tool + " failed").c_str());
      break;
    }
  }
}

// The heterodimer of two lysozymes 31 Å apart.
struct PairampRun : ToolRunFolder {
  PairampRun() : ToolRunFolder("pelmo-fit-bench") {
    testing::write_two_body_fixture(folder.path());
    Scene& s = bench->scene;
    for (int b = 1; b <= 2; ++b) {
      int status = 0;
      s.bodyfile[b] = "lyz.pdb";
      loadpdb(*bench, "lyz.pdb", status);
    }
    Mat4 t = identity_matrix();
    at(t, 1, 4) = 31;
    s.iactive = 2;
    applybody(*bench, t);
    s.datafile = s.datapath = "lyz.dat";
    s.fitfile = "lyz.fit";
    s.almfile1 = s.almfile2 = "lyz";
    s.frange = 0.5;
    s.fitmode = heterodimer_mode;
  }
};

void pairamp_compute_driven(benchmark::State& state) {
  PairampRun run;
  for (auto _ : state) runampcompute(*run.bench);
}
BENCHMARK(pairamp_compute_driven)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void pairamp_run_directly(benchmark::State& state) {
  PairampRun run;
  runampcompute(*run.bench);  // writes pairamp.cmd
  time_direct_runs(state, run, "pairamp", "pairamp.cmd", "lyz.fit");
}
BENCHMARK(pairamp_run_directly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Lysozyme's residues 1–30 fixed and 31–55, 56–80 the group, with their exact amplitudes and
// the curve of the three.
struct ClusterfitRun : ToolRunFolder {
  ClusterfitRun() : ToolRunFolder("pelmo-cluster-bench") {
    const auto a = testing::write_fragment("frag1", 1, 30);
    const auto b = testing::write_fragment("frag2", 31, 55);
    const auto c = testing::write_fragment("frag3", 56, 80);
    testing::write_debye_data("part.dat", pelmo::testing::joined(pelmo::testing::joined(a, b), c));
    Scene& s = bench->scene;
    for (const char* name : {"frag1", "frag2", "frag3"}) {
      const std::string file = std::string(name) + ".pdb";
      s.bodyfile[s.nbody + 1] = file;
      int status = 0;
      loadpdb(*bench, file, status);
      s.malmfile[s.nbody] = name;
      s.ingroup[s.nbody] = s.nbody == 1 ? 0 : 1;
    }
    s.iactive = 2;
    s.mdatafile = "part.dat";
    s.mfitfile = "part.fit";
  }
};

void clusterfit_compute_driven(benchmark::State& state) {
  ClusterfitRun run;
  for (auto _ : state) runclusterfitcompute(*run.bench);
}
BENCHMARK(clusterfit_compute_driven)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void clusterfit_run_directly(benchmark::State& state) {
  ClusterfitRun run;
  runclusterfitcompute(*run.bench);  // writes clusterfit.cmd
  time_direct_runs(state, run, cluster_program, cluster_answer_file, "part.fit");
}
BENCHMARK(clusterfit_run_directly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return pelmo::benchmarks::run_window_benchmarks(argc, argv, qw::Size{1280, 1024});
}
