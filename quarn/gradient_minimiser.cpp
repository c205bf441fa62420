// The conjugate-gradient family follows Fletcher and Reeves (1964), Polak and Ribière (1969),
// Powell's restart procedure for Beale's method (Math. Prog. 12 (1977) 241) and Shanno's
// memoryless BFGS (Perry-Shanno) form; the quasi-Newton family keeps B itself and solves
// B d = -g through its eigen-decomposition (Part of the Hessian routines).
#include "quarn/gradient_minimiser.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "quarn/array_io.hpp"            // for i5wra1
#include "quarn/bounded_method.hpp"      // for e4jaf1
#include "quarn/finite_differences.hpp"  // for e4grd1
#include "quarn/free_vectors.hpp"        // for e4norm, e4dot, e4vadd, e4relchg
#include "quarn/hessian_updates.hpp"     // for e4hes1, e4hes2, e4hes3
#include "quarn/linear_search.hpp"       // for e4srh1
#include "quarn/noise_estimation.hpp"    // for e4err1
#include "quarn/routine_support.hpp"     // for machine_limits
#include "sys/format.hpp"                // for write_formatted
#include "sys/units.hpp"                 // for write_line

namespace pelmo::quarn {

namespace {


// Status elements of the run.
constexpr int computation_mode = 5;
constexpr int local_termination = 9;
// Nonzero ends the run at the first convergence test that holds; 0 asks for all three in one
// iteration.
constexpr int checking_mode = 10;
constexpr int tol_scale_defined = 42;
constexpr int step_maximum_defined = 53;

constexpr std::string_view indent = "            ";
constexpr std::string_view failed_reason = "ATTEMPT TO FIND A NEW POINT WAS FAILED";
constexpr std::string_view small_gradient_reason = "Too small gradient at the starting point";
constexpr std::string_view function_reason = "EXIT ON FUNCTION CHANGE";
constexpr std::string_view argument_reason = "EXIT ON ARGUMENT CHANGE";
constexpr std::string_view gradient_reason = "EXIT ON GRADIENT NORM";
constexpr std::string_view all_reason = "ALL CONVERGENCE CRITERIA SATISFIED";
constexpr std::string_view iteration_reason = "EXIT ON ITERATION COUNT";
constexpr std::string_view evaluation_reason = "EXIT ON FUNCTION EVALUATIONS COUNT";
constexpr std::string_view singular_reason = " DIVISION BY ZERO. The problem is likely singular";
constexpr std::string_view impossible_reason = " COMPUTATION IS IMPOSSIBLE";
constexpr std::string_view restart_title = "  ( R E S T A R T )";
constexpr std::string_view steepest_title = "  ( S T E E P E S T    D E S C E N T )";
constexpr std::string_view arbitrary_title = "  (arbitrary direction)";
constexpr std::string_view conjugate_header =
    " E4FOM1-|Itr.Rem.| No.of F |      F      |   Path  |";
constexpr std::string_view quasi_newton_header =
    " E4FOM1-|Itr.Rem.| No.of F |      F      |   Path  | cond(H) |";
constexpr std::string_view conjugate_row = "(8X,'|',I8,'|',I9,'|',1PE12.5,' |',1PE9.2,'|')";
constexpr std::string_view quasi_newton_row =
    "(8X,'|',I8,'|',I9,'|',1PE12.5,' |',1PE9.2,'|',1PE9.2,'|')";
constexpr std::string_view negative_diagonal_format =
    "(' E4FOM1',' -W-',I4,'-th Hessian diagonal element is',' negative!')";
constexpr std::string_view stopped_line = " E4FOM1 --- Search stopped. The reason:";
constexpr std::string_view return_format =
    "(' Return to monitor program after',I5,' iterations',/,' (total number of function "
    "evaluations =',I7,' ).')";
constexpr std::string_view labelled_format = "(A,T52,1PE14.6)";
constexpr std::string_view new_point_title = "E4FOM1 --- New point obtained:";
constexpr std::string_view restart_ratio_text = " E4FOM1 --- Restart on <GKM1,GK> / GKN2 =";
constexpr std::string_view restart_counter_line = " E4FOM1 --- Restart on iteration counter";
constexpr std::string_view orthogonal_line =
    " E4FOM1 --- Produced direction is almost orthogonal to the gradient";
constexpr std::string_view restart_need_line = "            vector. It is need to restart with";
// The detailed listings of message level 4 and above.
constexpr int detail_level = 4;
constexpr std::string_view start_gradient_title = " E4FOM1 --- Starting gradient estimate:";
constexpr std::string_view direction_title = "E4FOM1 --- Direction vector:";
constexpr std::string_view corresponding_gradient_title = "E4FOM1 --- Corresponding gradient estimate:";
constexpr std::string_view hessian_diagonal_title = "Accumulated Hessian diagonal:";
constexpr std::string_view hessian_matrix_title = "E4FOM1 --- Accumulated Hessian matrix:";
constexpr std::string_view next_direction_title = "E4FOM1 --- Direction vector for another iteration:";

// Matrices are stored by columns with max_variables as the column length, whatever n is: element
// (2, 1) is at 2 + max_variables.
std::size_t element(int i, int j) { return at(i + j * max_variables); }

std::string indented(std::string_view text) { return std::string(indent) + std::string(text); }

// A labelled value line: the label after 12 blanks in 50 columns, the value from column 52.
void write_labelled(int unit, std::string_view label, double value) {
  write_formatted(unit, labelled_format, {indented(label), value});
}

// One run of e4fom1 over the data set and the kept state.
class GradientRun {
 public:
  // Method, variable count and message level are read once, so changes to them during a run have
  // no effect on it. iFlag is held by reference, so codes reach the caller as they are set.
  GradientRun(Objective& objective, GradientMinimiserState& state, int& iFlag)
      : objective_(objective), d_(objective.data()), s_(state), iFlag_(iFlag) {
    const MachineLimits limits = machine_limits();
    eps_ = limits.eps;
    smallest_ = limits.smallest;
    digits_ = limits.digits;
    method_ = d_.stat(st::method);
    n_ = d_.nVar();
    level_ = d_.stat(st::message_level);
  }

  // Works out whether this call continues an earlier one, sets up the limits, and drives the
  // stages until one of them finishes.
  void run() {
    int u = 0;
    // Continuing requires the same method as last executed, because the kept state and directions
    // belong to it. Otherwise the old code is cleared and the run starts afresh.
    if (d_.stat(computation_mode) == 1 && d_.stat(st::method) == d_.stat(st::method_executed))
      u = iFlag_;
    else
      iFlag_ = 0;
    // A fresh start and a return with code 7 or 8 get new iteration and evaluation allowances.
    // Other continuations keep the limits and the iteration count of the earlier call.
    if (u == 0 || u == 7 || u == 8) {
      // With one free variable a single line search covers the whole problem. This overwrites the
      // limit in the data set.
      if (d_.stat(st::free_variables) == 1) d_.stat(st::max_iterations) = 1;
      // An absolute count: with 120 evaluations done and 500 allowed, the run stops at 620.
      s_.evaluation_limit = d_.stat(st::evaluations) + d_.stat(st::max_evaluations);
      d_.stat(st::iterations) = 0;
      s_.search_step_limit = digits_ + 30;
      s_.iteration_limit = d_.stat(st::max_iterations);
    }
    Stage stage = Stage::start;
    // The code of the previous exit selects where to go on, so finished work is not repeated. Code
    // 3, for example, enters at argument_test, the stage that iteration() would have gone to next.
    switch (u) {
      case 1: stage = Stage::first_direction; break;
      case 2: stage = Stage::iteration; break;
      case 3: stage = Stage::argument_test; break;
      case 4: stage = Stage::gradient_step; break;
      case 5: stage = d_.stat(checking_mode) == 0 ? Stage::all_criteria : Stage::limits; break;
      case 6: stage = Stage::limits; break;
      case 7:
      case 8: stage = Stage::direction_update; break;
      default: break;
    }
    drive(stage);
    if (level_ >= 1) report();
  }

 private:
  // Normal order is start, first_direction, iteration, argument_test, gradient_step, all_criteria,
  // limits, direction_update and back to iteration. Each stage returns its successor, which lets
  // run() enter the cycle in the middle.
  enum class Stage {
    start, first_direction, iteration, argument_test, gradient_step, all_criteria, limits,
    direction_update, finished
  };

  bool is_free(int i) const { return d_.iFixer[at(i)] != 0; }
  bool weak() const { return d_.stat(checking_mode) != 0; }
  bool quasi_newton() const { return method_ >= 6; }
  double norm(std::span<const double> v) {
    double sq = 0;
    return e4norm(v, n_, sq, d_.iFixer);
  }
  // xEnd and fEnd must belong together, since forward differences subtract fEnd. The square is
  // kept for the beta and ratio formulas.
  void new_gradient() {
    e4grd1(objective_, d_.xEnd, d_.fEnd, d_.gEnd);
    s_.gradient_norm = e4norm(d_.gEnd, n_, s_.gradient_square, d_.iFixer);
  }
  // Sets both the code and the message before finishing, as report() prints the message.
  Stage stop(int code, std::string_view reason, bool held_indented = true) {
    iFlag_ = code;
    s_.message = held_indented ? indented(reason) : std::string(reason);
    return Stage::finished;
  }

  void drive(Stage stage) {
    while (stage != Stage::finished) {
      switch (stage) {
        case Stage::start: stage = start(); break;
        case Stage::first_direction: stage = first_direction(); break;
        case Stage::iteration: stage = iteration(); break;
        case Stage::argument_test: stage = argument_test(); break;
        case Stage::gradient_step: stage = gradient_step(); break;
        case Stage::all_criteria: stage = all_criteria(); break;
        case Stage::limits: stage = limits(); break;
        case Stage::direction_update: stage = direction_update(); break;
        case Stage::finished: break;
      }
    }
  }

  Stage start() {
    // F is evaluated here only when no value for the starting point is known.
    if (!(d_.stat(st::evaluations) != 0 && d_.stat(st::f_start_defined) != 0))
      d_.fStart = objective_.e4fun1(d_.xStart);
    // Copies the fixed variables too; iteration() later moves only the free ones.
    for (int i = 0; i < n_; ++i) d_.xEnd[at(i)] = d_.xStart[at(i)];
    d_.fEnd = d_.fStart;
    new_gradient();
    if (level_ >= detail_level) {
      list(d_.gEnd, start_gradient_title);
      write_labelled(d_.dwUnit, "Euclidean norm of the gradient:", s_.gradient_norm);
    }
    // The limit is the absolute noise of F: F = 1 and FrlErr = 1e-10 give 2e-10. Below it the
    // gradient offers no dependable direction.
    if (s_.gradient_norm < (std::abs(d_.fEnd) + 1) * d_.FrlErr)
      return stop(fom_small_start_gradient, small_gradient_reason);
    return Stage::first_direction;
  }

  // Builds a downhill direction without any history: -g for the conjugate methods and -g over the
  // Hessian diagonal for the quasi-Newton ones.
  Stage first_direction() {
    // Zero tells initial_step() that there is no previous step length to reuse.
    s_.argument_change = 0;
    s_.restart = false;
    if (method_ == 3) s_.powell_threshold = 0.2;
    prepare_diagonal();
    // A Hessian already defined is kept, so a run can build on it; otherwise the prepared diagonal
    // starts it.
    if (d_.stat(st::hesse_defined) == 0 && quasi_newton()) {
      for (int j = 0; j < n_; ++j)
        for (int i = 0; i < n_; ++i)
          d_.Hesse[element(i, j)] = i == j && is_free(i) ? d_.Hdiag[at(i)] : 0.0;
    }
    if (quasi_newton()) {
      int error = 0;
      e4hes3(d_, error);
      double sum = 0;
      for (int i = 0; i < n_; ++i) {
        // g = 4 with a diagonal of 2 gives -2. prepare_diagonal() must come first, as it makes the
        // free diagonal elements positive and so keeps this direction downhill.
        d_.direct[at(i)] = is_free(i) ? -d_.gEnd[at(i)] / d_.Hdiag[at(i)] : 0.0;
        sum += d_.direct[at(i)] * d_.direct[at(i)];
      }
      s_.direction_norm = sum > 0 ? std::sqrt(sum) : 0.0;
    } else {
      for (int i = 0; i < n_; ++i) d_.direct[at(i)] = is_free(i) ? -d_.gEnd[at(i)] : 0.0;
      s_.direction_norm = s_.gradient_norm;
    }
    // Makes the first beale_powell() call store its restart direction before any gamma term needs
    // one.
    if (method_ == 3) s_.restart = true;
    // iteration() adds 1 before use, so the first pass sees 0, which marks steepest descent.
    s_.restart_counter = -1;
    return Stage::iteration;
  }

  // Makes the diagonal usable as a divisor: unit when none is known, otherwise positive and not
  // too small next to its largest element.
  void prepare_diagonal() {
    if (d_.stat(st::hdiag_defined) == 0) {
      for (int i = 0; i < n_; ++i) d_.Hdiag[at(i)] = is_free(i) ? 1.0 : 0.0;
      return;
    }
    double largest = 0;
    for (int i = 0; i < n_; ++i) {
      if (!is_free(i)) continue;
      if (d_.Hdiag[at(i)] < 0) {
        write_formatted(d_.dwUnit, negative_diagonal_format, {i + 1});
        d_.Hdiag[at(i)] = -d_.Hdiag[at(i)];
      }
      largest = std::max(largest, d_.Hdiag[at(i)]);
    }
    for (int i = 0; i < n_; ++i) {
      if (!is_free(i)) continue;
      // For elements 100 and 0.2 the floor is 1, so 0.2 becomes 1. This limits how far one
      // variable can dominate the first direction. If all elements are practically 0, they become
      // 1.
      if (largest >= smallest_)
        d_.Hdiag[at(i)] = std::max(d_.Hdiag[at(i)], 0.01 * largest);
      else
        d_.Hdiag[at(i)] = 1;
    }
  }

  // Makes the last end point the new start, runs one line search along direct and applies the
  // function test. The gradient at the new point is left to gradient_step(), so a run stopped
  // earlier does not pay for it.
  Stage iteration() {
    ++d_.stat(st::iterations);
    ++s_.restart_counter;
    for (int i = 0; i < n_; ++i) {
      if (!is_free(i)) continue;
      d_.xStart[at(i)] = d_.xEnd[at(i)];
      // Besides forming deltaG, gStart feeds the adaptive step choice in e4grd1, so it must be
      // moved before the next gradient.
      d_.gStart[at(i)] = d_.gEnd[at(i)];
    }
    d_.fStart = d_.fEnd;
    // Saved before the next gradient overwrites it; it is the divisor of beta in methods 1 and 2.
    if (method_ == 1 || method_ == 2) s_.previous_gradient_square = s_.gradient_square;
    s_.message.clear();
    if (s_.restart) s_.message = restart_title;
    // Placed after the restart title so that it wins when both apply.
    if (s_.restart_counter == 0) s_.message = steepest_title;
    initial_step();
    if (level_ >= 2) banner();
    if (level_ >= detail_level) {
      list(d_.direct, direction_title);
      write_labelled(d_.dwUnit, "Step in fractions of direction vector:", s_.step);
    }
    if (d_.stat(tol_scale_defined) != 0) d_.stat(st::tolerance_multiplier) = 1;
    // Set again after initial_step(), where e4err1 receives fStart by reference.
    d_.fEnd = d_.fStart;
    int search_mode = 1;
    LinearSearchSettings settings;
    settings.bound = s_.step_bound;
    settings.unit = d_.dwUnit;
    settings.level = level_;
    settings.step_limit = s_.search_step_limit;
    settings.termination_mode = d_.stat(local_termination);
    settings.caller = "E4FOM1";
    // The search moves xEnd and fEnd and returns in deltaXn the signed multiple of direct that it
    // took.
    e4srh1(objective_, d_.xStart, d_.xEnd, d_.direct, s_.step, d_.fEnd, d_.deltaXn, d_.deltaF,
           d_.aux3, n_, search_mode, settings);
    d_.stat(st::tolerance_multiplier) = 0;
    // Marks the kept state as belonging to this method, which both a continued run and the
    // adaptive gradient check.
    d_.stat(st::method_executed) = method_;
    // No point was found. The counters were raised at the top of the stage and are taken back, so
    // the failed pass is not counted.
    if (d_.deltaXn == 0) {
      --d_.stat(st::iterations);
      --s_.restart_counter;
      return stop(fom_search_failed, failed_reason);
    }
    // gEnd still belongs to the old point until gradient_step() runs.
    d_.stat(st::gradient_defined) = 0;
    e4vadd(d_.deltaX, d_.xEnd, '-', d_.xStart, n_, d_.iFixer);
    // A norm: the search may have turned round (deltaXn < 0), which must neither pass the
    // argument test nor turn the next initial step round.
    s_.argument_change = std::abs(d_.deltaXn) * s_.direction_norm;
    s_.argument_norm = norm(d_.xEnd);
    if (level_ >= 1) table_row();
    if (level_ >= 2) {
      int status = 0;
      i5wra1(d_.dwUnit, d_.xEnd, 1, 1, n_, new_point_title, status);
    }
    if (level_ >= detail_level) {
      write_labelled(d_.dwUnit, "Norm of the argument change:", s_.argument_change);
      write_labelled(d_.dwUnit, "Function value:", d_.fEnd);
      write_labelled(d_.dwUnit, "Change in the function value:", d_.deltaF);
    }
    // The tests count from 0 in each iteration, so all three must hold at the same point.
    s_.satisfied = 0;
    // A decrease has a negative deltaF. The limit is the noise of F, 1e-6 for F = 99 and FrlErr =
    // 1e-8; a smaller decrease cannot be told from noise.
    if (-d_.deltaF < (std::abs(d_.fEnd) + 1) * d_.FrlErr) {
      // When all criteria are required, this code is provisional and is replaced by the stage that
      // ends the run.
      iFlag_ = fom_function_change;
      s_.message = indented(function_reason);
      s_.satisfied = 1;
      if (weak()) return Stage::finished;
    }
    return Stage::argument_test;
  }

  // Finds the trial multiple of direct and its upper bound for the line search, from the previous
  // step length where there is one and otherwise from xStep.
  void initial_step() {
    if (s_.argument_change == 0 || s_.direction_norm == 0) {
      if (d_.stat(st::x_step_defined) == 0) {
        int error = 0;
        e4err1(objective_, d_.xStart, d_.fStart, error, "E4FOM1");
      }
      if (s_.direction_norm != 0) {
        // The largest multiple of direct that stays within xStep: direct (2, 0.5) and steps (1, 1)
        // give 0.5.
        e4relchg(d_.direct, d_.xStep, n_, s_.step, d_.iFixer);
      } else {
        // A zero direction cannot be searched, so the natural steps themselves become the
        // direction.
        for (int i = 0; i < n_; ++i) d_.direct[at(i)] = is_free(i) ? d_.xStep[at(i)] : 0.0;
        if (s_.argument_change != 0) {
          s_.direction_norm = norm(d_.direct);
          // Makes the move as long as the previous one: the multiple times the new direction's
          // norm equals argument_change.
          s_.step = s_.argument_change / s_.direction_norm;
        } else {
          s_.step = 1;
        }
        if (level_ >= 2) s_.message = arbitrary_title;
      }
    } else {
      // Conjugate directions carry no natural length, so the last move is repeated: 0.3 over a
      // norm of 6 gives 0.05. Quasi-Newton directions are full steps of the model and start at 1.
      s_.step = method_ < 6 ? s_.argument_change / s_.direction_norm : 1.0;
    }
    if (d_.stat(step_maximum_defined) == 0) {
      s_.step_bound = 1000 * std::abs(s_.step);
    } else {
      e4relchg(d_.direct, d_.stpMax, n_, s_.step_bound, d_.iFixer);
      // Limits the size but keeps the sign of the step.
      if (s_.step_bound < std::abs(s_.step)) s_.step = std::copysign(s_.step_bound, s_.step);
    }
  }

  Stage argument_test() {
    // For a norm of 1 and FrlErr = 1e-10 the limit is 2e-5. The 1 keeps the test meaningful near
    // the origin.
    if (s_.argument_change < (1 + s_.argument_norm) * std::sqrt(d_.FrlErr)) {
      iFlag_ = fom_argument_change;
      s_.message = indented(argument_reason);
      ++s_.satisfied;
      if (weak()) return Stage::finished;
    }
    return Stage::gradient_step;
  }

  Stage gradient_step() {
    // Needed even when an earlier test has held, since direction_update() builds deltaG from it.
    new_gradient();
    // Looser than the start test: F = 1 and FrlErr = 1e-9 give about 2e-3, against 2e-9 there.
    if (s_.gradient_norm < (std::abs(d_.fEnd) + 1) * std::pow(d_.FrlErr, 0.333)) {
      iFlag_ = fom_gradient_norm;
      s_.message = std::string(gradient_reason);
      ++s_.satisfied;
      if (weak()) return Stage::finished;
      return Stage::all_criteria;
    }
    // With single tests any success has already ended the run, so the count need not be checked.
    return weak() ? Stage::limits : Stage::all_criteria;
  }

  Stage all_criteria() {
    if (s_.satisfied == 3) return stop(fom_all_criteria, all_reason);
    return Stage::limits;
  }

  // Checked between iterations, so a line search and its gradient can carry the evaluation count
  // past the limit.
  Stage limits() {
    if (d_.stat(st::iterations) >= s_.iteration_limit) return stop(fom_iteration_count, iteration_reason);
    if (d_.stat(st::evaluations) >= s_.evaluation_limit)
      return stop(fom_evaluation_count, evaluation_reason);
    return Stage::direction_update;
  }

  // Forms the gradient change and its products, updates the curvature information and then
  // computes the next direction. deltaX must still be that of the last search.
  Stage direction_update() {
    e4vadd(d_.deltaG, d_.gEnd, '-', d_.gStart, n_, d_.iFixer);
    const double dg_norm = norm(d_.deltaG);
    s_.dg_dg = dg_norm * dg_norm;
    s_.dx_dg = e4dot(d_.deltaX, d_.deltaG, n_, d_.iFixer);
    // The updates divide by this product. It vanishes when the gradient did not change along the
    // step, as for a linear function.
    if (std::abs(s_.dx_dg) < smallest_) return stop(fom_singular, singular_reason, false);
    // Keeps the diagonal current for the next adaptive gradient, which chooses its intervals from
    // it.
    if (d_.stat(st::derivative_scheme) == adaptive_differences) {
      int error = 0;
      e4hes2(d_, d_.Hdiag, s_.dx_dg, error);
    }
    if (quasi_newton()) {
      int error = 0;
      e4hes1(d_, s_.dx_dg, error);
      if (error != 0) return stop(fom_update_failed, impossible_reason, false);
      quasi_newton_direction();
    } else if (!conjugate_direction()) {
      return Stage::finished;
    }
    // beale_powell() has already set the norm for method 3, as its own acceptance test needs it.
    if (method_ != 3) s_.direction_norm = norm(d_.direct);
    if (level_ >= detail_level) update_listing();
    return Stage::iteration;
  }

  void list(std::span<const double> v, std::string_view title) {
    int status = 0;
    i5wra1(d_.dwUnit, v, 1, 1, n_, title, status);
  }

  // What the direction update used and made, at the detailed message levels.
  void update_listing() {
    list(d_.gEnd, corresponding_gradient_title);
    write_labelled(d_.dwUnit, "Euclidean norm of the gradient:", s_.gradient_norm);
    write_labelled(d_.dwUnit, "Scalar product of <DX,DG>:", s_.dx_dg);
    if (d_.stat(st::derivative_scheme) == adaptive_differences) list(d_.Hdiag, hessian_diagonal_title);
    if (method_ >= 1 && method_ <= 3) write_labelled(d_.dwUnit, "BETA-multiplier:", s_.beta);
    if (method_ == 3) write_labelled(d_.dwUnit, "GAMMA-multiplier:", s_.gamma);
    if (quasi_newton()) {
      int status = 0;
      i5wra1(d_.dwUnit, d_.Hesse, max_variables, n_, n_, hessian_matrix_title, status);
    }
    list(d_.direct, next_direction_title);
  }

  // Computes -V·R⁻¹·Vᵀ·g from the eigenvalues and eigenvectors over the free variables. Fixed
  // components are not touched and keep the 0 given by first_direction().
  void quasi_newton_direction() {
    for (int i = 0; i < n_; ++i) {
      if (!is_free(i)) continue;
      double sum = 0;
      for (int j = 0; j < n_; ++j) {
        if (!is_free(j)) continue;
        double inverse = 0;
        for (int k = 0; k < n_; ++k) {
          // Directions with a zero eigenvalue are left out instead of divided by, so no move is
          // made along them.
          if (!is_free(k) || d_.R_eigen[at(k)] == 0) continue;
          inverse += d_.V_eigen[element(i, k)] * d_.V_eigen[element(j, k)] / d_.R_eigen[at(k)];
        }
        sum += inverse * d_.gEnd[at(j)];
      }
      // With one free variable, eigenvalue 4, eigenvector 1 and g = 2, the component is -0.5.
      d_.direct[at(i)] = -sum;
    }
  }

  // Methods 1 to 4; false when the run stopped (code 10).
  bool conjugate_direction() {
    const int free_count = d_.stat(st::free_variables);
    auto& dir = d_.direct;
    const auto& g = d_.gEnd;
    s_.beta = s_.gamma = 0;
    // Fletcher-Reeves and Polak-Ribiere divide by the previous squared gradient norm: where it
    // vanished (the search started on a stationary point) they start again downhill.
    const bool no_previous_gradient = s_.previous_gradient_square < smallest_;
    // Conjugacy wears off after about as many steps as there are free variables. With 3 of them
    // the counter runs 0, 1, 2, 3 and then steepest descent starts a new cycle.
    if ((method_ == 1 || method_ == 2) &&
        (s_.restart_counter == free_count || no_previous_gradient)) {
      for (int i = 0; i < n_; ++i) dir[at(i)] = is_free(i) ? -g[at(i)] : 0.0;
      // Becomes 0 in the next iteration, which then carries the steepest-descent title.
      s_.restart_counter = -1;
      return true;
    }
    s_.gk_dg = e4dot(d_.gEnd, d_.deltaG, n_, d_.iFixer);
    if (method_ == 1 || method_ == 2) {
      // With a previous square of 4, a current one of 1 and gk_dg = 0.5, method 1 gives 0.25 and
      // method 2 gives 0.125.
      s_.beta = (method_ == 1 ? s_.gradient_square : s_.gk_dg) / s_.previous_gradient_square;
      for (int i = 0; i < n_; ++i)
        if (is_free(i)) dir[at(i)] = s_.beta * dir[at(i)] - g[at(i)];
      return true;
    }
    if (method_ == 4) {
      // After an exact line search g is orthogonal to deltaX and p is 0, which leaves -g plus a
      // multiple of the last step. The p terms correct for an inexact search without storing a
      // matrix.
      const double p = e4dot(d_.gEnd, d_.deltaX, n_, d_.iFixer);
      const double c = 1 + s_.dg_dg / s_.dx_dg;
      for (int i = 0; i < n_; ++i)
        if (is_free(i))
          dir[at(i)] = ((d_.deltaG[at(i)] - c * d_.deltaX[at(i)]) * p + d_.deltaX[at(i)] * s_.gk_dg) /
                           s_.dx_dg -
                       g[at(i)];
      return true;
    }
    return beale_powell();
  }

  // Adds to the usual beta term a gamma term along the stored restart direction, and restarts when
  // successive gradients lose orthogonality, the counter runs out or the result is not clearly
  // downhill. False means stop() was called.
  bool beale_powell() {
    const int free_count = d_.stat(st::free_variables);
    auto& dir = d_.direct;
    const auto& g = d_.gEnd;
    // The counter is 0 only after first_direction(), so the restart requested there survives for
    // the first update.
    if (s_.restart_counter != 0) s_.restart = false;
    // Successive gradients would be orthogonal on a quadratic with exact searches. A product of
    // 0.5 against a square of 2 gives 0.25, above the threshold of 0.2, and forces a restart.
    const double t = e4dot(d_.gStart, d_.gEnd, n_, d_.iFixer) / s_.gradient_square;
    if (std::abs(t) > s_.powell_threshold) {
      s_.restart = true;
      if (level_ >= 2) write_formatted(d_.dwUnit, labelled_format, {restart_ratio_text, t});
    }
    if (s_.restart_counter == free_count) {
      s_.restart = true;
      if (level_ >= 2) write_line(d_.dwUnit, restart_counter_line);
    }
    const double d_dg = e4dot(d_.direct, d_.deltaG, n_, d_.iFixer);
    // d_dg divides beta and may become the divisor of later gammas.
    if (std::abs(d_dg) < smallest_) {
      stop(fom_singular_restart, singular_reason, false);
      return false;
    }
    const double beta = s_.gk_dg / d_dg;
    s_.beta = beta;
    // At most two rounds: the second has restart set and returns before the downhill test.
    for (;;) {
      double gamma = 0;
      if (!s_.restart) {
        // Uses the pair stored at the last restart, so a restart must have come before;
        // first_direction() makes sure of that.
        gamma = e4dot(g, d_.aux2, n_, d_.iFixer) / s_.restart_denominator;
        s_.gamma = gamma;
      } else {
        // From here until the next restart, gamma uses this divisor together with aux1 and aux2.
        s_.restart_denominator = d_dg;
        // The next iteration raises it to 1, so the following update clears the restart flag.
        s_.restart_counter = 0;
        for (int i = 0; i < n_; ++i) {
          d_.aux1[at(i)] = is_free(i) ? dir[at(i)] : 0.0;
          d_.aux2[at(i)] = is_free(i) ? d_.deltaG[at(i)] : 0.0;
        }
      }
      for (int i = 0; i < n_; ++i) {
        if (!is_free(i)) continue;
        dir[at(i)] = beta * dir[at(i)] - g[at(i)];
        if (!s_.restart) dir[at(i)] += gamma * d_.aux1[at(i)];
      }
      s_.direction_norm = norm(dir);
      if (s_.restart) return true;
      // The ratio is -1 for plain steepest descent. Values between -1.2 and -0.8 pass; otherwise
      // the cosine between direction and gradient must be below -0.2. With norms 2 and 1 that
      // means a ratio below -0.4.
      const double ratio = e4dot(dir, g, n_, d_.iFixer) / s_.gradient_square;
      if ((ratio > -1.2 && ratio < -0.8) || ratio < -0.2 * s_.direction_norm / s_.gradient_norm)
        return true;
      if (level_ >= 2) {
        write_line(d_.dwUnit, orthogonal_line);
        write_line(d_.dwUnit, restart_need_line);
        write_formatted(d_.dwUnit, labelled_format, {"            <DIRECT,GK> / GKN2 =", ratio});
      }
      s_.restart = true;
    }
  }

  void banner() {
    auto boxed = [](std::string text) {
      // resize() cuts as well as pads, so the right border stays in its column for long text too.
      text.resize(71, ' ');
      return text + "//";
    };
    const std::string rule = " " + std::string(72, '/');
    std::string method(method_name(method_));
    method.resize(50, ' ');
    std::string title = s_.message;
    title.resize(50, ' ');
    write_line(d_.dwUnit, "");
    write_line(d_.dwUnit, rule);
    write_line(d_.dwUnit, boxed(" //  Routine:    E4FOM1"));
    write_line(d_.dwUnit, boxed(" //  Method:     " + method));
    write_line(d_.dwUnit,
               boxed(" //  Iteration:  " + format_text("(I5)", {d_.stat(st::iterations)}) + title));
    write_line(d_.dwUnit, rule);
    write_line(d_.dwUnit, "");
  }

  void table_row() {
    const int iteration = d_.stat(st::iterations);
    // The heading is repeated every tenth iteration to keep long tables readable.
    if (iteration == 1 || iteration % 10 == 0)
      write_line(d_.dwUnit, quasi_newton() ? quasi_newton_header : conjugate_header);
    const int remaining = s_.iteration_limit - iteration;
    if (quasi_newton())
      write_formatted(d_.dwUnit, quasi_newton_row,
                      {remaining, d_.stat(st::evaluations), d_.fEnd, s_.argument_change, d_.hCondNow});
    else
      write_formatted(d_.dwUnit, conjugate_row,
                      {remaining, d_.stat(st::evaluations), d_.fEnd, s_.argument_change});
  }

  void report() {
    // The messages have varying trailing blanks; they are trimmed so that the full stop follows
    // the text directly.
    std::string reason = s_.message;
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
    if (iFlag_ == fom_search_failed && reason.empty()) reason = indented(failed_reason);
    write_line(d_.dwUnit, "");
    write_line(d_.dwUnit, stopped_line);
    write_line(d_.dwUnit, reason + ".");
    write_formatted(d_.dwUnit, return_format, {d_.stat(st::iterations), d_.stat(st::evaluations)});
  }

  Objective& objective_;
  DataSet& d_;
  // Owned by the caller and kept between calls: it holds the limits, norms and restart data that a
  // continued run goes on with.
  GradientMinimiserState& s_;
  int& iFlag_;
  double eps_ = 0, smallest_ = 0;
  int digits_ = 0, method_ = 0, n_ = 0, level_ = 0;
};

}  // namespace

void e4fom1(Objective& objective, GradientMinimiserState& state, int& iFlag) {
  DataSet& d = objective.data();
  const int method = d.stat(st::method);
  // Methods 1 to 4 and 6 to 12 are handled here. Other numbers, or no free variable, return with
  // iFlag and the state unchanged.
  if (method < 1 || method == 5 || method > 12 || d.stat(st::free_variables) == 0) return;
  // This method has its own driver, so GradientRun and its kept state are not involved and iFlag
  // is left alone.
  if (method == 12) {
    int error = 0;
    e4jaf1(objective, error);
    return;
  }
  GradientRun run(objective, state, iFlag);
  run.run();
}

}  // namespace pelmo::quarn
