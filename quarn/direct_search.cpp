// Coordinate descent with the package's linear search; the simplex of Nelder and Mead (Comput.
// J. 7 (1965) 308) from a regular simplex (Spendley, Hext and Himsworth); the annealing simplex
// of Press et al., Numerical Recipes (amebsa/amotsa), with a tolerance relative to |y| + 1, the
// evaluations of each iteration charged to its budget and fixed coordinates left alone.
#include "quarn/direct_search.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "num/machine_constants.hpp"  // for x02rmdc
#include "quarn/array_io.hpp"         // for i5wra1
#include "quarn/free_vectors.hpp"     // for e4norm, e4relchg
#include "quarn/linear_search.hpp"    // for e4srh1
#include "quarn/noise_estimation.hpp"  // for e4err1, e4tol1
#include "quarn/random_numbers.hpp"   // for e4ranmar
#include "quarn/routine_support.hpp"  // for at, machine_limits
#include "sys/format.hpp"             // for write_formatted
#include "sys/units.hpp"              // for write_line

namespace pelmo::quarn {

namespace {

// Minimises the objective by one of three methods that work on the shared DataSet and leave their
// result in xStart, xEnd, fStart and fEnd. Coordinate descent runs linear searches along the free
// variables in turn. The two simplex methods keep their vertices as columns of Hesse and the
// values in Hdiag, set up by start_simplex; these arrays must stay untouched between calls if
// CONTINUE is to resume. SimplexState carries what else must outlive a call. The codes below are
// stored in method_executed, by which a later call recognises its own simplex.
constexpr int coordinate_method = 14;
constexpr int nelder_mead_method = 15;
constexpr int annealing_method = 18;
constexpr int computation_mode = 5;
constexpr int step_maximum_defined = 53;

// Coordinate descent.
constexpr std::string_view closed_format =
    "(' E4CDM1 ---',I4,'-th coordinate is closed to search.')";
constexpr std::string_view coordinate_format =
    "(' ',I4,'-th coordinate: DELTAF =',1PE14.6,', DELTAX =',1PE14.6)";
constexpr std::string_view cycle_format =
    "(' E4CDM1 ---',' Results for',I7,' iteration (remained',I7,'):')";
constexpr std::string_view final_line = " E4CDM1 --- FINAL RESULTS:";
constexpr std::string_view result_format =
    "(12X,'Function value at the minimum =',1PE14.6,/,12X,'Change in the function value  =',"
    "1PE14.6,/,12X,'Norm of the argument change   =',1PE14.6)";
// The initial step of a coordinate search, in units of xStep, and its bound when stpMax is
// not defined.
constexpr double coordinate_step = 1.0;
constexpr double default_step_bound = 1000.0;

// Both simplex minimisers.
constexpr std::string_view start_title_format =
    "(/,' ',A,' --- information at the start of the ','search:',/)";
constexpr std::string_view start_values_format =
    "(' step ','--------------------',1PE14.6,/,' step1 ','-------------------',1PE14.6,/,"
    "' step2 ','-------------------',1PE14.6,/,' starting function value -',1PE14.6)";
constexpr std::string_view initial_vertices_title = " initial vertex coordinates:";
constexpr std::string_view vertex_values_title = " vertex function values:";
constexpr std::string_view start_rule =
    " ----------------------------------------------------------------------";

// Nelder-Mead.
constexpr std::string_view vertices_at_format = "(' vertex coordinates at ',I8,' iteration:')";
constexpr std::string_view largest_format =
    "(' largest function value no.',I4,' ) -',1PE14.6,/,' least function value no.',I4,"
    "' ) ---',1PE14.6)";
constexpr std::string_view nm_header = " E04DSMNM --- |# succ. | NFE rem.|      f      |  deltaf  |";
constexpr std::string_view nm_row = "(14X,'|',I8,'|',I9,'|',1PE12.5,' |',1PE10.3,'|')";
constexpr std::string_view nm_stopped = " E04DSMNM --- search stopped. the reason:";
constexpr std::string_view converged_reason =
    "              all convergence criteria have been satisfied.";
constexpr std::string_view evaluations_reason =
    "              exceeded number of function evaluations.";
constexpr std::string_view nm_return_format =
    "(' return to monitor program after',I8,' successes',/,' total number of function "
    "evaluations =',I8,'.')";
constexpr std::string_view reflected_format = "(' reflected point function value --------',1PE14.6)";
constexpr std::string_view reflected_title = " reflected point coordinates:";
constexpr std::string_view extrapolated_format =
    "(' extrapolated point function value -----',1PE14.6)";
constexpr std::string_view extrapolated_title = " extrapolated point coordinates:";
constexpr std::string_view second_format = "(' second-largest function value ---------',1PE14.6)";
constexpr std::string_view contracted_format =
    "(' contracted point function value -------',1PE14.6)";
constexpr std::string_view contracted_title = " contracted point coordinates:";
constexpr std::string_view replaced_reflected =
    " largest point has been replaced by the reflected one";
constexpr std::string_view replaced_extrapolated =
    " largest point has been replaced by the extrapolated one";
constexpr std::string_view replaced_contracted =
    " largest point has been replaced by the contracted one";
constexpr std::string_view reduced_line = " simplex has been reduced by half";
// Message levels for the simplex listings: from 4 the whole simplex is written before each move,
// from 8 also every trial point and the decision taken.
constexpr int details_level = 8;
constexpr int vertices_level = 4;

// The annealing simplex.
constexpr std::string_view sa_header =
    " E04DSMSA --- |# iters |# F rem. |      F      |change in F|";
constexpr std::string_view sa_row = "(14X,'|',I8,'|',I9,'|',1PE12.5,' |',1PE10.3,' |')";
constexpr std::string_view temperature_format = "(' E04DSMSA --- * Temperature:',1PE10.2)";
// The seeds of the annealing's uniform numbers on its first call.
constexpr int annealing_seed_ij = 1802;
constexpr int annealing_seed_kl = 9373;
// At most this many temperature steps share the evaluation budget.
constexpr int most_temperature_steps = 100;
// The step factors of the annealing simplex's trial points.
constexpr double reflection = -1.0;
constexpr double expansion = 2.0;
constexpr double contraction = 0.5;

// The sense is the reverse of what the array's name suggests: a nonzero entry means that the
// variable may move.
bool is_free(const DataSet& d, int i) { return d.iFixer[at(i)] != 0; }

// Element (i, k) of Hesse, both from 0: variable i of vertex k + 1.
double& vertex_entry(DataSet& d, int i, int k) { return d.Hesse[at(i + k * max_variables)]; }

// A view into Hesse, not a copy. Each vertex is contiguous because the storage is by columns, so
// it can be evaluated in place.
std::span<double> vertex(DataSet& d, int k) {
  return std::span<double>(d.Hesse).subspan(at(k * max_variables), at(d.nVar()));
}

// True when CONTINUE repeats the method last executed.
bool resumed(const DataSet& d) {
  // e4reset sets method_executed to 0, so after a reset the codes no longer match and a new
  // simplex is built.
  return d.stat(computation_mode) == 1 && d.stat(st::method) == d.stat(st::method_executed);
}

// fStart = f(xStart) unless evaluations were made and fStart is defined.
void ensure_start_value(Objective& objective) {
  DataSet& d = objective.data();
  if (!(d.stat(st::evaluations) != 0 && d.stat(st::f_start_defined) != 0))
    d.fStart = objective.e4fun1(d.xStart);
}

void write_vector(const DataSet& d, std::span<const double> v, std::string_view title) {
  int status = 0;
  i5wra1(d.dwUnit, v, 1, 1, d.nVar(), title, status);
}

// There is one vertex more than there are free variables, so Hesse is listed with m + 1 columns
// and Hdiag with m + 1 values.
void write_simplex(const DataSet& d, std::string_view vertices_title) {
  int status = 0;
  const int points = d.stat(st::free_variables) + 1;
  i5wra1(d.dwUnit, d.Hesse, max_variables, d.nVar(), points, vertices_title, status);
  i5wra1(d.dwUnit, d.Hdiag, 1, 1, points, vertex_values_title, status);
}

// The noise and tolerance the simplex needs, the start simplex and its values, and the start
// information from message level 1.
void start_simplex(Objective& objective, std::string_view routine) {
  DataSet& d = objective.data();
  int error = 0;
  // The order matters: e4err1 supplies the steps xStep from which build_start_simplex takes its
  // size, so it has to come first.
  if (d.stat(st::x_step_defined) == 0) e4err1(objective, d.xStart, d.fStart, error, routine);
  if (d.stat(st::f_tolerance_defined) == 0) {
    double tolerance = 0;
    e4tol1(objective, d.xStart, d.fStart, d.aux3, tolerance, error, routine);
  }
  double a = 0, step1 = 0, step2 = 0;
  build_start_simplex(d, a, step1, step2);
  const int n = d.nVar(), points = d.stat(st::free_variables) + 1;
  // Vertex 1 is the start point itself, whose value is already known; only the other m vertices
  // cost an evaluation.
  d.Hdiag[0] = d.fStart;
  for (int k = 1; k < points; ++k) {
    // xStart serves as the argument for each evaluation and ends up holding the last vertex. The
    // start point survives only as vertex 1, and the callers must set xStart again at the end of
    // their run.
    for (int i = 0; i < n; ++i) d.xStart[at(i)] = vertex_entry(d, i, k);
    d.Hdiag[at(k)] = objective.e4fun1(d.xStart);
  }
  if (d.stat(st::message_level) < 1) return;
  // Only six characters are printed, so "E04DSMNM" appears as "E04DSM".
  write_formatted(d.dwUnit, start_title_format, {std::string(routine.substr(0, 6))});
  write_formatted(d.dwUnit, start_values_format, {a, step1, step2, d.fStart});
  write_simplex(d, initial_vertices_title);
  write_line(d.dwUnit, start_rule);
}

// One run of coordinate descent.
class CoordinateDescent {
 public:
  CoordinateDescent(Objective& objective, int& iFlag)
      : objective_(objective), d_(objective.data()), iFlag_(iFlag), n_(d_.nVar()),
        level_(d_.stat(st::message_level)) {}

  // The chosen coordinate decides the course: 1 to n searches that variable once, a value below 1
  // cycles through all free variables, and one above n is refused before anything has been
  // changed.
  void run() {
    const int chosen = d_.stat(st::search_coordinate);
    if (chosen > n_) {
      iFlag_ = cdm_coordinate_beyond;
      return;
    }
    iFlag_ = 0;
    d_.stat(st::method_executed) = coordinate_method;
    ensure_start_value(objective_);
    const double initial_value = d_.fStart;
    // Until results() runs, deltaX holds the start point and not a change; it is turned into the
    // difference there.
    for (int i = 0; i < n_; ++i) d_.deltaX[at(i)] = is_free(d_, i) ? d_.xStart[at(i)] : 0.0;
    const bool single = chosen >= 1;
    if (single && !is_free(d_, chosen - 1)) {
      d_.deltaF = d_.fStart;
      write_formatted(d_.dwUnit, closed_format, {chosen});
      iFlag_ = cdm_coordinate_closed;
      return;
    }
    if (single) {
      d_.stat(st::max_iterations) = 1;
      search(chosen - 1, true);
    } else {
      cycles();
    }
    results(initial_value);
  }

 private:
  // Repeats searches over all free coordinates until a whole cycle brings no decrease or the
  // iteration limit is reached.
  void cycles() {
    const int cycles = d_.stat(st::max_iterations);
    for (int c = 1; c <= cycles; ++c) {
      // The noise estimate works in aux1, which holds the cycle's start point: the steps are
      // estimated first (at the same point as the first search would).
      if (c == 1) ensure_steps();
      for (int i = 0; i < n_; ++i) d_.aux1[at(i)] = d_.xStart[at(i)];
      const double cycle_value = d_.fStart;
      for (int i = 0; i < n_; ++i)
        if (is_free(d_, i)) search(i, false);
      // aux1 changes from the start point of the cycle to the displacement made in it, whose norm
      // is listed.
      for (int i = 0; i < n_; ++i)
        d_.aux1[at(i)] = is_free(d_, i) ? d_.aux1[at(i)] - d_.xStart[at(i)] : 0.0;
      const double decrease = cycle_value - d_.fStart;
      double sq = 0;
      const double path = e4norm(d_.aux1, n_, sq, d_.iFixer);
      if (level_ >= 1 && cycles > 1) {
        write_formatted(d_.dwUnit, cycle_format, {c, cycles - c});
        write_formatted(d_.dwUnit, result_format, {d_.fEnd, decrease, path});
      }
      // If no coordinate has lowered the function, the next cycle would start from the same value,
      // so the run ends: from 5.0 to 5.0 the decrease is 0.
      if (decrease <= 0) return;
    }
  }

  // e4err1 estimates the initial steps xStep when they are not defined.
  void ensure_steps() {
    if (d_.stat(st::x_step_defined) == 0) e4err1(objective_, d_.xStart, d_.fStart, iFlag_, "E4CDM1");
  }

  // One linear search along coordinate i from xStart.
  void search(int i, bool single) {
    // Moves xStart and fStart to the end of the search, so the next coordinate starts from the
    // improved point.
    ++d_.stat(st::iterations);
    ensure_steps();
    // The direction has a single nonzero component of length xStep(i). A step of 1 therefore means
    // one xStep, and the bound is in the same unit.
    for (int j = 0; j < n_; ++j) d_.direct[at(j)] = 0;
    d_.direct[at(i)] = d_.xStep[at(i)];
    double step = coordinate_step, bound = default_step_bound;
    if (d_.stat(step_maximum_defined) != 0) {
      e4relchg(d_.direct, d_.stpMax, n_, bound, d_.iFixer);
      // Shortens the first step to the bound but keeps its sign: with a bound of 0.4 the step 1
      // becomes 0.4.
      if (bound < std::abs(step)) step = std::copysign(bound, step);
    }
    d_.fEnd = d_.fStart;
    LinearSearchSettings settings;
    settings.bound = bound;
    settings.unit = d_.dwUnit;
    settings.level = level_;
    settings.step_limit = 10 * machine_limits().digits;
    settings.termination_mode = d_.stat(st::local_termination);
    settings.caller = "E4CDM1";
    double t = 0, df = 0;
    iFlag_ = 1;
    e4srh1(objective_, d_.xStart, d_.xEnd, d_.direct, step, d_.fEnd, t, df, d_.aux3, n_, iFlag_,
           settings);
    // Must be written before xStart(i) is overwritten below: the change shown is the old
    // coordinate minus the new one.
    if (level_ >= 2 || single)
      write_formatted(d_.dwUnit, coordinate_format, {i + 1, df, d_.xStart[at(i)] - d_.xEnd[at(i)]});
    d_.fStart = d_.fEnd;
    // Copying one coordinate is enough, as the direction is zero in all others.
    d_.xStart[at(i)] = d_.xEnd[at(i)];
  }

  // Changes are start minus end, so a positive deltaF is a decrease. Fixed variables get a change
  // of exactly 0.
  void results(double initial_value) {
    d_.deltaF = initial_value - d_.fStart;
    for (int i = 0; i < n_; ++i) {
      d_.deltaX[at(i)] = is_free(d_, i) ? d_.deltaX[at(i)] - d_.xStart[at(i)] : 0.0;
      d_.xEnd[at(i)] = d_.xStart[at(i)];
    }
    d_.fEnd = d_.fStart;
    double sq = 0;
    d_.deltaXn = e4norm(d_.deltaX, n_, sq, d_.iFixer);
    if (level_ < 1) return;
    write_line(d_.dwUnit, "");
    write_line(d_.dwUnit, final_line);
    write_formatted(d_.dwUnit, result_format, {d_.fStart, d_.deltaF, d_.deltaXn});
  }

  Objective& objective_;
  DataSet& d_;
  int& iFlag_;
  int n_, level_;
};

// One run of the Nelder-Mead simplex on the simplex in Hesse/Hdiag.
class NelderMead {
 public:
  // m_ is read here, before start_simplex counts the free variables again, so stat(free_variables)
  // must already be correct when the object is made.
  NelderMead(Objective& objective, SimplexState& state)
      : objective_(objective), d_(objective.data()), state_(state), n_(d_.nVar()),
        m_(d_.stat(st::free_variables)), level_(d_.stat(st::message_level)) {}

  void run() {
    // The limit is a total, not a remainder: with 120 evaluations made and 500 allowed it is 620.
    // It is taken before the start simplex is built, so those evaluations count as well.
    const int limit = d_.stat(st::evaluations) + d_.stat(st::max_evaluations);
    if (!resumed(d_)) {
      ensure_start_value(objective_);
      start_simplex(objective_, "E04DSMNM");
      state_.previous_least = d_.fStart;
    }
    d_.stat(st::method_executed) = nelder_mead_method;
    for (int it = 0;; ++it) {
      if (level_ >= vertices_level) {
        write_formatted(d_.dwUnit, vertices_at_format, {it});
        write_simplex(d_, "");
      }
      // Finds the highest and the lowest vertex. The comparisons are strict, so among equals the
      // first wins; if all values agree, h and l are both 0 and the spread is 0.
      int h = 0, l = 0;
      for (int k = 1; k <= m_; ++k) {
        if (value(k) > value(h)) h = k;
        if (value(k) < value(l)) l = k;
      }
      if (level_ >= details_level)
        write_formatted(d_.dwUnit, largest_format, {h + 1, value(h), l + 1, value(l)});
      const int count = d_.stat(st::evaluations);
      if (level_ >= 1) {
        if (it == 1 || it % 10 == 0) write_line(d_.dwUnit, nm_header);
        write_formatted(d_.dwUnit, nm_row,
                        {it, limit - count, value(l), value(l) - state_.previous_least});
      }
      state_.previous_least = value(l);
      d_.deltaF = value(h) - value(l);
      // The tolerance is relative to |value| + 1, so it does not vanish near a minimum of 0: with
      // rFTol 0.001 and a least value of 100 the limit is 0.101. Evaluations are checked only
      // here, between moves, so a move once begun is completed and may pass the limit.
      if (std::abs(d_.deltaF) < (std::abs(value(l)) + 1) * d_.rFTol || count > limit) {
        finish(it, l, count < limit);
        return;
      }
      iterate(h, l);
    }
  }

 private:
  double& value(int k) { return d_.Hdiag[at(k)]; }

  void detail(std::string_view format, double f, std::span<const double> x,
              std::string_view title) {
    if (level_ < details_level) return;
    write_formatted(d_.dwUnit, format, {f});
    write_vector(d_, x, title);
  }
  void say(std::string_view line) {
    if (level_ >= details_level) write_line(d_.dwUnit, line);
  }
  void replace(int k, std::span<const double> x, double f) {
    for (int i = 0; i < n_; ++i) vertex_entry(d_, i, k) = x[at(i)];
    value(k) = f;
  }

  // One move of the simplex: reflection, expansion, contraction or the halving.
  void iterate(int h, int l) {
    // The work arrays keep the centroid and both trial points across evaluations, so e4fun1 must
    // not use aux1, aux2 or aux4.
    auto& centroid = d_.aux4;
    auto& reflected = d_.aux1;
    auto& trial = d_.aux2;
    for (int i = 0; i < n_; ++i) {
      if (!is_free(d_, i)) {
        // Fixed variables take the value they have in vertex 1, which makes the trial points
        // complete arguments for the objective.
        centroid[at(i)] = reflected[at(i)] = trial[at(i)] = vertex_entry(d_, i, 0);
        continue;
      }
      double sum = 0;
      for (int k = 0; k <= m_; ++k)
        if (k != h) sum += vertex_entry(d_, i, k);
      // Of the m + 1 vertices the highest is left out, so the mean is over m. With a centroid of 3
      // and the highest vertex at 1, the reflected coordinate is 5.
      centroid[at(i)] = sum / m_;
      reflected[at(i)] = 2 * centroid[at(i)] - vertex_entry(d_, i, h);
    }
    // Kept apart because replace() may overwrite value(h) before the contraction is judged.
    const double worst = value(h);
    const double fr = objective_.e4fun1(reflected);
    detail(reflected_format, fr, reflected, reflected_title);
    // The reflected point is at least as good as the best vertex, so a point twice as far out is
    // tried: in the example 2 * 5 - 3 = 7. The lower of the two replaces the highest vertex, and a
    // tie goes to the farther one.
    if (fr <= value(l)) {
      for (int i = 0; i < n_; ++i)
        if (is_free(d_, i)) trial[at(i)] = 2 * reflected[at(i)] - centroid[at(i)];
      const double fe = objective_.e4fun1(trial);
      detail(extrapolated_format, fe, trial, extrapolated_title);
      if (fr < fe) {
        replace(h, reflected, fr);
        say(replaced_reflected);
      } else {
        replace(h, trial, fe);
        say(replaced_extrapolated);
      }
      return;
    }
    if (fr <= worst) {
      replace(h, reflected, fr);
      // After the replacement the reflected point might still be the highest vertex, and the next
      // move would just reflect it back. It is accepted as final only if it is not above the
      // largest of the other values.
      double second = -machine_limits().largest;
      for (int k = 0; k <= m_; ++k)
        if (k != h) second = std::max(second, value(k));
      if (level_ >= details_level) write_formatted(d_.dwUnit, second_format, {second});
      if (fr <= second) {
        say(replaced_reflected);
        return;
      }
    }
    // Halfway between the centroid and the vertex now in column h. In the example this is 4 if the
    // reflected point has just been put there, and 2 if the old vertex has remained.
    for (int i = 0; i < n_; ++i)
      if (is_free(d_, i)) trial[at(i)] = (vertex_entry(d_, i, h) + centroid[at(i)]) / 2;
    const double fq = objective_.e4fun1(trial);
    detail(contracted_format, fq, trial, contracted_title);
    if (fq <= worst) {
      replace(h, trial, fq);
      say(replaced_contracted);
      return;
    }
    // No trial point helped, so all vertices but the best move halfway towards it: 8 with the best
    // at 2 becomes 5. Every moved vertex needs a new value, which costs m evaluations.
    for (int k = 0; k <= m_; ++k) {
      if (k == l) continue;
      for (int i = 0; i < n_; ++i)
        if (is_free(d_, i)) vertex_entry(d_, i, k) = (vertex_entry(d_, i, k) + vertex_entry(d_, i, l)) / 2;
      value(k) = objective_.e4fun1(vertex(d_, k));
    }
    say(reduced_line);
  }

  void finish(int it, int l, bool converged) {
    if (level_ >= 1) {
      write_line(d_.dwUnit, "");
      write_line(d_.dwUnit, nm_stopped);
      write_line(d_.dwUnit, converged ? converged_reason : evaluations_reason);
      write_formatted(d_.dwUnit, nm_return_format, {it, d_.stat(st::evaluations)});
    }
    // Takes the best vertex as the result; this also replaces what start_simplex left in xStart.
    // The simplex itself stays in Hesse and Hdiag for a CONTINUE.
    for (int i = 0; i < n_; ++i) d_.xEnd[at(i)] = d_.xStart[at(i)] = vertex_entry(d_, i, l);
    d_.fStart = d_.fEnd = value(l);
    d_.stat(st::iterations) += it;
  }

  Objective& objective_;
  DataSet& d_;
  SimplexState& state_;
  int n_, m_, level_;
};

// One run of the annealing simplex: the cooling schedule around e04dsmsa1.
class AnnealingSimplex {
 public:
  AnnealingSimplex(Objective& objective, SimplexState& state)
      : objective_(objective), d_(objective.data()), state_(state), n_(d_.nVar()),
        m_(d_.stat(st::free_variables)), level_(d_.stat(st::message_level)),
        offset_(x02rmdc(rounding_precision_code)) {}

  // Divides the evaluation budget over temperature steps, each a call of e04dsmsa1, and cools by
  // the factor Tsced between them.
  void run() {
    const int total = d_.stat(st::max_evaluations);
    const int limit = d_.stat(st::evaluations) + total;
    d_.stat(st::annealing_evaluation_limit) = limit;
    if (!resumed(d_)) {
      ensure_start_value(objective_);
      // Has to precede start_simplex, which uses xStart for its evaluations. From here on xEnd and
      // fEnd hold the best point, which only e04dsmsa2 updates.
      for (int i = 0; i < n_; ++i) d_.xEnd[at(i)] = d_.xStart[at(i)];
      d_.fEnd = d_.fStart;
      start_simplex(objective_, "E04DSMNM");
    }
    // With 250 evaluations there are 100 steps with a share of 2, and with 40 there are 40 steps
    // with a share of 1.
    const int steps = std::min(total, most_temperature_steps);
    const int share = steps > 0 ? std::max(total / steps, 1) : 1;
    int budget = 0;
    for (int step = 1; step <= steps; ++step) {
      const int left = limit - d_.stat(st::evaluations);
      // What the previous step left over or overspent is carried along: with a share of 25, a
      // budget that ended at -2 becomes 23. It is at least 1 unless fewer evaluations are left.
      budget = std::min(std::max(budget + share, 1), left);
      // The last step receives all that remains, including what the integer division for the share
      // cut off.
      if (step == steps) budget = left;
      if (budget < 0) break;
      if (level_ >= 1) write_formatted(d_.dwUnit, temperature_format, {d_.temper});
      e04dsmsa1(budget, d_.temper);
      // An unspent budget on return means that the tolerance was met, since e04dsmsa1 otherwise
      // ends only below 1. Leaving before the cooling keeps temper at the value last used.
      if (budget >= 1 || d_.stat(st::evaluations) >= limit) break;
      d_.temper *= d_.Tsced;
    }
    // The result is the best point recorded, not the lowest vertex: the fluctuations may have let
    // the simplex move away from it.
    for (int i = 0; i < n_; ++i) d_.xStart[at(i)] = d_.xEnd[at(i)];
    d_.fStart = d_.fEnd;
    d_.stat(st::method_executed) = annealing_method;
  }

 private:
  double& value(int k) { return d_.Hdiag[at(k)]; }
  // T·ln(ε' + u), u the next uniform number of the annealing's seeds: at most about 0.
  double fluctuation(double temperature) {
    // The offset keeps the logarithm finite should the random number be 0. With a temperature of 2
    // and a number of 0.5 the result is about -1.39. Vertices subtract it and so look higher,
    // trial points add it and look lower, which lets some uphill moves through; at temperature 0
    // the effect disappears.
    return temperature * std::log(offset_ + e4ranmar(state_.ij, state_.kl));
  }

  // Sums of the free coordinates over the vertices; fixed ones take vertex 1's value.
  void form_sums() {
    // The sums include the highest vertex; e04dsmsa2 takes its part out again. Keeping them spares
    // a pass over all vertices for each trial point.
    for (int i = 0; i < n_; ++i) {
      double sum = 0;
      if (is_free(d_, i))
        for (int k = 0; k <= m_; ++k) sum += vertex_entry(d_, i, k);
      else
        sum = vertex_entry(d_, i, 0);
      sums_[at(i)] = sum;
    }
  }

  // Iterations at one temperature until the fluctuated values agree within rFTol or the budget
  // of evaluations is spent; the lowest vertex is then put first.
  void e04dsmsa1(int& budget, double temperature) {
    form_sums();
    const int limit = d_.stat(st::annealing_evaluation_limit);
    double previous = d_.fEnd;
    for (;;) {
      // The first two vertices are ordered before the loop, which therefore starts at the third.
      // This needs at least one free variable, as e04dsmsa ensures. Each iteration draws new
      // fluctuations for all vertices.
      int l = 0, h = 1;
      double yl = value(0) - fluctuation(temperature);
      double yh = value(1) - fluctuation(temperature);
      if (yl > yh) {
        std::swap(l, h);
        std::swap(yl, yh);
      }
      // ynh becomes the second-highest fluctuated value, against which the reflection is judged.
      // With only two vertices it stays equal to yl.
      double ynh = yl;
      for (int k = 2; k <= m_; ++k) {
        const double y = value(k) - fluctuation(temperature);
        if (y <= yl) {
          l = k;
          yl = y;
        }
        if (y > yh) {
          ynh = yh;
          h = k;
          yh = y;
        } else if (y > ynh) {
          ynh = y;
        }
      }
      const int iteration = ++d_.stat(st::iterations);
      if (level_ >= 1) {
        if (iteration % 10 == 1) write_line(d_.dwUnit, sa_header);
        write_formatted(d_.dwUnit, sa_row,
                        {iteration, limit - d_.stat(st::evaluations), yl, yl - previous});
      }
      previous = yl;
      if (yh - yl < (std::abs(yl) + 1) * d_.rFTol || budget < 1) {
        put_first(l);
        return;
      }
      const int before = d_.stat(st::evaluations);
      const double tried = e04dsmsa2(h, yh, reflection, temperature);
      if (tried <= yl) {
        // The reflection has been tried and did at least as well as the lowest value, so the
        // search goes on in the same direction from the vertex h as it now stands.
        e04dsmsa2(h, yh, expansion, temperature);
      } else if (tried >= ynh) {
        // e04dsmsa2 lowers yh through its reference when it accepts a point, so the old value must
        // be saved for the comparison.
        const double saved = yh;
        if (e04dsmsa2(h, yh, contraction, temperature) >= saved) shrink(l);
      }
      // Charges what was really spent, including a shrink, so the budget can become negative;
      // run() deducts this from the next step.
      budget -= d_.stat(st::evaluations) - before;
    }
  }

  // The trial point S·(1 − φ)/m − x_h·((1 − φ)/m − φ): the best point when not above the best
  // value, the highest vertex when its lowered fluctuated value is below yh. Returns that value.
  double e04dsmsa2(int h, double& yh, double factor, double temperature) {
    // For m = 2 and reflection, f1 is 1 and f2 is 2: the trial S - 2 x_h equals twice the centroid
    // of the others minus x_h. Expansion gives -0.5 and -2.5, that is 2 x_h minus the centroid.
    const double f1 = (1 - factor) / m_, f2 = f1 - factor;
    auto& trial = d_.aux1;
    for (int i = 0; i < n_; ++i)
      trial[at(i)] = is_free(d_, i) ? sums_[at(i)] * f1 - vertex_entry(d_, i, h) * f2
                                    : vertex_entry(d_, i, 0);
    const double y = objective_.e4fun1(trial);
    // The record uses the true value, without fluctuation, and is kept even if the simplex then
    // rejects the point.
    if (y <= d_.fEnd) {
      for (int i = 0; i < n_; ++i) d_.xEnd[at(i)] = trial[at(i)];
      d_.fEnd = y;
    }
    const double lowered = y + fluctuation(temperature);
    if (lowered < yh) {
      // The vertex stores the true value, while yh gets the fluctuated one that the caller
      // compares with.
      value(h) = y;
      yh = lowered;
      for (int i = 0; i < n_; ++i) {
        if (!is_free(d_, i)) continue;
        // The sum must be corrected while the old coordinate is still in the vertex, so this comes
        // before the assignment.
        sums_[at(i)] += trial[at(i)] - vertex_entry(d_, i, h);
        vertex_entry(d_, i, h) = trial[at(i)];
      }
    }
    return lowered;
  }

  void shrink(int l) {
    for (int k = 0; k <= m_; ++k) {
      if (k == l) continue;
      for (int i = 0; i < n_; ++i)
        if (is_free(d_, i)) vertex_entry(d_, i, k) = (vertex_entry(d_, i, k) + vertex_entry(d_, i, l)) / 2;
      value(k) = objective_.e4fun1(vertex(d_, k));
    }
    // Nearly all vertices have moved, so the sums are formed anew.
    form_sums();
  }

  // Values and coordinates are swapped together to keep Hdiag matched with the columns of Hesse.
  // The sums do not depend on the order of the vertices.
  void put_first(int l) {
    if (l == 0) return;
    std::swap(value(0), value(l));
    for (int i = 0; i < n_; ++i) std::swap(vertex_entry(d_, i, 0), vertex_entry(d_, i, l));
  }

  Objective& objective_;
  DataSet& d_;
  SimplexState& state_;
  int n_, m_, level_;
  double offset_;
  Vector sums_{};
};

}  // namespace

// Builds a regular simplex whose edges have the mean xStep of the free variables. For m = 2 and a
// mean of 1, step1 is about 0.966 and step2 about 0.259, and all three edges have length 1.
// Without free variables the steps are 0, which avoids a division by 0.
void build_start_simplex(DataSet& data, double& mean_step, double& step1, double& step2) {
  const int n = data.nVar();
  const int m = count_free_variables(data);
  double sum = 0;
  for (int i = 0; i < n; ++i)
    if (is_free(data, i)) sum += data.xStep[at(i)];
  mean_step = m > 0 ? sum / m : 0.0;
  const double s = m > 0 ? mean_step / (m * std::sqrt(2.0)) : 0.0;
  const double root = std::sqrt(m + 1.0);
  step1 = (m - 1 + root) * s;
  step2 = (root - 1) * s;
  for (int k = 0; k <= m; ++k)
    for (int i = 0; i < n; ++i) vertex_entry(data, i, k) = data.xStart[at(i)];
  // k counts free variables only, so vertex k + 1 gets the long step in the k-th free one and the
  // short step in the others. Column 0 remains the start point.
  int k = 0;
  for (int j = 0; j < n; ++j) {
    if (!is_free(data, j)) continue;
    ++k;
    for (int i = 0; i < n; ++i)
      if (is_free(data, i)) vertex_entry(data, i, k) += i == j ? step1 : step2;
  }
}

void e4cdm1(Objective& objective, int& iFlag) {
  CoordinateDescent descent(objective, iFlag);
  descent.run();
}

void e04dsmnm(Objective& objective, SimplexState& state, int& iFlag) {
  iFlag = 0;
  // Without a free variable there is no simplex to move.
  if (objective.data().stat(st::free_variables) == 0) return;
  NelderMead simplex(objective, state);
  simplex.run();
}

void e04dsmsa(Objective& objective, SimplexState& state, int& iFlag) {
  // Seeds are set once for each state, so a second call goes on with the random sequence, while a
  // fresh state repeats it.
  if (!state.seeded) {
    state.seeded = true;
    state.ij = annealing_seed_ij;
    state.kl = annealing_seed_kl;
  }
  iFlag = 0;
  if (objective.data().stat(st::free_variables) == 0) return;
  AnnealingSimplex simplex(objective, state);
  simplex.run();
}

}  // namespace pelmo::quarn
