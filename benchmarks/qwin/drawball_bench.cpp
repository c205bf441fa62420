// drawball into a graphics window of 1024 by 768 pixels on the window layer (offscreen): 3000
// beads of the full 899-pixel pattern per iteration, the load of a bead model redrawn while it
// is built. The benchmarks run on the layer's program thread, as a window program's drawing
// does.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "plot/plot.hpp"
#include "qw/layer.hpp"
#include "suite/window_program.hpp"
#include "sys/program_frame.hpp"

namespace {

void drawball_3000(benchmark::State& state) {
  pelmo::opengr("FULL", "");
  pelmo::reglim(0, 0, 1, 1, -2, 0, 1024, 0, 768);
  for (auto _ : state) {
    for (int i = 0; i < 3000; ++i) {
      // A radius of 40 pixels: the pattern is cut at 899 pixels.
      pelmo::drawball(40 + (i * 37) % 944, 40 + (i * 53) % 688, 40.0, 1 + i % 9);
    }
  }
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(drawball_3000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const auto runtime = std::filesystem::temp_directory_path() /
                       ("pelmo-qw-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QApplication application(argc, argv);
  qw::Options options;
  options.screen = qw::Size{1078, 809};  // a frame of 1024 by 768 after the 95 % rule
  const int status = qw::run(options, [&] {
    return pelmo::run_window_body(true, [&] {
      pelmo::stapro();
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      return 0;
    });
  });
  std::filesystem::remove_all(runtime);
  return status;
}
