// Curves and subunits from the dialogue or the command file. In an interactive run a refused
// answer or file is asked again; in a command-file run it ends the run with its message.
#include "model_inputs.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/amplitude_files.hpp"      // for loalms
#include "sasdata/guinier_porod.hpp"        // for estrg
#include "sasdata/intensity_files.hpp"      // for load_intensity_curve
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for packed_count, max_order
#include "sasdata/pdb_io.hpp"               // for loapdb, is_ca_or_p
#include "sys/clock.hpp"                    // for stamp_text
#include "sys/dialogue.hpp"                 // for askans, asknam, askinum, askdnum
#include "sys/failure.hpp"                  // for fail
#include "sys/fixed_text.hpp"               // for significant_part
#include "sys/line_input.hpp"               // for note_refused_answer
#include "sys/format.hpp"                   // for list_directed_text
#include "sys/number_text.hpp"              // for r02c2i1
#include "sys/units.hpp"                    // for open_unit, close_unit, write_line
#include "window_services.hpp"                // for show_help, dialog_file_name

namespace pelmo::rigidfit {
namespace {

constexpr int curve_unit = 26;
constexpr int amplitude_unit = 25;
constexpr int pdb_unit = 24;
// File names are held whole (a path longer than the dialogue's 30 characters is not cut).
constexpr std::size_t name_length = 256;
// Radians per degree: the questions take degrees, while the pose and the angular step are kept in
// radians.
constexpr double degree = 0.017453292519943295;

// A real from the command file or asked. Free-format input reads "nan" and "inf" as numbers;
// a pose, a step or a range that is not finite would make every later value NaN, so it is
// refused like an unreadable answer (asked again, or the command file's stop).
double real_answer(RigidRun& run, std::string_view prompt, double value,
                   std::string_view failure) {
  // A command file has one record for the question, so a value that is not finite ends the run
  // here instead of looping.
  if (run.answers().active()) {
    const double answer = run.answers().real(failure);
    if (!std::isfinite(answer)) fail(failure);
    return answer;
  }
  double answer = value;
  do {
    // The default is put back before each question, so a refused NaN or infinity is not offered as
    // the next default.
    answer = value;
    askdnum(prompt, answer);
  } while (!std::isfinite(answer));
  return answer;
}

// Question 8: the construct of curve i.
void ask_construct(RigidRun& run, Curve& curve, int i) {
  const int n = run.planned_subunits;
  const std::string failure = "Error reading first & last subunits in " + ordinal(i) + " construct";
  if (run.answers().active()) {
    const auto [first, last] = run.answers().two_integers(failure);
    // The construct is an inclusive, 1-based range within the planned subunits: with 4 planned, 2
    // to 4 is accepted, while 3 to 2 or 1 to 5 ends the run.
    if (first < 1 || first > last || last > n) fail(failure);
    curve.first = first;
    curve.last = last;
    return;
  }
  int first = 1, last = n;
  if (i == 1) show_help(HelpTopic::constructs);
  // conslist only turns the answer into integers; whether they form a range within 1..n is decided
  // by this loop.
  do {
    conslist("Input first & last subunits in " + ordinal(i) + " construct", first, last);
  } while (!(1 <= first && first <= last && last <= n));
  curve.first = first;
  curve.last = last;
}

// Question 9 and the loading of the file; false when it does not load.
bool load_curve_file(RigidRun& run, Curve& curve, int i, std::vector<double>& sigma) {
  // A blank answer is refused by the loader, and the question comes again.
  const std::string question = "Enter file name, " + ordinal(i) + " experimental data";
  curve.file_name = dialog_file_name(run, curve_unit, dialog_caption(question), curve_filter);
  // An empty name from the file dialog falls through to the typed question or the command-file
  // record.
  if (curve.file_name.empty())
    curve.file_name = name_answer(run.answers(), name_length, question, "dat",
                                  " Error reading data file name in command file " +
                                      run.answers().file_name());
  // The loader fills arrays of the largest allowed size; they are cut to count only after the load
  // is accepted, so a refused file leaves the curve's points untouched.
  std::vector<double> s(max_curve_points), intensity(max_curve_points);
  sigma.assign(max_curve_points, 0.0);
  std::string title(80, ' ');
  int count = 0, status = 0;
  double relative_error = 0;
  std::string refusal;
  load_intensity_curve(curve_unit, curve.file_name, title, s, intensity, sigma, max_curve_points,
                       count, relative_error, status, refusal);
  // A row that holds no number to compute with is named, unattended or not.
  if (!refusal.empty()) {
    if (run.answers().active()) fail(refusal);
    say(refusal);
    note_refused_answer(refusal);
    return false;
  }
  // A curve needs two points for its chi² (N_c − 1 in the denominator).
  if (status < 0 || count < 2) {
    if (run.answers().active()) fail(" Error opening data file ", curve.file_name);
    return false;
  }
  curve.title = significant_text(title);
  // sigma is handed back beside the curve and not stored in it, because read_curve still needs it
  // for the Guinier fit and the weights.
  curve.s.assign(s.begin(), s.begin() + count);
  curve.intensity.assign(intensity.begin(), intensity.begin() + count);
  sigma.resize(count);
  curve.points = count;
  return true;
}

// Question 10: the angular unit and the factor it brings.
void ask_units(RigidRun& run, Curve& curve) {
  say(" Angular units in the input file :   ");
  say(" 4*pi*sin(theta)/lambda [1/angstrom] (1)");
  say(" 4*pi*sin(theta)/lambda [1/nm      ] (2)");
  say(" 2*   sin(theta)/lambda [1/angstrom] (3)");
  // The suggested unit comes from the last s: up to 1.0 the axis is taken as 1/angstrom, above it
  // as 1/nm. An axis ending at 0.5 suggests 1, one ending at 5.0 suggests 2. A command file
  // replaces the suggestion with its own code.
  int code = curve.s.back() <= 1.0 ? 1 : 2;
  if (run.answers().active()) {
    code = run.answers().integer(" Error reading angular units in command file ");
    if (code < 1) fail(" Error reading angular units in command file ");
  } else {
    askinum("2*   sin(theta)/lambda [1/nm      ] (4)", code);
  }
  // The factors as the suite has them (2π truncated), not computed.
  const double factor = code == 2 ? 0.1 : code == 3 ? 6.2831852 : code == 4 ? 0.62831852 : 1.0;
  if (code >= 2 && code <= 4) {
    for (double& v : curve.s) v *= factor;
    run.report.real(To::both, "Angular units multiplied by", factor);
  }
}

// Question 11: the fitting range; false when it leaves fewer than two points.
bool ask_range(RigidRun& run, Curve& curve) {
  double range = real_answer(run, "Fitting range in fractions of Smax", 1.0,
                             " Error reading fitting range in command file ");
  if (run.answers().active() && range <= 0) fail(" Error reading fitting range in command file ");
  // A fraction of 1 or more keeps the whole curve and reports nothing.
  if (range < 1.0) {
    // With a last s of 0.5 and a range of 0.8 the limit is 0.4. The count of values up to it
    // becomes the number of leading points kept, which relies on s rising along the curve.
    const double limit = range * curve.s[curve.points - 1];
    const int kept = static_cast<int>(
        std::count_if(curve.s.begin(), curve.s.end(), [&](double v) { return v <= limit; }));
    if (kept < 2) {
      if (run.answers().active()) fail(" Error reading fitting range in command file ");
      return false;
    }
    // Only the count changes here; read_curve cuts the arrays to it afterwards. A refused range
    // returns before this line, so the next answer is again measured against the full curve.
    curve.points = kept;
    run.report.integer(To::both, "Number of points reduced to", kept);
  }
  return true;
}


// Question 12 and the amplitude file; false when it is refused (asked again).
bool load_amplitudes(RigidRun& run, Subunit& unit, int j) {
  const std::string label = "Amplitudes, " + ordinal(j) + " subunit";
  unit.amplitude_file = dialog_file_name(run, amplitude_unit, dialog_caption(label), amplitude_filter);
  if (unit.amplitude_file.empty())
    unit.amplitude_file = name_answer(run.answers(), name_length, label, "alm",
                                      " Error reading amplitudes file name in command file");
  run.report.text(To::log, label, unit.amplitude_file);
  // The file's order and point count are known only after reading, so this set has the largest
  // size and the used part is copied into unit.read at the end.
  AmplitudeSet read(max_order(), max_amplitude_points);
  std::vector<double> s(max_amplitude_points, 0.0);
  std::string title(name_length, ' ');
  int order = 0, n = 0, status = 0;
  loalms("READ", amplitude_unit, unit.amplitude_file, title, order, n, s, read, status);
  // Slit smearing works on the first n / 2 points: a single point leaves none to smear onto.
  const int fewest_points = run.theory.kratky ? 2 : 1;
  if (status < 0 || n < fewest_points) {
    if (run.answers().active()) fail(" Error reading amplitudes file ", unit.amplitude_file);
    return false;
  }
  s.resize(n);
  // The sizes go to the screen for the first subunit only, but to the log for each accepted read.
  if (j == 1) {
    run.report.integer(To::screen, "Maximum order of harmonics ", order);
    run.report.integer(To::screen, "Number of points in partial ampliudes", n);
  }
  run.report.integer(To::log, "Maximum order of harmonics ", order);
  run.report.integer(To::log, "Number of points in partial ampliudes", n);
  if (j > 1) {
    // The subunits share the one axis in run.theory.s, set by subunit 1, so a later file must
    // match it in length and then value by value; the comparison is exact, with no tolerance.
    if (n != run.theory.points()) {
      const std::string message =
          list_directed_text({"Different number of angular points", run.theory.points(), n});
      if (run.answers().active()) fail(message);
      say(message);
      return false;
    }
    if (s != run.theory.s) {
      if (run.answers().active()) fail("Different angular axes");
      say(list_directed_text({"Different angular axes"}));
      return false;
    }
  }
  // The order as read is kept before the cut, so that files are compared by their own orders and
  // not by the common cap.
  const int read_order = order;
  if (order > max_used_order) {
    say(list_directed_text({" RIGIDFIT --W- Lm reduced to compute cross term"}));
    order = max_used_order;
  }
  // Subunit 1 fixes the axis, order, mask and used points for the run. If its atoms are refused
  // afterwards and another amplitude file is chosen, this block runs again and replaces them.
  if (j == 1) {
    run.order_read_first = read_order;
    run.theory.s = s;
    run.theory.order = order;
    run.theory.mask.assign(packed_count(order), 1);
    run.theory.used = run.theory.kratky ? static_cast<int>(n / kratky_reduction) : n;
  } else if (read_order != run.order_read_first) {
    say(list_directed_text({" Warning:  different LMs ", run.theory.order, order}));
  }
  unit.order = order;
  unit.pdb_name = significant_text(title);
  // Room up to both orders: the placements work to subunit 1's order.
  unit.read = AmplitudeSet(std::max(order, run.theory.order), n);
  for (int k = 1; k <= n; ++k) {
    for (int e = 1; e <= packed_count(order); ++e) unit.read(e, k) = read(e, k);
  }
  return true;
}

// The atoms of the PDB file the amplitudes came from; false when it is refused.
bool load_atoms(RigidRun& run, Subunit& unit, int j) {
  run.report.text(To::log, "Evaluated from the file ", unit.pdb_name);
  const std::string pdb_file = pdb_file_for(unit.pdb_name);
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(pdb_unit, pdb_file, spec) != io_success) {
    // Interactive runs go back to the amplitude question without a word; a command file
    // cannot, since its next record is not an amplitude file name.
    if (run.answers().active()) fail(" Error opening PDB file ", pdb_file);
    return false;
  }
  PdbFields fields;
  fields.centre = true;
  fields.coordinates = true;
  fields.labels = true;
  AtomList atoms;
  int status = 0;
  // The unit is closed on the way out of an exception too, otherwise it would stay open after the
  // failure.
  try {
    status = loapdb("READ", pdb_unit, max_subunit_atoms, "ALL", fields, atoms);
  } catch (...) {
    close_unit(pdb_unit);
    throw;
  }
  close_unit(pdb_unit);
  // A file with more atoms than fit is refused as a whole; the part already read is not used.
  if (status == pdb_truncated) {
    if (run.answers().active()) fail(" Number of atoms exceeds NATMAX ");
    say(list_directed_text({" Number of atoms exceeds ", max_subunit_atoms}));
    return false;
  }
  // The 0-based positions of the CA and P atoms in the full list, in file order; ca_frame below
  // follows the same order.
  std::vector<int> ca_atom;
  for (int a = 0; a < atoms.count; ++a) {
    if (is_ca_or_p(atoms.labels[a])) ca_atom.push_back(a);
  }
  if (static_cast<int>(ca_atom.size()) > max_ca_atoms) {
    const std::string message = list_directed_text({" Number of CA atoms exceeds ", max_ca_atoms});
    if (run.answers().active()) fail(message);
    say(message);
    return false;
  }
  // The centre is reported and saved before the coordinates are shifted. old_centre later serves
  // as the default shift, which puts the subunit back where its PDB file had it.
  run.report.formatted(To::both, "(A,I6,A,3F8.2)",
                       {" Current subunit: ", atoms.count, " atoms read, center at ",
                        atoms.centre[0], atoms.centre[1], atoms.centre[2]});
  unit.old_centre = atoms.centre;
  for (int a = 0; a < atoms.count; ++a) {
    // From here on the atoms are relative to their centre, as atom_extent expects, and the pose's
    // shift alone says where the subunit lies.
    for (int c = 0; c < 3; ++c) atoms.xyz[3 * a + c] -= atoms.centre[c];
    std::string label(atoms.labels[a].view());
    // The chain letter is derived from the subunit number and overwrites the one in the file, so
    // the subunits can be told apart in the labels.
    label[10] = chain_letter(j);  // column 22
    atoms.labels[a] = AtomLabel(label);
  }
  unit.ca_atom = std::move(ca_atom);
  unit.ca_frame.clear();
  // Three coordinates per CA or P atom are copied after the centring, so this frame too is
  // relative to the centre. It must be built before atoms is moved away below.
  for (int a : unit.ca_atom) {
    unit.ca_frame.insert(unit.ca_frame.end(), atoms.xyz.begin() + 3 * a,
                         atoms.xyz.begin() + 3 * a + 3);
  }
  unit.atoms = std::move(atoms);
  return true;
}

// The Guinier Rg of the unmoved amplitudes' intensity (errors 1 % of it).
double amplitude_rg(const RigidRun& run, const Subunit& unit) {
  // The amplitudes are taken as read, before any placement, so the result describes the subunit
  // itself and does not depend on its pose.
  const int n = run.theory.points();
  std::vector<double> intensity(n), sigma(n);
  intsum(unit.read, 0, unit.order, n, intensity);
  // The computed curve has no measured errors, but estrg takes a sigma for each point; a constant
  // relative error stands in for them.
  for (int k = 0; k < n; ++k) sigma[k] = 0.01 * intensity[k];
  int nrg = 0;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
  estrg(n, run.theory.s, intensity, sigma, nrg, guinier_globular, rg, rg_sigma, i0, i0_sigma,
        probability);
  return rg;
}

// Questions 13 to 17: the initial pose, the movement limitation and the steps.
void ask_pose_and_movement(RigidRun& run, Subunit& unit) {
  const char* angle_names[3] = {"alpha", "beta", "gamma"};
  const char* angle_failures[3] = {" Error reading Alpha in command file",
                                   " Error reading Beta in command file",
                                   " Error reading Gamma in command file"};
  // The order alpha, beta, gamma, then X, Y, Z, the movement letter and the two steps is also the
  // order of the command-file records, so the questions cannot be rearranged without changing that
  // format.
  double angles[3];
  for (int a = 0; a < 3; ++a) {
    angles[a] = real_answer(run, std::string("Initial rotation by ") + angle_names[a], 0.0,
                            angle_failures[a]) * degree;
  }
  unit.pose.alpha = angles[0];
  unit.pose.beta = angles[1];
  unit.pose.gamma = angles[2];
  const char* axis_names[3] = {"X", "Y", "Z"};
  for (int c = 0; c < 3; ++c) {
    // The default shift is the centre taken from the PDB file, so accepting all three leaves the
    // subunit at its original position.
    unit.pose.shift[c] = real_answer(run, std::string("Initial shift along ") + axis_names[c],
                                     unit.old_centre[c],
                                     std::string(" Error reading ") + axis_names[c] +
                                         " in command file");
  }
  std::string answer;
  if (run.answers().active()) {
    answer = run.answers().text(1, " Error reading answer in command file");
  } else {
    answer.assign(1, ' ');
    askans("Movements limitations of subunit: N/F/X/Y/Z/D?", "N", answer);
  }
  // Lower-case answers count as well; the cast to unsigned char keeps toupper defined for
  // characters with a negative value.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
  static constexpr const char* limited[4] = {
      " Movements/rotations along X only", " Movements/rotations along Y only",
      " Movements/rotations along Z only", " Movements/rotations along diagonal only"};
  const std::string_view letters = "XYZD";
  if (letter == 'F') {
    unit.movement = movement_fixed;
    run.report.line(To::log, " Subunit was fixed");
    ++run.fixed_subunits;
    // A fixed subunit gets zero steps and is not asked for any, so in a command file the two step
    // records must be absent after F.
    unit.spatial_step = 0;
    unit.angular_step = 0;
  } else {
    const std::size_t axis = letters.find(letter);
    // The position in "XYZD" gives the code: X is -1, Y is -2, Z is -3 and D is -4. Any letter
    // outside F and these four, N and a blank included, means free movement.
    unit.movement = axis == std::string_view::npos ? movement_free : -static_cast<int>(axis + 1);
    if (axis != std::string_view::npos) run.report.line(To::log, limited[axis]);
    double spatial = 5.0, angular = 20.0;
    // In an interactive run only the expert setting brings the step questions; otherwise 5
    // angstroms and 20 degrees apply. A command file must hold both records for a subunit that is
    // not fixed.
    if (run.answers().active() || run.settings.expert) {
      spatial = real_answer(run, "Spatial step in angstroems", spatial,
                            "Error reading spatial step in command file");
      angular = real_answer(run, "Angular step in degrees", angular,
                            "Error reading angular step in command file");
    }
    run.report.real(To::log, "Spatial step in angstroems", spatial);
    run.report.real(To::log, "Angular step in degrees", angular);
    // The log shows the angular step in degrees, but it is stored in radians: 20 degrees become
    // 0.349.
    unit.spatial_step = spatial;
    unit.angular_step = angular * degree;
  }
  // The initial pose is also the best one so far.
  unit.best_pose = unit.pose;
}

}  // namespace

void conslist(std::string_view prompt, int& first, int& last) {
  // The first number is set flush right in 12 columns and the last follows the comma: 1 and 5 give
  // eleven blanks, then "1,5".
  std::string default_text(12, ' ');
  const std::string number = std::to_string(first);
  default_text.replace(12 - std::min<std::size_t>(12, number.size()),
                       std::min<std::size_t>(12, number.size()), number);
  default_text.push_back(',');
  default_text.append(std::to_string(last));
  while (true) {
    std::string answer(25, ' ');
    askans(prompt, default_text, answer);
    // An unchanged default returns at once, so first and last keep their values without being
    // parsed again.
    if (significant_text(answer) == significant_text(default_text)) return;
    std::vector<std::string> words;
    std::string word;
    for (char c : answer) {
      if (c == ' ' || c == ',' || c == ';') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
    // Both values start from the current pair, so a single word replaces only the first: with 1
    // and 5 shown, "3" gives 3 and 5. A blank answer keeps both, and words after the second are
    // ignored.
    int values[2] = {first, last};
    bool readable = true;
    for (std::size_t w = 0; w < std::min<std::size_t>(words.size(), 2); ++w) {
      int status = 0;
      values[w] = r02c2i1(words[w], status);
      if (status != 0) readable = false;
    }
    // first and last are written only once both words have been read, so an unreadable answer
    // leaves the default as it was for the next round.
    if (!readable) {
      say(" ASKINUM2 -E- Please repeat the load");
      continue;
    }
    first = values[0];
    last = values[1];
    return;
  }
}

std::string pdb_file_for(std::string_view source_name) {
  std::string name = significant_text(source_name);
  const std::size_t slash = name.find_last_of("/\\:]");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // A dot before the file-name part belongs to a directory: "a.b/lys" becomes "a.b/lys.pdb", while
  // "a/lys.v2.alm" becomes "a/lys.v2.pdb".
  if (dot == std::string::npos || dot < start) return name + ".pdb";
  return name.substr(0, dot + 1) + "pdb";
}

void write_log_settings(RigidRun& run) {
  RunReport& r = run.report;
  r.line(To::log, std::string(rigidfit_log_start_text) + "         " + stamp_text(run.now()));
  r.text(To::log, "Computation mode", run.settings.mode);
  r.text(To::log, "Project identificator", run.settings.project);
  r.text(To::log, "Project decsription", run.settings.description);
  r.integer(To::log, "Random sequence initialized from", run.settings.seed);
  r.integer(To::log, "Total number of subunits", run.planned_subunits);
  r.text(To::log, "Point symmetry of the particle",
         run.symmetry.icosahedral() ? "Icosahedral" : run.symmetry.symbol);
  r.integer(To::log, "Number of equivalent positions", run.symmetry.positions);
  r.integer(To::log, "Total number of scattering curves", run.planned_curves);
  if (run.theory.kratky) r.real(To::log, "Kratky geometry, S reduction factor", kratky_reduction);
}

void read_curve(RigidRun& run, int i) {
  Curve curve;
  std::vector<double> sigma;
  ask_construct(run, curve, i);
  while (!load_curve_file(run, curve, i, sigma)) {
  }
  // The log is opened only when the first curve has loaded, and before the lines below, so that
  // its head comes first and the construct and file name of curve 1 follow it.
  if (i == 1) {
    run.report.open_log(run.settings.log_name, false);
    write_log_settings(run);
  }
  // This line goes straight to the log unit and not through the report, so it needs its own check
  // that the log is open.
  if (run.report.log_open()) {
    wrline(log_unit, ordinal(i) + " construct, the first and the last subunits", curve.first,
           "   and ", curve.last);
  }
  run.report.text(To::log, "File name, " + ordinal(i) + " experimental data", curve.file_name);
  run.report.integer(To::both, "Number of experimental points found", curve.points);
  ask_units(run, curve);
  while (!ask_range(run, curve)) {
  }
  // The cut to the fitting range comes before the Guinier fit and the weights, so both see only
  // the kept points. The scaling of s has been done by then too, and the radius of gyration refers
  // to the converted axis.
  curve.s.resize(curve.points);
  curve.intensity.resize(curve.points);
  sigma.resize(curve.points);
  int nrg = 0;
  double rg_sigma = 0, i0 = 0, i0_sigma = 0, probability = 0;
  estrg(curve.points, curve.s, curve.intensity, sigma, nrg, guinier_globular, curve.rg, rg_sigma,
        i0, i0_sigma, probability);
  curve.guinier_points = nrg;
  run.report.real(To::both, "Experimental radius of gyration    ", curve.rg);
  run.report.integer(To::both, "Number of points in the Guinier Plot", nrg);
  curve.weight.resize(curve.points);
  for (int p = 0; p < curve.points; ++p) {
    // The weight is 1 / sigma², with the variance held at run.eps or above, so a point with zero
    // error gets the finite weight 1 / run.eps instead of infinity.
    curve.weight[p] = 1.0 / std::max(sigma[p] * sigma[p], run.eps);
  }
  run.curves.push_back(std::move(curve));
}

void place_subunits(RigidRun& run) {
  // The centre depends on the poses of all subunits, so this must run after the last read_subunit,
  // and before any placement, since each placement is made about it.
  const std::array<double, 3> centre = expansion_centre(run.symmetry, run.subunits, run.poses());
  run.theory.centre = centre;
  // The penalty takes the same origin as the expansion, so the two must be changed together.
  run.penalty.origin = centre;
  for (Subunit& unit : run.subunits) {
    place_amplitudes(run.symmetry, run.theory, unit, unit.pose, unit.placed, unit.intensity);
  }
  // The reach needs the curves, for the largest s in use, as well as the final order and extents.
  // Its warnings only inform; the placements stay as made.
  const ExpansionReach reach = expansion_reach(run.theory.order, theory_s_used(run.curves, run.theory), run.subunits);
  for (const std::string& line : reach.warnings(run.poses(), centre)) {
    run.report.line(To::both, line);
  }
}

void read_subunit(RigidRun& run, int j) {
  Subunit unit;
  if (j == 1 && !run.answers().active()) show_help(HelpTopic::amplitudes);
  // The atoms are read only after the amplitudes are accepted, because the PDB name comes from the
  // amplitude file. Refused atoms bring the amplitude question back, and both loads are repeated.
  while (!load_amplitudes(run, unit, j) || !load_atoms(run, unit, j)) {
  }
  unit.guinier_rg = amplitude_rg(run, unit);
  // After the last subunit this holds the largest Guinier radius of them all, or its earlier value
  // if that was larger.
  run.penalty.shift_norm = std::max(run.penalty.shift_norm, unit.guinier_rg);
  ask_pose_and_movement(run, unit);
  // The subunit joins the run only when complete, so refused attempts leave no entry in
  // run.subunits.
  run.subunits.push_back(std::move(unit));
}

}  // namespace pelmo::rigidfit
