// bodymix run whole: the measured lysozyme SAXS curve of examples/ fitted by one ellipsoid
// through the optimisation package's bounded B-F-G-S, its answers from an answer file and the
// same answers typed at the terminal (with refused answers asked again), mixtures with core-shell
// phases from sasmodels, and the answers that stop a run from an answer file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "program_run_directory.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "write_faults.hpp"
#include "sys/format.hpp"

namespace pelmo::bodymix {
namespace {

// The package's commands: the user problem, B-F-G-S with simple bounds, one run.
constexpr const char* run_commands = "MODE,AUTO\nPROBLEM,USER\nMETHOD,SB\nRUN\nEXIT\n";

// One ellipsoid phase (a from 16 Å in 10..30, b from 1.5 in 0.5..3) on lys01.dat, s in 1/Å,
// the first half of the curve. The series word "test" in lower case is no test series.
std::string ellipsoid_answers(const std::string& phases = "1", const std::string& fraction = "0.5") {
  return "Lysozyme as one ellipsoid\nmeasured SAXS curve\ntest\n" + phases +
         "\n0.01\nELLIPSOID\n1 1 1\n16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n" + fraction + "\n";
}

class BodymixProgram : public testing::ProgramRunDirectory {
 protected:
  BodymixProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodymix") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat",
                               "lys01.dat");
    std::ofstream("quarn.inp") << "\n";
    std::ofstream("run.cmd") << run_commands;
  }
};

// The point of the package's final report.
std::vector<double> final_point(const std::string& output) {
  const std::size_t at = output.find(" at the point:\n");
  std::istringstream in(output.substr(at + 15));
  std::vector<double> x(3);
  for (double& v : x) in >> v;
  return x;
}

std::string minimum_line(const std::string& output) {
  const std::size_t at = output.find(" Produced function minimum");
  return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

TEST_F(BodymixProgram, FitsLysozymeFromItsAnswerFile) {
  testing::write_text("mix.ans", ellipsoid_answers());
  // The fit, then one evaluation at message level 11 at its end point: the report.
  testing::write_text("fit.cmd", "MODE,AUTO\nPROBLEM,USER\nMETHOD,SB\nRUN\nSET,STATUS,7,11\n"
                                 "PROBLEM,USER,O,1\nEXIT\n");
  const testing::ProcessRun r = run({"/cmd=fit.cmd", "/ucmd=mix.ans"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // 210 points up to half the last s, joined in threes.
  EXPECT_NE(r.output.find("         210         101\n"), std::string::npos);
  EXPECT_NE(r.output.find(" Number of points reduced to ............................ : 70\n"),
            std::string::npos);
  // In file mode the fourth unit line is not shown, nor any question.
  EXPECT_EQ(r.output.find("(4)"), std::string::npos);
  EXPECT_EQ(r.output.find("Enter"), std::string::npos);
  const std::vector<double> x = final_point(r.output);
  // Radius of gyration of the ellipsoid (a, a, ab): √((2a² + (ab)²)/5); lysozyme's is 14–15 Å
  // by the Guinier analysis of its SAXS curves.
  const double rg = std::sqrt((2 * x[1] * x[1] + x[1] * x[1] * x[2] * x[2]) / 5);
  EXPECT_GT(rg, 13.5) << r.output;
  EXPECT_LT(rg, 16.0);
  EXPECT_GT(x[2], 1.0);  // lysozyme is prolate
  // The report's phase line holds the end point; the structure factor of a first phase that
  // is no sphere is 0.
  const std::vector<std::string> fit = testing::file_lines("lys01.fit");
  ASSERT_EQ(fit.size(), 71u);
  EXPECT_EQ(fit[0].substr(0, 32), format_text("(I2,A3,3F9.2)", {1, "ELL", 1.0, x[1], x[2]}));
  const std::vector<std::string> str = testing::file_lines("lys01.str");
  ASSERT_EQ(str.size(), 71u);
  EXPECT_EQ(str[1].substr(15), "   0.000000    ");
  const std::vector<std::string> log = testing::file_lines("bodymix.log");
  ASSERT_EQ(log.size(), 8u);  // the set-up block and the result line
  EXPECT_EQ(log[0], std::string(" ").append(98, '-'));
  EXPECT_EQ(log[1], std::string("   Lysozyme as one ellipsoid").append(35, ' '));
  EXPECT_EQ(log[3].substr(0, 23), "  BODYMIX started:     ");
  EXPECT_EQ(log[4], " Water  concentration ................................... : 1.000e-2");
  EXPECT_EQ(log[5], " Name   Parameters of phase");
}

TEST_F(BodymixProgram, TerminalDialogueRefusesAndFitsTheSame) {
  testing::write_text("mix.ans", ellipsoid_answers());
  const std::string file_run = minimum_line(run({"/cmd=run.cmd", "/ucmd=mix.ans"}).output);
  ASSERT_FALSE(file_run.empty());
  // Eleven phases and the fraction 0 are asked again; an answer file that is missing leaves
  // the dialogue at the terminal.
  const std::string typed =
      "Lysozyme as one ellipsoid\nmeasured SAXS curve\ntest\n11\n1\n0.01\nELLIPSOID\n1 1 1\n"
      "16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n0\n0.5\n";
  const testing::ProcessRun r = run({"/cmd=run.cmd", "/ucmd=missing.ans"}, typed);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(testing::count_of(r.output, " BODYMIX -E- At most 10 phases.\n"), 1);
  EXPECT_EQ(testing::count_of(r.output, " BODYMIX -E- The fraction leaves fewer than 2 points.\n"), 1);
  EXPECT_EQ(testing::count_of(r.output, "Enter Number of phases"), 2);
  EXPECT_EQ(r.output.find("Enter noise"), std::string::npos);
  EXPECT_NE(r.output.find(" 2*   sin(theta)/lambda [1/nm      ] (4)"), std::string::npos);
  EXPECT_EQ(minimum_line(r.output), file_run);
  // Below message level 10 an evaluation writes no file.
  for (const char* name : {"lys01.fit", "lys01.pam", "lys01.str"})
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

// Spheres (Vf 1, R 15 Å, Rhs 16, no stickiness) and ellipsoids (Vf 3, a 16 Å, b 1.5).
constexpr const char* two_phase_answers =
    "Two phases\nat their start\nEXPERIMENT\n2\n0.01\nSPHERE\n1 0 2\n0 0 0\n1 1 1\n15 10 20\n"
    "1 1 1\n0 0 0\n16 15 20\n2\n0 0 0\nELLIPSOID\n3 0 4\n16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n"
    "0.5\n";

TEST_F(BodymixProgram, MessageLevelsWriteTheReports) {
  testing::write_text("mix.ans", two_phase_answers);
  const std::string sphere = " 1SPH     0.25     0.00     1.00    15.00     1.00     0.00    16.00     0.00    2";
  const std::string ellipsoid = " 2ELL     0.75    16.00     1.50";
  // Level 10: the fit file alone, no summary, no prompt.
  testing::write_text("ten.cmd", "MODE,AUTO\nPROBLEM,USER\nSET,STATUS,7,10\nPROBLEM,USER,O,1\nEXIT\n");
  testing::ProcessRun r = run({"/cmd=ten.cmd", "/ucmd=mix.ans"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(std::filesystem::exists("lys01.fit"));
  EXPECT_FALSE(std::filesystem::exists("lys01.pam"));
  EXPECT_FALSE(std::filesystem::exists("lys01.str"));
  EXPECT_EQ(r.output.find("Press CR"), std::string::npos);
  // Level 11: all three files, the log's result block, the summary and the end prompt.
  testing::write_text("eleven.cmd", "MODE,AUTO\nPROBLEM,USER\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n");
  r = run({"/cmd=eleven.cmd", "/ucmd=mix.ans"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> fit = testing::file_lines("lys01.fit");
  ASSERT_EQ(fit.size(), 72u);  // two phase lines, 70 points
  EXPECT_EQ(fit[0].substr(0, sphere.size()), sphere);
  EXPECT_EQ(fit[0].size(), sphere.size() + 12);
  EXPECT_EQ(fit[1].substr(0, ellipsoid.size()), ellipsoid);
  EXPECT_EQ(fit[1].substr(ellipsoid.size()), fit[0].substr(sphere.size()));  // one chi
  const std::string summary = " Comp     Vf       Rin     roin     Rout     roout     dR\n" +
                              fit[0].substr(0, 72) + "\n" + fit[1] + std::string(72 - fit[1].size(), ' ') +
                              "\n  Press CR to terminate the program\n";
  EXPECT_NE(r.output.find(summary), std::string::npos) << r.output;
  // s(1) as the fit file has it, and the measured intensity.
  EXPECT_EQ(fit[2].substr(0, 30), "  0.1202873E-01  0.1092700E-01");
  const std::vector<std::string> pam = testing::file_lines("lys01.pam");
  ASSERT_EQ(pam.size(), 72u);
  EXPECT_EQ(pam[0], sphere);
  EXPECT_EQ(pam[1], ellipsoid);
  std::istringstream row(pam[2]);
  std::vector<double> numbers{std::istream_iterator<double>(row), std::istream_iterator<double>()};
  EXPECT_EQ(numbers.size(), 3u) << pam[2];  // s and the intensities of the two phases
  EXPECT_EQ(pam[2].substr(0, 10), " 1.203e-2 ");
  const std::vector<std::string> str = testing::file_lines("lys01.str");
  ASSERT_EQ(str.size(), 71u);
  // The first three letters of the data file; η = c·Vf = 0.0025 of the sphere phase, Rhs, τ.
  EXPECT_EQ(str[0], "  lys 0.003   16.00    0.00");
  EXPECT_EQ(str[1], "  1.2028735E-02   1.000000    ");  // τ = 0: S = 1
  const std::vector<std::string> log = testing::file_lines("bodymix.log");
  ASSERT_EQ(log.size(), 7u + 7u + 2u);  // two set-up blocks, one result block
  EXPECT_EQ(log[14], fit[0]);
  EXPECT_EQ(log[15], fit[1]);
}

TEST_F(BodymixProgram, AnswerFileStops) {
  struct Case {
    std::string answers;
    std::string message;  // the last line before the stop
  };
  const Case cases[] = {
      {ellipsoid_answers("11"), " BODYMIX -E- At most 10 phases."},
      {ellipsoid_answers("1", "0"), " BODYMIX -E- The fraction leaves fewer than 2 points."},
      // The loader's own message.
      {"t\nc\nEXPERIMENT\n1\n0\nELLIPSOID\n1 1 1\n16 10 30\n1.5 0.5 3\n2\nnone.dat\n",
       "--E- Cannot open data file"},
      {"t\nc\nEXPERIMENT\n1\n0\nELLIPSOID\n1 1 1\n16 10 30\n1.5 0.5 3\n3\n",
       " BODYMIX -E- The format code is 1 or 2."},
      // An unknown word leaves its phase without lines: "1 1 1" is then taken as phase 2's
      // type word and "16 10 30" as the format code.
      {"t\nc\nEXPERIMENT\n2\n0\nCUBE\n1 1 1\n16 10 30\n", " BODYMIX -E- The format code is 1 or 2."},
      {"t\nc\nEXPERIMENT\n1\n0\nELLIPSOID\n1 1 1\n", " BODYMIX -E- The answer file ends or holds a wrong value."},
      {"t\nc\nEXPERIMENT\n1\n0\nELLIPSOID\n1 x 1\n", " BODYMIX -E- The answer file ends or holds a wrong value."},
  };
  for (const Case& c : cases) {
    testing::write_text("mix.ans", c.answers);
    const testing::ProcessRun r = run({"/cmd=run.cmd", "/ucmd=mix.ans"});
    EXPECT_EQ(r.exit_status, 1) << c.message << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Produced function minimum"), std::string::npos);
  }
}

// A file the run would write under a name that leads to one of its inputs (the answers, the
// data, the package's commands; by the same name or a hard link) stops the run before its
// first file: the inputs and the files of an earlier run stand as they were, nothing is added.
TEST_F(BodymixProgram, NameOfAnInputStopsTheRunBeforeItsFirstFile) {
  struct Case {
    std::string answers, data, commands;
    std::string link;  // a hard link to the answers, when not empty
    bool test_series;
    std::string refused;  // "output X would replace the input file Y"
  };
  const Case cases[] = {
      {"bodymix.log", "lys01.dat", "run.cmd", "", false, "bodymix.log would replace the input file bodymix.log"},
      {"mix.ans", "lys01.fit", "run.cmd", "", false, "lys01.fit would replace the input file lys01.fit"},
      {"mix.ans", "lys01.dat", "lys01.pam", "", false, "lys01.pam would replace the input file lys01.pam"},
      {"mix.ans", "lys01.dat", "run.cmd", "lys01.str", false, "lys01.str would replace the input file mix.ans"},
      // A test series writes its synthetic curve and names its results "test".
      {"mix.ans", "test.dat", "run.cmd", "", true, "test.dat would replace the input file test.dat"},
  };
  // Results of an earlier run, one for each name a run writes.
  const std::string earlier = "an earlier run\n";
  for (const Case& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator("."))
      std::filesystem::remove(entry.path());
    const std::string stem = c.test_series ? "test" : "lys01";
    for (const std::string& name : {std::string("bodymix.log"), stem + ".fit", stem + ".pam", stem + ".str"})
      testing::write_text(name, earlier);
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat", c.data,
                               std::filesystem::copy_options::overwrite_existing);
    std::string answers = ellipsoid_answers();
    answers.replace(answers.find("lys01.dat"), 9, c.data);
    // The series word of a test series, and its noise after the concentration.
    if (c.test_series) answers.replace(answers.find("test\n1\n0.01\n"), 12, "TEST\n1\n0.01\n0.05\n");
    testing::write_text(c.answers, answers);
    if (!c.link.empty()) {
      std::filesystem::remove(c.link);
      std::filesystem::create_hard_link(c.answers, c.link);
    }
    testing::write_text("quarn.inp", "\n");
    // An evaluation at message level 11 writes every result.
    testing::write_text(c.commands, "MODE,AUTO\nPROBLEM,USER\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n");
    const auto before = testing::folder_files();
    const testing::ProcessRun r = run({"/cmd=" + c.commands, "/ucmd=" + c.answers});
    EXPECT_EQ(r.exit_status, 1) << c.refused << "\n" << r.output;
    EXPECT_NE(r.output.find(" Error -- output file " + c.refused + "\n"), std::string::npos)
        << c.refused << "\n" << r.output;
    testing::expect_files_kept(before, {}, c.refused);
  }
}

// The answers of a SPHERE or CYLINDER phase: the fraction free in 0..1, the core radius and
// density and the outer density fixed, the outer radius from its start within its bounds, the
// width dR fixed; then the sphere's hard spheres of radius 70 Å without stickiness (S = 1) or
// the cylinder's Schulz density and length.
std::string core_shell_phase(bool sphere, double r_in, double rho_in, double r_out, double lower,
                             double upper, double rho_out, const std::string& width,
                             double length) {
  std::ostringstream a;
  a << (sphere ? "SPHERE" : "CYLINDER") << "\n0.3 0 1\n" << r_in << ' ' << r_in << ' ' << r_in
    << '\n' << rho_in << ' ' << rho_in << ' ' << rho_in << '\n' << r_out << ' ' << lower << ' '
    << upper << '\n' << rho_out << ' ' << rho_out << ' ' << rho_out << '\n' << width << ' '
    << width << ' ' << width << '\n';
  if (sphere) {
    a << "70 70 70\n2\n0 0 0\n";
  } else {
    a << "2\n" << length << '\n';
  }
  return a.str();
}

// Mixtures 50/50 by volume fraction of particles from sasmodels (data/core_shell_mixtures.py):
// homogeneous spheres R 25 Å with hollow spheres 60/45 Å, and spheres R 20 Å with core-shell
// spheres (core 30 Å of density 1, shell to 40 Å of density 3); homogeneous cylinders R 20 Å,
// L 100 Å with tubes 40/30 Å, and with core-shell cylinders (core 30 Å of density 1, shell to
// 40 Å of density 3), both L 150 Å. The monodisperse core-shell term (dR 0) and the size average
// over a narrow width (dR 0.01 Å) give the same phases: the outer radii within 1 % and the
// fractions within 0.03 of 0.5. (The cylinders' core amplitude scaled twice by (Rc/R)² and their
// intensity over the scattering mass gave 0.77 and 0.46 for the first phase.)
TEST_F(BodymixProgram, CoreShellPhasesGiveVolumeFractionsOfParticles) {
  const auto made = testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/core_shell_mixtures.py", "."});
  ASSERT_EQ(made.exit_status, 0) << made.errors;
  struct Case {
    const char* data;
    bool sphere;
    double first_r, r_in, rho_in, r_out, rho_out;  // the homogeneous body, the other phase
    double first_length = 0, length = 0;           // of the cylinders
  } cases[] = {{"hollow", true, 25, 45, 0, 60, 1},
               {"layered", true, 20, 30, 1, 40, 3},
               {"tubes", false, 20, 30, 0, 40, 1, 100, 150},
               {"layered-cylinders", false, 20, 30, 1, 40, 3, 100, 150}};
  for (const Case& c : cases) {
    const std::size_t variables = c.sphere ? 8 : 7;  // of each phase
    for (const char* width : {"0", "0.01"}) {
      SCOPED_TRACE(std::string(c.data) + " dR " + width);
      const std::string answers =
          std::string(c.data) + "\ntwo phases\nEXPERIMENT\n2\n0.01\n" +
          core_shell_phase(c.sphere, 0, 1, 0.92 * c.first_r, 0.85 * c.first_r, 1.15 * c.first_r,
                           1, "0", c.first_length) +
          core_shell_phase(c.sphere, c.r_in, c.rho_in, 0.95 * c.r_out, c.r_in + 2, 1.1 * c.r_out,
                           c.rho_out, width, c.length) +
          "2\n" + c.data + ".dat\n1\n1\n";
      testing::write_text("mix.ans", answers);
      const testing::ProcessRun r = run({"/cmd=run.cmd", "/ucmd=mix.ans"});
      ASSERT_EQ(r.exit_status, 0) << r.output;
      const std::size_t at = r.output.find(" at the point:\n");
      ASSERT_NE(at, std::string::npos) << r.output;
      std::istringstream in(r.output.substr(at + 15));
      std::vector<double> x(2 * variables);
      for (double& v : x) in >> v;
      EXPECT_NEAR(x[3], c.first_r, 0.01 * c.first_r);
      EXPECT_NEAR(x[variables + 3], c.r_out, 0.01 * c.r_out);
      const double first = std::fabs(x[0]) / (std::fabs(x[0]) + std::fabs(x[variables]));
      EXPECT_NEAR(first, 0.5, 0.03) << x[0] << " " << x[variables];
    }
  }
}

}  // namespace
}  // namespace pelmo::bodymix
