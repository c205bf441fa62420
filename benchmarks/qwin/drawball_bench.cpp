// drawball into a graphics window of 1024 by 768 pixels on the window layer (offscreen): 3000
// beads of the full 899-pixel pattern per iteration, the load of a bead model redrawn while it
// is built. The benchmarks run on the layer's program thread, as a window program's drawing
// does.
#include <benchmark/benchmark.h>

#include "../support/window_benchmarks.hpp"
#include "plot/plot.hpp"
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
  // A frame of 1024 by 768 after the 95 % rule.
  return pelmo::benchmarks::run_window_benchmarks(argc, argv, qw::Size{1078, 809},
                                                   [] { pelmo::stapro(); });
}
