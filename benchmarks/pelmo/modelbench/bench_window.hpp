// The model bench's benchmarks share its three-dimensional window at its first zoom size on
// a 1280 × 1024 screen (844 × 675 pixels of a 1181 × 945 frame), on the layer's program thread.
#pragma once

#include <memory>

#include "bench.hpp"
#include "sys/window_services.hpp"

namespace pelmo::modelbench::benchmarks {

inline constexpr int window_width = 844, window_height = 675;
inline constexpr int frame_width = 1181, frame_height = 945;

// A bench at its start values with an empty body table, its window open, the view ±1 Å.
inline std::unique_ptr<Bench> open_bench() {
  WindowServices& services = *window_services();
  auto bench = std::make_unique<Bench>(services);
  set_start_values(bench->scene);
  clearbodies(bench->scene);
  bench->scene.framew = frame_width;
  bench->scene.frameh = frame_height;
  bench->graphics.attach(services.open_graphics_window(model_unit, " - GRAPH - ", window_width,
                                                       window_height, 0, 0));
  initdraw(bench->scene, bench->graphics, 1.0f);
  return bench;
}

}  // namespace pelmo::modelbench::benchmarks
