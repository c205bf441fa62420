// fitrefine run as a program: one local refinement from the positions as read undoes a small
// known motion (turn about an axis through the origin and shift) but not a large turn; its
// dialogue in the bench's answer order, its progress lines, modes, file kinds and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "fitrefine.hpp"
#include "model_fixtures.hpp"
#include "sasdata/body_files.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace pelmo::fitrefine {
namespace {

using Point = testing::ModelPoint;
using testing::lines_of;
using testing::write_pdb;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/fitrefine";

// Turned by `degrees` about the axis (1, 2, 2)/3 through the origin, then shifted.
std::vector<Point> turned(const std::vector<Point>& points, double degrees, Point shift,
                          Matrix3& r) {
  const double t = degrees * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
  const double u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int cross = (i + 1) % 3 == j ? -1 : ((j + 1) % 3 == i ? 1 : 0);
      r[3 * j + i] =
          (i == j ? c : 0) + (1 - c) * u[i] * u[j] + (i == j ? 0 : cross * s * u[3 - i - j]);
    }
  }
  std::vector<Point> result;
  for (const Point& p : points) {
    Point q{};
    for (int i = 0; i < 3; ++i) q[i] = r[i] * p[0] + r[3 + i] * p[1] + r[6 + i] * p[2] + shift[i];
    result.push_back(q);
  }
  return result;
}

double caption_value(const std::vector<std::string>& lines, const std::string& caption) {
  for (const std::string& line : lines) {
    if (line.rfind(caption, 0) == 0) return std::stod(line.substr(59));
  }
  return -1;
}

TEST(FitrefineProgram, UndoesASmallMotionButNotALargeTurn) {
  const std::vector<Point> body = testing::random_body(500, 41);
  write_pdb("fr_fixed.pdb", body);
  Matrix3 r{};
  write_pdb("fr_small.pdb", turned(body, 10, {1, -0.5, 0.5}, r));
  testing::ProcessRun run = testing::run_process(program, {"fr_fixed.pdb", "fr_small.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::vector<std::string> lines = lines_of("fr_smallr.pdb");
  EXPECT_LT(caption_value(lines, " Final distance"), 0.01);
  EXPECT_GT(caption_value(lines, " Initial distance"), 0.3);
  // The resulting rotation M undoes the turn: M·R = I to 0.05°.
  std::size_t at = 0;
  while (lines[at] != " Resulting rotation matrix: ") ++at;
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    std::istringstream row(lines[at + 1 + i]);
    row >> m[i][0] >> m[i][1] >> m[i][2];
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double product = 0;
      for (int k = 0; k < 3; ++k) product += m[i][k] * r[3 * j + k];
      EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 0.05 * std::numbers::pi / 180) << i << j;
    }
  }
  // One progress line per iteration, numbered on.
  std::istringstream screen(run.output);
  int expected = 0, progress = 0;
  for (std::string line; std::getline(screen, line);) {
    if (line.rfind(" Iteration", 0) != 0) continue;
    EXPECT_EQ(std::stoi(line.substr(10, 6)), expected++);
    ++progress;
  }
  EXPECT_GT(progress, 3);

  // 60° about Z: beyond the angle bounds of ±0.78539815.
  write_pdb("fr_large.pdb", testing::moved(body, 0, 0, std::numbers::pi / 3, {0, 0, 0}));
  run = testing::run_process(program, {"fr_fixed.pdb", "fr_large.pdb"});
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_GT(caption_value(lines_of("fr_larger.pdb"), " Final distance"), 0.1);

  run = testing::run_process(program, {"fr_fixed.pdb", "fr_fixed.pdb"});
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_NE(run.output.find(" Initial distance ....................................... : 0.0\n"),
            std::string::npos);
}

TEST(FitrefineProgram, DialogueModesKindsAndFailures) {
  const std::vector<Point> body = testing::random_body(200, 42);
  std::vector<std::string> others;
  for (int i = 0; i < 5; ++i) others.push_back(testing::atom_line(900 + i, " N  ", body[i]));
  write_pdb("fd_fixed.pdb", body, others);  // CA records and five N records
  Matrix3 r{};
  const std::array<std::byte, 4> carried{};
  ASSERT_TRUE(write_sld("fd_moving.sld", "moving", carried, turned(body, 5, {0.5, 0, 0}, r)));
  // The bench's answers: template, mode, moving structure, output name. Mode 1: the template
  // fits on its CA atoms, the body file on all its points.
  testing::ProcessRun run =
      testing::run_process(program, {}, {"fd_fixed\n1\nfd_moving.sld\nfd_out.sld\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("Superposition refinement for 3D structures"), std::string::npos);
  EXPECT_NE(run.output.find(" Number of atoms read ................................... : 200\n"),
            std::string::npos);
  BodyFile out;
  ASSERT_EQ(load_sld("fd_out.sld", out), body_read);
  EXPECT_EQ(out.points.size(), body.size());

  // Mode 1 on a file without CA atoms reads nothing: asked again; the end of input there ends
  // with the refusal's reason and status 1.
  std::vector<Point> none = body;
  std::ofstream nitrogen("fd_nitrogen.pdb");
  for (int i = 0; i < 20; ++i) nitrogen << testing::atom_line(i + 1, " N  ", body[i]) << '\n';
  nitrogen.close();
  run = testing::run_process(program, {}, {"fd_nitrogen\n1\n"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(run.output.ends_with(":  Error reading file fd_nitrogen.pdb\n")) << run.output;
  std::size_t questions = 0;
  for (std::size_t at = 0;
       (at = run.output.find("Template structure file name", at)) != std::string::npos; ++at) {
    ++questions;
  }
  EXPECT_EQ(questions, 2u);

  // Batch: all atoms moved and written; an unknown extension and an unwritable output stop.
  run = testing::run_process(program, {"fd_fixed.pdb", "fd_fixed.pdb"});
  ASSERT_EQ(run.exit_status, 0);
  const std::vector<std::string> lines = lines_of("fd_fixedr.pdb");
  EXPECT_EQ(lines[8], "--  ALL ATOMS are superimposed --");
  int atoms = 0;
  for (const std::string& line : lines) atoms += line.rfind("ATOM", 0) == 0;
  EXPECT_EQ(atoms, 205);
  run = testing::run_process(program, {"fd_fixed.pdb", "fd_fixed.xyz"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("Error reading file fd_fixed.xyz"), std::string::npos);
  std::filesystem::create_directories("fd_blockr.pdb");
  write_pdb("fd_block.pdb", body);
  run = testing::run_process(program, {"fd_fixed.pdb", "fd_block.pdb"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Cannot open output file fd_blockr.pdb"), std::string::npos);

}

// The command line as a user may mistype it: a single name is a usage error (the usage text,
// status 1) and the named file stays as it was; -h and -H ask for the text (status 0).
TEST(FitrefineProgram, UsageErrorsEndWithStatusOne) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
  };
  const std::string kept = "ATOM      1  CA  GLY A   1       1.000   2.000   3.000  1.00 20.00\n";
  std::ofstream("only_one.pdb") << kept;
  const std::string first = "\n --- FITREFINE usage: --------\n", last = "specified interactively.\n";
  for (const Row& row : {Row{{"only_one.pdb"}, 1}, Row{{"only_one"}, 1}, Row{{"-h"}, 0},
                         Row{{"-H"}, 0}}) {
    const testing::ProcessRun run = testing::run_process(program, row.arguments);
    EXPECT_EQ(run.exit_status, row.status) << row.arguments[0];
    EXPECT_EQ(run.output.substr(0, first.size()), first) << row.arguments[0];
    ASSERT_GE(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << row.arguments[0];
    EXPECT_EQ(testing::file_contents("only_one.pdb"), kept);
  }
  std::filesystem::remove("only_one.pdb");
}

TEST(Fitrefine, FileKindsByExtension) {
  struct Row {
    std::string given, read;
    bool body;
  };
  for (const Row& row : std::vector<Row>{{"a", "a.pdb", false},
                                         {"a.pdb", "a.pdb", false},
                                         {"a.PDB", "a.PDB", false},
                                         {"a.sld", "a.sld", true},
                                         {"d.x/a", "d.x/a.pdb", false},
                                         {"a.SLD", "", false},
                                         {"a.ent", "", false}}) {
    bool body = false;
    EXPECT_EQ(readable_name(row.given, body), row.read) << row.given;
    EXPECT_EQ(body, row.body) << row.given;
  }
}

}  // namespace
}  // namespace pelmo::fitrefine
