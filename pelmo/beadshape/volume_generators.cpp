// Search-volume generators. The cylinder and the parallelepiped use the library's square-layer
// lattice (a face-centred cubic packing of pitch 2r); the ring generators lay atoms on rings
// about z so that any main-axis order fits; damicos stacks triangular faces of icosahedra of
// growing edge and completes them by the icosahedral group.
#include "volume_generators.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sasdata/geometry.hpp"        // for rotvec, axisrot, apply_matrix
#include "sasdata/search_volumes.hpp"  // for detail::visit_lattice
#include "sasdata/symmetry.hpp"        // for gensymate
#include "sys/fixed_text.hpp"          // for significant_part, padded_text
#include "sys/format.hpp"              // for write_list_directed, write_formatted

namespace pelmo::beadshape {
namespace {

// Fills xyz with coordinate triples and n with their number for one body. Two shared routines do
// most of the work: fill_lattice for damcyl and damprl, fill_rings for damspz, damelz and damcyz,
// with each body supplying only the test that keeps or drops a point. damicos builds its points on
// its own and removes duplicates at the end. The result is 0 on success and 1, after a message,
// for a radius that is not positive or too many atoms; after a 1 the list may be partly filled, so
// callers must check the status first.
constexpr double three_fold_tilt = 0.9553166181245093;  // arccos(1/√3)

void say(std::string_view text) { write_formatted(6, "(A)", {text}); }

// The return value is the error status itself, which lets a generator report and leave in one
// statement.
int non_positive(std::string_view word) {
  write_formatted(6, "(1X,A,A)", {word, " --E-  non-positive rAtom "});
  return 1;
}
int too_many(std::string_view word, int capacity) {
  const std::string text = format_text("(A,A)", {word, " --E-   nAtoms exceeds"});
  write_list_directed(6, {text, capacity});
  return 1;
}

bool is_three_fold(std::string_view symbol) {
  const std::string_view name = significant_part(symbol);
  return name == "P3" || name == "P32";
}

// The enclosing radius of the lattice, raised for an odd count as the sphere generator does.
double lattice_radius(double rc, double r, int& g) {
  g = static_cast<int>(rc / r);
  if (g % 2 == 1) {
    // The raised radius (g + 1/(2g)) · r is close to r · √(g² + 1). For rc = 50 and r = 4.54, g is
    // 11 and the radius becomes about 50.15. A g of 0 counts as even, so the division is never by
    // zero.
    const double raised = static_cast<float>(1.0 / (2.0 * g) + g) * r;
    if (rc <= raised) rc = raised;
  }
  return rc;
}

// Fills xyz from the lattice with the points that pass `inside`; false beyond capacity.
template <class Inside>
bool fill_lattice(double rc, double r, int capacity, int& n, std::vector<double>& xyz,
                  bool turn, Inside inside) {
  int g = 0;
  rc = lattice_radius(rc, r, g);
  n = 0;
  xyz.clear();
  return detail::visit_lattice(r, g, static_cast<int>(rc / (r * detail::root_two)),
                               [&](double x, double y, double z) {
                                 double p[3] = {x, y, z};
                                 // The turn comes before the test, so the lattice is tilted while
                                 // the body keeps its axis on z.
                                 if (turn) {
                                   const double q[3] = {x, y, z};
                                   rotvec(q, 0.0, three_fold_tilt, 0.0, p);
                                 }
                                 // A point outside is skipped but the visit must go on, hence
                                 // true; false is kept for running out of capacity.
                                 if (!inside(p[0], p[1], p[2])) return true;
                                 if (n + 1 > capacity) return false;
                                 xyz.insert(xyz.end(), {p[0], p[1], p[2]});
                                 ++n;
                                 return true;
                               });
}

// The ring layout of the order-n generators: layer spacing 1.5 r, rings 2r apart from the
// first radius ρ0, an axis atom on even layers, each ring kept or dropped whole by `keep`.
template <class Keep>
int fill_rings(std::string_view word, double extent, double r, int order, int& n, int capacity,
               std::vector<double>& xyz, Keep keep) {
  n = 0;
  xyz.clear();
  if (r <= 0) return non_positive(word);
  const double d = 2.0 * r;
  // The first ring holds one atom per rotation, so it widens with the order. At order 6 a radius
  // of 2r sets neighbours exactly 2r apart; at order 8 the arc between them is 2r.
  const double rho0 = order <= 6   ? 2.0 * r
                      : order == 7 ? 2.3979157616563596 * r
                      : order == 8 ? 2.5464790894703255 * r
                                   : 2.8 * r;
  // With extent 50, r = 2.5 and order 5 there are 13 layers on each side of z = 0, and 10 rings
  // with radii from 5 to 50.
  const int layers = static_cast<int>(extent / (1.5 * r) + 0.5);
  const int rings = static_cast<int>((extent - rho0) / d + 1.5);
  const double two_pi = 2.0 * std::numbers::pi;
  for (int k = -layers; k <= layers; ++k) {
    const double z = 1.5 * r * k;
    const bool even = k % 2 == 0;
    if (even && keep(0.0, z, true)) {
      if (n + 1 > capacity) return too_many(word, capacity);
      xyz.insert(xyz.end(), {0.0, 0.0, z});
      ++n;
    }
    for (int i = 0; i < rings; ++i) {
      const double rho = rho0 + i * d;
      // The test sees only the radius and height, so a ring is never cut and the rotation about z
      // maps the layer onto itself.
      if (!keep(rho, z, false)) continue;
      int count = order;
      if (i > 0) {
        // The number is rounded down to a multiple of the order, and the small addend protects
        // exact quotients from rounding. For order 5, r = 1 and rho = 4 the quotient 2.51 gives 2
        // · 5 = 10 atoms.
        count = static_cast<int>(two_pi * rho / (order * d) + 0.0010000000474974513) * order;
        count = std::max(count, order);
      }
      const double step = two_pi / count;
      // Odd layers are shifted by half a step, so their atoms lie above the gaps of a ring with
      // the same count.
      const double start = even ? std::numbers::pi / 2 : (step + std::numbers::pi) / 2;
      for (int t = 0; t < count; ++t) {
        if (n + 1 > capacity) return too_many(word, capacity);
        const double phi = start + t * step;
        xyz.insert(xyz.end(), {rho * std::cos(phi), rho * std::sin(phi), z});
        ++n;
      }
    }
  }
  return 0;
}

}  // namespace

int damcyl(double r, int& n, int capacity, std::vector<double>& xyz, double ro, double ri,
           double h, std::string& symbol) {
  if (r <= 0) return non_positive("DAMCYL");
  const double rc = std::sqrt(h * h / 4 + ro * ro);
  // An inner radius that is zero but for rounding counts as solid, which keeps the atoms on the
  // axis.
  const bool hollow = std::fabs(ri) >= 1e-10;
  const bool fits =
      fill_lattice(rc, r, capacity, n, xyz, is_three_fold(symbol), [&](double x, double y,
                                                                       double z) {
        const double rho2 = x * x + y * y;
        return std::fabs(z) <= h / 2 && rho2 <= ro * ro && (!hollow || rho2 >= ri * ri);
      });
  return fits ? 0 : too_many("DAMCYL", capacity);
}

int damprl(double r, int& n, int capacity, std::vector<double>& xyz, double a, double b, double c,
           std::string& symbol) {
  // The symbol is changed in the caller's string, so a replacement by P1 also governs the mate
  // search that follows. A four-fold axis needs a square base, hence the comparison of a with b.
  const std::string name(significant_part(symbol));
  if (name == "P3" || name == "P32") {
    say(" DAMPRL --E- " + symbol + " is not supported for parallelepiped");
    symbol = padded_text("P1", 4);
  } else if ((name == "P4" || name == "P42") && std::fabs(a - b) >= 1e-10) {
    say(" DAMPRL --W- A not equal B, P1 symmetry assumed");
    symbol = padded_text("P1", 4);
  }
  if (r <= 0) return non_positive("DAMPRL");
  const double rc = std::sqrt(a * a + b * b + c * c) / 2;
  const bool fits = fill_lattice(rc, r, capacity, n, xyz, false, [&](double x, double y,
                                                                     double z) {
    return std::fabs(z) <= c / 2 && std::fabs(x) <= a / 2 && std::fabs(y) < b / 2;
  });
  return fits ? 0 : too_many("DAMPRL", capacity);
}

int damspz(double big_r, double r, int order, int& n, int capacity, std::vector<double>& xyz) {
  // The slight excess keeps atoms that rounding puts just outside the surface: for a radius of 50
  // the limit is 2500.25 instead of 2500.
  const double limit = 1.000100016593933 * big_r * big_r;
  return fill_rings("DAMSPZ", big_r, r, order, n, capacity, xyz,
                    [&](double rho, double z, bool) { return rho * rho + z * z <= limit; });
}

int damelz(double r, int& n, int capacity, std::vector<double>& xyz, double a, double c,
           int order) {
  // The larger semiaxis bounds both the layers and the rings; the test then trims them to the
  // ellipsoid.
  return fill_rings("DAMELZ", std::max(a, c), r, order, n, capacity, xyz,
                    [&](double rho, double z, bool) {
                      return (rho / a) * (rho / a) + (z / c) * (z / c) <= 1.0;
                    });
}

int damcyz(double r, int& n, int capacity, std::vector<double>& xyz, double ro, double ri,
           double h, int order) {
  return fill_rings("DAMCYZ", std::sqrt(h * h / 4 + ro * ro), r, order, n, capacity, xyz,
                    [&](double rho, double z, bool axis) {
                      if (std::fabs(z) > h / 2) return false;
                      // Axis atoms lie in the hole of a hollow cylinder, so they are kept only
                      // without an inner radius.
                      if (axis) return ri <= 0.0;
                      return ri <= rho && rho <= ro;
                    });
}

int damicos(double r_out, double r_in, double r, int& n, int capacity, std::vector<double>& xyz) {
  n = 0;
  xyz.clear();
  if (r <= 0) return non_positive("DAMICOS");
  // d is the spacing within a face and e the distance between successive shells. Their ratio
  // 0.7558 is that of an icosahedron's inscribed radius to its edge, so a face with k steps along
  // its edge lies k · e from the centre.
  const double d = 2.1029244484765344 * r;
  const double e = 1.5893089445835322 * r;
  const double q = 1.258408572364819;
  // q is 2r/e, so this rounds r_out/e to the nearest step and adds 1, as k is shell - 1. For r_out
  // = 50 and r = 2.5 that gives shell 14 with k = 13. An r_in of 0 ends at shell 1, the single
  // point at the centre.
  const int outer = static_cast<int>((q * r_out / r + 1) / 2) + 1;
  const int inner = std::max(1, static_cast<int>((q * r_in / r + 1) / 2) - 1);
  std::vector<double> face;
  for (int shell = outer; shell >= inner; --shell) {
    const int k = shell - 1;
    for (int i = 0; i < shell; ++i) {
      for (int j = 0; j < shell - i; ++j) {
        // Row i has shell - i points, and the subtracted terms move the centre of the triangle
        // onto z.
        const double p[3] = {j * d + i * d / 2 - k * d / 2,
                             i * d * 0.8660254037844386 - k * d * 0.2886751345948129, k * e};
        double turned[3];
        // The second angle matches the three-fold axis used by prepare_icosahedral; if the two
        // differed, its search for images would fail.
        rotvec(p, -0.6283185307179586, -0.6523581397843682, 0.5235987755982988, turned);
        face.insert(face.end(), turned, turned + 3);
      }
    }
  }
  const int points = static_cast<int>(face.size() / 3);
  // This limit applies to all 20 copies of the face, before the duplicates are removed; the final
  // number is checked against capacity below.
  if (20 * points > icosahedral_store) return too_many("DAMICOS", capacity);
  Matrix3 half_turn;
  axisrot(1.0172219678978514, std::numbers::pi / 5, std::numbers::pi, half_turn);
  std::vector<double> all(static_cast<std::size_t>(60) * std::max(points, 1), 0.0);
  std::copy(face.begin(), face.end(), all.begin());
  // The half turn adds a second face, and the ten rotations of P52 then make 20 from the pair.
  for (int i = 0; i < points; ++i) apply_matrix(half_turn, &face[3 * i], &all[3 * (points + i)]);
  gensymate("P52", 2 * points, 20 * points, all);
  const int total = 20 * points;
  std::vector<char> marked(static_cast<std::size_t>(total), 0);
  for (int i = 0; i < total; ++i) {
    if (marked[i]) continue;
    const double* p = &all[3 * i];
    // Neighbouring faces share their edges and corners, so later copies are marked and only the
    // first is kept. Shell 2 has 3 points per face, 60 in all, which reduce to the 12 corners.
    for (int j = i + 1; j < total; ++j) {
      const double* o = &all[3 * j];
      if (std::fabs(p[0] - o[0]) < 1e-7 && std::fabs(p[1] - o[1]) < 1e-7 &&
          std::fabs(p[2] - o[2]) < 1e-7) {
        marked[j] = 1;
      }
    }
    if (n + 1 > capacity) return too_many("DAMICOS", capacity);
    xyz.insert(xyz.end(), p, p + 3);
    ++n;
  }
  return 0;
}

}  // namespace pelmo::beadshape
