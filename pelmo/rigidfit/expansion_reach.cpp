// The reach of an expansion: order over the distance plus the radius of gyration, in the
// lines the rigid-body programs print.
#include "expansion_reach.hpp"

#include <cmath>
#include <limits>

#include "sasdata/geometry.hpp"  // for dist2
#include "sys/format.hpp"        // for format_text

namespace pelmo::rigidfit {

double order_limit(int order, double distance, double radius) {
  return distance > 0 ? order / (distance + radius) : std::numeric_limits<double>::infinity();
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
                                           const std::vector<double>& radii, int order,
                                           double s_used, std::string_view part) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double distance = std::sqrt(dist2(positions[i].data(), centre.data()));
    const double s_limit = order_limit(order, distance, radii[i]);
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
  for (const SubunitPose& pose : poses) positions.push_back(pose.shift);
  return distance_warnings("RIGIDFIT", centre, positions, radii, order, s_used);
}

ExpansionReach expansion_reach(int order, double s_used, const std::vector<Subunit>& subunits) {
  ExpansionReach reach;
  reach.order = order;
  reach.s_used = s_used;
  for (const Subunit& unit : subunits) reach.radii.push_back(atom_gyration_radius(unit));
  return reach;
}

}  // namespace pelmo::rigidfit
