// Envelope geometry by quadrature over the grid directions, each standing for 1/N of the
// sphere: V = c·Σ R³/N with the suite's constant c = 4.188748316884343 (not 4π/3 =
// 4.18879020478639, which serves for atomic volumes), the surface 4π·Σ R²/N, the radius of
// gyration of a star-shaped body Rg² = (3/5)·Σ R⁵/Σ R³ and the diameter as the largest
// distance between two surface points.
#include "sasdata/envelope_shell.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/amplitude_files.hpp"  // for flmshape, loflms
#include "sasdata/geometry.hpp"         // for angular_tables
#include "sasdata/solvent_layer.hpp"    // for solbor
#include "sys/fixed_text.hpp"           // for padded_text
#include "sys/format.hpp"               // for write_formatted

namespace pelmo {

// Turns one radius per grid direction into the size measures of a particle envelope and its shell,
// prints them, and passes the same radii on to the shape-coefficient file and the layer
// amplitudes. The directions come from the shared angular tables, so agrid must have filled them
// first, and the envelope needs a radius for each direction in the same order. The coefficient
// returned by the file writer is the quantity that the sampling check takes as f00.
EnvelopeGeometry envelope_geometry(std::span<const double> envelope,
                                   const EnvelopeConstants& constants) {
  const AngularTables& grid = angular_tables();
  const int n = grid.count;
  double s2 = 0, s3 = 0, s5 = 0, t3 = 0, t5 = 0, largest = 0;
  std::vector<double> p(3 * n);
  for (int j = 0; j < n; ++j) {
    const double r = envelope[j], outer = r + shell_width;
    s2 += r * r;
    s3 += r * r * r;
    s5 += std::pow(r, 5);
    // The shell is the difference of two bodies along the same ray: r = 10 and a width of 3 add
    // 2197 − 1000 = 1197.
    t3 += outer * outer * outer - r * r * r;
    t5 += std::pow(outer, 5) - std::pow(r, 5);
    p[3 * j] = r * grid.sin_theta[j] * grid.cos_phi[j];
    p[3 * j + 1] = r * grid.sin_theta[j] * grid.sin_phi[j];
    p[3 * j + 2] = r * grid.cos_theta[j];
    // Each pair is visited once, against the points already placed, so the work grows with the
    // square of the grid size. Squares are compared and the one root is taken at the end.
    for (int k = 0; k < j; ++k) {
      const double dx = p[3 * j] - p[3 * k], dy = p[3 * j + 1] - p[3 * k + 1];
      const double dz = p[3 * j + 2] - p[3 * k + 2];
      largest = std::max(largest, dx * dx + dy * dy + dz * dz);
    }
  }
  EnvelopeGeometry g;
  // The number of directions cancels in the ratio. A sphere of radius 10 gives s5/s3 = 100 and a
  // radius of gyration of √60 ≈ 7.75.
  g.envelope_rg = std::sqrt(constants.rg_factor * s5 / s3);
  g.shell_rg = std::sqrt(constants.rg_factor * t5 / t3);
  g.volume = constants.volume_factor * s3 / n;
  g.shell_volume = constants.volume_factor * t3 / n;
  g.surface = 12.566370614359172 * s2 / n;
  // The factor is 3/(4π), which inverts the volume of a sphere. As the default volume factor lies
  // slightly below 4π/3, a sphere of radius 10 comes back as just under 10.
  g.r0 = std::pow(0.238732414637843 * g.volume, constants.radius_exponent);
  g.diameter = std::sqrt(largest);
  return g;
}

void report_envelope(int unit, bool log, double electron_rg, double shape_rg,
                     const EnvelopeGeometry& g, double envelope_radius, double width) {
  report_envelope_as(unit, log ? " Electron   Rg   : " : " Electron   rg   : ", electron_rg,
                     shape_rg, g, envelope_radius, width);
}

void report_envelope_as(int unit, std::string_view first_label, double electron_rg,
                        double shape_rg, const EnvelopeGeometry& g, double envelope_radius,
                        double width) {
  // The A fields take the length of their text, so the labels carry the alignment: each left label
  // is 19 characters long, and a first label from the caller must be too.
  constexpr std::string_view format = "( A, G10.4, A, G10.4 )";
  write_formatted(unit, format,
                  {first_label, electron_rg, "   Envelope   Rg      : ", g.envelope_rg});
  write_formatted(unit, format,
                  {" Shape      Rg   : ", shape_rg, "   Envelope  volume   : ", g.volume});
  write_formatted(unit, format,
                  {" Shell    volume : ", g.shell_volume, "   Envelope  surface  : ", g.surface});
  write_formatted(unit, format,
                  {" Shell      Rg   : ", g.shell_rg, "   Envelope  radius   : ", envelope_radius});
  write_formatted(unit, format,
                  {" Shell    width  : ", width, "   Envelope  diameter : ", g.diameter});
}

std::string envelope_title(std::string_view pdb_name, std::string_view stamp) {
  std::string title = " Envelope function from  ";
  title += pdb_name;
  title += "     ";
  title += padded_text(stamp, 24);
  // The fixed parts and a full stamp take 54 characters, so a PDB name longer than 26 pushes the
  // end of the stamp off the title.
  return padded_text(title, 80);
}

double write_envelope_coefficients(int unit, std::string file_name, std::string_view title,
                                   std::span<const double> envelope, int lmax, double r0) {
  ShapeCoefficients c;
  c.title = padded_text(title, 80);
  c.r0 = r0;
  flmshape(envelope, std::min(lmax, 20), c);
  loflms("WRITE", unit, file_name, c);
  return c.f[0].real();
}

bool sampling_too_coarse(double f00, double s_last, double envelope_radius, int n) {
  // The test n > 1 must precede the division by n − 1. With s_last = 0.5 and a radius of 60, 51
  // points give 0.6 and are too coarse once f00 passes 3.3, while 101 points give 0.3 and pass.
  return f00 > 3.3 && n > 1 && s_last * envelope_radius / (n - 1) > 0.5;
}

void border_amplitudes(std::span<const double> envelope, double envelope_radius, int lmax,
                       std::span<const double> s, AmplitudeSet& b, bool show_progress) {
  solbor(envelope, envelope_radius, lmax, s, static_cast<int>(s.size()), b, shell_width,
         show_progress);
}

}  // namespace pelmo
