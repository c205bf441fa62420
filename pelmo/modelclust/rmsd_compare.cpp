// rmsdsup: reads two atomic models with one atom selection, fits the second onto the first and
// writes it, moved, with a short header: the Euler angles and shift of the motion and the RMSD.
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "header_lines.hpp"  // for loahea
#include "point_sets.hpp"    // for load_pdb, is_atom_record
#include "rmsd_superposition.hpp"
#include "sasdata/geometry.hpp"  // for eulget
#include "sys/captions.hpp"      // for outcstr, outdnum
#include "sys/clock.hpp"         // for weekday_stamp_text
#include "sys/failure.hpp"       // for fail
#include "sys/format.hpp"        // for format_text
#include "sys/number_format.hpp"  // for r02r2c1
#include "sys/units.hpp"         // for open_unit, write_line

namespace pelmo::modelclust {
namespace {

constexpr int output_unit = 56;

// The backbone rule of the loader: "CA" in columns 14-15 or "P" in column 14.
bool selected_record(std::string_view line, int selection) {
  if (!superpose::is_atom_record(line)) return false;
  if (selection == 0) return true;
  std::string name(line.size() > 13 ? line.substr(13, 2) : std::string_view());
  name.resize(2, ' ');
  return name == "CA" || name == "BB" || name[0] == 'P';
}

std::vector<Point> read_selected(std::string_view file, int selection, const char* problem) {
  if (!std::ifstream(std::string(file))) fail(problem);
  superpose::PointSet set;
  const int mode = selection == 0 ? superpose::all_atoms_mode : superpose::ca_or_p_mode;
  // Every selected atom is read: the counts are compared before the lists are cut.
  const int status = superpose::load_pdb(file, mode, set, std::numeric_limits<int>::max(), false);
  if (status == superpose::points_none) {
    fail(" LOAPDB -E- : Wrong PDB file. Contains no specified atoms");
  }
  // The reader has shown the record it could not read; the stop names its file.
  if (status != superpose::points_read) fail(problem, " ", file);
  return set.points;
}

// The first `width` characters of a name, blank-padded as a fixed text.
std::string fixed_width(std::string_view name, std::size_t width) {
  std::string text(name.substr(0, width));
  text.resize(width, ' ');
  return text;
}

void report_count_mismatch(std::string_view reference, int na, std::string_view moving, int nb) {
  write_line(console_output_unit, "");
  write_line(console_output_unit, "");
  write_line(console_output_unit, " ***********************    Error   ********************** ");
  write_formatted(console_output_unit, "(A,A,A,I5,A)",
                  {" The number of vectors in the ", fixed_width(reference, 12),
                   " file = (", na, ")"});
  write_formatted(console_output_unit, "(13X,A,A,A,I5,A)",
                  {" is different of ", fixed_width(moving, 12), " file = (", nb, ")"});
  write_line(console_output_unit, " " + std::string(57, '*') + " ");
}

// A number as the header shows it, left-justified in 11 columns.
std::string header_number(double value) {
  std::string text(15, ' ');
  int length = 0, status = 0;
  r02r2c1(value, text, 1, 2, length, 2, 0, status);
  if (status != 0) write_list_directed(console_output_unit, {" LOAHEA -E- : Error writting : ", value});
  text.resize(11, ' ');
  return text;
}

// The header records that open the moving file.
std::vector<std::string> leading_header(const std::string& file) {
  constexpr int header_unit = 57;
  std::vector<std::string> lines;
  int nlines = 0;
  if (open_unit(header_unit, file, {.status = FileStatus::existing, .read_only = true}) != 0) {
    fail(moving_problem);
  }
  loahea("READ", header_unit, nlines, lines);
  close_unit(header_unit);
  return lines;
}

std::string moved_record(std::string line, const std::array<double, 9>& r,
                         const std::array<double, 3>& t) {
  Point p{};
  superpose::read_record_coordinates(line, p);
  Point q{};
  for (int i = 0; i < 3; ++i) q[i] = r[i] * p[0] + r[3 + i] * p[1] + r[6 + i] * p[2] + t[i];
  line.resize(80, ' ');
  line.replace(30, 36, format_text("(3F8.3,2F6.2)", {q[0], q[1], q[2], 1.0, 20.0}));
  return line;
}

}  // namespace

double rmsdsup(std::string_view reference_file, std::string_view moving_file, int selection,
               const std::string& output_path) {
  const std::string reference(reference_file.substr(0, 40)), moving(moving_file.substr(0, 40));
  std::vector<Point> a = read_selected(reference, selection, reference_problem);
  std::vector<Point> b = read_selected(moving, selection, moving_problem);
  if (a.size() != b.size()) {
    report_count_mismatch(reference, static_cast<int>(a.size()), moving,
                          static_cast<int>(b.size()));
    fail(" Numbers of atoms differ");
  }
  if (static_cast<int>(a.size()) > atom_capacity) {
    write_line(console_output_unit, " PAIRSUP -W- Number of atoms in the PDB file too big.");
    write_formatted(console_output_unit, "(10X,A,I5,A)",
                    {"Only ", atom_capacity, " atoms will be taken into account"});
    a.resize(atom_capacity);
    b.resize(atom_capacity);
  }
  const int n = static_cast<int>(a.size());
  const std::vector<int> flags(n, 1);
  std::array<double, 9> r{};
  std::array<double, 3> t{};
  double rmsd = 0;
  quatfit(a, b, flags, n, r, t, rmsd);

  double angles[3] = {0, 0, 0};
  eulget(r, angles[0], angles[1], angles[2]);
  const std::string output = output_path.empty() ? model_base_name(moving) + "r.pdb" : output_path;
  if (open_unit(output_unit, output, {.status = FileStatus::replace}) != 0) fail(moving_problem);
  outcstr(output_unit, "Created by PairSup", weekday_stamp_text(local_clock_now()));
  outcstr(output_unit, "Reference file", reference);
  outcstr(output_unit, "Transformed file", moving);
  std::vector<std::string> header = leading_header(moving);
  int nlines = static_cast<int>(header.size());
  loahea("WRITE", output_unit, nlines, header);
  std::string caption(80, ' ');
  caption.replace(1, 14, "Rotation angle");
  caption.replace(29, 18, "Translation vector");
  write_line(output_unit, caption);
  for (int k = 0; k < 3; ++k) {
    std::string line(80, ' ');
    line.replace(6, 11, header_number(angles[k]));
    line.replace(34, 11, header_number(t[k]));
    write_line(output_unit, line);
  }
  outdnum(output_unit, "RMS between the reference and transfomed", rmsd);
  write_line(output_unit, std::string(" ") + (selection == 0 ? "ALL" : "BB ") +
                              " atoms were used for calculations");
  write_line(output_unit, " -------------------------------------- ");
  std::vector<std::string> atoms;
  std::ifstream in(moving);
  std::string line;
  while (std::getline(in, line)) {
    if (superpose::is_atom_record(line)) {
      if (selected_record(line, selection) && static_cast<int>(atoms.size()) < n) {
        atoms.push_back(moved_record(line, r, t));
      }
      continue;
    }
    line.resize(80, ' ');
    write_line(output_unit, line);
  }
  for (const std::string& atom : atoms) write_line(output_unit, atom);
  close_unit(output_unit);
  return rmsd;
}

}  // namespace pelmo::modelclust
