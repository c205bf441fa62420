// Point sets of the superposition tools: a structure as a cloud of up to 25 000 points with its
// centre, read from the ATOM and HETATM records of a PDB file (all atoms or the backbone CA and
// P atoms only).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::superpose {

// A point in Å.
using Point = std::array<double, 3>;

// The most points a set holds.
inline constexpr int point_capacity = 25000;

// Statuses of the readers.
inline constexpr int points_read = 0;
inline constexpr int points_cannot_open = 1;
inline constexpr int points_none = 2;
inline constexpr int points_bad_line = 3;

// Modes of load_pdb.
inline constexpr int all_atoms_mode = 0;
inline constexpr int backbone_mode = 1;
// The refinement program's backbone: "CA" in columns 14-15 or "P" in column 14 (any column 15).
inline constexpr int ca_or_p_mode = 2;

// One structure as the tools hold it.
struct PointSet {
  std::vector<Point> points;      // in file order
  std::array<float, 3> centre{};  // mean of the points, summed in single precision
  int status = points_read;
};

// Reads the ATOM and HETATM records of a PDB file (mode 0 all, ca_or_p_mode as named, any
// other value only the CA and "P " atoms); status 0, 1 cannot open (" Cannot open file " and the
// name), 2 no atom kept, 3 a coordinate field that is not a number (its message lines). The points
// read stay. Reading stops once `capacity` points are kept, with " Too many atoms, input
// truncated" when announce_truncation is set.
int load_pdb(std::string_view file_name, int mode, PointSet& set, int capacity = point_capacity,
             bool announce_truncation = true);

// True for a record the readers and the output copy treat as an atom: "ATOM" in columns 1-4
// or "HETATM" in columns 1-6.
bool is_atom_record(std::string_view line);
// Reads x, y, z from columns 31-54 (three F8.3 fields); false when they are not numbers or
// not ones a coordinate field holds (read_pdb_coordinates).
bool read_record_coordinates(std::string_view line, Point& point);
// The message lines of an unreadable record: an empty line, the caption (" Error reading
// string :" or " Error reading (X,Y,Z) in string :"), an empty line, a blank and the first 54
// characters of the line, two empty lines.
void report_bad_record(std::string_view caption, std::string_view line);

inline constexpr const char* bad_string_caption = " Error reading string :";
inline constexpr const char* bad_coordinates_caption = " Error reading (X,Y,Z) in string :";
inline constexpr const char* too_many_atoms = " Too many atoms, input truncated";

}  // namespace pelmo::superpose
