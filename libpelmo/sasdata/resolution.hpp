// Instrument resolution of a small-angle neutron camera: the variance of the resolution
// function at s from collimation, wavelength spread, detector resolution and an extra width
// (sigq), the resolution function itself (fres), and the quadrature nodes and weights that
// smear a model curve at every measured s (resol).
#pragma once

#include <span>
#include <string_view>

namespace pelmo {

// The most data sets a resolution parameter file describes (one value per set on each line).
inline constexpr int resolution_max_sets = 5;
// The parameter lines of a resolution file.
inline constexpr int resolution_parameter_count = 8;

// Variance V(s) in Å⁻² of the resolution function at s (Å⁻¹) for the apertures P1, P2, the
// lengths P3, P4, the wavelength P5 (Å), the relative wavelength spread P6, the detector
// resolution P7 and an extra width P8 (Å⁻¹); widths are full widths at half maximum.
double sigq(double s, double p1, double p2, double p3, double p4, double p5, double p6, double p7,
            double p8);

// The resolution function (s'/V)·exp(−(s² + s'²)/(2V))·I0(s·s'/V) within 3√V of s, else 0
// (I0 by the polynomials of Abramowitz and Stegun 9.8.1 and 9.8.2).
double fres(double v, double s, double s_prime);

// Builds for each s_i NFOLD nodes over s_i ± 3σ (starting at 1.0E-10 at the least) with weights
// fres·h, from data set `set` of the resolution file; nodes and weights are (ld, n) tables,
// column i for point i. An absent or unreadable file (fewer than eight lines, fewer values on
// a line than the set number, a value that is not a number, an aperture, length or wavelength
// that is not positive, a variance that is not a positive number) gives point collimation:
// NFOLD = 1, the node s_i with weight 1. A set number above 5 stops the program.
void resol(int unit, std::span<const double> s, int n, std::string_view file_name, int set,
           int& nfold, int ignored, int ld, std::span<double> nodes, std::span<double> weights);

}  // namespace pelmo
