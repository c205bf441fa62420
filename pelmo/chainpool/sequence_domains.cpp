// The sequence and the rigid domains of a chainpool construct. The sequence is read by the
// strict invseq that chainseed shares (an unknown character stops the run), in either case.
#include "sequence_domains.hpp"

#include <algorithm>
#include <filesystem>

#include "sasdata/residues.hpp"  // for invseq, residue_names
#include "sys/dialogue.hpp"      // for asknam
#include "sys/failure.hpp"       // for fail
#include "sys/fixed_text.hpp"    // for trimmed_text, printable_text
#include "sys/format.hpp"        // for read_formatted
#include "sys/line_input.hpp"    // for say_refused_answer
#include "sys/units.hpp"         // for open_unit, read_line, close_unit, say

namespace pelmo::chainpool {
namespace {

// The unit the domain files are read on.
constexpr int domain_unit = 3;

// Refuses a file with one of our own texts and its name.
[[noreturn]] void refuse(const char* text, std::string_view file_name) {
  throw RefusedFile(std::string(text) + printable_text(trimmed_text(file_name)));
}

// Columns a..b (1-based) of a record padded to the atom line's width.
std::string_view columns(std::string_view record, std::size_t a, std::size_t b) {
  return record.substr(a - 1, b - a + 1);
}

// The residue code 1..20 of a three-letter name; 0 when it is none of them.
int residue_code_of(std::string_view name) {
  const auto* at = std::find(std::begin(residue_names), std::end(residue_names), name);
  return at == std::end(residue_names) ? 0 : static_cast<int>(at - std::begin(residue_names)) + 1;
}

// Opens the domain file, asking for another name until one exists.
std::string open_domain_file(std::string_view file_name) {
  std::string name(trimmed_text(file_name));
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  while (open_unit(domain_unit, name, spec) != io_success) {
    do {
      if (!name.empty()) say_refused_answer(no_such_file_text + printable_text(name));
      std::string answer(file_name_width, ' ');
      asknam(domain_question, "pdb", answer);
      name = std::string(trimmed_text(answer));
    } while (name.empty() || !std::filesystem::is_regular_file(name));
  }
  return name;
}

// Reads the ATOM records of the open domain file and its Cα list.
void read_atoms(const std::string& file_name, RigidDomain& domain) {
  std::string line;
  while (read_line(domain_unit, line) == io_success) {
    if (line.compare(0, 4, "ATOM") != 0) continue;
    if (static_cast<int>(domain.atom_lines.size()) == max_domain_atoms) {
      close_unit(domain_unit);
      refuse(too_many_atoms_text, file_name);
    }
    line.resize(atom_line_width, ' ');
    double x[3];
    if (read_formatted(columns(line, 31, 54), "(3F8.3)", {&x[0], &x[1], &x[2]}) != 0) {
      close_unit(domain_unit);
      refuse(bad_coordinate_text, file_name);
    }
    domain.atom_lines.push_back(line);
    domain.atom_xyz.insert(domain.atom_xyz.end(), x, x + 3);
    if (columns(line, 14, 15) != "CA") continue;
    const int code = residue_code_of(columns(line, 18, 20));
    if (code == 0) {
      close_unit(domain_unit);
      fail(unknown_residue_text, domain.ca_codes.size(), ' ',
           printable_text(columns(line, 18, 20)));
    }
    domain.ca_codes.push_back(code);
    domain.ca_xyz.insert(domain.ca_xyz.end(), x, x + 3);
  }
  close_unit(domain_unit);
}

// The first offset p ≥ search_start at which the domain's codes match residues p + 1 .. p + c.
int aligned_offset(const RigidDomain& domain, int search_start, const ChainResidues& residues) {
  const int c = static_cast<int>(domain.ca_codes.size());
  for (int p = std::max(search_start, 0); p + c <= residues.count(); ++p) {
    if (std::equal(domain.ca_codes.begin(), domain.ca_codes.end(), residues.code.begin() + p)) {
      return p;
    }
  }
  fail(alignment_failed_text);
}

}  // namespace

ChainResidues read_sequence(std::string_view file_name) {
  ChainResidues residues;
  invseq(file_name, residues.code, /*fold_case=*/true, max_residues);
  if (residues.code.empty()) refuse(no_residue_text, file_name);
  if (residues.count() > max_residues) refuse(too_many_residues_text, file_name);
  const std::size_t n = residues.code.size();
  residues.state.assign(n, 0);
  residues.domain.assign(n, 0);
  residues.xyz.assign(3 * n, 0.0);
  residues.reference.assign(3 * n, 0.0);
  return residues;
}

RigidDomain read_domain(std::string_view file_name, int d, int search_start,
                        ChainResidues& residues) {
  RigidDomain domain;
  domain.file_name = open_domain_file(file_name);
  read_atoms(domain.file_name, domain);
  const int p = aligned_offset(domain, search_start, residues);
  const int c = static_cast<int>(domain.ca_codes.size());
  domain.start = p + 1;
  domain.end = p + c;
  for (int j = 0; j < c; ++j) {
    residues.state[p + j] = domain_residue_state;
    residues.domain[p + j] = d;
    std::copy_n(&domain.ca_xyz[3 * j], 3, &residues.xyz[3 * (p + j)]);
    std::copy_n(&domain.ca_xyz[3 * j], 3, &residues.reference[3 * (p + j)]);
  }
  return domain;
}

void check_domain_count(int count) {
  if (count < 0 || count > max_domains) fail(bad_domain_count_text, count);
}

}  // namespace pelmo::chainpool
