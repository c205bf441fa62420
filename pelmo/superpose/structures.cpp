// Preparing structures, the motion of a try and the moved output model.
#include "structures.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "principal_axes.hpp"      // for praxes, eigsrt, rotxyz
#include "sasdata/body_files.hpp"  // for load_sld, write_sld
#include "sys/captions.hpp"        // for outcstr, outdnum, outinum
#include "sys/clock.hpp"           // for weekday_stamp_text
#include "sys/failure.hpp"         // for fail
#include "sys/format.hpp"          // for format_text
#include "sys/line_input.hpp"      // for note_refused_answer
#include "sys/units.hpp"           // for open_unit, write_line

namespace pelmo::superpose {
namespace {

// Matrices are stored by columns and addressed here with indices from 1: element (2, 3) is m[3 * 2
// + 1] = m[7].
double at(const Matrix3& m, int i, int j) { return m[3 * (j - 1) + i - 1]; }

// y = M·x (transposed: Mᵀ·x).
std::array<double, 3> times(const Matrix3& m, const std::array<double, 3>& x, bool transposed) {
  std::array<double, 3> y{};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) y[i - 1] += (transposed ? at(m, j, i) : at(m, i, j)) * x[j - 1];
  }
  return y;
}

constexpr int output_unit = 41;

}  // namespace

// Only a dot in the last path component counts, so "run.1/model" and "../model" have no extension.
// Callers must test for npos before using the position as an index.
std::size_t extension_dot(std::string_view file_name) {
  const std::size_t slash = file_name.find_last_of('/');
  const std::size_t dot = file_name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::string_view::npos;
  }
  return dot;
}

// The test is case-sensitive and looks at the first three characters after the dot: "a.SLD" is not
// a body file. A name ending in a dot compares an empty text and gives false.
bool names_body_file(std::string_view file_name) {
  const std::size_t dot = extension_dot(file_name);
  return dot != std::string_view::npos && file_name.substr(dot + 1, 3) == "sld";
}

// A name without an extension gets one appended; otherwise up to three characters after the dot
// are replaced, so "a.pd" becomes "a.pdb".
std::string pdb_file_name(std::string_view file_name) {
  std::string name(file_name);
  const std::size_t dot = extension_dot(name);
  if (dot == std::string::npos) return name + ".pdb";
  name.replace(dot + 1, std::min<std::size_t>(3, name.size() - dot - 1), "pdb");
  return name;
}

int read_structure(std::string_view file_name, int mode, Structure& structure, int capacity) {
  // Starting from an empty structure keeps points, centre and frame of an earlier attempt from
  // surviving a failed or repeated read.
  structure = Structure{};
  structure.body_file = names_body_file(file_name);
  if (structure.body_file) {
    structure.file_name = file_name;
    BodyFile body;
    structure.set.status = load_sld(file_name, body, capacity);
    structure.set.points = std::move(body.points);
    structure.set.centre = body.centre;
    return structure.set.status;
  }
  structure.file_name = pdb_file_name(file_name);
  return load_pdb(structure.file_name, mode, structure.set, capacity);
}

// Call this once per structure read: the centre is kept for transformation_matrix, so a second
// call would subtract it again.
void prepare_structure(Structure& structure, bool with_frame) {
  std::vector<Point>& points = structure.set.points;
  for (Point& p : points) {
    for (int k = 0; k < 3; ++k) p[k] -= structure.set.centre[k];
  }
  // f2 is the squared fineness, whose root the header prints. It rests on distances between
  // points, so the turn into the principal frame below does not alter it.
  structure.f2 = avgnn_indexed(points, NearestPointGrid(points));
  // The identity stands for "no turn", so transformation_matrix works alike for structures with
  // and without a principal frame.
  structure.axes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  structure.moments = {0, 0, 0};
  if (with_frame) turn_to_principal_frame(structure);
}

// The points must be centred already, as praxes expects. The columns are sorted and made
// right-handed before the points are turned; otherwise points and stored axes would disagree.
void turn_to_principal_frame(Structure& structure) {
  // praxes adds the tensor to what m holds, so m has to start at zero.
  Matrix3 m{};
  praxes(structure.set.points, m, structure.moments);
  eigsrt(m, structure.moments, MomentOrder::descending);
  // The transposed matrix turns each point into its coordinates along the axes, which are the
  // columns of m.
  rotxyz(structure.set.points, 1, m);
  structure.axes = m;
}

// Builds the motion from file coordinates to file coordinates. A moving point p is centred, turned
// into its frame, reflected, rotated by R and shifted by x, then taken back through the template's
// axes M_A and centre c_A. With T = R·S·M_Bᵀ the linear part is M_A·T and the shift is M_A·(x -
// T·c_B) + c_A.
Matrix4 transformation_matrix(const Structure& fixed, const Structure& moving,
                              const std::array<double, 6>& x, const Signs& signs) {
  Matrix3 r{};
  getmatrot(x[3], x[4], x[5], r);
  // T = R·S·M_Bᵀ, column by column: T e_j = R·S·(row j of M_B).
  Matrix3 t{};
  for (int j = 1; j <= 3; ++j) {
    std::array<double, 3> column{};
    // Column j of the transposed axes is row j of M_B, hence the indices (j, i). The sign belongs
    // to the coordinate i, because the reflection takes place in the principal frame.
    for (int i = 1; i <= 3; ++i) column[i - 1] = signs[i - 1] * at(moving.axes, j, i);
    const std::array<double, 3> turned = times(r, column, false);
    for (int i = 1; i <= 3; ++i) t[3 * (j - 1) + i - 1] = turned[i - 1];
  }
  const std::array<double, 3> c_b = {moving.set.centre[0], moving.set.centre[1],
                                     moving.set.centre[2]};
  const std::array<double, 3> t_c = times(t, c_b, false);
  // Subtracting T·c_B absorbs the centring of the moving set, so the result applies to the
  // coordinates as they stand in the file.
  const std::array<double, 3> inner = {x[0] - t_c[0], x[1] - t_c[1], x[2] - t_c[2]};
  const std::array<double, 3> shifted = times(fixed.axes, inner, false);
  Matrix4 a{};
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= 3; ++i) {
      double sum = 0;
      for (int k = 1; k <= 3; ++k) sum += at(fixed.axes, i, k) * t[3 * (j - 1) + k - 1];
      a[4 * (j - 1) + i - 1] = sum;
    }
  }
  for (int i = 0; i < 3; ++i) a[12 + i] = shifted[i] + fixed.set.centre[i];
  // The other elements of the bottom row, a[3], a[7] and a[11], remain zero from the
  // initialisation.
  a[15] = 1;
  return a;
}

// The matrix is stored by columns, with the shift in a[12] to a[14]. The result is built in a
// separate point, so assigning it back to p is sound.
Point apply_motion(const Matrix4& a, const Point& p) {
  Point q{};
  for (int i = 0; i < 3; ++i) {
    q[i] = a[i] * p[0] + a[4 + i] * p[1] + a[8 + i] * p[2] + a[12 + i];
  }
  return q;
}

// Unlike transformation_matrix, this takes rotation and shift as they are, with no centres or
// frames; only x[0] to x[2] are used, and the angles must already be in the rotation.
Matrix4 motion_matrix(const Matrix3& rotation, const std::array<double, 6>& x) {
  Matrix4 a{};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) a[4 * j + i] = rotation[3 * j + i];
  }
  for (int i = 0; i < 3; ++i) a[12 + i] = x[i];
  a[15] = 1;
  return a;
}

// The Euler angles are derived from the matrix by eulget and are not the angles x[3] to x[5] of
// the minimisation. The caller supplies the conversion factor, so the printed degrees follow its
// precision.
void write_motion_lines(int unit, MotionCaptions captions, const std::array<double, 6>& x,
                        const Matrix3& rotation, double degrees_per_radian) {
  const bool screen = captions == MotionCaptions::screen;
  double alpha = 0, beta = 0, gamma = 0;
  eulget(rotation, alpha, beta, gamma);
  outdnum(unit, screen ? "Shift vector  X  " : "Shift along X axis ", x[0]);
  outdnum(unit, screen ? "Shift vector  Y  " : "Shift along Y axis ", x[1]);
  outdnum(unit, screen ? "Shift vector  Z  " : "Shift along Z axis ", x[2]);
  outdnum(unit, "Euler angle Alpha (grad)", alpha * degrees_per_radian);
  outdnum(unit, "Euler angle Beta  (grad)", beta * degrees_per_radian);
  outdnum(unit, "Euler angle Gamma (grad)", gamma * degrees_per_radian);
}

void write_rotation_rows(int unit, const Matrix3& rotation) {
  write_line(unit, " Resulting rotation matrix: ");
  for (int i = 0; i < 3; ++i) {
    // Steps of three through the column storage pick out one printed row.
    write_list_directed(unit, {rotation[i], rotation[3 + i], rotation[6 + i]});
  }
}

std::vector<std::string> matrix_rows(const Matrix4& a) {
  std::vector<std::string> rows;
  for (int i = 0; i < 4; ++i) {
    // Row i is gathered across the columns, so the shift appears as the fourth number; each row
    // takes 4 × 11 = 44 characters.
    rows.push_back(format_text("(4F11.6)", {a[i], a[4 + i], a[8 + i], a[12 + i]}));
  }
  return rows;
}

void refuse_output_name(const std::string& output, int error) {
  const std::string text =
      " Cannot open output file " + output + ": " + std::strerror(error != 0 ? error : EIO);
  write_line(console_output_unit, text);
  note_refused_answer(text);
}

// False means that the output could not be opened or completed; trouble with the moving file ends
// the program through give_up instead. Records other than atoms are copied, subject to the same
// cutting and padding.
bool write_moved_pdb(const std::string& output, const std::function<void(int unit)>& write_header,
                     const std::string& moving_file, const Matrix4& a, std::size_t line_limit,
                     bool pad) {
  // The moved model takes its name only whole (a full disk leaves the old file or none).
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::whole_file;
  if (open_unit(output_unit, output, spec) != io_success) return false;
  write_header(output_unit);
  std::ifstream in(moving_file);
  std::string line;
  // The output is closed before fail stops the program, and the report shows the line held at that
  // moment, which is empty if the input did not open.
  const auto give_up = [&](std::string_view caption) {
    close_unit(output_unit, true);
    report_bad_record(caption, line);
    fail("Error reading file ", moving_file);
  };
  if (!in) give_up(bad_string_caption);
  while (std::getline(in, line)) {
    // The carriage return of a DOS line must go before padding, or it would end up in the middle
    // of the record.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Longer lines are always cut to the limit; shorter ones are filled with blanks only when pad
    // is set.
    if (line.size() > line_limit || pad) line.resize(line_limit, ' ');
    if (is_atom_record(line)) {
      Point p{};
      if (!read_record_coordinates(line, p)) give_up(bad_coordinates_caption);
      const Point q = apply_motion(a, p);
      // The coordinates fill columns 31 to 54, that is 24 characters from index 30. Filling the
      // line first lets the three fields of 8 replace exactly that stretch, and whatever follows
      // column 54 keeps its place.
      if (line.size() < 54) line.resize(54, ' ');
      line.replace(30, 24, format_text("(3F8.3)", {q[0], q[1], q[2]}));
    }
    write_line(output_unit, line);
  }
  // The loop ends both at the end of the file and on a read error; only this test keeps a partly
  // read model from passing as complete.
  if (in.bad()) give_up(bad_string_caption);
  // Closing is part of the success test, since a write can still fail when the file is completed.
  return close_unit(output_unit) == io_success;
}

// The file is read afresh because the points in memory have been centred and turned, while the
// matrix expects file coordinates. Name text and carried data pass through unchanged.
bool write_moved_body(const std::string& output, const std::string& moving_file, const Matrix4& a,
                      int capacity) {
  BodyFile body;
  if (load_sld(moving_file, body, capacity) != body_read) fail("Error reading file ", moving_file);
  for (Point& p : body.points) p = apply_motion(a, p);
  // The body file writer goes through the output service: the file takes its name only whole,
  // and a name that leads to an input of the run is refused.
  return write_sld(output, body.name_text, body.carried, body.points);
}

void write_stackfit_header(int unit, const MovedModelRun& run) {
  outcstr(unit, "Created by STACKFIT13", weekday_stamp_text(local_clock_now()));
  write_line(unit, " ------------------------------------------");
  outcstr(unit, "Template structure ", run.fixed.file_name);
  outinum(unit, "Number of points ", static_cast<int>(run.fixed.set.points.size()));
  // f2 holds the square of the fineness, so the root gives the length.
  outdnum(unit, "Fineness of stucture ", std::sqrt(run.fixed.f2));
  outcstr(unit, "Structure to superimpose ", run.moving.file_name);
  outinum(unit, "Number of points ", static_cast<int>(run.moving.set.points.size()));
  outdnum(unit, "Fineness of stucture ", std::sqrt(run.moving.f2));
  if (run.symmetry_line) outcstr(unit, "Point symmetry of the particle ", run.symmetry);
  write_line(unit, run.mode == 0 ? "--  ALL ATOMS are superimposed --" : run.backbone_line);
  write_line(unit, run.enantiomorphs ? "--  Enantiomorphs were ENABLED --"
                                     : "--  Enantiomorphs were DISABLED --");
  // The line on a chosen enantiomorph appears only when enantiomorphs were enabled, so the header
  // cannot contradict itself.
  if (run.enantiomorphs && run.enantiomorph_chosen) {
    write_line(unit, "--  An enantiomorph has been chosen  -- ");
  }
  outdnum(unit, "Distance after inertia axes alignment", run.start_distance);
  outdnum(unit, "Final distance ", run.final_distance);
  write_line(unit, "  --- Transformation matrix --- ");
  for (const std::string& row : matrix_rows(run.a)) write_line(unit, row);
  write_line(unit, "---------------------------------------------");
  write_line(unit, "");
}

}  // namespace pelmo::superpose
