// clusterfit's dialogue, group sums, search and files on the amplitude tools' frame (the
// later generation: the fixed and moving sums kept apart, only the moving one turned to the
// shift and translated, chi divided by NExp − 1).
#include "clusterfit.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>

#include "amplitude_input.hpp"              // for read_amplitudes
#include "curve_comparison.hpp"             // for scale_and_chi
#include "curve_setup.hpp"                  // for set_up_curve
#include "group_contacts.hpp"               // for group_contact
#include "num/machine_constants.hpp"        // for x02rmdc
#include "placing.hpp"                      // for FrameTurnedPlacer
#include "sasdata/amplitude_motion.hpp"     // for ampmovs
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sasdata/pdb_io.hpp"               // for loapdb, is_ca_or_p
#include "sys/format.hpp"                   // for format_text, write_formatted
#include "sys/status_file.hpp"              // for write_status_lines
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::clusterfit {
namespace {

using namespace amptools;

// Angles are kept in degrees wherever they are asked for or written and turned to radians at the
// call that needs them; grid.angle, already in radians, is the exception.
constexpr double to_radians = 0.017453292519943295;
constexpr double to_degrees = 180 / std::numbers::pi;
constexpr int output_unit = 14;
constexpr int model_unit = 17;

constexpr std::string_view banner_texts[] = {
    "CLUSTERFIT: rigid-body refinement of a complex made of",
    "two groups of subunits from their amplitudes: the",
    "moving group is turned and shifted against the fixed",
    "one on a grid, with a steric test on CA atoms.",
    "Version 2.0",
    "Last revised  ---  01/10/04 16:30"};

const ToolProfile profile{"CLUSTERFIT", "clusterfit.err", false, true};

using Vector3 = std::array<double, 3>;

// One subunit as read. Its atoms are stored relative to its own centre, so a placing is always
// "turn the atom, then add position". position is first a laboratory place and is rewritten by
// to_search_frame: relative to the rotation centre for a moving subunit, relative to the mean of
// the fixed ones for a fixed subunit.
struct Subunit {
  AmplitudeInput amplitudes;
  int order = 0;
  double multiplier = 1.0;
  AtomList atoms;  // relative to the centre
  Vector3 centre{};
  Vector3 angles{};    // degrees
  Vector3 position{};  // Å, in the search frame after set-up
  bool fixed = false;
  char chain = 'A';
};

// The run's constants from the machine precision.
struct Floors {
  double tau;    // 0.01·ε: the weight floor and the scale denominator's floor
  double delta;  // τ^0.3: the margin of the amplitude window
};

Floors floors() {
  // With an ε of 2.2e-16, tau is 2.2e-18 and delta, its 0.3rd power, about 5e-6.
  const double tau = 0.01 * x02rmdc(2);
  return {tau, std::pow(tau, 0.3)};
}

// A step count or a subunit count: outside its range a bad answer, asked again or fatal.
int ask_count(ToolFrame& frame, std::string_view prompt, int value, std::string_view message) {
  for (;;) {
    const int count = frame.integer(prompt, value, message);
    // Zero is a valid count: the search loops run from −count to count, so it leaves the single
    // value 0.
    if (count >= 0) return count;
    // A command file would give no better answer on a second try, so only a dialogue goes round
    // the loop again.
    if (frame.from_command_file()) frame.fatal();
  }
}

int ask_subunit_count(ToolFrame& frame) {
  for (;;) {
    const int n =
        frame.integer("Input total number of subunits", 0,
                      " Error reading number of subunits in command file " + frame.command_file());
    // At least one subunit is needed because everything after takes its angular grid and order
    // from units[0].
    if (n >= 1 && n <= max_subunits) return n;
    const std::string text =
        list_directed_text({"Number of subunits should not exceed", max_subunits});
    if (frame.from_command_file()) frame.fatal(text);
    write_line(console_output_unit, text);
  }
}

// Reads subunit i's amplitudes; false (interactive runs) when question 9 is asked again.
bool read_subunit_amplitudes(ToolFrame& frame, int i, const Subunit* first, Subunit& unit) {
  const std::string name = frame.file_name(amplitude_prompt(i), "alm",
                                           " Error reading amplitudes file name in command file");
  const std::string read_error = " Error reading amplitudes file " + name;
  // The text is handed to the frame before the read, since the fatal() for the first subunit is
  // called without one.
  frame.pend(read_error);
  const bool read = read_amplitudes(name, long_point_capacity, unit.amplitudes) >= 0;
  // The first subunit has nothing to be compared with. Its grid becomes the reference for the
  // others, and a failed read ends the run in a dialogue too.
  if (first == nullptr) {
    if (!read) frame.fatal();
    print_amplitude_report(unit.amplitudes.order, unit.amplitudes.points);
    return true;
  }
  // The checks run from coarse to fine: the read, then the number of points, then the points
  // themselves, so same_grid is reached only with equal counts. The grids must agree because
  // group_sums adds the amplitudes of all subunits point by point. An empty problem means the
  // subunit is accepted.
  std::string problem;
  if (!read) {
    problem = read_error;
  } else if (unit.amplitudes.points != first->amplitudes.points) {
    problem = " Different number of angular points";
    if (!frame.from_command_file()) {
      write_list_directed(console_output_unit, {"Different number of angular points",
                                                unit.amplitudes.points, first->amplitudes.points});
    }
  } else if (!same_grid(unit.amplitudes, first->amplitudes)) {
    problem = " Different angular axes";
    if (!frame.from_command_file()) write_line(console_output_unit, problem);
  }
  if (problem.empty()) return true;
  if (frame.from_command_file()) frame.fatal(problem);
  return false;
}

// Reads the subunit's atoms; false (interactive runs) when question 9 is asked again.
bool read_subunit_model(ToolFrame& frame, Subunit& unit) {
  // The model's name is not asked for: it is the title held in the amplitude file. That is why a
  // model that cannot be used sends the dialogue back to the amplitude question.
  frame.pend(" Error reading pdb file " + unit.amplitudes.title);
  const ModelRead read = read_title_model(unit.amplitudes.title, unit.atoms, unit.centre);
  if (read == ModelRead::cannot_open) {
    if (frame.from_command_file()) frame.fatal();
    return false;
  }
  if (read == ModelRead::too_many_atoms) {
    if (frame.from_command_file()) frame.fatal(" Number of atoms exceeds NATMAX ");
    write_list_directed(console_output_unit, {"Number of atoms exceeds ", max_atoms});
    return false;
  }
  write_formatted(console_output_unit, "(' Current subunit: ',I6,' atoms read, center at ',3F8.2)",
                  {unit.atoms.count, unit.centre[0], unit.centre[1], unit.centre[2]});
  // Each subunit gets its own chain letter, so that its atoms can be told apart in the one model
  // file. Index 10 of a label is column 22, so a label begins at column 12; the atom name is left
  // alone, which the CA and P test in add_contact_atoms relies on.
  for (int a = 0; a < unit.atoms.count; ++a) {
    std::string label(unit.atoms.labels[a].view());
    label[10] = unit.chain;  // column 22
    unit.atoms.labels[a] = AtomLabel(label);
  }
  return true;
}

// Asks for the start placing. The default shift is the subunit's own centre, so with three zero
// angles the default answers put each atom back where its PDB file had it.
void ask_position(ToolFrame& frame, Subunit& unit) {
  unit.angles[0] =
      frame.real("Initial rotation by alpha", 0.0, " Error reading Alpha in command file");
  unit.angles[1] =
      frame.real("Initial rotation by beta", 0.0, " Error reading Beta in command file");
  unit.angles[2] =
      frame.real("Initial rotation by gamma", 0.0, " Error reading Gamma in command file");
  unit.position[0] =
      frame.real("Initial shift along X", unit.centre[0], " Error reading X in command file");
  unit.position[1] =
      frame.real("Initial shift along Y", unit.centre[1], " Error reading Y in command file");
  unit.position[2] =
      frame.real("Initial shift along Z", unit.centre[2], " Error reading Z in command file");
  const char answer = frame.letter("Fix the subunit at this position?", 'N',
                                   " Error reading answer in command file");
  // Only Y or y fixes the subunit; every other letter leaves it in the moving group. The cast is
  // needed because toupper is undefined for a negative char.
  unit.fixed = std::toupper(static_cast<unsigned char>(answer)) == 'Y';
}

// The contact atoms ("CA" or "P " names) of a subunit at its start placing.
void add_contact_atoms(const Subunit& unit, std::vector<double>& list) {
  for (int a = 0; a < unit.atoms.count; ++a) {
    if (!is_ca_or_p(unit.atoms.labels[a])) continue;
    double turned[3];
    // The angles and position are those group_sums gives to ampmovs, so the steric test and the
    // amplitudes describe the same placing. The list is flat, three numbers per atom, and search
    // steps through it by three.
    rotvec(&unit.atoms.xyz[3 * a], unit.angles[0] * to_radians, unit.angles[1] * to_radians,
           unit.angles[2] * to_radians, turned);
    for (int c = 0; c < 3; ++c) list.push_back(turned[c] + unit.position[c]);
  }
}

// The best placing so far. turn and point belong together: an atom of the moving group at x,
// relative to the rotation centre, lies at turn·x + point. offset is the part of point that the
// grid added to the centre and is kept for the report. The huge first chi lets the first ordinary
// fit replace it.
struct Best {
  double chi = 1e20;
  Matrix3 turn{};
  EulerAngles angles;
  Vector3 point{};   // P, in the search frame
  Vector3 offset{};  // dS·(ix, iy, iz)
  std::vector<double> fitted;
};

void write_output(ToolFrame& frame, const std::string& name, const Best& best,
                  const ExperimentalCurve& curve) {
  // A fit that cannot be written is no normal end.
  frame.open_output(output_unit, name, FileStatus::replace);
  // The first line reports the group's own move, turn and grid offset, and not the places of
  // single subunits; those go to the model and status files.
  write_formatted(
      output_unit, "(' Angles: ',3F5.0,'  Shift: ',3F6.1,'  Chi: ',F8.3)",
      {best.angles.alpha * to_degrees, best.angles.beta * to_degrees,
       best.angles.gamma * to_degrees, best.offset[0], best.offset[1], best.offset[2], best.chi});
  for (int k = 0; k < curve.count; ++k) {
    // The third column is the experimental error recovered from the weight, w = 1/σ²: a weight of
    // 4 gives 0.5. best.fitted is already scaled to the experimental curve.
    write_formatted(output_unit, "(F8.5,E15.6,E15.6,E15.6)",
                    {curve.s[k], curve.i[k], std::sqrt(1 / curve.w[k]), best.fitted[k]});
  }
  close_unit(output_unit);
}

void write_model(ToolFrame& frame, const std::string& name, const std::vector<Subunit>& units,
                 const std::vector<Vector3>& angles, const std::vector<Vector3>& positions) {
  frame.open_output(model_unit, name, FileStatus::replace);
  PdbFields fields;
  fields.labels = true;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Subunit& unit = units[i];
    write_line(model_unit, std::string(39, '*'));
    write_line(model_unit, " Amplitudes file           " + unit.amplitudes.file);
    write_line(model_unit, " evaluated from  PDB file  " + unit.amplitudes.title);
    write_formatted(
        model_unit, "(A,3F8.3)",
        {" Old center positioned at  ", unit.centre[0], unit.centre[1], unit.centre[2]});
    write_formatted(model_unit, "(A,3F8.3)",
                    {" Rotated by Euler angles   ", angles[i][0], angles[i][1], angles[i][2]});
    write_formatted(
        model_unit, "(A,3F8.3)",
        {" New center positioned at  ", positions[i][0], positions[i][1], positions[i][2]});
    // The copy carries the labels and count along, while the centred coordinates in unit.atoms
    // stay the source of every turn below.
    AtomList placed = unit.atoms;
    for (int a = 0; a < placed.count; ++a) {
      double turned[3];
      rotvec(&unit.atoms.xyz[3 * a], angles[i][0] * to_radians, angles[i][1] * to_radians,
             angles[i][2] * to_radians, turned);
      for (int c = 0; c < 3; ++c) placed.xyz[3 * a + c] = turned[c] + positions[i][c];
    }
    loapdb("WRITE", model_unit, -1, "ALL", fields, placed);
  }
  close_unit(model_unit);
}

// The subunits and the frame the search works in.
struct Assembly {
  std::vector<Subunit> units;
  int order = 0;     // L, the first subunit's working order
  // In the laboratory frame as read; to_search_frame makes it relative to origin when a subunit is
  // fixed.
  Vector3 centre{};  // q, the rotation centre
  Vector3 origin{};  // g, the mean position of the fixed subunits (0 when none is fixed)
};

// Questions 5 to 17: the subunits with their files, models and start positions.
Assembly read_assembly(ToolFrame& frame) {
  // The order of the questions is also the order of the answers in a command file, so moving one
  // shifts all the answers behind it.
  Assembly a;
  const int n = ask_subunit_count(frame);
  a.centre[0] = frame.real("Rotations center along X, angstroems", 0.0,
                           " Error reading X-center in command file");
  a.centre[1] = frame.real("Rotations center along Y, angstroems", 0.0,
                           " Error reading Y-center in command file");
  a.centre[2] = frame.real("Rotations center along Z, angstroems", 0.0,
                           " Error reading Z-center in command file");
  // Sized once before the loop, so that the pointer to the first subunit stays valid while the
  // others are read.
  a.units.resize(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    Subunit& unit = a.units[i - 1];
    unit.chain = static_cast<char>('A' + i - 1);
    const Subunit* first = i == 1 ? nullptr : &a.units[0];
    // The loop repeats until both files of the subunit are accepted. A refused model starts again
    // at the amplitudes, so the order and the multiplier are set afresh with them.
    for (;;) {
      if (!read_subunit_amplitudes(frame, i, first, unit)) continue;
      unit.order = cross_term_order(unit.amplitudes.order, profile.word, "Lm");
      if (i == 1) a.order = unit.order;
      // A different order is reported but does not stop the run: group_sums and search use the
      // first subunit's order for all.
      if (unit.order != a.order) {
        write_list_directed(console_output_unit, {"Warning:  different LMs ", a.order, unit.order});
      }
      unit.multiplier = frame.real("Pre-multiplier, for amplitudes", 1.0,
                                   " Error reading multiplier in command file");
      // A zero would take the subunit out of its group's amplitudes while its atoms still counted
      // in the steric test.
      if (frame.from_command_file() && unit.multiplier == 0) frame.fatal();
      if (read_subunit_model(frame, unit)) break;
    }
    // This comes after the model is read because the default shift is the centre found there.
    ask_position(frame, unit);
  }
  return a;
}

// The search frame: moving subunits relative to the rotation centre, then the origin at the
// mean of the fixed subunits.
void to_search_frame(Assembly& a) {
  // Example along x: fixed subunits at 10 and 20, rotation centre at 25, a moving subunit at 40.
  // The moving one becomes 40 − 25 = 15, origin is 15, the centre becomes 10 and the fixed ones −5
  // and 5. The start is then 15 + 10 = 25, which is 40 less the origin. The function changes the
  // assembly in place and must run once only.
  int fixed_count = 0;
  for (Subunit& unit : a.units) {
    if (unit.fixed) {
      ++fixed_count;
      for (int c = 0; c < 3; ++c) a.origin[c] += unit.position[c];
    } else {
      // This uses the centre as it was read, so it has to come before the centre itself is moved
      // to the new origin.
      for (int c = 0; c < 3; ++c) unit.position[c] -= a.centre[c];
    }
  }
  // With no fixed subunit, origin stays zero and the laboratory frame is kept; the return also
  // avoids a division by zero.
  if (fixed_count == 0) return;
  for (double& v : a.origin) v /= fixed_count;
  for (int c = 0; c < 3; ++c) a.centre[c] -= a.origin[c];
  for (Subunit& unit : a.units) {
    if (!unit.fixed) continue;
    for (int c = 0; c < 3; ++c) unit.position[c] -= a.origin[c];
  }
}

// The two groups: their placed amplitudes (each subunit times its pre-multiplier), their
// intensities and their contact atoms.
struct Groups {
  AmplitudeSet fixed, moving;
  std::vector<double> fixed_self, moving_self;
  std::vector<double> fixed_atoms, moving_atoms;
};

// Needs positions already in the search frame, so to_search_frame runs first. Afterwards each
// group is one rigid body, and the search no longer looks at single subunits.
Groups group_sums(const Assembly& a) {
  const AmplitudeInput& first = a.units[0].amplitudes;
  const int ns = first.points;
  const std::vector<int> mask = full_mask();
  Groups g{AmplitudeSet(max_tool_order, ns), AmplitudeSet(max_tool_order, ns), {}, {}, {}, {}};
  AmplitudeSet placed(max_tool_order, ns);
  for (const Subunit& unit : a.units) {
    add_contact_atoms(unit, unit.fixed ? g.fixed_atoms : g.moving_atoms);
    ampmovs(unit.amplitudes.a, a.order, mask, first.s, ns, unit.angles[0] * to_radians,
            unit.angles[1] * to_radians, unit.angles[2] * to_radians, unit.position, placed);
    AmplitudeSet& sum = unit.fixed ? g.fixed : g.moving;
    // Amplitudes are added, not intensities, so the interference between subunits of one group is
    // kept. Both indices count from 1: j over the packed coefficients up to the common order, k
    // over the angular points.
    for (int k = 1; k <= ns; ++k)
      for (int j = 1; j <= packed_count(a.order); ++j) sum(j, k) += unit.multiplier * placed(j, k);
  }
  g.fixed_self.resize(static_cast<std::size_t>(ns));
  g.moving_self.resize(static_cast<std::size_t>(ns));
  // A group's own orientation-averaged intensity does not change when the group moves as a whole,
  // so these two curves are formed once and used for every placing.
  intsum(g.fixed, 0, a.order, ns, g.fixed_self);
  intsum(g.moving, 0, a.order, ns, g.moving_self);
  return g;
}

// Questions 18 to 21: the grid of shifts and angles.
struct Grid {
  double step = 1.0;    // dS, Å
  int steps = 1;        // nS
  double angle = 5.0;   // dA, radians after the question
  int angle_steps = 2;  // nA
};

// With the default one spatial and two angular steps the grid has 3³ = 27 shifts and 5³ = 125
// turns, 3375 placings; the cost grows with the cube of either count.
Grid ask_grid(ToolFrame& frame) {
  Grid g;
  // The sign is dropped because the grid runs equally far to both sides of zero.
  g.step = std::abs(frame.real("Spatial increment in angstroems ", 1.0,
                               " Error reading spatial increment in command file"));
  g.steps = ask_count(frame, "Number of spatial steps", 1,
                      " Error reading no of spatial steps in command file");
  g.angle = std::abs(frame.real("Angular increment in degrees", 5.0,
                                " Error reading angular increment in command file")) *
            to_radians;
  g.angle_steps = ask_count(frame, "Number of angular steps", 2,
                            " Error reading no of angular steps in command file");
  return g;
}

// The grid search: every shift of the moving group about the rotation centre and every turn
// that passes the steric test (all but the start) is compared with the curve.
Best search(const Assembly& a, const Groups& groups, const Grid& grid,
            const ExperimentalCurve& curve, const AmplitudeWindow& window, double tau,
            const ToolClocks& clocks) {
  const AmplitudeInput& first = a.units[0].amplitudes;
  const int ns = first.points;
  const std::span<const double> s_amp(first.s.data(), static_cast<std::size_t>(ns));
  const std::vector<int> mask = full_mask();
  // The placer works in two stages: begin once for each shift, then place for each turn at that
  // shift. These sets and buffers are made once and reused for all placings.
  FrameTurnedPlacer placer;
  AmplitudeSet fixed_turned(max_tool_order, ns), moving_placed(max_tool_order, ns);
  std::vector<double> cross_term(static_cast<std::size_t>(ns)), model(cross_term.size()), on_curve,
      moved(groups.moving_atoms.size());
  Best best;
  clocks.cpu_seconds(0);
  const int n = grid.steps, m = grid.angle_steps;
  const int points = (2 * n + 1) * (2 * n + 1) * (2 * n + 1);
  int done = 0;
  // The loops count whole steps, so the centre of the grid is met exactly and the start can be
  // recognised by comparing integers.
  for (int ix = -n; ix <= n; ++ix) {
    for (int iy = -n; iy <= n; ++iy) {
      for (int iz = -n; iz <= n; ++iz) {
        const Vector3 offset{grid.step * ix, grid.step * iy, grid.step * iz};
        // Where the rotation centre of the moving group lies for this shift. The same p goes into
        // the amplitudes, the steric test and the stored result, which have to agree.
        const Vector3 p{a.centre[0] + offset[0], a.centre[1] + offset[1], a.centre[2] + offset[2]};
        // Must come before any place for this p. It also gives the fixed group's amplitudes in the
        // form that cross takes below, shared by all turns at this shift.
        if (!placer.begin(groups.fixed, a.order, a.order, mask, s_amp, ns, p, fixed_turned)) {
          fail(ampmove_table_full);
        }
        for (int j1 = -m; j1 <= m; ++j1) {
          // Depends on j1 alone, so it is formed once for all pairs of j2 and j3, 25 of them with
          // two angular steps.
          const Matrix3 r1 =
              rotation_of(-std::numbers::pi / 2, j1 * grid.angle, std::numbers::pi / 2);
          for (int j2 = -m; j2 <= m; ++j2) {
            for (int j3 = -m; j3 <= m; ++j3) {
              // The right-hand factor acts first: r1, then the turn by j2 and j3. final_placement
              // relies on the same order when it composes the best turn with a subunit's own.
              const Matrix3 r3 = times(rotation_of(j3 * grid.angle, j2 * grid.angle, 0.0), r1);
              // The start is compared even if its groups touch or lie apart, so the search has at
              // least one fit whatever the steric test rejects.
              const bool start = ix == 0 && iy == 0 && iz == 0 && j1 == 0 && j2 == 0 && j3 == 0;
              if (!start) {
                for (std::size_t k = 0; k < moved.size(); k += 3) {
                  apply_matrix(r3, &groups.moving_atoms[k], &moved[k]);
                  for (int c = 0; c < 3; ++c) moved[k + c] += p[c];
                }
                // Tested before the amplitude work, so a rejected placing costs only the turning
                // of its contact atoms. Either a positive overlap or a positive connectivity
                // rejects it.
                const GroupContact contact = group_contact(moved, groups.fixed_atoms);
                if (contact.overlap > 0 || contact.connectivity > 0) continue;
              }
              placer.place(groups.moving, r3, mask, moving_placed);
              cross(moving_placed, fixed_turned, 0, a.order, ns, cross_term);
              for (int k = 0; k < ns; ++k) {
                // Intensity of the whole complex: the two constant group terms plus the
                // interference between them, the only part that depends on the placing.
                model[k] = groups.moving_self[k] + groups.fixed_self[k] + cross_term[k];
              }
              const CurveFit fit = scale_and_chi(s_amp, model, window.first, window.last, curve,
                                                 FitRules{tau, true}, on_curve);
              // A tie keeps the placing found earlier, so the order of the loops decides between
              // equal fits.
              if (fit.chi >= best.chi) continue;
              best.chi = fit.chi;
              best.turn = r3;
              best.angles = euler_of(r3);
              best.point = p;
              best.offset = offset;
              // on_curve is overwritten by the next fit, hence the copy. Its values are unscaled;
              // the scale is applied here so that the fit file can set them beside the measured
              // intensities.
              best.fitted.assign(on_curve.begin(), on_curve.begin() + curve.count);
              for (double& v : best.fitted) v *= fit.scale;
            }
          }
        }
        // Counts shifts, not turns, so the line appears even when every turn of a shift was
        // rejected. With 27 shifts the integer division gives 3 after the first and 100 after the
        // last.
        ++done;
        write_formatted(console_output_unit, "(' ',I3,'% done, Chi =',F10.5,', CPU =',I5,' sec')",
                        {100 * done / points, best.chi, static_cast<int>(clocks.cpu_seconds(1))});
      }
    }
  }
  return best;
}

// Every subunit's final angles (degrees) and position (Å) in the laboratory frame.
struct Placement {
  std::vector<Vector3> angles, positions;
};

// Undoes to_search_frame with the best move applied. In the example there, no turn and no shift
// give 15 + 10 + 15 = 40, the place that was read; an offset of 1 Å along x gives 41.
Placement final_placement(const Assembly& a, const Best& best) {
  Placement result{std::vector<Vector3>(a.units.size()), std::vector<Vector3>(a.units.size())};
  for (std::size_t i = 0; i < a.units.size(); ++i) {
    const Subunit& unit = a.units[i];
    // The search never moves a fixed subunit: its angles stand as read and only the origin is
    // added back.
    if (unit.fixed) {
      result.angles[i] = unit.angles;
      for (int c = 0; c < 3; ++c) result.positions[i][c] = unit.position[c] + a.origin[c];
      continue;
    }
    // The subunit's own start turn acts first and the group's turn after it; the product is
    // brought back to one set of Euler angles.
    const EulerAngles e = euler_of(
        times(best.turn, rotation_of(unit.angles[0] * to_radians, unit.angles[1] * to_radians,
                                     unit.angles[2] * to_radians)));
    result.angles[i] = {e.alpha * to_degrees, e.beta * to_degrees, e.gamma * to_degrees};
    double turned[3];
    // The position is relative to the rotation centre, so the group's turn swings it about that
    // centre before the shift is added.
    apply_matrix(best.turn, unit.position.data(), turned);
    for (int c = 0; c < 3; ++c) result.positions[i][c] = turned[c] + best.point[c] + a.origin[c];
  }
  return result;
}

void write_status(const Placement& placement) {
  // After the heading comes one line for each subunit in input order: three angles in degrees,
  // then the position in Å.
  std::vector<std::string> lines = {" Normal termination"};
  for (std::size_t i = 0; i < placement.angles.size(); ++i) {
    const Vector3 &angles = placement.angles[i], &p = placement.positions[i];
    lines.push_back(format_text("(6F8.3)", {angles[0], angles[1], angles[2], p[0], p[1], p[2]}));
  }
  lines.emplace_back();
  write_status_lines(profile.status_file, lines);
}

// The steps depend on each other in this order: the frame is changed before the sums are formed,
// and the window is chosen once the amplitudes' points are known.
void run(ToolFrame& frame, const ToolClocks& clocks) {
  const Floors f = floors();
  const std::string output =
      frame.file_name("Output file", "fit",
                      " Error reading output file name in command file " + frame.command_file());
  CurveRules rules;
  rules.weight_floor = f.tau;
  ExperimentalCurve curve = set_up_curve(frame, rules);
  Assembly assembly = read_assembly(frame);
  to_search_frame(assembly);
  const Groups groups = group_sums(assembly);
  const AmplitudeInput& first = assembly.units[0].amplitudes;
  const AmplitudeWindow window = choose_amplitude_points(first.s, first.points, curve, f.delta);
  // Chi is divided by the number of points less one, so a single point would divide by zero.
  if (curve.count < 2) frame.fatal(" Error reading fitting range in command file ");
  const Grid grid = ask_grid(frame);
  const Best best = search(assembly, groups, grid, curve, window, f.tau, clocks);
  const Placement placement = final_placement(assembly, best);
  write_output(frame, output, best, curve);
  // Drops the last four characters, so that run1.fit gives run1.pdb. The length test keeps the
  // unsigned subtraction from wrapping round on a short name.
  const std::string base = output.size() > 4 ? output.substr(0, output.size() - 4) : "";
  write_model(frame, base + ".pdb", assembly.units, placement.angles, placement.positions);
  write_line(console_output_unit, "    ===== CLUSTERFIT01  finished at " + clocks.stamp());
  // Comes last, so that normal termination is reported only after the fit and the model have been
  // written.
  write_status(placement);
}

}  // namespace

// The prompt carries the subunit's number with its ending: 2 gives "Amplitudes, 2-nd subunit".
std::string amplitude_prompt(int subunit) {
  const char* suffix = subunit == 1 ? "-st" : subunit == 2 ? "-nd" : subunit == 3 ? "-rd" : "-th";
  return "Amplitudes, " + std::to_string(subunit) + suffix + " subunit";
}

void run_clusterfit(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  const std::string stamp = clocks.stamp();
  print_banner(banner_texts);
  write_line(console_output_unit, "  ====== CLUSTERFIT01  started on         " + stamp);
  // Called before run_tool so that the multipole tables are set up before any amplitude is moved
  // or summed.
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, [&](ToolFrame& frame) { run(frame, clocks); });
}

}  // namespace pelmo::clusterfit
