// The package's one objective e4fun1: the fourteen built-in test functions (Rosenbrock,
// Powell-Wood, Wood, the helical valley and the other classical minimisation tests) and the host's
// objective, with each problem's set-up on its first evaluation, argument scaling, an optional
// constant, counting and tracing; e4tfg1 gives the analytic gradients that exist.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "quarn/data_set.hpp"
#include "quarn/user_problem.hpp"

namespace pelmo::quarn {

// The value standing for an absent bound (lower -1e20, upper +1e20).
inline constexpr double absent_bound = 1.0e20;
// Problem codes besides the test problems 1..14.
inline constexpr int last_test_problem = 14;
inline constexpr int user_problem_code = 20;

// Messages of the objective.
inline constexpr std::string_view no_target_message = "E4FUN1 -E- No target function specified!";
inline constexpr std::string_view no_gradient_message =
    "E4TFG1 -E- Analytical gradient is not available for this function!";

// What the objective keeps between calls for the whole run: the residuals of the least-squares
// tests, the Rosenbrock factor and form, the added constant and the user-defined quadratic.
struct ProblemState {
  std::array<double, 2 * max_variables> residual{};
  double rosenbrock_scale = 1.0;
  bool rosenbrock_orv = false;
  double added_constant = 0.0;
  Matrix quadratic = Matrix(max_variables * max_variables, 0.0);  // A, column by column
  Matrix quadratic_copy = Matrix(max_variables * max_variables, 0.0);
  Vector eigenvalues{}, work{}, minimum_point{}, linear_term{};  // ..., x*, b = -A x*
  double minimum_value = 0.0;  // f*
  double quadratic_constant = 0.0;  // c = f* + ½ x*ᵀA x*
};

// The objective of one data set and its host's user problem.
class Objective {
 public:
  Objective(DataSet& data, UserProblem& user) : data_(data), user_(user) {}

  // The objective at x (nVar entries used, read and written): unscales, sets the problem up on
  // the first evaluation (counter 0), evaluates, adds the constant, counts, rescales and traces.
  // A problem code without a function writes its message and gives 0.
  double e4fun1(std::span<double> x);
  // The analytic gradient at x into g; ifail 0, or 1 (message, derivative scheme set to 0) when
  // the problem has none.
  void e4tfg1(std::span<const double> x, double fx, std::span<double> g, int& ifail);

  DataSet& data() { return data_; }
  ProblemState& state() { return state_; }

 private:
  bool set_up(int code, std::span<double> x);
  double evaluate_user(std::span<double> x, bool& defined);
  void write_dimension_line(int code);
  void ask_added_constant();
  void set_up_rosenbrock(std::span<double> x);
  bool set_up_quadratic();

  DataSet& data_;
  UserProblem& user_;
  ProblemState state_;
};

// The value of test function code (1..14) at x(1..n) with the state's settings; the residuals
// of the least-squares tests are left in the state.
double test_function_value(int code, std::span<const double> x, int n, ProblemState& state);

// The analytic gradient of test problems 1, 2 and 3 at x into g; false for the others.
bool test_function_gradient(int code, std::span<const double> x, int n, const ProblemState& state,
                            std::span<double> g);

}  // namespace pelmo::quarn
