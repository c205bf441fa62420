// The run of axisalign: the structure, the symmetry answer, the alignment, the report and the
// moved structure in the input's format.
#include "axisalign.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <numbers>

#include "principal_axes.hpp"     // for praxes, eigsrt, rotxyz
#include "questions.hpp"          // for ask_file_name, output_beside_input
#include "sasdata/symmetry.hpp"   // for symind
#include "structures.hpp"         // for read_structure, write_moved_pdb
#include "sys/captions.hpp"       // for outcstr, outdnum, outinum, outrnum
#include "sys/clock.hpp"          // for weekday_stamp_text
#include "sys/dialogue.hpp"       // for askans, asknam, askyon
#include "sys/failure.hpp"        // for fail
#include "sys/file_identity.hpp"  // for unopened_input_text
#include "sys/format.hpp"         // for write_list_directed
#include "sys/line_input.hpp"     // for note_refused_answer
#include "sys/strings.hpp"        // for r02len
#include "sys/units.hpp"          // for write_line

namespace pelmo::axisalign {
namespace {

using superpose::Point;

// Moves a structure so that its inertia axes lie on the coordinate axes and writes the moved copy.
// run_axisalign takes the options of parse_arguments, gets the missing answers by dialogue,
// centres and perhaps mirrors a copy of the points, and hands it to align_points, which turns it
// and returns the accumulated rotation. Rotation, mirror and shift are then folded into one 4×4
// matrix that the writers receive with the name of the original file. The points must be centred
// before align_points sees them, and the matrices are stored by columns.
constexpr int screen = console_output_unit;
constexpr double degrees_per_radian = 57.29577951308232;
constexpr std::size_t copied_line_length = 78;

const std::vector<std::string> usage = {
    "",
    " --- AXISALIGN usage: --------",
    "",
    ">> axisalign [filename] [-e] ",
    "",
    "  If the filename is specified, then the object",
    "           <filename.ext>                     ",
    "is shifted to the center of the coordinates and ",
    "its principal inertia vectors are aligned along ",
    "the coordinate axes. If the second parameter is ",
    "specified as \"-e\", then the enantiomorph is made.",
    "The result structure is saved into <filenameR.ext>",
    "Otherwise, the filename and the other parameters",
    "are specified interactively.",
};

const std::vector<std::string> banner = {
    "",
    " ***     Aligns the principal inertia vectors           *** ",
    " ***  of a 3D structure along the coordinate axes       *** ",
    " ***  so that occasional n-fold axis is brought to Z    *** ",
    " ***   Last revised         ---  June 8, 2006           *** ",
    "",
};

std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for characters with negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) { return text.substr(0, r02len(text)); }

// Returns a·b with row i of column j at index 3·j + i, so row 0 of column 1 is entry 3. Applied to
// a point, b acts first, which is why align_points puts each later turn on the left.
Matrix3 multiplied(const Matrix3& a, const Matrix3& b) {
  Matrix3 c{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) c[3 * j + i] += a[3 * k + i] * b[3 * j + k];
    }
  }
  return c;
}

// Flag 0 goes with m as it stands; align_points passes flag 1 with E and records Eᵀ for that turn.
void turn_points(std::vector<Point>& points, const Matrix3& m) { superpose::rotxyz(points, 0, m); }

// Asks until the file can be opened for reading; a blank answer just asks again. The opening may
// be tried under the name from pdb_file_name, but the name is returned as typed, without its
// padding.
std::string ask_structure_file() {
  for (;;) {
    std::string name(superpose::file_name_length, ' ');
    asknam("Enter structure file name ", "pdb", name);
    name = trimmed(name);
    if (name.empty()) continue;
    const std::string read =
        superpose::names_body_file(name) ? name : superpose::pdb_file_name(name);
    if (std::FILE* file = std::fopen(read.c_str(), "rb")) {
      std::fclose(file);
      return name;
    }
    note_refused_answer(unopened_input_text(read));
  }
}

// Each printed line holds one column of R, so the block reads as the transpose of the usual
// layout.
void write_rotation_columns(int unit, const Matrix3& r) {
  for (int j = 0; j < 3; ++j) write_list_directed(unit, {r[3 * j], r[3 * j + 1], r[3 * j + 2]});
}

}  // namespace

AxisalignOptions parse_arguments(const std::vector<std::string>& arguments) {
  AxisalignOptions options;
  if (arguments.empty()) return options;
  options.interactive = false;
  if (arguments[0] == "-h" || arguments[0] == "-H") {
    options.help = true;
    return options;
  }
  options.file = arguments[0];
  // After -e the symbol is the third argument; without -e the second argument is the symbol and a
  // third is ignored. "m.pdb -e P32" mirrors and uses P32, "m.pdb P32" only sets P32.
  if (arguments.size() >= 2) {
    options.symmetry = arguments.size() >= 3 ? arguments[2] : "";
    if (arguments[1] == "-e" || arguments[1] == "-E") {
      options.enantiomorph = true;
    } else {
      options.symmetry = arguments[1];
    }
  }
  return options;
}

const std::vector<std::string>& usage_lines() { return usage; }

std::string accepted_symmetry(std::string symbol) {
  symbol = upper(symbol.substr(0, std::min<std::size_t>(4, symbol.size())));
  std::string decoded = symbol;
  decoded.resize(4, ' ');
  int n = 1, m = 1, nm = 1;
  symind(decoded, n, m, nm);
  // n = 6 with m = 2 gives 12 and passes; n = 7 with m = 2 gives 14 and falls back to P1. The
  // fallback prints nothing, and the run goes on without looking for an axis.
  if (m > 2 || n * m > 12 || n < m || decoded[0] != 'P') return "P1";
  return trimmed(decoded);
}

// Each turn is applied to the points and multiplied onto r together, so r stays the whole rotation
// from the centred input to the current points. A new step has to do both.
Alignment align_points(std::vector<Point>& points, const std::string& symmetry) {
  std::string symbol = symmetry;
  symbol.resize(4, ' ');
  int n = 1, m = 1, nm = 1;
  symind(symbol, n, m, nm);
  Alignment alignment;
  Matrix3 e{};
  superpose::praxes(points, e, alignment.moments);
  // Ascending order puts the smallest moment first, hence along X, and the choice of axis for m ==
  // 2 below relies on it.
  superpose::eigsrt(e, alignment.moments, superpose::MomentOrder::ascending);
  write_list_directed(
      screen, {"Eigenvalues: ", alignment.moments[0], alignment.moments[1], alignment.moments[2]});
  superpose::rotxyz(points, 1, e);
  Matrix3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[3 * j + i] = e[3 * i + j];  // R1 = Eᵀ
  }
  // The axis that becomes Z.
  int f = 3;
  // Across an n-fold axis the contributions of the copies to the sum of p·|p|² cancel, so its
  // largest component marks the axis. With sums (1, -4, 3) f starts as 3 and becomes 2, since 4 >
  // 3.
  if (m == 1 && n >= 2) {
    std::array<double, 3> t{0, 0, 0};
    for (const Point& p : points) {
      const double r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
      for (int k = 0; k < 3; ++k) t[k] += p[k] * r2;
    }
    write_list_directed(screen, {"Third moment: ", t[0], t[1], t[2]});
    f = std::abs(t[0]) > std::abs(t[2]) ? 1 : 3;
    if (std::abs(t[1]) > std::abs(t[f - 1])) f = 2;
  } else if (m == 2) {
    // The axis whose moment stands apart from the other two.
    const std::array<double, 3>& l = alignment.moments;
    // The moments ascend, so the odd one is the first or the last. For 1, 4, 5 the value is 8 - 5
    // - 1 = 2 and X is taken; for 1, 2, 5 it is -2 and Z stays.
    f = 2 * l[1] - l[2] - l[0] > 0 ? 1 : 3;
  }
  Matrix3 r2{};
  // The last angle tells X (0) from Y (π/2). With f = 3 all angles are zero and r2 changes
  // nothing, so the points need no turn.
  eulrot(0, f == 3 ? 0 : std::numbers::pi / 2, f == 3 ? 0 : (f - 1) * std::numbers::pi / 2, r2);
  if (f != 3) turn_points(points, r2);
  r = multiplied(r2, r);
  // Two-fold axes across an n-fold axis lie 180/n degrees apart. For n = 4 they include both 0 and
  // 90, but for n = 3 only 0, 60 and 120, so with odd n X and Y have to be told apart.
  if (m == 2 && n % 2 == 1) {
    // Two-fold test: which half-turn, about X or about Y, leaves the body more nearly itself.
    // On the cell grid: the same sums as the exhaustive searches, for up to 50 000 points.
    const double fineness2 = superpose::avgnn_indexed(points, superpose::NearestPointGrid(points));
    // One fineness serves both bodies, since a half-turn changes no distance between points.
    superpose::NsdEvaluator nsd_to(points, fineness2, fineness2);
    std::vector<Point> turned = points;
    for (Point& p : turned) p = {p[0], -p[1], -p[2]};
    const double d1 = nsd_to(turned);
    turned = points;
    for (Point& p : turned) p = {-p[0], p[1], -p[2]};
    const double d2 = nsd_to(turned);
    write_list_directed(screen, {d1, d2});
    // The smaller distance marks the two-fold axis. If that is X, a quarter turn about Z carries
    // it to Y and leaves the n-fold axis in place; a tie changes nothing.
    if (d1 < d2) {
      Matrix3 r3{};
      eulrot(0, 0, std::numbers::pi / 2, r3);
      turn_points(points, r3);
      r = multiplied(r3, r);
    }
  }
  alignment.rotation = r;
  return alignment;
}

void run_axisalign(const AxisalignOptions& options) {
  if (options.help) {
    for (const std::string& line : usage) write_line(screen, line);
    return;
  }
  if (options.interactive) {
    for (const std::string& line : banner) write_line(screen, line);
  }
  superpose::Structure structure;
  std::string name;
  for (;;) {
    name = options.interactive ? ask_structure_file() : options.file;
    if (superpose::read_structure(name, superpose::all_atoms_mode, structure, axisalign_capacity) ==
        superpose::points_read) {
      break;
    }
    // A name from the command line gets one try; in the dialogue an unreadable file leads back to
    // the question.
    if (!options.interactive) fail("Error reading file ", name);
    note_refused_answer(" Error reading file " + name);
  }
  const bool body_file = structure.body_file;
  outinum(screen, "Number of atoms read  ", static_cast<int>(structure.set.points.size()));
  bool mirror = options.enantiomorph;
  std::string symmetry = options.symmetry;
  std::string output;
  if (options.interactive) {
    char answer = 'N';
    askyon("Create enantiomorph?", "N", answer);
    mirror = answer == 'Y';
    std::string typed(4, ' ');
    askans("Presumable symmetry: Pn / Pn2 (n=1,..,6)", "P1", typed);
    symmetry = trimmed(typed);
    output =
        superpose::with_output_extension(superpose::ask_file_name("Output file name "), body_file);
  } else {
    output = superpose::output_beside_input(name, body_file);
  }
  symmetry = accepted_symmetry(symmetry);

  std::vector<Point> points = structure.set.points;
  const std::array<float, 3> c = structure.set.centre;
  for (Point& p : points) {
    for (int k = 0; k < 3; ++k) p[k] -= c[k];
    // Mirroring after the subtraction puts the mirror plane through the centre. The order has to
    // match the matrix built below, or the written copy would differ from the aligned points.
    if (mirror) p[2] = -p[2];
  }
  const Alignment alignment = align_points(points, symmetry);
  const Matrix3& r = alignment.rotation;
  double alpha = 0, beta = 0, gamma = 0;
  eulget(r, alpha, beta, gamma);
  write_line(screen, "");
  write_line(screen, " Found rotation matrix: ");
  write_rotation_columns(screen, r);
  write_line(screen, "");
  // This is the shift applied before mirror and rotation, not the translation part of the final
  // matrix.
  outrnum(screen, "Shift vector  X  ", -c[0]);
  outrnum(screen, "Shift vector  Y  ", -c[1]);
  outrnum(screen, "Shift vector  Z  ", -c[2]);
  outdnum(screen, "Euler angle Alpha (grad)", alpha * degrees_per_radian);
  outdnum(screen, "Euler angle Beta  (grad)", beta * degrees_per_radian);
  outdnum(screen, "Euler angle Gamma (grad)", gamma * degrees_per_radian);

  // new = R·M·(p − c): the same motion for every atom record of the copy.
  superpose::Matrix4 a{};
  for (int j = 0; j < 3; ++j) {
    // Negating the third column of R gives R·M with M = diag(1, 1, -1). The printed rotation and
    // Euler angles leave the mirror out.
    const double sign = mirror && j == 2 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) a[4 * j + i] = r[3 * j + i] * sign;
  }
  for (int i = 0; i < 3; ++i) {
    // The translation is -R·M·c, read from the columns just filled, so this loop has to come
    // second. With R the identity, no mirror and c = (10, 0, 0), a[12] becomes -10.
    a[12 + i] = -(a[i] * c[0] + a[4 + i] * c[1] + a[8 + i] * c[2]);
  }
  a[15] = 1;
  // Goes to the PDB writer only; a body file is written without these lines.
  const auto write_header = [&](int unit) {
    outcstr(unit, "Created by AXISALIGN", weekday_stamp_text(local_clock_now()));
    write_line(unit, " ------------------------------------------");
    outcstr(unit, "Given structure ", structure.file_name);
    outinum(unit, "Number of points ", static_cast<int>(structure.set.points.size()));
    if (mirror) write_line(unit, "--  Enantiomorph is created --");
    write_line(unit, " Resulting rotation matrix: ");
    write_rotation_columns(unit, r);
    outrnum(unit, "Shift along X axis ", -c[0]);
    outrnum(unit, "Shift along Y axis ", -c[1]);
    outrnum(unit, "Shift along Z axis ", -c[2]);
    outdnum(unit, "Euler angle Alpha (grad)", alpha * degrees_per_radian);
    outdnum(unit, "Euler angle Beta  (grad)", beta * degrees_per_radian);
    outdnum(unit, "Euler angle Gamma (grad)", gamma * degrees_per_radian);
    write_line(unit, "---------------------------------------------");
    write_line(unit, "");
  };
  for (;;) {
    const bool written =
        body_file ? superpose::write_moved_body(output, structure.file_name, a, axisalign_capacity)
                  : superpose::write_moved_pdb(output, write_header, structure.file_name, a,
                                               copied_line_length, true);
    if (written) return;
    // Asking here would end an empty batch input with status 0 and no model.
    if (!options.interactive) fail(" Cannot open output file ", output);
    // errno is read before another call can change it. The motion found is kept, and only the name
    // is asked for again.
    superpose::refuse_output_name(output, errno);
    output =
        superpose::with_output_extension(superpose::ask_file_name("Output file name "), body_file);
  }
}

}  // namespace pelmo::axisalign
