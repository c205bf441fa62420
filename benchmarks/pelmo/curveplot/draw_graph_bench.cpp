// One drawing of the plotter into the recording canvas at its limits: 25 files of 5001
// points (one curve each, 50 columns in all) in log Y against log X. Aim: under 30 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "curve_drawing.hpp"

namespace {

using namespace pelmo::curveplot;

// 25 files of a Guinier-like curve on s from 0.001 to 0.5, each scaled apart.
CurveStore full_store() {
  CurveStore store;
  for (int file = 0; file < max_files; ++file) {
    FileSlot slot;
    slot.file = "curve" + std::to_string(file + 1) + ".dat";
    store.slots.push_back(slot);
    store.first_column.push_back(store.n_curve_columns + 1);
    store.n_columns.push_back(2);
    store.n_points.push_back(max_rows);
    store.file_titles.push_back("Curve " + std::to_string(file + 1));
    store.file_names.push_back(slot.file);
    const int x = ++store.n_curve_columns, y = ++store.n_curve_columns;
    for (int k = 1; k <= max_rows; ++k) {
      const double s = 0.001 + 0.499 * (k - 1) / (max_rows - 1);
      store.at(k, x) = s;
      store.at(k, y) = (file + 1) * std::exp(-s * s * 400.0 / 3.0) + 1e-4;
    }
  }
  return store;
}

void BM_DrawGraphLogLog25Files(benchmark::State& state) {
  const CurveStore store = full_store();
  const PlotAppearance look;
  for (auto _ : state) {
    RecordingCanvas canvas;
    canvas.commands.reserve(std::size_t{max_files} * max_rows + 4096);
    PlotState plot;
    plot.view_mode = 7;
    SelectionRect selection;
    benchmark::DoNotOptimize(draw_graph(canvas, store, plot, selection, look, {0.5, 0.5}));
    benchmark::DoNotOptimize(canvas.commands.data());
  }
}
BENCHMARK(BM_DrawGraphLogLog25Files)->Unit(benchmark::kMillisecond);

}  // namespace
