// axisalign run as a program: a plain body ends centred with a diagonal inertia tensor and
// ascending moments; symmetric assemblies built by the library's symmetry mates, turned and
// shifted at random, end invariant under their own operations; the mirror, the names and
// the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "axisalign.hpp"
#include "console_capture.hpp"
#include "discrepancy.hpp"
#include "model_fixtures.hpp"
#include "sasdata/body_files.hpp"
#include "sasdata/symmetry.hpp"
#include "subprocess.hpp"

namespace pelmo::axisalign {
namespace {

using superpose::Point;
using testing::lines_of;
using testing::moved;
using testing::write_pdb;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/axisalign";

// Coordinates are cut by fixed PDB columns, not split at blanks, since neighbouring eight-wide
// fields may touch: x starts at offset 30, y at 38, z at 46. The program's header lines do not
// begin with ATOM and are skipped. An ATOM line too short for these fields makes substr or stod
// throw, which fails the test.
std::vector<Point> atoms_of(const std::string& file) {
  std::vector<Point> points;
  for (const std::string& line : lines_of(file)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    points.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                      std::stod(line.substr(46, 8))});
  }
  return points;
}

// The subunit (an irregular blob off the Z axis and off the XY plane) with its mates.
std::vector<Point> assembly(const std::string& symbol) {
  std::vector<Point> unit = testing::ellipsoid_body(60, 31, {9, 6, 5});
  for (Point& p : unit) p = {p[0] + 14, p[1] + 6, p[2] + 4};
  SymmetryOrders orders;
  EXPECT_TRUE(decode_symmetry(symbol, orders));
  const int n = static_cast<int>(unit.size());
  // The buffer has room for the whole assembly from the start, three doubles per point. The
  // subunit takes the first n points and gensymate supplies the rest, so P3 needs 9n doubles, of
  // which the loop below sets the first 3n.
  std::vector<double> xyz(3 * n * orders.group_order);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) xyz[3 * i + k] = unit[i][k];
  }
  gensymate(symbol, n, n * orders.group_order, xyz);
  std::vector<Point> points(n * orders.group_order);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
  return points;
}

// Compares the points with a copy of themselves turned about the origin. A turn keeps all
// distances, so the mean neighbour distance f2 holds for both sets and is computed once. The
// result is near 0 when the turn maps the set onto itself.
double nsd_after_turn(const std::vector<Point>& points, double a1, double a2, double a3) {
  const double f2 = superpose::avgnn(points);
  return superpose::nsd(points, f2, moved(points, a1, a2, a3, {0, 0, 0}), f2);
}

TEST(AxisalignProgram, PlainBodyIsCentredOnAscendingMoments) {
  // The input is both turned and shifted, so a program that copied it unchanged would fail the
  // centring check.
  write_pdb("ax_plain.pdb", moved(testing::random_body(400, 32), 0.4, 1.1, -2.0, {12, -7, 30}));
  const testing::ProcessRun run = testing::run_process(program, {"ax_plain.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<Point> points = atoms_of("ax_plainr.pdb");
  ASSERT_EQ(points.size(), 400u);
  // The second moments are summed about the origin, not about the centroid. They stand for the
  // inertia tensor because the centroid is checked to lie at the origin, within the rounding of
  // PDB coordinates to three decimals.
  double c[3] = {0, 0, 0}, xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
  for (const Point& p : points) {
    for (int k = 0; k < 3; ++k) c[k] += p[k] / 400;
    xx += p[0] * p[0];
    yy += p[1] * p[1];
    zz += p[2] * p[2];
    xy += p[0] * p[1];
    xz += p[0] * p[2];
    yz += p[1] * p[2];
  }
  for (double v : c) EXPECT_NEAR(v, 0, 1e-3);
  EXPECT_NEAR(xy / 400, 0, 0.01);
  EXPECT_NEAR(xz / 400, 0, 0.01);
  EXPECT_NEAR(yz / 400, 0, 0.01);
  EXPECT_LE(yy + zz, xx + zz);  // Ixx <= Iyy <= Izz: the smallest moment along X
  // With Ixx = yy + zz, Iyy = xx + zz and Izz = xx + yy, the shared terms cancel and the two
  // checks amount to xx >= yy >= zz: the body is longest along X.
  EXPECT_LE(xx + zz, xx + yy);
  const std::vector<std::string> lines = lines_of("ax_plainr.pdb");
  EXPECT_EQ(lines[0].substr(0, 60), " Created by AXISALIGN ................................... : ");
  EXPECT_EQ(lines[2], " Given structure ........................................ : ax_plain.pdb");
  EXPECT_EQ(lines[3], " Number of points ....................................... : 400");
  EXPECT_EQ(lines[4], " Resulting rotation matrix: ");
  for (const std::string& line : lines) {
    if (line.rfind("ATOM", 0) == 0) {
      EXPECT_EQ(line.size(), 78u);  // copied 78 columns, padded
    }
  }
}

TEST(AxisalignProgram, SymmetricAssembliesEndInTheSymmetryFrame) {
  const double pi = std::numbers::pi;
  struct Row {
    const char* symbol;
    // One generating turn is enough for a cyclic group: a set that a turn of 2π/3 leaves unchanged
    // is also unchanged by 4π/3.
    std::vector<std::array<double, 3>> operations;  // turns that must leave the result itself
  };
  const std::vector<Row> rows = {
      {"P3", {{0, 0, 2 * pi / 3}}},
      {"P222", {{0, 0, pi}, {0, pi, 0}, {pi, 0, 0}}},
      {"P2", {{0, 0, pi}}},
      // Its in-plane two-fold axes are degenerate: only the four-fold axis is placed.
      {"P42", {{0, 0, pi / 2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.symbol);
    const std::string file = std::string("ax_") + row.symbol + ".pdb";
    write_pdb(file, moved(assembly(row.symbol), 2.2, -0.7, 1.3, {-9, 4, 15}));
    const testing::ProcessRun run = testing::run_process(program, {file, row.symbol});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::vector<Point> points = atoms_of(std::string("ax_") + row.symbol + "r.pdb");
    for (const auto& op : row.operations) {
      // The bound is not zero because the coordinates were rounded when written to the file. The
      // control below must exceed 0.3, thirty times this bound.
      EXPECT_LT(nsd_after_turn(points, op[0], op[1], op[2]), 0.01) << op[0] << op[1] << op[2];
    }
    // The original orientation is not invariant: the test can fail.
    EXPECT_GT(nsd_after_turn(moved(assembly(row.symbol), 2.2, -0.7, 1.3, {0, 0, 0}),
                             row.operations[0][0], row.operations[0][1], row.operations[0][2]),
              0.3);
  }
}

TEST(AxisalignProgram, MirrorNamesAndFailures) {
  const std::vector<Point> body = testing::random_body(300, 33);
  std::filesystem::create_directories("ax.dir");
  write_pdb("ax.dir/run.1.pdb", body);
  testing::ProcessRun run = testing::run_process(program, {"ax.dir/run.1.pdb", "-e"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // The "r" goes before the last dot, and dots in the folder or earlier in the name do not count:
  // ax.dir/run.1.pdb becomes ax.dir/run.1r.pdb.
  const std::vector<std::string> lines = lines_of("ax.dir/run.1r.pdb");
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[4], "--  Enantiomorph is created --");
  // The reported matrix is a proper rotation (the mirror is not in it).
  double r[9];
  for (int j = 0; j < 3; ++j) {
    std::istringstream column(lines[6 + j]);
    column >> r[3 * j] >> r[3 * j + 1] >> r[3 * j + 2];
  }
  const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[3] * (r[1] * r[8] - r[2] * r[7]) +
                     r[6] * (r[1] * r[5] - r[2] * r[4]);
  EXPECT_NEAR(det, 1.0, 1e-9);

  // Body files in and out, name text and carried bytes kept; a name without "." reads .pdb.
  const std::array<std::byte, 4> carried = {std::byte{9}, std::byte{8}, std::byte{7}, std::byte{6}};
  ASSERT_TRUE(write_sld("ax_body.sld", "body text", carried, body));
  run = testing::run_process(program, {"ax_body.sld"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  BodyFile out;
  ASSERT_EQ(load_sld("ax_bodyr.sld", out), body_read);
  // Nine characters are the length of "body text"; whatever follows in the stored name is ignored.
  EXPECT_EQ(out.name_text.substr(0, 9), "body text");
  EXPECT_EQ(out.carried, carried);
  EXPECT_EQ(out.points.size(), body.size());
  write_pdb("ax_plainname.pdb", body);
  run = testing::run_process(program, {"ax_plainname"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(std::filesystem::exists("ax_plainnamer.pdb"));

  run = testing::run_process(program, {"ax_absent.pdb"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("Error reading file ax_absent.pdb"), std::string::npos);
  // A folder under the result's name makes opening it for writing fail whatever the user's
  // permissions. The input is valid, so the error comes from the output step.
  std::filesystem::create_directories("ax_blockr.pdb");
  write_pdb("ax_block.pdb", body);
  run = testing::run_process(program, {"ax_block.pdb"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Cannot open output file ax_blockr.pdb"), std::string::npos);

  // The dialogue: file, mirror, symmetry, output name.
  run = testing::run_process(program, {}, {"ax_block\nN\nP1\nax_dialogue.x\n"});
  // The typed name ax_block finds the ax_block.pdb written above, and the typed output name keeps
  // the run clear of the blocking folder. Its extension .x gives way to .pdb.
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists("ax_dialogue.pdb"));
  EXPECT_NE(run.output.find("Aligns the principal inertia vectors"), std::string::npos);
}

TEST(Axisalign, SymbolsAndCommandLine) {
  const std::vector<std::pair<std::string, std::string>> symbols = {
      {"p1", "P1"},   {"P7", "P7"},   {"P12", "P12"}, {"P72", "P1"}, {"P222", "P222"},
      {"P62", "P62"}, {"P32", "P32"}, {"X3", "P1"},   {"P13", "P1"},
  };
  for (const auto& [given_symbol, accepted] : symbols) {
    const auto& given = given_symbol;  // a lambda cannot capture a structured binding in C++20
    std::string result;
    testing::console_text_of([&] { result = accepted_symmetry(given); });
    // Lower case is accepted and returned in upper case, while a symbol outside the accepted set
    // falls back to P1: P12 stays, P13 does not.
    EXPECT_EQ(result, accepted) << given;
  }
  AxisalignOptions options = parse_arguments({"a.pdb", "-e", "P3"});
  EXPECT_TRUE(options.enantiomorph);
  EXPECT_EQ(options.symmetry, "P3");
  options = parse_arguments({"a.pdb", "P2"});
  EXPECT_FALSE(options.enantiomorph);
  EXPECT_EQ(options.symmetry, "P2");
  EXPECT_TRUE(parse_arguments({"-H"}).help);
  // An empty argument list selects the dialogue, as in the program run above that is started
  // without arguments and answers on standard input.
  EXPECT_TRUE(parse_arguments({}).interactive);
}

}  // namespace
}  // namespace pelmo::axisalign
