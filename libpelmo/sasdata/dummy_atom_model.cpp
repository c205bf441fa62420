// The dummy-atom model file: ATOM records with the phase name as atom name, residue "ASP",
// coordinates, occupancy 1 and B 20, then core index, current index, list length and the
// list's digits; "END   ", a dashed line and the packing-radius caption close it.
#include "sasdata/dummy_atom_model.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "sasdata/pdb_io.hpp"   // for pdb_coordinates_fault, pdb_file_line
#include "sys/captions.hpp"     // for outdnum
#include "sys/failure.hpp"      // for fail
#include "sys/fixed_text.hpp"   // for padded_text
#include "sys/format.hpp"       // for read_formatted, write_formatted
#include "sys/number_text.hpp"  // for r02c2r1
#include "sys/strings.hpp"      // for r02trim, case_converted
#include "sys/units.hpp"        // for read_line, write_line

namespace pelmo {

void DummyAtomModel::resize(int n) {
  count = n;
  xyz.assign(3 * n, 0.0);
  core.assign(n, 0);
  current.assign(n, 0);
  allowed.assign(n, 0);
  phases.assign(n, PhaseList{});
}

namespace {

constexpr const char* too_many = " LOADAM -W- Too many atoms, input truncated";
constexpr const char* no_atoms = " LOADAM --E- : Wrong file, no atoms read ";
constexpr const char* no_radius = " LOADAM --W- : rAtom not assigned";
constexpr const char* wrong_action = " LOADAM ---E- called with wrong action.";
constexpr const char* write_error = " LOADAM ---E- Error writing the model file.";

[[noreturn]] void stop_reading(std::string_view format, std::string_view line) {
  fail(format_text(format, {padded_text(line, 54)}));
}

constexpr std::string_view line_error = "(/' LOADAM: Error reading string :',//,1X,A54,//)";
constexpr std::string_view xyz_error =
    "(/' LOADAM: Error reading (X,Y,Z) in string:',//,1X,A54,//)";
// The texts and header lines of the dummy-residue rule.
constexpr const char* too_many_residues = " LOADAM -W- : too many atoms, input truncated";
constexpr std::string_view residue_xyz_error =
    "(/' LOADAM: Error reading (X,Y,Z) in string :',//,1X,A54,//)";
constexpr std::string_view residue_radius_heads[] = {" Atomic radius, dense packing",
                                                     " DAM packing radius"};
// Graph flags and digits of a dummy residue: single digits.
constexpr int max_residue_digit = 9;

bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, std::min(head.size(), text.size())) == head;
}

// Where a record stands: the file and its line (1-based), for the messages.
struct RecordPlace {
  std::string file;
  std::size_t line = 0;
};

// The coordinates of a record (columns 31-54, 3F8.3); a field that does not read as a finite
// number, or holds one beyond what its fixed-point columns hold (pdb_coordinates_fault, the
// rule of the atom records), stops the program with the rule's message and the file, the line
// and the value.
void read_coordinates(const std::string& record, const std::string& line, const RecordPlace& place,
                      std::string_view error_format, double (&x)[3]) {
  const bool read = read_formatted(std::string_view(record).substr(30, 24), "( 3F8.3 )",
                                   {&x[0], &x[1], &x[2]}) == 0;
  const std::string fault = pdb_coordinates_fault(place.file, place.line, record);
  if (!read || !fault.empty() || !std::isfinite(x[0]) || !std::isfinite(x[1]) ||
      !std::isfinite(x[2])) {
    fail(format_text(error_format, {padded_text(line, 54)}), fault);
  }
}

// The flag fields of a record (columns 67-78): core or fixed flag, current index or graph flag,
// list length and its digits.
struct FlagFields {
  int k = 0, b = 0, c = 0;
  int d[5] = {0, 0, 0, 0, 0};
};
FlagFields read_flag_fields(const std::string& record, const std::string& line) {
  FlagFields f;
  if (read_formatted(std::string_view(record).substr(66, 12), "( I2, 1X, I1, 1X, 6I1 )",
                     {&f.k, &f.b, &f.c, &f.d[0], &f.d[1], &f.d[2], &f.d[3], &f.d[4]}) != 0) {
    stop_reading(line_error, line);
  }
  return f;
}

void append_atom(DummyAtomModel& m, const double (&x)[3], int k, int b, int c,
                 const PhaseList& list) {
  m.xyz.insert(m.xyz.end(), x, x + 3);
  m.core.push_back(k);
  m.current.push_back(b);
  m.allowed.push_back(c);
  m.phases.push_back(list);
  ++m.count;
}

void read_atom(const std::string& line, const RecordPlace& place, DummyAtomModel& m) {
  const std::string record = padded_text(line, 78);
  double x[3];
  read_coordinates(record, line, place, xyz_error, x);
  auto [k, b, c, d] = read_flag_fields(record, line);
  if (c < 0 || c > 5 || b < 0 || b > std::max(c, 0)) stop_reading(line_error, line);
  // A list needs a current entry, and its codes must name phases 0..4: anything else would
  // index past the phase names when the model is written or its amplitudes are formed.
  if (c > 0 && b == 0) stop_reading(line_error, line);
  // The first of the six I1 fields is the list length C, the others the list.
  PhaseList list{};
  for (int i = 0; i < c; ++i) {
    if (d[i] < 0 || d[i] >= static_cast<int>(phase_names.size())) stop_reading(line_error, line);
    list[i] = d[i];
  }
  if (c == 0) {
    // A plain PDB record: one phase, code 1, fixed, so that the model writes back.
    k = 1, b = 1, c = 1;
    list[0] = 1;
  }
  append_atom(m, x, k, b, c, list);
}

bool is_residue_record(const std::string& line) {
  return (starts_with(line, "ATOM") || starts_with(line, "HETATM")) && line.size() >= 15 &&
         line.substr(13, 2) == "CA";
}

// A CA record: coordinates, then fixed flag, graph flag, digit count and digits as they stand.
void read_residue(const std::string& line, const RecordPlace& place, DummyAtomModel& m) {
  const std::string record = padded_text(line, 78);
  double x[3];
  read_coordinates(record, line, place, residue_xyz_error, x);
  const auto [k, b, c, d] = read_flag_fields(record, line);
  if (b < 0 || b > max_residue_digit || c < 0 || c > 5) stop_reading(line_error, line);
  PhaseList list{};
  for (int i = 0; i < c; ++i) {
    if (d[i] < 0 || d[i] > max_residue_digit) stop_reading(line_error, line);
    list[i] = d[i];
  }
  append_atom(m, x, k, b, c, list);
}

// The packing radius of a header line: the word after its last blank.
void read_packing_radius(const std::string& line, DummyAtomModel& m) {
  const std::string_view text = significant_part(line);
  const std::size_t blank = text.find_last_of(' ');
  int status = 0;
  m.packing_radius = r02c2r1(text.substr(blank == std::string_view::npos ? 0 : blank + 1), status);
}

// What a rule reads: which lines are records, how a record is read, which other lines name
// the packing radius, and the text when the capacity is reached.
struct RecordRule {
  bool (*is_record)(const std::string& line);
  void (*read_record)(const std::string& line, const RecordPlace& place, DummyAtomModel& m);
  bool (*is_radius_line)(const std::string& line);
  const char* truncated;
  bool left_justified;  // every line is left-justified before it is looked at
};

bool is_atom_record(const std::string& line) {
  return starts_with(line, "ATOM") || starts_with(line, "HETATM");
}

bool is_atom_radius_line(const std::string& line) {
  return starts_with(line, "Atomic radius") || starts_with(line, "DAM packing radius") ||
         starts_with(line, "Packing radius");
}

bool is_residue_radius_line(const std::string& line) {
  return std::any_of(std::begin(residue_radius_heads), std::end(residue_radius_heads),
                     [&](std::string_view head) { return starts_with(line, head); });
}

void read_records(int unit, int capacity, const RecordRule& rule, DummyAtomModel& m) {
  m = DummyAtomModel{};
  std::string line;
  RecordPlace place{unit_is_open(unit) ? unit_file_name(unit) : std::string(), 0};
  while (true) {
    const int io = read_line(unit, line);
    if (io == io_end_of_file) break;
    ++place.line;
    if (io != 0) stop_reading(line_error, line);
    if (rule.left_justified) {
      int length = 0;
      r02trim(line, length);
    }
    if (!rule.is_record(line)) {
      if (rule.is_radius_line(line)) read_packing_radius(line, m);
      continue;
    }
    rule.read_record(line, place, m);
    if (m.count >= capacity) {
      write_line(console_output_unit, rule.truncated);
      break;
    }
  }
}

// Centre and radius of the model read; no atom stops the program, no packing radius warns.
void finish_reading(int unit, DummyAtomModel& m) {
  if (m.count == 0) fail(no_atoms, "\n", pdb_file_line(unit));
  if (m.packing_radius <= 0) write_line(console_output_unit, no_radius);
  for (int i = 0; i < m.count; ++i) {
    for (int c = 0; c < 3; ++c) m.centre[c] += m.xyz[3 * i + c] / m.count;
  }
  for (int i = 0; i < m.count; ++i) {
    double d2 = 0;
    for (int c = 0; c < 3; ++c) d2 += std::pow(m.xyz[3 * i + c] - m.centre[c], 2);
    m.max_radius = std::max(m.max_radius, std::sqrt(d2));
  }
}

// True when the coordinate prints in F8.3 (its reader takes the field back; a value outside
// would be written as "********").
bool fits_f8_3(double v) { return v > -999.9995 && v < 9999.9995; }

void write_model(int unit, const DummyAtomModel& m) {
  // Every coordinate is checked before the first record, so no cut model is left behind.
  for (int i = 0; i < 3 * m.count; ++i) {
    if (!fits_f8_3(m.xyz[i])) {
      fail(format_text("(a,i0,a)", {" LOADAM ---E- Coordinates of atom ", i / 3 + 1,
                                    " do not fit the model file."}));
    }
  }
  constexpr std::string_view format =
      "('ATOM  ',I5,'  ', A2,'  ASP ', I4, 5X, 3F8.3, 2F6.2        ,                  2I2, 1X, "
      "6I1 )";
  for (int i = 0; i < m.count; ++i) {
    std::vector<FormatValue> values = {i + 1,
                                       phase_names[m.code(i)],
                                       (i + 1) / 10 + 1,
                                       m.xyz[3 * i],
                                       m.xyz[3 * i + 1],
                                       m.xyz[3 * i + 2],
                                       1.0,
                                       20.0,
                                       m.core[i],
                                       m.current[i],
                                       m.allowed[i]};
    for (int c = 0; c < m.allowed[i]; ++c) values.emplace_back(m.phases[i][c]);
    if (write_formatted(unit, format, values) != io_success) fail(write_error);
  }
  if (write_line(unit, "END   ") != io_success ||
      write_line(unit, "     - - - - - - - - - - - - - - - - - - - -") != io_success) {
    fail(write_error);
  }
  outdnum(unit, "DAM packing radius", m.packing_radius);
  // A full disk shows when the buffer goes out.
  if (flush_unit(unit) != io_success) fail(write_error);
}

}  // namespace

int loadam(std::string_view action, int unit, int capacity, DummyAtomModel& model,
           DummyRecordRule rule) {
  const std::string word = case_converted(significant_part(action), 1);
  if (word == "READ") {
    static constexpr RecordRule atoms{is_atom_record, read_atom, is_atom_radius_line, too_many,
                                      true};
    static constexpr RecordRule residues{is_residue_record, read_residue, is_residue_radius_line,
                                         too_many_residues, false};
    read_records(unit, capacity, rule == DummyRecordRule::dummy_residues ? residues : atoms, model);
    finish_reading(unit, model);
  } else if (word == "WRITE") {
    write_model(unit, model);
  } else {
    write_line(console_output_unit, wrong_action);
    return dam_wrong_action;
  }
  return 0;
}

}  // namespace pelmo
