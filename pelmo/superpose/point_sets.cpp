// Reading a PDB file into a point set.
#include "point_sets.hpp"

#include <fstream>

#include "sasdata/pdb_io.hpp"  // for read_pdb_coordinates, pdb_coordinates_fault
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"       // for write_line, console_output_unit

namespace pelmo::superpose {
namespace {

constexpr std::size_t record_length = 80;

// The name is taken from columns 14-15 and padded to two characters, so a line that ends early
// compares as blanks. A name such as "P5" passes only in ca_or_p_mode; the other modes that reach
// this test need the blank after P.
bool is_backbone_atom(std::string_view line, int mode) {
  std::string name(line.size() > 13 ? line.substr(13, 2) : std::string_view());
  name.resize(2, ' ');
  if (mode == ca_or_p_mode) return name == "CA" || name[0] == 'P';
  return name == "CA" || name == "P ";
}

}  // namespace

// substr clamps its length to the line, so a short or empty line simply compares unequal.
bool is_atom_record(std::string_view line) {
  return line.substr(0, 4) == "ATOM" || line.substr(0, 6) == "HETATM";
}

bool read_record_coordinates(std::string_view line, Point& point) {
  return read_pdb_coordinates(line, point);
}

void report_bad_record(std::string_view caption, std::string_view line) {
  write_line(console_output_unit, "");
  write_line(console_output_unit, caption);
  write_line(console_output_unit, "");
  std::string shown(" ");
  shown.append(line.substr(0, 54));
  write_line(console_output_unit, shown);
  write_line(console_output_unit, "");
  write_line(console_output_unit, "");
}

int load_pdb(std::string_view file_name, int mode, PointSet& set, int capacity,
             bool announce_truncation) {
  // The set is emptied before the file is opened, so a failed open leaves no points or centre from
  // an earlier load.
  set.points.clear();
  set.centre = {0, 0, 0};
  std::ifstream in{std::string(file_name)};
  if (!in) {
    write_line(console_output_unit, " Cannot open file " + std::string(file_name));
    return set.status = points_cannot_open;
  }
  note_run_input(std::string(file_name));
  std::array<float, 3> sums{0, 0, 0};
  std::string line;
  set.status = points_read;
  std::size_t line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > record_length) line.resize(record_length);
    if (!is_atom_record(line)) continue;
    if (mode != all_atoms_mode && !is_backbone_atom(line, mode)) continue;
    Point point{};
    if (!read_record_coordinates(line, point)) {
      report_bad_record(bad_coordinates_caption, line);
      write_line(console_output_unit, pdb_coordinates_fault(file_name, line_number, line));
      set.status = points_bad_line;
      break;
    }
    set.points.push_back(point);
    // Each addition is rounded to float, so the centre depends on the file order in its last
    // digits; summing in double would shift it slightly.
    for (int k = 0; k < 3; ++k) sums[k] += static_cast<float>(point[k]);
    if (static_cast<int>(set.points.size()) >= capacity) {
      if (announce_truncation) write_line(console_output_unit, too_many_atoms);
      break;
    }
  }
  // An ordinary end of file does not set bad(); only a failed read gets here, and the points kept
  // so far stay.
  if (in.bad()) {
    report_bad_record(bad_string_caption, line);
    set.status = points_bad_line;
  }
  // Returning here avoids dividing by a zero count. A bad-line status is kept in preference to
  // points_none.
  if (set.points.empty()) {
    if (set.status == points_read) set.status = points_none;
    return set.status;
  }
  // After a bad record the centre is still that of the points read before it.
  const float count = static_cast<float>(set.points.size());
  for (int k = 0; k < 3; ++k) set.centre[k] = sums[k] / count;
  return set.status;
}

}  // namespace pelmo::superpose
