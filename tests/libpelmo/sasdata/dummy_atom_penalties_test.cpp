// Contact measures kept with the states: after many random state changes, some taken back,
// the kept graphs, centres, looseness and contact counts equal damgra, damcen, damloose and a
// direct count on the same states, to the last bit, and the exact looseness and phase sums of
// a per-atom value equal exact sums taken afresh; with a symmetric neighbour table (kept atom
// by atom) and with a truncated, one-sided one (searched again as damgra does); and for a
// model of one phase, whose graphs of all non-solvent atoms are those of phase 1 until other
// phases are allowed. The mean of a table of terms by contact counts and the centres from
// exact sums of the coordinates equal those summed afresh.
#include "sasdata/dummy_atom_penalties.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "num/exact_sum.hpp"
#include "num/random.hpp"
#include "sasdata/dummy_atom_contacts.hpp"
#include "sasdata/search_volumes.hpp"

namespace pelmo {
namespace {

// A packed ball of four phases and solvent; every fifth atom has the shorter list {0, 2, 3}, so
// that a state index names different phases on different atoms. With one phase every list is
// {0, 1}.
DummyAtomModel ball(double a, double r, bool one_phase) {
  DummyAtomModel m;
  int n = 0;
  std::string symbol = "P1  ";
  std::vector<double> xyz;
  damell(r, n, 20000, xyz, a, a, a, symbol);
  m.resize(n);
  m.xyz = xyz;
  m.packing_radius = r;
  for (int i = 0; i < n; ++i) {
    m.phases[i] = one_phase    ? PhaseList{0, 1, 0, 0, 0}
                  : i % 5 == 0 ? PhaseList{0, 2, 3, 0, 0}
                               : PhaseList{0, 1, 2, 3, 4};
    m.allowed[i] = one_phase ? 2 : i % 5 == 0 ? 3 : 5;
    m.current[i] = 1;
  }
  return m;
}

// The squared distances from the ball's centre, the values whose phase sums are kept.
std::vector<double> squared_radii(const DummyAtomModel& m) {
  std::vector<double> squares(m.count);
  for (int i = 0; i < m.count; ++i) {
    squares[i] = m.xyz[3 * i] * m.xyz[3 * i] + m.xyz[3 * i + 1] * m.xyz[3 * i + 1] +
                 m.xyz[3 * i + 2] * m.xyz[3 * i + 2];
  }
  return squares;
}

// The exact sum of the values, summed afresh.
double fresh_exact_sum(const std::vector<double>& values) {
  const std::optional<ExactSumScale> scale = ExactSumScale::for_values(values, values.size());
  if (!scale) return std::nan("");
  ExactUnits total = 0;
  for (double v : values) total += scale->units(v);
  return scale->value(total);
}

// The running totals after the walk: the exact looseness is the exact sum of damloose's terms
// over its count, close to damloose's own mean; each phase's kept sum of squared radii is the
// exact sum over the atoms that phase has now; one look gives the same values.
void expect_exact_sums(DummyAtomPenalties& kept, const DummyAtomModel& m,
                       const std::vector<double>& terms, int particles) {
  std::vector<double> particle_terms;
  for (int i = 0; i < m.count; ++i) {
    if (m.code(i) != 0) particle_terms.push_back(terms[i]);
  }
  int kept_particles = -1;
  const double exact = kept.exact_looseness(m, kept_particles);
  EXPECT_EQ(kept_particles, particles);
  EXPECT_EQ(exact, fresh_exact_sum(particle_terms) / std::max(particles, 1));
  int unused = 0;
  EXPECT_NEAR(exact, kept.looseness(m, unused), 1e-14);
  ASSERT_TRUE(kept.keeps_value_sums());
  const std::vector<double> squares = squared_radii(m);
  for (int code = 0; code <= 4; ++code) {
    std::vector<double> of_code;
    for (int i = 0; i < m.count; ++i) {
      if (m.code(i) == code) of_code.push_back(squares[i]);
    }
    int atoms = -1;
    const double sum = kept.value_sum(m, code, atoms);
    EXPECT_EQ(atoms, static_cast<int>(of_code.size())) << "code " << code;
    EXPECT_EQ(sum, of_code.empty() ? 0.0 : fresh_exact_sum(of_code)) << "code " << code;
    if (code == 0) continue;
    const DummyAtomPenalties::PhaseMeasures one = kept.phase_measures(m, code);
    double fragmentation = 0.0;
    EXPECT_EQ(one.graphs, kept.graphs(m, code, fragmentation)) << "code " << code;
    EXPECT_EQ(one.fragmentation, fragmentation) << "code " << code;
    EXPECT_EQ(one.looseness, exact) << "code " << code;
    EXPECT_EQ(one.particles, particles) << "code " << code;
    EXPECT_EQ(one.members, atoms) << "code " << code;
    EXPECT_EQ(one.value_sum, sum) << "code " << code;
  }
}

// Terms by the contacts listed, of the same state and of another non-solvent state, as a
// program's looseness tabulates them.
std::vector<double> contact_term_table() {
  constexpr int side = DummyAtomPenalties::contact_term_side;
  std::vector<double> terms(DummyAtomPenalties::contact_term_count, 0.0);
  for (int n = 0; n < side; ++n) {
    for (int same = 0; same <= n; ++same) {
      for (int other = 0; same + other <= n; ++other) {
        terms[(n * side + same) * side + other] =
            std::exp(-0.5 * (same + 3.14159 * other) / (1.0 + 0.1 * n)) - 0.002478752177;
      }
    }
  }
  return terms;
}

// The centres from the exact sums: those of a fresh reset on the same states to the last bit,
// and damcen's to rounding.
void expect_exact_centres(DummyAtomPenalties& kept, const NeighbourTable& table,
                          const DummyAtomModel& m, const std::vector<int>& count,
                          const std::vector<std::array<double, 3>>& centre,
                          const std::vector<double>& radius) {
  std::vector<int> exact_count, fresh_count;
  std::vector<std::array<double, 3>> exact_centre, fresh_centre;
  std::vector<double> exact_radius, fresh_radius;
  kept.exact_centres(m, 4, exact_count, exact_centre, exact_radius);
  ASSERT_TRUE(kept.keeps_centre_sums());
  EXPECT_EQ(exact_count, count);
  double size = 0.0;
  for (double x : m.xyz) size = std::max(size, std::abs(x));
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(exact_centre[p][k], centre[p][k], 1e-14 * size) << "phase " << p + 1;
    }
    EXPECT_NEAR(exact_radius[p], radius[p], 1e-13 * radius[p]) << "phase " << p + 1;
  }
  DummyAtomPenalties fresh;
  fresh.reset(table, m);
  fresh.exact_centres(m, 4, fresh_count, fresh_centre, fresh_radius);
  EXPECT_EQ(exact_count, fresh_count);
  EXPECT_EQ(exact_centre, fresh_centre);
  EXPECT_EQ(exact_radius, fresh_radius);
}

void expect_equal_to_full(DummyAtomPenalties& kept, const NeighbourTable& table,
                          const DummyAtomModel& m, const std::string& where) {
  SCOPED_TRACE(where);
  std::vector<int> labels;
  for (int target : {-1, 1, 2, 3, 4}) {
    double full_fragmentation = 0.0, kept_fragmentation = -1.0;
    const int full = damgra(m.count, table, m, target, labels, full_fragmentation);
    EXPECT_EQ(kept.graphs(m, target, kept_fragmentation), full) << "target " << target;
    EXPECT_EQ(kept_fragmentation, full_fragmentation) << "target " << target;
  }
  std::vector<int> count, kept_count;
  std::vector<std::array<double, 3>> centre, kept_centre;
  std::vector<double> radius, kept_radius;
  damcen(m, 4, count, centre, radius);
  kept.centres(m, 4, kept_count, kept_centre, kept_radius);
  EXPECT_EQ(kept_count, count);
  EXPECT_EQ(kept_centre, centre);
  EXPECT_EQ(kept_radius, radius);
  expect_exact_centres(kept, table, m, count, centre, radius);
  std::vector<double> terms;
  int particles = 0, kept_particles = 0;
  const double loose = damloose(table, m, terms, particles);
  EXPECT_EQ(kept.looseness(m, kept_particles), loose);
  EXPECT_EQ(kept_particles, particles);
  expect_exact_sums(kept, m, terms, particles);
  // The contact counts by state index, as the multiphase looseness reads them, and the mean
  // of the terms they look up, summed exactly.
  const std::vector<double> contact_terms = contact_term_table();
  std::vector<double> particle_terms;
  for (int i = 0; i < m.count; ++i) {
    int same = 0, other = 0;
    for (int k = 0; k < table.count[i]; ++k) {
      const int j = table.list[i][k] - 1;
      if (m.current[j] == m.current[i]) {
        ++same;
      } else if (m.code(j) != 0) {
        ++other;
      }
    }
    int like = 0;
    for (int k = 0; k < table.count[i]; ++k) like += m.code(table.list[i][k] - 1) == m.code(i);
    const ContactCounts& c = kept.contacts(i);
    ASSERT_EQ(c.like, like) << "atom " << i;
    ASSERT_EQ(c.same_state, same) << "atom " << i;
    ASSERT_EQ(c.other_non_solvent, other) << "atom " << i;
    ASSERT_EQ(c.listed, table.count[i]) << "atom " << i;
    constexpr int side = DummyAtomPenalties::contact_term_side;
    if (m.code(i) != 0) particle_terms.push_back(contact_terms[(c.listed * side + same) * side + other]);
  }
  int mean_particles = -1;
  EXPECT_EQ(kept.contact_term_mean(m, mean_particles),
            fresh_exact_sum(particle_terms) / std::max(particles, 1));
  EXPECT_EQ(mean_particles, particles);
}

// Random changes of one to four atoms, a third of them taken back, from a start of all
// solvent (graphs grow, merge and split) and then from a nearly whole phase 1 (holes split it);
// a model of one phase then has two more phases allowed on every third atom, with no reset,
// and goes on from there.
void random_walk(double contact_factor, int changes, bool one_phase = false) {
  DummyAtomModel m = ball(12.0, 1.5, one_phase);
  NeighbourTable table;
  nbrcount(m.count, m.xyz, contact_factor * m.packing_radius, table);
  DummyAtomPenalties kept;
  kept.reset(table, m);
  ASSERT_TRUE(kept.ready(m));
  ASSERT_TRUE(kept.keep_value_sums(m, squared_radii(m)));
  ASSERT_TRUE(kept.keep_contact_terms(contact_term_table()));
  std::int32_t state = -4711;
  start_random_sequence(4711, state);
  auto draw = [&state](int n) { return std::min(static_cast<int>(ran1(state) * n), n - 1); };
  for (int phase = 0; phase < (one_phase ? 3 : 2); ++phase) {
    if (phase == 1) {
      for (int i = 0; i < m.count; ++i) m.current[i] = 2;
      expect_equal_to_full(kept, table, m, "whole phase");
    }
    if (phase == 2) {
      for (int i = 0; i < m.count; i += 3) {
        m.phases[i] = PhaseList{0, 1, 2, 3, 0};
        m.allowed[i] = 4;
      }
      expect_equal_to_full(kept, table, m, "more phases allowed");
    }
    for (int change = 1; change <= changes; ++change) {
      std::vector<std::pair<int, int>> before;
      const int atoms = 1 + draw(4);
      for (int a = 0; a < atoms; ++a) {
        const int i = draw(m.count);
        before.emplace_back(i, m.current[i]);
        // From the nearly whole phase mostly solvent holes, else any state.
        m.current[i] = phase == 1 && draw(3) > 0 ? 2 - draw(2) : 1 + draw(m.allowed[i]);
      }
      double unused = 0.0;
      kept.graphs(m, -1, unused);  // the kept values follow the trial states
      if (draw(3) == 0) {
        for (auto it = before.rbegin(); it != before.rend(); ++it)
          m.current[it->first] = it->second;
      }
      if (change % 200 == 0) {
        expect_equal_to_full(
            kept, table, m, "phase " + std::to_string(phase) + " change " + std::to_string(change));
      }
    }
  }
}

TEST(DummyAtomPenalties, SymmetricTableKeptAtomByAtomEqualsFullRecomputation) {
  // 2.82·r reaches the 12 first neighbours of the packing: every list is whole and two-sided.
  random_walk(2.82, 1200);
}

TEST(DummyAtomPenalties, TruncatedTableSearchedAgainEqualsFullRecomputation) {
  // 4.5·r reaches more than 20 atoms: lists stop at 20 and are one-sided, so damgra's result
  // depends on its search order.
  random_walk(4.5, 400);
}

TEST(DummyAtomPenalties, OnePhaseGraphsServeAllNonSolventAtomsUntilMorePhasesAreAllowed) {
  random_walk(2.82, 1200, true);
  random_walk(4.5, 400, true);
}

}  // namespace
}  // namespace pelmo
