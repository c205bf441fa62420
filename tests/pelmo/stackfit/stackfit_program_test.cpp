// stackfit13 run as a program on small structures with known answers: a structure onto
// itself, onto copies turned and shifted by known motions, under a symmetry, its mirror image;
// the output model's header and coordinates, the batch and dialogue forms with the averaging
// programs' answer file, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "model_fixtures.hpp"
#include "num/random.hpp"          // for ran1
#include "principal_axes.hpp"      // for getmatrot
#include "sasdata/body_files.hpp"  // for write_sld, load_sld
#include "stackfit.hpp"
#include "structures.hpp"  // for pdb_file_name, names_body_file
#include "subprocess.hpp"
#include "text_files.hpp"

namespace pelmo::stackfit {
namespace {

using superpose::Point;
using testing::ellipsoid_body;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/stackfit13";

// A block of 7 × 5 × 4 lattice points, 3.8 Å apart, with one corner cut off (i + j + k <= 10)
// so that no half-turn maps it onto itself; every point keeps a neighbour at 3.8 Å, so its
// fineness is 3.8 exactly. Offset from the origin.
std::vector<Point> cut_block() {
  std::vector<Point> points;
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 5; ++j) {
      for (int k = 0; k < 4; ++k) {
        if (i + j + k <= 10) points.push_back({10 + 3.8 * i, -5 + 3.8 * j, 3 + 3.8 * k});
      }
    }
  }
  return points;
}

std::string atom_line(int serial, const std::string& name, const Point& p) {
  char line[96];
  std::snprintf(line, sizeof line, "ATOM  %5d %-4s ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00", serial,
                name.c_str(), serial, p[0], p[1], p[2]);
  return line;
}

void write_pdb(const std::string& file, const std::vector<Point>& points,
               const std::vector<std::string>& extra = {}) {
  std::ofstream out(file);
  out << "HEADER    TEST BLOCK\n";
  for (std::size_t i = 0; i < points.size(); ++i)
    out << atom_line(i + 1, " CA ", points[i]) << '\n';
  for (const std::string& line : extra) out << line << '\n';
  out << "END\n";
}

// p turned by getmatrot(a1, a2, a3) about the origin and shifted.
std::vector<Point> moved(const std::vector<Point>& points, double a1, double a2, double a3,
                         Point shift) {
  Matrix3 r{};
  superpose::getmatrot(a1, a2, a3, r);
  std::vector<Point> result;
  for (const Point& p : points) {
    Point q{};
    for (int i = 0; i < 3; ++i) q[i] = r[i] * p[0] + r[3 + i] * p[1] + r[6 + i] * p[2] + shift[i];
    result.push_back(q);
  }
  return result;
}

// The 4 × 4 matrix from the four lines after the caption (row-major here).
std::array<double, 16> matrix_of(const std::vector<std::string>& lines) {
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != "  --- Transformation matrix --- ") ++first;
  ++first;
  std::array<double, 16> a{};
  for (int i = 0; i < 4; ++i) {
    std::istringstream row(lines.at(first + i));
    for (int j = 0; j < 4; ++j) row >> a[4 * i + j];
  }
  return a;
}

double final_distance(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.rfind(" Final distance", 0) == 0) return std::stod(line.substr(59));
  }
  return -1;
}

TEST(StackfitProgram, UsageText) {
  const testing::ProcessRun run = testing::run_process(program, {"/h"});
  EXPECT_EQ(run.exit_status, 0);
  std::string expected;
  for (const std::string& line : usage_lines()) expected += line + "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(usage_lines().size(), 33u);
  EXPECT_EQ(usage_lines()[1], "        ------- STACKFIT13 usage -------");
  EXPECT_EQ(usage_lines()[31], " and Shift = (DX, DY, DZ) is the 4th column of A");
}

TEST(StackfitProgram, OntoItselfGivesZeroAndTheIdentity) {
  std::filesystem::create_directories("sub");
  write_pdb("sub/self.pdb", cut_block());
  const testing::ProcessRun run = testing::run_process(program, {"sub/self.pdb", "sub/self.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // Named after the whole moving name without its folder, in the current folder.
  EXPECT_FALSE(std::filesystem::exists("sub/selfr.pdb"));
  const std::vector<std::string> lines = testing::file_lines("selfr.pdb");
  ASSERT_GE(lines.size(), 22u);
  const int n = static_cast<int>(cut_block().size());
  EXPECT_EQ(lines[0].substr(0, 60), " Created by STACKFIT13 .................................. : ");
  EXPECT_EQ(lines[0].size(), 60u + 24u);
  const std::vector<std::string> expected = {
      " ------------------------------------------",
      " Template structure ..................................... : sub/self.pdb",
      " Number of points ....................................... : " + std::to_string(n),
      " Fineness of stucture ................................... : 3.800",
      " Structure to superimpose ............................... : sub/self.pdb",
      " Number of points ....................................... : " + std::to_string(n),
      " Fineness of stucture ................................... : 3.800",
      " Point symmetry of the particle ......................... : P1",
      "--  ALL ATOMS are superimposed --",
      "--  Enantiomorphs were DISABLED --",
      " Distance after inertia axes alignment .................. : 0.0",
      " Final distance ......................................... : 0.0",
      "  --- Transformation matrix --- ",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i + 1], expected[i]) << i;
  EXPECT_EQ(lines[18], "---------------------------------------------");
  EXPECT_EQ(lines[19], "");
  EXPECT_EQ(lines[20], "HEADER    TEST BLOCK");
  const std::array<double, 16> a = matrix_of(lines);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], i % 5 == 0 ? 1.0 : 0.0, 1e-6) << i;
  EXPECT_EQ(lines[21], atom_line(1, " CA ", cut_block()[0]));
}

TEST(StackfitProgram, UndoesKnownMotions) {
  struct Row {
    const char* what;
    double a1, a2, a3;
    Point shift;
    std::vector<std::string> extra_arguments;
  };
  const std::vector<Row> rows = {
      {"turned and shifted", 0.5, -0.3, 1.2, {3.0, -2.0, 5.5}, {}},
      {"large turn", 2.6, 0.9, -2.2, {-7.0, 1.0, 0.5}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<Point> block = ellipsoid_body(300, 5);
    write_pdb("km_fixed.pdb", block);
    write_pdb("km_turned.pdb", moved(block, row.a1, row.a2, row.a3, row.shift));
    std::vector<std::string> arguments = {"km_fixed.pdb", "km_turned.pdb"};
    const testing::ProcessRun run = testing::run_process(program, arguments);
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::vector<std::string> lines = testing::file_lines("km_turnedr.pdb");
    EXPECT_LT(final_distance(lines), 1e-3);
    // A is the inverse motion: A3 = Rᵀ, Shift = −Rᵀ·shift.
    Matrix3 r{};
    superpose::getmatrot(row.a1, row.a2, row.a3, r);
    const std::array<double, 16> a = matrix_of(lines);
    for (int i = 0; i < 3; ++i) {
      double shift = 0;
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(a[4 * i + j], r[3 * i + j], 1e-4) << i << j;  // (Rᵀ)_ij = R_ji
        shift -= r[3 * i + j] * row.shift[j];
      }
      EXPECT_NEAR(a[4 * i + 3], shift, 1e-3) << i;
    }
    // The moved coordinates are the template's.
    for (std::size_t i = 0; i < block.size(); ++i) {
      EXPECT_EQ(lines[21 + i].substr(0, 30), atom_line(i + 1, " CA ", block[i]).substr(0, 30));
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(std::stod(lines[21 + i].substr(30 + 8 * k, 8)), block[i][k], 2e-3);
      }
    }
  }
}

TEST(StackfitProgram, SymmetryTurnsOnlyAboutZ) {
  // A P3 body: the template centred on the Z axis; the copy turned by 20° about Z. Only the
  // angle about Z is free; A3 must be Rz(−20°).
  std::vector<Point> body = ellipsoid_body(300, 6);
  Point centre{0, 0, 0};
  for (const Point& p : body) {
    for (int k = 0; k < 3; ++k) centre[k] += p[k] / body.size();
  }
  for (Point& p : body) {
    for (int k = 0; k < 3; ++k) p[k] -= centre[k];
  }
  write_pdb("sym.pdb", body);
  const double turn = 20 * std::numbers::pi / 180;
  write_pdb("symturned.pdb", moved(body, 0, 0, turn, {0, 0, 0}));
  const testing::ProcessRun run = testing::run_process(program, {"sym.pdb", "symturned.pdb", "P3"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> lines = testing::file_lines("symturnedr.pdb");
  EXPECT_EQ(lines[8], " Point symmetry of the particle ......................... : P3");
  EXPECT_LT(final_distance(lines), 0.01);
  const std::array<double, 16> a = matrix_of(lines);
  const double angle = std::atan2(a[4], a[0]);  // A3 = Rz(φ): a21 = sin φ, a11 = cos φ
  EXPECT_NEAR(angle * 180 / std::numbers::pi, -20.0, 0.05);
  EXPECT_NEAR(a[10], 1.0, 1e-6);
  // No shift but that of the centres, which the 3-decimal coordinates leave slightly apart.
  EXPECT_NEAR(a[3], 0.0, 1e-3);
  EXPECT_NEAR(a[7], 0.0, 1e-3);

  // P22 class: nothing moves, each try ends where it started.
  const testing::ProcessRun fixed =
      testing::run_process(program, {"sym.pdb", "symturned.pdb", "P222"});
  ASSERT_EQ(fixed.exit_status, 0);
  const std::size_t table = fixed.output.find("No.   Initial      Final        Orientation\n");
  ASSERT_NE(table, std::string::npos);
  std::istringstream rows(fixed.output.substr(table));
  std::string header;
  std::getline(rows, header);
  for (int t = 1; t <= 4; ++t) {
    int number = 0;
    double initial = 0, final = 0;
    rows >> number >> initial >> final;
    std::string rest;
    std::getline(rows, rest);
    EXPECT_EQ(number, t);
    EXPECT_EQ(initial, final);
  }
}

TEST(StackfitProgram, MirrorImageNeedsEnantiomorphs) {
  const std::vector<Point> body = ellipsoid_body(300, 7);
  std::vector<Point> mirror = body;
  for (Point& p : mirror) p[0] = -p[0];
  write_pdb("mi_fixed.pdb", body);
  write_pdb("mi_mirror.pdb", mirror);
  const testing::ProcessRun off = testing::run_process(program, {"mi_fixed.pdb", "mi_mirror.pdb"});
  ASSERT_EQ(off.exit_status, 0);
  std::vector<std::string> lines = testing::file_lines("mi_mirrorr.pdb");
  EXPECT_GT(final_distance(lines), 0.1);
  EXPECT_EQ(lines[10], "--  Enantiomorphs were DISABLED --");
  EXPECT_EQ(lines[11].substr(0, 38), " Distance after inertia axes alignment");

  const testing::ProcessRun on =
      testing::run_process(program, {"mi_fixed.pdb", "mi_mirror.pdb", "y"});
  ASSERT_EQ(on.exit_status, 0);
  lines = testing::file_lines("mi_mirrorr.pdb");
  EXPECT_LT(final_distance(lines), 1e-3);
  EXPECT_EQ(lines[10], "--  Enantiomorphs were ENABLED --");
  EXPECT_EQ(lines[11], "--  An enantiomorph has been chosen  -- ");
  EXPECT_EQ(on.output.find("How many"), std::string::npos);
  // Batch mode tries every entry: 8 with enantiomorphs.
  EXPECT_NE(on.output.find("\n  8 "), std::string::npos);
}

TEST(StackfitProgram, DialogueFromTheAveragingAnswerFile) {
  write_pdb("dl_fixed.pdb", ellipsoid_body(200, 8));
  write_pdb("dl_turned.pdb", moved(ellipsoid_body(200, 8), 0.3, 0.2, -0.4, {1, 2, 3}));
  std::filesystem::remove("dl_turnedr.pdb");
  // The answer file of the alignment program: symmetry, template, mode, moving structure, Y,
  // output name, two blank lines and N.
  const testing::ProcessRun run =
      testing::run_process(program, {}, {"P1  \ndl_fixed\n1\ndl_turned\nY\ndl_turnedr\n\n\nN\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("Superimposes one 3D structure onto another"), std::string::npos);
  EXPECT_NE(run.output.find("Type stackfit13 /h for short help"), std::string::npos);
  const std::vector<std::string> lines = testing::file_lines("dl_turnedr.pdb");
  ASSERT_GE(lines.size(), 22u);
  EXPECT_LT(final_distance(lines), 1e-3);
  EXPECT_EQ(lines[9], "--  ONLY BACKBONES are superimposed --");
  EXPECT_EQ(lines[10], "--  Enantiomorphs were ENABLED --");

  // A missing file and answers out of range are asked again; end of input ends with 0.
  const testing::ProcessRun again = testing::run_process(
      program, {},
      {"\ndl_absent\ndl_fixed\n0\ndl_turned\nN\ndl_out2\n9\n0\n2\n7\n1\nY\ndl_out3.x\n1\n"});
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_TRUE(std::filesystem::exists("dl_out2.pdb"));
  EXPECT_TRUE(std::filesystem::exists("dl_out3.pdb"));
  std::size_t prompts = 0;
  for (std::size_t at = 0;
       (at = again.output.find("Template structure file name", at)) != std::string::npos; ++at) {
    ++prompts;
  }
  EXPECT_EQ(prompts, 2u);
  std::size_t orientation_prompts = 0;
  for (std::size_t at = 0;
       (at = again.output.find("How many orientations to try?", at)) != std::string::npos; ++at) {
    ++orientation_prompts;
  }
  EXPECT_EQ(orientation_prompts, 3u);  // 9 and 0 asked again
}

TEST(StackfitProgram, FailuresLeaveNoOutput) {
  // Batch: a file that cannot be read.
  write_pdb("fl_fixed.pdb", cut_block());
  testing::ProcessRun run = testing::run_process(program, {"fl_fixed.pdb", "fl_absent.pdb"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("Error reading file fl_absent.pdb\n"), std::string::npos) << run.output;

  // Backbone mode reads only the CA atoms; an ATOM line with unreadable coordinates that the
  // fit skipped stops the copy: no output at all.
  std::string bad = atom_line(999, " N  ", {1, 2, 3});
  bad.replace(38, 8, " garbage");
  write_pdb("fl_badcopy.pdb", cut_block(), {bad});
  std::filesystem::remove("fl_badcopyr.pdb");
  run = testing::run_process(program, {"fl_fixed.pdb", "fl_badcopy.pdb", "1"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("\n Error reading (X,Y,Z) in string :\n\n " + bad.substr(0, 54) + "\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("fl_badcopyr.pdb"));
  EXPECT_FALSE(std::filesystem::exists("fl_badcopyr.pdb.part"));

  // Batch: an output that cannot be opened.
  write_pdb("fl_blocked.pdb", cut_block());
  std::filesystem::create_directories("fl_blockedr.pdb");
  run = testing::run_process(program, {"fl_fixed.pdb", "fl_blocked.pdb"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Cannot open output file fl_blockedr.pdb\n"), std::string::npos);
}

// A body-file point that is not finite (NaN, ±∞ in its single-precision bytes) would poison the
// centre and every distance: the reader refuses the file, and the batch run stops without an
// output; the body file stays byte for byte.
TEST(StackfitProgram, BodyFilePointsThatAreNotFinite) {
  const std::vector<Point> body = ellipsoid_body(250, 9);
  const std::array<std::byte, 4> carried = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
  write_pdb("nf_fixed.pdb", body);
  struct Case {
    std::size_t offset;  // byte of the point list changed
    std::string bytes;   // big-endian single precision
    std::string point;   // the point's number in the message
    const char* why;
  };
  const Case cases[] = {
      {140, std::string("\x7F\xC0\x00\x00", 4), "1", "NaN as x of the first point"},
      {140 + 12 * 7 + 4, std::string("\x7F\x80\x00\x00", 4), "8", "+inf as y of point 8"},
      {140 + 12 * 249 + 8, std::string("\xFF\x80\x00\x00", 4), "250", "-inf as z of the last"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_sld("nf_body.sld", "body", carried, body));
    std::string bytes;
    {
      std::ifstream in("nf_body.sld", std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.replace(c.offset, 4, c.bytes);
    std::ofstream("nf_body.sld", std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove("nf_bodyr.sld");
    const testing::ProcessRun run = testing::run_process(program, {"nf_fixed.pdb", "nf_body.sld"});
    EXPECT_EQ(run.exit_status, 1) << c.why << "\n" << run.output;
    const std::string message =
        " Coordinates not finite at point " + c.point + " of file nf_body.sld\n";
    EXPECT_NE(run.output.find(message), std::string::npos) << c.why << "\n" << run.output;
    EXPECT_FALSE(std::filesystem::exists("nf_bodyr.sld")) << c.why;
    std::ifstream in("nf_body.sld", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << c.why;
  }
}

TEST(StackfitProgram, BodyFilesInAndOut) {
  const std::vector<Point> body = ellipsoid_body(250, 9);
  const std::array<std::byte, 4> carried = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
  write_pdb("bf_fixed.pdb", body);
  ASSERT_TRUE(
      write_sld("bf_body.sld", "turned body", carried, moved(body, 0.4, -0.2, 0.9, {2, 1, -3})));
  std::filesystem::remove("bf_bodyr.sld");
  const testing::ProcessRun run = testing::run_process(program, {"bf_fixed.pdb", "bf_body.sld"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  BodyFile result;
  ASSERT_EQ(load_sld("bf_bodyr.sld", result), body_read);
  EXPECT_EQ(result.name_text.substr(0, 11), "turned body");
  EXPECT_EQ(result.carried, carried);
  ASSERT_EQ(result.points.size(), body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(result.points[i][k], body[i][k], 2e-3);
  }
  // A body-file template in the dialogue: no mode question; the output gets ".sld" when the
  // moving structure is a body file too.
  ASSERT_TRUE(write_sld("bf_template.sld", "template", carried, body));
  const testing::ProcessRun dialogue =
      testing::run_process(program, {}, {"\nbf_template.sld\nbf_body.sld\nN\nbf_out\n\n\nN\n"});
  ASSERT_EQ(dialogue.exit_status, 0) << dialogue.output;
  EXPECT_EQ(dialogue.output.find("Enter mode"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("bf_out.sld"));
}

TEST(StackfitOptions, FileTypesByName) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"model.ent", "model.pdb"}, {"model.SLD", "model.pdb"}, {"model", "model.pdb"},
      {"run.1.pdb", "run.1.pdb"}, {"./m/a", "./m/a.pdb"},     {"x.pd", "x.pdb"},
  };
  for (const auto& [given, read] : names) {
    EXPECT_FALSE(superpose::names_body_file(given)) << given;
    EXPECT_EQ(superpose::pdb_file_name(given), read) << given;
  }
  EXPECT_TRUE(superpose::names_body_file("body.sld"));
  EXPECT_TRUE(superpose::names_body_file("../d.x/body.sld"));
}

TEST(StackfitOptions, CommandLineAndSymmetryAnswers) {
  struct Row {
    std::vector<std::string> arguments;
    int mode;
    char enantiomorphs;
    std::string symmetry;
  };
  const std::vector<Row> rows = {
      {{"a", "b", "1", "Y", "P3"}, 1, 'Y', "P3"},
      {{"a", "b", "1"}, 1, '1', "P1"},
      {{"a", "b", "y"}, 0, 'Y', "P1"},
      {{"a", "b", "P3", "N"}, 0, 'N', "P3"},
      {{"a", "b", "p222x"}, 0, 'P', "P222"},
  };
  for (const Row& row : rows) {
    const StackfitOptions options = parse_arguments(row.arguments);
    EXPECT_TRUE(options.batch);
    EXPECT_EQ(options.mode, row.mode);
    EXPECT_EQ(options.enantiomorphs, row.enantiomorphs);
    EXPECT_EQ(options.symmetry, row.symmetry);
  }
  EXPECT_TRUE(parse_arguments({"/H"}).help);
  EXPECT_FALSE(parse_arguments({}).batch);

  const std::vector<std::pair<std::string, std::string>> symbols = {
      {"p5", "P5"},     {"P30", "P1"},    {"X2", "P1"},   {"P12", "P1"},
      {"P15", "P15"},   {"P222", "P222"}, {"P62", "P62"}, {"P23", "P23"},
      {"p432", "P432"}, {"PICO", "PICO"}, {"P132", "P1"},
  };
  for (const auto& [given_symbol, accepted] : symbols) {
    const auto& given = given_symbol;  // a lambda cannot capture a structured binding in C++20
    std::string result;
    // clang (14) lets no lambda capture a structured binding: a named reference goes in.
    const auto& symbol = given;
    testing::console_text_of([&] { result = accepted_symmetry(symbol); });
    EXPECT_EQ(result, accepted) << given;
  }
}

}  // namespace
}  // namespace pelmo::stackfit
