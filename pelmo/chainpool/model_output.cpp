// The model file's records and the per-model lines of the size list and the run log, composed
// through the format layer in the columns the pool's readers take them from.
#include "model_output.hpp"

#include "sasdata/geometry.hpp"  // for eulrot, apply_matrix
#include "sasdata/residues.hpp"  // for residue_names
#include "sys/format.hpp"        // for format_text
#include "sys/units.hpp"         // for open_unit, write_line, close_unit

namespace pelmo::chainpool {
namespace {

// The unit model files are written on.
constexpr int model_unit = 3;
// Columns 31-54 of an atom line (0-based offset and width).
constexpr std::size_t coordinates_offset = 30;
constexpr std::size_t coordinates_width = 24;
// Column 22, the chain letter (0-based).
constexpr std::size_t domain_letter_offset = 21;

// The Cα lines of the flexible residues first..last (1-based) appended to records.
void append_flexible(const ChainResidues& residues, int first, int last,
                     std::vector<std::string>& records) {
  for (int i = first; i <= last; ++i) {
    records.push_back(flexible_ca_record(i, residues.code[i - 1], &residues.xyz[3 * (i - 1)]));
  }
}

}  // namespace

std::string flexible_ca_record(int residue, int code, const double* xyz) {
  return format_text("('ATOM  ',I5,2X,'CA',2X,A3,1X,'A',I4,4X,3F8.3,I2)",
                     {residue, residue_names[code - 1], residue, xyz[0], xyz[1], xyz[2], 0});
}

std::string moved_atom_record(const std::string& line, int domain_number, const double* moved) {
  std::string record = line;
  record.resize(atom_line_width, ' ');
  record[domain_letter_offset] = static_cast<char>('A' + domain_number);
  record.replace(coordinates_offset, coordinates_width,
                 format_text("(3F8.3)", {moved[0], moved[1], moved[2]}));
  return record;
}

std::vector<std::string> model_records(const ChainResidues& residues,
                                       const std::vector<RigidDomain>& domains,
                                       const std::vector<DomainPlacement>& placements) {
  std::vector<std::string> records;
  int previous_end = 0;
  for (std::size_t d = 0; d < domains.size(); ++d) {
    const RigidDomain& domain = domains[d];
    const DomainPlacement& move = placements[d];
    append_flexible(residues, previous_end + 1, domain.start - 1, records);
    // rotvec's matrix, formed once for the domain's atoms.
    Matrix3 turn;
    eulrot(move.alpha, move.beta, move.gamma, turn);
    for (std::size_t a = 0; a < domain.atom_lines.size(); ++a) {
      double moved[3];
      apply_matrix(turn, &domain.atom_xyz[3 * a], moved);
      for (int k = 0; k < 3; ++k) moved[k] += move.shift[k];
      records.push_back(moved_atom_record(domain.atom_lines[a], static_cast<int>(d) + 1, moved));
    }
    previous_end = domain.end;
  }
  append_flexible(residues, previous_end + 1, residues.count(), records);
  return records;
}

bool write_model_file(const std::string& name, const std::vector<std::string>& records) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  // A model cut short (a full disk) never stands under its name: the run stops naming it.
  spec.role = FileRole::result;
  if (open_unit(model_unit, name, spec) != io_success) return false;
  for (const std::string& record : records) write_line(model_unit, record);
  close_unit(model_unit);
  return true;
}

std::string size_list_line(int structure, double rg, double max_size) {
  return format_text("(1X,I5,2X,F6.2,2X,F6.2)", {structure, rg, max_size});
}

std::string seed_line(int structure, std::int32_t seed) {
  return format_text("(3X,I5,5X,I20)", {structure, static_cast<int>(seed)});
}

}  // namespace pelmo::chainpool
