// The Hessian updates are those of the Broyden class written for B itself (Fletcher, Practical
// Methods of Optimization, ch. 3), with Fletcher's switch between DFP and BFGS and the
// self-scaling choices of Oren and Luenberger and of Oren and Spedicato; the rank-one update is
// the symmetric one of Broyden.
#include "quarn/hessian_updates.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "num/eigen.hpp"              // for f02rsm1
#include "quarn/array_io.hpp"         // for i05wmd1, i5wra1
#include "quarn/free_vectors.hpp"     // for e4dot
#include "quarn/routine_support.hpp"  // for machine_limits
#include "sys/format.hpp"             // for write_formatted
#include "sys/units.hpp"              // for write_line

namespace pelmo::quarn {

namespace {

// Status values that change the update formula. A method outside these five keeps phi = 0 and eta
// = 1 in e4hes1, which is the plain BFGS update, and takes the BFGS branch in e4hes2.
constexpr int dfp_method = 6;
constexpr int rank_one_method = 8;
constexpr int fletcher_method = 9;
constexpr int oren_luenberger_method = 10;
constexpr int oren_spedicato_method = 11;

constexpr std::string_view diagonal_failure =
    " E4HES2 --- DIVISION BY ZERO. NO HESSIAN DIAGONAL UPDATING IS POSSIBLE.";
// Indexed by error code minus one in e4hes1, so the order here must follow the update codes, which
// start at 1.
constexpr std::string_view failure_texts[] = {
    "<DX,(DG-B*DX)> = 0", "<DX,B*DX> = 0", "<DG,H*DG> = 0",
    "<DX,B*DX> * <DG,H*DG> - <DX,DG>**2 = 0"};
constexpr std::string_view value_at_41 = "(A,T41,1PE14.6)";
constexpr std::string_view empty_message = " E4HES3 -E- HESSIAN IS EMPTY!";
constexpr std::string_view eigenvalues_title = " E4HES3 --- Hessian eigenvalues are as follows:";
constexpr std::string_view maximum_warning =
    " E4HES3 -W- MINIMIZED FUNCTION IS LIKELY TO HAVE LOCAL MAXIMUM.";
constexpr std::string_view indefinite_warning = " E4HES3 -W- HESSIAN MATRIX IS NOT POSITIVE DEFINITE.";
// Indented by 12 with the blank the array writer puts first.
constexpr std::string_view modified_title = "           Modified hessian matrix:";

// Column-major offset: row i of column j. The order of the arguments is immaterial for the
// symmetric Hesse, but in V_eigen the second one selects the eigenvector.
std::size_t element(int i, int j) { return at(i + j * max_variables); }

bool is_free(const DataSet& d, int i) { return d.iFixer[at(i)] != 0; }

// <y,Hy> with H = B⁻¹ from the current decomposition.
double inverse_form(const DataSet& d, std::span<const double> y) {
  const int n = d.nVar();
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    // e4hes3 gives fixed variables the eigenvalue 0, so this test both skips them and avoids the
    // division by zero.
    if (d.R_eigen[at(k)] == 0) continue;
    double projection = 0;
    for (int i = 0; i < n; ++i)
      if (is_free(d, i)) projection += y[at(i)] * d.V_eigen[element(i, k)];
    sum += projection * projection / d.R_eigen[at(k)];
  }
  return sum;
}

void write_value(const DataSet& d, std::string_view text, double value) {
  write_formatted(d.dwUnit, value_at_41, {text, value});
}

}  // namespace

// Updates only the diagonal of B, without needing the matrix: t * gStart takes the place of
// -B*deltaX in the formulas of e4hes1, which holds for a step that solves B*deltaX = -t * gStart.
// The caller passes sy = <deltaX,deltaG>.
void e4hes2(DataSet& data, std::span<double> Hdiag, double sy, int& error) {
  DataSet& d = data;
  const MachineLimits m = machine_limits();
  const int n = d.nVar();
  const double t = d.deltaXn;
  error = 0;
  if (d.stat(st::method) == rank_one_method) {
    for (int i = 0; i < n; ++i) d.aux4[at(i)] = t * d.gStart[at(i)] + d.deltaG[at(i)];
    const double c = e4dot(d.deltaX, d.aux4, n, d.iFixer);
    for (int i = 0; i < n; ++i)
      if (is_free(d, i)) Hdiag[at(i)] += d.aux4[at(i)] * d.aux4[at(i)] / c;
  } else {
    // With B*deltaX = -t * gStart, the curvature <deltaX,B*deltaX> equals -t * p, which is why p
    // appears as a divisor in the BFGS branch and in the DFP factor.
    const double p = e4dot(d.deltaX, d.gStart, n, d.iFixer);
    if (std::abs(p) < m.smallest) {
      error = 1;
      write_line(d.dwUnit, diagonal_failure);
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (!is_free(d, i)) continue;
      const double y = d.deltaG[at(i)], g = d.gStart[at(i)];
      // With one variable, B = 2, gStart = -4, t = 0.5, deltaX = 1 and deltaG = 3 give p = -4 and
      // sy = 3. DFP adds (5 - 4) * 3 / 3 = 1 and BFGS adds -2 + 3 = 1, so both reach 3 = deltaG /
      // deltaX.
      if (d.stat(st::method) == dfp_method)
        Hdiag[at(i)] += ((1 - p * t / sy) * y + 2 * t * g) * y / sy;
      else
        Hdiag[at(i)] += t * g * g / p + y * y / sy;
    }
  }
  d.stat(st::hdiag_defined) = 1;
}

// Replaces B by an updated matrix that maps deltaX to deltaG, then hands it to e4hes3 for
// decomposition and conditioning. The self-scaling methods read the decomposition left by the
// previous e4hes3, so it must still belong to the current B. A failed divisor test returns before
// Hesse is touched.
void e4hes1(DataSet& data, double sy, int& error) {
  DataSet& d = data;
  const MachineLimits m = machine_limits();
  const int n = d.nVar();
  const int method = d.stat(st::method);
  const bool talk = d.stat(st::message_level) >= 5;
  auto fail = [&](int code) {
    error = code;
    write_line(d.dwUnit, " E4HES1 --- " + std::string(failure_texts[code - 1]) + ". DIVISION BY ZERO.");
  };
  error = 0;
  double sbs = 0;
  for (int i = 0; i < n; ++i) {
    double bs = 0;
    if (is_free(d, i))
      for (int j = 0; j < n; ++j)
        if (is_free(d, j)) bs += d.Hesse[element(i, j)] * d.deltaX[at(j)];
    // aux1 keeps B*deltaX of the old matrix, with zeros for fixed variables. It has to be complete
    // before the first element of Hesse is overwritten.
    d.aux1[at(i)] = bs;
    if (is_free(d, i)) sbs += d.deltaX[at(i)] * bs;
  }
  if (talk) write_value(d, " E4HES1 --- <DX,B*DX> =", sbs);
  if (method == rank_one_method) {
    // The residual deltaG - B*deltaX. Its product with deltaX is q, so adding the outer product
    // over q moves B*deltaX exactly onto deltaG: B = 2, deltaX = 1, deltaG = 3 give residual 1, q
    // = 1 and a new B of 3.
    for (int i = 0; i < n; ++i) d.aux2[at(i)] = is_free(d, i) ? d.deltaG[at(i)] - d.aux1[at(i)] : 0;
    const double q = sy - sbs;
    if (std::abs(q) < m.smallest) return fail(update_rank_one_degenerate);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (is_free(d, i) && is_free(d, j)) d.Hesse[element(i, j)] += d.aux2[at(i)] * d.aux2[at(j)] / q;
  } else {
    if (std::abs(sbs) < m.smallest) return fail(update_step_degenerate);
    // phi blends the family, 0 being BFGS and 1 DFP; eta scales the old matrix before the deltaG
    // term is added.
    double phi = 0, eta = 1;
    if (method == dfp_method) phi = 1;
    // Switches between the two pure formulas: DFP when the old curvature sbs is below the measured
    // sy, as with 2 against 3, and BFGS otherwise.
    if (method == fletcher_method) phi = sbs < sy ? 1 : 0;
    if (method == oren_luenberger_method || method == oren_spedicato_method) {
      const double yhy = inverse_form(d, d.deltaG);
      if (talk) write_value(d, "            <DG,H*DG> =", yhy);
      if (std::abs(yhy) < m.smallest) return fail(update_inverse_degenerate);
      if (method == oren_luenberger_method) {
        const double denominator = yhy * sbs - sy * sy;
        if (std::abs(denominator) < m.smallest) return fail(update_scaling_degenerate);
        phi = std::clamp(-sy * sy / denominator, 0.0, 1.0);
        // Scales the old matrix so that its curvature along deltaX matches the measured one: eta *
        // sbs = sy.
        eta = sy / sbs;
      } else {
        const double r = std::abs(yhy * sbs / sy);
        phi = r == 0 ? 1 : 1 / (1 + std::sqrt(r));
        eta = std::sqrt(std::abs(yhy / sbs));
      }
      if (talk) {
        write_value(d, "            ETA-MULTIPLIER =", eta);
        write_value(d, "            PSI-MULTIPLIER =", phi);
      }
    }
    // This vector is orthogonal to deltaX, since both quotients give 1 against it. The phi term
    // can therefore be added in any amount without disturbing the condition B*deltaX = deltaG.
    if (phi != 0)
      for (int i = 0; i < n; ++i) d.aux3[at(i)] = d.deltaG[at(i)] / sy - d.aux1[at(i)] / sbs;
    for (int j = 0; j < n; ++j) {
      if (!is_free(d, j)) continue;
      // Only i >= j is computed and then mirrored, so each old element is read before it is
      // replaced and B stays exactly symmetric.
      for (int i = j; i < n; ++i) {
        if (!is_free(d, i)) continue;
        double b = d.deltaG[at(i)] * d.deltaG[at(j)] / sy +
                   eta * (d.Hesse[element(i, j)] - d.aux1[at(i)] * d.aux1[at(j)] / sbs);
        if (phi != 0) b += phi * eta * sbs * d.aux3[at(i)] * d.aux3[at(j)];
        d.Hesse[element(i, j)] = b;
        d.Hesse[element(j, i)] = b;
      }
    }
  }
  e4hes3(d, error);
  d.stat(st::hesse_defined) = 1;
}

// Decomposes the free part of Hesse, raises or flips eigenvalues that break the condition limit,
// spreads the eigenpairs to full size and, if any changed, rebuilds Hesse from them so that matrix
// and decomposition agree.
void e4hes3(DataSet& data, int& error) {
  DataSet& d = data;
  const MachineLimits mc = machine_limits();
  const int n = d.nVar();
  const int m = count_free_variables(d);
  // Maps compact positions to variables: with n = 4 and variable 1 fixed it holds 0, 2, 3, and the
  // eigenproblem has size 3.
  std::array<int, max_variables> free_index{};
  for (int i = 0, k = 0; i < n; ++i)
    if (is_free(d, i)) free_index[at(k++)] = i;
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b)
      d.V_eigen[element(a, b)] = d.Hesse[element(free_index[at(a)], free_index[at(b)])];
  error = 0;
  f02rsm1(d.V_eigen, d.R_eigen, d.aux4, max_variables, m, error);
  if (error >= 0) {
    d.stat(st::eigenvalues_defined) = 1;
    d.stat(st::eigenvectors_defined) = 1;
  }
  double largest = m > 0 ? std::abs(d.R_eigen[at(m - 1)]) : 0, smallest = largest;
  double signed_largest = m > 0 ? d.R_eigen[0] : 0;
  for (int i = 0; i < m; ++i) {
    const double v = std::abs(d.R_eigen[at(i)]);
    if (v < smallest) smallest = v;
    if (v > largest) {
      largest = v;
      signed_largest = d.R_eigen[at(i)];
    }
  }
  // Also reached when no variable is free. Returning here keeps the ratio below from becoming 0/0.
  if (largest == 0) {
    error = hessian_empty;
    write_line(d.dwUnit, empty_message);
    return;
  }
  // A negligible ratio yields the largest machine number instead of a quotient that could
  // overflow.
  const double kappa = smallest / largest <= mc.smallest ? mc.largest : largest / smallest;
  d.hCondNow = kappa;
  double tau = 0;
  const double automatic_limit = m / mc.eps;
  // Without a limit in force, a condition number above m / eps switches limiting on and stores
  // that value in hCond. The switch stays set, so later calls take the other branch with the same
  // limit.
  if (d.stat(st::condition_switch) == 0) {
    if (kappa > automatic_limit) {
      d.stat(st::condition_switch) = 1;
      d.hCond = automatic_limit;
      d.stat(st::condition_limit_defined) = 1;
      tau = largest / d.hCond;
    }
  } else if (d.stat(st::condition_limit_defined) != 0) {
    tau = largest / d.hCond;
  }
  const int level = d.stat(st::message_level);
  if (level >= 3) {
    write_line(d.dwUnit, eigenvalues_title);
    i05wmd1(d.dwUnit, d.R_eigen, m);
  }
  if (level >= 1 && signed_largest < 0) write_line(d.dwUnit, maximum_warning);
  const bool limited = d.stat(st::condition_switch) != 0;
  bool changed = false;
  for (int i = 0; i < m; ++i) {
    double& lambda = d.R_eigen[at(i)];
    // tau is the smallest eigenvalue the limit allows. With largest = 100 and hCond = 1000 it is
    // 0.1: 0.02 becomes 0.1, -3 becomes 3 and -0.02 becomes 0.1. Negative values are left alone
    // while limiting is off.
    if (lambda >= 0) {
      if (lambda < tau) {
        lambda = tau;
        changed = true;
      }
    } else if (limited) {
      if (level >= 1) write_line(d.dwUnit, indefinite_warning);
      lambda = std::max(-lambda, tau);
      changed = true;
    }
  }
  if (level >= 2) {
    write_value(d, " E4HES3 --- Hessian condition number =", kappa);
    if (changed) write_value(d, "            Corrected value =", d.R_eigen[at(m - 1)] / d.R_eigen[0]);
  }
  if (m < n) {
    // Spread the m eigenpairs over the full size in place, last column first (eigenpair k goes
    // to the column of the k-th free variable, never to the left of it): fixed variables take
    // e_i and eigenvalue 0.
    int k = m;
    for (int column = n - 1; column >= 0; --column) {
      if (!is_free(d, column)) {
        for (int i = 0; i < n; ++i) d.V_eigen[element(i, column)] = i == column ? 1 : 0;
        d.R_eigen[at(column)] = 0;
        continue;
      }
      --k;
      d.R_eigen[at(column)] = d.R_eigen[at(k)];
      // Rows also run from the last down, because a free variable's index is never below its
      // compact position; when column equals k, the reverse order would overwrite entries still to
      // be read.
      for (int a = m - 1; a >= 0; --a)
        d.V_eigen[element(free_index[at(a)], column)] = d.V_eigen[element(a, k)];
      for (int i = 0; i < n; ++i)
        if (!is_free(d, i)) d.V_eigen[element(i, column)] = 0;
    }
  }
  // Rebuilds B as V * diag(R) * Vᵀ. This relies on the spread above, which lets full-size indices
  // be used and gives fixed variables no contribution; their rows and columns of Hesse stay as
  // they were.
  if (limited && changed) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (!is_free(d, i) || !is_free(d, j)) continue;
        double b = 0;
        for (int k = 0; k < n; ++k) b += d.V_eigen[element(i, k)] * d.R_eigen[at(k)] * d.V_eigen[element(j, k)];
        d.Hesse[element(i, j)] = b;
      }
    if (level >= 7) {
      int status = 0;
      i5wra1(d.dwUnit, d.Hesse, max_variables, n, n, modified_title, status);
    }
  }
}

}  // namespace pelmo::quarn
