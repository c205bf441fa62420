// Domains are found by one scan of the codes; linkers are the gaps the domains leave.
#include "domainlink_model.hpp"

#include <cmath>

#include "sasdata/residues.hpp"  // for residue_names
#include "sys/failure.hpp"  // for fail
#include "sys/format.hpp"   // for list_directed_text

namespace pelmo::domainlink {
namespace {

// 0.33 in single precision.
constexpr double radius_exponent = static_cast<double>(0.33f);

}  // namespace

// The match is exact, including case; the table counts from 0 and the types from 1, which leaves 0
// free for an unknown name.
int residue_type(std::string_view name) {
  for (int t = 0; t < residue_type_count; ++t) {
    if (residue_names[t] == name) return t + 1;
  }
  return 0;
}

// The type must lie in 1..20, so a 0 from residue_type has to be dealt with before calling this.
std::string_view residue_name(int type) { return residue_names[type - 1]; }

// Codes 0 3 3 0 3 0 give the runs 2..3 and 5..5. Domains that touch without another code between
// them become one run.
std::vector<Run> detsub(std::span<const int> codes, int limit) {
  std::vector<Run> runs;
  const int n = static_cast<int>(codes.size());
  for (int i = 1; i <= n; ++i) {
    if (codes[i - 1] != code_domain) continue;
    // Testing i == 1 first keeps the look at the preceding code inside the array.
    if (i == 1 || codes[i - 2] != code_domain) {
      // Tested before the run is added, so exactly limit domains pass and the next one stops the
      // program.
      if (static_cast<int>(runs.size()) == limit) {
        fail(list_directed_text({detsub_too_many, limit}));
      }
      runs.push_back({i, i});
    }
    runs.back().last = i;
  }
  return runs;
}

// Relies on domains in chain order without overlap, as detsub returns them. With n = 6 and domains
// 2..3 and 5..5 the linkers are 1..1, 4..4 and 6..6; a domain at either chain end leaves no tail
// there.
std::vector<Run> find_linkers(int n, const std::vector<Run>& domains) {
  std::vector<Run> linkers;
  int next = 1;  // first residue not yet given to a domain or a linker
  for (const Run& d : domains) {
    if (d.first > next) linkers.push_back({next, d.first - 1});
    next = d.last + 1;
  }
  if (next <= n) linkers.push_back({next, n});
  return linkers;
}

double expected_radius(int n) { return 3.0 * std::pow(static_cast<double>(n), radius_exponent); }

// The length comes from the codes alone, so xyz must hold three values for each of them. Domains
// are found first because the linkers are their gaps; each residue then has one nonzero index, in
// domain or in linker. Codes 0 3 3 0 3 0 give domain 0 1 1 0 2 0 and linker 1 0 0 2 0 3.
Chain make_chain(std::vector<double> xyz, std::vector<int> codes, std::vector<int> types) {
  Chain chain;
  chain.n = static_cast<int>(codes.size());
  chain.xyz = std::move(xyz);
  chain.code = std::move(codes);
  chain.type = std::move(types);
  chain.domains = detsub(chain.code);
  chain.linkers = find_linkers(chain.n, chain.domains);
  chain.domain.assign(chain.n, 0);
  chain.linker.assign(chain.n, 0);
  for (std::size_t d = 0; d < chain.domains.size(); ++d) {
    for (int i = chain.domains[d].first; i <= chain.domains[d].last; ++i) {
      chain.domain[i - 1] = static_cast<int>(d + 1);
    }
  }
  for (std::size_t l = 0; l < chain.linkers.size(); ++l) {
    for (int i = chain.linkers[l].first; i <= chain.linkers[l].last; ++i) {
      chain.linker[i - 1] = static_cast<int>(l + 1);
    }
  }
  return chain;
}

// The range must lie within 1..n. Domain residues set only their domain's flag, so no residue is
// held twice.
Construct make_construct(const Chain& chain, int first, int last) {
  Construct c;
  c.first = first;
  c.last = last;
  c.domain_flag.assign(chain.domains.size(), 0);
  c.residue_flag.assign(chain.n, 0);
  for (int i = first; i <= last; ++i) {
    if (chain.code[i - 1] == code_domain) {
      c.domain_flag[chain.domain[i - 1] - 1] = 1;
    } else {
      c.residue_flag[i - 1] = 1;
    }
  }
  return c;
}

// An empty run would divide by zero.
std::array<double, 3> mean_position(const Chain& chain, const Run& run) {
  std::array<double, 3> c{};
  for (int i = run.first; i <= run.last; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += chain.at(i)[k];
  }
  for (double& v : c) v /= run.count();
  return c;
}

std::vector<int> residue_types_of(std::span<const std::string> records, int expected) {
  std::vector<int> types;
  for (const std::string& line : records) {
    const std::string_view record = std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 60));
    if (record.substr(0, std::min<std::size_t>(4, record.size())) != "ATOM") continue;
    // Tested before the name is read, so a surplus record stops as corrupted input even if its
    // name is unknown.
    if (static_cast<int>(types.size()) == expected) fail(corrupted_input);
    // The start is clamped because substr throws beyond the end; a record too short for a full
    // name then stops as an unknown residue.
    const std::string name = record.size() >= 20 ? std::string(record.substr(17, 3))
                                                  : std::string(record.substr(std::min<std::size_t>(17, record.size())));
    const int t = residue_type(name);
    if (t == 0) fail(unknown_residue, " ", name);
    types.push_back(t);
  }
  if (static_cast<int>(types.size()) != expected) fail(corrupted_input);
  return types;
}

}  // namespace pelmo::domainlink
