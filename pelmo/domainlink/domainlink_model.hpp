// The model of a multidomain protein: a chain of residues, one point each (its C-alpha), read
// from a start model whose codes mark the residues of rigid domains; the domains (maximal runs
// of domain residues), the linkers and tails of dummy residues between and around them, and
// the constructs (residue ranges) that the curves were measured on.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::domainlink {

// Limits of a model.
inline constexpr int max_residues = 50000;
inline constexpr int max_linked_domains = 10;

// Residue codes of the start model. 1 and 2 act as dummy residues that are never pivots.
inline constexpr int code_dummy = 0;   // a dummy residue, free, a pivot
inline constexpr int code_domain = 3;  // a residue of a domain
inline constexpr int code_fixed = 4;   // never moves (a fixed domain, or a fixed dummy residue)

// Residue types 1..20 (ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP
// TYR VAL) and the averaged type of dummy residues.
inline constexpr int residue_type_count = 20;
inline constexpr int averaged_type = 21;

// The type 1..20 of a three-letter residue name, 0 for any other name.
int residue_type(std::string_view name);
// The three-letter name of a type 1..20.
std::string_view residue_name(int type);

// A run of residues first..last (1-based, inclusive).
struct Run {
  int first = 0, last = 0;
  int count() const { return last - first + 1; }
  bool holds(int i) const { return first <= i && i <= last; }
  bool operator==(const Run&) const = default;
};

// The domains: maximal runs of code-3 residues in chain order. An eleventh domain stops the
// run with " --- WARNING: DetSub: number of subunits exceeds" and the limit.
std::vector<Run> detsub(std::span<const int> codes, int limit = max_linked_domains);
inline constexpr const char* detsub_too_many = " --- WARNING: DetSub: number of subunits exceeds";

// The linkers of a chain of n residues: the N-terminal tail, the runs between domains and the
// C-terminal tail, in chain order. A chain without a domain is one linker.
std::vector<Run> find_linkers(int n, const std::vector<Run>& domains);

// The expected radius of gyration of a linker of n residues: 3.0·n^0.33 Å (0.33 as the single-
// precision constant the penalty was tuned with).
double expected_radius(int n);

// The chain: positions and codes of every residue, with its domain and linker (1-based, 0 for
// none).
struct Chain {
  int n = 0;
  std::vector<double> xyz;  // 3 per residue, Å
  std::vector<int> code, type, domain, linker;
  std::vector<Run> domains, linkers;

  const double* at(int i) const { return &xyz[3 * (i - 1)]; }
  double* at(int i) { return &xyz[3 * (i - 1)]; }
};

// A chain of the positions, codes and types with its domains, linkers and indices filled.
Chain make_chain(std::vector<double> xyz, std::vector<int> codes, std::vector<int> types);

// The parts a curve's construct holds: a whole domain as soon as one of its residues lies in
// first..last, and the dummy residues in that range.
struct Construct {
  int first = 0, last = 0;
  std::vector<char> domain_flag;   // per domain
  std::vector<char> residue_flag;  // per residue: a non-domain residue in the range
};
Construct make_construct(const Chain& chain, int first, int last);

// The mean position of residues first..last.
std::array<double, 3> mean_position(const Chain& chain, const Run& run);

// The residue names of a start model's text, one per record that begins with "ATOM" (the
// characters 18 to 20 of its first 60). More or fewer records than `expected` stop with
// "Corrupted input file"; an unknown name stops with " Unknown residue" and the name.
std::vector<int> residue_types_of(std::span<const std::string> records, int expected);
inline constexpr const char* corrupted_input = "Corrupted input file";
inline constexpr const char* unknown_residue = " Unknown residue";

}  // namespace pelmo::domainlink
