// The reach of an expansion: order over the distance plus the radius of gyration, or over the
// subunit's outer radius, in the lines the rigid-body programs print.
#include "expansion_reach.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sasdata/geometry.hpp"  // for dist2
#include "sys/format.hpp"        // for format_text

namespace pelmo::rigidfit {

double order_limit(int order, double distance, const BodyExtent& extent) {
  const double reach = std::max(distance + extent.gyration, extent.outer);
  // A reach of 0, a point at the centre, gives infinity, so it passes the comparison with s_used
  // and draws no warning.
  return reach > 0 ? order / reach : std::numeric_limits<double>::infinity();
}

std::vector<std::string> reach_warning(std::string_view program, std::string_view part,
                                       int number, int width, double distance, int order,
                                       double s_limit) {
  std::string head(" ");
  head.append(program).append(" --W- ");
  return {format_text(width > 3 ? "(A,A,I5,A,F8.2,A)" : "(A,A,I3,A,F8.2,A)",
                      {head, std::string(part), number, " lies", distance,
                       " A from the centre of the amplitudes:"}),
          format_text("(A,A,I3,A,F7.4,A)",
                      {head, "harmonics to order", order, " hold up to s =", s_limit, " 1/A only"})};
}

std::vector<std::string> distance_warnings(std::string_view program,
                                           const std::array<double, 3>& centre,
                                           const std::vector<std::array<double, 3>>& positions,
                                           const std::vector<BodyExtent>& extents, int order,
                                           double s_used, std::string_view part) {
  std::vector<std::string> lines;
  // Entry i of extents belongs to entry i of positions, so extents must be at least as long; the
  // printed number is i + 1.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double distance = std::sqrt(dist2(positions[i].data(), centre.data()));
    const double s_limit = order_limit(order, distance, extents[i]);
    // A limit equal to s_used still counts as held, the same rule as in holds.
    if (s_limit >= s_used) continue;
    for (std::string& line : reach_warning(program, part, static_cast<int>(i + 1), 3, distance,
                                           order, s_limit)) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

double ExpansionReach::holds_to(int i, const std::array<double, 3>& shift,
                                const std::array<double, 3>& centre) const {
  return order_limit(order, std::sqrt(dist2(shift.data(), centre.data())), radii[i]);
}

std::vector<std::string> ExpansionReach::warnings(const std::vector<SubunitPose>& poses,
                                                  const std::array<double, 3>& centre) const {
  std::vector<std::array<double, 3>> positions;
  // Pose i is judged with radii[i], so the poses must stand in the order of the subunits given to
  // expansion_reach.
  for (const SubunitPose& pose : poses) positions.push_back(pose.shift);
  return distance_warnings("RIGIDFIT", centre, positions, radii, order, s_used);
}

ExpansionReach expansion_reach(int order, double s_used, const std::vector<Subunit>& subunits) {
  ExpansionReach reach;
  reach.order = order;
  reach.s_used = s_used;
  for (const Subunit& unit : subunits) reach.radii.push_back(atom_extent(unit.atoms));
  return reach;
}

BodyExtent atom_extent(const AtomList& atoms) {
  const int count = atoms.count;
  // An empty list returns before the division by count, with the zero extent that order_limit
  // treats as a point.
  if (count < 1) return {};
  std::vector<double> squares(static_cast<std::size_t>(count));
  double sum = 0;
  for (int a = 0; a < count; ++a) {
    const double* p = &atoms.xyz[3 * static_cast<std::size_t>(a)];
    squares[a] = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    sum += squares[a];
  }
  // For 40 atoms the index is ceil(38) - 1 = 37, which leaves two atoms farther out; for 10 atoms
  // it is 9, the farthest atom itself.
  const auto outer = squares.begin() + static_cast<std::ptrdiff_t>(
                                           std::ceil(outer_atom_fraction * count) - 1);
  // Only the value at this one position is needed, so a partial ordering is enough; afterwards
  // squares no longer follows the atom order.
  std::nth_element(squares.begin(), outer, squares.end());
  return {std::sqrt(sum / count), std::sqrt(*outer)};
}

}  // namespace pelmo::rigidfit
