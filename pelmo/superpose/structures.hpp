// A structure as the superposition programs prepare it: read by its file type, centred, its
// fineness, and its principal frame; and the moved copy of the structure's file that the
// programs write, complete or not at all.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "discrepancy.hpp"       // for Signs
#include "point_sets.hpp"        // for PointSet
#include "sasdata/geometry.hpp"  // for Matrix3

namespace pelmo::superpose {

// The 4 × 4 motion NEW = A3·OLD + Shift, stored column by column (row 4 is 0, 0, 0, 1).
using Matrix4 = std::array<double, 16>;

// A structure ready for the search.
struct Structure {
  std::string file_name;  // as read (a PDB name gets its ".pdb")
  bool body_file = false;
  PointSet set;   // centred points, in the principal frame when one was computed
  double f2 = 0;  // squared fineness
  Matrix3 axes{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> moments{0, 0, 0};
};

// Position of the extension's "." in the file-name part (after the last "/"), or npos.
std::size_t extension_dot(std::string_view file_name);
// The file type by the name: true when the three characters after the last "." of the
// file-name part are "sld" (lower case).
bool names_body_file(std::string_view file_name);
// The PDB name the readers open: the three characters after the last "." of the file-name part
// become "pdb"; a name without "." gets ".pdb".
std::string pdb_file_name(std::string_view file_name);
// Reads a structure by its file type (PDB files with the mode, body files by load_sld); the
// status of the reader (0 when read).
int read_structure(std::string_view file_name, int mode, Structure& structure,
                   int capacity = point_capacity);
// Centres the points, computes the squared fineness and, when with_frame, the principal frame
// (moments descending, right-handed) and rotates the points into it.
void prepare_structure(Structure& structure, bool with_frame);
// Turns a centred structure into its principal frame (moments descending, right-handed) and
// keeps the frame's axes and moments, so that the motions found in it map back to the file.
void turn_to_principal_frame(Structure& structure);

// The motion from the moving structure as read to the template as read, for a try with
// shift and angles x (Å, radians) found on the moving set reflected by signs:
// A3 = M_A·R·S·M_Bᵀ, Shift = M_A·(shift − R·S·M_Bᵀ·c_B) + c_A.
Matrix4 transformation_matrix(const Structure& fixed, const Structure& moving,
                              const std::array<double, 6>& x, const Signs& signs);
// p moved by the matrix.
Point apply_motion(const Matrix4& a, const Point& p);
// The motion of a minimisation's result: the rotation with shift (x[0], x[1], x[2]).
Matrix4 motion_matrix(const Matrix3& rotation, const std::array<double, 6>& x);
// The lines that report a found motion: the shift along X, Y and Z and the Euler angles of
// the rotation in degrees (degrees_per_radian as each program has it). On the screen the
// captions are "Shift vector  X  " ...; in a file header "Shift along X axis " ....
enum class MotionCaptions { screen, header };
void write_motion_lines(int unit, MotionCaptions captions, const std::array<double, 6>& x,
                        const Matrix3& rotation, double degrees_per_radian);
// "Resulting rotation matrix: " and the three rows of the rotation, list-directed.
void write_rotation_rows(int unit, const Matrix3& rotation);

// Says why the moved model could not be written under `output` (" Cannot open output file ",
// the name, ": " and the system's reason for `error`, the errno of the failed write) and keeps
// it as the refusal of the answer: the dialogue asks for another name, and an input that ends
// there ends the run with status 1 and this reason.
void refuse_output_name(const std::string& output, int error);

// Writes `output` through a temporary file renamed at the end: header lines, then every line
// of the moving structure's PDB file with the ATOM and HETATM coordinates moved. A line whose
// coordinates are not numbers, or a read error, leaves no output, reports the line and stops
// the program (Failure) with "Error reading file " and the moving file's name. Returns false
// when the output cannot be opened.
// Lines longer than line_limit characters are cut (and, with pad, shorter ones blank-padded).
bool write_moved_pdb(const std::string& output, const std::function<void(int unit)>& write_header,
                     const std::string& moving_file, const Matrix4& a, std::size_t line_limit = 255,
                     bool pad = false);
// Writes `output` as a whole body file of the output service: the moving body file's name text,
// carried bytes and points as read, each moved. Returns false when it cannot be written or
// when it leads to an input of the run (the refusal is said on the console).
bool write_moved_body(const std::string& output, const std::string& moving_file, const Matrix4& a,
                      int capacity = point_capacity);
// The four rows of the matrix as the programs print them (4F11.6 each).
std::vector<std::string> matrix_rows(const Matrix4& a);

// What the header of a moved model produced by the full superposition says about its run.
struct MovedModelRun {
  const Structure& fixed;
  const Structure& moving;
  const std::string& symmetry;
  int mode = 0;                      // 0 all atoms, else backbone only
  bool enantiomorphs = false;        // mirror images were allowed
  bool enantiomorph_chosen = false;  // the chosen try is a mirror image
  double start_distance = 0;         // after the principal-axes alignment
  double final_distance = 0;
  const Matrix4& a;
  bool symmetry_line = true;  // "Point symmetry of the particle " follows the structures
  // The mode line of a backbone-only run (mode not 0).
  std::string_view backbone_line = "--  ONLY BACKBONES are superimposed --";
};
// The header lines of a model moved by stackfit13 (and written alike by the clustering
// program's alignment): the creation line with the date, both structures with their point
// counts and finenesses, the symmetry, the mode and enantiomorph lines, both distances and the
// transformation matrix, ending with an empty line.
void write_stackfit_header(int unit, const MovedModelRun& run);

}  // namespace pelmo::superpose
