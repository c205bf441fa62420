// Atomic models in the Protein Data Bank text format: loapdb reads the ATOM and HETATM records
// of a model (waters and hydrogens left out, an atom-name filter) or writes such records;
// center counts the atoms of an open PDB file and finds their centre and extent.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Statuses of loapdb: 0 the end of the file was reached, −1 the input was truncated.
inline constexpr int pdb_complete = 0;
inline constexpr int pdb_truncated = -1;

// Which fields loapdb reads or writes besides the count.
struct PdbFields {
  bool centre = false;
  bool coordinates = true;
  bool labels = false;
  bool occupancy = false;
  bool b_factor = false;
  int number_offset = 0;  // a write numbers its atoms from number_offset + 1
};

// Columns 12–27 of an atom record (serial's last digit, name, alternate location, residue,
// chain, residue number), blank-padded to 16 characters; held in place, since a string of 16
// characters would be one heap allocation per atom.
class AtomLabel {
 public:
  AtomLabel() { text_.fill(' '); }
  explicit AtomLabel(std::string_view text) {
    text_.fill(' ');
    text.copy(text_.data(), std::min(text.size(), text_.size()));
  }
  std::string_view view() const { return {text_.data(), text_.size()}; }
  operator std::string_view() const { return view(); }
  bool operator==(const AtomLabel& other) const = default;
  friend bool operator==(const AtomLabel& label, std::string_view text) {
    return label.view() == text;
  }

 private:
  std::array<char, 16> text_;
};

// True for a value that a number field of a PDB record `width` columns wide holds: finite and,
// written out without an exponent, at most `width` digits (below 10^width in magnitude). The
// records are written in fixed point, so a larger value can only come as an exponent ("1e30")
// that no model writer puts there; and such coordinates overflow what the programs compute
// from them (integer table indices of the scattering tables, the sums of the superpositions).
bool fits_pdb_field(double value, int width);

// Columns 31–54 of an atom record (blank beyond its end) as three F8.3 coordinates, Å; false
// when the field does not read or a coordinate does not fit its field (fits_pdb_field).
bool read_pdb_coordinates(std::string_view record, std::array<double, 3>& xyz);

// Why the coordinates of an atom record (line `line_number` of the file) do not read, naming the file, the line and the first bad value as written: " Error: <file>: line
// <n>: x 1e308 is beyond its field (8 columns of fixed point)", "... y nan is not a finite
// number" or "... z 1.2.3 is not a number"; empty when they read.
std::string pdb_coordinates_fault(std::string_view file, std::size_t line_number,
                                  std::string_view record);

// The line of a PDB reader's message that names the file it reads on the unit: " in file
// <name>"; empty for a unit on no named file (the console).
std::string pdb_file_line(int unit);

// The atom list of a model; the arrays grow as atoms are read (up to the capacity).
struct AtomList {
  int count = 0;
  std::vector<double> xyz;        // 3 per atom, Å
  std::vector<AtomLabel> labels;  // columns 12–27, 16 characters
  std::vector<double> occupancy, b_factor;
  long long checksum = 0;  // sum of the character codes of columns 14–20
  std::array<double, 3> centre{};
};

// True when the atom name of a label (its columns 3–4, the record's 14–15) is "CA" or "P ":
// the backbone atoms that contact tests and CA models use.
bool is_ca_or_p(const AtomLabel& label);
// The positions (x, y, z each) of the list's CA and P atoms in list order, at most `limit` of
// them (−1 = no limit).
std::vector<double> ca_or_p_positions(const AtomList& atoms, int limit = -1);

// Reads (action beginning with "READ") the atoms of the PDB file open on the unit that pass the
// selection ("CA", "ALL" or blank for all) up to the capacity (−1 = no limit), or writes
// atoms.count ATOM records; returns the status. Unreadable lines and numbers and a file without
// atoms stop the program with the suite's messages.
int loapdb(std::string_view action, int unit, int capacity, std::string_view selection,
           const PdbFields& fields, AtomList& atoms);

// The result of center.
struct PdbCentre {
  int count = 0;
  double xc = 0, yc = 0, zc = 0;
  double extent = 0;  // Å, from the centre to the farthest corner of the box
  bool nucleic = false;
};

// Counts the atoms of the PDB file open on the unit (hydrogens kept when keep_hydrogens), finds
// their centre and extent, reports on the console and the log unit, and rewinds the unit.
PdbCentre center(int unit, int log_unit, bool keep_hydrogens);

// The variants of the centring pass: hydrogens kept, every alternate location taken (not only
// blank and "A"), and no report lines on the console and the log.
struct CentreOptions {
  bool keep_hydrogens = false;
  bool all_alternate_locations = false;
  bool quiet = false;
};
// center with the given variants (the log unit is not written when quiet).
PdbCentre center(int unit, int log_unit, const CentreOptions& options);

}  // namespace pelmo
