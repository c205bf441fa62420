// One job's weighted system as the search for ALPHA, the final parameters and the Monte-Carlo
// errors use it: the data of all runs, their weights, the unweighted and weighted design
// matrices and the solver's transformed state; and one evaluation of a trial ALPHA (solution,
// the solution at 1.01·ALPHA, the fitted curve and the criteria).
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "criteria.hpp"            // for Criteria
#include "design_matrix.hpp"       // for RealSpaceGrid
#include "regularised_solver.hpp"  // for PtimrWork

namespace pelmo::pdis {

struct WeightedSystem {
  RealSpaceGrid grid;
  int first = 0;  // points of run 1; all points are run 1 when first equals the count
  std::vector<double> s, intensity, sigma, weights;
  std::vector<double> a, aw, u;  // unweighted and weighted matrix (column-major), weighted data
  double span = 0;               // total angular range Δs
  double c = 0;                  // stabiliser weight
  double amax = 0;
  PtimrWork work;

  int points() const { return static_cast<int>(s.size()); }
  // Solves at alpha (a ptimr mode) for the unknowns; returns the misfit ρ.
  double solve(double alpha, int mode, std::vector<double>& p);
  // Solves for other data on the same transformed matrix (mode 3); u_new is weighted already.
  void solve_data(double alpha, std::span<const double> u_new, std::vector<double>& p);
};

// The large arrays of a job, handed on to the next job: a new job fills the memory of the last
// one instead of taking fresh pages from the system (and faulting each of them in).
struct SystemArrays {
  std::vector<double> matrix, weighted;
  PtimrWork solver;
};

// Forms the weighted system of a job: weights from the runs' spacing and σ, A_w and u.
WeightedSystem make_weighted_system(const RealSpaceGrid& grid, int first,
                                    std::vector<double> s, std::vector<double> intensity,
                                    std::vector<double> sigma, std::vector<double> a);
// The same, A_w and the solver's state in the arrays of an earlier job.
WeightedSystem make_weighted_system(const RealSpaceGrid& grid, int first,
                                    std::vector<double> s, std::vector<double> intensity,
                                    std::vector<double> sigma, std::vector<double> a,
                                    SystemArrays& spare);
// Gives a finished system's large arrays (design matrix, A_w, solver state) to the next job.
void hand_on_arrays(WeightedSystem& system, SystemArrays& spare);

// The total estimate a search maximises, given the criteria after expest and the solution on
// all knots; pdis uses total_estimate, the automatic programs add their own term.
using TotalRule = std::function<double(Criteria&, std::span<const double> p)>;
// total_estimate as a rule.
TotalRule standard_total_rule();

struct Evaluation {
  double alpha = 0;
  Criteria criteria;
  std::vector<double> p;    // on all knots, zeros at fixed ends
  std::vector<double> fit;  // A·p at the data points
};

// One evaluation at alpha: p (mode 1, or the given mode), DISCRP = sqrt|ρ/Δs|, p at 1.01·alpha,
// the fit and the other criteria with the rule's total; controls give ideals, sigmas, weights.
Evaluation evaluate(WeightedSystem& system, double alpha, const Criteria& controls,
                    const TotalRule& rule, int mode = ptimr_new_alpha);

inline constexpr std::string_view criteria_head_text =
    "     Alpha    Discrp  Oscill  Stabil  Sysdev  Positv  Valcen    Total   ";
// Writes the criteria table head on a unit.
void write_criteria_head(int unit);
// Writes one criteria row: ALPHA E11.4, the six criteria F8.4, TOTAL F9.5.
void write_criteria_row(int unit, const Evaluation& evaluation);

}  // namespace pelmo::pdis
