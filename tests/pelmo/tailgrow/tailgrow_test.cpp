// tailgrow's own parts: the spring slots of a chain with no, one or two contacts, the update
// against the full value, the moves along the chain, the contact questions and their guards,
// the weights after ten temperature steps, and the incremental state after annealed moves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "num/random.hpp"  // for start_random_sequence
#include "program_run_directory.hpp"
#include "reconstruction_runs.hpp"
#include "tailgrow.hpp"

namespace pelmo::tailgrow {
namespace {

using pelmo::testing::ExpertAnswers;
using RunState = reconstruction::Run;
using reconstruction::ChangedDistance;
using reconstruction::pair_slot;

// The distance table of points (3 per point).
std::vector<double> table_of(const std::vector<double>& xyz) {
  const int n = static_cast<int>(xyz.size() / 3);
  std::vector<double> d(pair_slot(n, 0));
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      double s = 0;
      for (int c = 0; c < 3; ++c) s += std::pow(xyz[3 * i + c] - xyz[3 * j + c], 2);
      d[pair_slot(i, j)] = std::sqrt(s);
    }
  }
  return d;
}

// Known residues 1..4 on a line, a chain of 4 (residues 5..8) with links of 4.3 Å.
std::vector<double> test_unit() {
  std::vector<double> xyz;
  for (int i = 0; i < 4; ++i) xyz.insert(xyz.end(), {3.8 * i, 0.0, 0.0});
  for (int i = 0; i < 4; ++i) xyz.insert(xyz.end(), {3.8 * 3, 4.3 * (i + 1), 0.0});
  return xyz;
}

TEST(TailgrowSprings, SlotCounts) {
  const std::vector<double> d = table_of(test_unit());
  struct Case {
    int c1, c2, slots;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 3, "no contact: n − 1 links"},
      {4, 0, 4, "one contact: n links"},
      {4, 2, 5, "two contacts: n + 1 links"},
  };
  for (const Case& c : cases) {
    std::vector<double> slots;
    const double p = springpen(8, 4, c.c1, c.c2, d, slots, 2.0);
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](double v) { return v > 0; }), c.slots)
        << c.why;
    double sum = 0;
    for (double v : slots) sum += v;
    EXPECT_NEAR(p, sum / (4 * 2.0), 1e-15) << c.why;
  }
  // A perfectly spaced chain.
  std::vector<double> xyz = test_unit();
  for (int i = 0; i < 4; ++i) xyz[3 * (4 + i) + 1] = 3.8 * (i + 1);
  std::vector<double> slots;
  EXPECT_NEAR(springpen(8, 4, 4, 0, table_of(xyz), slots, 2.0), 0.0, 1e-24);
}

TEST(TailgrowSprings, UpdateEqualsFull) {
  std::vector<double> xyz = test_unit();
  std::vector<double> d = table_of(xyz);
  std::vector<double> slots;
  double p = springpen(8, 4, 4, 2, d, slots, 3.0);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int move = 0; move < 300; ++move) {
    const int moved = move % 8;  // known residues too: their pairs with non-contacts never count
    for (int c = 0; c < 3; ++c) xyz[3 * moved + c] += u(random);
    const std::vector<double> after = table_of(xyz);
    std::vector<ChangedDistance> changed;
    for (int other = 0; other < 8; ++other) {
      if (other != moved) {
        const std::size_t index = pair_slot(std::max(moved, other), std::min(moved, other));
        changed.push_back({index, after[index]});
      }
    }
    p = springupd(8, 4, 4, 2, p, slots, changed, 3.0);
    std::vector<double> full_slots;
    const double full = springpen(8, 4, 4, 2, after, full_slots, 3.0);
    ASSERT_NEAR(p, full, 1e-12 * std::max(1.0, full)) << move;
    ASSERT_EQ(slots.size(), full_slots.size());
    for (std::size_t k = 0; k < slots.size(); ++k) ASSERT_NEAR(slots[k], full_slots[k], 1e-12);
  }
  EXPECT_NEAR(spring_scale(8, true, 50.0), 16 * std::pow(8.0f, 0.667f), 1e-6);
  EXPECT_DOUBLE_EQ(spring_scale(8, false, 50.0), 625.0);
}

// A unit of 3 known residues and a chain of 3 (residues 4..6), the chain tied to residue 3
// and, when asked, to residue 1.
std::unique_ptr<RunState> short_chain(int c2, double search_radius) {
  auto run = std::make_unique<RunState>();
  run->residues = 6;
  run->nsym = 1;
  run->nloop = 3;
  run->contact1 = 3;
  run->contact2 = c2;
  run->moves = chain_directions();
  run->flags.resize(6);
  for (int i = 0; i < 6; ++i) {
    run->xyz.insert(run->xyz.end(), {3.8 * i, 0.0, 0.0});
    run->flags.core[i] = i < 3 ? 1 : 0;
  }
  run->rsv = search_radius;
  run->schedule.moved = 2;
  start_random_sequence(134507, run->random_state);
  return run;
}

// With k = 2 and a chain of 3 only the first and the last residue move together, each 3.8 Å
// from its contact or its neighbour in the chain; no place inside the sphere ends the draws.
TEST(TailgrowMoves, AlongTheChain) {
  for (int c2 : {0, 1}) {
    auto run = short_chain(c2, 40.0);
    reconstruction::Trial t;
    int on_second_contact = 0;
    for (int trial = 0; trial < 300; ++trial) {
      ASSERT_TRUE(loopmove(*run, t));
      ASSERT_EQ(t.moved.size(), 2u);
      EXPECT_EQ(std::min(t.moved[0], t.moved[1]), 3);
      EXPECT_EQ(std::max(t.moved[0], t.moved[1]), 5);
      for (int q = 0; q < 2; ++q) {
        const double* x = &t.xyz[3 * q];
        const std::vector<int> anchors =
            t.moved[q] == 3 ? std::vector<int>{2, 4} : std::vector<int>{4, c2 == 1 ? 0 : 4};
        bool linked = false;
        for (int a : anchors) {
          double d2 = 0;
          for (int c = 0; c < 3; ++c) d2 += std::pow(x[c] - run->xyz[3 * a + c], 2);
          const bool here = std::abs(std::sqrt(d2) - 3.8) < 1e-9;
          linked |= here;
          if (here && a == 0) ++on_second_contact;
        }
        EXPECT_TRUE(linked) << "residue " << t.moved[q] + 1;
      }
    }
    if (c2 == 0) {
      EXPECT_EQ(on_second_contact, 0);
    } else {
      EXPECT_GT(on_second_contact, 0) << "the last residue hangs on the second contact too";
    }
  }
  auto far = short_chain(0, 1.0);
  reconstruction::Trial t;
  EXPECT_FALSE(loopmove(*far, t));
}

// A chain of one residue hangs on its contacts: the first, or the second for a draw above 0.5.
TEST(TailgrowMoves, OneResidueChain) {
  auto run = short_chain(1, 40.0);
  run->residues = 4;
  run->nloop = 1;
  run->schedule.moved = 1;
  reconstruction::Trial t;
  int on_first = 0, on_second = 0;
  for (int trial = 0; trial < 200; ++trial) {
    ASSERT_TRUE(loopmove(*run, t));
    ASSERT_EQ(t.moved, (std::vector<int>{3}));
    auto at = [&](int a) {
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += std::pow(t.xyz[c] - run->xyz[3 * a + c], 2);
      return std::abs(std::sqrt(d2) - 3.8) < 1e-9;
    };
    on_first += at(2);
    on_second += at(0);
  }
  EXPECT_GT(on_first, 0);
  EXPECT_GT(on_second, 0);
  EXPECT_EQ(on_first + on_second, 200);
}

class TailgrowRun : public pelmo::testing::ReconstructionRunDirectory {
 protected:
  std::unique_ptr<RunState> anneal(ExpertAnswers a, int iterations, int steps) {
    a[28] = "0.01";
    a[31] = std::to_string(iterations);
    a[32] = std::to_string(iterations);
    a[33] = "0";
    a[34] = std::to_string(steps);
    auto r = pelmo::testing::run_in_process(tailgrow_program(), a.text());
    status_ = r.status;
    screen_ = r.screen;
    return std::move(r.run);
  }
  int status_ = -1;
  std::string screen_;
};

// After ten steps at factor 0.9: wSpr = 0.01/0.9^5, wPer = 0.1·0.9^20.
TEST_F(TailgrowRun, WeightsAfterTenSteps) {
  ExpertAnswers a;
  a[11] = "6";
  a.contacts = {"40", "0"};
  auto run = anneal(a, 5, 10);
  ASSERT_EQ(status_, 0) << screen_;
  EXPECT_NEAR(run->weights.loc, 0.0169, 5e-5);
  EXPECT_NEAR(run->weights.loc, 0.01 / std::pow(0.9, 5), 1e-12);
  EXPECT_NEAR(run->weights.per, 0.0122, 5e-5);
  EXPECT_NEAR(run->weights.per, 0.1 * std::pow(0.9, 20), 1e-12);
  EXPECT_NE(screen_.find(" Spr : "), std::string::npos) << screen_;
  EXPECT_NE(pelmo::testing::text_of_file("run.log").find(" Residues #    40 ,     0  are contacted the loop"),
            std::string::npos);
}

// Random moves along the chain (two at a time), accepted and rejected: the spring value and
// the chain state equal their full computation; every moved residue sits 3.8 Å from an anchor.
TEST_F(TailgrowRun, IncrementalEqualsFullAfterRandomMoves) {
  for (const char* symmetry : {"P1", "P3"}) {
    SCOPED_TRACE(symmetry);
    ExpertAnswers a;
    a[10] = symmetry;
    a[11] = "7";
    a[30] = "2";
    a.contacts = {"", ""};  // c1 = Na, c2 = 0 (Na is the last known residue)
    auto run = anneal(a, 500, 1);
    ASSERT_EQ(status_, 0) << screen_;
    RunState& r = *run;
    std::vector<double> slots;
    const int unit = r.residues / r.nsym;
    const double full = springpen(unit, r.nloop, r.contact1, r.contact2, r.distances, slots,
                                  r.spring_scale);
    EXPECT_NEAR(r.loc, full, 1e-12 * std::max(1.0, full));
    ChainState chain;
    reconstruction::histpen(r.residues, r.distances, chain);
    EXPECT_NEAR(r.his, chain.his, 1e-12 * chain.his);
    EXPECT_NEAR(r.bnd, chain.bnd, 1e-12 * std::max(1.0, chain.bnd));
    reconstruction::ChainGyration g;
    double per = 0;
    reconstruction::cenupd(unit, r.nloop, r.xyz, reconstruction::cenupd_full, {}, {}, r.rg0, g,
                           per);
    EXPECT_NEAR(r.per, per, 1e-12);
  }
}

TEST_F(TailgrowRun, ContactQuestionsAndGuards) {
  // 0 for the first contact: a free chain, no second question.
  ExpertAnswers a;
  a[11] = "4";
  a.contacts = {"0"};
  anneal(a, 5, 1);
  EXPECT_EQ(status_, 0) << screen_;
  EXPECT_FALSE(pelmo::testing::asked(screen_, "2nd Residue no. contacting the loop"));
  EXPECT_NE(pelmo::testing::text_of_file("run.log").find(" Residues #     0 ,     0"),
            std::string::npos);
  // A second contact equal to the first is dropped.
  a.contacts = {"12", "12"};
  auto run = anneal(a, 5, 1);
  EXPECT_EQ(run->contact1, 12);
  EXPECT_EQ(run->contact2, 0);
  // 0 chain residues are asked again; a chain of one residue needs a contact.
  a[11] = "0\n1";
  a.contacts = {"0", "13", ""};
  run = anneal(a, 5, 1);
  EXPECT_EQ(status_, 0) << screen_;
  EXPECT_EQ(pelmo::testing::times_asked(screen_, "Number of residues in one loop"), 2);
  EXPECT_NE(screen_.find(" ** ERROR: a chain of one residue needs a contact residue"),
            std::string::npos);
  EXPECT_EQ(run->contact1, 13);
  EXPECT_EQ(run->contact2, 14);
  // More residues to move at once than every other residue of the chain: refused.
  a[11] = "4";
  a[30] = "3";
  a.contacts = {"0"};
  anneal(a, 5, 1);
  EXPECT_EQ(status_, 1);
  EXPECT_NE(screen_.find(" ** ERROR: more residues to modify than can move at once along the "
                         "chain: 3 > 2"),
            std::string::npos)
      << screen_;
}

}  // namespace
}  // namespace pelmo::tailgrow
