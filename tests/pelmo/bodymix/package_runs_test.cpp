// bodymix run as a user runs it, on the optimisation package's own test problems and on a fit:
// the conjugate gradients on a quadratic whose gradient vanishes, the minimiser's detailed
// listings, RECOVER inside a command file, one-character key values of quarn.ini, open failures
// that name their file, raw bytes of a command file, and the failures of a bodymix fit (a file
// that cannot be written, numbers of the answer file that are no parameters) that leave nothing
// behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run_directory.hpp"
#include "text_files.hpp"
#include "write_faults.hpp"

namespace pelmo::bodymix {
namespace {

namespace fs = std::filesystem;

class PackageRun : public testing::ProgramRunDirectory {
 protected:
  PackageRun() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodymix") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/quarn/quarn.hlp", "quarn.hlp");
    std::ofstream("quarn.inp") << "\n";
  }
  // The command lines after MODE,AUTO, run from run.cmd.
  testing::ProcessRun run_commands(const std::string& lines) {
    testing::write_text("run.cmd", "MODE,AUTO\n" + lines);
    return run({"/cmd=run.cmd"});
  }
};

// The final report's minimum and point.
struct FinalReport {
  double minimum = NAN;
  std::vector<double> point;
};

FinalReport final_report(const std::string& output, int n) {
  FinalReport report;
  const std::size_t at = output.find(" Produced function minimum is equal to");
  if (at == std::string::npos) return report;
  std::istringstream in(output.substr(at + 39));
  in >> report.minimum;
  std::string word;
  in >> word >> word >> word;  // "at the point:"
  report.point.resize(static_cast<std::size_t>(n));
  for (double& v : report.point) in >> v;
  return report;
}

// Test problem 7, f = 0.2575 x² − 0.8574 xy − 0.1726 x + 0.7525 y² + 0.2097 y − 0.9322: its
// minimum solves the gradient's two linear equations (Cramer's rule).
struct Stationary {
  double x, y, f;
};
Stationary problem_seven_minimum() {
  const double a = 2 * 0.2575, b = -0.8574, c = 2 * 0.7525, p = 0.1726, q = -0.2097;
  const double det = a * c - b * b;
  const double x = (p * c - b * q) / det, y = (a * q - b * p) / det;
  const double f = x * (0.2575 * x - 0.8574 * y - 0.1726) + y * (0.7525 * y + 0.2097) - 0.9322;
  return {x, y, f};
}

TEST_F(PackageRun, ConjugateGradientsRestartWhereTheGradientVanished) {
  // Polak-Ribiere and Fletcher-Reeves reach the minimum, where the gradient is exactly (0, 0),
  // within their iterations; CONTINUE goes on from there.
  const Stationary truth = problem_seven_minimum();
  for (const char* method : {"P-R", "F-R"}) {
    const testing::ProcessRun r =
        run_commands("PROBLEM,TEST,7\nMETHOD," + std::string(method) + "\nRUN\nCONTINUE\nEXIT\n");
    EXPECT_EQ(r.exit_status, 0) << method << r.output;
    EXPECT_EQ(r.output.find("NaN"), std::string::npos) << method << r.output;
    const FinalReport report = final_report(r.output, 2);
    ASSERT_EQ(report.point.size(), 2u);
    EXPECT_NEAR(report.minimum, truth.f, 1e-6) << method;
    EXPECT_NEAR(report.point[0], truth.x, 1e-4) << method;
    EXPECT_NEAR(report.point[1], truth.y, 1e-4) << method;
    EXPECT_NE(r.output.find(" E4MAIN --- Normal termination"), std::string::npos);
  }
}

TEST_F(PackageRun, DetailedListingsFromMessageLevelFour) {
  struct Case {
    const char* method;
    std::vector<std::string> texts;  // besides the shared ones
  };
  // Labelled values: the label after 12 blanks, filled to column 51, the value from 52.
  const std::vector<std::string> shared = {
      "  E4FOM1 --- Starting gradient estimate:\n",
      "            Euclidean norm of the gradient:        ",
      " E4FOM1 --- Direction vector:\n",
      "            Step in fractions of direction vector: ",
      "            Norm of the argument change:           ",
      "            Function value:                        ",
      "            Change in the function value:          ",
      " E4FOM1 --- Corresponding gradient estimate:\n",
      "            Scalar product of <DX,DG>:             ",
      " Accumulated Hessian diagonal:\n",
      " E4FOM1 --- Direction vector for another iteration:\n",
  };
  const std::vector<Case> cases = {
      {"P-R", {"            BETA-multiplier:                       "}},
      {"B-P",
       {"            BETA-multiplier:                       ",
        "            GAMMA-multiplier:                      "}},
      {"B-F-G-S", {" E4FOM1 --- Accumulated Hessian matrix:\n"}},
  };
  for (const Case& c : cases) {
    const std::string commands = "PROBLEM,TEST,7\nMETHOD," + std::string(c.method) + "\n";
    const testing::ProcessRun detailed = run_commands(commands + "MESSAGE,4\nRUN\nEXIT\n");
    ASSERT_EQ(detailed.exit_status, 0) << c.method << detailed.output;
    std::vector<std::string> texts = shared;
    texts.insert(texts.end(), c.texts.begin(), c.texts.end());
    for (const std::string& text : texts)
      EXPECT_NE(detailed.output.find(text), std::string::npos) << c.method << ": " << text;
    // The labelled values stand from column 52 in exponent form.
    const std::size_t at = detailed.output.find("            Function value:");
    ASSERT_NE(at, std::string::npos);
    const std::string line = detailed.output.substr(at, detailed.output.find('\n', at) - at);
    EXPECT_EQ(line.size(), 65u) << line;
    EXPECT_EQ(line.substr(27, 24), std::string(24, ' ')) << line;
    EXPECT_LT(std::stod(line.substr(51)), -0.9) << line;
    // At level 1 none of them.
    const testing::ProcessRun plain = run_commands(commands + "MESSAGE,1\nRUN\nEXIT\n");
    ASSERT_EQ(plain.exit_status, 0);
    for (const std::string& text : texts)
      EXPECT_EQ(plain.output.find(text), std::string::npos) << c.method << ": " << text;
  }
}

TEST_F(PackageRun, RecoverInACommandFileGoesOnWithItsNextLine) {
  testing::write_text("run.cmd",
                      "MODE,AUTO\nPROBLEM,TEST,5\nSAVE,,RUN5\nRECOVER,,RUN5\nREPORT\nEXIT\n");
  // Under a limit on file sizes a run that started its file again would stop on the storage
  // file instead of running for ever.
  const testing::ProcessRun r = testing::run_with_file_size_limit(
      std::string(PELMO_PROGRAM_DIR) + "/bodymix", {"/cmd=run.cmd"}, 1 << 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string storage = testing::detail::text_of_file("quarn.sav");
  std::size_t sets = 0;
  for (std::size_t at = storage.find("RUN5"); at != std::string::npos; at = storage.find("RUN5", at + 1))
    ++sets;
  EXPECT_GE(sets, 1u);
  EXPECT_EQ(testing::count_of(r.output, "Data marker is:"), 1) << r.output;
  // REPORT's listing once, after the data set was read back.
  EXPECT_EQ(testing::count_of(r.output, " total number of problem variables"), 1) << r.output;
  EXPECT_NE(r.output.find(" E4MAIN --- Normal termination"), std::string::npos);
}

TEST_F(PackageRun, KeyValuesOfOneCharacter) {
  // The configured command-file unit 3 (the default written out) runs the command file.
  testing::write_text("quarn.ini", "ScreenHight 6\nCommandFileUnit 3\n");
  const testing::ProcessRun r = run_commands("PROBLEM,TEST,7\nMETHOD,B-F-G-S\nRUN\nEXIT\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NEAR(final_report(r.output, 2).minimum, problem_seven_minimum().f, 1e-6) << r.output;
}

TEST_F(PackageRun, OpenFailuresNameTheFileAndItsUse) {
  struct Case {
    std::vector<std::string> arguments;
    std::string commands;  // run.cmd
    std::string message;
  };
  fs::create_directory("folder.cmd");
  const std::vector<Case> cases = {
      {{"/cmd=run.cmd"}, "MODE,AUTO\nPROBLEM,TEST,7\nEXIT\n",
       " Z1OPN1 ---E- Cannot open the data source file \"quarn.inp\"."},
      {{"/cmd=none.cmd"}, "", " Z1OPN1 ---E- Cannot open the command file \"none.cmd\"."},
      {{"/cmd=folder.cmd"}, "", " Z1OPN1 ---E- Cannot open the command file \"folder.cmd\"."},
      {{"/cmd=run.cmd"}, "OPEN,DATA,READ,run.cmd\nMODE,AUTO\nPROBLEM,TEST,7\nRECOVER,,M\nEXIT\n",
       " Z1OPN1 ---E- Cannot open the storage file \"quarn.sav\"."},
  };
  fs::remove("quarn.inp");
  for (const Case& c : cases) {
    testing::write_text("run.cmd", c.commands);
    const testing::ProcessRun r = run(c.arguments);
    EXPECT_EQ(r.exit_status, 1) << c.message << r.output;
    EXPECT_NE(r.output.find(c.message + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" E4MAIN -E- FAILURE TERMINATION"), std::string::npos);
  }
}

TEST_F(PackageRun, RawBytesOfACommandFileShowAsQuestionMarks) {
  const testing::ProcessRun r = run_commands(std::string("PROBLEM,TEST,7\nQ\x01\xff\xfeZ\nEXIT\n"));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find(" ILLEGAL COMMAND: \"Q???Z\"\n"), std::string::npos) << r.output;
  for (char c : r.output) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << static_cast<int>(c);
}

TEST_F(PackageRun, AFailedCommandOfTheNamedCommandFileFailsTheRun) {
  // The command file of the command line is the run, in interactive mode too: a line it holds
  // that is no command (the bytes of a program, an unknown word) fails the run instead of
  // handing the run to the terminal, whose end of input would end it normally.
  struct Case {
    std::string what, commands, message;
  };
  std::string program_bytes(8, '\0');
  std::ifstream(std::string(PELMO_PROGRAM_DIR) + "/bodymix", std::ios::binary)
      .read(program_bytes.data(), 8);
  const std::vector<Case> cases = {
      {"the first bytes of a program", program_bytes + "\n", " ILLEGAL COMMAND: \"?ELF"},
      {"an unknown word", "BOGUS\nEXIT\n", " ILLEGAL COMMAND: \"BOGUS\"\n"},
  };
  for (const Case& c : cases) {
    testing::write_text("run.cmd", c.commands);
    const auto before = testing::folder_files();
    const testing::ProcessRun r = run({"/cmd=run.cmd"});
    EXPECT_EQ(r.exit_status, 1) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(r.output.find("Normal termination"), std::string::npos) << c.what;
    EXPECT_NE(r.output.find(" E4MAIN -E- FAILURE TERMINATION"), std::string::npos) << c.what;
    testing::expect_files_kept(before, {}, c.what);
  }
}

// One ellipsoid phase on the measured lysozyme curve; the parameter line of a is row 8.
std::string ellipsoid_answers(const std::string& a_line) {
  return "Lysozyme\nmeasured\ntest\n1\n0.01\nELLIPSOID\n1 1 1\n" + a_line +
         "\n1.5 0.5 3\n2\nlys01.dat\n1\n0.5\n";
}

class FailedFit : public testing::ProgramRunDirectory {
 protected:
  FailedFit() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/bodymix") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme_saxs.dat", "lys01.dat");
    std::ofstream("quarn.inp") << "\n";
    // The fit, then the evaluation at its end that writes the fit, parameter and structure
    // files.
    testing::write_text("fit.cmd", "MODE,AUTO\nPROBLEM,USER\nMETHOD,SB\nRUN\nSET,STATUS,7,11\n"
                                   "PROBLEM,USER,O,1\nEXIT\n");
  }
};

TEST_F(FailedFit, FilesThatCannotBeWrittenLeaveNothing) {
  testing::write_text("mix.ans", ellipsoid_answers("16 10 30"));
  const std::map<std::string, std::string> before = testing::folder_files();
  struct Case {
    rlim_t limit;
    std::string file;
  };
  // No byte; the log's set-up block cut; the log whole, the fit file beyond the limit.
  for (const Case& c : {Case{0, "bodymix.log"}, Case{300, "bodymix.log"}, Case{2500, "lys01.fit"}}) {
    const testing::ProcessRun r = testing::run_with_file_size_limit(
        std::string(PELMO_PROGRAM_DIR) + "/bodymix", {"/cmd=fit.cmd", "/ucmd=mix.ans"}, c.limit, "\n");
    EXPECT_EQ(r.exit_status, 1) << c.limit << r.output;
    EXPECT_NE(r.output.find(" --F- Cannot write the file " + c.file + ": "), std::string::npos)
        << c.limit << r.output;
    EXPECT_EQ(r.output.find("Normal termination"), std::string::npos);
    EXPECT_EQ(testing::folder_files(), before) << c.limit;
  }
  // A log of an earlier run keeps what it held.
  testing::write_text("bodymix.log", "earlier run\n");
  const testing::ProcessRun r = testing::run_with_file_size_limit(
      std::string(PELMO_PROGRAM_DIR) + "/bodymix", {"/cmd=fit.cmd", "/ucmd=mix.ans"}, 300, "\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(testing::detail::text_of_file("bodymix.log"), "earlier run\n");
}

TEST_F(FailedFit, ReadOnlyFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  testing::write_text("mix.ans", ellipsoid_answers("16 10 30"));
  const std::map<std::string, std::string> before = testing::folder_files();
  fs::permissions(".", fs::perms::owner_write, fs::perm_options::remove);
  const testing::ProcessRun r = run({"/cmd=fit.cmd", "/ucmd=mix.ans"});
  fs::permissions(".", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.exit_status, 1) << r.output;
  EXPECT_NE(r.output.find(" --F- Cannot write the file bodymix.log: "), std::string::npos) << r.output;
  EXPECT_EQ(testing::folder_files(), before);
}

TEST_F(FailedFit, AnswersThatAreNoParametersNameTheirRow) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"NaN 10 30", " BODYMIX -E- The answer is not a finite number."},
      {"16 -Infinity 30", " BODYMIX -E- The answer is not a finite number."},
      {"1e308 10 1e308", " BODYMIX -E- A parameter value is beyond 1e30."},
      {"16 30 10", " BODYMIX -E- The lower bound is above the upper bound."},
  };
  for (const Case& c : cases) {
    testing::write_text("mix.ans", ellipsoid_answers(c.line));
    const std::map<std::string, std::string> before = testing::folder_files();
    const testing::ProcessRun r = run({"/cmd=fit.cmd", "/ucmd=mix.ans"});
    EXPECT_EQ(r.exit_status, 1) << c.line << r.output;
    EXPECT_NE(r.output.find(c.message + " (answer file mix.ans, row 8)\n"), std::string::npos)
        << c.line << r.output;
    EXPECT_EQ(r.output.find("Produced function minimum"), std::string::npos);
    EXPECT_EQ(testing::folder_files(), before) << c.line;
  }
  // A sphere phase whose hard spheres may not reach its radius (15 Å, Rhs up to 14 Å).
  testing::write_text("mix.ans", "Spheres\nc\ntest\n1\n0.01\nSPHERE\n1 0 2\n0 0 0\n1 1 1\n15 10 20\n"
                                 "1 1 1\n0 0 0\n13 12 14\n2\n0 0 0\n2\nlys01.dat\n1\n0.5\n");
  const testing::ProcessRun r = run({"/cmd=fit.cmd", "/ucmd=mix.ans"});
  EXPECT_EQ(r.exit_status, 1) << r.output;
  EXPECT_NE(r.output.find(" BODYMIX -E- The hard spheres' upper bound is below the spheres' radius. "
                          "(answer file mix.ans, row 13)\n"),
            std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace pelmo::bodymix
