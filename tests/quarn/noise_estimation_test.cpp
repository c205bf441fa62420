// Noise and tolerance estimation: the relative noise of Rosenbrock's function with uniform
// noise of known size, without noise, and of a constant; initial steps, tolerances and the
// small helpers.
#include "quarn/noise_estimation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/format.hpp"
#include "sys/word_parser.hpp"

namespace pelmo::quarn {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// Rosenbrock's function of two variables from (-1.2, 1), or a constant of four variables,
// plus uniform noise in [-amplitude, amplitude] (standard deviation amplitude/√3).
class NoisyProblem : public UserProblem {
 public:
  NoisyProblem(double amplitude, bool constant) : amplitude_(amplitude), constant_(constant) {}
  // The call made while no evaluation is counted doubles as set-up: it sets the dimension, writes
  // the start into x and then goes on to evaluate at that point. Later calls leave x alone. This
  // is how data.xStart gets its start in estimate_noise.
  double userf(DataSet& data, std::span<double> x) override {
    if (data.stat(st::evaluations) == 0) {
      const int n = constant_ ? 4 : 2;
      set_variable_count(data, n);
      for (int i = 0; i < n; ++i) {
        data.iFixer[i] = 1;
        x[i] = 1;
      }
      x[0] = -1.2;
      count_free_variables(data);
      data.stat(st::x_start_defined) = 1;
    }
    // A draw u in [0, 1) becomes amplitude·(2u - 1): with amplitude 1e-4, u = 0.25 gives -5e-5.
    const double noise = amplitude_ * (2 * uniform_(engine_) - 1);
    if (constant_) return 3.0 + noise;
    return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2) + noise;
  }
  void userg(DataSet&, std::span<const double>, double, std::span<double>, int& flag) override {
    flag = 1;
  }

 private:
  double amplitude_;
  bool constant_;
  // The fixed seed makes runs repeatable. A host built inside a loop restarts the same draws,
  // while one shared between passes goes on with the sequence.
  std::mt19937_64 engine_{20261219};
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};

struct Estimate {
  int ierr = -1;
  double frlerr = 0;
  double f = 0;
  std::string screen;
};

// The order matters: e4fun1 runs first because its set-up supplies the dimension and start, and
// its value is the F that e4err1 takes for the same point. The message level is set between the
// two, so it governs e4err1's output but not the set-up's. The noise comes back through
// data.FrlErr.
Estimate estimate_noise(DataSet& data, UserProblem& host, int level = 0) {
  Objective objective(data, host);
  Estimate result;
  result.screen = testing::console_text_of([&] {
    result.f = objective.e4fun1(data.xStart);
    data.stat(st::message_level) = level;
    e4err1(objective, data.xStart, result.f, result.ierr, "TEST");
  });
  result.frlerr = data.FrlErr;
  return result;
}

DataSet user_data() {
  DataSet data;
  start_state(data);
  data.MODEE4 = automatic_mode;
  data.stat(st::problem) = user_problem_code;
  return data;
}

TEST(NoiseEstimation, NoiseOfKnownSizeIsFoundWithinAFactorFour) {
  for (const double amplitude : {1e-4, 1e-6, 1e-8, 1e-10}) {
    NoisyProblem host(amplitude, false);
    DataSet data = user_data();
    const Estimate e = estimate_noise(data, host);
    // For amplitude 1e-4, F at the start is about 19.36 + 4.84 = 24.2, so the relative deviation
    // is 5.77e-5 / 25.2 = 2.3e-6 and estimates from 5.7e-7 to 9.2e-6 pass.
    const double relative_sigma = amplitude / std::sqrt(3.0) / (std::abs(e.f) + 1);
    EXPECT_EQ(e.ierr, 0) << amplitude;
    EXPECT_GT(e.frlerr, relative_sigma / 4) << amplitude;
    EXPECT_LT(e.frlerr, relative_sigma * 4) << amplitude;
    EXPECT_EQ(data.stat(st::noise_defined), 1);
    EXPECT_EQ(data.stat(st::x_step_defined), 1);  // initial steps from the same table
    EXPECT_EQ(data.xStart[0], -1.2);               // the point is left as it was
    EXPECT_EQ(data.xStart[1], 1.0);
  }
}

TEST(NoiseEstimation, SmoothFunctionGivesAtLeastThePrecision) {
  NoisyProblem host(0, false);
  DataSet data = user_data();
  const Estimate e = estimate_noise(data, host);
  EXPECT_EQ(e.ierr, 0);
  EXPECT_GE(e.frlerr, eps);
  EXPECT_LT(e.frlerr, 1e-12);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(data.xStep[i], 0.0001 * (std::abs(data.xStart[i]) + 1));
    EXPECT_LT(data.xStep[i], 10 * (std::abs(data.xStart[i]) + 1));
  }
}

TEST(NoiseEstimation, ConstantGivesTheFallback) {
  // Without noise the constant returns exactly 3 at every point, so all differences vanish and no
  // argument step can be accepted.
  NoisyProblem host(0, true);
  DataSet data = user_data();
  const Estimate e = estimate_noise(data, host, 1);
  EXPECT_EQ(e.ierr, estimate_fallback);
  EXPECT_DOUBLE_EQ(e.frlerr, std::sqrt(4.0) * eps);  // √nVar·ε·(|F| + 1) relative to |F| + 1
  EXPECT_NE(e.screen.find(" E4ERR1 -E- NO ACCEPTABLE ARGUMENT STEP FOUND\n"
                          "            after  30 allowed function evaluations.\n"),
            std::string::npos);
  EXPECT_NE(e.screen.find(" E4ERR1 -W- Zero norm of 2-th column of differences table.\n"),
            std::string::npos);
  EXPECT_NE(e.screen.find("            ERROR ESTIMATING WAS FAILED TO FOUND.\n"),
            std::string::npos);
  EXPECT_NE(e.screen.find("            Finite-difference table is as follows:\n"),
            std::string::npos);
}

// The difference table of a noisy function holds negative entries; each fills its E9.2
// field with the sign, and every table line still reads as one number per ten columns.
TEST(NoiseEstimation, DifferenceTableEntriesStayApart) {
  NoisyProblem host(1e-4, false);
  DataSet data = user_data();
  const Estimate e = estimate_noise(data, host, 4);
  const std::string title = "            Finite-difference table is as follows:\n";
  const std::size_t at = e.screen.find(title);
  ASSERT_NE(at, std::string::npos) << e.screen;
  std::istringstream table(e.screen.substr(at + title.size()));
  int lines = 0, entries = 0, negative = 0;
  // The table ends at the next message line, the first with a letter other than E.
  for (std::string line; std::getline(table, line) &&
                         line.find_first_of("ABCDFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                             std::string::npos;) {
    ASSERT_EQ(line.size() % 10, 0u) << line;
    const int fields = static_cast<int>(line.size() / 10);
    std::vector<double> v(fields);
    std::vector<FormatTarget> targets;
    for (double& value : v) targets.emplace_back(&value);
    // The line is read twice, freely as separate numbers and by ten-column slices. Were two
    // entries to touch, as in -0.12E-03-0.45E-03, the free reading and the word count would no
    // longer match the number of fields.
    ASSERT_EQ(read_list_directed(line, std::span<const FormatTarget>(targets)), io_success) << line;
    EXPECT_EQ(nwords(line), fields) << line;
    for (int k = 0; k < fields; ++k) {
      EXPECT_EQ(v[k], std::stod(line.substr(10 * k, 10))) << line;
      negative += v[k] < 0;
    }
    ++lines;
    entries += fields;
  }
  // Without these counts the loop would pass on an empty or truncated table, and without a
  // negative entry the sign case would go untested.
  EXPECT_GE(lines, 14);
  EXPECT_GT(entries, 14);
  EXPECT_GT(negative, 0) << e.screen;
}

TEST(NoiseEstimation, DefinedStepsAreKeptAndIncompleteDataRefused) {
  NoisyProblem host(1e-6, false);
  DataSet data = user_data();
  data.xStep[0] = 0.3;
  data.xStep[1] = 0.7;
  // With this flag set the two steps count as given, so the estimate must succeed without
  // replacing them.
  data.stat(st::x_step_defined) = 1;
  const Estimate e = estimate_noise(data, host);
  EXPECT_EQ(e.ierr, 0);
  EXPECT_EQ(data.xStep[0], 0.3);
  EXPECT_EQ(data.xStep[1], 0.7);

  DataSet empty = user_data();
  // No e4fun1 call precedes e4err1 here, so the set-up has supplied neither dimension nor start.
  Objective objective(empty, host);
  double f = 0;
  int ierr = 0;
  const std::string screen =
      testing::console_text_of([&] { e4err1(objective, empty.xStart, f, ierr, "TEST"); });
  EXPECT_EQ(ierr, data_set_incomplete);
  EXPECT_EQ(screen, " E4ERR1 -E- WRONG INPUT DATA\n");
}

TEST(NoiseEstimation, TolerancesFromTheNoiseAndTheirMultiplier) {
  // The host outlives both passes, so the second one draws different noise; the expectations are
  // therefore computed from the FrlErr and F of the same pass.
  NoisyProblem host(1e-6, false);
  for (const bool multiplied : {false, true}) {
    DataSet data = user_data();
    data.stat(st::tolerance_multiplier) = multiplied ? 1 : 0;
    data.tolScl = 1;
    Objective objective(data, host);
    Vector tolX{};
    double f = 0, tolF = 0;
    int ierr = -1;
    testing::console_text_of([&] {
      f = objective.e4fun1(data.xStart);
      data.stat(st::message_level) = 0;
      e4tol1(objective, data.xStart, f, tolX, tolF, ierr, "TEST");
    });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(data.rFTol, data.FrlErr);
    EXPECT_DOUBLE_EQ(data.rXTol[0], std::sqrt(data.FrlErr + eps));
    const double factor = multiplied ? 2 : 1;
    EXPECT_DOUBLE_EQ(tolF, (std::abs(f) + 1) * data.rFTol * factor);
    // 2.2 and 2.0 are |x| + 1 at the start (-1.2, 1), the same form as |F| + 1 for tolF.
    EXPECT_DOUBLE_EQ(tolX[0], 2.2 * data.rXTol[0] * factor);
    EXPECT_DOUBLE_EQ(tolX[1], 2.0 * data.rXTol[1] * factor);
  }
}

TEST(NoiseEstimation, RelativeDifferenceAndTrianglePositions) {
  double r = -1;
  e4relerr(1, 1, r);
  EXPECT_EQ(r, 0.0);
  // The first argument is the divisor: |2 - 1| / 1 is 1, where dividing by the second would give
  // 0.5.
  e4relerr(1, 2, r);
  EXPECT_EQ(r, 1.0);
  e4relerr(0, 1, r);
  EXPECT_GT(r, 1e300);  // a zero divisor gives the largest number
  // The columns of the triangle follow one another, each shorter by one: column 1 takes 1 to 14,
  // column 2 takes 15 to 27, column 3 starts at 28. So (13, 2) is 14 + 13 = 27, the last of its
  // column.
  EXPECT_EQ(e4quad(1, 1, 14), 1);
  EXPECT_EQ(e4quad(1, 2, 14), 15);
  EXPECT_EQ(e4quad(1, 3, 14), 28);
  EXPECT_EQ(e4quad(13, 2, 14), 27);
  double b[6];
  e4copy6(1, 2, 3, 4, 5, 6, b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(b[5], 6.0);
}

}  // namespace
}  // namespace pelmo::quarn
