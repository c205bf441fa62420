// The quasi-Newton Hessian of the gradient minimiser: the diagonal update e4hes2 for the
// adaptive differences, the Broyden-class and rank-one updates e4hes1 of Hesse, and e4hes3, its
// eigen-decomposition over the free variables with the condition-number bound.
#pragma once

#include <span>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// Status elements of the Hessian items.
namespace st {
inline constexpr int condition_limit_defined = 44;
inline constexpr int hesse_defined = 50;
inline constexpr int eigenvalues_defined = 60;
inline constexpr int eigenvectors_defined = 61;
}  // namespace st

// Failure flags of e4hes1 (besides e4hes3's) and e4hes3.
inline constexpr int update_rank_one_degenerate = 1;  // <DX,(DG-B*DX)> = 0
inline constexpr int update_step_degenerate = 2;      // <DX,B*DX> = 0
inline constexpr int update_inverse_degenerate = 3;   // <DG,H*DG> = 0
inline constexpr int update_scaling_degenerate = 4;   // the Oren-Luenberger denominator is 0
inline constexpr int hessian_empty = 1;

// Updates the Hessian diagonal from the last step (deltaX, deltaG, gStart, deltaXn) and <s,y>;
// error 1 (Hdiag unchanged) when <s,g> vanishes.
void e4hes2(DataSet& data, std::span<double> Hdiag, double sy, int& error);
// The quasi-Newton update of Hesse by the method (element 2) from deltaX, deltaG and <s,y>,
// then e4hes3; error 1..4 for a degenerate update (Hesse unchanged) or e4hes3's.
void e4hes1(DataSet& data, double sy, int& error);
// Eigen-decomposition of Hesse over the free variables into R_eigen and V_eigen, its condition
// number, and the raising of small or negative eigenvalues under the condition limit; error 0,
// 1 for an empty Hessian, or the eigen-solver's status.
void e4hes3(DataSet& data, int& error);

}  // namespace pelmo::quarn
