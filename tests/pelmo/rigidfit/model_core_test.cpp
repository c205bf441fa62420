// The rigid-body core on small fixtures: the conditions file (a table of records against the
// bodies), the penalties and their edges, the symmetry of placed amplitudes against the Debye
// sum of the mates, the bodies' mates, and the small text rules (ordinals, PDB names, symbols).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "construct_scattering.hpp"
#include "contact_conditions.hpp"
#include "model_inputs.hpp"
#include "penalties.hpp"
#include "rigid_fixtures.hpp"
#include "rigid_model.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/symmetry.hpp"
#include "settings_lines.hpp"
#include "sys/batch_keys.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::rigidfit {
namespace {

struct ReadResult {
  std::optional<std::vector<ContactCondition>> conditions;
  std::string screen;
};

ReadResult read_text(const std::string& text, const std::vector<int>& ca_count) {
  const std::string path = "conditions_" + std::to_string(::getpid()) + ".cnd";
  std::ofstream(path) << text;
  ReadResult result;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    EXPECT_EQ(open_unit(conditions_unit, path), 0);
    result.conditions = read_conditions(conditions_unit, ca_count);
    close_unit(conditions_unit);
  }
  result.screen = out.str();
  std::remove(path.c_str());
  return result;
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

TEST(ConditionsFile, RecordsAgainstTheBodies) {
  // Bodies of 10, 7 and 4 CA atoms.
  const std::vector<int> ca = {10, 7, 4};
  struct Case {
    std::string text;
    int conditions;  // -1: the file is dropped
    int pairs_of_last;
    std::string screen;
    const char* why;
  };
  const Case cases[] = {
      {"DIST 8\n1 0 0 2 5 5\n", 1, 1, "", "0 is the last CA of its body"},
      {"dist 8.5\n\n  1,2,3, 3,1,4\n", 1, 1, "", "any case, blank records, commas"},
      {"DIST 8\n" + repeated("1 1 2 2 1 2\n", 11), 1, 10,
       "  - W -- line ignored:1 1 2 2 1 2\n", "the eleventh pair of a DIST is ignored"},
      {"DRNG 4 6\n1 1 1 2 3 3\n1 2 2 2 3 3\n", 1, 1, "  - W -- line ignored:1 2 2 2 3 3\n",
       "a DRNG takes one pair"},
      {repeated("DIST 5\n1 1 1 2 1 1\n", 21), 20, 1,
       "  - W -- Too many conditions further input ignoredDIST 5\n",
       "a 21st condition ends the reading, the 20 read stay"},
      {"1 1 1 2 1 1\nDIST 5\n", -1, 0, "  - E -- Wrong format of conditions file1 1 1 2 1 1\n",
       "a pair before any keyword"},
      {"DIST\n1 1 1 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions fileDIST\n",
       "a keyword without its number"},
      {"DIST 5\n0 1 1 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions file0 1 1 2 1 1\n",
       "body 0"},
      {"DIST 5\n1 1 1 4 1 1\n", -1, 0, "  - E -- Wrong format of conditions file1 1 1 4 1 1\n",
       "a body beyond N_eq·n"},
      {"DIST 5\n1 3 2 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions file1 3 2 2 1 1\n",
       "a range that runs backwards"},
      {"DIST 5\n1 1 11 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions file1 1 11 2 1 1\n",
       "beyond the body's CA count"},
      {"DRNG 4 6\n1 1 2 2 3 3\n", -1, 0, "  - E -- Wrong format of conditions file1 1 2 2 3 3\n",
       "a DRNG pair names single residues"},
      {"DIST 5\n1 1 1 2 1\n", -1, 0, "  - E -- Wrong format of conditions file1 1 1 2 1\n",
       "five integers"},
      // Distances NaN, ∞ or negative compare false with every distance: they would switch the
      // condition off without a word.
      {"DIST NaN\n1 1 1 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions fileDIST NAN\n",
       "a NaN distance"},
      {"DIST Inf\n1 1 1 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions fileDIST INF\n",
       "an infinite distance"},
      {"DIST -3\n1 1 1 2 1 1\n", -1, 0, "  - E -- Wrong format of conditions fileDIST -3\n",
       "a negative distance"},
      {"DRNG 4 nan\n1 1 1 2 3 3\n", -1, 0,
       "  - E -- Wrong format of conditions fileDRNG 4 NAN\n", "a NaN range end"},
      {"DRNG -1 6\n1 1 1 2 3 3\n", -1, 0,
       "  - E -- Wrong format of conditions fileDRNG -1 6\n", "a negative range end"},
      {"DRNG 6 4\n1 1 1 2 3 3\n", -1, 0, "  - E -- Wrong format of conditions fileDRNG 6 4\n",
       "a range whose low end exceeds its high end"},
      {"DIST 0\n1 1 1 2 1 1\nDRNG 5 5\n1 1 1 2 3 3\n", 2, 1, "",
       "a distance of 0 and a range of one length still restrain"},
      {"DIST 5" + std::string(72, ' ') + "9\n1 1 1 2 1 1\n", 1, 1, "",
       "characters beyond column 78 do not count"},
      {"", 0, 0, "", "an empty file holds no condition"},
      {"DIST 8\n1 1 1 2 1 1\nDRNG 4 12\n", -1, 0,
       "  - E -- Wrong format of conditions fileDRNG 4 12\n", "a condition left without a pair"},
      {"dist 8\ndist 9\n1 1 1 2 1 1\n", -1, 0,
       "  - E -- Wrong format of conditions fileDIST 8\n", "a condition followed by another"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_text(c.text, ca);
    EXPECT_EQ(r.screen, c.screen) << c.why;
    if (c.conditions < 0) {
      EXPECT_FALSE(r.conditions.has_value()) << c.why;
      continue;
    }
    ASSERT_TRUE(r.conditions.has_value()) << c.why;
    ASSERT_EQ(static_cast<int>(r.conditions->size()), c.conditions) << c.why;
    if (c.conditions > 0) {
      EXPECT_EQ(static_cast<int>(r.conditions->back().pairs.size()), c.pairs_of_last) << c.why;
    }
  }
  // The values read.
  const ReadResult r = read_text("DIST 8\n1 0 0 2 5 5\nDRNG 4.5 6.25\n3 2 2 1 0 0\n", ca);
  ASSERT_TRUE(r.conditions.has_value());
  const ContactCondition& dist = (*r.conditions)[0];
  EXPECT_EQ(dist.kind, ConditionKind::distance);
  EXPECT_DOUBLE_EQ(dist.distance, 8.0);
  const ConditionPair& p = dist.pairs[0];
  EXPECT_EQ((std::vector<int>{p.body1, p.first1, p.last1, p.body2, p.first2, p.last2}),
            (std::vector<int>{1, 10, 10, 2, 5, 5}));
  const ContactCondition& range = (*r.conditions)[1];
  EXPECT_EQ(range.kind, ConditionKind::range);
  EXPECT_DOUBLE_EQ(range.low, 4.5);
  EXPECT_DOUBLE_EQ(range.high, 6.25);
  EXPECT_EQ(range.pairs[0].first2, 10);
}

// Bodies of single-atom slots at the given positions.
Bodies bodies_at(const std::vector<std::vector<std::array<double, 3>>>& atoms) {
  Bodies b;
  b.count = static_cast<int>(atoms.size());
  b.xyz.assign(3 * static_cast<std::size_t>(b.count) * body_slot_atoms, 0.0);
  for (int k = 0; k < b.count; ++k) {
    b.ca_count.push_back(static_cast<int>(atoms[k].size()));
    for (std::size_t a = 0; a < atoms[k].size(); ++a)
      for (int c = 0; c < 3; ++c) b.slot(k + 1)[3 * a + c] = atoms[k][a][c];
  }
  return b;
}

TEST(Penalties, ConditionsTakeTheClosestPairAndTheirKind) {
  const Bodies b = bodies_at({{{0, 0, 0}, {0, 0, 10}}, {{0, 6, 0}, {0, 9, 0}}});
  ContactCondition dist;
  dist.distance = 8;
  dist.pairs = {{1, 1, 2, 2, 1, 2}};  // closest: atom 1 of body 1 and atom 1 of body 2, 6 Å
  const ClosestPair closest = closest_pair(dist, b);
  EXPECT_DOUBLE_EQ(closest.distance, 6.0);
  EXPECT_EQ(closest.ca1, 1);
  EXPECT_EQ(closest.ca2, 1);
  struct Case {
    ConditionKind kind;
    double d, low, high, t, penalty;
    const char* why;
  };
  const Case cases[] = {
      {ConditionKind::distance, 8, 0, 0, 8.0, 0.0, "a DIST met exactly adds 0"},
      {ConditionKind::distance, 8, 0, 0, 11.0, 9.0, "(t - d)^2 beyond d"},
      {ConditionKind::range, 0, 4, 6, 5.0, 0.0, "a DRNG inside its range adds 0"},
      {ConditionKind::range, 0, 4, 6, 3.0, 1.0, "(t - dmin)^2 below"},
      {ConditionKind::range, 0, 4, 6, 8.0, 4.0, "(t - dmax)^2 above"},
  };
  for (const Case& c : cases) {
    ContactCondition k;
    k.kind = c.kind;
    k.distance = c.d;
    k.low = c.low;
    k.high = c.high;
    EXPECT_DOUBLE_EQ(condition_penalty(k, c.t), c.penalty) << c.why;
  }
  // C = sqrt(Σ p / count): two conditions, one met (6 ≤ 8), one 2 Å short of its range.
  ContactCondition range;
  range.kind = ConditionKind::range;
  range.low = 13;
  range.high = 14;
  range.pairs = {{1, 2, 2, 2, 1, 1}};  // sqrt(36 + 100) Å
  std::vector<ContactCondition> both = {dist, range};
  const double t = std::sqrt(136.0);
  EXPECT_NEAR(conditions_value(both, b), std::sqrt((t - 13) * (t - 13) / 2), 1e-12);
  std::vector<ContactCondition> none;
  EXPECT_EQ(conditions_value(none, b), 0.0);
}

Subunit subunit_with(int atoms, const std::vector<std::array<double, 3>>& ca) {
  Subunit u;
  u.atoms.count = atoms;
  for (const auto& p : ca) {
    u.ca_frame.insert(u.ca_frame.end(), p.begin(), p.end());
    u.ca_atom.push_back(static_cast<int>(u.ca_atom.size()));
  }
  return u;
}

// A theory of order 14 on n points from s = 0 to smax, every harmonic in use.
Theory order14_theory(int n, double smax) {
  Theory theory;
  theory.s = testing::grid_from_zero(n, smax);
  theory.order = 14;
  theory.used = n;
  theory.mask.assign(packed_count(14), 1);
  theory.eps = 1e-18;
  return theory;
}

// The amplitudes are expanded about the subunits' centre as far as the symmetry lets the
// frame move; the shift penalty measures the model's offset from that centre.
TEST(ExpansionCentre, MovesOnlyWhereTheSymmetryAllows) {
  const std::vector<Subunit> units = {subunit_with(100, {}), subunit_with(300, {})};
  SubunitPose a, b;
  a.shift = {44, -17, 52};
  b.shift = {32, -25, 48};
  const struct {
    const char* symbol;
    std::array<double, 3> centre;
  } cases[] = {{"P1", {35, -23, 49}}, {"P3", {0, 0, 49}}, {"P32", {0, 0, 0}},
               {"PICO", {0, 0, 0}}, {"P23", {0, 0, 0}}};
  for (const auto& c : cases) {
    Symmetry symmetry;
    ASSERT_TRUE(decode_point_symmetry(c.symbol, symmetry)) << c.symbol;
    const std::array<double, 3> centre = expansion_centre(symmetry, units, {a, b});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], c.centre[k], 1e-12) << c.symbol;
  }
  Symmetry p1;
  const std::array<double, 3> origin = expansion_centre(p1, units, {a, b});
  EXPECT_NEAR(shift_value(p1, model_centre(p1, units, {a, b}), 2.0, origin), 0.0, 1e-12);
  b.shift[0] += 8;  // the centre moves by 6 Å along X
  EXPECT_NEAR(shift_value(p1, model_centre(p1, units, {a, b}), 2.0, origin), 3.0, 1e-12);
}

// A subunit warns when order / (distance + radius of gyration), or order over the radius
// within which all but its outermost twentieth of atoms lie, falls below the largest s of the curves; at the expansion centre its own
// atoms decide. The limit follows the re-expansion of a lysozyme's amplitudes to order 14:
// their intensity is within 1 % of the unshifted one up to it.
TEST(ExpansionCentre, WarnsForSubunitsTooFarForTheOrder) {
  const std::array<double, 3> centre{10, -20, 30};
  const std::vector<std::array<double, 3>> positions = {{13, -16, 30}, {10, -20, -26}, {30, -20, 30}};
  const std::vector<BodyExtent> radii = {{10, 12}, {14, 20}, {15, 25}};
  const std::vector<std::string> lines =
      distance_warnings("RIGIDFIT", centre, positions, radii, 14, 0.3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " RIGIDFIT --W- Subunit  2 lies   56.00 A from the centre of the amplitudes:");
  EXPECT_EQ(lines[1], " RIGIDFIT --W- harmonics to order 14 hold up to s = 0.2000 1/A only");
  EXPECT_EQ(distance_warnings("RIGIDFIT", centre, positions, radii, 14, 0.45).size(), 4u);
  // At the centre the subunit's own atoms decide: those within 30 Å are held to 0.4667.
  EXPECT_TRUE(distance_warnings("RIGIDFIT", centre, {centre}, {{20, 30}}, 14, 0.45).empty());
  const std::vector<std::string> large =
      distance_warnings("RIGIDFIT", centre, {centre}, {{20, 30}}, 14, 0.5);
  ASSERT_EQ(large.size(), 2u);
  EXPECT_EQ(large[0], " RIGIDFIT --W- Subunit  1 lies    0.00 A from the centre of the amplitudes:");
  EXPECT_EQ(large[1], " RIGIDFIT --W- harmonics to order 14 hold up to s = 0.4667 1/A only");

  cfact(MaxOrder::order20);
  const testing::Atoms atoms = testing::lysozyme();
  const Theory theory = order14_theory(41, 0.4);
  Subunit unit;
  unit.read = testing::direct_amplitudes(atoms, testing::centre_of(atoms), theory.s, 14);
  unit.atoms.count = atoms.count();
  const std::array<double, 3> c = testing::centre_of(atoms);
  for (int a = 0; a < atoms.count(); ++a)
    for (int k = 0; k < 3; ++k) unit.atoms.xyz.push_back(atoms.xyz[3 * a + k] - c[k]);
  std::vector<double> unshifted(41);
  intsum(unit.read, 0, 14, 41, unshifted);
  Symmetry p1;
  for (double d : {20.0, 40.0, 70.0}) {
    SubunitPose pose;
    pose.shift = {0.6 * d, 0, 0.8 * d};
    AmplitudeSet placed;
    std::vector<double> intensity;
    place_amplitudes(p1, theory, unit, pose, placed, intensity);
    const double limit = order_limit(14, d, atom_extent(unit.atoms));
    for (int k = 1; k < 41; ++k) {
      if (theory.s[k] > limit) break;
      EXPECT_NEAR(intensity[k] / unshifted[k], 1.0, 0.01) << d << " " << theory.s[k];
    }
  }
  cfact(MaxOrder::order50);
}

// A subunit the size of a transferrin (a globular cloud of 1500 point atoms, radius 39 Å,
// radius of gyration 30 Å) at the expansion centre: its own amplitudes to order 14 leave the
// exact Debye sum of its atoms by 1 % at some s; the warning names an s within 15 % of it.
// Lysozyme at the centre to order 8 likewise.
TEST(ExpansionCentre, LargeSubunitAtTheCentreIsHeldToItsOwnAtoms) {
  cfact(MaxOrder::order20);
  std::mt19937 generator(29);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  testing::Atoms ball;
  while (ball.count() < 1500) {
    const double p[3] = {uniform(generator), uniform(generator), uniform(generator)};
    if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 1) continue;
    for (const double c : p) ball.xyz.push_back(39 * c);
    ball.weight.push_back(6 + ball.count() % 3);
  }
  struct Case {
    const char* name;
    testing::Atoms atoms;
    int order;
  };
  const Case cases[] = {{"globular cloud", ball, 14}, {"lysozyme", testing::lysozyme(), 8}};
  for (const Case& c : cases) {
    const std::vector<double> s = testing::grid(70, 0.7);
    const std::array<double, 3> centre = testing::centre_of(c.atoms);
    const AmplitudeSet amplitudes = testing::direct_amplitudes(c.atoms, centre, s, c.order);
    std::vector<double> truncated(s.size());
    intsum(amplitudes, 0, c.order, static_cast<int>(s.size()), truncated);
    const std::vector<double> exact = testing::debye(c.atoms, s);
    double departs_at = 0;
    for (std::size_t k = 0; k < s.size() && departs_at == 0; ++k) {
      if (std::abs((truncated[k] / exact[k]) / (truncated[0] / exact[0]) - 1) > 0.01)
        departs_at = s[k];
    }
    ASSERT_GT(departs_at, 0) << c.name;
    Subunit unit;
    unit.atoms.count = c.atoms.count();
    for (int a = 0; a < c.atoms.count(); ++a)
      for (int k = 0; k < 3; ++k) unit.atoms.xyz.push_back(c.atoms.xyz[3 * a + k] - centre[k]);
    const ExpansionReach reach = expansion_reach(c.order, s.back(), {unit});
    SubunitPose pose;
    pose.shift = centre;
    const double limit = reach.holds_to(0, pose.shift, centre);
    EXPECT_NEAR(limit / departs_at, 1.0, 0.15) << c.name << ": 1 % at " << departs_at;
    const std::vector<std::string> lines = reach.warnings({pose}, centre);
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_NE(lines[1].find(format_text("(F7.4)", {limit})), std::string::npos) << lines[1];
  }
  cfact(MaxOrder::order50);
}

TEST(Penalties, GraphShiftAndSymmetryEdges) {
  PenaltySettings settings;
  ContactGraph graph;
  std::vector<ContactCondition> none;
  Symmetry p1;
  // Two single-CA bodies 3 Å apart: X = (1/3 − 1/3.8) / 2, no contact, so D = ln 2.
  {
    const std::vector<Subunit> units = {subunit_with(1, {{0, 0, 0}}), subunit_with(1, {{0, 0, 0}})};
    const Bodies b = bodies_at({{{0, 0, 0}}, {{3, 0, 0}}});
    const PenaltyValues v = evaluate_penalties(settings, p1, units, {{}, {}}, b, none, graph);
    EXPECT_NEAR(v.cross, (1 / 3.0 - 1 / 3.8) / 2, 1e-15);
    EXPECT_NEAR(v.disconnectivity, std::log(2.0), 1e-15);
  }
  // Three bodies, only 1 and 2 touching (two CA pairs 5 Å apart: s = 0.4): D = ln(3/2).
  {
    const std::vector<Subunit> units(3, subunit_with(2, {{0, 0, 0}, {0, 0, 0}}));
    const Bodies b =
        bodies_at({{{0, 0, 0}, {0, 0, 40}}, {{5, 0, 0}, {5, 0, 40}}, {{100, 0, 0}, {100, 0, 40}}});
    const PenaltyValues v =
        evaluate_penalties(settings, p1, units, {{}, {}, {}}, b, none, graph);
    EXPECT_NEAR(v.disconnectivity, std::log(1.5), 1e-15);
    EXPECT_EQ(v.cross, 0.0);
  }
  // The centre weighs the shifts by atom counts; x and y count only for n_f = 1.
  const std::vector<Subunit> units = {subunit_with(100, {}), subunit_with(300, {})};
  SubunitPose a, b;
  a.shift = {4, 8, 12};
  b.shift = {0, 0, -4};
  const std::array<double, 3> c1 = model_centre(p1, units, {a, b});
  EXPECT_DOUBLE_EQ(c1[0], 1.0);
  EXPECT_DOUBLE_EQ(c1[1], 2.0);
  EXPECT_DOUBLE_EQ(c1[2], 0.0);
  EXPECT_DOUBLE_EQ(shift_value(p1, c1, 2.0), std::sqrt(5.0) / 2);
  Symmetry p3;
  ASSERT_TRUE(decode_point_symmetry("P3", p3));
  const std::array<double, 3> c3 = model_centre(p3, units, {a, SubunitPose{}});
  EXPECT_EQ(c3, (std::array<double, 3>{0, 0, 3}));
  EXPECT_DOUBLE_EQ(shift_value(p3, c3, 1.5), 2.0);
  // P32 (d_f = 2): no shift penalty at all.
  Symmetry p32;
  ASSERT_TRUE(decode_point_symmetry("P32", p32));
  EXPECT_EQ(shift_value(p32, c1, 1.0), 0.0);
  // The total with its weights.
  PenaltyValues v;
  v.cross = 1, v.disconnectivity = 2, v.shift = 3, v.anisometry = 4, v.conditions = 5;
  PenaltyWeights w{10, 10, 1, 0.5, 2};
  EXPECT_DOUBLE_EQ(total_penalty(w, v), 10 + 20 + 3 + 2 + 10);
}

TEST(Bodies, MatesOfCyclicAndDihedralSymbols) {
  // P2, one subunit: body 2 is the subunit turned by π about Z, and the two may overlap.
  Symmetry p2;
  ASSERT_TRUE(decode_point_symmetry("P2", p2));
  std::vector<Subunit> units = {subunit_with(2, {{1, 2, 3}, {-4, 0.5, 1}})};
  Bodies bodies = make_bodies(p2, units);
  ASSERT_EQ(bodies.count, 2);
  SubunitPose pose;
  pose.shift = {0.5, 0, 0};
  place_subunit_bodies(p2, units, 1, pose, bodies);
  EXPECT_NEAR(bodies.slot(2)[0], -1.5, 1e-12);
  EXPECT_NEAR(bodies.slot(2)[1], -2.0, 1e-12);
  EXPECT_NEAR(bodies.slot(2)[2], 3.0, 1e-12);
  EXPECT_NEAR(bodies.slot(2)[3], 3.5, 1e-12);
  // P32 with two subunits: body k·n + i is mate k of subunit i; the set of all six images of
  // each subunit is the group's (the library's gensymate makes the same set).
  Symmetry p32;
  ASSERT_TRUE(decode_point_symmetry("P32", p32));
  units = {subunit_with(1, {{3, 1, 2}}), subunit_with(1, {{-1, 4, 0.5}})};
  bodies = make_bodies(p32, units);
  ASSERT_EQ(bodies.count, 12);
  for (int i = 1; i <= 2; ++i) {
    place_subunit_bodies(p32, units, i, {}, bodies);
    std::vector<double> group(3 * 6);
    std::copy_n(units[i - 1].ca_frame.begin(), 3, group.begin());
    gensymate("P32", 1, 6, group);
    for (int k = 0; k < 6; ++k) {
      const double* mate = bodies.slot(k * 2 + i);
      double nearest = 1e9;
      for (int g = 0; g < 6; ++g) {
        nearest = std::min(nearest, std::sqrt(dist2(mate, &group[3 * g])));
      }
      EXPECT_LT(nearest, 1e-12) << "subunit " << i << " mate " << k;
    }
  }
}

// A 12-atom cluster off every axis, with unequal weights.
testing::Atoms cluster() {
  testing::Atoms a;
  for (int i = 0; i < 12; ++i) {
    a.xyz.insert(a.xyz.end(), {6.0 + 1.3 * std::cos(1.7 * i), 2.5 + 1.1 * std::sin(2.3 * i),
                               1.5 + 0.9 * std::cos(0.7 * i)});
    a.weight.push_back(1.0 + 0.25 * (i % 4));
  }
  return a;
}

TEST(PlacedAmplitudes, PointSymmetryMatchesTheDebyeSumOfTheMates) {
  cfact(MaxOrder::order20);
  const testing::Atoms atoms = cluster();
  const std::vector<double> s = testing::grid(10, 0.25);
  const AmplitudeSet own = testing::direct_amplitudes(atoms, {0, 0, 0}, s, 14);
  for (const char* symbol : {"P2", "P3", "P22", "P32", "P52"}) {
    Symmetry symmetry;
    ASSERT_TRUE(decode_point_symmetry(symbol, symmetry));
    AmplitudeSet placed = own;
    apply_amplitude_symmetry(symmetry, placed, 14, 10);
    std::vector<double> intensity(10);
    intsum(placed, 0, 14, 10, intensity);
    testing::Atoms mates = atoms;
    mates.xyz.resize(3 * 12 * symmetry.positions);
    gensymate(symbol, 12, 12 * symmetry.positions, mates.xyz);
    mates.weight.clear();
    for (int k = 0; k < symmetry.positions; ++k)
      mates.weight.insert(mates.weight.end(), atoms.weight.begin(), atoms.weight.end());
    const std::vector<double> truth = testing::debye(mates, s);
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(intensity[k] / truth[k], 1.0, 1e-10) << symbol << " s=" << s[k];
    }
  }
  // Amplitudes with m = 0 harmonics only, under P3: N_eq = 3 multiplies the amplitudes, so
  // the intensity is 9 times the subunit's own.
  AmplitudeSet axial(20, 10);
  for (int k = 1; k <= 10; ++k)
    for (int l = 0; l <= 14; ++l) axial.lm(l, 0, k) = own.lm(l, 0, k);
  std::vector<double> single(10), tripled(10);
  intsum(axial, 0, 14, 10, single);
  Symmetry p3;
  ASSERT_TRUE(decode_point_symmetry("P3", p3));
  apply_amplitude_symmetry(p3, axial, 14, 10);
  intsum(axial, 0, 14, 10, tripled);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(tripled[k], 9 * single[k], 1e-9 * tripled[k]);
  cfact(MaxOrder::order50);
}

TEST(TextRules, OrdinalsSymbolsAndPdbNames) {
  const std::pair<int, const char*> ordinals[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                                  {4, "4th"},   {11, "11th"}, {12, "12th"},
                                                  {13, "13th"}, {21, "21st"}, {22, "22nd"},
                                                  {33, "33rd"}, {45, "45th"}};
  for (const auto& [i, text] : ordinals) EXPECT_EQ(ordinal(i), text);
  // The first min(L − 4, 6) characters of the log name, L its length without trailing blanks.
  const std::pair<const char*, const char*> projects[] = {
      {"complex1.log", "comple"}, {"rbfxcomplex.log", "rbfxco"}, {"a.log", "a"},
      {"truth", "t"},             {"x.lo", ""},                  {"ab.log   ", "ab"}};
  for (const auto& [log, project] : projects) EXPECT_EQ(project_prefix(log), project) << log;
  const std::pair<const char*, const char*> modes[] = {
      {"e", "Expert  "}, {"Expert", "Expert  "}, {"  E", "Expert  "},
      {"x", "User    "}, {"User", "User    "},   {"", "User    "}};
  for (const auto& [answer, mode] : modes) EXPECT_EQ(computation_mode(answer), mode) << answer;
  struct SymbolCase {
    const char* answer;
    bool accepted;
    int fold, dihedral, positions;
  };
  const SymbolCase symbols[] = {
      {"P1", true, 1, 1, 1},       {"p5", true, 5, 1, 5},       {"P19", true, 19, 1, 19},
      {"P62", true, 6, 2, 12},     {"P122", true, 12, 2, 24},   {"P222", true, 2, 2, 4},
      {"PICO", true, 5, 2, 60},    {"P23", true, 2, 2, 12},     {"P432", true, 4, 2, 24},
      {"P12", true, 12, 1, 12},    // the 12-fold axis, not a dihedral group of order 1
      {"P132", true, 1, 1, 1},     // invalid: the library's warning, P1 assumed
      {"X5", false, 0, 0, 0},      // not a P
  };
  for (const SymbolCase& c : symbols) {
    Symmetry symmetry;
    std::ostringstream out;
    std::istringstream in;
    bool accepted = false;
    {
      ConsoleRedirect redirect(in, out);
      accepted = decode_point_symmetry(c.answer, symmetry);
    }
    EXPECT_EQ(accepted, c.accepted) << c.answer;
    if (!c.accepted) continue;
    EXPECT_EQ(symmetry.fold, c.fold) << c.answer;
    EXPECT_EQ(symmetry.dihedral, c.dihedral) << c.answer;
    EXPECT_EQ(symmetry.positions, c.positions) << c.answer;
  }
  // The PDB file of an amplitude file's source name keeps its path and replaces only the
  // extension of its file-name part.
  const std::pair<const char*, const char*> names[] = {
      {"dom1.pdb", "dom1.pdb"},           {"../m/dom1.pdb", "../m/dom1.pdb"},
      {"dom.v2.pdb", "dom.v2.pdb"},       {"dom1.ent", "dom1.pdb"},
      {"dom1", "dom1.pdb"},               {"../v1.0/dom1", "../v1.0/dom1.pdb"},
      {"dom1.pdb      ", "dom1.pdb"},
  };
  for (const auto& [source, file] : names) EXPECT_EQ(pdb_file_for(source), file) << source;
}

TEST(TextRules, ConstructQuestion) {
  struct Case {
    std::string answers;
    int first, last;
    std::string screen_has;
  };
  const Case cases[] = {
      {"\n", 1, 3, "<            1,3 >"},
      {"2\n", 2, 3, ""},
      {"2 2\n", 2, 2, ""},
      {"1;2\n", 1, 2, ""},
      {"a,2\n2,3\n", 2, 3, " ASKINUM2 -E- Please repeat the load"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.answers);
    std::ostringstream out;
    int first = 1, last = 3;
    {
      ConsoleRedirect redirect(in, out);
      conslist("Input first & last subunits in 1st construct", first, last);
    }
    EXPECT_EQ(first, c.first) << c.answers;
    EXPECT_EQ(last, c.last) << c.answers;
    EXPECT_NE(out.str().find(c.screen_has), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace pelmo::rigidfit

namespace pelmo::rigidfit {
namespace {

TEST(PlacedAmplitudes, NegativeAnglesTurnLikeTheirFullTurnComplements) {
  cfact(MaxOrder::order20);
  const testing::Atoms atoms = cluster();
  const Theory theory = order14_theory(12, 0.25);
  Subunit unit;
  unit.read = testing::direct_amplitudes(atoms, {0, 0, 0}, theory.s, 14);
  Symmetry p1;
  const double degree = 0.017453292519943295;
  SubunitPose minus, plus;
  minus.alpha = -30 * degree;
  plus.alpha = 330 * degree;
  minus.shift = plus.shift = {3, -2, 5};
  AmplitudeSet a, b;
  std::vector<double> ia, ib;
  place_amplitudes(p1, theory, unit, minus, a, ia);
  place_amplitudes(p1, theory, unit, plus, b, ib);
  for (int k = 1; k <= 12; ++k)
    for (int j = 1; j <= packed_count(14); ++j) EXPECT_LT(std::abs(a(j, k) - b(j, k)), 1e-9 * std::abs(a(1, 1)));
  // A pure shift keeps the intensity of the unmoved amplitudes: the Debye sum of the atoms.
  SubunitPose shifted;
  shifted.shift = {4, 1, -3};
  place_amplitudes(p1, theory, unit, shifted, a, ia);
  const std::vector<double> truth = testing::debye(atoms, theory.s);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(ia[k] / truth[k], 1.0, 1e-9);
  cfact(MaxOrder::order50);
}

}  // namespace
}  // namespace pelmo::rigidfit
