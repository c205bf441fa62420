// Overall parameters of a scattering curve: the Guinier estimate of Rg and I(0) for globular,
// rod-like and flat particles (estrg), the Porod invariant and volume (invexp), the tail
// constant of Porod's law against a reference curve (porcon) and as a background (porodfit),
// a curve combined with a constant (aropcon) or point by point with another (curvop2), and the
// intensity of a distance distribution (pr2int). The automatic Guinier interval search
// `guinfit` is guinier/guinfit_entry.hpp, linked into the library.
#pragma once

#include <span>

namespace pelmo {

// Guinier types of estrg: ln I, ln(s·I) (rod cross-section) or ln(s²·I) (flat thickness)
// against s².
inline constexpr int guinier_globular = 0;
inline constexpr int guinier_rod = 1;
inline constexpr int guinier_flat = 2;

// The fewest points estrg and invexp take: the automatic choice reads the first ten.
inline constexpr int guinier_min_points = 10;
// The most Guinier points estrg fits unless its caller gives another cap.
inline constexpr int guinier_max_points = 500;

// Statuses of porcon.
inline constexpr int porcon_done = 0;
inline constexpr int porcon_no_positive_coefficient = -1;
inline constexpr int porcon_tail_too_short = -2;

// Statuses of porodfit.
inline constexpr int porodfit_accepted = 0;
inline constexpr int porodfit_lowered = 1;
inline constexpr int porodfit_not_positive = -1;
inline constexpr int porodfit_too_few_points = -2;

// Statuses of aropcon.
inline constexpr int aropcon_done = 0;
inline constexpr int aropcon_division_by_zero = -1;

// The Porod constant of invexp (close to 2π² = 19.7392, kept as the suite has it).
inline constexpr double porod_constant = 19.7328;

// Guinier fit of the first nrg points (nrg = 0: chosen so that s·Rg <= 1.3; nrg held to at
// least 5 and at most max_points, a changed nrg is reported): Rg in the inverse unit of s,
// I(0), their deviations and the goodness-of-fit probability p; a positive slope gives a
// negative Rg. A wrong type, a rising start of the automatic choice or fewer than 10 points
// give p = −1 and zeros.
void estrg(int n, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int& nrg, int type, double& rg, double& rg_sigma,
           double& i0, double& i0_sigma, double& probability,
           int max_points = guinier_max_points);

// Guinier estimate, Porod invariant (extrapolated to s = 0 by the Guinier law, the tail
// corrected by an empirical factor of the curve's dynamic range) and Porod volume
// V = 19.7328·I(0)/Q in the cube of the inverse unit of s, printed on the output unit; V is 0
// when the Guinier fit fails or the curve has fewer than 10 points. max_points is estrg's cap.
void invexp(std::span<const double> intensity, std::span<const double> s,
            std::span<const double> sigma, int n, double& rg, double& volume, double& i0,
            int max_points = guinier_max_points);

// Porod volume V = 19.7328·I(0)/Q of a curve with the given Rg and I(0): the invariant Q from
// the Guinier law below the first point, the data and the tail factor of invexp; its warnings
// are written on the output unit.
void getvol(std::span<const double> intensity, std::span<const double> s, int n, double rg,
            double i0, double& volume);

// Coefficient K of the reference curve m in the tail model I ≈ P/s⁴ + K·m(s) fitted from twice
// the position of the maximum of s²I on, lowered until the last tenth lies above K·m; status
// as the porcon_* constants.
void porcon(std::span<const double> intensity, std::span<const double> m, std::span<const double> s,
            int n, double& k, int& status);

// Porod background K of the tail model I ≈ A/s⁴ + K·W(s) (W the basis, 1 at every point for
// a flat background): unweighted straight line of s⁴I against s⁴W from twice the position of
// the first largest s²I on. Status −2 and K = 0 when that start lies beyond int(0.9·n); −1 when
// K is not positive (K as fitted or as last lowered); a positive K under which the points from
// int(0.9·n) on sum negative is lowered to 0.9·ΣI/ΣW of those points, status 1 when it is then
// accepted; 0 when accepted as fitted.
void porodfit(std::span<const double> intensity, std::span<const double> w,
              std::span<const double> s, int n, double& k, int& status);

// y' = y1 op y2 point by point for op "+", "-", "*", "/" with errors propagated in quadrature
// (any other character copies y1 and e1); a division with a zero operand gives 0 with e1. The
// outputs may be either input: each point's inputs are read before it is stored. n <= 0 does
// nothing.
void curvop2(int n, std::span<const double> y1, std::span<const double> e1, char op,
             std::span<const double> y2, std::span<const double> e2, std::span<double> y_out,
             std::span<double> e_out);

// y' = y op c for op "+", "-", "*", "/" with propagated errors (any other character copies);
// the outputs may be the inputs. "/" by c = 0 copies and returns aropcon_division_by_zero.
int aropcon(int n, std::span<const double> y, std::span<const double> sigma_y, char op, double c,
            double sigma_c, std::span<double> y_out, std::span<double> sigma_out);

// I(s_i) = 4π ∫ p(r)·sin(s_i r)/(s_i r) dr by the trapezoid rule over the r grid.
void pr2int(int nr, std::span<const double> r, std::span<const double> p, int ns,
            std::span<const double> s, std::span<double> intensity);

}  // namespace pelmo
