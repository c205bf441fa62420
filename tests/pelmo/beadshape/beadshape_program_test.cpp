// beadshape as a program: the batch command line and its refusals, the usage text, and whole
// runs on analytic fixtures whose model must have the body's size and shape.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bead_run_fixture.hpp"
#include "pdis_out_fixtures.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/beadshape";

using pelmo::beadshape::test::atom_positions;
using pelmo::testing::file_contents;

TEST(BeadshapeProgram, HelpPrintsOnlyTheUsage) {
  const ProcessRun run = run_process(program, {"/help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output.find("Ab inito"), std::string::npos) << "no banner";
  EXPECT_NE(run.output.find(" Use in the batch mode: \n"), std::string::npos);
  // Each line padded with blanks to 54 characters.
  EXPECT_NE(run.output.find("\n /mo <F>ast/<K>eep/<S>low                     (F)     \n"),
            std::string::npos);
  EXPECT_NE(run.output.find("\n /dr Direction of anisometry (has effect for P2 only) \n"),
            std::string::npos);
}

TEST(BeadshapeProgram, CommandLineRefusals) {
  pelmo::test::write_pdis_out("good.out", pelmo::test::sphere_fixture(30.0));
  pelmo::test::write_pdis_out("DATA.OUT", pelmo::test::sphere_fixture(30.0));
  std::ofstream("data.dat") << "1 2\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    const char* source;
  };
  const std::vector<Case> cases = {
      {{"good.out", "/xx", "1"},
       " Error: unknown keyword:\n Keyword #   1:  [/xx]  =  [1]\n", "unknown key"},
      {{"good.out", "/mo", "j"},
       " Error: Illegal keyword value:\n Keyword #   1:  [/mo]  =  [j]\n",
       "Jagged is reachable only in the dialogue"},
      {{"good.out", "/mo", "e"},
       " Error: Illegal keyword value:\n Keyword #   1:  [/mo]  =  [e]\n", "nor Expert"},
      {{"good.out", "/sy", "X3"},
       " Error: Illegal keyword value:\n Keyword #   1:  [/sy]  =  [X3]\n", "symbol letter"},
      {{"good.out", "/sd", "1", "/sy", "Pa"},
       " Error: Illegal keyword value:\n Keyword #   2:  [/sy]  =  [Pa]\n", "symbol digits"},
      {{"good.out", "/sd", "-4"},
       " Error: Illegal keyword value:\n Keyword #   1:  [/sd]  =  []\n",
       "a negative seed reads as a key of its own, leaving /sd without a value"},
      {{"data.dat"}, " Error -- Wrong file extension data.dat\n", "extension"},
      {{"missing.out"}, " Error -- File does not exist missing.out\n", "missing file"},
      {{"a.out", "b.out"},
       " Error -- Pdis file name is missing or wrong number of arguments:   2\n a.out\n b.out\n",
       "two positional words"},
  };
  for (const Case& c : cases) {
    fs::remove("good.log");
    const ProcessRun run = run_process(program, c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.source;
    EXPECT_EQ(run.output, c.message) << c.source;
    EXPECT_FALSE(fs::exists("good.log")) << c.source << ": nothing written";
  }
}

TEST(BeadshapeProgram, BatchReadingFailureStops) {
  // Under ten rows: the message, and a stop instead of reading the same file for ever.
  pelmo::test::write_pdis_out("short.out", pelmo::test::sphere_fixture(30.0, 8));
  const ProcessRun run = run_process(program, {"short.out", "/sd", "3"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" ERROR: Number of data points too small\n"), std::string::npos);
  std::ofstream("nomarks.out") << "just text\n";
  const ProcessRun none = run_process(program, {"nomarks.out"});
  EXPECT_EQ(none.exit_status, 1);
  // A symbol the set-up refuses (P12: the axis order 1 with a two-fold axis).
  pelmo::test::write_pdis_out("sym.out", pelmo::test::sphere_fixture(30.0));
  const ProcessRun p12 = run_process(program, {"sym.out", "/sy", "P12", "/sd", "2"});
  EXPECT_EQ(p12.exit_status, 1);
  EXPECT_NE(p12.output.find("P12"), std::string::npos);
}


struct Shape {
  double rg = 0, dmax = 0;
  std::size_t count = 0;
};
Shape shape_of(const std::vector<std::array<double, 3>>& atoms) {
  Shape s;
  s.count = atoms.size();
  double c[3] = {0, 0, 0};
  for (const auto& a : atoms)
    for (int k = 0; k < 3; ++k) c[k] += a[k] / atoms.size();
  for (const auto& a : atoms)
    for (int k = 0; k < 3; ++k) s.rg += std::pow(a[k] - c[k], 2) / atoms.size();
  s.rg = std::sqrt(s.rg);
  for (std::size_t i = 0; i < atoms.size(); ++i)
    for (std::size_t j = i + 1; j < atoms.size(); ++j) {
      double d = 0;
      for (int k = 0; k < 3; ++k) d += std::pow(atoms[i][k] - atoms[j][k], 2);
      s.dmax = std::max(s.dmax, std::sqrt(d));
    }
  return s;
}

// Expert answers that shorten a run: packing radius r0 and a short schedule.
std::string expert_answers(const std::string& input, const std::string& log, double r0,
                           int iterations, int steps, int seed_answer_unused = 0) {
  (void)seed_answer_unused;
  std::ostringstream a;
  a << "E\n" << log << "\n" << input << "\n"
    << "sphere test\n"  // description
    << "1\n"            // angular unit
    << "1\n"            // portion
    << "60\n"           // knots: enough to follow the sphere's minima
    << "-1\n"           // no constant
    << "10\n"           // order of harmonics
    << "\n"             // sphere
    << "P1\n"
    << "\n"             // diameter
    << r0 << "\n"
    << "\n"             // shape Unknown
    << "\n\n\n\n"       // contact radius, looseness, disconnectivity, peripheral weights
    << "\n"             // fixing thresholds
    << "Y\n"            // randomise
    << "\n\n\n"         // weight mode, scale, fix
    << "\n0.9\n1\n" << iterations << "\n" << iterations / 10 << "\n" << 5 << "\n" << steps
    << "\n";
  return a.str();
}

TEST(BeadshapeProgram, SphereGivesASphericalModel) {
  pelmo::test::PdisOutFixture f = pelmo::test::sphere_fixture(30.0);
  f.noise = 0.03;
  pelmo::test::write_pdis_out("ball.out", f);
  // In this process, so that the seed is fixed.
  const pelmo::beadshape::test::DialogueRun run =
      pelmo::beadshape::test::run_dialogue(expert_answers("ball.out", "ball.log", 3.0, 15000, 40));
  ASSERT_EQ(run.exit_status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
  const Shape s = shape_of(atom_positions("ball-1.pdb"));
  const double v = 5.660527230815401 * 27.0;
  // Independent truth: the uniform sphere of radius 30 Å.
  EXPECT_NEAR(s.rg, 23.24, 0.03 * 23.24) << "radius of gyration √(3/5)·R";
  EXPECT_NEAR(s.dmax, 60.0, 6.0) << "largest distance 2R";
  // The particle volume N_p·v of a shortened run falls short of 4πR³/3 = 113 100 Å³ (about
  // 70 000 Å³ here: the scale is free and the short schedule leaves the model porous); it is
  // recorded, not asserted.
  RecordProperty("particle_volume", std::to_string(s.count * v));
  const std::string log = file_contents("ball.log");
  const auto at = log.find("Final SQRT(Chi) against raw data");
  ASSERT_NE(at, std::string::npos);
  const double chi = std::stod(log.substr(log.find(": ", at) + 2));
  EXPECT_GT(chi, 0.8);
  EXPECT_LT(chi, 1.3);
  EXPECT_NE(log.find("    ===== BEADSHAPE53 finished at  "), std::string::npos);
  // The two halves hold every atom of the search volume once.
  const std::size_t solvent = atom_positions("ball-0.pdb").size();
  EXPECT_EQ(solvent + s.count, 683u) << "the sphere of 30 Å packed with r = 3 Å";
}

}  // namespace
