// Residue classes, side-chain centroid distances and side-chain sphere radii of the 20 amino
// acids as loopfill's residue statistics use them (the distances and radii single-precision
// constants), and the PDB-style sequence reader.
#include "residue_table.hpp"

#include <array>
#include <string>

#include "sasdata/residues.hpp"  // for residue_names
#include "sys/failure.hpp"       // for fail
#include "sys/fixed_text.hpp"    // for padded_text, trimmed_text
#include "sys/format.hpp"        // for list_directed_text
#include "sys/units.hpp"         // for open_unit, read_line, close_unit

namespace pelmo::loopfill {
namespace {

struct ResidueKind {
  int residue_class;
  float cb_distance;        // Å
  float side_chain_radius;  // Å
};

// Types 0..20: WAT, then ALA, ARG, ..., VAL.
constexpr std::array<ResidueKind, residue_types> kinds = {{
    {0, 0.0f, 0.0f},    {-1, 1.53f, 1.76f}, {-1, 4.11f, 2.88f}, {-1, 2.45f, 2.35f},
    {-1, 2.47f, 2.23f}, {1, 2.06f, 2.03f},  {-1, 3.07f, 2.57f}, {-1, 3.11f, 2.48f},
    {-1, 0.0f, 0.0f},   {-1, 3.15f, 2.61f}, {1, 2.33f, 2.60f},  {1, 2.61f, 2.60f},
    {-1, 3.44f, 2.67f}, {1, 2.96f, 2.61f},  {1, 3.41f, 2.79f},  {-1, 1.88f, 2.21f},
    {-1, 1.95f, 2.25f}, {-1, 1.97f, 2.38f}, {1, 3.87f, 3.07f},  {0, 3.76f, 2.88f},
    {1, 1.97f, 2.38f}}};

// The unit the PDB-style sequence file is read on (that of invseq1).
constexpr int sequence_unit = 3;
// Only the first 78 characters of a record are read.
constexpr std::size_t record_width = 78;

// The type 1..20 of a three-letter name, 0 when it names none.
int type_of_name(std::string_view name) {
  for (int t = 1; t < residue_types; ++t) {
    if (residue_names[t - 1] == name) return t;
  }
  return 0;
}

}  // namespace

int residue_class(int type) { return kinds[type].residue_class; }

double cb_distance(int type) { return kinds[type].cb_distance; }

double side_chain_radius(int type) { return kinds[type].side_chain_radius; }

std::string_view residue_name(int type) { return type == 0 ? "WAT" : residue_names[type - 1]; }

int read_pdb_sequence(std::string_view file_name, int n, std::vector<int>& types) {
  types.clear();
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(sequence_unit, std::string(trimmed_text(file_name)), spec) != io_success) return 1;
  std::string line;
  while (static_cast<int>(types.size()) < n && read_line(sequence_unit, line) == io_success) {
    if (line.size() > record_width) line.resize(record_width);
    const std::string name = padded_text(line.size() > 17 ? line.substr(17, 3) : "", 3);
    const int type = type_of_name(name);
    if (type == 0) {
      close_unit(sequence_unit);
      fail(list_directed_text({unknown_residue_line, static_cast<int>(types.size()) + 1, name}));
    }
    types.push_back(type);
  }
  close_unit(sequence_unit);
  return static_cast<int>(types.size()) < n ? 1 : 0;
}

}  // namespace pelmo::loopfill
