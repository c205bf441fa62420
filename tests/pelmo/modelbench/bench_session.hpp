// Runs a piece of the model bench in-process in a window-layer session on the offscreen
// platform: the three-dimensional window open on unit 12 at a given size, the scene at its
// start values with a frame of the given size, and the bench handed to the test's body; the
// trace holds the draw log, and qw::pixel reads the window back while the body runs.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "../../qwin/window_session.hpp"  // for run_session, SessionRun
#include "bench.hpp"
#include "drawing.hpp"
#include "scene.hpp"
#include "sys/window_services.hpp"

namespace pelmo::modelbench::testing {

struct BenchWindow {
  int width = 600;   // the three-dimensional window, pixels
  int height = 450;
  int frame_width = 800;  // the frame, which gives the view its aspect
  int frame_height = 600;
};

// The bench at its start values on an open model window (black background, view ±1 Å).
inline pelmo::testing::SessionRun bench_session(const std::string& script,
                                                const std::function<void(Bench&)>& body,
                                                BenchWindow window = {}) {
  return pelmo::testing::run_session(script, [&] {
    WindowServices& services = *window_services();
    Bench bench(services);
    set_start_values(bench.scene);
    bench.scene.framew = static_cast<std::int16_t>(window.frame_width);
    bench.scene.frameh = static_cast<std::int16_t>(window.frame_height);
    const PixelSize size =
        services.open_graphics_window(model_unit, " 3D-GRAPHICS ", window.width, window.height, 0, 0);
    bench.graphics.attach(size);
    initdraw(bench.scene, bench.graphics, 1.0f);
    body(bench);
  });
}

// The trace lines of unit 12 that start with "draw 12 " and the kind.
inline std::vector<std::string> draws(const pelmo::testing::SessionRun& run,
                                      const std::string& kind) {
  return run.lines("draw 12 " + kind);
}

}  // namespace pelmo::modelbench::testing
