// What the two-body fit panel hands to the amplitude tools and reads back from them: the
// geometry of the three modes (body 2 relative to body 1, the homodimer's frame turned about
// the two-fold Y axis, the symmetric monomer), the answer files of pairamp, homoamp, symamp,
// duorefine, duorefine2 and symduo (one answer a line), the status file's verdict and the
// angles, shift and chi texts of its result line, and the fit file as a table of s and value
// columns with the plot's log transform and limits. All of it works on texts and the scene
// alone; the drivers (two_body_drivers.cpp) write, run and read.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "scene.hpp"

namespace pelmo::modelbench {

// Values of fitmode.
inline constexpr int heterodimer_mode = 1;
inline constexpr int homodimer_mode = 2;
inline constexpr int symmetric_mode = 3;

// The tool words of Compute and Refine, by fitmode 1 to 3.
inline constexpr const char* compute_tools[] = {"pairamp", "homoamp", "symamp"};
inline constexpr const char* refine_tools[] = {"duorefine", "duorefine2", "symduo"};
// The box of a tool that could not be run, or ended without its status or fit file.
inline constexpr const char* compute_run_error = "Error running program Compute ";
inline constexpr const char* refine_run_error = "Error running program Refine ";

// The tool word of a driver for fitmode (Compute or Refine); fitmode outside 1..3 counts as 1.
std::string tool_word(int fitmode, bool refine);
// The answer file ("pairamp.cmd") and the status file ("pairamp.err") of a tool word.
std::string answer_file_name(std::string_view tool);
std::string status_file_name(std::string_view tool);
// The error marker of a tool's status file: two blanks, the word in capitals, " --E-".
std::string error_marker(std::string_view tool);

// The amplitude file a panel's box names: the name without its surrounding blanks, with
// ".alm" added unless it already ends in ".alm" (in any case), so that a user may type it
// either way.
std::string amplitude_file_name(std::string_view name);
// The two-body panel's amplitude boxes as it opens: a box that still holds its default, the
// name of its body less the extension, whose file does not exist in the current directory
// while the file atomscat writes for that body ("<stem>00.alm") does, offers that one.
void offer_written_amplitudes(Scene& scene);

// Answer forms: F11.4 (11 asterisks for a value that does not fit), I5, and a free integer
// (one leading blank, then the number as the list-directed writer gives it).
std::string fixed_answer(double value);
std::string count_answer(int value);
std::string free_answer(int value);

// The geometry a driver hands on, degrees and Å.
struct TwoBodyGeometry {
  std::array<double, 3> angles{};  // alpha, beta, gamma, degrees
  std::array<double, 3> shift{};   // body 2 relative to body 1, or the monomer's centre
  double distance = 0.0;           // homodimer: R, the centre's distance from the Y axis
  // The homodimer frame: θ of Ry(θ) and the centre's y.
  double theta = 0.0;
  double centre_y = 0.0;
};

// The centre entry of body b (its last entry): the loaded centre as moved, which the tools'
// amplitudes are centred on, also when bodycen and the translation column name a centre
// residue.
Vec3 centre_entry(const Scene& scene, int b);
// The placement of body b as a double matrix whose column 4 is its centre entry: the centre
// every tool is handed.
Mat4d centred_matrix(const Scene& scene, int b);
// Ry(θ) of the homodimer frame, rows (cos θ, 0, sin θ), (0, 1, 0), (−sin θ, 0, cos θ), in the
// column-stored 4 × 4 layout.
Mat4d homodimer_turn(double theta);
// The geometry of fitmode: body 2 relative to body 1 (heterodimer); body 1 turned by Ry(θ),
// θ = φ + 1.5707963 + 3.1415925 in single-precision constants, R = z of Ry(θ)·C1 (homodimer);
// the Euler angles of body 1 and its centre (symmetric).
TwoBodyGeometry two_body_geometry(const Scene& scene, int fitmode);
// The rotation centre handed to duorefine, in body 2's coordinates as loaded (duorefine reads
// it in the moving body's own frame and places it with the body): its centre residue as loaded
// when one is set, else its centre as loaded.
std::array<double, 3> refine_rotation_centre(const Scene& scene);

// The answer lines (each ending in '\n') of Compute's tool of fitmode.
std::string compute_answers(const Scene& scene, const TwoBodyGeometry& g);
// The answer lines of Refine's tool of fitmode (centre: duorefine's rotation centre).
std::string refine_answers(const Scene& scene, const TwoBodyGeometry& g,
                           const std::array<double, 3>& centre);

// Whether a status file's first line starts with one of the error markers of the tools.
bool status_failed(std::string_view first_line, const std::vector<std::string>& tools);

// How the refinement programs begin their message (after its leading blanks) when no
// configuration of their search passed the contact test (the subunits clash or do not touch
// everywhere they looked).
inline constexpr std::string_view contact_refusal = "No configuration passed the contact test";
// Whether a tool's message is that refusal.
bool is_contact_refusal(std::string_view message);
// What the user of the bench can change then, put after the program's message in the box:
// for the homodimer the shifts that were searched, and in each mode where to move the bodies
// and which setting widens the search.
std::string contact_refusal_hint(const Scene& scene, const TwoBodyGeometry& g);

// The three texts beside the plot cut from the result line: the angles from character
// `angles_from` (1-based) to the one before "Sh", the shift from "Sh" to the one before "Ch",
// the chi from "Ch" to the end; each 30 characters. The last "Sh" and "Ch" count; a label that
// is missing gives a blank text (and so does an empty range).
struct ResultTexts {
  std::string angles, shift, chi;
};
ResultTexts cut_result_texts(std::string_view line, int angles_from);

// The shift of a Refine's shift text: the three numbers after "Shift:" (symduo's by its
// fields 3F8.3, so that numbers that run into each other stay apart), or the one number along
// Z of the homodimer; missing numbers are 0.
std::array<double, 3> refined_shift(std::string_view shift_text, int fitmode);
// The three angles (degrees) of a Refine fit file's first line: duorefine's fields 7F8.3,
// the others free, or by their fields F8.3 where numbers run into each other; values that
// cannot be read are 0.
std::array<double, 3> refined_angles(std::string_view first_line, int fitmode);

// The fit table's capacities.
inline constexpr int fit_rows = 2300;
inline constexpr int fit_columns = 20;

// A fit file as read: s and the value columns (experimental first), at most 2300 rows and 20
// columns stored; `complete` is false when a row could not be read or the file holds no row
// (no plot is drawn then).
struct FitTable {
  std::vector<double> s;
  std::vector<std::vector<double>> columns;
  bool complete = false;
};
// Reads a fit file's text: line 1 skipped, the column count from the words of line 2, then
// rows of numbers separated by blanks or commas.
FitTable read_fit_table(std::string_view text);
// Every value v of the columns replaced by log10(|v + 1e-16|).
void log_intensities(FitTable& table);

// The world limits of a fit plot: s and all columns from their smallest to their largest
// value, an empty range widened by a tenth of |end| + 1e-16 to each side.
struct FitLimits {
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};
FitLimits fit_limits(const FitTable& table);

}  // namespace pelmo::modelbench
