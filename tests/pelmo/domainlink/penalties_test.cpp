// The penalties of a domain-and-linker model against hand-computed cases, the distance
// statistics against a recount from lysozyme, and the narrower contacts conditions form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "domainlink_penalties.hpp"
#include "sys/units.hpp"

namespace pelmo::domainlink {
namespace {

// The reference distribution and the bin widths written out from their definition.
double reference(int b) {
  static const float a[] = {0.018f, 0.107f, 0.239f, 0.135f, 0.066f, 0.085f, 0.089f,
                            0.081f, 0.062f, 0.045f, 0.028f, 0.028f, 0.013f, 0.004f};
  return b >= 17 && b <= 30 ? static_cast<double>(a[b - 17]) : 0.0;
}
double width(int b) {
  return 0.01 * (0.7000000029802322 - std::abs(b - 19) / 36.0) + 0.10000000149011612 * reference(b);
}
// The penalty of a histogram with the given bin weights (one counted residue).
double penalty_of(const std::map<int, double>& h) {
  double sum = 0;
  for (int b = 1; b <= 36; ++b) {
    const double v = h.count(b) ? h.at(b) : 0.0;
    sum += std::pow((reference(b) - v) / width(b), 2);
  }
  return std::sqrt(sum / 35);
}

TEST(AnglePenalty, OneAngleSharedBetweenBins) {
  struct Case {
    double theta;
    std::map<int, double> bins;
  };
  const Case cases[] = {
      {92.5, {{19, 1.0}}},              // x = 18.5, f = 0.5: all in bin 19
      {93.5, {{19, 0.8}, {20, 0.2}}},   // f = 0.7
      {91.0, {{19, 0.7}, {18, 0.3}}},   // f = 0.2
      {2.0, {{1, 1.0}}},                // d = 0: the lower share stays in bin 1
      {179.5, {{36, 1.0}}},             // the top bin keeps both shares
  };
  for (const Case& c : cases) {
    // Three residues, the middle one a dummy residue: one angle counts.
    const std::vector<double> theta = {0, c.theta, 0};
    EXPECT_NEAR(angpen(3, theta, std::vector<int>{3, 0, 3}), penalty_of(c.bins), 1e-12) << c.theta;
  }
  // No dummy residue near any angle: nothing to compare, 0.
  EXPECT_EQ(angpen(3, std::vector<double>{0, 92.5, 0}, std::vector<int>{3, 3, 3}), 0.0);
}

TEST(ChainPenalties, MapCodesDihedralsAndClashes) {
  // Map corners and one inner cell: row t = 1 (τ 170..180), a = 18 holds 2; t = 13, a = 21, 0.
  EXPECT_EQ(chain_map_code(87.0, 175.0), 2);
  EXPECT_EQ(chain_map_code(102.0, 55.0), 0);
  EXPECT_EQ(chain_map_code(0.0, -179.0), 3);
  // A planar zig-zag has τ = 180°; a chain turned by 90° about its middle bond, ±90°.
  const std::vector<double> trans = {0, 1, 0, 1, 0, 0, 2, 1, 0, 3, 0, 0};
  EXPECT_NEAR(std::abs(dihedral_at(trans, 2)), 180.0, 1e-3);
  const std::vector<double> right = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1};
  const std::vector<double> left = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 1};
  EXPECT_NEAR(dihedral_at(right, 2), -dihedral_at(left, 2), 1e-4);
  EXPECT_NEAR(std::abs(dihedral_at(right, 2)), 90.0, 1e-4);
  // Two residues 2.0 Å apart, not neighbours: (2 − 4)²·neq / (neq·N).
  const Chain chain = make_chain({0, 0, 0, 3.8, 0, 0, 2.0, 0, 0, 20, 20, 20},
                                 std::vector<int>(4, 0), std::vector<int>(4, 1));
  // Under P1: residue 1 with 3 (2 Å), 2 with 3 (1.8 Å) are neighbours; 1–3 counts once.
  EXPECT_NEAR(crosspen(chain, 1, chain.xyz), 4.0 / 4.0, 1e-12);
}

// Which pairs the clash sum sees: two domains (1–2, 5–6) joined by a linker (3–4), residues
// 10 Å apart on a line, then one residue moved beside another. Pairs within a domain, a
// linker residue with its next neighbour and nothing else are skipped; a linker residue with
// a later domain's residue (the pair that a pivot at the linker's last residue carries along
// with that domain) counts, and so does a domain residue with a linker's or another domain's.
TEST(ChainPenalties, ClashPairsAcrossDomainsAndLinkers) {
  struct Case {
    int a, b;  // residue b is put at distance r from residue a
    double r;
    bool counted;
  };
  const Case cases[] = {
      {1, 2, 1.0, false}, {5, 6, 1.0, false},  // within one domain
      {4, 5, 2.71, false},                     // linker residue and its neighbour
      {4, 6, 2.71, true},  {3, 6, 3.0, true}, {3, 5, 3.0, true},  // linker with a later domain
      {1, 3, 3.0, true},   {1, 4, 3.0, true},                     // domain with a later linker
      {1, 6, 3.0, true},   {6, 1, 3.0, true},  {2, 5, 2.0, true}, // the two domains, once each
  };
  const std::vector<int> codes = {3, 3, 0, 0, 3, 3};
  for (const Case& c : cases) {
    std::vector<double> xyz;
    for (int i = 0; i < 6; ++i) xyz.insert(xyz.end(), {10.0 * i, 0.0, 0.0});
    xyz[3 * (c.b - 1)] = xyz[3 * (c.a - 1)];
    xyz[3 * (c.b - 1) + 1] = c.r;
    const Chain chain = make_chain(xyz, codes, std::vector<int>(6, 21));
    ASSERT_EQ(chain.domains.size(), 2u);
    const double expected = c.counted ? (c.r - 4) * (c.r - 4) / 6 : 0.0;
    EXPECT_NEAR(crosspen(chain, 1, chain.xyz), expected, 1e-12) << c.a << "-" << c.b;
  }
  // With a second copy (neq = 2): a residue 2 Å from its own copy adds (2 − 4)² once, a
  // clash within the chain (2.71 Å, residues 4 and 6) adds its square times neq; both / (2·6).
  std::vector<double> xyz;
  for (int i = 0; i < 6; ++i) xyz.insert(xyz.end(), {10.0 * i, 0.0, 0.0});
  xyz[3 * 5] = 30.0, xyz[3 * 5 + 1] = 2.71;
  std::vector<double> copies = xyz;
  for (int i = 0; i < 6; ++i) copies.insert(copies.end(), {10.0 * i, 100.0, 0.0});
  copies[3 * 6 + 1] = 2.0;  // the copy of residue 1
  const Chain chain = make_chain(xyz, codes, std::vector<int>(6, 21));
  EXPECT_NEAR(crosspen(chain, 2, copies), (4.0 + 2 * 1.29 * 1.29) / 12, 1e-12);
}

TEST(LinkerPenalties, ExtensionAndDistances) {
  // A straight linker of ten residues 3.8 Å apart: Rg = 3.8·sqrt(99/12), R = 3·10^0.33.
  std::vector<double> line;
  for (int i = 0; i < 10; ++i) line.insert(line.end(), {3.8 * i, 0.0, 0.0});
  const LinkerPenalty straight = linker_penalty(line, {1, 10});
  const double rg = 3.8 * std::sqrt(99.0 / 12.0);
  EXPECT_NEAR(straight.ext, std::pow(rg - expected_radius(10), 2), 1e-9);
  EXPECT_NEAR(straight.ext, 20.3, 0.1);
  // Pairs 3..9 apart at 11.4 .. 34.2 Å: the mean of the table's values.
  double sum = 0;
  int pairs = 0;
  for (int i = 0; i < 10; ++i) {
    for (int j = i + 3; j < 10; ++j, ++pairs) sum += drtable(j - i, 3.8 * (j - i));
  }
  EXPECT_NEAR(straight.dist, std::sqrt(sum / pairs), 1e-12);
  // Two residues: no pair three apart, and Rg below R.
  const LinkerPenalty two = linker_penalty(std::vector<double>{0, 0, 0, 3.8, 0, 0}, {1, 2});
  EXPECT_EQ(two.dist, 0.0);
  EXPECT_EQ(two.ext, 0.0);
}

TEST(DistanceStatistics, TellingColumnsCostsAndRecount) {
  // Peaks cost 0; a never seen distance and anything outside the table 1.
  EXPECT_EQ(drtable(1, 3.8), 0.0);
  EXPECT_EQ(drtable(2, 5.5), 0.0);
  EXPECT_NEAR(drtable(2, 6.5), std::pow(1 - 0.3692 / 0.5474, 2), 1e-12);
  EXPECT_EQ(drtable(3, 1.0), 1.0);
  for (const auto& [k, d] : {std::pair{0, 4.0}, std::pair{21, 4.0}, std::pair{5, 68.0},
                             std::pair{5, -0.5}}) {
    EXPECT_EQ(drtable(k, d), 1.0);
  }
  // Peak bins of the published statistics for k = 1..10.
  const int peaks[] = {3, 5, 5, 6, 8, 9, 10, 12, 14, 15};
  for (int k = 1; k <= 10; ++k) {
    int top = 0;
    for (int b = 0; b < distance_bins; ++b) {
      if (distance_histogram(b, k) > distance_histogram(top, k)) top = b;
    }
    EXPECT_EQ(top, peaks[k - 1]) << k;
  }
  // Columns 4, 9 and 20 recounted from the CA atoms of lysozyme (residues k apart).
  std::ifstream in(PELMO_SOURCE_DIR "/examples/lysozyme.pdb");
  std::map<int, std::array<double, 3>> ca;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) == 0 && line.substr(12, 4) == " CA " && !ca.count(std::stoi(line.substr(22, 4)))) {
      ca[std::stoi(line.substr(22, 4))] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                           std::stod(line.substr(46, 8))};
    }
  }
  ASSERT_EQ(ca.size(), 129u);
  for (int k : {4, 9, 20}) {
    std::vector<double> h(distance_bins, 0.0);
    int pairs = 0;
    for (const auto& [i, p] : ca) {
      if (!ca.count(i + k)) continue;
      const auto& q = ca.at(i + k);
      h[static_cast<int>(std::sqrt(std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2)))] += 1;
      ++pairs;
    }
    for (int b = 0; b < distance_bins; ++b) EXPECT_NEAR(distance_histogram(b, k), h[b] / pairs, 1e-6) << k;
  }
}

TEST(Centring, CentreBySymmetry) {
  const std::vector<double> xyz = {1, 2, 3, 3, 4, 5};
  struct Case {
    const char* symbol;
    std::array<double, 3> centre;
  };
  for (const Case& c : {Case{"P1", {2, 3, 4}}, Case{"P2", {0, 0, 4}}, Case{"P32", {0, 0, 0}}}) {
    EXPECT_EQ(model_centre(2, xyz, decode_symmetry_symbol(c.symbol)), c.centre) << c.symbol;
  }
  EXPECT_NEAR(shift_penalty(2, {0, 0, 4}), 4 / (3 * std::pow(2.0, 0.33000001311302185)), 1e-12);
}

struct ReadResult {
  std::optional<std::vector<rigidfit::ContactCondition>> conditions;
  std::string screen;
};
ReadResult read_file(const std::string& text, int n, int neq) {
  const std::string path = "domainlink_conditions.cnd";
  std::ofstream(path) << text;
  ReadResult r;
  r.screen = testing::console_text_of([&] {
    ASSERT_EQ(open_unit(rigidfit::conditions_unit, path), 0);
    r.conditions = read_link_conditions(rigidfit::conditions_unit, n, neq);
    close_unit(rigidfit::conditions_unit);
  });
  std::remove(path.c_str());
  return r;
}

TEST(ContactsConditions, NarrowerForm) {
  // 0 stands for N; copy 2 exists under P2.
  ReadResult r = read_file("dist 12.5\n1 1 0 2 5 5\n1 0 0 2 5 5\n", 30, 2);
  ASSERT_TRUE(r.conditions.has_value());
  ASSERT_EQ(r.conditions->size(), 1u);
  const rigidfit::ConditionPair& all = r.conditions->at(0).pairs[0];
  EXPECT_EQ((std::array<int, 6>{all.body1, all.first1, all.last1, all.body2, all.first2, all.last2}),
            (std::array<int, 6>{1, 1, 30, 2, 5, 5}));
  const rigidfit::ConditionPair& last = r.conditions->at(0).pairs[1];
  EXPECT_EQ(last.first1, 30);
  EXPECT_EQ(last.last1, 30);
  struct Case {
    std::string text;
    int neq;
    const char* why;
  };
  const Case refused[] = {
      {"DIST 10\n1 1 5 2 5 5\n", 1, "copy 2 under P1"},
      {"DRNG 5 10\n1 1 1 1 5 5\n", 1, "a range condition"},
      {"1 1 5 1 6 6\nDIST 10\n", 1, "a restraint before any DIST"},
      {"DIST ten\n", 1, "a distance that does not read"},
      {"DIST 10\n1 5 3 1 6 6\n", 1, "first after last"},
  };
  for (const Case& c : refused) {
    r = read_file(c.text, 30, c.neq);
    EXPECT_FALSE(r.conditions.has_value()) << c.why;
    EXPECT_NE(r.screen.find(" - E -- Wrong format of conditions file"), std::string::npos) << c.why;
  }
  // Only 60 characters of a record count: a seventh number beyond them is never read.
  r = read_file("DIST 10\n1 1 5 1 6 6" + std::string(50, ' ') + "x\n", 30, 1);
  EXPECT_TRUE(r.conditions.has_value());
  // No DIST record at all: no condition, a penalty of 0.
  r = read_file("\n\n", 30, 1);
  ASSERT_TRUE(r.conditions.has_value());
  EXPECT_EQ(link_conditions_value(*r.conditions, 30, std::vector<double>(90, 0.0)), 0.0);
}

TEST(ContactsConditions, PenaltyOfTheClosestPair) {
  std::vector<double> xyz(3 * 8, 0.0);  // 4 residues and their copy
  for (int i = 0; i < 4; ++i) xyz[3 * i] = 5.0 * i;
  for (int i = 0; i < 4; ++i) xyz[3 * (4 + i)] = 5.0 * i, xyz[3 * (4 + i) + 1] = 30;
  rigidfit::ContactCondition c;
  c.distance = 10;
  c.pairs.push_back({1, 1, 1, 1, 3, 4});  // 10 and 15 Å
  c.pairs.push_back({1, 1, 2, 2, 1, 1});  // 30 and 30.4 Å
  std::vector<rigidfit::ContactCondition> conditions = {c};
  EXPECT_EQ(link_conditions_value(conditions, 4, xyz), 0.0);
  conditions[0].distance = 4;
  EXPECT_NEAR(link_conditions_value(conditions, 4, xyz), 6.0, 1e-12);
  const LinkClosest closest = link_closest(conditions[0], 4, xyz);
  EXPECT_EQ((std::array<int, 4>{closest.copy1, closest.residue1, closest.copy2, closest.residue2}),
            (std::array<int, 4>{1, 1, 1, 3}));
}

}  // namespace
}  // namespace pelmo::domainlink
