// The main routine of the benchmarks that draw on the window layer: the offscreen platform with
// a private runtime directory, a layer session on a screen of the given size, and the
// registered benchmarks run on the layer's program thread with the suite's window services
// installed, as a window program's drawing runs.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>

#include "bench_folder.hpp"
#include "qw/layer.hpp"
#include "suite/window_program.hpp"

namespace pelmo::benchmarks {

// Runs the benchmarks; `before` runs first on the program thread (a program's start-up).
inline int run_window_benchmarks(int argc, char** argv, qw::Size screen,
                                 const std::function<void()>& before = {}) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const BenchFolder runtime("pelmo-qw-bench");  // mkdtemp's folder is the owner's alone
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  QApplication application(argc, argv);
  qw::Options options;
  options.screen = screen;
  const int status = qw::run(options, [&] {
    return pelmo::run_window_body(true, [&] {
      if (before) before();
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      return 0;
    });
  });
  return status;
}

}  // namespace pelmo::benchmarks
