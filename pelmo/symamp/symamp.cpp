// symamp's dialogue, multimer amplitudes and files on the amplitude tools' frame (the earlier
// generation: the multimer's amplitudes formed at once, chi divided by NExp).
#include "symamp.hpp"

#include <cmath>
#include <numbers>

#include "curve_comparison.hpp"             // for fit_to_curve
#include "curve_setup.hpp"                  // for set_up_curve
#include "sasdata/amplitude_motion.hpp"     // for ampmovs
#include "sasdata/geometry.hpp"             // for rotvec
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for cfact
#include "sasdata/pdb_io.hpp"               // for loapdb
#include "sys/fixed_text.hpp"               // for trimmed_text
#include "sys/format.hpp"                   // for format_text, write_formatted
#include "sys/run_inputs.hpp"               // for refuse_replacing_run_input
#include "sys/status_file.hpp"              // for write_status_lines
#include "sys/strings.hpp"                  // for upcase
#include "sys/units.hpp"                    // for open_unit

namespace pelmo::symamp {
namespace {

using namespace amptools;

// Angles stay in degrees in the dialogue, the fit file, the model header and the status file; they
// are converted only where they are passed to ampmovs and rotvec. The turns from mate_turns are
// already in radians and must not be multiplied by this factor again.
constexpr double to_radians = 0.017453292519943295;
constexpr int output_unit = 14;
constexpr int model_unit = 17;

constexpr std::string_view banner_texts[] = {"SYMAMP: scattering curve and model of a symmetric",
                                             "multimer (Pn or Pn2) from the amplitudes of one",
                                             "subunit, for one position of the first subunit;",
                                             "the other subunits follow from the symmetry.",
                                             "",
                                             "Last revised  ---  26/04/04 15:30"};

const ToolProfile profile{"SYMAMP", "symamp.err", false, true};

constexpr const char* table_full = " Error: recompute amplitudes with lower LM or NS";

// The PDB name is the title carried by the amplitudes, so the amplitudes must have been read into
// `unit` before this call. It fills the atoms relative to their centre, and the centre itself,
// which later serves as the default answer for the shift.
void read_model(ToolFrame& frame, Subunit& unit) {
  frame.pend(" Error reading pdb file " + unit.amplitudes.title);
  const ModelRead read = read_title_model(unit.amplitudes.title, unit.atoms, unit.centre);
  if (read == ModelRead::cannot_open) frame.fatal();
  if (read == ModelRead::too_many_atoms) {
    const std::string text = format_text(
        "(A,A,A,I6)",
        {" Number of atoms in file ", unit.amplitudes.title, " exceeds ", max_model_atoms});
    write_line(console_output_unit, text);
    frame.fatal(text);
  }
}

// At the keyboard an unusable symmetry word is simply asked for again; from a command file it ends
// the run, since nobody is there to correct the answer. The word is upper-cased first, so "p222"
// is taken like "P222".
Symmetry ask_symmetry(ToolFrame& frame) {
  for (;;) {
    std::string text = frame.text("Symmetry: Pn(2) (n=2-6)", "P222", 4,
                                  " Error reading symmetry group in command file ");
    upcase(text, text);
    const Symmetry symmetry = parse_symmetry(text);
    if (symmetry.valid) return symmetry;
    if (frame.from_command_file()) frame.fatal();
  }
}

// Takes the answered position through the multimer's intensity and the fit to the two output
// files. The same angles and shift go to multimer_intensity and to write_multimer_model, so the
// curve and the model describe one position, and the one chi of the fit appears in the fit file,
// the model's header and the status file.
void run(ToolFrame& frame, const ToolClocks& clocks) {
  const MultimerSetup setup = set_up_multimer(frame);
  const ExperimentalCurve& curve = setup.curve;
  const Subunit& unit = setup.unit;
  const AmplitudeInput& a = unit.amplitudes;
  const std::string& output = setup.output;
  const std::array<double, 3>& angles = setup.angles;
  const std::array<double, 3>& shift = setup.shift;
  const Symmetry& symmetry = setup.symmetry;
  const AmplitudeWindow& window = setup.window;
  const std::span<const double> s_amp(a.s.data(), static_cast<std::size_t>(a.points));
  // The text is set before the calculation because the catch below calls fatal() without a text of
  // its own.
  frame.pend(table_full);
  std::vector<double> model;
  try {
    model = multimer_intensity(a, symmetry, angles, shift);
  } catch (const Failure&) {
    frame.fatal();
  }
  std::vector<double> on_curve;
  const CurveFit fit = fit_to_curve(s_amp, model, window.first, window.last, curve,
                                    FitRules{1e-20, false}, on_curve);
  // The model's name comes from the fit's: it is asked before the fit is written, so that a
  // name that leads to an input of the run leaves neither file.
  const std::string model_file = setup.base + ".pdb";
  refuse_replacing_run_input(model_file);
  // A fit or a model that cannot be written is no normal end.
  frame.open_output(output_unit, output, FileStatus::replace);
  write_formatted(output_unit, "(7F8.3)",
                  {angles[0], angles[1], angles[2], shift[0], shift[1], shift[2], fit.chi});
  for (int k = 0; k < curve.count; ++k) {
    write_formatted(output_unit, "(1X,E10.4,5X,E10.4,5X,E10.4)",
                    {curve.s[k], curve.i[k], fit.fitted[k]});
  }
  close_unit(output_unit);
  frame.pend(" Error opening output file " + model_file);
  if (!write_multimer_model(model_file, "  Created by SymAMP  " + clocks.stamp(), curve.file,
                            unit, angles, shift, fit.chi, symmetry)) {
    frame.fatal();
  }
  // Reached only after write_multimer_model has returned true, so a model file that could not be
  // opened never leaves the normal-termination line.
  const std::string lines[] = {
      " Normal termination",
      format_text("(' Angles: ',3F5.0,'  Shift: ',3F8.3,'  Chi: ',F8.3)",
                  {angles[0], angles[1], angles[2], shift[0], shift[1], shift[2], fit.chi})};
  write_status_lines(profile.status_file, lines);
}

}  // namespace

// The order of the steps is fixed by their data as well as by the sequence of answers in a command
// file: the amplitudes name the PDB file, the amplitude window needs both the curve and the
// amplitude grid, and the shift questions offer the centre found by read_model.
MultimerSetup set_up_multimer(ToolFrame& frame) {
  MultimerSetup setup;
  setup.output =
      frame.file_name("Output file", "fit",
                      " Error reading output file name in command file " + frame.command_file());
  // Cuts the extension by length, not by looking for a dot: "dimer.fit" gives "dimer", from which
  // run makes "dimer.pdb". A name of four characters or fewer gives an empty base.
  setup.base = setup.output.size() > 4 ? setup.output.substr(0, setup.output.size() - 4) : "";
  setup.curve = set_up_curve(frame, CurveRules{});
  ExperimentalCurve& curve = setup.curve;
  const std::string name = frame.file_name("Amplitudes, fixed particle  ", "alm",
                                           " Error reading amplitudes file name in command file");
  Subunit& unit = setup.unit;
  frame.pend(" Error reading amplitudes file " + name);
  if (read_amplitudes(name, short_point_capacity, unit.amplitudes) < 0) frame.fatal();
  const AmplitudeInput& a = unit.amplitudes;
  report_subunit_rg(a);
  print_amplitude_report(a.order, a.points);
  read_model(frame, unit);
  setup.symmetry = ask_symmetry(frame);
  const std::span<const double> s_amp(a.s.data(), static_cast<std::size_t>(a.points));
  setup.window = choose_amplitude_points(s_amp, a.points, curve, 0.0001);
  if (curve.count < 2) frame.fatal(" Error reading fitting range in command file ");
  write_line(console_output_unit, " Input initial orientation/position of subunit");
  std::array<double, 3>& angles = setup.angles;
  std::array<double, 3>& shift = setup.shift;
  angles[0] = frame.real("Rotation by Alpha", 0.0, " Error reading Alpha in command file");
  angles[1] = frame.real("Rotation by Beta ", 0.0, " Error reading Beta in command file");
  angles[2] = frame.real("Rotation by Gamma", 0.0, " Error reading Gamma in command file");
  // The shift is the subunit's new centre, not a displacement from the old one. With the old
  // centre as default and zero angles the subunit stays where its PDB file has it: an atom at x =
  // 12 with the centre at 10 is held as 2 and placed at 2 + 10 = 12.
  shift[0] =
      frame.real("Shift along X, angstroems  ", unit.centre[0], " Error reading X in command file");
  shift[1] =
      frame.real("Shift along Y, angstroems  ", unit.centre[1], " Error reading Y in command file");
  shift[2] =
      frame.real("Shift along Z, angstroems  ", unit.centre[2], " Error reading Z in command file");
  return setup;
}

bool write_multimer_model(const std::string& file, const std::string& created,
                          const std::string& data_file, const Subunit& unit,
                          const std::array<double, 3>& angles, const std::array<double, 3>& shift,
                          double chi, const Symmetry& symmetry, int mate_number_offset) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(model_unit, file, spec) != io_success) return false;
  write_line(model_unit, "");
  write_line(model_unit, created);
  write_line(model_unit, "");
  write_line(model_unit, "Data file                   :   " + data_file);
  write_line(model_unit, "Amplitudes file (fixed)     :   " + unit.amplitudes.file);
  write_line(model_unit, " evaluated from  PDB file       " + unit.amplitudes.title);
  write_formatted(model_unit, "(A,F8.3)", {" RFAC                       :", chi});
  write_formatted(
      model_unit, "(A,3F8.3)",
      {" Old center positioned at    :  ", unit.centre[0], unit.centre[1], unit.centre[2]});
  write_formatted(model_unit, "(A,3F8.3)",
                  {" Monomer rotated by Euler angles", angles[0], angles[1], angles[2]});
  write_formatted(model_unit, "(A,3F8.3)",
                  {" New center positioned       :  ", shift[0], shift[1], shift[2]});
  // The copy keeps everything but the coordinates. Each atom is rotated while still relative to
  // the centre and shifted afterwards; in the reverse order the rotation would also swing the
  // centre away from `shift`.
  AtomList first = unit.atoms;
  for (int i = 0; i < first.count; ++i) {
    double placed[3];
    rotvec(&unit.atoms.xyz[3 * i], angles[0] * to_radians, angles[1] * to_radians,
           angles[2] * to_radians, placed);
    for (int c = 0; c < 3; ++c) first.xyz[3 * i + c] = placed[c] + shift[c];
  }
  PdbFields fields;
  fields.labels = true;
  loapdb("WRITE", model_unit, -1, "ALL", fields, first);
  AtomList mate = first;
  // Set only after the first subunit has been written, so that its numbering is not offset.
  fields.number_offset = mate_number_offset;
  // Each mate is turned from `first`, not from the mate before, so the turns do not add up: for n
  // = 3 the turns of 120 and 240 degrees both start from the placed subunit. No shift is added, so
  // the symmetry axes pass through the origin and the answered shift decides how far the subunits
  // lie from them.
  for (const std::array<double, 3>& turn : mate_turns(symmetry)) {
    for (int i = 0; i < first.count; ++i) {
      rotvec(&first.xyz[3 * i], turn[0], turn[1], turn[2], &mate.xyz[3 * i]);
    }
    loapdb("WRITE", model_unit, -1, "ALL", fields, mate);
  }
  close_unit(model_unit);
  return true;
}

// Works on amplitudes, not atoms: ampmovs turns and shifts the subunit's amplitudes, symmetrise
// forms the multimer's from them, and intsum reduces those to one intensity per grid point. The
// symmetry step must follow the placement, because the mates depend on where the first subunit
// lies.
std::vector<double> multimer_intensity(const AmplitudeInput& subunit, const Symmetry& symmetry,
                                       const std::array<double, 3>& angles,
                                       const std::array<double, 3>& shift) {
  const int order = subunit.order, points = subunit.points;
  AmplitudeSet placed(max_tool_order, points), multimer(max_tool_order, points);
  const std::vector<int> mask = full_mask();
  ampmovs(subunit.a, order, mask, subunit.s, points, angles[0] * to_radians, angles[1] * to_radians,
          angles[2] * to_radians, shift, placed);
  symmetrise(placed, order, points, symmetry, multimer);
  std::vector<double> intensity(static_cast<std::size_t>(points));
  intsum(multimer, 0, order, points, intensity);
  return intensity;
}

// The first subunit is not in the list, so Pn gives n − 1 turns and Pn2 gives 2n − 1. For n = 2
// and q = 2 these are (0, 0, π), (0, π, π) and (0, π, 2π), three mates for a multimer of four.
std::vector<std::array<double, 3>> mate_turns(const Symmetry& symmetry) {
  std::vector<std::array<double, 3>> turns;
  const double step = 2 * std::numbers::pi / symmetry.n;
  for (int k = 1; k < symmetry.n; ++k) turns.push_back({0.0, 0.0, k * step});
  if (symmetry.q == 2) {
    // Unlike the loop above, k runs up to n: its last turn about Z is a full circle, which leaves
    // the plain two-fold mate of the first subunit.
    for (int k = 1; k <= symmetry.n; ++k) turns.push_back({0.0, std::numbers::pi, k * step});
  }
  return turns;
}

void run_symamp(const std::vector<std::string>& arguments, const ToolClocks& clocks) {
  print_banner(banner_texts);
  // Called before run_tool because the multipole calculations happen inside the callback that
  // run_tool is given.
  cfact(MaxOrder::order20);
  run_tool(profile, arguments, [&](ToolFrame& frame) { run(frame, clocks); });
}

}  // namespace pelmo::symamp
