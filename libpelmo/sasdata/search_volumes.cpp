// Face-centred cubic packing from square layers (pitch 2r in a layer, layers r·√2 apart, every
// other layer shifted by r along X and Y), the symmetrizer that closes a packed set under its
// point group, random start points and the bead envelope over the Fibonacci directions.
#include "sasdata/search_volumes.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"        // for ran1
#include "sasdata/geometry.hpp"  // for rotvec, poldec, angular_tables
#include "sasdata/symmetry.hpp"  // for symind, symmetry_step
#include "sys/fixed_text.hpp"    // for significant_part, padded_text
#include "sys/format.hpp"        // for write_list_directed, write_formatted
#include "sys/units.hpp"         // for write_line

namespace pelmo {

namespace {

}  // namespace

// Lattice points are tested in the order visit_lattice produces them, and the callback's false
// return, given only when the capacity is full, stops the walk. On that failure n and xyz still
// hold the first `capacity` points.
int damell(double r, int& n, int capacity, std::vector<double>& xyz, double a, double b, double c,
           std::string& symbol) {
  if (r <= 0) {
    say(" DAMELL --E-  non-positive rAtom");
    return 1;
  }
  const std::string_view name = significant_part(symbol);
  if (name != "P1" && name != "P2" && name != "P222" && std::fabs(a - b) >= 1e-10) {
    say(" DAMELL --W- A not equal B, P1 symmetry assumed");
    symbol = padded_text("P1", std::max<std::size_t>(symbol.size(), 4));
  }
  // Read after the fallback above, so a symbol just turned into P1 no longer gets the tilted
  // lattice.
  const bool three_fold = significant_part(symbol) == "P3" || significant_part(symbol) == "P32";
  double r_max = std::max({a, b, c});
  const int g = static_cast<int>(r_max / r);
  // For an odd g this can only add lattice layers; the inside test below still uses a, b and c
  // unchanged.
  if (g % 2 == 1) r_max = std::max(r_max, r * (g + 1.0 / (2 * g)));
  n = 0;
  xyz.clear();
  const bool fits = detail::visit_lattice(
      r, g, static_cast<int>(r_max / (r * detail::root_two)), [&](double x, double y, double z) {
        double p[3] = {x, y, z};
        if (three_fold) {
          const double q[3] = {x, y, z};
          // 0.9553 rad is arccos(1/√3), the angle between the layer normal and a body diagonal of
          // the cubic lattice, which is a threefold axis of the packing. The inside test must
          // follow, because the ellipsoid is fixed in the turned frame.
          rotvec(q, 0.0, 0.9553166181245093, 0.0, p);
        }
        // The bound is strict: a point exactly on the surface is skipped, and true means "go on
        // with the next point".
        if ((p[0] / a) * (p[0] / a) + (p[1] / b) * (p[1] / b) + (p[2] / c) * (p[2] / c) >= 1) {
          return true;
        }
        if (n + 1 > capacity) return false;
        xyz.insert(xyz.end(), p, p + 3);
        ++n;
        return true;
      });
  if (!fits) {
    write_list_directed(console_output_unit, {"DAMELL --E-   nAtoms exceeds", capacity});
    return 1;
  }
  return 0;
}

int damsph(double& big_r, double r, int& n, int capacity, std::vector<double>& xyz) {
  if (r <= 0) {
    say(" DAMSPH --E-  non-positive rAtom");
    return 1;
  }
  const int g = static_cast<int>(big_r / r);
  // With an odd g the middle layer is shifted by r, and its points (±g, ±1, 0)·r lie at r·√(g² +
  // 1), just outside g·r. The raise takes them in: big_r = 5 and r = 1 give g = 5 and big_r = 5.1,
  // so (5, 1, 0) with square 26 passes against 26.01. The caller sees the raised radius.
  if (g % 2 == 1) big_r = std::max(big_r, r * (g + 1.0 / (2 * g)));
  const double r2 = big_r * big_r;
  n = 0;
  xyz.clear();
  const bool fits = detail::visit_lattice(r, g, static_cast<int>(big_r / (r * detail::root_two)),
                                  [&](double x, double y, double z) {
                                    if (x * x + y * y + z * z >= r2) return true;
                                    if (n + 1 > capacity) return false;
                                    xyz.insert(xyz.end(), {x, y, z});
                                    ++n;
                                    return true;
                                  });
  if (!fits) {
    write_list_directed(console_output_unit, {"DAMSPH --E-   nAtoms exceeds", capacity});
    return 1;
  }
  return 0;
}

void smmtrzer(std::string_view symbol, double r, int& n, std::vector<double>& xyz, int capacity,
              MateTable& mates) {
  // For P1 this is the whole result: n empty entries and no added points.
  mates.assign(n, {});
  if (significant_part(symbol) == "P1") return;
  std::string name(symbol);
  SymmetryOrders o;
  symind(name, o.main_order, o.dihedral, o.group_order);
  // Each pass adds one image and rescans, so the images of added points are checked too, and the
  // loop ends normally only when no mate is missing. At full capacity it returns early with the
  // set still not closed.
  while (const auto missing = detail::fill_mate_table(o, 0.1 * r, n, xyz, mates)) {
    write_formatted(console_output_unit,
                    "(' SYMMTRZER --W-: Atom#', I6,                                     "
                    "' does not have symmetry mate')",
                    {missing->atom + 1});
    if (n >= capacity) {
      write_list_directed(console_output_unit,
                          {"SMMTRZER : -W-- Number of atoms exceeds", capacity});
      return;
    }
    xyz.insert(xyz.end(), missing->image.begin(), missing->image.end());
    ++n;  // and scan again from the start
  }
}

void rndsph(int n, std::vector<double>& xyz, double rg, std::span<const double> theta,
            std::span<const double> phi, int directions, std::int32_t& random_state) {
  // The factor is √(5/3), from Rg² = 3R²/5 of a uniform sphere: rg = 30 gives a radius of 38.7.
  const double rs = rg * 1.2909944487358056;
  xyz.assign(3 * n, 0.0);
  for (int i = 0; i < n; ++i) {
    // The clamp keeps k in range should the draw reach 1. The direction is drawn before the
    // radius, and swapping the two draws changes the points a given seed produces.
    const int k = std::min(static_cast<int>(ran1(random_state) * directions), directions - 1);
    const double rho = rs * std::sqrt(ran1(random_state));
    poldec(rho, theta[k], phi[k], &xyz[3 * i]);
  }
}

namespace {

// Unit vectors of the grid directions, made once per run from the angular tables.
struct GridVectors {
  int count = 0;
  std::vector<double> e;  // 3 per direction
};

const GridVectors& grid_vectors() {
  static GridVectors vectors;
  const AngularTables& t = angular_tables();
  // The vectors are rebuilt only when the number of directions changes.
  if (vectors.count != t.count) {
    vectors.count = t.count;
    vectors.e.resize(3 * t.count);
    for (int i = 0; i < t.count; ++i) {
      vectors.e[3 * i] = t.sin_theta[i] * t.cos_phi[i];
      vectors.e[3 * i + 1] = t.sin_theta[i] * t.sin_phi[i];
      vectors.e[3 * i + 2] = t.cos_theta[i];
    }
  }
  return vectors;
}

// Places one bead: fills its direction list and raises the extents it reaches.
void place_bead(const double* x, double rho, double cos_theta, double rb,
                std::vector<double>& extent, int& count,
                std::array<int, max_bead_directions>& list) {
  const GridVectors& g = grid_vectors();
  const int n = g.count;
  count = 0;
  // A bead at the origin has no direction; it gets direction 1 as a placeholder and raises no
  // extent.
  if (rho <= 0) {
    list[0] = 1;
    count = 1;
    return;
  }
  const double d = (n - 1) / 2.0;
  const double theta = std::acos(std::clamp(cos_theta, -1.0, 1.0));
  // Half-angle of the cone the bead fills as seen from the origin; the min makes it π/2 when the
  // bead covers the origin.
  const double w = std::asin(std::min(rb, rho) / rho);
  const double pi = 3.141592653589793;
  // The window relies on directions ordered by falling cos θ in equal steps, so that index = d·(1
  // − cos θ) + 1. For n = 100, θ = π/2 and rb/rho = 0.5, w is π/6 and the scan runs from 25 to 76
  // instead of over all 100.
  const int first = std::max(1, static_cast<int>(d * (1 - std::cos(std::max(theta - w, 0.0))) + 1));
  const int last =
      std::min(n, static_cast<int>(d * (1 - std::cos(std::min(theta + w, pi))) + 1) + 1);
  // A full list also ends the raising of extents, so an extent never comes from a direction
  // missing in the bead's list; dirshape depends on this.
  for (int i = first; i <= last && count < max_bead_directions; ++i) {
    const double* e = &g.e[3 * (i - 1)];
    const double f = e[0] * x[0] + e[1] * x[1] + e[2] * x[2];
    // rho² − f² is the squared distance of the bead centre from the line along e, and f > 0 keeps
    // the forward half only.
    if (f > 0 && rho * rho - f * f <= rb * rb) {
      list[count++] = i;
      extent[i - 1] = std::max(extent[i - 1], rb + f);
    }
  }
}

}  // namespace

void dirshape2(int n, std::span<const double> xyz, std::span<const double> polar, double rb,
               BeadEnvelope& envelope) {
  const int directions = angular_tables().count;
  // A direction that no bead reaches keeps extent 0.
  envelope.extent.assign(directions, 0.0);
  envelope.count.assign(n, 0);
  envelope.list.assign(n, {});
  for (int j = 0; j < n; ++j) {
    place_bead(&xyz[3 * j], polar[3 * j], polar[3 * j + 1], rb, envelope.extent, envelope.count[j],
               envelope.list[j]);
  }
}

// Works in two passes: withdraw the moved beads from the extents, then place them anew. The
// extents change in place while the envelope's counts and lists stay old, so a caller that rejects
// the move must restore the extents itself.
void dirshape(int n, std::span<const double> old_xyz, std::span<const double> new_xyz,
              std::span<const int> moved, double rb, BeadEnvelope& envelope,
              std::vector<int>& new_count,
              std::vector<std::array<int, max_bead_directions>>& new_list) {
  const GridVectors& g = grid_vectors();
  std::vector<bool> is_moved(n, false);
  for (int b : moved) is_moved[b - 1] = true;
  new_count = envelope.count;
  new_list = envelope.list;
  for (int b : moved) {
    const double* x = &old_xyz[3 * (b - 1)];
    for (int j = 0; j < envelope.count[b - 1]; ++j) {
      const int f = envelope.list[b - 1][j];
      const double* e = &g.e[3 * (f - 1)];
      // A bead lying below the extent did not set it, so its removal changes nothing; the 1e-10
      // absorbs rounding.
      if (rb + e[0] * x[0] + e[1] * x[1] + e[2] * x[2] < envelope.extent[f - 1] - 1e-10) continue;
      double best = 0.0;
      for (int other = 0; other < n; ++other) {
        // All moved beads are left out, since their old positions no longer count. Unmoved ones
        // are read from old_xyz, and if none lists f the extent falls to 0.
        if (is_moved[other]) continue;
        const auto& list = envelope.list[other];
        if (std::find(list.begin(), list.begin() + envelope.count[other], f) ==
            list.begin() + envelope.count[other]) {
          continue;
        }
        const double* y = &old_xyz[3 * other];
        best = std::max(best, rb + e[0] * y[0] + e[1] * y[1] + e[2] * y[2]);
      }
      envelope.extent[f - 1] = best;
    }
  }
  // Must follow the whole removal pass, which would otherwise overwrite extents raised by the new
  // positions.
  for (int b : moved) {
    const double* x = &new_xyz[3 * (b - 1)];
    double rho, theta, phi;
    car2sph(x, rho, theta, phi);
    place_bead(x, rho, std::cos(theta), rb, envelope.extent, new_count[b - 1], new_list[b - 1]);
  }
}

}  // namespace pelmo
