// The symmetric multimer search: translation coefficients once per distance, the contact test
// on the CA atoms before any amplitude work, then the subunit's amplitudes turned, shifted
// along Z and turned back into the laboratory frame, symmetrised, and compared with the curve.
#include "multimer_search.hpp"

#include <cmath>

#include "curve_comparison.hpp"             // for scale_and_chi
#include "placing.hpp"                      // for Translation, times, euler_of
#include "sasdata/amplitude_motion.hpp"     // for ampmovs
#include "sasdata/body_contacts.hpp"        // for contactgraph
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "tool_frame.hpp"                   // for ToolFatal

namespace pelmo::symgrid {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr double to_radians = 0.017453292519943295;
constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";

// Angles are in radians. The output is resized to the input's length, so a buffer can be reused
// between calls.
void turn_points(const std::vector<double>& in, const double* angles, std::vector<double>& out) {
  Matrix3 r;
  eulrot(angles[0], angles[1], angles[2], r);
  out.resize(in.size());
  for (std::size_t i = 0; i + 2 < in.size(); i += 3) apply_matrix(r, &in[i], &out[i]);
}

}  // namespace

// Goes through the rotation matrix and reads the Euler angles back from it, the same two steps as
// the search loop, so angles_of recovers the angles a placement was scored with.
void axiseul(double theta, double phi, double omega, double& alpha, double& beta, double& gamma) {
  Matrix3 r;
  axisrot(theta, phi, omega, r);
  eulget(r, alpha, beta, gamma);
}

// The identity is left out, so the list is one shorter than the number of subunits. For P32 it has
// 2 + 3 = 5 turns; the second loop runs to k = n because the two-fold turn itself (k·2π/n = 2π) is
// a mate as well.
std::vector<std::array<double, 3>> mate_turns(const Symmetry& symmetry) {
  std::vector<std::array<double, 3>> turns;
  for (int k = 1; k < symmetry.n; ++k) turns.push_back({0.0, 0.0, k * two_pi / symmetry.n});
  if (symmetry.q == 2) {
    for (int k = 1; k <= symmetry.n; ++k) turns.push_back({0.0, pi, k * two_pi / symmetry.n});
  }
  return turns;
}

// Only the filled part of the capacity is copied, so count() is the true number of directions.
// Indices into this grid are 0-based.
Directions fibonacci_directions(int order) {
  std::vector<double> theta(grid_capacity), phi(grid_capacity);
  int count = 0;
  fibgrd(order, count, theta, phi, grid_capacity);
  Directions d;
  d.theta.assign(theta.begin(), theta.begin() + count);
  d.phi.assign(phi.begin(), phi.begin() + count);
  return d;
}

// Each restraint is free to choose its own mate, so different restraints may be satisfied by
// different neighbours of subunit 1.
double restraint_penalty(std::span<const Restraint> restraints, const Symmetry& symmetry,
                         const std::array<double, 3>& angles, const std::array<double, 3>& centre,
                         std::vector<double>& actual) {
  const std::vector<std::array<double, 3>> turns = mate_turns(symmetry);
  actual.assign(restraints.size(), 0.0);
  double penalty = 0.0;
  for (std::size_t p = 0; p < restraints.size(); ++p) {
    const Restraint& r = restraints[p];
    double x1[3], x2[3];
    rotvec(r.first.data(), angles[0], angles[1], angles[2], x1);
    rotvec(r.second.data(), angles[0], angles[1], angles[2], x2);
    // The shift comes before the mates' turns, because those act about the origin of the multimer
    // and not about the subunit's centre.
    for (int c = 0; c < 3; ++c) x1[c] += centre[c], x2[c] += centre[c];
    double smallest = 1e20;
    for (const auto& t : turns) {
      double mate[3];
      rotvec(x2, t[0], t[1], t[2], mate);
      const double d = std::sqrt(dist2(x1, mate));
      const double deviation = (d - r.distance) * (d - r.distance);
      // The mate is chosen by its deviation from the wanted distance, not by being nearest: for a
      // wanted 5 Å, a mate at 7 Å (deviation 4) wins over one at 2 Å (deviation 9).
      if (deviation < smallest) smallest = deviation, actual[p] = d;
    }
    penalty += r.weight * smallest;
  }
  return penalty;
}

BestPlacements empty_best_list() { return BestPlacements(best_count, 99.0); }

// A larger subunit lowers the weight and a finer grid raises it: Rg = 20 with 100 centre
// directions gives exp(−20/10) = 0.135.
double overlap_weight(const SearchInput& input) {
  const int m = input.centres.count() > 2 ? input.centres.count() : input.axes.count();
  return std::exp(-input.rg_subunit / std::sqrt(static_cast<double>(m)));
}

std::array<double, 3> centre_of(const SearchInput& input, const Placement& p) {
  std::array<double, 3> c{};
  poldec(p.radius, input.centres.theta[p.centre_index], input.centres.phi[p.centre_index],
         c.data());
  return c;
}

std::array<double, 3> angles_of(const SearchInput& input, const Placement& p) {
  std::array<double, 3> a{};
  axiseul(input.axes.theta[p.axis_index], input.axes.phi[p.axis_index], p.omega, a[0], a[1],
          a[2]);
  return a;
}

namespace {

// Shared by progress_steps and the search, whose step counts agree only while both use the same
// selection.
bool centre_scanned(const SearchInput& input, int i) {
  return input.centres.theta[i] <= pi / 2 && input.centres.phi[i] <= pi / input.symmetry.n;
}
// Half of the sphere is enough: a turn by ω about an axis equals a turn by −ω about the opposite
// axis, and the search covers both signs of ω.
bool axis_scanned(const SearchInput& input, int a) { return input.axes.theta[a] <= pi / 2; }

}  // namespace

// Follows the search's loops without the angles: 10 centres and 40 axes scanned with one radius
// step each way give 400·3 = 1200. The test's result is added as 0 or 1.
long long progress_steps(const SearchInput& input) {
  long long pairs = 0;
  for (int i = 0; i < input.centres.count(); ++i) {
    if (!centre_scanned(input, i)) continue;
    for (int a = 0; a < input.axes.count(); ++a) pairs += axis_scanned(input, a);
  }
  return pairs * (2 * input.radius_steps + 1);
}

bool refused(const Contacts& contacts) {
  return contacts.overlap > overlap_limit || contacts.connectivity > 0;
}

// Places subunit 1 by turning it about its centre and then shifting it, and derives the mates from
// the placed atoms. Each body has a slot of body_slot_atoms atoms, so the subunit must not have
// more than that or its copy would run into the next slot.
Contacts multimer_contacts(const SearchInput& input, const std::array<double, 3>& angles,
                           const std::array<double, 3>& centre) {
  const int n_atoms = static_cast<int>(input.ca.size() / 3);
  const int bodies = input.symmetry.subunits();
  // The graph reads only the first count atoms of each body's slot, so the slots are filled in
  // place and the buffers kept from call to call.
  thread_local std::vector<double> xyz, first, mate;
  xyz.resize(static_cast<std::size_t>(3) * body_slot_atoms * bodies);
  turn_points(input.ca, angles.data(), first);
  for (int i = 0; i < n_atoms; ++i) {
    for (int c = 0; c < 3; ++c) first[3 * i + c] += centre[c];
  }
  std::copy(first.begin(), first.end(), xyz.begin());
  int body = 1;
  for (const auto& t : mate_turns(input.symmetry)) {
    turn_points(first, t.data(), mate);
    std::copy(mate.begin(), mate.end(),
              xyz.begin() + static_cast<std::ptrdiff_t>(3) * body_slot_atoms * body);
    ++body;
  }
  const std::vector<int> counts(static_cast<std::size_t>(bodies), n_atoms);
  ContactGraph graph;
  contactgraph(bodies, counts, xyz, contact_distance, graph);
  return {graph.overlap, graph.disconnectivity};
}

// Unlike the search, which stops at the window's end, this covers the whole amplitude grid. The
// set is symmetrised in place, so `placed` holds the multimer afterwards.
std::vector<double> multimer_intensity(const SearchInput& input,
                                       const std::array<double, 3>& angles,
                                       const std::array<double, 3>& centre) {
  const int n = input.points();
  AmplitudeSet placed(input.order, n);
  ampmovs(*input.amplitudes, input.order, input.mask, input.s, n, angles[0], angles[1], angles[2],
          centre, placed);
  symmetrise(placed, input.order, n, input.symmetry, placed);
  std::vector<double> intensity(static_cast<std::size_t>(n));
  intsum(placed, 0, input.order, n, intensity);
  return intensity;
}

SearchCounts run_multimer_search(const SearchInput& input, BestPlacements& list,
                                 const SearchReports& reports) {
  // Only the points up to the window's end take part in the comparison.
  const int n = input.last, order = input.order;
  const long long total = progress_steps(input);
  const long long every = total / 20;
  const double weight = overlap_weight(input);
  AmplitudeSet turned(order, n), shifted(order, n);
  amptools::Translation translation;
  std::vector<double> model(static_cast<std::size_t>(n)), work, actual;
  const amptools::FitRules rules{1e-20, false};
  SearchCounts counts;
  double best = 1e20;
  for (int kr = -input.radius_steps; kr <= input.radius_steps; ++kr) {
    // Distances run symmetrically about input.rad. The translation depends only on the distance,
    // so it is prepared here, outside the loops over directions and turns.
    const double radius = kr * input.radius_step + input.rad;
    if (!translation.prepare(order, input.mask, input.s, n, radius, order)) {
      throw amptools::ToolFatal(table_full);
    }
    for (int i = 0; i < input.centres.count(); ++i) {
      if (!centre_scanned(input, i)) continue;
      const double theta = input.centres.theta[i], phi = input.centres.phi[i];
      Matrix3 towards;
      eulrot(0.0, theta, phi, towards);
      std::array<double, 3> centre{};
      poldec(radius, theta, phi, centre.data());
      for (int a = 0; a < input.axes.count(); ++a) {
        if (!axis_scanned(input, a)) continue;
        for (int kw = -input.turn_steps; kw <= input.turn_steps; ++kw) {
          // With the default 36 steps of 5 degrees, ω runs from −180 to 180 degrees.
          const double omega = kw * input.increment * to_radians;
          Matrix3 turn;
          axisrot(input.axes.theta[a], input.axes.phi[a], omega, turn);
          std::array<double, 3> angles{};
          eulget(turn, angles[0], angles[1], angles[2]);
          const Contacts contacts = multimer_contacts(input, angles, centre);
          if (refused(contacts)) {
            ++counts.skipped;
            continue;
          }
          ++counts.evaluated;
          // The amplitudes get the axis turn followed by the turn of the centre's direction, which
          // the later (−φ, −θ, 0) undoes after the shift along Z. The contact test and the
          // restraints work in the laboratory frame and take the angles of the axis turn alone.
          const amptools::EulerAngles e = amptools::euler_of(amptools::times(towards, turn));
          almrot(*input.amplitudes, order, n, e.alpha, e.beta, e.gamma, turned);
          translation.apply(turned, input.mask, n, shifted);
          almrot(shifted, order, n, -phi, -theta, 0.0, turned);
          symmetrise(turned, order, n, input.symmetry, turned);
          intsum(turned, 0, order, n, model);
          const amptools::CurveFit fit =
              amptools::scale_and_chi(input.s, model, input.first, input.last, *input.curve, rules,
                                      work);
          // An overlap within the accepted limit still costs something: with a weight of 0.135, an
          // overlap of 3 adds 0.405 to chi and the restraint term.
          const double penalty =
              restraint_penalty(input.restraints, input.symmetry, angles, centre, actual) +
              weight * contacts.overlap;
          const double value = penalty + fit.chi;
          if (!list.admits(value)) continue;
          Placement p;
          p.chi = fit.chi, p.penalty = penalty, p.overlap = contacts.overlap;
          p.radius = radius, p.omega = omega, p.centre_index = i, p.axis_index = a;
          list.enter(value, p);
          // Tested apart from the list, which also admits placements that are not the best.
          // `actual` and `model` still belong to this placement here; the next one evaluated
          // overwrites them.
          if (value < best) {
            best = value;
            if (reports.new_best) reports.new_best(p, value, actual, model);
          }
        }
        ++counts.steps;
        // For fewer than 20 steps in total `every` is 0; the first test then reports each step and
        // keeps the remainder from dividing by zero.
        if (reports.progress && (every < 1 || counts.steps % every == 0)) {
          const float share = static_cast<float>(counts.steps) * 100.0f * (1.0f / total);
          reports.progress(static_cast<int>(share), list.value(1));
        }
      }
    }
  }
  return counts;
}

}  // namespace pelmo::symgrid
