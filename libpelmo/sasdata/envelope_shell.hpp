// The particle envelope of an atomic model and its hydration shell: the geometry of the
// envelope R(ω) given on the grid directions (radius of gyration, volume, surface, diameter,
// equivalent-sphere radius) and of the border layer of width Δ = 3 Å around it, the report
// lines, the shape-coefficient file of the envelope, the layer amplitudes B and the check that
// the s grid samples the particle finely enough.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo {

// Width of the hydration shell, Å.
inline constexpr double shell_width = 3.0;

// Geometry of an envelope and of its shell (lengths in Å).
struct EnvelopeGeometry {
  double envelope_rg = 0;
  double volume = 0;   // Å³
  double surface = 0;  // Å²
  double diameter = 0;
  double r0 = 0;  // radius of the sphere of the same volume
  double shell_volume = 0;
  double shell_rg = 0;
};

// The constants of the geometry: the volume factor (close to 4π/3), the Rg factor 3/5 and
// the exponent of the equivalent-sphere radius, each as the program takes them.
struct EnvelopeConstants {
  double volume_factor = 4.188748316884343;
  double rg_factor = 0.6;
  double radius_exponent = static_cast<double>(0.3333333f);
};
// The neutron program's constants: 4.1887483848348985 and 0.6 in single precision (the same
// exponent).
inline constexpr EnvelopeConstants neutron_envelope_constants{
    4.1887483848348985, static_cast<double>(0.6f), static_cast<double>(0.3333333f)};

// The geometry of the envelope given on the agrid directions (one radius per direction).
EnvelopeGeometry envelope_geometry(std::span<const double> envelope,
                                   const EnvelopeConstants& constants = {});

// Writes the five report lines (A, G10.4, A, G10.4) on a unit; the log spells the first label
// " Electron   Rg   : ", the screen " Electron   rg   : ".
void report_envelope(int unit, bool log, double electron_rg, double shape_rg,
                     const EnvelopeGeometry& geometry, double envelope_radius, double width);
// The same lines with the first label given (the neutron program's " Atomic     Rg   : ").
void report_envelope_as(int unit, std::string_view first_label, double electron_rg,
                        double shape_rg, const EnvelopeGeometry& geometry,
                        double envelope_radius, double width);

// The title of the shape-coefficient file: " Envelope function from  ", the PDB file name, five
// blanks and the 24-character date stamp, cut or padded to 80 characters.
std::string envelope_title(std::string_view pdb_name, std::string_view stamp);

// Writes the shape coefficients of the envelope (orders up to min(lmax, 20), normalised by
// r0) to the file; returns the real part of the l = m = 0 coefficient.
double write_envelope_coefficients(int unit, std::string file_name, std::string_view title,
                                   std::span<const double> envelope, int lmax, double r0);

// True when the s grid is too coarse for the particle: the coefficient f_00 above 3.3 and the
// step times the envelope radius, s_n·R_e/(n − 1), above 0.5.
bool sampling_too_coarse(double f00, double s_last, double envelope_radius, int n);

// The amplitudes of the border layer between R(ω) + 1 and R(ω) + 1 + Δ Å (solbor, Δ = 3 Å),
// with solbor's progress line unless show_progress is false.
void border_amplitudes(std::span<const double> envelope, double envelope_radius, int lmax,
                       std::span<const double> s, AmplitudeSet& b, bool show_progress = true);

// The warning of the sampling check.
inline constexpr const char* sampling_warning =
    " --WARNING: Recompute the intensity with larger number of points";

}  // namespace pelmo
