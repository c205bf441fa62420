// The averaging of aligned models into an occupancy map and the map file "modelavg.pdb".
#include "map_average.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "map_reader.hpp"                  // for Bead, bead_record
#include "neighbour_table.hpp"             // for neighbour_table
#include "program_frame.hpp"               // for write_framed_banner
#include "num/sorting.hpp"                 // for indexx
#include "sasdata/dummy_atom_contacts.hpp"  // for damgra
#include "sasdata/dummy_atom_model.hpp"     // for DummyAtomModel
#include "sys/captions.hpp"                // for outinum, outdnum
#include "sys/clock.hpp"                   // for fdate
#include "sys/dialogue.hpp"                // for askyon, askinum, askdnum
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for format_text, write_list_directed
#include "sys/number_text.hpp"             // for r02c2r1
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/units.hpp"                   // for write_line, open_unit

namespace pelmo::mapavg {
namespace {

// Turns a list of aligned models into one occupancy map on a bead lattice. mapaverage runs the
// whole path: it reads the list and the atoms, derives a packing radius from their bounding box,
// builds the lattice, lets occupancy_of spread the atoms over the knots, clears the knots outside
// the largest connected piece and writes the map in falling order of occupancy. Knot coordinates,
// occupancies and hit counts are parallel arrays with one index, so knots are zeroed rather than
// removed. Interactive mode lets the user change the defaults, which batch mode takes as they are.
constexpr int screen = console_output_unit;
constexpr int map_unit = 32;
const std::string missing_file = " --E- Fatal error: nonexistent file ";
const std::string rule = "   - - - - - - - - - - - - - - - - - - - - -";

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string field(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// first counts from 1. Padding to 80 keeps substr in range on short lines, so missing columns read
// as blanks; text past column 80 is dropped.
std::string columns(const std::string& line, std::size_t first, std::size_t count) {
  return field(line, 80).substr(first - 1, count);
}

bool readable(const std::string& name) {
  std::error_code error;
  // The error_code overload returns false instead of throwing. Callers test this besides the
  // stream, because on some platforms a directory can be opened as a file.
  return std::filesystem::is_regular_file(name, error);
}

// A value of columns of a line, when they convert.
std::optional<double> number_in(const std::string& line, std::size_t first, std::size_t count) {
  int status = 0;
  const double value = r02c2r1(columns(line, first, count), status);
  if (status != 0) return std::nullopt;
  return value;
}

void write_box_lines(int unit, const Box& b) {
  write_list_directed(unit, {" Xmin = ", b.xmin, "     Xmax = ", b.xmax});
  write_list_directed(unit, {" Ymin = ", b.ymin, "     Ymax = ", b.ymax});
  write_list_directed(unit, {" Zmin = ", b.zmin, "     Zmax = ", b.zmax});
}

struct Lattice {
  Box box;  // widened
  double r = 0;
  std::vector<double> xyz;
};

// Widens the box by r and builds the lattice, until it succeeds (interactive mode asks the
// bead count and radius again); batch mode stops at the first failure.
Lattice build_lattice(Box box, double r, double volume, bool interactive, int capacity) {
  for (;;) {
    box = {box.xmin - r, box.xmax + r, box.ymin - r, box.ymax + r, box.zmin - r, box.zmax + r};
    // The lattice is centred on the origin, so the half-size must reach the box face farthest from
    // it: a longest side from −10 to 30 with r = 2 widens to −12..32 and needs 32 + 2 = 34.
    double half = std::max({std::abs(box.xmin), std::abs(box.xmax), std::abs(box.ymin),
                            std::abs(box.ymax), std::abs(box.zmin), std::abs(box.zmax)}) + r;
    Lattice lattice{box, r, {}};
    int n = 0, status = 0;
    damprlpd(half, r, n, capacity, lattice.xyz, box, status);
    if (status == 0) {
      outinum(screen, "Number of knots in the grid", n);
      return lattice;
    }
    write_line(screen, " Too many atoms");
    if (!interactive) fail("");  // the same radius would fail again
    int beads = 5000;
    askinum("Desired # of dummy atoms", beads);
    r = packing_radius(volume, beads);
    askdnum("DAM packing radius ", r);
  }
}

void write_map(const AverageSettings& settings, const std::vector<std::string>& names,
               const ModelAtoms& atoms, const Lattice& lattice, const Occupancy& occupancy,
               const std::vector<int>& order, bool discard_empty) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  if (open_unit(map_unit, settings.map_file, spec) != 0) fail(" --E- Cannot write ", settings.map_file);
  std::string date(24, ' ');
  fdate(date);
  write_line(map_unit, "  ---  Created by MODELAVG    " + date + " ---");
  outinum(map_unit, "Number of files averaged ", static_cast<int>(names.size()));
  write_line(map_unit, "       ---   List of file names averaged  --- ");
  for (const std::string& name : names) write_line(map_unit, field(name, 50));
  outinum(map_unit, "Total number of atoms read", static_cast<int>(atoms.xyz.size() / 3));
  if (atoms.excluded_count > 0)
    outdnum(map_unit, "Average excluded volume", atoms.excluded_sum / atoms.excluded_count);
  write_line(map_unit, rule);
  write_line(map_unit, "                       Overall gabarites  ");
  write_box_lines(map_unit, lattice.box);
  outdnum(map_unit, "DAM packing radius", lattice.r);
  outinum(map_unit, "Number of knots in the grid", static_cast<int>(lattice.xyz.size() / 3));
  // r·√2 is also the limit past which occupancy_of lists an atom as remote.
  outdnum(map_unit, "Offset to the nearest knot", lattice.r * std::sqrt(2.0));
  int written = 0;
  for (int k : order) {
    const auto i = static_cast<std::size_t>(k);
    const double value = occupancy.occupancy[i];
    // Ending here rather than skipping relies on order running from the highest occupancy down:
    // overlaps are not negative, so after the first zero only zeros follow.
    if (discard_empty && value == 0) break;
    ++written;
    Bead bead;
    bead.xyz = {lattice.xyz[3 * i], lattice.xyz[3 * i + 1], lattice.xyz[3 * i + 2]};
    bead.occupancy = std::min(value, 999.0);
    bead.temperature = 20.0;
    bead.contact = std::min(occupancy.hits[i], 99);
    bead.phase = 2;
    bead.flag_count = 2;
    bead.flags = {0, 1, 0, 0, 0};
    write_line(map_unit, bead_record(written, bead));
  }
  outinum(screen, "Number of atoms written", written);
  outinum(map_unit, "Number of atoms written", written);
  close_unit(map_unit);
}

}  // namespace

// name_field only sets the width of the name in the error text. The list ends at its first blank
// line or after most_list_models names, so names below a blank line are not read.
std::vector<std::string> read_list_names(const std::string& list_file, std::size_t name_field) {
  std::ifstream list(list_file);
  if (!list || !readable(list_file)) fail(missing_file, field(list_file, name_field));
  note_run_input(list_file);
  std::vector<std::string> names;
  std::string line;
  while (names.size() < most_list_models && std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string name = trimmed(line.substr(0, std::min(line.size(), list_name_columns)));
    if (name.empty()) break;
    names.push_back(name);
  }
  return names;
}

ModelAtoms read_model_atoms(const std::vector<std::string>& names, bool ca_only,
                            std::size_t capacity, FullTable full_table,
                            const std::function<std::string(const std::string&)>& model_file) {
  ModelAtoms atoms;
  bool table_full = false;
  for (const std::string& name : names) {
    // With end_list no further model is opened. Otherwise later files are still read for their
    // excluded volumes, though they add no atoms.
    if (table_full && full_table == FullTable::end_list) break;
    const std::string path = model_file ? model_file(name) : name;
    std::ifstream model(path);
    if (!model || !readable(path)) fail(missing_file, field(name, 50));
    note_run_input(path);
    write_line(screen, " Reading file  " + name);
    // Kept per file: once set, it skips the file's remaining atoms without repeating the warning,
    // while excluded-volume lines still count.
    bool full = false;
    std::string line;
    while (std::getline(model, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::optional<double> excluded;
      if (columns(line, 1, 15) == " Total excluded") excluded = number_in(line, 60, 10);
      if (columns(line, 1, 26) == "REMARK 265  Total excluded") excluded = number_in(line, 45, 10);
      if (excluded) {
        outdnum(screen, "Excluded volume read", *excluded);
        atoms.excluded_sum += *excluded;
        ++atoms.excluded_count;
        continue;
      }
      const bool atom = columns(line, 1, 4) == "ATOM" || columns(line, 1, 6) == "HETATM";
      // In PDB records an alpha carbon has its CA in columns 14–15, while calcium starts in column
      // 13, so it reads as "A " here and is left out.
      if (!atom || full || (ca_only && columns(line, 14, 2) != "CA")) continue;
      const std::optional<double> x = number_in(line, 31, 8), y = number_in(line, 39, 8),
                                  z = number_in(line, 47, 8);
      if (!x || !y || !z) continue;
      // The capacity covers all models together. The check comes before the insert, so exactly
      // capacity atoms fit and the warning appears only with the next one.
      if (atoms.xyz.size() / 3 >= capacity) {
        write_line(screen, " Warning: total # atoms exceeds maximum");
        full = table_full = true;
        continue;
      }
      atoms.xyz.insert(atoms.xyz.end(), {*x, *y, *z});
    }
    // This is the running total over the files so far, not the share of this file.
    outinum(screen, "Number of atoms read in", static_cast<int>(atoms.xyz.size() / 3));
  }
  return atoms;
}

Box box_of(const std::vector<double>& xyz) {
  // xyz must hold at least one atom, since the first one seeds all six limits; mapaverage stops on
  // an empty table before calling this.
  Box b{xyz[0], xyz[0], xyz[1], xyz[1], xyz[2], xyz[2]};
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    b.xmin = std::min(b.xmin, xyz[i]);
    b.xmax = std::max(b.xmax, xyz[i]);
    b.ymin = std::min(b.ymin, xyz[i + 1]);
    b.ymax = std::max(b.ymax, xyz[i + 1]);
    b.zmin = std::min(b.zmin, xyz[i + 2]);
    b.zmax = std::max(b.zmax, xyz[i + 2]);
  }
  return b;
}

double packing_radius(double box_volume, int beads) {
  // 2.22 = 3 × 0.74: N beads of radius c fill 0.74 of the box. The exponent is the single-
  // precision 1/3 the radius was always computed with.
  const double third = static_cast<double>(1.0f / 3.0f);
  const double c = std::pow(2.22 * box_volume / (4 * std::numbers::pi * beads), third);
  // Rounds to the nearest quarter: a volume of 1,000,000 and 5000 beads give c ≈ 3.28, then
  // trunc(13.13 + 0.5) / 4 = 3.25. A c below 0.125 becomes 0, as for atoms all in one plane of
  // constant z, and damprlpd refuses that radius.
  return std::trunc(4 * c + 0.5) * 0.25;
}

void keep_largest_component(const std::vector<double>& knot_xyz, double r,
                            std::vector<double>& occupancy) {
  const int n = static_cast<int>(occupancy.size());
  // 2.53·r lies between the contact distance 2r and the next lattice distance 2√2·r ≈ 2.83r, so
  // only touching knots count as connected.
  const NeighbourTable table = neighbour_table(knot_xyz, occupancy.size(), 2.53 * r);
  DummyAtomModel model;
  model.resize(n);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    model.phases[k] = {0, 1, 0, 0, 0};
    model.allowed[k] = 2;
    // Phase 2 marks a knot with some occupancy, phase 1 an empty one.
    model.current[k] = occupancy[k] > 0 ? 2 : 1;
  }
  std::vector<int> label;
  double fragmentation = 0;
  const int components = damgra(n, table, model, 1, label, fragmentation);
  if (components == 1) return;
  std::vector<int> size(static_cast<std::size_t>(components) + 1, 0);
  for (int l : label) ++size[static_cast<std::size_t>(l)];
  // Label 0 has a slot in size but cannot win, as the search starts at 1. The strict comparison
  // keeps the lower label on a tie: of pieces with 40, 55 and 55 knots, the second stays.
  std::size_t largest = 1;
  for (std::size_t c = 2; c < size.size(); ++c)
    if (size[c] > size[largest]) largest = c;
  for (std::size_t k = 0; k < occupancy.size(); ++k)
    if (static_cast<std::size_t>(label[k]) != largest) occupancy[k] = 0;
}

// Nothing is asked with these settings, so a lattice of more than 150000 knots ends the run, while
// a full atom table only closes the list early and the atoms read so far are averaged.
AverageSettings cluster_average_settings(const std::string& list_file, const std::string& map_file) {
  AverageSettings settings;
  settings.list_file = list_file;
  settings.map_file = map_file;
  settings.interactive = false;
  settings.atom_capacity = 150000;
  settings.knot_capacity = 150000;
  settings.full_table = FullTable::end_list;
  settings.list_name_field = 78;
  return settings;
}

void write_average_banner() {
  static const std::vector<std::string> texts = {
      "Computes a probability map from aligned models",
      "Command line switches:",
      "/h for help",
      "/b for batch mode (input from modelalign.log)",
      "/a [<Symmetry>] for automated mode (runs all)",
      "Version              ---  V. 3.2",
      "Last revised         ---  25/07/2007 18:45",
  };
  write_framed_banner(texts);
}

void mapaverage(const AverageSettings& settings) {
  const std::vector<std::string> names =
      read_list_names(settings.list_file, settings.list_name_field);
  // The initial values here and below double as the batch answers: CA atoms only, 5000 beads, the
  // computed radius, zero occupancies dropped.
  char ca_only = 'Y';
  if (settings.interactive) askyon("Read CA atoms only", "Y", ca_only);
  const ModelAtoms atoms =
      read_model_atoms(names, ca_only == 'Y', settings.atom_capacity, settings.full_table,
                       settings.model_file);
  write_line(screen, rule);
  outinum(screen, "Total number of structures", static_cast<int>(names.size()));
  outinum(screen, "Total number of atoms", static_cast<int>(atoms.xyz.size() / 3));
  if (atoms.excluded_count > 0)
    outdnum(screen, "Average excluded volume", atoms.excluded_sum / atoms.excluded_count);
  if (atoms.xyz.empty()) fail(" --E- No atoms to average");
  const Box box = box_of(atoms.xyz);
  write_line(screen, "                  Overall gabarites  ");
  write_box_lines(screen, box);
  // Taken before build_lattice widens the box, so the radius follows the extent of the atoms
  // themselves.
  const double volume = (box.xmax - box.xmin) * (box.ymax - box.ymin) * (box.zmax - box.zmin);
  int beads = 5000;
  if (settings.interactive) askinum("Desired # of dummy atoms", beads);
  double r = packing_radius(volume, beads);
  if (settings.interactive) askdnum("DAM packing radius ", r);
  const Lattice lattice =
      build_lattice(box, r, volume, settings.interactive, settings.knot_capacity);
  // From here on lattice.r counts, not r, because a retry in build_lattice may have changed the
  // radius.
  Occupancy occupancy = occupancy_of(atoms.xyz, lattice.xyz, lattice.r);
  for (const auto& [atom, distance] : occupancy.remote)
    write_list_directed(screen, {atom, distance});
  outinum(screen, "Number of remote atoms", static_cast<int>(occupancy.remote.size()));
  char discard = 'Y';
  if (settings.interactive) askyon("Discard zero occupancies", "Y", discard);
  // Must come before the sort, so that cleared knots sink to the end, where write_map can stop.
  // Their hit counts are left as they were.
  keep_largest_component(lattice.xyz, lattice.r, occupancy.occupancy);
  // indexx sorts in ascending order, so the negated values put the highest occupancy first.
  std::vector<double> negated(occupancy.occupancy.size());
  for (std::size_t k = 0; k < negated.size(); ++k) negated[k] = -occupancy.occupancy[k];
  std::vector<int> order(negated.size());
  indexx(negated, order);
  write_map(settings, names, atoms, lattice, occupancy, order, discard == 'Y');
}

}  // namespace pelmo::mapavg
