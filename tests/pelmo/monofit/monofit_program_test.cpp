// monofit run as a program: a subunit moved away at random is placed back into the P3 trimer
// that the library's symmetry mates built from it; the symmetry answers; batch runs read the
// symmetry from standard input and try the first orientation only.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "model_fixtures.hpp"
#include "monofit.hpp"
#include "sasdata/symmetry.hpp"
#include "subprocess.hpp"

namespace pelmo::monofit {
namespace {

using Point = testing::ModelPoint;
using testing::lines_of;
using testing::write_pdb;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/monofit";

// The subunit: an irregular blob off the Z axis; the trimer: it and its two mates.
std::vector<Point> subunit() {
  std::vector<Point> unit = testing::ellipsoid_body(80, 51, {10, 7, 6});
  for (Point& p : unit) p = {p[0] + 12, p[1] + 7, p[2] + 2};
  return unit;
}

std::vector<Point> trimer(const std::vector<Point>& unit) {
  const int n = static_cast<int>(unit.size());
  std::vector<double> xyz(9 * n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) xyz[3 * i + k] = unit[i][k];
  }
  gensymate("P3", n, 3 * n, xyz);
  std::vector<Point> points(3 * n);
  for (int i = 0; i < 3 * n; ++i) points[i] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
  // Centred already: the three copies sum to the Z axis; shift the mean z to 0.
  double z = 0;
  for (const Point& p : points) z += p[2] / points.size();
  for (Point& p : points) p[2] -= z;
  return points;
}

TEST(MonofitProgram, SubunitFindsItsPlaceInTheTrimer) {
  const std::vector<Point> unit = subunit();
  write_pdb("mf_trimer.pdb", trimer(unit));
  write_pdb("mf_unit.pdb", testing::moved(unit, 1.9, -0.8, 2.7, {30, -20, 15}));
  // Template, mode, symmetry, subunit, enantiomorphs, output, every orientation, the best
  // result, no other.
  const testing::ProcessRun run =
      testing::run_process(program, {}, {"mf_trimer\n0\nP3\nmf_unit\nN\nmf_out\n4\n\nN\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> lines = lines_of("mf_out.pdb");
  const double best = testing::final_distance(lines);
  EXPECT_GE(best, 0.0);
  EXPECT_LT(best, 0.8);  // 0 is exact; clearly below 1 (0.576 when written)
  RecordProperty("best_final_distance", std::to_string(best));
  EXPECT_EQ(lines[8], "--  ALL ATOMS are superimposed --");
  EXPECT_EQ(lines[9], "--  Enantiomorphs were DISABLED --");
  EXPECT_EQ(run.output.find("Point symmetry"), std::string::npos);
  EXPECT_NE(run.output.find("No.   Initial      Final        Orientation\n"), std::string::npos);
}

// An output file that cannot be opened sends the dialogue back to the output name, and then to
// the orientation table, the number of orientations and all tries again before writing.
TEST(MonofitProgram, UnopenableOutputSearchesAgain) {
  const std::vector<Point> unit = subunit();
  write_pdb("mo_trimer.pdb", trimer(unit));
  write_pdb("mo_unit.pdb", testing::moved(unit, 0.3, 0.2, 0.1, {3, 2, 1}));
  std::filesystem::remove("mo_again.pdb");
  const testing::ProcessRun run = testing::run_process(
      program, {}, {"mo_trimer\n0\nP3\nmo_unit\nN\nmo_missing/out\n1\n\nmo_again\n1\n\nN\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::size_t tables = 0, questions = 0;
  for (std::size_t at = 0; (at = run.output.find("orientation table", at)) != std::string::npos;
       ++at) {
    ++tables;
  }
  for (std::size_t at = 0;
       (at = run.output.find("How many orientations to try?", at)) != std::string::npos; ++at) {
    ++questions;
  }
  EXPECT_EQ(tables, 2u);
  EXPECT_EQ(questions, 2u);
  ASSERT_TRUE(std::filesystem::exists("mo_again.pdb"));
  EXPECT_GE(testing::final_distance(lines_of("mo_again.pdb")), 0.0);
}

TEST(MonofitProgram, BatchReadsTheSymmetryAndTriesTheFirstEntry) {
  const std::vector<Point> unit = subunit();
  write_pdb("mb_trimer.pdb", trimer(unit));
  write_pdb("mb_unit.pdb", testing::moved(unit, 0.3, 0.2, 0.1, {3, 2, 1}));
  // P12 and P72 are refused and asked again.
  testing::ProcessRun run =
      testing::run_process(program, {"mb_trimer.pdb", "mb_unit.pdb"}, {"P12\nP72\nP3\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::size_t questions = 0;
  for (std::size_t at = 0; (at = run.output.find("Symmetry: Pn(2)", at)) != std::string::npos;
       ++at) {
    ++questions;
  }
  EXPECT_EQ(questions, 3u);
  std::istringstream screen(run.output.substr(run.output.find("No.   Initial")));
  std::string header, first, second;
  std::getline(screen, header);
  std::getline(screen, first);
  std::getline(screen, second);
  EXPECT_EQ(first.substr(0, 3), "  1");
  EXPECT_EQ(second.find("  2  "), std::string::npos);  // one orientation only
  EXPECT_TRUE(std::filesystem::exists("mb_unitr.pdb"));

  std::filesystem::remove("mb_unitr.pdb");
  run = testing::run_process(program, {"mb_trimer.pdb", "mb_unit.pdb"}, {""});
  EXPECT_EQ(run.exit_status, 0);  // ends at the symmetry question
  EXPECT_FALSE(std::filesystem::exists("mb_unitr.pdb"));
}

// The banner's hint names this program and the key it takes: the command it shows, typed as
// it stands, prints the usage text, whose commands name this program too.
TEST(MonofitProgram, BannerHintTypedAsShownPrintsTheUsage) {
  const testing::ProcessRun dialogue = testing::run_process(program, {}, {""});
  EXPECT_EQ(dialogue.exit_status, 0) << dialogue.output;
  const std::string hint = " ***        Type monofit -h for short help               *** \n";
  ASSERT_NE(dialogue.output.find(hint), std::string::npos) << dialogue.output;
  const testing::ProcessRun help = testing::run_process(
      std::string(PELMO_PROGRAM_DIR) + "/monofit", {"-h"}, {""});
  EXPECT_EQ(help.exit_status, 0) << help.output;
  EXPECT_EQ(help.output.find("Cannot open file"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("    monofit <filename1.pdb> <filename2.pdb>\n"), std::string::npos)
      << help.output;
  EXPECT_NE(help.output.find("    monofit  (without parameters)\n"), std::string::npos);
  EXPECT_EQ(help.output.find("    stackfit13 "), std::string::npos);
}

TEST(Monofit, SymmetryAnswersAndMates) {
  struct Row {
    const char* answer;
    bool valid;
    int n, m;
    const char* generator;
  };
  for (const Row& row : std::vector<Row>{{"P2", true, 2, 1, "P2"},
                                         {"P21", true, 2, 1, "P2"},
                                         {"p32", true, 3, 2, "P32"},
                                         {"P222", true, 2, 2, "P22"},
                                         {"P22", true, 2, 2, "P22"},
                                         {"P1", true, 1, 1, "P1"},
                                         {"P6", true, 6, 1, "P6"},
                                         {"P12", false, 0, 0, ""},
                                         {"P72", false, 0, 0, ""},
                                         {"X2", false, 0, 0, ""}}) {
    MateSymmetry symmetry;
    EXPECT_EQ(decode_answer(row.answer, symmetry), row.valid) << row.answer;
    if (!row.valid) continue;
    EXPECT_EQ(symmetry.n, row.n) << row.answer;
    EXPECT_EQ(symmetry.m, row.m) << row.answer;
    EXPECT_EQ(symmetry.generator_symbol(), row.generator) << row.answer;
  }
  // The trimer against its own subunit in place: nsdsym 0; P1 is the plain NSD.
  const std::vector<Point> unit = subunit();
  const std::vector<Point> three = trimer(unit);
  std::vector<Point> placed;
  const double fa2 = superpose::avgnn(three), fb2 = superpose::avgnn(unit);
  const MateSymmetry p3{3, 1};
  // The placed subunit: the first third of the trimer.
  placed.assign(three.begin(), three.begin() + unit.size());
  EXPECT_NEAR(nsdsym(three, fa2, placed, fb2, p3), 0.0, 1e-12);
  EXPECT_EQ(nsdsym(three, fa2, placed, fb2, MateSymmetry{}),
            superpose::nsd(three, fa2, placed, fb2));
  EXPECT_EQ(nsdsym1(three, fa2, placed, fb2, p3, {1, 1, 1}), nsdsym(three, fa2, placed, fb2, p3));
}

}  // namespace
}  // namespace pelmo::monofit
