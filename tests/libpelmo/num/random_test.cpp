// The uniform generator: the published minimal-standard check, the shuffled sequence of a
// fresh start and the seeding rules.
#include "num/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pelmo {
namespace {

std::vector<double> draw(std::int32_t& idum, int count) {
  std::vector<double> out(count);
  for (double& x : out) x = ran1(idum);
  return out;
}

TEST(Random, MinimalStandardCheck) {
  // Park and Miller (1988): 10000 steps from z = 1 give 1043618065. Through ran1 the state
  // after a fresh start from 1 has made 40 + n steps.
  std::int64_t z = 1;
  for (int i = 0; i < 10000; ++i) z = (16807 * z) % 2147483647;
  ASSERT_EQ(z, 1043618065);
  std::int32_t idum = -1;
  draw(idum, 10000 - 40);
  EXPECT_EQ(idum, 1043618065);
}

TEST(Random, FreshStartFromMinusOne) {
  std::int32_t idum = -1;
  std::vector<double> first = draw(idum, 3);
  EXPECT_DOUBLE_EQ(first[0], 0.41599935685098144);
  EXPECT_DOUBLE_EQ(first[1], 0.09196489075755929);
  EXPECT_DOUBLE_EQ(first[2], 0.7564104859514211);
  EXPECT_EQ(idum, 1551901393);
}

TEST(Random, SeedingRules) {
  std::int32_t a = -1, b = 0;
  std::vector<double> from_minus_one = draw(a, 50);
  std::vector<double> from_zero = draw(b, 50);
  EXPECT_EQ(from_minus_one, from_zero);
  // Re-seeding in the middle of a run restarts the same sequence.
  std::int32_t c = -4711;
  std::vector<double> run = draw(c, 20);
  draw(c, 7);
  c = -4711;
  EXPECT_EQ(draw(c, 20), run);
  // A positive state continues the current sequence.
  std::int32_t d = -99;
  std::vector<double> whole = draw(d, 10);
  d = -99;
  std::vector<double> part = draw(d, 4);
  std::int32_t copy = d;
  std::vector<double> rest = draw(copy, 6);
  part.insert(part.end(), rest.begin(), rest.end());
  EXPECT_EQ(part, whole);
  // The most negative state starts from 1 like 0 does.
  std::int32_t lowest = INT32_MIN;
  std::int32_t one = -1;
  EXPECT_EQ(draw(lowest, 5), draw(one, 5));
  for (double x : draw(one, 100000)) {
    ASSERT_GT(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
}

TEST(Random, ProgramSeeds) {
  LocalClock by_hand;  // no finer part and no process: the time alone
  by_hand.hour = 13;
  by_hand.minute = 45;
  by_hand.second = 7;
  EXPECT_EQ(random_seed_from(0, by_hand), 134507);
  EXPECT_EQ(random_seed_from(12345, by_hand), 12345);
  EXPECT_EQ(random_seed_from(12345, local_clock_now()), 12345);  // an answer is kept as it is
  // The generator is one per process: compare a started sequence with a fresh start from -1.
  std::int32_t reference = -1;
  std::vector<double> expected = draw(reference, 6);
  std::int32_t idum = 0;
  start_random_sequence(1, idum);
  std::vector<double> started{0.41599935685098144};
  std::vector<double> rest = draw(idum, 5);
  started.insert(started.end(), rest.begin(), rest.end());
  EXPECT_EQ(started, expected);
  EXPECT_STREQ(random_seed_label, "Random sequence initialized from");
}

}  // namespace
}  // namespace pelmo
