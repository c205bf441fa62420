// The chains of the start model: zig-zag loops between two ends (bond lengths, the end on the
// target, the kink of 2.332 Å, odd bond counts below 3.8 Å), random chains (steps of 3.8 Å, the
// helix and strand templates, one seed one chain) and the sequence reader.
#include "chain_generation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sys/failure.hpp"
#include "sys/program_frame.hpp"  // for exit_status_of

namespace pelmo::domainlink {
namespace {

double distance(const Point& a, const Point& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The chain as its caller uses it: the origin, the turned interior points and v itself.
std::vector<Point> joined_chain(int n, const Point& v) {
  std::vector<Point> xyz;
  loopchain(n, xyz, v);
  EXPECT_EQ(static_cast<int>(xyz.size()), n + 1);
  // The unturned end lies |v| from the origin.
  EXPECT_NEAR(distance(xyz.back(), {0, 0, 0}), distance(v, {0, 0, 0}), 1e-9) << n;
  xyz.back() = v;
  return xyz;
}

TEST(LoopChain, EveryBondIsACaDistanceAndTheChainEndsOnTheTarget) {
  struct Row {
    int n;
    Point v;
  };
  for (const Row& r : {Row{2, {0, 0, 6}}, Row{2, {3, -4, 1}}, Row{4, {-5, 2, 7}},
                       Row{3, {4, 0, 0}}, Row{3, {0, -9, 0.5}}, Row{5, {1, 2, -12}},
                       Row{7, {-10, -3, 4}}, Row{12, {0, 0, -30}}, Row{13, {20, 12, 1}},
                       Row{3, {0, 0, 3.8}}, Row{2, {0, 0, 0.2}}}) {
    const std::vector<Point> chain = joined_chain(r.n, r.v);
    EXPECT_EQ(chain[0], (Point{0, 0, 0}));
    for (int i = 1; i <= r.n; ++i) {
      EXPECT_NEAR(distance(chain[i - 1], chain[i]), ca_distance, 1e-6) << r.n << " bond " << i;
    }
  }
}

TEST(LoopChain, TwoBondsOverSixAngstromKinkByTheRootOf544) {
  // h = 3 Å, the middle point √(14.44 − 9) = 2.332 Å from the line of the ends.
  std::vector<Point> xyz;
  loopchain(2, xyz, {0, 0, 6});
  EXPECT_NEAR(xyz[1][2], 3.0, 1e-12);
  EXPECT_NEAR(std::hypot(xyz[1][0], xyz[1][1]), 2.3323807579381204, 1e-12);
  EXPECT_NEAR(std::hypot(xyz[1][0], xyz[1][1]), 2.332, 5e-4);
}

TEST(LoopChain, OddCountsBelowOneBondCloseWithoutCoincidingPoints) {
  for (int n : {3, 5, 9}) {
    for (double d : {0.0, 1.5, 3.79}) {
      const Point v = {0.3 * d, -0.4 * d, std::sqrt(0.75) * d};
      const std::vector<Point> chain = joined_chain(n, v);
      for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(distance(chain[i - 1], chain[i]), ca_distance, 1e-6) << n << " " << d;
      for (int i = 0; i <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
          if (i == 0 && j == n && d == 0) continue;  // the two ends themselves coincide
          EXPECT_GT(distance(chain[i], chain[j]), 0.1) << n << " " << d << " " << i << " " << j;
        }
      }
    }
  }
}

TEST(RandomChain, StepsAndTemplatesAreCaDistancesAndOneSeedGivesOneChain) {
  const DirectionGrid grid = chain_directions();
  ASSERT_EQ(grid.count(), 4182);
  std::vector<Point> xyz;
  std::int32_t idum = -123456;
  genchain(1, xyz, grid, {}, {}, idum, 1);
  ASSERT_EQ(xyz.size(), 1u);
  EXPECT_EQ(xyz[0], (Point{0, 0, 0}));
  EXPECT_EQ(idum, -123456);  // nothing drawn

  std::vector<Point> a, b, c;
  std::int32_t s1 = -134507, s2 = -134507, s3 = -134508;
  genchain(60, a, grid, {}, {}, s1, 1);
  genchain(60, b, grid, {}, {}, s2, 1);
  genchain(60, c, grid, {}, {}, s3, 1);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  for (int i = 1; i < 60; ++i) EXPECT_NEAR(distance(a[i - 1], a[i]), ca_distance, 1e-9);
  // Helix and strand runs laid from the templates: every step 3.8 Å as well.
  const SegmentRun helix[] = {{5, 20}}, strand[] = {{20, 30}};
  std::vector<Point> folded;
  std::int32_t s4 = -42;
  genchain(40, folded, grid, helix, strand, s4, 25);
  for (int i = 1; i < 40; ++i) EXPECT_NEAR(distance(folded[i - 1], folded[i]), ca_distance, 1e-9) << i;
  // Along the helix, residues i and i + 3 are about 5 Å apart (a turn of 3.6 residues).
  EXPECT_NEAR(distance(folded[9], folded[12]), 5.0, 0.5);
}

TEST(RandomChain, LongTemplatesStop) {
  const DirectionGrid grid = chain_directions();
  std::vector<Point> xyz;
  std::int32_t idum = -1;
  try {
    genchain(10, xyz, grid, {}, {}, idum, 41);
    FAIL() << "no stop";
  } catch (const Failure& stop) {
    EXPECT_EQ(std::string(stop.what()),
              " -E-- GenChain: too many atoms in seq. structure \n  nSeqMax exeeds           40");
  }
}

void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

TEST(SequenceReader, BlanksAndLinesAndLongLines) {
  write_file("reader_blanks.seq", "A R N\n  DCQ  \n\nEGH ILK\n");
  std::vector<int> codes;
  invseq("reader_blanks.seq", codes);
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // A line of 600 letters is read whole.
  write_file("reader_long.seq", std::string(300, 'W') + std::string(300, 'V') + "\nM\n");
  invseq("reader_long.seq", codes);
  ASSERT_EQ(codes.size(), 601u);
  EXPECT_EQ(codes[299], 18);
  EXPECT_EQ(codes[599], 20);
  EXPECT_EQ(codes[600], 13);
  invseq("reader_missing.seq", codes);
  EXPECT_TRUE(codes.empty());
}

TEST(SequenceReader, AnyOtherCharacterStops) {
  struct Row {
    const char* text;
    const char* message;
  };
  for (const Row& r : {Row{"ACDE\nFGa\n", " INVSEQ --E- Unknown residue encountereda"},
                       // A byte that is not printable is shown as '?'.
                       Row{"AC\tDE\n", " INVSEQ --E- Unknown residue encountered?"},
                       Row{"AC\xff\n", " INVSEQ --E- Unknown residue encountered?"},
                       Row{">seq1\nACD\n", " INVSEQ --E- Unknown residue encountered>"},
                       Row{"ACD1\n", " INVSEQ --E- Unknown residue encountered1"}}) {
    write_file("reader_bad.seq", r.text);
    std::vector<int> codes;
    try {
      invseq("reader_bad.seq", codes);
      FAIL() << r.text;
    } catch (const Failure& stop) {
      EXPECT_EQ(std::string(stop.what()), r.message);
    }
  }
}

}  // namespace
}  // namespace pelmo::domainlink
