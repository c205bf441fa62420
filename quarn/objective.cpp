// The objective e4fun1 and the analytic gradients e4tfg1. The test functions are the classical
// ones of unconstrained minimisation (Rosenbrock, Powell's singular function in Wood's blocks,
// Wood's four-variable function, Fletcher and Powell's helical valley, Skokov's #6, Frieden's
// quadratic, a sinusoidal chute, least-squares fits) in the package's own forms and starts.
#include "quarn/objective.hpp"
#include "quarn/routine_support.hpp"  // for at

#include <cmath>
#include <string>

#include "num/eigen.hpp"          // for f02rsm1
#include "quarn/array_io.hpp"     // for i5wra1, i05wmd1
#include "quarn/monitor.hpp"      // for e04mes
#include "quarn/questions.hpp"    // for askprompt
#include "sys/dialogue.hpp"       // for i05ask
#include "sys/failure.hpp"        // for InputEnded
#include "sys/format.hpp"         // for write_formatted, read_list_directed
#include "sys/line_input.hpp"     // for i05rsl
#include "sys/number_format.hpp"  // for r02i2c1
#include "sys/number_text.hpp"    // for r02c2i1, r02c2r1
#include "sys/units.hpp"          // for console units, write_line

namespace pelmo::quarn {

namespace {

// What the set-up takes from the problem table.
struct TestProblem {
  std::string_view welcome;    // empty: no welcome line
  std::string_view dimension;  // the text after nVar on the dimension line
  int default_n;
  int least_n;                 // range of a variable dimension; equal to most_n when fixed
  int most_n;
  int max_iterations;          // 0: 20 n and the general evaluation rule
  int max_evaluations;
};

// Row code - 1 belongs to test problem code, so the order must match the switches of
// test_function_value and set_up.
constexpr std::array<TestProblem, last_test_problem> test_problems{{
    {"Rosenbrock function", "-dimensional Rosenbrock function", 2, 2, 128, 0, 0},
    {"Powell-Wood function", "-dimensional Powell-Wood function", 4, 4, 128, 0, 0},
    {"", "-dimensional Wood function", 4, 4, 4, 80, 1600},
    {"multimodal trigonometric function", "-dimensional trigonometric function", 10, 2, 128, 0, 0},
    {"", "-dimensional spiral chute", 3, 3, 3, 60, 1140},
    {"", "-dimensional function #6 by Skokov", 2, 2, 2, 40, 680},
    {"", "-dimensional squared problem by Frieden", 2, 2, 2, 6, 102},
    {"user-defined squared problem", "-dimensional user-defined squared problem", 2, 2, 128, 0, 0},
    {"sinusoidal chute", "-dimensional sinusoidal chute", 2, 2, 128, 0, 0},
    {"one-dimensional problem", "-dimensional problem", 1, 1, 1, 30, 200},
    {"", "-dimensional LS exponential approximation problem", 4, 4, 4, 80, 1600},
    {"Least Squares polinomial approximation",
     "-dimensional LS polinomial approximation problem", 2, 2, 128, 0, 0},
    {"non-smooth polinomial approximation",
     "-dimensional polinomial approximation (nonsmooth) problem", 2, 2, 128, 0, 0},
    {"constant function ", "-dimensional constant function", 1, 1, 128, 0, 0},
}};

constexpr std::string_view welcome_prefix = "Welcome to ";
constexpr std::string_view user_welcome = "user's problem";
constexpr std::string_view user_dimension = "-dimensional user's problem";
constexpr std::string_view classical_dimension = "-dimensional classical Rosenbrock function";
constexpr std::string_view orv_dimension = "-dimensional Rosenbrock, O-Rv modification";
constexpr std::string_view variables_question = "Number of variables (\"CR\" for default)";
constexpr std::string_view constant_question = "Add a constant to the function";
constexpr std::string_view modification_question = "What is the modification? [Classical/Orv]";
constexpr std::string_view scale_question = "Enter scaling factor";
constexpr std::string_view triangle_title = "Load upper right triangle of the Hessian (row by row)";
constexpr std::string_view row_question = "Row # ";
constexpr std::string_view hessian_title = "Hessian matrix:";
constexpr std::string_view eigenvalues_title = " Eigenvalues:";
constexpr std::string_view continue_question = "Continue? < Y > / N";
constexpr std::string_view minimum_value_question = "Load the desired minimum value";
constexpr std::string_view minimum_point_question = "Enter coordinates of the minimum";
constexpr std::string_view trace_format = "(' Function no. ',I2,', ',I7,' value =',1P,E24.16)";

// Below this the Rosenbrock factor is taken as 1.
constexpr double least_rosenbrock_scale = 1.0e-10;
constexpr double two_pi_inverse = 0.15915494309189535;
constexpr double sqrt_pi = 1.772453850905516;
// These roots are factors of residuals that are squared later, leaving 5 and 10 in the sum.
constexpr double sqrt_five = 2.23606797749979;
constexpr double sqrt_ten = 3.1622776601683795;
// Length of a reply line.
constexpr std::size_t reply_length = 80;

// Status elements of the scaling (not named elsewhere yet).
constexpr int x_scale_defined = 54;
constexpr int arguments_scaled = 57;

// True for a variable entering the Rosenbrock function divided by the factor (1-based k).
bool divided_by_scale(int k) { return k % 3 == 0; }

// Reads one reply line from the terminal; end of input ends the program (status 0).
std::string read_reply(const DataSet& data) {
  std::string line(reply_length, ' ');
  int length = 0, status = 0;
  i05rsl(console_input_unit, line, length, data.settings.comment_chars, status);
  if (status == line_end_of_file) throw InputEnded();
  return line.substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

// Reads reals in free form from the terminal; end of input ends the program.
void read_free_form(std::span<double> values) {
  std::vector<FormatTarget> targets;
  for (double& v : values) targets.emplace_back(&v);
  if (read_list_directed(console_input_unit, std::span<const FormatTarget>(targets)) ==
      io_end_of_file)
    throw InputEnded();
}

// nVar as the left-justified text of the dimension line.
std::string count_text(int n) {
  std::string text(12, ' ');
  int length = 0, status = 0;
  r02i2c1(n, text, length, status);
  return text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

double squares(std::span<const double> r, int m) {
  double sum = 0;
  for (int k = 0; k < m; ++k) sum += r[at(k)] * r[at(k)];
  return sum;
}

// The residuals go to the state's work vector and are then squared and summed. The orv form chains
// all variables and gives n residuals; the other works on separate pairs, (x1, x2), (x3, x4) and
// so on, and leaves an odd last variable out. The scaling of variables 3, 6, ... cuts across these
// pairs.
double rosenbrock(std::span<const double> x, int n, ProblemState& state) {
  const double s = state.rosenbrock_scale;
  auto u = [&](int k) { return divided_by_scale(k) ? x[at(k - 1)] / s : x[at(k - 1)]; };
  auto& r = state.residual;
  if (state.rosenbrock_orv) {
    r[0] = 1 - x[0];
    for (int k = 2; k <= n; ++k) r[at(k - 1)] = 10 * (u(k) - u(k - 1) * u(k - 1));
  } else {
    for (int i = 1; i <= n / 2; ++i) {
      r[at(2 * i - 2)] = 1 - u(2 * i - 1);
      r[at(2 * i - 1)] = 10 * (u(2 * i) - u(2 * i - 1) * u(2 * i - 1));
    }
  }
  return squares(r, state.rosenbrock_orv ? n : 2 * (n / 2));
}

double powell_wood(std::span<const double> x, int n, ProblemState& state) {
  auto& r = state.residual;
  for (int j = 0; j + 3 < n; j += 4) {
    r[at(j)] = x[at(j)] + 10 * x[at(j + 1)];
    r[at(j + 1)] = sqrt_five * (x[at(j + 2)] - x[at(j + 3)]);
    const double a = x[at(j + 1)] - 2 * x[at(j + 2)];
    const double b = x[at(j)] - x[at(j + 3)];
    // The residuals are squared again by squares, so a² and √10·b² enter the value as a⁴ and
    // 10·b⁴; the cubes in the gradient come from there.
    r[at(j + 2)] = a * a;
    r[at(j + 3)] = sqrt_ten * b * b;
  }
  return squares(r, 4 * (n / 4));
}

double wood(std::span<const double> x) {
  // x[1] enters squared, and test_function_gradient differentiates exactly this form, so the two
  // must be changed together.
  const double a = x[0] * x[0] - x[1] * x[1], b = x[2] * x[2] - x[3];
  return 100 * a * a + (1 - x[0]) * (1 - x[0]) + 90 * b * b + (1 - x[2]) * (1 - x[2]) +
         10.1 * ((1 - x[1]) * (1 - x[1]) + (1 - x[3]) * (1 - x[3])) +
         19.8 * (1 - x[1]) * (1 - x[3]);
}

double trigonometric(std::span<const double> x, int n, ProblemState& state) {
  auto& r = state.residual;
  double cosines = 0;
  // The cosine sum over all variables is shared by the first n residuals, so it must be complete
  // before they are formed. At x = (1, ..., 1) it equals n, and all 2n residuals vanish.
  for (int j = 0; j < n; ++j) cosines += std::cos(x[at(j)] - 1);
  for (int i = 1; i <= n; ++i) {
    const double c = std::cos(x[at(i - 1)] - 1), s = std::sin(x[at(i - 1)] - 1);
    r[at(i - 1)] = n - (cosines + n * (i * (1 - c) - s));
  }
  // The second n residuals form a weakly weighted chain; the residual vector therefore needs room
  // for 2n entries.
  r[at(n)] = 10 * (0.001 * (1 - x[0]));
  for (int i = 2; i <= n; ++i)
    r[at(n + i - 1)] = 10 * (0.001 * (3.333 * (x[at(i - 1)] - x[at(i - 2)] * x[at(i - 2)])));
  return squares(r, 2 * n);
}

double helical_valley(std::span<const double> x) {
  // The angle is in turns, not radians. x[0] = 0 skips both divisions and leaves a quarter turn,
  // whatever the sign of x[1]. At (-1, 0, 0) theta is 0.5, r1 = -50, r2 = 0 and the value is 2500.
  double theta = 0.25;
  if (x[0] > 0) theta = std::atan(x[1] / x[0]) * two_pi_inverse;
  if (x[0] < 0) theta = std::atan(x[1] / x[0]) * two_pi_inverse + 0.5;
  const double r1 = 10 * (x[2] - 10 * theta);
  const double r2 = 10 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1);
  return r1 * r1 + r2 * r2 + x[2] * x[2];
}

double quadratic(std::span<const double> x, int n, const ProblemState& state) {
  double linear = 0, form = 0;
  for (int j = 0; j < n; ++j) {
    linear += state.linear_term[at(j)] * x[at(j)];
    double column = 0;
    // The columns lie max_variables apart whatever n is, the layout that set_up_quadratic fills.
    for (int i = 0; i < n; ++i) column += state.quadratic[at(i + j * max_variables)] * x[at(i)];
    form += x[at(j)] * column;
  }
  return linear + state.quadratic_constant + 0.5 * form;
}

double sinusoidal_chute(std::span<const double> x, int n) {
  const double a = sqrt_pi * x[0];
  const double edge = (1 - x[0]) * (1 - x[0]);
  // Two variables need their own branch: the general one would compare x[1] with cos(a)^0 = 1 and
  // not with the sine.
  if (n == 2) {
    const double d = x[1] - std::sin(a);
    return 100 * d * d + edge;
  }
  const double c = std::cos(a), s = std::sin(a);
  const double last = x[at(n - 1)] - std::pow(c, n - 2);
  double middle = 0, power = 1;
  // power is cos(a)^(j-2). For n = 4, x[1] is measured against s, x[2] against s·c, and x[3],
  // above, against c².
  for (int j = 2; j <= n - 1; ++j) {
    const double d = x[at(j - 1)] - s * power;
    middle += d * d;
    power *= c;
  }
  return 100 * last * last + edge + 100 * middle;
}

double exponential_fit(std::span<const double> x) {
  double sum = 0;
  for (int k = 1; k <= 10; ++k) {
    const double t = 0.2 * k;
    // The data are exp(-t) + 2·exp(-2t) at t = 0.2 to 2.0, so the fit is exact, with sum 0, at x =
    // (1, 1, 2, 2) and also at (2, 2, 1, 1).
    const double d = std::exp(-t) + 2 * std::exp(-2 * t) - x[2] * std::exp(-x[3] * t) -
                     x[0] * std::exp(-x[1] * t);
    sum += d * d;
  }
  return sum;
}

// Σ over the 101 points of |p - q|^power, q scaled by weight.
double polynomial_fit(std::span<const double> x, int n, double weight, bool absolute) {
  double sum = 0;
  for (int i = 1; i <= 101; ++i) {
    const double t = 0.01 * (i - 1);
    double p = x[0], q = 1, power = 1;
    // q is the polynomial whose coefficients are all 1, so setting every x to weight gives the
    // exact fit: 1 for problem 12 and 1/n for problem 13.
    for (int j = 2; j <= n; ++j) {
      power *= t;
      p += x[at(j - 1)] * power;
      q += power;
    }
    const double d = p - weight * q;
    sum += absolute ? std::abs(d) : d * d;
  }
  return sum;
}

}  // namespace

double test_function_value(int code, std::span<const double> x, int n, ProblemState& state) {
  switch (code) {
    case 1: return rosenbrock(x, n, state);
    case 2: return powell_wood(x, n, state);
    case 3: return wood(x);
    case 4: return trigonometric(x, n, state);
    case 5: return helical_valley(x);
    case 6: {
      const double d = x[0] - x[1], e = x[0] + x[1];
      return (d * d - 2) / (e * e + 2);
    }
    case 7:
      return x[0] * (0.2575 * x[0] - 0.8574 * x[1] - 0.1726) + x[1] * (0.7525 * x[1] + 0.2097) -
             0.9322;
    case 8: return quadratic(x, n, state);
    case 9: return sinusoidal_chute(x, n);
    case 10: return (0.01 * x[0] * x[0] - 2) * x[0] * 0.1 - 5;
    case 11: return exponential_fit(x);
    case 12: return polynomial_fit(x, n, 1.0, false);
    case 13: return polynomial_fit(x, n, 1.0 / n, true);
    // Problem 14, the constant function, ends here, as does any code without a case.
    default: return 0.0;
  }
}

// Each branch is the hand-made derivative of the matching value function; a code without a branch
// returns false with g untouched. For problem 1 the derivatives are first formed for the scaled
// variables u and converted at the end.
bool test_function_gradient(int code, std::span<const double> x, int n, const ProblemState& state,
                            std::span<double> g) {
  if (code == 1) {
    const double s = state.rosenbrock_scale;
    auto u = [&](int k) { return divided_by_scale(k) ? x[at(k - 1)] / s : x[at(k - 1)]; };
    if (state.rosenbrock_orv) {
      g[0] = -2 * (1 - x[0]) - 400 * x[0] * (x[1] - x[0] * x[0]);
      for (int k = 2; k <= n; ++k) {
        const double p = u(k - 1), q = u(k);
        double gk = 200 * (q - p * p);
        // Variable k appears in its own residual and in the next one; the last variable has no
        // next.
        if (k < n) gk -= 400 * q * (u(k + 1) - q * q);
        g[at(k - 1)] = gk;
      }
    } else {
      for (int i = 1; i <= n / 2; ++i) {
        const double a = u(2 * i - 1), b = u(2 * i), d = b - a * a;
        g[at(2 * i - 2)] = -2 * (1 - a) - 400 * a * d;
        g[at(2 * i - 1)] = 200 * d;
      }
    }
    // Chain rule for u = x / s, applied after all partial derivatives are complete.
    for (int k = 3; k <= n; k += 3) g[at(k - 1)] /= s;
    return true;
  }
  if (code == 2) {
    for (int j = 0; j + 3 < n; j += 4) {
      const double a = x[at(j)] + 10 * x[at(j + 1)];
      const double b = x[at(j + 1)] - 2 * x[at(j + 2)];
      const double c = x[at(j + 2)] - x[at(j + 3)];
      const double d = x[at(j)] - x[at(j + 3)];
      // The block's derivatives of a² + 5c² + b⁴ + 10d⁴.
      g[at(j)] = 2 * a + 40 * d * d * d;
      g[at(j + 1)] = 20 * a + 4 * b * b * b;
      g[at(j + 2)] = 10 * c - 8 * b * b * b;
      g[at(j + 3)] = -10 * c - 40 * d * d * d;
    }
    return true;
  }
  if (code == 3) {
    const double e = 400 * (x[0] * x[0] - x[1] * x[1]), h = x[2] * x[2] - x[3];
    g[0] = x[0] * e - 2 * (1 - x[0]);
    g[1] = -x[1] * e - 20.2 * (1 - x[1]) + 19.8 * (x[3] - 1);
    g[2] = 360 * x[2] * h - 2 * (1 - x[2]);
    g[3] = 19.8 * (x[1] - 1) - 180 * h - 20.2 * (1 - x[3]);
    return true;
  }
  return false;
}

// An evaluation count of 0 marks the first call, which also runs the set-up: for a test problem x
// is then overwritten with the problem's start, and the number of variables can change. On success
// the value is counted and both start flags are set; the early returns leave the count as it was.
double Objective::e4fun1(std::span<double> x) {
  DataSet& d = data_;
  const int n_before = d.nVar();
  const bool first = d.stat(st::evaluations) == 0;
  const bool scaled = d.stat(x_scale_defined) != 0 && d.stat(arguments_scaled) != 0;
  auto rescale = [&](int n) {
    for (int i = 0; i < n; ++i)
      if (d.iFixer[at(i)] != 0) x[at(i)] *= d.xScale[at(i)];
  };
  // With scaling active x comes in multiplied by xScale and goes out the same way. The first call
  // skips this division, taking x as unscaled, but still multiplies at the end. Dividing and
  // multiplying back may change the last digit of x.
  if (!first && scaled)
    for (int i = 0; i < n_before; ++i)
      if (d.iFixer[at(i)] != 0) x[at(i)] /= d.xScale[at(i)];
  const int code = d.stat(st::problem);
  const bool test_problem = code >= 1 && code <= last_test_problem;
  if (!test_problem && code < user_problem_code) {
    e04mes(d, no_target_message);
    // Undoes the division before leaving, as the caller's x was changed in place.
    if (!first && scaled) rescale(n_before);
    return 0.0;
  }
  double f = 0;
  if (test_problem) {
    // A refused set-up leaves the count at 0, so the next call begins the dialogue again.
    if (first && !set_up(code, x)) return 0.0;
    f = test_function_value(code, x, d.nVar(), state_);
    if (first || d.stat(st::message_level) > 5) write_dimension_line(code);
    if (d.MODEE4 == interactive_mode) {
      if (first) ask_added_constant();
      // The constant asked for on the first call is kept in the state, so later interactive values
      // are shifted alike.
      f += state_.added_constant;
    }
  } else {
    bool defined = true;
    f = evaluate_user(x, defined);
    if (!defined) return f;
  }
  d.stat(st::f_start_defined) = 1;
  d.stat(st::x_start_defined) = 1;
  // Counted after the evaluation, since evaluate_user reads the same counter to recognise its
  // first call.
  ++d.stat(st::evaluations);
  if (scaled) rescale(d.nVar());
  if (d.stat(st::message_level) > 4)
    write_formatted(d.dwUnit, trace_format, {code, d.stat(st::evaluations), f});
  return f;
}

double Objective::evaluate_user(std::span<double> x, bool& defined) {
  DataSet& d = data_;
  const bool first = d.stat(st::evaluations) == 0;
  if (first) e04mes(d, std::string(welcome_prefix) + std::string(user_welcome));
  // Called before nVar is read, so the user's routine can set the number of variables on the first
  // call. If it is still 0 then, the evaluation is given up uncounted.
  const double f = user_.userf(d, x);
  const int n = d.nVar();
  if (first) {
    if (n == 0) {
      defined = false;
      return f;
    }
    if (d.stat(st::max_iterations) == 0) d.stat(st::max_iterations) = 10 * n;
    // n / 3 is an integer division: with no limits given, n = 4 gets 40 iterations and (4 + 1 +
    // 15) · 40 = 800 evaluations. Nonzero limits are kept.
    if (d.stat(st::max_evaluations) == 0)
      d.stat(st::max_evaluations) = (n + n / 3 + 15) * d.stat(st::max_iterations);
    if (d.stat(x_scale_defined) == 0)
      for (int i = 0; i < n; ++i) d.xScale[at(i)] = 1.0;
  }
  if (first || d.stat(st::message_level) > 5) e04mes(d, count_text(n) + std::string(user_dimension));
  return f;
}

void Objective::write_dimension_line(int code) {
  if (code == 10 && data_.stat(st::message_level) <= 5) return;
  std::string_view text = test_problems[at(code - 1)].dimension;
  if (code == 1) text = state_.rosenbrock_orv ? orv_dimension : classical_dimension;
  e04mes(data_, count_text(data_.nVar()) + std::string(text));
}

void Objective::ask_added_constant() {
  askprompt(constant_question, "0.0", data_.settings.answer_column);
  int status = 0;
  const double value = r02c2r1(read_reply(data_), status);
  // An empty or unreadable reply counts as 0.
  state_.added_constant = status == 0 ? value : 0.0;
}

// The order matters: the number of variables comes first because both dialogues read it, and the
// bounds come before the start point because set_up_rosenbrock replaces some of them. The result
// is false only when the quadratic's dialogue is declined.
bool Objective::set_up(int code, std::span<double> x) {
  DataSet& d = data_;
  const TestProblem& problem = test_problems[at(code - 1)];
  if (!problem.welcome.empty())
    e04mes(d, std::string(welcome_prefix) + std::string(problem.welcome));
  int n = problem.default_n;
  if (problem.least_n < problem.most_n) {
    n = d.nVar();
    if (d.MODEE4 == interactive_mode && n == 0) {
      i05ask(variables_question, d.settings.answer_column);
      int status = 0;
      n = r02c2i1(read_reply(d), status);
      if (status < 0) n = 0;
    }
    // Outside interactive mode the default replaces the given number, except for problem 8. A
    // number out of range is replaced in either mode.
    if (n < problem.least_n || n > problem.most_n || (code != 8 && d.MODEE4 != interactive_mode))
      n = problem.default_n;
    // The pairs and blocks must be complete: Rosenbrock turns 7 into 6, and Powell-Wood turns 7
    // into 4 and does not go below 4.
    if (code == 1) n -= n % 2;
    if (code == 2) n = std::max(4, n - n % 4);
  }
  d.stat(st::variables) = n;
  // Answering "n" to the quadratic's dialogue leaves the problem unset: no bounds, no limits.
  if (code == 8 && !set_up_quadratic()) return false;
  d.stat(st::free_variables) = n;
  for (int i = 0; i < n; ++i) {
    d.iFixer[at(i)] = 1;
    d.BL[at(i)] = -absent_bound;
    d.BU[at(i)] = absent_bound;
  }
  d.stat(st::lower_bounds_defined) = 1;
  d.stat(st::upper_bounds_defined) = 1;
  if (problem.max_iterations > 0) {
    d.stat(st::max_iterations) = problem.max_iterations;
    d.stat(st::max_evaluations) = problem.max_evaluations;
  } else {
    d.stat(st::max_iterations) = 20 * n;
    d.stat(st::max_evaluations) = (n + n / 3 + 15) * d.stat(st::max_iterations);
  }
  auto fill = [&](std::initializer_list<double> values) {
    int i = 0;
    for (double v : values) x[at(i++)] = v;
  };
  switch (code) {
    case 1: set_up_rosenbrock(x); break;
    case 2:
      for (int j = 0; j < n; j += 4) {
        x[at(j)] = 3; x[at(j + 1)] = -1; x[at(j + 2)] = 0; x[at(j + 3)] = 1;
      }
      break;
    case 3: fill({-3, -1, -3, -1}); break;
    case 4: for (int i = 0; i < n; ++i) x[at(i)] = 1.0 / n; break;
    case 5: fill({-1, 0, 0}); break;
    case 6: fill({-14, 21}); break;
    case 7: fill({0, 0}); break;
    case 8:
      for (int i = 0; i < n; ++i) x[at(i)] = 0;
      break;
    case 9:
      for (int i = 0; i < n; ++i) x[at(i)] = -0.5;
      // Overwrites part of the general start: n = 2 gives (-4, -0.5), n = 4 gives (-4, -0.5, -0.5,
      // 0.5).
      x[0] = -4;
      if (n > 2) x[at(n - 1)] = 0.5;
      break;
    case 10: fill({1}); break;
    case 11: fill({0.5, 0, 2.5, 3}); break;
    case 12: for (int i = 0; i < n; ++i) x[at(i)] = 2; break;
    default: for (int i = 0; i < n; ++i) x[at(i)] = 0; break;
  }
  return true;
}

void Objective::set_up_rosenbrock(std::span<double> x) {
  DataSet& d = data_;
  const int n = d.nVar();
  e04mes(d, count_text(n) + std::string(test_problems[0].dimension));
  askprompt(modification_question, "Classical", d.settings.answer_column);
  const std::string form = read_reply(d);
  const std::size_t letter = form.find_first_not_of(' ');
  // A reply whose first letter is not O, an empty one included, means the classical form.
  state_.rosenbrock_orv = letter != std::string::npos && (form[letter] == 'O' || form[letter] == 'o');
  double s = 1.0;
  // A status other than 0 and 2 asks again.
  for (;;) {
    askprompt(scale_question, "1.0", d.settings.answer_column);
    const std::string reply = read_reply(d);
    int status = 0;
    const double value = r02c2r1(reply, status);
    if (status == 2) break;  // empty: 1.0
    if (status == 0) {
      s = value;
      break;
    }
  }
  // Catches zero and negative factors too, as the value and gradient divide by s.
  if (s < least_rosenbrock_scale) s = 1.0;
  state_.rosenbrock_scale = s;
  x[0] = -1;
  // Gives -1, 0.8, 0.44, -0.0064 and so on. The chain must be complete before the scaling below,
  // or x4 would be computed from a scaled x3.
  for (int k = 1; k < n; ++k) x[at(k)] = x[at(k - 1)] * x[at(k - 1)] - 0.2;
  for (int k = 3; k <= n; k += 3) {
    x[at(k - 1)] *= s;
    // The bounds are stretched with the variable, so u = x / s keeps the unscaled range.
    d.BL[at(k - 1)] = -absent_bound * s;
    d.BU[at(k - 1)] = absent_bound * s;
  }
}

// The user gives the matrix A, the minimum value f* and its point x*; the linear term and the
// constant are derived so that f(x) = f* + ½(x - x*)ᵀA(x - x*). The eigenvalues are shown before
// the question because x* is a minimum only if none of them is negative.
bool Objective::set_up_quadratic() {
  const int n = data_.nVar();
  const int column = data_.settings.answer_column;
  ProblemState& q = state_;
  write_line(console_output_unit, " " + std::string(triangle_title));
  for (int i = 1; i <= n; ++i) {
    i05ask(std::string(row_question) + count_text(i), column);
    // For n = 3 the rows hold 3, 2 and 1 numbers, from the diagonal on; each is stored on both
    // sides of the diagonal.
    std::vector<double> row(at(n - i + 1));
    read_free_form(row);
    for (int j = i; j <= n; ++j) {
      const double v = row[at(j - i)];
      q.quadratic[at((i - 1) + (j - 1) * max_variables)] = v;
      q.quadratic[at((j - 1) + (i - 1) * max_variables)] = v;
    }
  }
  // The eigenvalue routine works on this copy, so the matrix used by quadratic() stays as entered.
  q.quadratic_copy = q.quadratic;
  int status = 0;
  i5wra1(console_output_unit, q.quadratic_copy, max_variables, n, n, hessian_title, status);
  int ifail = 0;
  f02rsm1(q.quadratic_copy, q.eigenvalues, q.work, max_variables, n, ifail);
  write_line(console_output_unit, eigenvalues_title);
  i05wmd1(console_output_unit, q.eigenvalues, n);
  i05ask(continue_question, column);
  const std::string reply = read_reply(data_);
  const std::size_t letter = reply.find_first_not_of(' ');
  if (letter != std::string::npos && (reply[letter] == 'N' || reply[letter] == 'n')) return false;
  i05ask(minimum_value_question, column);
  read_free_form(std::span<double>(&q.minimum_value, 1));
  i05ask(minimum_point_question, column);
  read_free_form(std::span<double>(q.minimum_point).first(at(n)));
  double form = 0;
  for (int i = 0; i < n; ++i) {
    double row = 0;
    for (int j = 0; j < n; ++j)
      row += q.quadratic[at(i + j * max_variables)] * q.minimum_point[at(j)];
    q.linear_term[at(i)] = -row;
    form += q.minimum_point[at(i)] * row;
  }
  // For a single variable with A = 2, x* = 3 and f* = 1 the linear term is -6 and the constant 1 +
  // ½·18 = 10; at 3 the value is -18 + 10 + 9 = 1.
  q.quadratic_constant = q.minimum_value + 0.5 * form;
  return true;
}

// User problems go to userg, test problems to the built-in formulas, which do not need fx. A
// failure on either way returns a nonzero ifail and puts the derivative scheme back to 0, so the
// change outlasts this call.
void Objective::e4tfg1(std::span<const double> x, double fx, std::span<double> g, int& ifail) {
  ifail = 0;
  const int code = data_.stat(st::problem);
  if (code >= user_problem_code) {
    user_.userg(data_, x, fx, g, ifail);
    if (ifail != 0) data_.stat(st::derivative_scheme) = 0;
    return;
  }
  if (code >= 1 && test_function_gradient(code, x, data_.nVar(), state_, g)) return;
  e04mes(data_, no_gradient_message);
  ifail = 1;
  data_.stat(st::derivative_scheme) = 0;
}

}  // namespace pelmo::quarn
