// The direct-search minimisers on the test problems from their set-up starts, their edge cases
// and the tables and termination lines of one run of each.
#include "quarn/direct_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "quarn/random_numbers.hpp"
#include "test_hosts.hpp"

namespace pelmo::quarn {
namespace {

using namespace testing_hosts;

// The annealing's uniform numbers start afresh from its seeds: a draw from other seeds makes
// the generator initialise again on the next draw from 1802, 9373.
void restart_annealing_numbers() { e4ranmar(1, 1); }

// Holds everything one run of a minimiser needs, so a second minimise() on the same object goes on
// from the data and simplex state the first one left. Both constructors make the first e4fun1
// call, which sets up the problem and gives fStart. The member order counts: data, none and
// squares must be built before objective, whose constructor takes them.
struct DirectRun {
  DataSet data;
  NoUserProblem none;
  FunctionProblem squares{[](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; },
                          {1.0, 2.0}};
  Objective objective;
  SimplexState state;
  int iFlag = -1, evaluations_before = 0, limit = 0;
  std::string screen;

  // A built-in test problem from its set-up start (answers for its questions).
  DirectRun(int problem, const std::string& answers) : objective(data, none) {
    // This has to come before the problem number is stored, because start_state clears the status
    // elements. It also sets the interactive mode, in which the set-up questions take their
    // answers; automatic mode follows only after them.
    start_state(data);
    data.stat(st::problem) = problem;
    const auto setup =
        testing::run_with_answers(answers, [&] { data.fStart = objective.e4fun1(data.xStart); });
    EXPECT_EQ(setup.status, 0) << setup.screen;
    data.MODEE4 = automatic_mode;
  }
  // x1² + x2² from (1, 2).
  DirectRun() : objective(data, squares) {
    start_state(data);
    data.stat(st::problem) = user_problem_code;
    data.MODEE4 = automatic_mode;
    testing::console_text_of([&] { data.fStart = objective.e4fun1(data.xStart); });
  }
  void minimise(int method, int level = 0) {
    data.stat(st::method) = method;
    data.stat(st::message_level) = level;
    evaluations_before = data.stat(st::evaluations);
    // The evaluation counter runs on across calls, so limit is an absolute count: with 30
    // evaluations spent and a budget of 400 it is 430.
    limit = evaluations_before + data.stat(st::max_evaluations);
    // The generator keeps its state between runs in the same program; without the restart the
    // annealing's printed table would depend on which tests ran before.
    if (method == 18) restart_annealing_numbers();
    screen = testing::console_text_of([&] {
      if (method == 14) e4cdm1(objective, iFlag);
      if (method == 15) e04dsmnm(objective, state, iFlag);
      if (method == 18) e04dsmsa(objective, state, iFlag);
    });
  }
  // Each routine's own sign of having converged: coordinate descent stopped before its cycle
  // limit, the simplex minimisers before their evaluation limits.
  bool converged(int method) const {
    // The iterations element counts searches along single coordinates, while max_iterations counts
    // whole cycles, hence the product. Problem 5 with three free variables and 60 cycles has a
    // limit of 180, and its run ending after 6 searches counts as converged.
    if (method == 14)
      return data.stat(st::iterations) < data.stat(st::max_iterations) * data.stat(st::free_variables);
    if (method == 15) return data.stat(st::evaluations) < limit;
    return data.stat(st::evaluations) < data.stat(st::annealing_evaluation_limit);
  }
  int spent() const { return data.stat(st::evaluations) - evaluations_before; }
};

// Evaluations of scipy.optimize's Nelder-Mead (1.10.1, same starts), measured while drafting.
struct Reference {
  int problem;
  std::string answers;
  std::vector<double> minimum;  // empty: the minimiser is not unique
  double minimum_value, x_tolerance;
  int scipy_nelder_mead;
};

const Reference references[] = {
    {1, "\n\n\n\n", {1, 1}, 0, 1e-3, 219},
    // Powell's singular function: F ~ |x|⁴ near 0, so F <= 1e-8 leaves x near 1e-2.
    {2, "\n\n", {0, 0, 0, 0}, 0, 1e-2, 956},
    {3, "\n", {1, 1, 1, 1}, 0, 1e-3, 896},
    {5, "\n", {1, 0, 0}, 0, 1e-3, 350},
    {9, "\n\n", {1, 0.97998438970395}, 0, 1e-3, 297},  // x2 = sin(√π)
    {10, "\n", {8.16497}, -6.08866, 1e-4, 76},          // √(200/3), the local minimum
    {11, "\n", {}, 0, 0, 1158},
    {12, "5\n\n", {1, 1, 1, 1, 1}, 0, 1e-3, 1025},
};

TEST(DirectSearch, ConvergedRunsAreAtTheMinimum) {
  int converged_runs = 0;
  for (const Reference& ref : references) {
    for (int method : {14, 15, 18}) {
      DirectRun r(ref.problem, ref.answers);
      if (method == 18) {
        r.data.temper = 1e-2;
        r.data.Tsced = 0.5;
        r.data.stat(65) = 1;
      }
      r.minimise(method);
      EXPECT_EQ(r.data.stat(st::method_executed), method);
      // This comes before the convergence check, so the simplex methods must return 0 also when
      // they stop on their evaluation limit.
      if (method != 14) {
        EXPECT_EQ(r.iFlag, 0);
      }
      // Coordinate descent has no family among scipy's methods; its counts stay below five
      // times Nelder-Mead's too, also where it ends on its cycle limit.
      EXPECT_LE(r.spent(), 5 * ref.scipy_nelder_mead) << ref.problem << " method " << method;
      if (!r.converged(method)) continue;
      ++converged_runs;
      // The first check is tight but only from above; the second bounds the value from below as
      // well. Its wider 1e-5 leaves room for rounded references: -6.08866 has five decimals, so
      // the true minimum can lie up to 5e-6 lower.
      EXPECT_LE(r.data.fEnd, ref.minimum_value + 1e-8) << ref.problem << " method " << method;
      EXPECT_NEAR(r.data.fEnd, ref.minimum_value, 1e-5) << ref.problem << " method " << method;
      // For problem 11 the list is empty, so the loop checks nothing and the function value alone
      // decides.
      for (std::size_t i = 0; i < ref.minimum.size(); ++i)
        EXPECT_NEAR(r.data.xEnd[i], ref.minimum[i], ref.x_tolerance)
            << ref.problem << " method " << method << " x" << i + 1;
    }
  }
  // Unconverged runs skip the accuracy checks above, so without this floor a minimiser that never
  // converged could pass. Eight problems with three methods make 24 runs, of which up to six may
  // end on a limit.
  EXPECT_GE(converged_runs, 18);
}

TEST(DirectSearch, ClosedCoordinate) {
  DirectRun r(5, "\n");
  r.data.iFixer[2] = 0;
  // The number of free variables is a stored status element, so it must be renewed after iFixer
  // changes; here it falls from 3 to 2.
  count_free_variables(r.data);
  // Coordinates are numbered from 1 here but from 0 in iFixer, so 3 names the variable fixed
  // through iFixer[2].
  r.data.stat(st::search_coordinate) = 3;
  r.minimise(14, 1);
  EXPECT_EQ(r.iFlag, cdm_coordinate_closed);
  EXPECT_EQ(r.data.deltaF, r.data.fStart);
  EXPECT_EQ(r.screen, " E4CDM1 ---   3-th coordinate is closed to search.\n");
  // The problem has three variables, so 4 names none of them and gives a different flag from that
  // of a fixed one.
  r.data.stat(st::search_coordinate) = 4;
  r.minimise(14);
  EXPECT_EQ(r.iFlag, cdm_coordinate_beyond);
}

TEST(DirectSearch, SingleCoordinateSearchesOnce) {
  DirectRun r;
  r.data.stat(st::search_coordinate) = 2;
  r.minimise(14, 0);
  EXPECT_EQ(r.data.stat(st::max_iterations), 1);
  EXPECT_EQ(r.data.stat(st::iterations), 1);
  // Compared exactly, since a coordinate outside the search must not move at all; x2 is found only
  // to the accuracy of the search.
  EXPECT_EQ(r.data.xStart[0], 1.0);
  EXPECT_NEAR(r.data.xStart[1], 0.0, 1e-6);
  EXPECT_NEAR(r.data.deltaF, 4.0, 1e-10);  // from 1 + 4 to 1
}

TEST(DirectSearch, RegularStartSimplexSkipsTheFixedVariable) {
  DataSet d;
  start_state(d);
  set_variable_count(d, 3);
  d.iFixer[0] = 0;
  d.iFixer[1] = d.iFixer[2] = 1;
  d.xStart[0] = 5, d.xStart[1] = 1, d.xStart[2] = 2;
  d.xStep[1] = 0.1, d.xStep[2] = 0.3;
  double a = 0, step1 = 0, step2 = 0;
  build_start_simplex(d, a, step1, step2);
  // The edge is the mean step of the free variables only: (0.1 + 0.3)/2 = 0.2. Dividing by all
  // three variables would give 0.133.
  EXPECT_DOUBLE_EQ(a, 0.2);
  auto vertex = [&](int k) {
    // Vertices are columns of Hesse with a fixed stride of 128, whatever the number of variables.
    // The second coordinate of vertex 2 is therefore element 1 + 256 = 257.
    return std::vector<double>{d.Hesse[0 + 128 * k], d.Hesse[1 + 128 * k], d.Hesse[2 + 128 * k]};
  };
  EXPECT_EQ(vertex(0), (std::vector<double>{5, 1, 2}));
  EXPECT_NE(vertex(1), vertex(2));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(vertex(k)[0], 5.0);
  // A regular simplex: every edge has the length a.
  auto distance = [&](int j, int k) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += std::pow(vertex(j)[i] - vertex(k)[i], 2);
    return std::sqrt(sum);
  };
  // With a = 0.2 the two offsets are about 0.193185 and 0.051764. Their squares add up to 0.04,
  // which gives the edges from vertex 0; the edge between vertices 1 and 2 is (0.193185 -
  // 0.051764)√2 = 0.2.
  EXPECT_NEAR(distance(0, 1), a, 1e-15);
  EXPECT_NEAR(distance(0, 2), a, 1e-15);
  EXPECT_NEAR(distance(1, 2), a, 1e-15);
}

// The text of the screen from the first occurrence of the marker on.
std::string from(const std::string& screen, const std::string& marker) {
  const std::size_t at = screen.find(marker);
  // An absent marker gives an empty text, so the comparison fails with a readable difference;
  // substr at npos would throw instead.
  return at == std::string::npos ? std::string() : screen.substr(at);
}

TEST(DirectSearch, NelderMeadOnSquares) {
  DirectRun r;
  r.minimise(15, 1);
  EXPECT_EQ(r.iFlag, 0);
  EXPECT_LT(std::abs(r.data.xEnd[0]) + std::abs(r.data.xEnd[1]), 1e-7);
  EXPECT_LT(r.data.fEnd, 1e-15);
  // The end point is written back as the start point, so a next method goes on from it.
  EXPECT_EQ(r.data.xStart[0], r.data.xEnd[0]);
  EXPECT_EQ(r.data.fStart, r.data.fEnd);
  EXPECT_EQ(r.data.stat(st::iterations), 62);
  // a = mean xStep = (1.230892 + 1.846338)/2, s = a/(2√2), step1 = (1 + √3)s, step2 = (√3 - 1)s.
  const std::string start =
            "\n\n E04DSM --- information at the start of the search:\n"
            "\n"
            " step --------------------  1.538615E+00\n"
            " step1 -------------------  1.486188E+00\n"
            " step2 -------------------  3.982229E-01\n"
            " starting function value -  5.000000E+00\n"
            "  initial vertex coordinates:\n"
            "  1.000000E+00  2.486188E+00  1.398223E+00\n"
            "\n"
            "  2.000000E+00  2.398223E+00  3.486188E+00\n"
            "\n"
            "  vertex function values:\n"
            "  5.000000E+00  1.193260E+01  1.410853E+01\n"
            "\n"
            " ----------------------------------------------------------------------\n"
            " E04DSMNM --- |# succ. | NFE rem.|      f      |  deltaf  |\n"
            "              |       0|      325| 5.00000E+00 | 0.000E+00|\n"
            " E04DSMNM --- |# succ. | NFE rem.|      f      |  deltaf  |\n"
            "              |       1|      324| 5.00000E+00 | 0.000E+00|\n"
            "              |       2|      322| 2.99413E-01 |-4.701E+00|\n"
            "              |       3|      321| 2.99413E-01 | 0.000E+00|\n"
            "              |       4|      319| 2.99413E-01 | 0.000E+00|\n"
            "              |       5|      317| 2.72466E-01 |-2.695E-02|\n"
            "              |       6|      315| 2.13992E-01 |-5.847E-02|\n"
            "              |       7|      313| 4.87963E-03 |-2.091E-01|\n"
            "              |       8|      311| 4.87963E-03 | 0.000E+00|\n"
            "              |       9|      309| 4.87963E-03 | 0.000E+00|\n"
            " E04DSMNM --- |# succ. | NFE rem.|      f      |  deltaf  |\n"
            "              |      10|      307| 4.87963E-03 | 0.000E+00|\n";
  // Cut to the expected length, since the last rows are compared separately below. The vertex
  // table has one row for each variable: its second column is (2.486188, 2.398223), and 6.18113 +
  // 5.75147 gives the 11.9326 printed under it.
  EXPECT_EQ(from(r.screen, "\n\n E04DSM").substr(0, start.size()), start);
  // This comparison runs to the end of the screen, so extra output after the closing lines fails
  // it too. The deltaf column is the new value less the previous one: 1.52921E-16 - 2.24960E-16 =
  // -7.204E-17.
  EXPECT_EQ(from(r.screen, "              |      60|"),
            "              |      60|      212| 2.67290E-16 |-4.766E-16|\n"
            "              |      61|      210| 2.24960E-16 |-4.233E-17|\n"
            "              |      62|      208| 1.52921E-16 |-7.204E-17|\n"
            "\n"
            " E04DSMNM --- search stopped. the reason:\n"
            "              all convergence criteria have been satisfied.\n"
            " return to monitor program after      62 successes\n"
            " total number of function evaluations =     133.\n");
}

TEST(DirectSearch, NelderMeadOutOfEvaluations) {
  DirectRun r;
  r.data.stat(st::max_evaluations) = 20;
  r.minimise(15, 1);
  // The limit is not a hard cap: the run ends with the counter already past it.
  EXPECT_GT(r.data.stat(st::evaluations), r.limit);
  EXPECT_NE(r.screen.find("              exceeded number of function evaluations.\n"),
            std::string::npos);
  EXPECT_LE(r.data.fEnd, 5.0);
}

TEST(DirectSearch, ContinueReusesTheSimplex) {
  DirectRun once;
  once.minimise(15);
  DirectRun twice;
  twice.data.stat(st::max_evaluations) = 40;
  twice.minimise(15);
  const double halfway = twice.data.fEnd;
  twice.data.stat(st::max_evaluations) = 400;
  twice.data.stat(5) = 1;  // CONTINUE with the method executed
  twice.minimise(15);
  EXPECT_LT(twice.data.fEnd, halfway);
  EXPECT_LT(twice.data.fEnd, 1e-15);
  // No second start simplex: the evaluations of both parts add up to those of one run.
  EXPECT_EQ(twice.data.stat(st::evaluations), once.data.stat(st::evaluations));
}

TEST(DirectSearch, AnnealingTemperatureStepsOfOneEvaluation) {
  DirectRun r;
  r.data.stat(st::max_evaluations) = 50;
  r.data.temper = 1.0;
  r.data.Tsced = 0.9;
  r.data.stat(65) = 1;
  r.minimise(18, 1);
  EXPECT_EQ(r.iFlag, 0);
  EXPECT_EQ(r.data.stat(st::annealing_evaluation_limit), r.limit);
  int steps = 0;
  for (std::size_t at = r.screen.find("* Temperature:"); at != std::string::npos;
       at = r.screen.find("* Temperature:", at + 1))
    ++steps;
  // Each step's budget of one evaluation is spent by its first move; the limit ends the
  // schedule before the fifty steps, and no cooling follows the last step.
  EXPECT_GT(steps, 10);
  EXPECT_LE(steps, 50);
  // The exponent is one less than the number of headings, because the first step runs at the start
  // temperature: the third heading shows 0.9² = 0.81.
  EXPECT_NEAR(r.data.temper, std::pow(0.9, steps - 1), 1e-15);
  EXPECT_GE(r.data.stat(st::evaluations), r.limit);
  EXPECT_EQ(r.data.xStart[0], r.data.xEnd[0]);
  EXPECT_LE(r.data.fEnd, 5.0);  // the best point ever seen
  const std::string first_steps =
            " E04DSMSA --- * Temperature:  1.00E+00\n"
            " E04DSMSA --- |# iters |# F rem. |      F      |change in F|\n"
            "              |       1|       35| 7.15080E+00 | 2.151E+00 |\n"
            "              |       2|       33| 5.54924E+00 |-1.602E+00 |\n"
            " E04DSMSA --- * Temperature:  9.00E-01\n"
            "              |       3|       33| 5.53785E+00 | 5.378E-01 |\n"
            "              |       4|       31| 2.33708E+00 |-3.201E+00 |\n"
            " E04DSMSA --- * Temperature:  8.10E-01\n";
  // Within a step the change is taken from the row above, as in 5.54924 - 7.15080 = -1.602. Row 3
  // opens a new temperature and does not follow on from row 2: its 5.53785 with a change of 0.5378
  // is measured from 5.0.
  EXPECT_EQ(from(r.screen, " E04DSMSA --- * Temperature:").substr(0, first_steps.size()), first_steps);
  // 0.9⁵ = 0.59049, so this is the sixth step. The five steps before it fill ten rows, and the
  // column heading is repeated before row 11.
  EXPECT_NE(r.screen.find(" E04DSMSA --- * Temperature:  5.90E-01\n"
                          " E04DSMSA --- |# iters |# F rem. |      F      |change in F|\n"
                          "              |      11|"),
            std::string::npos);
}

TEST(DirectSearch, CoordinateDescentCyclesAndResults) {
  DirectRun r(5, "\n");
  r.minimise(14, 1);
  EXPECT_EQ(r.iFlag, 0);
  EXPECT_EQ(r.data.stat(st::iterations), 6);  // two cycles of three searches
  EXPECT_NEAR(r.data.deltaF, 2500, 1e-9);      // from f(-1, 0, 0) to the minimum 0
  // The first cycle reaches the minimum and the second finds no change, which ends the run. The
  // final lines give totals from the start, not the last cycle's zeros: x1 moved from -1 to 1, a
  // norm of 2.
  EXPECT_EQ(from(r.screen, " E4CDM1"),
            " E4CDM1 --- Results for      1 iteration (remained     59):\n"
            "            Function value at the minimum =  0.000000E+00\n"
            "            Change in the function value  =  2.500000E+03\n"
            "            Norm of the argument change   =  2.000000E+00\n"
            " E4CDM1 --- Results for      2 iteration (remained     58):\n"
            "            Function value at the minimum =  0.000000E+00\n"
            "            Change in the function value  =  0.000000E+00\n"
            "            Norm of the argument change   =  0.000000E+00\n"
            "\n"
            " E4CDM1 --- FINAL RESULTS:\n"
            "            Function value at the minimum =  0.000000E+00\n"
            "            Change in the function value  =  2.500000E+03\n"
            "            Norm of the argument change   =  2.000000E+00\n");
}

}  // namespace
}  // namespace pelmo::quarn
