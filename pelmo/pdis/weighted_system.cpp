// The weighted system of a job and one evaluation of a trial ALPHA.
#include "weighted_system.hpp"

#include <cmath>

#include "sys/format.hpp"  // for write_formatted

namespace pelmo::pdis {

namespace {

// 1.01 as the single-precision number 1.0099999905.
const double stability_step = static_cast<double>(1.01f);

}  // namespace

// Fills p with grid.unknowns() values only; evaluate() adds the fixed ends through on_all_knots.
// The upper angular limit passed on is s.front() + span, not s.back(), so span must be set before
// the first solve.
double WeightedSystem::solve(double alpha, int mode, std::vector<double>& p) {
  const int nu = grid.unknowns();
  p.assign(nu, 0.0);
  double rho = 0, mu = 0;
  const double x1 = grid.knot(grid.fmin);
  ptimr(aw, u, x1, grid.rmax, s.front(), s.front() + span, nu, points(), grid.fmin, grid.fmax, p,
        rho, alpha, work, mode, c, mu);
  return rho;
}

// Relies on the transformation that an earlier solve() left in work, so it cannot be the first
// call on a system. The misfit of the new data is dropped.
void WeightedSystem::solve_data(double alpha, std::span<const double> u_new,
                                std::vector<double>& p) {
  const int nu = grid.unknowns();
  p.assign(nu, 0.0);
  double rho = 0, mu = 0;
  const double x1 = grid.knot(grid.fmin);
  ptimr(aw, u_new, x1, grid.rmax, s.front(), s.front() + span, nu, points(), grid.fmin,
        grid.fmax, p, rho, alpha, work, ptimr_new_data, c, mu);
}

WeightedSystem make_weighted_system(const RealSpaceGrid& grid, int first,
                                    std::vector<double> s, std::vector<double> intensity,
                                    std::vector<double> sigma, std::vector<double> a) {
  SystemArrays none;
  return make_weighted_system(grid, first, std::move(s), std::move(intensity), std::move(sigma),
                              std::move(a), none);
}

WeightedSystem make_weighted_system(const RealSpaceGrid& grid, int first,
                                    std::vector<double> s, std::vector<double> intensity,
                                    std::vector<double> sigma, std::vector<double> a,
                                    SystemArrays& spare) {
  WeightedSystem system;
  // Taken over before the resize below, so memory is allocated only when the new matrix exceeds
  // the old capacity. Old values may survive the resize; aw is valid only after ptic10.
  // spare.matrix is not used here, as the matrix arrives in a.
  system.aw = std::move(spare.weighted);
  system.work = std::move(spare.solver);
  system.grid = grid;
  system.first = first;
  const int n = static_cast<int>(s.size());
  system.weights = data_weights(s, sigma, first, n);
  system.span = data_span(s, first, n);
  system.c = stabiliser_weight(grid.rmax);
  system.aw.resize(a.size());
  system.u.resize(n);
  ptic10(a, intensity, system.weights, n, grid.unknowns(), system.aw, system.u);
  // These moves must stay last: the weights, the span and ptic10 read the vectors, which are given
  // away here. points() counts s, so it is 0 until this line.
  system.s = std::move(s);
  system.intensity = std::move(intensity);
  system.sigma = std::move(sigma);
  system.a = std::move(a);
  return system;
}

// Afterwards the system can no longer be solved or evaluated, though s, and with it points(),
// remains.
void hand_on_arrays(WeightedSystem& system, SystemArrays& spare) {
  spare.matrix = std::move(system.a);
  spare.weighted = std::move(system.aw);
  spare.solver = std::move(system.work);
}

TotalRule standard_total_rule() {
  return [](Criteria& criteria, std::span<const double>) { return total_estimate(criteria); };
}

Evaluation evaluate(WeightedSystem& system, double alpha, const Criteria& controls,
                    const TotalRule& rule, int mode) {
  Evaluation evaluation;
  evaluation.alpha = alpha;
  // A copy, so the results written below leave the caller's controls unchanged.
  evaluation.criteria = controls;
  std::vector<double> p, p_prime;
  const double rho = system.solve(alpha, mode, p);
  // fabs keeps the root real when rho comes out negative: rho = -0.0004 with span = 4 gives 0.01.
  // The span must not be zero.
  evaluation.criteria.rows[discrp].value = std::sqrt(std::fabs(rho / system.span));
  // Always a change of ALPHA only, whatever mode the first solve had, since that solve has
  // prepared work. ALPHA = 2 is solved again at about 2.02.
  system.solve(stability_step * alpha, ptimr_new_alpha, p_prime);
  const int n = system.points();
  evaluation.fit.assign(n, 0.0);
  // The unweighted matrix puts the fit on the scale of the measured intensity, with which expest
  // receives it.
  pticr3(system.a, n, system.grid.unknowns(), p, evaluation.fit);
  evaluation.p = system.grid.on_all_knots(p);
  const std::vector<double> p_prime_all = system.grid.on_all_knots(p_prime);
  expest(evaluation.criteria, system.grid.nreal, evaluation.p, p_prime_all, system.grid.rmin,
         system.grid.rmax, n, system.intensity, evaluation.fit);
  // Comes last because a rule may read any criterion, and may change them through the reference.
  evaluation.criteria.total = rule(evaluation.criteria, evaluation.p);
  return evaluation;
}

void write_criteria_head(int unit) { write_formatted(unit, "(A)", {criteria_head_text}); }

// The order of rows must match the columns of criteria_head_text.
void write_criteria_row(int unit, const Evaluation& evaluation) {
  const auto& rows = evaluation.criteria.rows;
  write_formatted(unit, "(1X,E11.4,6F8.4,F9.5)",
                  {evaluation.alpha, rows[0].value, rows[1].value, rows[2].value, rows[3].value,
                   rows[4].value, rows[5].value, evaluation.criteria.total});
}

}  // namespace pelmo::pdis
