// The NSD objective of a rigid motion and its minimisation.
#include "rigid_fit.hpp"

#include <numbers>

#include "num/bounded_minimiser.hpp"  // for e04jaf
#include "principal_axes.hpp"         // for getmatrot, OrientationTable
#include "sys/format.hpp"             // for write_formatted
#include "sys/units.hpp"              // for write_line, console_output_unit

namespace pelmo::superpose {

// The comparison is by prefix: "P1" also takes in "P10" to "P19", and "P22" takes in "P222". Plain
// "P2" is too short to equal "P22" and falls through to about_z, as does an empty symbol.
SymmetryClass symmetry_class(std::string_view symbol) {
  if (symbol.substr(0, 2) == "P1") return SymmetryClass::free;
  if (symbol.substr(0, 3) == "P22") return SymmetryClass::none;
  return SymmetryClass::about_z;
}

// Half of each moment bounds the shift along the same axis, so a moment of 40 allows shifts from
// -20 to 20. The symmetry is applied in the overload with six half ranges.
MotionBounds motion_bounds(SymmetryClass symmetry, const std::array<double, 3>& moments) {
  std::array<double, 6> half{};
  for (int k = 0; k < 3; ++k) half[k] = 0.5 * moments[k];
  for (int k = 3; k < 6; ++k) half[k] = std::numbers::pi / 4;
  return motion_bounds(symmetry, half);
}

MotionBounds motion_bounds(SymmetryClass symmetry, const std::array<double, 6>& half_ranges) {
  MotionBounds bounds;
  for (int k = 0; k < 6; ++k) {
    double half = half_ranges[k];
    if (symmetry == SymmetryClass::none) half = 0;
    // Indices 2 and 5 are the shift along Z and the angle about Z; they keep their range. The
    // other four get equal bounds of 0, which pins them at the starting value.
    if (symmetry == SymmetryClass::about_z && k != 2 && k != 5) half = 0;
    bounds.lower[k] = -half;
    bounds.upper[k] = half;
  }
  return bounds;
}

// The signs act on coordinates in the set's present frame, so the points should already be in the
// frame whose axes are to be reversed. The caller's points stay unchanged.
std::vector<Point> reflected_copy(std::span<const Point> moving, const Signs& signs) {
  std::vector<Point> copy(moving.begin(), moving.end());
  for (Point& p : copy) {
    for (int k = 0; k < 3; ++k) p[k] *= signs[k];
  }
  return copy;
}

// The rotation comes before the shift. The matrix is stored by columns, so r[k], r[3 + k] and r[6
// + k] form row k. The target needs room for all points and must not be the source: p is read
// again after the first coordinate of to[i] has been written.
void move_points(std::span<const Point> from, const std::array<double, 6>& x, std::span<Point> to) {
  Matrix3 r{};
  getmatrot(x[3], x[4], x[5], r);
  for (std::size_t i = 0; i < from.size(); ++i) {
    const Point& p = from[i];
    for (int k = 0; k < 3; ++k) {
      to[i][k] = r[k] * p[0] + r[3 + k] * p[1] + r[6 + k] * p[2] + x[k];
    }
  }
}

FitResult minimise_motion(std::span<const Point> working, const MotionBounds& bounds,
                          const std::function<double(std::span<const Point>)>& objective) {
  std::vector<Point> moved(working.begin(), working.end());
  FitResult result;
  // Each evaluation moves the untouched working set into the same buffer, so motions do not
  // accumulate and no memory is allocated per step.
  const Funct1 funct1 = [&](int, std::span<const double> xc, double& fc) {
    ++result.evaluations;
    move_points(working, {xc[0], xc[1], xc[2], xc[3], xc[4], xc[5]}, moved);
    fc = objective(moved);
  };
  std::array<double, 6> lower = bounds.lower, upper = bounds.upper;
  // Zero shifts and angles start the search at the working orientation itself, which lies within
  // the symmetric bounds.
  std::array<double, 6> x{};
  std::array<int, 8> iw{};
  // The work arrays are sized for n = 6 variables: n + 2 = 8 integers and 12n + n(n - 1)/2 = 72 +
  // 15 = 87 reals. Another number of variables needs other sizes.
  std::array<double, 87> w{};
  double f = 0;
  int ifail = 1;
  e04jaf(funct1, 6, 0, lower, upper, x, f, iw, 8, w, 87, ifail);
  result.final_distance = f;
  result.x = x;
  result.code = ifail;
  return result;
}

FitResult minimise_nsd(std::span<const Point> fixed, double fa2, std::span<const Point> working,
                       double fb2, const MotionBounds& bounds) {
  NsdEvaluator evaluate(fixed, fa2, fb2);
  // The unmoved set is measured directly, outside the counted objective, so this call is not part
  // of the evaluations.
  const double start = evaluate(working);
  FitResult result = minimise_motion(working, bounds,
                                     [&](std::span<const Point> moved) { return evaluate(moved); });
  result.start_distance = start;
  return result;
}

void print_fit_results(const std::vector<FitResult>& tries, const OrientationTable& table) {
  constexpr int screen = console_output_unit;
  write_line(screen, "");
  write_line(screen, " Final results:");
  write_line(screen, " ============== ");
  write_line(screen, "");
  write_line(screen, "No.   Initial      Final        Orientation");
  for (std::size_t t = 0; t < tries.size(); ++t) {
    // The tries must stand in the table's sorted order, and there may be no more of them than
    // table entries, because try t takes the signs at sorted position t + 1.
    const Signs& s = table.signs_at(static_cast<int>(t) + 1);
    write_formatted(screen, "(1X,I2,2X,F9.5,2X,F9.5,3(3X,I3))",
                    {static_cast<int>(t) + 1, tries[t].start_distance, tries[t].final_distance,
                     s[0], s[1], s[2]});
  }
}

}  // namespace pelmo::superpose
