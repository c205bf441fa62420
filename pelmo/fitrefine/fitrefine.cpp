// The run of fitrefine: the structures, the output name, the one minimisation through the
// nineteen-argument driver, the report and the moved structure.
#include "fitrefine.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "num/bounded_minimiser.hpp"  // for e04jaf
#include "num/machine_constants.hpp"  // for x02rmdc
#include "principal_axes.hpp"         // for getmatrot
#include "questions.hpp"              // for ask_file_name, output_beside_input
#include "rigid_fit.hpp"              // for move_points
#include "sasdata/body_files.hpp"     // for load_sld
#include "structures.hpp"             // for extension_dot, motion_matrix, write_moved_pdb
#include "sys/captions.hpp"           // for outcstr, outdnum, outinum
#include "sys/clock.hpp"              // for weekday_stamp_text
#include "sys/dialogue.hpp"           // for askinum
#include "sys/failure.hpp"            // for fail
#include "sys/file_identity.hpp"      // for unopened_input_text
#include "sys/line_input.hpp"         // for note_refused_answer
#include "sys/units.hpp"              // for write_line

namespace pelmo::fitrefine {
namespace {

using superpose::Point;

// Reads a template and a moving structure, minimises the distance between them over three shifts
// and three angles, and writes the moving structure in its best position. The command line is
// turned into options first, which decide between a dialogue that asks again after bad input and a
// batch run that stops at the first failure. The working points stay as read throughout: every
// trial position goes to a scratch set, and the final motion is applied by the output writers as a
// matrix.
constexpr int screen = console_output_unit;
// Equals 3.1415926 / 4, so each angle may turn at most about 45 degrees either way from the
// position as read.
constexpr double angle_limit = 0.78539815;  // as published, just under π/4
// Used for reporting only; the minimiser and the rotation matrix work in radians.
constexpr double degrees_per_radian = 180 / 3.1415926;
constexpr std::size_t copied_line_length = 78;

const std::vector<std::string> usage = {
    "",
    " --- FITREFINE usage: --------",
    "",
    ">> fitrefine [filename1] [filename2] ",
    "",
    "  If the filenames are specified, then FITREFINE",
    "refines the relative position of <filename2.ext>",
    "with respect to <filename1.ext> using ALL ",
    "coordinates. The result is saved into the file",
    "            <filename2r.ext>",
    "Otherwise, the filenames and other parameters are ",
    "specified interactively.",
};

const std::vector<std::string> banner = {
    "",
    " ***      Superposition refinement for 3D structures    *** ",
    " ***      Version 1.0                                   *** ",
    " ***   Last revised         ---  August 9, 2000         *** ",
    "",
};

using superpose::extension_dot;

struct Model {
  std::string name;  // as read
  bool body_file = false;
  superpose::PointSet working;
  // Kept unrooted, as the evaluator takes it; the fineness shown to the user is its square root.
  double f2 = 0;
};

// Reads one structure; false (after the reader's lines) when it does not read.
bool read_model(const std::string& given, int mode, Model& model) {
  // Clears what a failed earlier attempt may have left, since obtain passes the same object again
  // on each retry.
  model = Model{};
  model.name = readable_name(given, model.body_file);
  // An empty name means that readable_name refused the extension; a missing file is not noticed
  // here but by the reader's status.
  if (model.name.empty()) {
    write_line(screen, " Cannot open file " + given);
    return false;
  }
  int status = 0;
  if (model.body_file) {
    BodyFile body;
    status = load_sld(model.name, body);
    model.working.points = std::move(body.points);
  } else {
    // Mode 1 of this program takes "P" in column 14 with any column 15.
    status =
        superpose::load_pdb(model.name, mode == 1 ? superpose::ca_or_p_mode : mode, model.working);
  }
  if (status != 0) return false;
  // Computed only after a successful read, from a temporary grid over the same points, so it has
  // to be redone if the points ever change.
  model.f2 = superpose::avgnn_indexed(model.working.points,
                                      superpose::NearestPointGrid(model.working.points));
  return true;
}

// Repeats until a structure is read, then reports its size and fineness. The mode goes both ways:
// the template's dialogue may set it, and a body file forces it to 0.
void obtain(const FitrefineOptions& options, bool is_template, int& mode, Model& model) {
  for (;;) {
    const std::string name =
        options.interactive ? superpose::ask_file_name(is_template ? "Template structure file name "
                                                                   : "Structure to superimpose")
                            : (is_template ? options.template_file : options.moving_file);
    bool body = false;
    const std::string read = readable_name(name, body);
    // Catches a missing file before the mode question is asked. A refused extension gives an empty
    // name, skips this test and is reported by read_model.
    if (options.interactive && !read.empty() && !std::filesystem::exists(read)) {
      note_refused_answer(unopened_input_text(read));
      continue;
    }
    // Asked for a PDB template alone; the moving structure takes over the mode already chosen.
    if (options.interactive && is_template && !body && !read.empty()) {
      askinum("Enter mode (0: all atoms,                                   1: only CA)", mode);
    }
    if (body) mode = 0;
    if (read_model(name, mode, model)) break;
    // Must leave the loop: a batch name does not change, so another pass would fail in the same
    // way forever.
    if (!options.interactive) fail("Error reading file ", name);
    note_refused_answer(" Error reading file " + name);
  }
  outinum(screen, "Number of atoms read  ", static_cast<int>(model.working.points.size()));
  outdnum(screen,
          is_template ? "Fineness of the template  " : "Fineness of the superimposed structure",
          std::sqrt(model.f2));
}

// An interactive output name without an extension gets the moving structure's.
std::string with_extension(const std::string& name, bool body_file) {
  return extension_dot(name) == std::string::npos ? name + (body_file ? ".sld" : ".pdb") : name;
}

}  // namespace

// Words after the second are ignored, and "-h" counts only in first place. For example, "a.pdb"
// alone sets both help and usage_error, "-h" sets help alone, and "a.pdb b.pdb" fills the two file
// names.
FitrefineOptions parse_arguments(const std::vector<std::string>& arguments) {
  FitrefineOptions options;
  if (arguments.empty()) return options;
  options.interactive = false;
  if (arguments.size() == 1 || arguments[0] == "-h" || arguments[0] == "-H") {
    options.help = true;
    options.usage_error = arguments[0] != "-h" && arguments[0] != "-H";
    return options;
  }
  options.template_file = arguments[0];
  options.moving_file = arguments[1];
  return options;
}

const std::vector<std::string>& usage_lines() { return usage; }

// Sets body_file on every path, so the caller's earlier value does not matter. The comparison is
// exact: "model" becomes "model.pdb", while "model.SLD" and "model.Pdb" return an empty name.
std::string readable_name(const std::string& name, bool& body_file) {
  body_file = false;
  const std::size_t dot = extension_dot(name);
  if (dot == std::string::npos) return name + ".pdb";
  const std::string extension = name.substr(dot + 1);
  if (extension == "sld") {
    body_file = true;
    return name;
  }
  if (extension == "pdb" || extension == "PDB") return name;
  return "";
}

void run_fitrefine(const FitrefineOptions& options) {
  if (options.help) {
    for (const std::string& line : usage) write_line(screen, line);
    // A name alone is a mistyped command line, not a request for the text.
    if (options.usage_error) throw Failure("");
    return;
  }
  if (options.interactive) {
    for (const std::string& line : banner) write_line(screen, line);
  }
  int mode = 0;
  Model fixed, moving;
  obtain(options, true, mode, fixed);
  // A copy, because obtain may reset the mode to 0 for a body file, and the header written later
  // still reports the template's mode.
  int moving_mode = mode;
  obtain(options, false, moving_mode, moving);
  std::string output;
  if (options.interactive) {
    output = with_extension(superpose::ask_file_name("Output file name "), moving.body_file);
  } else {
    output = superpose::output_beside_input(moving.name, moving.body_file);
  }

  // The objective: the moving working set turned about the origin and shifted.
  superpose::NsdEvaluator evaluate(fixed.working.points, fixed.f2, moving.f2);
  // Receives each trial position. The working points are never overwritten, so trial motions do
  // not add up from one evaluation to the next.
  std::vector<Point> scratch = moving.working.points;
  // The parameters are the shifts in 0 to 2 and the angles in 3 to 5; the bounds, the matrix and
  // the reports below rely on this order.
  const Funct1 funct1 = [&](int, std::span<const double> xc, double& fc) {
    superpose::move_points(moving.working.points, {xc[0], xc[1], xc[2], xc[3], xc[4], xc[5]},
                           scratch);
    fc = evaluate(scratch);
  };
  std::array<double, 6> x{};
  double f = 0;
  // With all six parameters zero this gives the distance for the structures as read.
  funct1(6, x, f);
  // Saved now because the minimiser overwrites f, and the header needs both distances.
  const double start = f;
  outdnum(screen, "Initial distance", start);
  write_line(screen, "");
  write_line(screen, " Minimization started ...");
  write_line(screen, "");
  // The allowed shift scales with the larger of the two f2 values, so it adapts to the coarser
  // structure.
  const double reach = 10 * std::max(fixed.f2, moving.f2);
  std::array<double, 6> lower = {-reach, -reach, -reach, -angle_limit, -angle_limit, -angle_limit};
  std::array<double, 6> upper = {reach, reach, reach, angle_limit, angle_limit, angle_limit};
  std::array<int, 8> iw{};
  // The lengths of iw and w are repeated as 8 and 87 in the call below and must be changed
  // together with it.
  std::array<double, 87> w{};
  // The integer product gives maxcal = (2 + 6 + 15) * 120 = 2760.
  int ifail = 1, maxcal = (6 / 3 + 6 + 15) * 20 * 6, nf = 0, niter = 0;
  double eta = 0.05, stepmx = 0.1, fest = 0.0;
  const double xtol = std::sqrt(x02rmdc(precision_code));
  e04jaf(funct1, 6, 0, lower, upper, x, f, iw, 8, w, 87, ifail, 1, maxcal, nf, niter, eta, xtol,
         stepmx, fest);
  write_line(screen, "");
  // Ifail is reported but not tested, so the structure is written from the final x whatever its
  // value.
  outinum(screen, "Minimization completed with Ifail", ifail);
  outdnum(screen, "Distance after minimization", f);
  write_line(screen, "");
  Matrix3 m{};
  // Rebuilds the rotation from the final angles, since the objective hands back only a distance
  // and no matrix.
  superpose::getmatrot(x[3], x[4], x[5], m);
  superpose::write_motion_lines(screen, superpose::MotionCaptions::screen, x, m,
                                degrees_per_radian);

  const superpose::Matrix4 a = superpose::motion_matrix(m, x);
  // Takes the unit as a parameter because the PDB writer calls it on its own output; a body file
  // gets no such header. It captures by reference, so it prints the values left by the
  // minimisation.
  const auto write_header = [&](int unit) {
    outcstr(unit, "Created by FITREFINE", weekday_stamp_text(local_clock_now()));
    write_line(unit, " ------------------------------------------");
    outcstr(unit, "Template structure ", fixed.name);
    outinum(unit, "Number of points ", static_cast<int>(fixed.working.points.size()));
    outdnum(unit, "Fineness of stucture ", std::sqrt(fixed.f2));
    outcstr(unit, "Structure to superimpose ", moving.name);
    outinum(unit, "Number of points ", static_cast<int>(moving.working.points.size()));
    outdnum(unit, "Fineness of stucture ", std::sqrt(moving.f2));
    write_line(unit, mode == 1 ? "--  ONLY CA ATOMS are superimposed --"
                               : "--  ALL ATOMS are superimposed --");
    outdnum(unit, "Initial distance ", start);
    outdnum(unit, "Final distance ", f);
    superpose::write_rotation_rows(unit, m);
    superpose::write_motion_lines(unit, superpose::MotionCaptions::header, x, m,
                                  degrees_per_radian);
    write_line(unit, "---------------------------------------------");
    write_line(unit, "");
  };
  // Only the writing is repeated after a refused name; the minimisation result is kept.
  for (;;) {
    // Both writers get the input's name and the matrix instead of the working points, so the input
    // file must still be readable at this stage.
    const bool written = moving.body_file
                             ? superpose::write_moved_body(output, moving.name, a)
                             : superpose::write_moved_pdb(output, write_header, moving.name, a,
                                                          copied_line_length, true);
    if (written) return;
    // Asking here would end an empty batch input with status 0 and no model.
    if (!options.interactive) fail(" Cannot open output file ", output);
    // errno must still hold the writer's error here, so no call that could change it belongs
    // between the failed write and this line.
    superpose::refuse_output_name(output, errno);
    output = with_extension(superpose::ask_file_name("Output file name "), moving.body_file);
  }
}

}  // namespace pelmo::fitrefine
