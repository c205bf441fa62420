// Cα chains of the start model: the random chain grown over the direction
// grid (helix and strand templates of 3.8-Å steps: a helix of 3.6 residues per turn and 1.52 Å
// rise, a flat strand of 3.25 Å rise), and the zig-zag loop between two domain ends.
#include "chain_generation.hpp"

#include <cmath>
#include <string>

#include "num/random.hpp"        // for ran1
#include "sasdata/geometry.hpp"  // for eulrot, apply_matrix, poldec, car2sph
#include "sys/failure.hpp"       // for fail
#include "sys/format.hpp"        // for list_directed_text

namespace pelmo::domainlink {
namespace {

constexpr double ca_distance_squared = 14.44;  // 3.8²

Point plus(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

Point turned(const Matrix3& r, const Point& p) {
  Point q{};
  apply_matrix(r, p.data(), q.data());
  return q;
}

Point helix_point(int i) {
  return {(std::cos(1.7627825445142729 * i) - 1) * 2.2564540400194275,
          std::sin(1.7627825445142729 * i) * 2.2564540400194275, 1.5211147084244692 * i};
}

Point strand_point(int i) { return {i % 2 == 1 ? 1.9691368667515214 : 0.0, 0.0, 3.25 * i}; }

// Lays the runs that start at residue b from their template, each turned by a direction drawn
// from the grid; b moves to the end of each run laid. A run that does not end after its start
// inside the chain is passed by (its draw is still made).
void lay_segments(std::span<const SegmentRun> runs, const std::vector<Point>& shape,
                  std::vector<Point>& xyz, const DirectionGrid& grid, std::int32_t& idum,
                  int& b) {
  const int residues = static_cast<int>(xyz.size());
  for (const SegmentRun& run : runs) {
    if (run.first != b) continue;
    const double u = ran1(idum);
    const int n = run.last - run.first;
    if (n < 1 || run.last > residues || n > static_cast<int>(shape.size())) continue;
    const int g = static_cast<int>(grid.count() * u);
    Matrix3 q{};
    eulrot(grid.phi[g], grid.theta[g], 0.0, q);
    for (int j = 1; j <= n; ++j) xyz[b + j - 1] = plus(xyz[b - 1], turned(q, shape[j - 1]));
    b = run.last;
  }
}

}  // namespace

void genchain(int residues, std::vector<Point>& xyz, const DirectionGrid& grid,
              std::span<const SegmentRun> helices, std::span<const SegmentRun> strands,
              std::int32_t& idum, int template_length) {
  if (template_length > max_template_length) {
    fail(genchain_template_too_long, "\n",
         list_directed_text({genchain_template_limit, max_template_length}));
  }
  std::vector<Point> helix, strand;
  for (int i = 1; i <= template_length; ++i) {
    helix.push_back(helix_point(i));
    strand.push_back(strand_point(i));
  }
  xyz.assign(std::max(residues, 1), Point{0, 0, 0});
  int b = 1;
  if (residues < 2) return;
  for (int step = 1; step <= residues - 1; ++step) {
    lay_segments(helices, helix, xyz, grid, idum, b);
    if (b == residues) return;
    lay_segments(strands, strand, xyz, grid, idum, b);
    if (b == residues) return;
    const double u = ran1(idum);
    const int g = static_cast<int>(grid.count() * u);
    Point step_vector{};
    poldec(ca_distance, grid.theta[g], grid.phi[g], step_vector.data());
    xyz[b] = plus(xyz[b - 1], step_vector);
    ++b;
    if (b == residues) return;
  }
}

void loopchain(int n, std::vector<Point>& xyz, const Point& v) {
  xyz.assign(n + 1, Point{0, 0, 0});
  if (n < 1) return;
  if (n == 1) {  // one bond: no interior point
    xyz[1] = v;
    return;
  }
  const double d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  double r = 0, theta_v = 0, phi_v = 0, theta_end = 0;
  car2sph(v.data(), r, theta_v, phi_v);
  if (n % 2 == 1 && d < ca_distance) {
    // No zig-zag of an odd number of bonds reaches less than 3.8 Å. Built instead, along +Z to
    // (0, 0, d): a zig-zag of the n − 1 (even) bonds, its kinks along Y, from the origin to
    // W = (√(3.8² − d²/4), 0, d/2), which lies 3.8 Å from both ends, and the last bond from W.
    // The kinks lie off the XZ plane, the other points on the segment from the origin to W, so
    // no two points coincide (but the ends, when d = 0).
    const int m = n - 1;
    const double h = ca_distance / m, kink = std::sqrt(ca_distance_squared - h * h);
    const double wx = std::sqrt(ca_distance_squared - 0.25 * d * d), wz = 0.5 * d;
    const double c = wz / ca_distance, s = wx / ca_distance;  // the turn of +Z onto W
    for (int i = 2; i <= m + 1; ++i) {
      const double y = i % 2 == 0 ? kink : 0.0, z = (i - 1) * h;
      xyz[i - 1] = {z * s, y, z * c};
    }
    xyz[n] = {0.0, 0.0, d};
  } else {
    const double h = n % 2 == 0
                         ? d / n
                         : std::sqrt((d * d - ca_distance_squared) * (n + 1) / (n - 1)) / (n + 1);
    const double kink = std::sqrt(ca_distance_squared - h * h);
    for (int i = 2; i <= n + 1; ++i) xyz[i - 1] = {i % 2 == 0 ? kink : 0.0, 0.0, (i - 1) * h};
    if (n % 2 == 1) {
      double r_end = 0, phi_end = 0;
      car2sph(xyz[n].data(), r_end, theta_end, phi_end);
    }
  }
  // Rz(φ_v)·Ry(θ_v − θ_end) brings the end onto v.
  Matrix3 turn{};
  eulrot(-phi_v, theta_end - theta_v, 0.0, turn);
  for (int i = 2; i <= n; ++i) xyz[i - 1] = turned(turn, xyz[i - 1]);
}

}  // namespace pelmo::domainlink
