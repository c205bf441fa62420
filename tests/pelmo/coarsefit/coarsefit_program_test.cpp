// stackfit20 run as a program: rough sets, try sections and the refinement on structures
// with known answers, its dialogue defaults and answer file, and the rough grid itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "coarsefit.hpp"
#include "console_capture.hpp"
#include "model_fixtures.hpp"
#include "subprocess.hpp"

namespace pelmo::coarsefit {
namespace {

using testing::ellipsoid_body;
using testing::lines_of;
using testing::moved;
using testing::write_pdb;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/stackfit20";
const std::string final_caption = " --- Final Transformation matrix --- ";

int count_of(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

TEST(CoarsefitProgram, RoughSetsSectionsAndTheRefinement) {
  // A 120-point template is its own rough set; a 3000-point copy of a larger body, turned and
  // shifted, gets a grid of about 100 knots.
  const std::vector<superpose::Point> big = testing::packed_body(1.68);
  ASSERT_GT(big.size(), 2500u);
  ASSERT_LT(big.size(), 3500u);
  write_pdb("cf_small.pdb", ellipsoid_body(120, 22));
  write_pdb("cf_big.pdb", big);
  const std::vector<superpose::Point> irregular = testing::random_body(1500, 25);
  write_pdb("cf_irregular.pdb", irregular);
  write_pdb("cf_turned.pdb", moved(irregular, 0.7, -0.4, 2.0, {5, -6, 7}));
  testing::ProcessRun run = testing::run_process(program, {"cf_small.pdb", "cf_big.pdb"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::size_t knots_line = run.output.find(" Number of knots in the rough grid");
  ASSERT_NE(knots_line, std::string::npos);
  EXPECT_LT(run.output.find("Fineness of the template"), knots_line);  // none for the template
  const int knots = std::stoi(run.output.substr(knots_line + 59, 8));
  EXPECT_GT(knots, 60);
  EXPECT_LT(knots, 250);
  std::vector<std::string> lines = lines_of("cf_bigr.pdb");
  EXPECT_EQ(lines[0].substr(0, 25), " Created by COARSEFIT on ");
  EXPECT_EQ(lines[0].size(), 25u + 24u);
  EXPECT_EQ(lines[2], "  ---  ROUGH search  ---  ");
  EXPECT_EQ(lines[5], " Resampled number of points ............................. : 120");
  EXPECT_EQ(count_of(lines, "  --- ith Transformation matrix --- "), 4);  // batch: no mirrors
  EXPECT_EQ(count_of(lines, "  ---  REFINEMENT  ---  "), 1);
  EXPECT_EQ(count_of(lines, " Final distance"), 1);

  // Onto a turned and shifted copy: the final matrix is the inverse motion, enantiomorphs
  // on with "y" (8 sections).
  run = testing::run_process(program, {"cf_irregular.pdb", "cf_turned.pdb", "y"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  lines = lines_of("cf_turnedr.pdb");
  EXPECT_EQ(count_of(lines, "  --- ith Transformation matrix --- "), 8);
  EXPECT_EQ(count_of(lines, "--  Enantiomorphs were ENABLED --"), 1);
  EXPECT_LT(testing::final_distance(lines), 0.01);
  const Matrix3 r = testing::turn_matrix(0.7, -0.4, 2.0);
  const std::array<double, 16> a = testing::matrix_after(lines, final_caption);
  const superpose::Point shift = {5, -6, 7};
  for (int i = 0; i < 3; ++i) {
    double back = 0;
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(a[4 * i + j], r[3 * i + j], 0.05 * std::numbers::pi / 180) << i << j;
      back -= r[3 * i + j] * shift[j];
    }
    EXPECT_NEAR(a[4 * i + 3], back, 0.05) << i;
  }
}

TEST(CoarsefitProgram, OntoItselfAndTheDialogue) {
  std::vector<std::string> long_line = {"REMARK" + std::string(74, 'x')};  // 80 columns
  write_pdb("cd_self.pdb", ellipsoid_body(200, 23), long_line);
  testing::ProcessRun run = testing::run_process(program, {"cd_self.pdb", "cd_self.pdb"});
  ASSERT_EQ(run.exit_status, 0);
  std::vector<std::string> lines = lines_of("cd_selfr.pdb");
  EXPECT_LT(testing::final_distance(lines), 1e-6);
  bool cut = false;
  for (const std::string& line : lines) cut |= line == long_line[0].substr(0, 78);
  EXPECT_TRUE(cut);

  // The alignment program's eight answers: template, mode 1, moving, Y, output, then lines
  // the program does not read. The dialogue's enantiomorph default is Y.
  write_pdb("cd_turned.pdb", moved(ellipsoid_body(200, 23), 0.2, 0.1, -0.3, {1, 1, 1}));
  run = testing::run_process(program, {}, {"cd_self\n1\ncd_turned\n\ncd_out\n\n\nN\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("Type stackfit20 /h for short help"), std::string::npos);
  EXPECT_EQ(run.output.find("Symmetry"), std::string::npos);
  EXPECT_EQ(run.output.find("How many orientations"), std::string::npos);
  lines = lines_of("cd_out.pdb");
  EXPECT_EQ(count_of(lines, "--  Enantiomorphs were ENABLED --"), 1);
  EXPECT_EQ(count_of(lines, "--  ONLY BACKBONES are superimposed --"), 1);
  EXPECT_LT(testing::final_distance(lines), 0.01);

  run = testing::run_process(program, {"/h"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(usage_lines()[1], "        ------- STACKFIT20 usage -------");
  EXPECT_NE(run.output.find("\n    stackfit20  (without parameters)\n"), std::string::npos);
  EXPECT_EQ(run.output.find("Symmetry"), std::string::npos);
}

TEST(Coarsefit, RoughGridKeepsTheKnotsNearThePoints) {
  const std::vector<superpose::Point> points = testing::packed_body(1.68);
  std::array<float, 3> centre{0, 0, 0};
  for (const auto& p : points) {
    for (int k = 0; k < 3; ++k) centre[k] += static_cast<float>(p[k]);
  }
  for (float& c : centre) c /= static_cast<float>(points.size());
  double r_atom = 4.0;
  const std::vector<superpose::Point> knots = gendamc(points, r_atom, centre);
  EXPECT_EQ(r_atom, 4.0);
  // Every knot is the nearest knot of some point, so each point lies within a knot spacing.
  for (const auto& p : points) {
    double best = 1e300;
    for (const auto& k : knots) {
      best = std::min(
          best, std::pow(p[0] - k[0], 2) + std::pow(p[1] - k[1], 2) + std::pow(p[2] - k[2], 2));
    }
    EXPECT_LT(std::sqrt(best), 2 * 4.0 * std::sqrt(3.0));
  }
  // Too small a radius for 50 000 knots is enlarged by 1.5 until it fits.
  double tiny = 0.3;
  std::vector<superpose::Point> fine;
  const std::string screen =
      pelmo::testing::console_text_of([&] { fine = gendamc(points, tiny, centre); });
  EXPECT_GT(tiny, 0.3);
  EXPECT_NE(screen.find(" *** Error generating sphere, rAtom increased\n"), std::string::npos);
}

TEST(Coarsefit, CommandLine) {
  struct Row {
    std::vector<std::string> arguments;
    int mode;
    char enantiomorphs;
  };
  for (const Row& row : std::vector<Row>{{{"a", "b"}, 0, 'N'},
                                         {{"a", "b", "1", "y"}, 1, 'Y'},
                                         {{"a", "b", "Y", "1"}, 1, 'Y'},
                                         {{"a", "b", "1"}, 1, '1'}}) {
    const CoarsefitOptions options = parse_arguments(row.arguments);
    EXPECT_EQ(options.mode, row.mode);
    EXPECT_EQ(options.enantiomorphs, row.enantiomorphs);
  }
  EXPECT_TRUE(parse_arguments({"/h"}).help);
}

}  // namespace
}  // namespace pelmo::coarsefit
