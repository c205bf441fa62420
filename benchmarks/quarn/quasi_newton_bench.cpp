// The optimisation package's own cost: one BFGS update of Hesse with its eigen-decomposition at
// 128 free variables, and a whole BFGS run on 2-variable Rosenbrock beside the objective alone
// (the difference over the evaluations is the package's time per evaluation).
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "quarn/gradient_minimiser.hpp"
#include "quarn/hessian_updates.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::quarn;

class NoUserProblem : public UserProblem {
 public:
  double userf(DataSet&, std::span<double>) override { return 0; }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    flag = 1;
  }
};

void BM_BfgsUpdateWithEigenDecomposition128(benchmark::State& state) {
  constexpr int n = max_variables;
  DataSet data;
  start_state(data);
  data.stat(st::message_level) = 0;
  data.stat(st::method) = 7;
  set_variable_count(data, n);
  for (int i = 0; i < n; ++i) data.iFixer[i] = 1;
  count_free_variables(data);
  for (auto _ : state) {
    state.PauseTiming();
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        data.Hesse[i + j * max_variables] = (i == j ? 2.0 + i * 0.01 : 0.0) + 0.001 * std::cos(i + j);
    for (int i = 0; i < n; ++i) {
      data.deltaX[i] = 0.01 * std::sin(i + 1.0);
      data.deltaG[i] = 0.02 * std::sin(i + 1.0) + 0.001 * std::cos(3.0 * i);
    }
    double sy = 0;
    for (int i = 0; i < n; ++i) sy += data.deltaX[i] * data.deltaG[i];
    state.ResumeTiming();
    int error = 0;
    e4hes1(data, sy, error);
    benchmark::DoNotOptimize(error);
  }
}
BENCHMARK(BM_BfgsUpdateWithEigenDecomposition128)->Unit(benchmark::kMillisecond);

// A BFGS run of Rosenbrock from its start; the counter gives the evaluations of one run.
void BM_BfgsRunRosenbrock(benchmark::State& state) {
  int evaluations = 0;
  for (auto _ : state) {
    DataSet data;
    NoUserProblem host;
    Objective objective(data, host);
    start_state(data);
    data.MODEE4 = automatic_mode;
    data.stat(st::problem) = 1;
    std::istringstream in("\n\n");
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    data.fStart = objective.e4fun1(data.xStart);
    data.stat(st::message_level) = 0;
    data.stat(st::method) = 7;
    GradientMinimiserState run_state;
    int iFlag = 0;
    e4fom1(objective, run_state, iFlag);
    evaluations = data.stat(st::evaluations);
  }
  state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_BfgsRunRosenbrock)->Unit(benchmark::kMicrosecond);

// The objective alone at Rosenbrock's start.
void BM_RosenbrockValue(benchmark::State& state) {
  ProblemState problem;
  double x[2] = {-1.2, 1.0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(test_function_value(1, x, 2, problem));
    x[0] += 1e-12;
  }
}
BENCHMARK(BM_RosenbrockValue);

}  // namespace
