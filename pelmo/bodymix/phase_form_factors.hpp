// The scalar routines from which bodymix builds a phase's intensity at one momentum transfer:
// sphere, core-shell sphere, cylinder and ellipsoid integrands, the dumbbell interference
// factor, the normal and Schulz radius densities, the density-weighted integrands that gaussint
// integrates over a radius, and the program's own uniform and normal deviates for test noise.
// π is 3.14159265358 and 4π 12.56637061432 (ellamp alone takes 4π in full), as the program's
// numbers always were; the sphere amplitude keeps its series constant 0.0031914.
#pragma once

#include <string_view>

namespace pelmo::bodymix {

// The phase parameter block the objective fills before calling a routine below.
struct PhaseParameters {
  double s = 0;         // momentum transfer of the current point
  double rmean = 0;     // centre of the radius density
  double rwidth = 0;    // width (standard deviation) of the radius density
  int disttype = 0;     // 1 normal radius density, any other Schulz
  int npow = 0;         // power of the diameter in sphvol2
  double rcore = 0;     // core radius of the core-shell bodies
  double rhoin = 0;     // scattering density of the core
  double rhoout = 0;    // scattering density of the shell or the whole body
  double rhoratio = 0;  // rhoout/rhoin (rhoout when rhoin is 0), written by cshamp
  double dmean = 0;     // centre of the dumbbell distance density
  double dwidth = 0;    // width of the dumbbell distance density
  int dtype = 0;        // 1 normal distance density, any other Schulz
  double ella = 0;      // ellipsoid semi-axis a
  double ellb = 0;      // ellipsoid axial ratio (semi-axes a, a, a·b)
  double cylr = 0;      // cylinder radius
  double cyll = 0;      // cylinder length
  double cyls = 0;      // momentum transfer of the cylinder
};

// A density p(x, mean, width).
using Density = double (*)(double x, double mean, double width);

// The program's π and 4π.
inline constexpr double pi = 3.14159265358;
inline constexpr double four_pi = 12.56637061432;

// Stop text of volsph and volsphd for a zero width.
inline constexpr std::string_view zero_width_text = " VOLSPH -E- Zero distribution width.";

// Sphere volume (12.56637061432·R³)·0.3333333333333333.
double sphere_volume(double r);
// Sphere amplitude Φ(x): 1 + x²(0.0031914x² − 0.1) below 0.1, else 3(sin x − x cos x)/x³.
double sphere_amplitude(double x);

// Normal density of |x| about |mean| with width |width|; a width below √(1/c5) gives the
// degenerate value (exponent 0 at the mean, −c8 elsewhere) over that floor.
double gaussw(double x, double mean, double width);
// Gamma (Schulz) density of mean R̄ and standard deviation σ, shape (R̄/σ)² (at least
// 1.0000000000000004), normalised by Stirling's series; the normal density for σ = 0 or
// R̄/σ > 2e8.
double schulzw(double x, double mean, double width);
// The density the selector chooses: 1 normal, any other Schulz.
Density density_of(int selector);

// Homogeneous sphere V(R)·Φ(sR)².
double spha(const PhaseParameters& ph, double r);
// spha weighted by p(R, rmean, rwidth); spha alone when rwidth is 0.
double sphad(const PhaseParameters& ph, double r, Density p);
// sphad with the density of disttype.
double sphamp2(const PhaseParameters& ph, double r);
// Monodisperse core-shell sphere A²/V(R) of outer radius R and core Rc (A the amplitude in
// density times volume): the intensity of a unit volume fraction of such particles, as a
// homogeneous sphere of density 1 gives V·Φ²; sets rhoratio.
double cshamp(PhaseParameters& ph, double r, double rc);
// Core-shell sphere of outer radius R, A²/V(R) with the core rcore (0 when negative), times
// p(R, rmean, rwidth) (also for a zero width): its integral over a narrow density is cshamp.
double cshampd(const PhaseParameters& ph, double r, Density p);
// cshampd with the density of disttype: the integrand over the outer radius.
double coreshell(const PhaseParameters& ph, double r);
// p(R)·(2R)ⁿ·π/(6V(R)); without p when rwidth is 0.
double sphvol(const PhaseParameters& ph, double r, Density p, int n);
// sphvol with n = npow and the density of disttype.
double sphvol2(const PhaseParameters& ph, double r);
// p(R, rmean, rwidth)·V(R); a zero rwidth stops the program with zero_width_text.
double volsph(const PhaseParameters& ph, double r, Density p);
// volsph with the density of dtype.
double volsphd(const PhaseParameters& ph, double r);
// Interference factor of two equal scatterers at distance d: 1 + sin(sd)/(sd), its series
// 2 − x²(1/6 − x²/120) below 0.1.
double dmbfac(const PhaseParameters& ph, double d);
// dmbfac weighted by p(d, dmean, dwidth) when dwidth is not 0.
double dmbfac2(const PhaseParameters& ph, double d, Density p);
// dmbfac2 with the density of dtype.
double dmbfacd(const PhaseParameters& ph, double d);
// Ellipsoid of revolution (ella, ella·ellb) at orientation cosine c: V·Φ(x)² by the exact
// formula (the caller keeps s·a > 0).
double ellamp(const PhaseParameters& ph, double c);
// Core-shell cylinder (cylr, cyll, rcore) at orientation cosine c and momentum cyls: A²/V with
// A = S·(rhoin·Vc·Bc + rhoout·(V·B − Vc·Bc)) in density times volume, the intensity of a unit
// volume fraction of such particles as the core-shell sphere has it (V(rhoout·B·S)² without a
// core); M²/V, M = A at s = 0, when cyls·c < 1e-20.
double cylamp(const PhaseParameters& ph, double c);
// Orientation average of cylamp: the 32-point Legendre rule over c in [0, 1].
double cylint(PhaseParameters& ph, double r, double l, double s);
// Homogeneous cylinder 4V(J1(x)/x·sin(y)/y)² at orientation cosine c.
double cylamp2(const PhaseParameters& ph, double c);
// Orientation average of cylamp2 as cylint.
double cylint2(PhaseParameters& ph, double r, double l, double s);
// The rational function of s² of the sticky-hard-sphere parameters a[2..7] (0-based).
double ratsexp(double s, const double* a);

// The uniform deviate x ← frac(987x), returned in single precision.
float ranfrac(double& x);
// Normal deviates by the polar method on one seed, the second of each pair kept for the next
// call.
class NormalDeviates {
 public:
  // The seed must lie in (0, 1) and differ from 0.5.
  explicit NormalDeviates(double seed = 0.1) : ranseed(seed) {}
  // The next deviate of the given mean and sigma.
  double rannorm(double mean, double sigma);
  double ranseed;

 private:
  bool spare_ = false;
  double r2_ = 0, v2_ = 0;
};

}  // namespace pelmo::bodymix
