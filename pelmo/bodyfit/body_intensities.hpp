// The seven homogeneous bodies of bodyfit: orientationally averaged intensities with unit
// contrast (ellipsoids, cylinders, the hollow cylinder, the parallelepiped, the hollow sphere),
// read through 2000-point piecewise-linear tables of the sphere and disc amplitudes and of
// sinc², and the fit residuals calcr. The tables, the current body type and the curve live in
// one fit context that a run owns.
#pragma once

#include <span>
#include <vector>

namespace pelmo::bodyfit {

// Points of every body table.
inline constexpr int body_table_points = 2000;

// The body types (T of the program); 0 fits all seven in turn.
inline constexpr int all_bodies = 0;
inline constexpr int body_ellips = 1, body_ell2ax = 2, body_cylind = 3, body_cylell = 4;
inline constexpr int body_cylhol = 5, body_parall = 6, body_holsph = 7;

// One lookup table: body_table_points (x, f(x)) pairs on [0, x_max], turned into segment
// lines by anglin and read by arbff2, with the size and the range it was last built for.
struct BodyTable {
  std::vector<double> pairs = std::vector<double>(2 * body_table_points);
  double step = 0;        // Δ = x_max / 1999
  double range = 0;       // x_max of the last build
  double built_size = 0;  // the size that defined that range
  bool built = false;
};

// The tables of the intensity routines, one set per routine, kept for a run.
struct BodyTables {
  BodyTable ellips_phi2, ell2ax_phi2;
  BodyTable cylind_psi2, cylind_sinc2;
  BodyTable cylell_psi2, cylell_sinc2;
  BodyTable cylhol_psi, cylhol_sinc2;
  BodyTable parall_sinc2;
};

// The shared state of a fit: the tables, the body type calcr fits, the Gaussian mode of the
// preliminaries with its window start (1-based), the curve and the common factor of its errors
// that its own scatter shows (the body residuals take σ times that factor). The intensity
// vector holds one slot more than the points, which carries Vt² behind the fitted points
// during a body fit.
struct FitContext {
  BodyTables tables;
  int body_type = body_ellips;
  bool gaussian_mode = false;
  int window_start = 1;
  std::vector<double> s, intensity, sigma;
  double error_factor = 1;
};

// Sphere amplitude Φ(x) = 3(sin x − x cos x)/x³, by 1 + x²(x²/280 − 1/10) below 0.1.
double sphere_amplitude(double x);
// Disc amplitude Ψ(x) = 2 J1(x)/x, Ψ(0) = 1.
double disc_amplitude(double x);

// Triaxial ellipsoid of semi-axes a, b, c: G10 × G10 over cos θ and φ of Φ² (table of
// [0, s_n √(a²+b²+c²)]), times ((4π/3)abc)². x_control > 0 rebuilds the tables at every
// call, < 0 only when the range grows.
void ellips(BodyTables& t, double& a, double& b, double& c, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity);
// Ellipsoid of revolution, equatorial a and polar c: G20 over cos θ of Φ², times ((4π/3)a²c)².
void ell2ax(BodyTables& t, double& a, double& c, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity);
// Cylinder of radius r and height h: G20 over cos θ of Ψ²(s r sin θ)·sinc²(s h/2 cos θ), times
// (π r² h)².
void cylind(BodyTables& t, double& r, double& h, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity);
// Elliptic cylinder of cross-section semi-axes a, b and height h: G20 in cos θ × G64 in φ,
// times (π a b h)².
void cylell(BodyTables& t, double& a, double& b, double& h, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity);
// Hollow cylinder of outer radius r_out, inner radius R·sin²(t) (0.995 R when that is R; written
// back into t) and height h: G20 of (Ψ(yR) − (r/R)²Ψ(yr))²·sinc², times (π R² h)².
void cylhol(BodyTables& t, double& r_out, double& shape, double& h, int n,
            std::span<const double> s, double& x_control, std::span<double> intensity);
// Parallelepiped of sides a, b, c: G20 in cos θ × G32 in φ of the three sinc², times (abc)²;
// sets x_control to 1 when it rebuilds its table.
void parall(BodyTables& t, double& a, double& b, double& c, int n, std::span<const double> s,
            double& x_control, std::span<double> intensity);
// Hollow sphere of outer radius r_out and inner radius R·sin²(t) (0.995 R when that is R;
// written back into t): (4π/3)²(R³Φ(sR) − r³Φ(sr))², computed directly.
void holsph(double& r_out, double& shape, int n, std::span<const double> s, double& x_control,
            std::span<double> intensity);

// The inner radius of the hollow bodies (types 5 and 7) from the outer radius and the shape
// parameter t: R·sin²(t), 0.995 R when that equals R.
double inner_radius(double r_out, double shape);

// The intensity of body type 1..7 at the first n points of s from the dimensions x1..x3 (their
// absolute values, passed as copies); another type leaves the intensities alone.
void body_intensity(BodyTables& t, int type, const double* x, int n, std::span<const double> s,
                    double x_control, std::span<double> intensity);

// The volume calcr pulls towards the target: π taken as 3.14159265358 as the fit always had
// it; the hollow sphere's inner radius is the one its intensity uses, R·sin²(x2).
double residual_volume(int type, const double* x);

// The weight of the volume residual against the data residuals of a body fit (see calcr),
// measured with the data residuals in units of the curve's own scatter on sasmodels bodies:
// prolate ellipsoids of revolution 75.9/113.9 Å and 60/160 Å, oblate ones 80/32 Å and
// 100/50 Å and random prolates (Rg 50–90 Å, c/a 1.4–2.7) at 1, 3 and 5 % noise, 40 draws each,
// and the cylinders, hollow bodies, ellipsoids and prisms at 1 and 3 % noise that the tests
// check.
// Below 1 the long prolate drifts (within 5 % on 24 of 40 draws at 3 % noise at 0.5, 30 at 1);
// above it the invariant's volume, which misses long and flat bodies, pulls them (the cylinder
// R 15 Å, H 120 Å at 1 % noise fits H 116 at 1.4, the disc R 60 Å, H 20 Å H 19.4). At 1 every
// family comes back within 5 % at least as often as with the errors taken as they stand.
inline constexpr double volume_residual_weight = 1.0;

// Residuals of the fit (P, X, N, R). Body mode: r_j = s_j²(I_j − x4 M_j)/(k σ_j) for the first
// N − 1 points, k the context's error factor (so that the data residuals are in units of the
// curve's own scatter whatever common factor its errors carry), and the volume residual
// w·((1 − (V/Vt)^0.333333)² + (1 − (Vt/V)^0.333333)²) of weight w = volume_residual_weight, Vt²
// being held in I_N. Gaussian mode: (I − x1 exp(−x2 s²))/σ over the N points from the window
// start.
void calcr(FitContext& context, int p, const double* x, int n, double* r);

}  // namespace pelmo::bodyfit
