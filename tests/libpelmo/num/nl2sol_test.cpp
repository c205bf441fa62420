// NL2SOL on classic test problems from their usual starts (known minima from the literature),
// the defaults from the fit-control block, the step-bound correction, silence at output level
// 0, the report's status lines and the long and short layouts on a linear fit whose every
// printed number is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "num/machine_constants.hpp"
#include "num/nl2sol.hpp"
#include "num/nl2sol_linear.hpp"
#include "num/nl2sol_report.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// A residual function of the tests: r(1..n) at x(1..p).
using Residuals = std::function<void(const double* x, double* r)>;

// Sets the control block for a test and restores it afterwards.
struct ControlScope {
  NlControl saved = nl_control();
  ControlScope(int out_level, double step_bound = 1.0) {
    nl_control().outLevel = out_level;
    nl_control().stepBound = step_bound;
  }
  ~ControlScope() { nl_control() = saved; }
};

// One fit with the console captured.
struct Fit {
  int n, p;
  std::vector<double> x;
  std::vector<int> iv;
  std::vector<double> v;
  std::string printed;
  int calls = 0;

  Fit(int n_, int p_, std::vector<double> start)
      : n(n_), p(p_), x(std::move(start)), iv(nl2sol_iv_length(p_)), v(nl2sol_v_length(n_, p_)) {}
  void run(const Residuals& residuals) {
    NlResidualRoutine calcr = [&](int, int, const double* xx, int&, double* r, int*, double*,
                                  NlUserRoutine, const int*) {
      ++calls;
      residuals(xx, r);
    };
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    nl2sno(n, p, x.data(), calcr, iv.data(), v.data());
    printed = out.str();
  }
  int status() const { return iv[nl_iv::status - 1]; }
  double f() const { return v[nl_v::f - 1]; }
  int iterations() const { return iv[nl_iv::niter - 1]; }
};

// Meyer's thermistor data (Meyer 1970; NIST StRD problem MGH10), t = 50, 55, ..., 125.
const double meyer_y[16] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                            8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};

// Osborne's data for a sum of two exponentials (MGH problem 17), t = 0, 10, ..., 320.
const double osborne_y[33] = {0.844, 0.908, 0.932, 0.936, 0.925, 0.908, 0.881, 0.850, 0.818,
                              0.784, 0.751, 0.718, 0.685, 0.658, 0.628, 0.603, 0.580, 0.558,
                              0.538, 0.522, 0.506, 0.490, 0.478, 0.467, 0.457, 0.448, 0.438,
                              0.431, 0.424, 0.420, 0.414, 0.411, 0.406};

TEST(Nl2sol, ClassicProblems) {
  struct Problem {
    const char* name;
    int n;
    std::vector<double> start, minimum;
    double tolerance;  // on each coordinate, relative to max(1, |x|)
    double f;          // half the sum of squares at the minimum
    double f_tolerance;
    int status;
    int max_iterations;  // a guard against a slower iteration, not a target
    Residuals residuals;
  };
  const std::vector<Problem> problems = {
      // Rosenbrock's valley; minimum (1, 1), f = 0 (Moré, Garbow, Hillstrom 1981, problem 1).
      {"rosenbrock", 2, {-1.2, 1}, {1, 1}, 1e-8, 0.0, 1e-20, nl_status::absolute_function, 30,
       [](const double* x, double* r) {
         r[0] = 10 * (x[1] - x[0] * x[0]);
         r[1] = 1 - x[0];
       }},
      // Powell's singular function, minimum 0 at the origin with a singular Jacobian (MGH 13).
      {"powell singular", 4, {3, -1, 0, 1}, {0, 0, 0, 0}, 1e-4, 0.0, 1e-20,
       nl_status::absolute_function, 30,
       [](const double* x, double* r) {
         r[0] = x[0] + 10 * x[1];
         r[1] = std::sqrt(5.0) * (x[2] - x[3]);
         r[2] = (x[1] - 2 * x[2]) * (x[1] - 2 * x[2]);
         r[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
       }},
      // Freudenstein and Roth from the standard start: the local minimum with sum of squares
      // 48.9842... (MGH 2); from (6, 3) the global minimum (5, 4) with f = 0.
      {"freudenstein-roth local", 2, {0.5, -2}, {11.41277900, -0.89680525}, 1e-7,
       0.5 * 48.98425367924, 1e-9, nl_status::relative_function, 30,
       [](const double* x, double* r) {
         r[0] = -13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1];
         r[1] = -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1];
       }},
      {"freudenstein-roth global", 2, {6, 3}, {5, 4}, 1e-9, 0.0, 1e-20,
       nl_status::absolute_function, 30,
       [](const double* x, double* r) {
         r[0] = -13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1];
         r[1] = -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1];
       }},
      // Meyer's exponential y = b1 exp(b2 / (t + b3)) from NIST's second start; certified
      // b = (5.6096364710e-3, 6.1813463463e3, 3.4522363462e2), sum of squares 87.945855171.
      // The path follows a long curved valley: trust-region Gauss-Newton codes need about a
      // hundred iterations here (MINPACK's lmder: 127 residual and 117 Jacobian evaluations).
      {"meyer", 16, {0.02, 4000, 250}, {5.6096364710e-3, 6.1813463463e3, 3.4522363462e2}, 1e-6,
       0.5 * 87.945855171, 1e-7, nl_status::x_and_relative, 150,
       [](const double* x, double* r) {
         for (int i = 0; i < 16; ++i)
           r[i] = x[0] * std::exp(x[1] / (50.0 + 5.0 * i + x[2])) - meyer_y[i];
       }},
      // A better-posed exponential fit, Osborne's sum of two exponentials (MGH 17) from its
      // standard start: sum of squares 5.46489e-5 at (0.3754, 1.9358, -1.4647, 0.01287, 0.02212)
      // (Moré, Garbow, Hillstrom 1981; coordinates to 10 digits from an independent
      // Levenberg-Marquardt run). Unlike Meyer's valley this takes tens of iterations.
      {"osborne 1", 33, {0.5, 1.5, -1, 0.01, 0.02},
       {0.3754100520, 1.935846902, -1.464687126, 0.01286753462, 0.02212269971}, 1e-6,
       0.5 * 5.464894697e-5, 1e-9, nl_status::x_and_relative, 30,
       [](const double* x, double* r) {
         for (int i = 0; i < 33; ++i) {
           const double t = 10.0 * i;
           r[i] = x[0] + x[1] * std::exp(-t * x[3]) + x[2] * std::exp(-t * x[4]) - osborne_y[i];
         }
       }},
      // A zero-residual exponential fit: exact data 2 exp(-t / 2).
      {"exponential exact", 5, {1, 1}, {2, 0.5}, 1e-9, 0.0, 1e-20, nl_status::absolute_function,
       30,
       [](const double* x, double* r) {
         for (int i = 0; i < 5; ++i) r[i] = x[0] * std::exp(-x[1] * i) - 2 * std::exp(-0.5 * i);
       }},
  };
  for (const Problem& problem : problems) {
    ControlScope control(0);
    Fit fit(problem.n, static_cast<int>(problem.start.size()), problem.start);
    fit.run(problem.residuals);
    EXPECT_EQ(fit.status(), problem.status) << problem.name;
    for (int i = 0; i < fit.p; ++i) {
      const double scale = std::max(1.0, std::abs(problem.minimum[i]));
      EXPECT_NEAR(fit.x[i], problem.minimum[i], problem.tolerance * scale) << problem.name;
    }
    EXPECT_NEAR(fit.f(), problem.f, problem.f_tolerance * std::max(1.0, problem.f))
        << problem.name;
    EXPECT_LE(fit.iterations(), problem.max_iterations) << problem.name;
    EXPECT_EQ(fit.printed, "") << problem.name;
    std::cout << "[ counts   ] " << problem.name << ": " << fit.iterations() << " iterations, "
              << fit.iv[nl_iv::nfcall - 1] << " function and " << fit.iv[nl_iv::ngcall - 1]
              << " Jacobian evaluations, " << fit.calls << " residual calls\n";
  }
}

// The smallest-singular-value estimate of a packed lower triangle against exact values: the
// identity (1 whatever the random magnitudes), a zero diagonal element (0 at once), and the
// ill-conditioned [[1, 0], [100, 1]], whose σ_min = 1/σ_max = 0.009999 (σ_max² + σ_min² =
// 10002, σ_max·σ_min = det = 1); the estimate is an upper bound within a small factor.
TEST(Nl2solLinear, SmallestSingularValue) {
  struct Case {
    const char* name;
    int p;
    std::vector<double> l;
    double low, high;
  };
  const double sigma = std::sqrt((10002.0 - std::sqrt(10002.0 * 10002.0 - 4.0)) / 2.0);
  const std::vector<Case> cases = {
      {"identity 3", 3, {1, 0, 1, 0, 0, 1}, 1.0 - 1e-15, 1.0 + 1e-15},
      {"zero diagonal", 2, {1, 5, 0}, 0.0, 0.0},
      {"ill conditioned", 2, {1, 100, 1}, sigma, 2.0 * sigma},
  };
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 3; ++repeat) {  // the random state moves between calls
      std::vector<double> x(c.p), y(c.p);
      const double estimate = detail::lsvmin(c.p, c.l.data(), x.data(), y.data());
      EXPECT_GE(estimate, c.low) << c.name;
      EXPECT_LE(estimate, c.high) << c.name;
    }
  }
}

TEST(Nl2sol, SingularConvergence) {
  // A line of minima x1 + x2 = 2 with f = 1: J has rank 1, there is no Newton step, and no
  // step reduces f once the line is reached.
  ControlScope control(0);
  Fit fit(2, 2, {0, 0});
  fit.run([](const double* x, double* r) {
    r[0] = x[0] + x[1] - 1;
    r[1] = x[0] + x[1] - 3;
  });
  EXPECT_EQ(fit.status(), nl_status::singular);
  EXPECT_NEAR(fit.f(), 1.0, 1e-12);
  EXPECT_NEAR(fit.x[0] + fit.x[1], 2.0, 1e-8);
}

TEST(Nl2sol, FalseConvergenceAtAJump) {
  // f = x^2 / 2 for x > 0.5 and 50 below: every step across the jump is rejected, the steps
  // shrink onto x = 0.5 where the gradient is not zero, and the run ends with false convergence.
  ControlScope control(0);
  Fit fit(2, 1, {2.0});
  fit.run([](const double* x, double* r) {
    r[0] = x[0] > 0.5 ? x[0] : 10.0;
    r[1] = 0.0;
  });
  EXPECT_EQ(fit.status(), nl_status::false_convergence);
  EXPECT_GT(fit.x[0], 0.5);
  EXPECT_NEAR(fit.x[0], 0.5, 1e-12);
  EXPECT_NEAR(fit.f(), 0.125, 1e-12);
}

TEST(Nl2sol, ExactStartGivesZero) {
  ControlScope control(0);
  Fit fit(3, 2, {1, 2});
  fit.run([](const double* x, double* r) {
    r[0] = x[0] - 1;
    r[1] = x[1] - 2;
    r[2] = x[0] + x[1] - 3;
  });
  EXPECT_EQ(fit.status(), nl_status::absolute_function);
  EXPECT_EQ(fit.f(), 0.0);
  EXPECT_EQ(fit.iterations(), 0);
}

TEST(Nl2solControl, Defaults) {
  const NlControl fresh;
  EXPECT_EQ(fresh.maxIter, 150);
  EXPECT_EQ(fresh.outLevel, 1);
  EXPECT_EQ(fresh.stepBound, 1.0);
  EXPECT_EQ(nl_control().fdStep, std::sqrt(d1mach(4) * 0.999));
  ControlScope control(-2, 3.0);
  nl_control().maxIter = 100;
  nl_control().fdStep = 1e-7;
  std::vector<int> iv(nl2sol_iv_length(2));
  std::vector<double> v(nl2sol_v_length(3, 2));
  dfault(iv.data(), v.data());
  const double eps = d1mach(4);
  struct IvRow {
    int k, value;
  };
  for (IvRow row : std::vector<IvRow>{{1, 12}, {14, 1}, {15, 1}, {16, 1}, {17, 1000000},
                                      {18, 100}, {19, -2}, {20, 1}, {21, 6}, {22, 1}, {23, 1},
                                      {24, 1}, {25, 0}})
    EXPECT_EQ(iv[row.k - 1], row.value) << "IV(" << row.k << ")";
  struct VRow {
    int k;
    double value;
  };
  const std::vector<VRow> v_rows = {
      {19, 0.1},  {20, -0.1}, {21, 0.1},  {22, 0.5},  {23, 2.0},  {24, 0.1},
      {25, 4.0},  {26, 0.1},  {27, 1e-4}, {28, 0.75}, {29, 0.5},  {30, 0.75},
      {31, 1e-20}, {32, 1e-10}, {33, std::sqrt(eps * 0.999)}, {34, 10 * eps}, {35, 3.0},
      {36, 1e-7}, {37, 1.0},  {38, 0.0},  {39, 1e-6}, {40, std::cbrt(eps)}, {41, 0.6},
      {42, std::sqrt(d1mach(2) * 0.999)}, {43, 1e-7}, {44, std::sqrt(eps * 0.999)},
      {45, 1.5}};
  for (VRow row : v_rows) EXPECT_EQ(v[row.k - 1], row.value) << "V(" << row.k << ")";
  nl_control().maxIter = 0;
  nl_control().outLevel = 0;
  dfault(iv.data(), v.data());
  EXPECT_EQ(iv[17], 1);  // an iteration limit of at least 1
  EXPECT_EQ(iv[20], 0);  // no output unit at output level 0
  nl_control().maxIter = -5;
  dfault(iv.data(), v.data());
  EXPECT_EQ(iv[17], 1);
}

TEST(Nl2solControl, StepBoundCorrection) {
  struct Row {
    double step_bound, lmax0, kept;
    const char* printed;
  };
  const std::vector<Row> rows = {
      {1e-6, 9.999999747378752e-6, 9.999999747378752e-6,
       " DFAULT ---W- stepBound .LT. 1.0e-5, corrected.\n"},
      {500, 100, 500, ""},
      {1e-5, 1e-5, 1e-5, ""},
  };
  for (const Row& row : rows) {
    ControlScope control(0, row.step_bound);
    std::vector<int> iv(nl2sol_iv_length(1));
    std::vector<double> v(nl2sol_v_length(1, 1));
    std::istringstream in;
    std::ostringstream out;
    {
      ConsoleRedirect redirect(in, out);
      dfault(iv.data(), v.data());
      dfault(iv.data(), v.data());  // corrected once: the second call is silent
    }
    EXPECT_EQ(v[nl_v::lmax0 - 1], row.lmax0);
    EXPECT_EQ(nl_control().stepBound, row.kept);
    EXPECT_EQ(out.str(), row.printed);
  }
  // A whole fit at output level 0 prints the warning once and nothing else.
  ControlScope control(0, 1e-6);
  Fit fit(1, 1, {0});
  fit.run([](const double* x, double* r) { r[0] = x[0] - 1e-5; });
  EXPECT_EQ(fit.printed, " DFAULT ---W- stepBound .LT. 1.0e-5, corrected.\n");
}

// The linear fit x ~ (1, 2, 3, 6) from 0 with a forward-difference step of 0.5 (exact in
// binary): one Gauss-Newton step reaches the mean 3 exactly, F falls from 25 to 7, the
// relative reductions are 18/25, ||D step|| = 2 * 3 with D = ||J|| = 2; the region grows to
// 4 * 6 = 24. The second step is zero, so the run ends with X- and relative convergence, and
// the covariance is (2F / (4 - 1)) * (1/4) * 4 * (1/4) = 7/6.
Fit linear_fit(int out_level) {
  ControlScope control(out_level, 100.0);
  nl_control().fdStep = 0.5;
  Fit fit(4, 1, {0});
  fit.run([](const double* x, double* r) {
    const double y[4] = {1, 2, 3, 6};
    for (int i = 0; i < 4; ++i) r[i] = x[0] - y[i];
  });
  return fit;
}

TEST(Nl2solReport, LongLayout) {
  const Fit fit = linear_fit(1);
  EXPECT_EQ(fit.status(), nl_status::x_and_relative);
  EXPECT_EQ(fit.printed,
            "     I     INITIAL X(I)       D(I)\n"
            "\n"
            "     1     0.000000D+00     0.100D+01\n"
            "    IT    NF      F        RELDF      PRELDF     RELDX    MODEL    STPPAR      SIZE"
            "      D*STEP     NPRELDF\n"
            "     0     1  0.250D+02\n"
            "     1     2  0.700D+01  0.720D+00  0.720D+00  0.100D+01    G    0.000D+00  0.240D+02"
            "  0.600D+01  0.720D+00\n"
            "     2     3  0.700D+01  0.000D+00  0.000D+00  0.000D+00    G    0.000D+00  0.240D+02"
            "  0.000D+00  0.000D+00\n"
            " ***** X- AND RELATIVE FUNCTION CONVERGENCE *****\n"
            " FUNCTION     0.700000D+01   RELDX        0.000000D+00\n"
            " FUNC. EVALS       3         GRAD. EVALS       2\n"
            " PRELDF       0.000000D+00   NPRELDF      0.000000D+00\n"
            "    2 EXTRA FUNC. EVALS FOR COVARIANCE.\n"
            "     I      FINAL X(I)        D(I)          G(I)\n"
            "\n"
            "     1     0.300000D+01     0.200D+01     0.000D+00\n"
            " COVARIANCE = SCALE * H**-1 * (J**T * J) * H**-1\n"
            "\n"
            " ROW  1    0.1167D+01\n");
}

TEST(Nl2solReport, ShortLayout) {
  const Fit fit = linear_fit(-1);
  EXPECT_EQ(fit.printed,
            "     I     INITIAL X(I)       D(I)\n"
            "\n"
            "     1     0.000000D+00     0.100D+01\n"
            "    IT    NF      F        RELDF      PRELDF     RELDX\n"
            "     0     1  0.250D+02\n"
            "     1     2  0.700D+01  0.720D+00  0.720D+00  0.100D+01\n"
            "     2     3  0.700D+01  0.000D+00  0.000D+00  0.000D+00\n"
            " ***** X- AND RELATIVE FUNCTION CONVERGENCE *****\n"
            " FUNCTION     0.700000D+01   RELDX        0.000000D+00\n"
            " FUNC. EVALS       3         GRAD. EVALS       2\n"
            " PRELDF       0.000000D+00   NPRELDF      0.000000D+00\n"
            "    2 EXTRA FUNC. EVALS FOR COVARIANCE.\n"
            "     I      FINAL X(I)        D(I)          G(I)\n"
            "\n"
            "     1     0.300000D+01     0.200D+01     0.000D+00\n"
            " COVARIANCE = SCALE * H**-1 * (J**T * J) * H**-1\n"
            "\n"
            " ROW  1    0.1167D+01\n");
}

TEST(Nl2solReport, SilentAtLevelZero) {
  const Fit fit = linear_fit(0);
  EXPECT_EQ(fit.status(), nl_status::x_and_relative);
  EXPECT_EQ(fit.printed, "");
}

TEST(Nl2solReport, ReturnCodeLines) {
  ControlScope control(1);
  struct Row {
    const char* name;
    int n, p;
    Residuals residuals;
    int status;
    const char* printed;
  };
  const std::vector<Row> rows = {
      {"bad sizes", 1, 2, [](const double*, double* r) { r[0] = 0; }, nl_status::bad_sizes,
       " ///// BAD NN, N, OR P... NN =    1, N =    1, P =    2\n"
       "\n"
       " ***** IV(1) =   16 *****\n"},
      {"first point rejected", 1, 1, nullptr, nl_status::first_point_rejected,
       " ***** INITIAL SUM OF SQUARES OVERFLOWS *****\n"
       "     I     INITIAL X(I)       D(I)\n"
       "\n"
       "     1     0.500000D+00     0.100D+01\n"},
      {"no jacobian", 1, 1, nullptr, nl_status::no_jacobian,
       "     I     INITIAL X(I)       D(I)\n"
       "\n"
       "     1     0.500000D+00     0.100D+01\n"
       "    IT    NF      F        RELDF      PRELDF     RELDX    MODEL    STPPAR      SIZE"
       "      D*STEP     NPRELDF\n"
       "     0     1  0.125D+00\n"
       " ***** J COULD NOT BE COMPUTED *****\n"},
  };
  for (const Row& row : rows) {
    Fit fit(row.n, row.p, std::vector<double>(row.p, 0.5));
    NlResidualRoutine calcr = [&](int, int, const double* x, int& nf, double* r, int*, double*,
                                  NlUserRoutine, const int*) {
      r[0] = x[0];
      if (row.status == nl_status::first_point_rejected) nf = 0;
      if (row.status == nl_status::no_jacobian && x[0] != 0.5) nf = 0;  // rejects every x + h
    };
    std::istringstream in;
    std::ostringstream out;
    {
      ConsoleRedirect redirect(in, out);
      nl2sno(row.n, row.p, fit.x.data(), calcr, fit.iv.data(), fit.v.data());
    }
    EXPECT_EQ(fit.status(), row.status) << row.name;
    EXPECT_EQ(out.str(), row.printed) << row.name;
  }
}

TEST(Nl2solReport, ParameterCheck) {
  ControlScope control(1);
  struct Row {
    double fuzz;
    int status;
    const char* printed;
  };
  const std::vector<Row> rows = {
      // a value out of range: named, and the run stops with that V index as the status
      {0.5, 45,
       " /////  FUZZ...... V(45) =  0.500D+00 SHOULD BE BETWEEN  0.100D+01 AND  0.100D+11\n"
       "\n"
       " ***** IV(1) =   45 *****\n"},
  };
  for (const Row& row : rows) {
    std::vector<int> iv(nl2sol_iv_length(1));
    std::vector<double> v(nl2sol_v_length(1, 1));
    std::vector<double> x = {0.5};
    std::istringstream in;
    std::ostringstream out;
    {
      ConsoleRedirect redirect(in, out);
      dfault(iv.data(), v.data());
      v[nl_v::fuzz - 1] = row.fuzz;
      nl2sno(1, 1, x.data(),
             [](int, int, const double* xx, int&, double* r, int*, double*, NlUserRoutine,
                const int*) { r[0] = xx[0]; },
             iv.data(), v.data());
    }
    EXPECT_EQ(iv[0], row.status);
    EXPECT_EQ(out.str(), row.printed);
  }
  // A valid nondefault value is listed before the fit.
  std::vector<int> iv(nl2sol_iv_length(1));
  std::vector<double> v(nl2sol_v_length(1, 1));
  nl_control().outLevel = 1;
  dfault(iv.data(), v.data());
  v[nl_v::fuzz - 1] = 2.0;
  iv[nl_iv::covprt - 1] = 0;
  iv[nl_iv::solprt - 1] = 0;
  iv[nl_iv::statpr - 1] = 0;
  iv[nl_iv::x0prt - 1] = 0;
  iv[nl_iv::outlev - 1] = 0;
  std::vector<double> x = {0.0};
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    nl2sno(1, 1, x.data(),
           [](int, int, const double* xx, int&, double* r, int*, double*, NlUserRoutine,
              const int*) { r[0] = xx[0]; },
           iv.data(), v.data());
  }
  EXPECT_EQ(out.str(),
            " NONDEFAULT VALUES....\n"
            " FUZZ...... V(45) =  0.2000000D+01\n"
            " ***** ABSOLUTE FUNCTION CONVERGENCE *****\n");
}

TEST(Nl2solReport, RestartWithOtherSizes) {
  Fit fit = linear_fit(0);
  ASSERT_EQ(fit.status(), nl_status::x_and_relative);
  fit.iv[nl_iv::prunit - 1] = 6;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    nl2sno(3, 1, fit.x.data(),
           [](int, int, const double* x, int&, double* r, int*, double*, NlUserRoutine,
              const int*) { r[0] = r[1] = r[2] = x[0]; },
           fit.iv.data(), fit.v.data());
  }
  EXPECT_EQ(fit.status(), nl_status::sizes_changed);
  EXPECT_EQ(out.str(),
            " ///// (NN,N,P) CHANGED FROM (    4,    4,  1) TO (    3,    3,  1).\n"
            "\n"
            " ***** IV(1) =   17 *****\n");
}

TEST(Nl2solReport, CodeOutsideTheReport) {
  std::vector<int> iv(nl2sol_iv_length(1));
  std::vector<double> v(nl2sol_v_length(1, 1));
  iv[nl_iv::status - 1] = 50;
  iv[nl_iv::prunit - 1] = 6;
  const double d = 1, x = 0;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    itsmry(&d, iv.data(), 1, v.data(), &x);
  }
  EXPECT_EQ(out.str(), "\n ***** IV(1) =   50 *****\n");
}

}  // namespace
}  // namespace pelmo
