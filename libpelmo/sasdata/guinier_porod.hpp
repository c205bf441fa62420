// Overall parameters of a scattering curve: the Guinier estimate of Rg and I(0) for globular,
// rod-like and flat particles (estrg), the Porod invariant and volume (invexp), the tail
// constant of Porod's law (porcon), a curve combined with a constant (aropcon), and the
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
// The most Guinier points estrg fits.
inline constexpr int guinier_max_points = 500;

// Statuses of porcon.
inline constexpr int porcon_done = 0;
inline constexpr int porcon_no_positive_coefficient = -1;
inline constexpr int porcon_tail_too_short = -2;

// Statuses of aropcon.
inline constexpr int aropcon_done = 0;
inline constexpr int aropcon_division_by_zero = -1;

// The Porod constant of invexp (close to 2π² = 19.7392, kept as the suite has it).
inline constexpr double porod_constant = 19.7328;

// Guinier fit of the first nrg points (nrg = 0: chosen so that s·Rg <= 1.3, at least 5 and
// at most 500; a changed nrg is reported): Rg in the inverse unit of s, I(0), their deviations
// and the goodness-of-fit probability p; a positive slope gives a negative Rg. A wrong type, a
// rising start of the automatic choice or fewer than 10 points give p = −1 and zeros.
void estrg(int n, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int& nrg, int type, double& rg, double& rg_sigma,
           double& i0, double& i0_sigma, double& probability);

// Guinier estimate, Porod invariant (extrapolated to s = 0 by the Guinier law, the tail
// corrected by an empirical factor of the curve's dynamic range) and Porod volume
// V = 19.7328·I(0)/Q in the cube of the inverse unit of s, printed on the output unit; V is 0
// when the Guinier fit fails or the curve has fewer than 10 points.
void invexp(std::span<const double> intensity, std::span<const double> s,
            std::span<const double> sigma, int n, double& rg, double& volume, double& i0);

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

// y' = y op c for op "+", "-", "*", "/" with propagated errors (any other character copies);
// the outputs may be the inputs. "/" by c = 0 copies and returns aropcon_division_by_zero.
int aropcon(int n, std::span<const double> y, std::span<const double> sigma_y, char op, double c,
            double sigma_c, std::span<double> y_out, std::span<double> sigma_out);

// I(s_i) = 4π ∫ p(r)·sin(s_i r)/(s_i r) dr by the trapezoid rule over the r grid.
void pr2int(int nr, std::span<const double> r, std::span<const double> p, int ns,
            std::span<const double> s, std::span<double> intensity);

}  // namespace pelmo
