// What chainpool writes for each model: the model as a PDB file (Cα lines of the flexible
// residues, the domains' own atom lines moved by their placements), and the fixed-column lines
// of the size list and of the run log that follow its curve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model_building.hpp"    // for DomainPlacement
#include "sequence_domains.hpp"  // for ChainResidues, RigidDomain

namespace pelmo::chainpool {

// The Cα line of a flexible residue (1-based): serial and residue number i, "CA", its residue
// name, "A" in column 22, x, y, z in F8.3 and the state 0 in columns 55-56.
std::string flexible_ca_record(int residue, int code, const double* xyz);
// A domain's input line (80 columns) with column 22 the domain letter ("B" for domain 1) and
// columns 31-54 the moved coordinates in F8.3.
std::string moved_atom_record(const std::string& line, int domain_number, const double* moved);
// The records of one model in file order: flexible residues up to each domain, the domain's atom
// lines moved by its placement, and the C-terminal residues. The empty pseudo-domain of a
// construct without domains writes nothing.
std::vector<std::string> model_records(const ChainResidues& residues,
                                       const std::vector<RigidDomain>& domains,
                                       const std::vector<DomainPlacement>& placements);

// Writes the records as the model file (created or emptied) on unit 3; false when it cannot
// be opened. A failed write stops the run naming the file.
bool write_model_file(const std::string& name, const std::vector<std::string>& records);

// The size-list line: the structure number in columns 2-6, Rg in 9-14 and the maximum size in
// 17-22 (Å, two decimals each).
std::string size_list_line(int structure, double rg, double max_size);
// The run log's seed line: the structure number in columns 4-8 and its seed in 14-33.
std::string seed_line(int structure, std::int32_t seed);

}  // namespace pelmo::chainpool
