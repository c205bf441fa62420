// symduo's search on symamp's set-up and the amplitude tools' frame (the earlier generation:
// the multimer's amplitudes formed at once, chi divided by NExp).
#include "symduo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "amplitude_input.hpp"              // for turn_subunit
#include "curve_comparison.hpp"             // for scale_and_chi, fit_to_curve
#include "sasdata/geometry.hpp"             // for fibgrd, axisrot, poldec, car2sph
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sasdata/pdb_io.hpp"               // for ca_or_p_positions
#include "subunit_contacts.hpp"             // for subcon
#include "symamp.hpp"                       // for set_up_multimer, symmetrise, mate_turns
#include "sys/format.hpp"                   // for format_text, write_formatted
#include "sys/status_file.hpp"              // for write_status_lines
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::symduo {
namespace {

using namespace amptools;
using symamp::MultimerSetup;
using symamp::Symmetry;
using Vector3 = std::array<double, 3>;

// Angles come in as degrees and are held in radians from then on; to_degrees is applied only to
// the angles that are written out.
constexpr double to_radians = 0.017453292519943295;
constexpr double to_degrees = 57.29577951308232;
constexpr double four_pi = 12.566370614359172;
constexpr int output_unit = 14;
constexpr int log_unit = 15;
// The contact distance of the multimer's subunits, Å.
constexpr double contact_distance = 3.8;

constexpr std::string_view banner_texts[] = {"SYMDUO: search of the first subunit of a multimer of",
                                             "point symmetry Pn or Pn2 (n = 2 to 6) around a start",
                                             "position: distances, directions of a Fibonacci grid",
                                             "and turns about the axes of a second grid, with a",
                                             "contact test of the subunits on their CA atoms.",
                                             "Last revised  ---  01/10/04 19:30"};

const ToolProfile profile{"SYMDUO", "symduo.err", false, true};

constexpr const char* table_full = " Fatal error: recompute amplitudes with lower LM or NS";
constexpr const char* none_passed = " No configuration passed the contact test";
constexpr const char* progress_format = "(' ',I3,'% done, Chi =',F10.5,', CPU =',I5,' sec')";

// Both counts are steps to one side of the start, so the search visits 2·nr + 1 distances and
// 2·nomega + 1 angles: 3 and 7 with the defaults. domega is in radians.
struct Search {
  double dr = 1.0, domega = 5.0 * to_radians;
  int nr = 1, nomega = 3;
};

// The order of the questions is part of the input format, because a command file answers them in
// turn; run asks for the two grid orders after these four.
Search ask_search(ToolFrame& frame) {
  Search s;
  s.dr = frame.real("Spatial increment in angstroems ", 1.0,
                    " Error reading spatial increment in command file");
  s.nr = step_count(frame, " No of spatial steps in one direction", 1,
                    " Error reading no of spatial steps in command file");
  s.domega = frame.real("Angular increment in degrees", 5.0,
                        " Error reading angular increment in command file") *
             to_radians;
  s.nomega = step_count(frame, "Number of angular steps", 3,
                        " Error reading no of angular steps in command file");
  return s;
}

// One configuration of the search: distance, direction (index into the first grid), axis
// (index into the second grid) and angle.
struct Configuration {
  // Stands for "nothing found yet": run compares the final value with the same 1e30 to tell
  // whether any configuration was accepted, so the two must change together.
  double chi = 1e30;
  double r = 0;
  int direction = 1, axis = 1;
  double omega = 0;
};

// The multimer's intensity for the placed subunit turned by R_ω and moved to distance r along
// direction (θ, φ): A1 = the set turned by M_p·R_ω, A2 = A1 shifted by r along Z, A3 = A2
// turned back by (−φ, −θ, 0), symmetrised.
class MultimerEvaluator {
 public:
  // Keeps a reference to the subunit, which must outlive the evaluator and already be in its start
  // orientation. The work sets are allocated here once and overwritten by each call of intensity.
  MultimerEvaluator(const AmplitudeInput& subunit, const Symmetry& symmetry)
      : subunit_(subunit),
        symmetry_(symmetry),
        mask_(full_mask()),
        a1_(max_tool_order, subunit.points),
        a2_(max_tool_order, subunit.points),
        a3_(max_tool_order, subunit.points),
        multimer_(max_tool_order, subunit.points),
        intensity_(static_cast<std::size_t>(subunit.points)) {}

  // Must succeed before intensity is called, and again for each new distance, since intensity
  // applies whatever translation was prepared last. A false result makes search stop with the
  // table_full message.
  bool set_distance(double r) {
    const std::span<const double> s(subunit_.s.data(), static_cast<std::size_t>(subunit_.points));
    return translation_.prepare(subunit_.order, mask_, s, subunit_.points, r, subunit_.order);
  }

  // The result refers to a member that the next call overwrites, so it has to be used or copied
  // before then. frame_turn must be the product of frame_turn_of for the same θ and φ with the
  // turn about the axis.
  const std::vector<double>& intensity(const Matrix3& frame_turn, double theta, double phi) {
    const int l = subunit_.order, n = subunit_.points;
    const EulerAngles e = euler_of(frame_turn);
    almrot(subunit_.a, l, n, e.alpha, e.beta, e.gamma, a1_);
    translation_.apply(a1_, mask_, n, a2_);
    // (−φ, −θ, 0) is the inverse of the Euler turn (0, θ, φ) contained in frame_turn. The two
    // cancel for the orientation, and what remains is the shift, now along the direction (θ, φ)
    // instead of Z.
    almrot(a2_, l, n, -phi, -theta, 0.0, a3_);
    symamp::symmetrise(a3_, l, n, symmetry_, multimer_);
    intsum(multimer_, 0, l, n, intensity_);
    return intensity_;
  }

 private:
  const AmplitudeInput& subunit_;
  Symmetry symmetry_;
  std::vector<int> mask_;
  Translation translation_;
  AmplitudeSet a1_, a2_, a3_, multimer_;
  std::vector<double> intensity_;
};

// The contact points of every subunit for the first one turned by `turn` and moved to p.
class MultimerContacts {
 public:
  // The mates' matrices depend on the symmetry alone, so they are built once here. Slot 0 of
  // subunits_ is the first subunit and slot j + 1 belongs to mate j, hence one slot more than
  // there are mates.
  MultimerContacts(const std::vector<double>& points, const Symmetry& symmetry)
      : points_(points), mates_(symamp::mate_turns(symmetry)) {
    subunits_.assign(mates_.size() + 1, std::vector<double>(points.size()));
    for (const Vector3& t : mates_) {
      Matrix3 m{};
      eulrot(t[0], t[1], t[2], m);
      mate_matrices_.push_back(m);
    }
  }

  // The first subunit is turned about its own centre and then shifted. The mates are made from
  // these placed points, because the symmetry turns act about the origin of the multimer and must
  // carry the shift along with the subunit.
  bool passes(const Matrix3& turn, const Vector3& p) {
    std::vector<double>& first = subunits_[0];
    // Points are stored as consecutive x, y, z, so the length of the list must be a multiple of
    // three.
    for (std::size_t k = 0; k < points_.size(); k += 3) {
      apply_matrix(turn, &points_[k], &first[k]);
      for (int c = 0; c < 3; ++c) first[k + c] += p[c];
    }
    for (std::size_t j = 0; j < mates_.size(); ++j) {
      for (std::size_t k = 0; k < points_.size(); k += 3) {
        apply_matrix(mate_matrices_[j], &first[k], &subunits_[j + 1][k]);
      }
    }
    return passes_contact_test(subunits_, contact_distance, work_);
  }

 private:
  const std::vector<double>& points_;
  std::vector<Vector3> mates_;
  std::vector<Matrix3> mate_matrices_;
  std::vector<std::vector<double>> subunits_;
  std::vector<double> work_;
};

// The subunit at its start orientation: atoms and amplitudes turned about its centre (which
// is the origin of its atoms), and its contact points.
std::vector<double> place_at_start(const Vector3& start, symamp::Subunit& unit) {
  // The angles are radians here, so the limit is about 0.006 degrees: 0.005 degrees on one axis
  // (0.000087) leaves the subunit as it is, 0.01 degrees (0.000175) turns it.
  if (std::abs(start[0]) >= 0.0001 || std::abs(start[1]) >= 0.0001 ||
      std::abs(start[2]) >= 0.0001) {
    turn_subunit(start[0], start[1], start[2], unit.amplitudes.order, unit.atoms, unit.amplitudes);
  }
  // Taken after the turn, so that the contact test and the amplitudes describe the same
  // orientation.
  return ca_or_p_positions(unit.atoms);
}

// The candidates are 1-based indices into positions, not into axes; the functions below subtract
// one when they read the angles.
struct Grids {
  DirectionGrid positions, axes;
  std::vector<int> candidates;
};

// Gives the centre in Cartesian coordinates for the contact test and the output; the evaluator
// reaches the same place from r, θ and φ.
Vector3 position_of(const Grids& g, double r, int direction) {
  Vector3 p{};
  poldec(r, g.positions.theta[direction - 1], g.positions.phi[direction - 1], p.data());
  return p;
}

// The turn M_p that is multiplied onto the axis turn before the shift along Z. Its angles must
// match the θ and φ handed to MultimerEvaluator::intensity, which undoes it afterwards.
Matrix3 frame_turn_of(const Grids& g, int direction) {
  return rotation_of(0.0, g.positions.theta[direction - 1], g.positions.phi[direction - 1]);
}

// The log is opened and closed for each line, so earlier lines stay in the file while the search
// goes on. A log that cannot be opened is passed over and does not stop the search.
void append_progress(const std::string& file, const std::string& line) {
  OpenSpec spec;
  spec.status = FileStatus::unknown;
  spec.position = FilePosition::append;
  if (open_unit(log_unit, file, spec) != io_success) return;
  write_line(log_unit, line);
  close_unit(log_unit);
}

// The loops are ordered by cost: the translation is prepared once per distance, the frame turn and
// centre once per direction, and amplitudes are formed only for placements that pass the contact
// test.
Configuration search(ToolFrame& frame, const MultimerSetup& setup, const Search& s, const Grids& g,
                     double r0, const std::vector<double>& points, const ToolClocks& clocks) {
  const AmplitudeInput& a = setup.unit.amplitudes;
  const std::span<const double> s_amp(a.s.data(), static_cast<std::size_t>(a.points));
  MultimerEvaluator evaluator(a, setup.symmetry);
  MultimerContacts contacts(points, setup.symmetry);
  std::vector<double> on_curve;
  Configuration best;
  // With the start distance, the first candidate and a zero turn, the result is a valid
  // configuration even when nothing passes, and run can rebuild it. front() needs a list that is
  // not empty, which candidate_directions guarantees.
  best.r = r0;
  best.direction = g.candidates.front();
  clocks.cpu_seconds(0);
  const long triples =
      static_cast<long>(2 * s.nr + 1) * static_cast<long>(g.candidates.size()) * g.axes.count;
  // Progress is reported about every twentieth of the work. With nr = 1, 4 candidates and 50 axes
  // there are 3·4·50 = 600 triples and a report every 30; the lower bound of 1 keeps the remainder
  // below from dividing by zero when there are fewer than 20.
  const long every = std::max(1L, triples / 20);
  long done = 0;
  for (int k = -s.nr; k <= s.nr; ++k) {
    const double r = r0 + k * s.dr;
    frame.pend(table_full);
    if (!evaluator.set_distance(r)) frame.fatal();
    for (int i : g.candidates) {
      const Matrix3 onto = frame_turn_of(g, i);
      const Vector3 p = position_of(g, r, i);
      for (int axis = 1; axis <= g.axes.count; ++axis) {
        // Angle zero is the same unturned placement whatever the axis. The strict comparison below
        // keeps the first of equal results.
        for (int j = -s.nomega; j <= s.nomega; ++j) {
          const double omega = j * s.domega;
          const Matrix3 turn = axis_turn(g.axes, axis, omega);
          if (!contacts.passes(turn, p)) continue;
          const std::vector<double>& model = evaluator.intensity(
              times(onto, turn), g.positions.theta[i - 1], g.positions.phi[i - 1]);
          const CurveFit fit = scale_and_chi(s_amp, model, setup.window.first, setup.window.last,
                                             setup.curve, FitRules{1e-20, false}, on_curve);
          if (fit.chi < best.chi) best = {fit.chi, r, i, axis, omega};
        }
        // Counted once per axis whether or not its angles passed the contact test, which is what
        // makes the count end at `triples`.
        ++done;
        if (done % every != 0) continue;
        const std::string line = format_text(
            progress_format, {static_cast<int>(std::lround(100.0 * done / triples)), best.chi,
                              static_cast<int>(std::lround(clocks.cpu_seconds(1)))});
        write_line(console_output_unit, line);
        if (!frame.from_command_file()) append_progress(setup.base + ".log", line);
      }
    }
  }
  return best;
}

// The start orientation is applied to the subunit before the search, so the search's turns are
// relative to it; the output file and the model need the total turn from the atoms as read.
void run(ToolFrame& frame, const ToolClocks& clocks) {
  MultimerSetup setup = symamp::set_up_multimer(frame);
  const Vector3 start{setup.angles[0] * to_radians, setup.angles[1] * to_radians,
                      setup.angles[2] * to_radians};
  const Vector3 p0 = setup.shift;
  double r0 = 0, theta0 = 0, phi0 = 0;
  car2sph(p0.data(), r0, theta0, phi0);
  const Search s = ask_search(frame);
  Grids g;
  g.positions = fibonacci_directions(frame.integer("Fibonacci grid order for positioning ", 18,
                                                   " Error reading iOrd1 in command file"));
  // The second term widens the radius on a coarse grid or at a large distance. For r0 = 40 and 100
  // directions it is 502.65/100 = 5.03, which replaces 1 step of 1 Å; for 4182 directions it is
  // 0.12 and the step range decides.
  const double radius = std::max(s.nr * s.dr, four_pi * r0 / g.positions.count);
  g.candidates = candidate_directions(g.positions, p0, radius);
  g.axes = fibonacci_directions(frame.integer("Fibonacci grid order for rotation axices", 10,
                                              " Error reading iOrd2 in command file"));
  // This copy must be taken before place_at_start turns the atoms. The model is written with the
  // total turn, and starting from turned atoms would apply the start angles twice.
  const symamp::Subunit as_read = setup.unit;
  const std::vector<double> points = place_at_start(start, setup.unit);
  const Configuration best = search(frame, setup, s, g, r0, points, clocks);

  // The best configuration rebuilt (without the table check: the search built this distance).
  const AmplitudeInput& a = setup.unit.amplitudes;
  MultimerEvaluator evaluator(a, setup.symmetry);
  // The search's own evaluator is gone by now, so this new one needs its distance prepared before
  // intensity can be called.
  evaluator.set_distance(best.r);
  const Matrix3 turn = axis_turn(g.axes, best.axis, best.omega);
  const Vector3 p = position_of(g, best.r, best.direction);
  const std::vector<double>& model = evaluator.intensity(
      times(frame_turn_of(g, best.direction), turn), g.positions.theta[best.direction - 1],
      g.positions.phi[best.direction - 1]);
  std::vector<double> on_curve;
  // The search needed only chi; here the fitted values are needed too, as the third column of the
  // output.
  const CurveFit fit = fit_to_curve(a.s, model, setup.window.first, setup.window.last, setup.curve,
                                    FitRules{1e-20, false}, on_curve);
  const EulerAngles e = euler_of(turn);
  // The start turn stands on the right because it acts first, and the turn found by the search
  // follows it.
  const EulerAngles total = euler_of(times(turn, rotation_of(start[0], start[1], start[2])));
  const Vector3 search_degrees{e.alpha * to_degrees, e.beta * to_degrees, e.gamma * to_degrees};
  const Vector3 total_degrees{total.alpha * to_degrees, total.beta * to_degrees,
                              total.gamma * to_degrees};

  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(output_unit, setup.output, spec) == io_success) {
    // The first line holds the total angles in degrees, the centre and chi; the curve follows with
    // one line per experimental point.
    write_formatted(
        output_unit, "(7F8.3)",
        {total_degrees[0], total_degrees[1], total_degrees[2], p[0], p[1], p[2], fit.chi});
    for (int k = 0; k < setup.curve.count; ++k) {
      write_formatted(output_unit, "(1X,E10.4,5X,E10.4,5X,E10.4)",
                      {setup.curve.s[k], setup.curve.i[k], fit.fitted[k]});
    }
    close_unit(output_unit);
  }
  write_list_directed(console_output_unit, {"# "});
  write_formatted(console_output_unit, "(6F8.3)",
                  {search_degrees[0], search_degrees[1], search_degrees[2], p[0], p[1], p[2]});
  // The model from the atoms as read (about their centre): the total turn and the new centre.
  // Every mate is numbered on from the subunit's atom count.
  const std::string model_file = setup.base + ".pdb";
  frame.pend(" Error opening " + model_file);
  if (!symamp::write_multimer_model(model_file, "  Created by SymDUO  " + clocks.stamp(),
                                    setup.curve.file, as_read, total_degrees, p, fit.chi,
                                    setup.symmetry, as_read.atoms.count)) {
    frame.fatal();
  }
  // The check comes after the files are written. When nothing passed they hold the fallback
  // configuration that search began with.
  if (best.chi >= 1e30) {
    write_line(console_output_unit, none_passed);
    frame.fatal(none_passed);
  }
  // These angles are the search's turn relative to the start orientation, unlike the total angles
  // at the head of the output file.
  const std::string lines[] = {" Normal termination",
                               format_text("(' Angles: ',3F5.0,' Shift: ',3F8.3,' Chi: ',F8.3)",
                                           {search_degrees[0], search_degrees[1], search_degrees[2],
                                            p[0], p[1], p[2], fit.chi})};
  write_status_lines(profile.status_file, lines);
}

}  // namespace

// The radius must be positive unless p is the origin, since doubling zero changes nothing. The
// doubling ends at the latest when the radius reaches |p|: then a direction in the half space
// towards p is enough. The radius from run is positive whenever r0 is.
std::vector<int> candidate_directions(const DirectionGrid& grid, const std::array<double, 3>& p,
                                      double radius) {
  for (;;) {
    std::vector<int> list = fibsel(grid, p, radius);
    write_list_directed(console_output_unit, {radius, static_cast<int>(list.size())});
    if (!list.empty()) return list;
    radius *= 2;
  }
}

std::array<double, 3> DirectionGrid::unit(int i) const {
  const double t = theta[i - 1], f = phi[i - 1];
  return {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
}

// The arrays are given their full capacity for fibgrd to fill and are then cut to the count it
// returns, so their sizes agree with count.
DirectionGrid fibonacci_directions(int order) {
  DirectionGrid g;
  g.theta.assign(max_grid_directions + 1, 0.0);
  g.phi.assign(max_grid_directions + 1, 0.0);
  fibgrd(order, g.count, g.theta, g.phi, max_grid_directions);
  g.theta.resize(static_cast<std::size_t>(g.count));
  g.phi.resize(static_cast<std::size_t>(g.count));
  return g;
}

std::vector<int> fibsel(const DirectionGrid& grid, const std::array<double, 3>& p, double radius) {
  double r = 0, theta = 0, phi = 0;
  car2sph(p.data(), r, theta, phi);
  // The origin has no direction, and the division by r below needs a positive length.
  if (r <= 0) return {1};
  // Taking the smaller value keeps the argument of asin at 1 or less. A radius of 5 at r = 30
  // gives 0.167 rad (9.6 degrees); a radius of r or more gives a quarter turn.
  const double spread = std::asin(std::min(radius, r) / r);
  const double theta_lo = std::max(theta - spread, 0.0),
               theta_hi = std::min(theta + spread, std::numbers::pi);
  const int n = grid.count;
  // Turns a polar angle into a grid index, relying on directions being ordered with cos θ falling
  // evenly from 1 at index 1 to −1 at index n. For n = 101 and θ = π/2 it gives 100/2 + 1 = 51.
  auto index_of = [n](double t) {
    return static_cast<int>(std::lround((1 - std::cos(t)) * (n - 1) / 2 + 1));
  };
  const int first = std::max(1, index_of(theta_lo)), last = std::min(n, index_of(theta_hi) + 1);
  std::vector<int> list;
  const double p2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  // Once the list is full the scan ends, so the candidates kept are those with the lowest indices,
  // not those nearest to p.
  for (int i = first; i <= last && static_cast<int>(list.size()) < max_candidates; ++i) {
    const std::array<double, 3> u = grid.unit(i);
    const double t = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
    // t is the length of p along the direction and p2 − t² the squared distance of p from that
    // line. For p = (0, 0, 10) and θ = 0.2, t is 9.80 and the distance 1.99, inside a radius of 2.
    // Requiring t > 0 rules out directions pointing away from p.
    if (t > 0 && p2 - t * t <= radius * radius) list.push_back(i);
  }
  return list;
}

Matrix3 axis_turn(const DirectionGrid& axes, int axis, double omega) {
  Matrix3 m{};
  axisrot(axes.theta[axis - 1], axes.phi[axis - 1], omega, m);
  return m;
}

void run_symduo(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  print_banner(banner_texts);
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, [&](ToolFrame& frame) { run(frame, clocks); });
}

}  // namespace pelmo::symduo
