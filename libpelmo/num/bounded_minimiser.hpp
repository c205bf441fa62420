// Minimisation of a smooth function of a few variables within simple bounds, from function
// values only: a projected quasi-Newton method (Gill and Murray's bounded quasi-Newton scheme as
// published in "Practical Optimization", Gill, Murray and Wright 1981, ch. 4.3 and 5.5): forward-
// or central-difference gradients with per-variable intervals from a central-difference probe,
// a BFGS secant update kept positive definite, variables held at a bound while the gradient
// pushes them out and released by its sign, a safeguarded line search cut at the nearest bound
// and the step bound, and a local search that confirms the end point. Also the two argument
// lists through which the programs call it (e04jaf) and the pieces of the larger one.
#pragma once

#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace pelmo {

// The objective as the minimiser calls it: the value at x, which lies inside the bounds.
using BoundedObjective = std::function<double(std::span<const double> x)>;
// The objective routine of the suite's argument lists: fc = f(xc), n = xc.size().
using Funct1 = std::function<void(int n, std::span<const double> xc, double& fc)>;

// State of a variable on return: free, held at its lower or upper bound, or fixed by two equal
// bounds.
inline constexpr int variable_free = 1;
inline constexpr int variable_at_lower = -1;
inline constexpr int variable_at_upper = -2;
inline constexpr int variable_fixed = -3;

// Result codes (the ifail values of e04jaf).
inline constexpr int minimiser_converged = 0;         // minimum found and confirmed
inline constexpr int minimiser_bad_argument = 1;      // an argument is out of range
inline constexpr int minimiser_evaluation_limit = 2;  // evaluation limit or iteration cap passed
inline constexpr int minimiser_ended_short = 3;       // no lower point along the search direction
inline constexpr int minimiser_update_failed = 4;     // the Hessian approximation broke down
inline constexpr int minimiser_unbounded = 9;         // a variable reached magnitude 999 990

// No cap on the number of iterations.
inline constexpr int no_iteration_cap = -1;

// What the monitor sees every print_interval iterations.
struct MinimiserProgress {
  int iteration = 0;
  int evaluations = 0;
  double f = 0;
  std::span<const double> x;
  std::span<const double> gradient;
};

// Controls of one minimisation.
struct BoundedMinimiserOptions {
  int print_interval = 0;  // the monitor is called every print_interval iterations; 0: never
  std::function<void(const MinimiserProgress&)> monitor;
  int max_evaluations = 1000;
  int iteration_cap = no_iteration_cap;  // iterations (line searches) allowed; see below
  double eta = 0.5;         // line-search accuracy, 0 <= eta < 1 (0: as exact as it can)
  double xtol = 0;          // accuracy in the variables; below eps in magnitude: 10·√eps
  double step_bound = 1e5;  // largest step length ‖Δx‖
  double estimated_minimum = std::numeric_limits<double>::quiet_NaN();  // NaN: no estimate
  bool local_search = true;  // confirm the end point by probing along each free variable
  // An iteration that lowers f by no more than this fraction of |f| ends the run as converged
  // (for objectives such as the NSD whose minimum is not 0 and whose last digits are noise);
  // 0: only the standard tests.
  double relative_stall = 0;
};

// Finite-difference intervals and the start of the quasi-Newton iteration.
struct MinimiserStart {
  double f = 0;                          // objective at x
  std::vector<double> intervals;         // forward-difference interval of each variable
  std::vector<double> hessian_lower;     // strict lower triangle of L, packed by rows
  std::vector<double> hessian_diagonal;  // D of L·D·Lᵀ
  std::vector<double> gradient;          // gradient estimate at x
};

// The outcome of one minimisation; x (the caller's) holds the lowest point found.
struct BoundedMinimiserResult {
  int code = minimiser_converged;
  int evaluations = 0;
  int iterations = 0;
  double f = 0;
  int max_evaluations = 0;  // as lowered by the iteration cap
  std::vector<int> states;
  MinimiserStart end;  // intervals, factorised Hessian and gradient at the end
};

// Evaluates f at x (clamped into the bounds first) and, for every variable whose bounds differ,
// at x ± h with a trial step of its own (one-sided next to a bound): forward-difference
// intervals balancing truncation against rounding, a central-difference gradient and the
// diagonal of the second derivatives. 1 + 2·(free variables) evaluations, counted in
// evaluations.
MinimiserStart estimate_intervals(const BoundedObjective& objective, std::span<const double> lower,
                                  std::span<const double> upper, std::span<double> x,
                                  int& evaluations);
// Runs the quasi-Newton iteration from a start (value, gradient, intervals and factorised
// Hessian at x). x comes back as the lowest point found and result.f as its value.
BoundedMinimiserResult run_quasi_newton(const BoundedObjective& objective,
                                        std::span<const double> lower,
                                        std::span<const double> upper, std::span<double> x,
                                        const MinimiserStart& start,
                                        const BoundedMinimiserOptions& options);
// Both in turn, with the diagonal start Hessian accepted as the driver accepts it.
BoundedMinimiserResult minimise_bounded(const BoundedObjective& objective,
                                        std::span<const double> lower,
                                        std::span<const double> upper, std::span<double> x,
                                        const BoundedMinimiserOptions& options);
// Keeps the diagonal second-derivative estimate as the start Hessian when every element is at
// least eps and it is not too badly scaled (dmin > 1 or dmax <= dmin·0.01/(√n·eps)); otherwise
// sets the identity. The lower triangle is cleared either way.
void accept_start_hessian(MinimiserStart& start);

// The eleven-argument minimiser of the superposition tools: minimises funct1 over
// x(1..n) within the bounds (ibound 0: bl, bu per variable; 1: none; 2: x >= 0; 3: bl(1), bu(1)
// for all), from x, and returns the lowest point found in x and its value in f. liw >= n + 2,
// lw >= max(n(n-1)/2, 1) + 12n; iw(3..n+2) receive the states. Our controls: at most
// (n div 3 + n + 15)·20n evaluations, eta 0.5 (0 for n = 1), xtol 10·√eps, step bound 100000,
// no estimate of the minimum, the local search on, and an iteration that lowers F by less than
// 1e-4·|F| taken as the end (the tools print the NSD to four digits). ifail 1 (soft) returns a
// non-zero code after the two abnormal-exit lines; 0 stops the program with them.
void e04jaf(const Funct1& funct1, int n, int ibound, std::span<double> bl, std::span<double> bu,
            std::span<double> x, double& f, std::span<int> iw, int liw, std::span<double> w, int lw,
            int& ifail);
// The nineteen-argument driver: the same problem with the inner controls passed in (iprint
// monitor frequency, maxcal evaluation limit (lowered by the iteration cap), nf evaluations of
// this call, niter iteration counter, eta, xtol, stepmx (replaced by 1 + e4evn1(x)), fest
// estimate of the minimum (−1 when |F| <= √eps at the start, 10F when F < −√eps)); codes 0 to 9;
// W holds DELTA, HESL, HESD and G at 9n, 10n, 10n + lh and 11n + lh. iteration_cap is the
// setting the caller shares with the inner iteration (no_iteration_cap: none); relative_stall
// as in BoundedMinimiserOptions (0: only the standard tests); active_mask flags the variables
// whose norm sets stepmx (empty: none, stepmx 1).
void e04jaf(const Funct1& funct1, int n, int ibound, std::span<double> bl, std::span<double> bu,
            std::span<double> x, double& f, std::span<int> iw, int liw, std::span<double> w, int lw,
            int& ifail, int iprint, int& maxcal, int& nf, int& niter, double& eta, double xtol,
            double& stepmx, double& fest, int iteration_cap = no_iteration_cap,
            double relative_stall = 0, std::span<const bool> active_mask = {});
// The objective adapter of the driver: iflag != 3 evaluates fc at xc; iflag = 3 replaces each
// h(j) by the value at xc displaced by h(j) along variable j (n evaluations), xc restored.
void e04cgy(const Funct1& funct1, int iflag, int n, std::span<double> xc, double& fc,
            std::span<double> h);
// Error exit: returns code; a hard ifail (ifail mod 10 != 1) stops the program with
// " <word:6> -E- Fatal error no.<code:5>"; a soft one writes the line with " -E- Soft error
// no." only when the tens digit of ifail is not 0.
int p01aaf(int ifail, int code, std::string_view word);
// Euclidean norm of the elements of x(1..n) flagged in the active-variable mask, scaled by the
// largest of them; sq its square. An empty mask (as here: no caller sets one) gives 0.
double e4evn1(std::span<const double> x, int n, double& sq, std::span<const bool> active_mask = {});

// The abnormal-exit lines of the eleven-argument minimiser.
inline constexpr const char* e04jaf_abnormal_exit =
    " ** ABNORMAL EXIT from routine E04JAF: IFAIL =";
inline constexpr const char* e04jaf_soft_failure = " ** Soft failure - control returned";

}  // namespace pelmo
