// The rigid-body conditions reader (.cnd) on arbitrary bytes, in rigidfit's form or in
// domainlink's (60 characters, no DRNG), the first byte choosing. A file read holds at most 20
// conditions, each with one to ten pairs (one for a range) whose bodies and CA ordinals lie
// within the bodies, so that the closest pairs and the penalty can be taken at once.
#include <cmath>

#include "contact_conditions.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
namespace rf = pelmo::rigidfit;

// Three bodies of unequal CA counts, their atoms along a helix so that distances differ.
const rf::Bodies& three_bodies() {
  static const rf::Bodies bodies = [] {
    rf::Bodies b;
    b.count = 3;
    b.ca_count = {12, 5, 30};
    b.subunit = {1, 2, 3};
    b.xyz.assign(3 * static_cast<std::size_t>(body_slot_atoms) * b.count, 0.0);
    for (int body = 1; body <= b.count; ++body) {
      double* slot = b.slot(body);
      for (int a = 0; a < b.ca_count[body - 1]; ++a) {
        slot[3 * a] = 2.3 * std::cos(a + body);
        slot[3 * a + 1] = 2.3 * std::sin(a + body);
        slot[3 * a + 2] = 1.5 * a + 10.0 * body;
      }
    }
    return b;
  }();
  return bodies;
}

void check_pair(const rf::ConditionPair& p, const std::vector<int>& ca_count) {
  const int bodies = static_cast<int>(ca_count.size());
  PELMO_FUZZ_CHECK(p.body1 >= 1 && p.body1 <= bodies && p.body2 >= 1 && p.body2 <= bodies);
  PELMO_FUZZ_CHECK(p.first1 >= 1 && p.first1 <= p.last1 && p.last1 <= ca_count[p.body1 - 1]);
  PELMO_FUZZ_CHECK(p.first2 >= 1 && p.first2 <= p.last2 && p.last2 <= ca_count[p.body2 - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const bool link_form = data[0] % 2 == 1;
  const rf::ConditionsForm form = link_form ? rf::ConditionsForm{60, false} : rf::ConditionsForm{};
  const std::string path = write_scratch("conditions.cnd", as_text(data + 1, size - 1));
  OpenSpec existing;
  existing.status = FileStatus::existing;
  PELMO_FUZZ_CHECK(open_unit(rf::conditions_unit, path, existing) == io_success);
  const rf::Bodies& bodies = three_bodies();
  std::optional<std::vector<rf::ContactCondition>> conditions =
      rf::read_conditions(rf::conditions_unit, bodies.ca_count, form);
  close_unit(rf::conditions_unit);
  if (!conditions) return 0;
  PELMO_FUZZ_CHECK(conditions->size() <= static_cast<std::size_t>(rf::max_conditions));
  for (const rf::ContactCondition& c : *conditions) {
    PELMO_FUZZ_CHECK(!c.pairs.empty());
    PELMO_FUZZ_CHECK(c.pairs.size() <= (c.kind == rf::ConditionKind::range
                                            ? 1u
                                            : static_cast<std::size_t>(rf::max_condition_pairs)));
    PELMO_FUZZ_CHECK(!link_form || c.kind == rf::ConditionKind::distance);
    for (const rf::ConditionPair& p : c.pairs) check_pair(p, bodies.ca_count);
  }
  (void)rf::conditions_value(*conditions, bodies);
  return 0;
}
