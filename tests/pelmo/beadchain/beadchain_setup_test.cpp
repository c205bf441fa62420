// The rules of a beadchain run's set-up as tables: project names, knots, water-grid order,
// the schedule defaults, symmetry counts and the weighting of the knots; and the command line
// and the stops of batch runs (every stop exits 1 with its message, none loops).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "beadchain.hpp"
#include "console_capture.hpp"  // for run_with_answers
#include "goal.hpp"
#include "model_setup.hpp"
#include "pdis_out_fixtures.hpp"
#include "residue_model.hpp"
#include "sasdata/geometry.hpp"  // for agrid, angular_tables
#include "subprocess.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::beadchain {
namespace {

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/beadchain";

TEST(BeadchainSetup, RulesOfTheRun) {
  EXPECT_EQ(project_prefix("run.log"), "run");
  EXPECT_EQ(project_prefix("mymodel.log"), "mymode");
  EXPECT_EQ(project_prefix(".log"), "");
  EXPECT_EQ(default_knots(140.0), 256);  // not 280
  EXPECT_EQ(default_knots(5.1), 10);
  struct WaterRow {
    int residues, order, waters;
  } water_rows[] = {{100, 10, 90}, {89, 9, 56}, {90, 10, 90}, {1, 0, 0}};
  for (const WaterRow& row : water_rows) {
    EXPECT_EQ(default_water_order(row.residues), row.order) << row.residues;
    if (row.order > 0) {
      agrid(0, row.order);
      EXPECT_EQ(angular_tables().count, row.waters) << row.residues;
    }
  }
  const Schedule s = schedule_defaults(100, 0, 1);
  EXPECT_EQ(s.iterations, 50000);
  EXPECT_EQ(s.successes, 5000);
  EXPECT_EQ(s.min_successes, 50);
  EXPECT_EQ(schedule_defaults(120, 0, 60).iterations, 5000);  // int(√2)·5000
  EXPECT_EQ(capped_moves(100, 60), 66);
  EXPECT_EQ(capped_moves(1, 60), 1);
  struct SymmetryRow {
    const char* symbol;
    int neq;
  } symmetry_rows[] = {{"P1", 1}, {"P2", 2}, {"P32", 6}, {"P23", 12}, {"P432", 24}, {"PICO", 60}};
  for (const SymmetryRow& row : symmetry_rows) {
    EXPECT_EQ(equivalent_positions(row.symbol), row.neq) << row.symbol;
  }
  // 25 residues read in P23: 2 in the asymmetric part, 24 in all.
  const std::vector<std::array<double, 3>> asym = {{1, 2, 3}, {4, 1, 2}};
  EXPECT_EQ(with_mates("P23", asym).size(), std::size_t{25 / 12 * 12});
}

TEST(BeadchainSetup, WeightsOfTheKnots) {
  const std::vector<double> s = {0.0, 0.1, 0.2, 0.3};
  const std::vector<double> falling = {100, 1, 0.01, 1e-4};  // s²T largest at the second knot
  std::vector<double> w;
  ASSERT_TRUE(knot_weights(1, s, falling, 1e-150, w));
  EXPECT_DOUBLE_EQ(w[0], 0.01 / 100);
  EXPECT_DOUBLE_EQ(w[1], 0.01 / 1);
  EXPECT_DOUBLE_EQ(w[2], 0.04);
  ASSERT_TRUE(knot_weights(2, s, falling, 1e-150, w));
  EXPECT_DOUBLE_EQ(w[0], (0.01 / 100 + 0) / 2);
  ASSERT_TRUE(knot_weights(3, s, falling, 1e-150, w));
  EXPECT_DOUBLE_EQ(w[3], 0.3);
  ASSERT_TRUE(knot_weights(6, s, falling, 1e-150, w));
  EXPECT_DOUBLE_EQ(w[1], 1.0);
  EXPECT_FALSE(knot_weights(7, s, falling, 1e-150, w));
}

struct Case {
  std::vector<std::string> arguments;
  std::string message;
  int status;
};

TEST(BeadchainCommandLine, RefusalsAndStops) {
  pelmo::test::write_pdis_out("cl.out", pelmo::test::sphere_fixture(16.0, 120, 0.4));
  std::ofstream("bad.out") << "no run in this file\n";
  const Case cases[] = {
      // A batch run never loops back to the file question.
      {{"bad.out", "10"}, " Error -- The PDIS file bad.out cannot be used", 1},
      {{"/help"}, " Use in the batch mode:", 0},
      {{"cl.out", "10", "/sy", "X2"}, " Error: Illegal keyword value:", 1},
      {{"cl.out", "10", "/sy", "PAB"}, " Error: Illegal keyword value:", 1},
      {{"cl.out", "10", "/mo", "E"}, " Error: Illegal keyword value:", 1},
      {{"cl.out", "10", "/sd", "-3"}, " Error: Illegal keyword value:", 1},
      {{"cl.out", "10", "/zz", "1"}, " Error: unknown keyword:", 1},
      // P432 passes its check: the next stop is the file's extension.
      {{"cl.dat", "10", "/sy", "P432"}, " Error -- Wrong file extension cl.dat", 1},
      {{"none.out", "10"}, " Error -- File does not exist none.out", 1},
      {{"cl.out", "0"}, " Error -- Wrong number of dummy residues 0", 1},
      {{"cl.out", "8001"}, " Error -- Wrong number of dummy residues 8001", 1},
      {{"cl.out"}, " Error -- Pdis file name or nDR is missing or wrong number of arguments:", 1},
      // 8000 residues pass the command line and stop at the start model instead of looping.
      {{"cl.out", "8000", "/lo", "big"}, " Total number of DRs must be less than 8000 !!", 1},
      {{"cl.out", "4000", "/sy", "P2", "/lo", "big2"},
       " Total number of DRs must be less than 8000 !!", 1},
  };
  for (const Case& c : cases) {
    const testing::ProcessRun run = testing::run_process(program, c.arguments);
    EXPECT_EQ(run.exit_status, c.status) << c.arguments[0] << " " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << "\n" << run.output;
  }
  // The keyword line of a refused value.
  const testing::ProcessRun run = testing::run_process(program, {"cl.out", "10", "/sy", "X2"});
  EXPECT_NE(run.output.find(" Keyword #   1:  [/sy]  =  [X2]"), std::string::npos) << run.output;
}

// The output model would replace the start model: the run stops before the annealing.
TEST(BeadchainCommandLine, OutputNameOfTheStartModelStops) {
  pelmo::test::write_pdis_out("same.out", pelmo::test::sphere_fixture(16.0, 120, 0.4));
  {
    std::ofstream start("same.pdb");
    for (int i = 0; i < 12; ++i) {
      char record[100];
      std::snprintf(record, sizeof record,
                    "ATOM  %5d  CA  ASP %4d     %8.3f%8.3f%8.3f%6.2f%6.2f%2d%2d %d%d%d", i + 1,
                    i + 1, 3.8 * i - 20, 0.0, 0.0, 1.0, 20.0, 0, 2, 2, 0, 1);
      start << record << "\n";
    }
  }
  fill_sysinf();
  const testing::ConsoleRun r =
      testing::run_with_answers("U\nsame.log\nsame.out\nd\n\n\nsame.pdb\nP1\n\n\n", [] {
        ChainRun run;
        run.settings.seed = 3;
        run_beadchain(run);
      });
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_NE(r.screen.find(" Error -- output file same.pdb would replace the input file same.pdb"),
            std::string::npos)
      << r.screen;
}

// The knot spacing divides by nk − 1: an Expert answer of 1 knot stops the run.
TEST(BeadchainCommandLine, FewerThanTwoKnotsStop) {
  pelmo::test::write_pdis_out("knots.out", pelmo::test::sphere_fixture(16.0, 120, 0.4));
  fill_sysinf();
  const testing::ConsoleRun r =
      testing::run_with_answers("E\nknots.log\nknots.out\nd\n\n\n1\n", [] {
        ChainRun run;
        run.settings.seed = 3;
        run_beadchain(run);
      });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" Error -- Number of knots must be from 2 to 256: 1"), std::string::npos)
      << r.screen;
}

}  // namespace
}  // namespace pelmo::beadchain
