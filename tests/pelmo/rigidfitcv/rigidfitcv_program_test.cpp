// rigidfitcv runs in this process with answers on standard input and command files: the
// cases of the four info files (limits, word counts, the weight sum, the data files, the PDB
// name, the CA limit, the samples), the model and fit files of a run whose subunit is fixed,
// every stop with its status file and exit status 1, and the system block.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "console_capture.hpp"
#include "rigidfitcv.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"

namespace pelmo::rigidfitcv {
namespace {

namespace fs = std::filesystem;
namespace rt = rigidfit::testing;

struct ProgramRun {
  int exit_status = -1;
  std::string screen;
};

ProgramRun run_cv(const std::string& answers, const std::vector<std::string>& arguments = {}) {
  std::istringstream in(answers);
  std::ostringstream out;
  ProgramRun run;
  {
    ConsoleRedirect redirect(in, out);
    rigidfit::Options options;
    options.arguments = arguments;
    options.clock = rt::test_clock;
    options.cpu_seconds = [] { return 1.5; };
    run.exit_status = exit_status_of([&] { run_rigidfitcv(options); });
  }
  run.screen = out.str();
  return run;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// lysozyme as mono.pdb and a curve of its Debye sum (x.dat, 60 points to 0.3 1/Å).
class RigidfitcvProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new rt::WorkingDirectory("rigidfitcv_program");
    const rt::Atoms atoms = rt::lysozyme();
    rt::write_pdb("mono.pdb", atoms);
    const std::vector<double> s = rt::grid(60, 0.3);
    rt::write_curve("x.dat", s, rt::debye(atoms, s), 0.01, 0);
    write_text("one.dat", "one point\n0.01 5.0 0.1\n");
  }
  static void TearDownTestSuite() { delete dir_; }
  static rt::WorkingDirectory* dir_;
};
rt::WorkingDirectory* RigidfitcvProgram::dir_ = nullptr;

// The answers of a User run up to the cross-dependencies file.
std::string answers_to_cross(const std::string& cross = "cross.con") {
  return "\nrun.log\ncase\nP1\ncurves.con\n\nunits.con\n" + cross + "\n";
}

TEST_F(RigidfitcvProgram, CurvesInfoFilesRefusedAndAskedAgain) {
  write_text("units.con", "1\nmono.pdb N N P1\n");
  struct Row {
    const char* curves;
    const char* message;
  };
  const std::string many = "101\n";
  const Row rows[] = {
      {"101\n", " Number of curves should not exceed         100"},
      {"0\n", " Number of curves should be larger than 1"},
      {"1\nx.dat -1 P1 1 1.0 0 1\n", " Errors in comand line are encountered: \nx.dat -1 P1 1 1.0 0 1\n"},
      {"1\nx.dat -1 P1 1 1.0 0 1 N extra\n", " Errors in comand line are encountered: "},
      {"2\nx.dat -1 P1 1 1.0 0 0 N\nx.dat -1 P1 1 1.0 0 w N\n",
       " Sum of the curve weights should be positive: "},
      {"1\none.dat -1 P1 1 1.0 0 1 N\n", " Too few points in data file one.dat"},
      {"1\nabsent.dat -1 P1 1 1.0 0 1 N\n", " Error opening data file absent.dat"},
      {"1\nx.dat -1 P1 1 0.01 0 1 N\n", " Too few points in data file x.dat"},
  };
  for (const Row& r : rows) {
    write_text("curves.con", r.curves);
    const ProgramRun run = run_cv("\nrun.log\ncase\nP1\ncurves.con\n");
    // The end of input at the question asked again: the refusal's reason and status 1.
    EXPECT_EQ(run.exit_status, 1) << r.curves;
    EXPECT_NE(run.screen.find(r.message), std::string::npos) << r.curves << run.screen;
    EXPECT_EQ(count_of(run.screen, "File name with curves info"), 2) << r.curves;
    EXPECT_EQ(run.screen.find("File name with smearing"), std::string::npos) << r.curves;
  }
  // One curve is accepted, words that are not numbers become 0 or the previous value, a
  // quoted name is one word, and the range cut and the unit factor are applied.
  write_text("curves.con", "2\n'x.dat' -1 p3 1 0.5 0 2 N\nx.dat 0.4,P1,z,q,,1,Y\n");
  const ProgramRun run = run_cv("\nrun.log\ncase\nP32\ncurves.con\n");
  EXPECT_NE(run.screen.find("Number of points reduced to ............................ : 29"),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find("Weights of the curves are divided by ................... : 3.000"),
            std::string::npos);
  EXPECT_EQ(count_of(run.screen, "Number of points reduced to"), 2);  // the range carried on
  EXPECT_EQ(count_of(run.screen, "Angular units multiplied by"), 0);
  EXPECT_EQ(count_of(run.screen, "File name with smearing parameters"), 1);
}

// The grid of X-ray curves reaches the nodes of the sets they name (beyond their last s), the
// neutron grid the nodes of every set.
TEST_F(RigidfitcvProgram, GridsCoverTheResolutionNodes) {
  write_text("narrow.res", "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                           "0.1 0.001\n8 0.001\n0 0\n");
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 2 1 N\n");
  run_cv("\ngrid.log\ncase\nP1\ncurves.con\nnarrow.res\n");
  const std::string log = rt::text_of("grid.log");
  const auto value = [&](const std::string& label) {
    const std::size_t at = log.find(label);
    EXPECT_NE(at, std::string::npos) << label << log;
    return std::stod(log.substr(log.find(": ", at) + 2));
  };
  EXPECT_GT(value("Max s vector for X-ray data"), 0.3001);  // the last s is 0.3
  EXPECT_GT(value("Max s vector for neutron data"), 0.3011);
}

TEST_F(RigidfitcvProgram, SubunitsInfoFiles) {
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  // mono.ent is read as mono.pdb, shifted to the origin and free.
  write_text("units.con", "1\nmono.ent, y, n, P1\n");
  write_text("cross.con", "0.0\n");
  ProgramRun run = run_cv(answers_to_cross());
  EXPECT_NE(run.screen.find("  1001 atoms read, center at "), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find(" Subunit was shifted to origin"), std::string::npos);
  EXPECT_EQ(run.screen.find(" Subunit was fixed"), std::string::npos);
  EXPECT_NE(run.screen.find("Cross value"), std::string::npos);
  // A subunit with more than 5000 CA atoms does not fit its coordinate slot: refused.
  {
    std::ofstream big("big.pdb");
    for (int a = 1; a <= 5001; ++a) {
      big << format_text("('ATOM  ',I5,'  CA  ALA A',I4,4X,3F8.3)",
                         {a, a % 10000, 3.8 * (a % 100), 3.8 * (a / 100), 0.0})
          << "\n";
    }
  }
  struct Row {
    const char* units;
    const char* message;
  };
  for (const Row& r : {Row{"1\nbig.pdb N N P1\n", " Number of CA atoms exceeds         5000"},
                       Row{"11\n", " Number of subunits should not exceed          10"},
                       Row{"0\n", " Number of subunits should be larger than 1"},
                       Row{"1\nmono.pdb N N\n", " Errors in comand line are encountered: "},
                       Row{"1\nabsent.pdb N N P1\n", "File name with subunits info"}}) {
    write_text("units.con", r.units);
    run = run_cv("\nrun.log\ncase\nP1\ncurves.con\n\nunits.con\n");
    EXPECT_EQ(run.exit_status, 1);  // refused, then the end of input
    EXPECT_NE(run.screen.find(r.message), std::string::npos) << r.units << run.screen;
    EXPECT_EQ(count_of(run.screen, "File name with subunits info"), 2) << r.units;
  }
}

TEST_F(RigidfitcvProgram, CrossDependenciesNeedASubunitInEverySample) {
  write_text("curves.con", "2\nx.dat -1 P1 1 1.0 0 1 N\nx.dat 0 P1 1 1.0 0 1 N\n");
  write_text("units.con", "2\nmono.pdb N F P1\nmono.pdb N N P1\n");
  for (const auto& [cross, message] :
       {std::pair{"0 0\n-1 -1\n", " No subunit in the sample of the curve            2"},
        std::pair{"0 0\nx 0\n", "File name with cross-dependencies"}}) {
    write_text("cross.con", cross);
    const ProgramRun run = run_cv(answers_to_cross());
    EXPECT_EQ(run.exit_status, 1);  // refused, then the end of input
    EXPECT_NE(run.screen.find(message), std::string::npos) << cross << run.screen;
    EXPECT_EQ(count_of(run.screen, "File name with cross-dependencies"), 2) << cross;
    EXPECT_EQ(run.screen.find("Cross value"), std::string::npos);
  }
  write_text("cross.con", "0 -1\n-1 0.5\n");
  const ProgramRun run = run_cv(answers_to_cross());
  EXPECT_NE(run.screen.find("Cross value"), std::string::npos) << run.screen;
}

// A command-file run of one fixed subunit: nothing moves, the files are written once.
TEST_F(RigidfitcvProgram, ModelAndFitFilesOfAFixedSubunit) {
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  write_text("units.con", "1\nmono.pdb N F P1\n");
  write_text("cross.con", "0\n");
  write_text("fixed.cmd", "fixed.log\n3\n10\n");
  sysinf() = SystemBlock{};
  const ProgramRun run =
      run_cv("P1\ncurves.con\n\nunits.con\ncross.con\n\n\n\n\n\n", {"fixed.cmd"});
  EXPECT_EQ(run.exit_status, 0) << run.screen;
  EXPECT_EQ(rt::text_of("rigidfit.err"), " Normal termination\n\n");
  // The system block is the platform's.
  SystemBlock unix_block;
  fill_sysinf_unix(unix_block);
  EXPECT_EQ(sysinf().osName, unix_block.osName);
  EXPECT_EQ(sysinf().maxSpecLen, unix_block.maxSpecLen);
  EXPECT_NE(run.screen.find("  ====== RIGIDFIT07 started on         "), std::string::npos);
  EXPECT_NE(run.screen.find(" All atoms are fixed. Nothing to mutate "), std::string::npos);
  // The banner: ten framed lines, no reference or attribution lines.
  EXPECT_EQ(run.screen.rfind("\n ***   Universal program for rigid body refinement      ***\n", 0), 0u);
  EXPECT_EQ(count_of(run.screen, "***\n"), 10);
  EXPECT_NE(run.screen.find(" ***  Last revised  ---  27/06/08 10:30                 ***\n\n"
                            "  ====== RIGIDFIT07 started on         "),
            std::string::npos);
  const std::string log = rt::text_of("fixed.log");
  EXPECT_EQ(log.rfind("  === RIGIDFIT07 started at         ", 0), 0u) << log;
  EXPECT_NE(log.find("    ===== RIGIDFIT07 finished at "), std::string::npos);
  EXPECT_NE(log.find("Angular step in degrees ................................ : 10.00"),
            std::string::npos);
  // The shift penalty keeps its weight 1 with a fixed subunit.
  EXPECT_NE(log.find("Shift penalty weight ................................... : 1.000"),
            std::string::npos);
  const std::string model = rt::text_of("fixed.pdb");
  EXPECT_NE(model.find("\nREMARK Ani:    "), std::string::npos) << model.substr(0, 800);
  EXPECT_NE(model.find("\nREMARK Discog: "), std::string::npos);
  EXPECT_EQ(model.find(" Cont:   "), std::string::npos);
  EXPECT_EQ(model.find("Weighted penalties"), std::string::npos);
  EXPECT_EQ(model.find("Overall center"), std::string::npos);
  EXPECT_NE(model.find("REMARK Evaluated from PDB file mono.pdb\n"), std::string::npos);
  EXPECT_NE(model.find("REMARK Rotated by Euler angles     0.000   0.000   0.000\n"),
            std::string::npos);
  EXPECT_NE(model.find("ATOM      2  CA  LYS A   1"), std::string::npos);
  // Without the constant flag the constant is 0 and the intensities are the data.
  std::istringstream fit(rt::text_of("fixed-1.fit"));
  std::string line;
  std::getline(fit, line);
  EXPECT_EQ(line.rfind(" Experimental data ...", 0), 0u) << line;
  EXPECT_NE(line.find(": x.dat"), std::string::npos);
  std::getline(fit, line);
  EXPECT_EQ(line.rfind(" Constant subtracted ...", 0), 0u) << line;
  EXPECT_NE(line.find(": 0.0"), std::string::npos) << line;
  std::getline(fit, line);
  EXPECT_EQ(line.rfind(" sExp iExp Err iFit // ChiExp = ", 0), 0u);
  std::istringstream data(rt::text_of("x.dat"));
  std::getline(data, line);
  double s = 0, i = 0, sigma = 0, ds = 0, di = 0, derr = 0, model_value = 0;
  int points = 0;
  while (fit >> s >> i >> sigma >> model_value) {
    ASSERT_TRUE(data >> ds >> di >> derr);
    EXPECT_NEAR(i, di, 5e-6 * di);  // six digits (E15.6)
    EXPECT_NEAR(sigma, derr, 5e-6 * derr);
    ++points;
  }
  EXPECT_EQ(points, 60);
}

// The model goes through the output service: a project named like the subunit's PDB file (log
// mono.log, project mono, model mono.pdb) is refused before the model replaces that input.
TEST_F(RigidfitcvProgram, AModelNamedLikeAnInputIsRefused) {
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  write_text("units.con", "1\nmono.pdb N F P1\n");
  write_text("cross.con", "0\n");
  write_text("mono.cmd", "mono.log\n3\n10\n");
  const std::string before = rt::text_of("mono.pdb");
  const ProgramRun run = run_cv("P1\ncurves.con\n\nunits.con\ncross.con\n\n\n\n\n\n", {"mono.cmd"});
  EXPECT_EQ(run.exit_status, 1) << run.screen;
  EXPECT_NE(run.screen.find(" Error -- output file mono.pdb would replace the input file mono.pdb"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(rt::text_of("mono.pdb"), before);
}

// The bodies of a subunit's copies follow each other: under the global "P2" a subunit of word
// "P2" is bodies 1 and 2 and the next subunit of word "P1" body 3. The condition table on the
// screen and in the model file names and measures the CA of the subunit the body belongs to.
TEST_F(RigidfitcvProgram, ConditionTablesFollowTheSubunitOfEveryBody) {
  const rt::Atoms tiny = rt::tiny_protein(5);
  rt::write_pdb("tiny.pdb", tiny);
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  write_text("units.con", "2\nmono.pdb N F P2\ntiny.pdb N F P1\n");
  write_text("cross.con", "0 0\n");
  write_text("cond.cnd", "DIST 1000\n1 1 1 3 3 3\n");
  write_text("cond.cmd", "cond.log\n3\n10\n");
  const ProgramRun run =
      run_cv("P2\ncurves.con\n\nunits.con\ncross.con\n\n\ncond.cnd\n\n\n\n", {"cond.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  EXPECT_NE(run.screen.find("   Between subunit #  1, Residues from  CA  LYS A   1  to  CA  LYS A   1"),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find("       and subunit #  3, Residues from  CA  ALA B   3  to  CA  ALA B   3"),
            std::string::npos)
      << run.screen;
  // Both subunits are fixed at their file positions: the distance of lysozyme's first CA and
  // the third CA of the small chain.
  const rt::Atoms lys = rt::lysozyme();
  const rt::Atoms small = rt::read_atoms("tiny.pdb");  // as written, three decimals
  double squared = 0;
  for (int c = 0; c < 3; ++c) {
    const double d = lys.xyz[3 * 1 + c] - small.xyz[3 * 9 + c];
    squared += d * d;
  }
  const std::string row = format_text("('REMARK ',2I3,3X,A,I3,3X,A,2F8.3)",
                                      {1, 1, "LYS A   1", 3, "ALA B   3", std::sqrt(squared), 0.0});
  EXPECT_NE(rt::text_of("cond.pdb").find(row + "\n"), std::string::npos)
      << row << "\n" << rt::text_of("cond.pdb").substr(0, 900);
}

// The direction of the anisometry is asked under the global "P2" only; "C" selects Across.
TEST_F(RigidfitcvProgram, AnisometryDirectionUnderP2Only) {
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  write_text("units.con", "1\nmono.pdb N F P1\n");
  write_text("cross.con", "0\n");
  const std::string head = "\naniso.log\ncase\n";
  const std::string tail = "\ncurves.con\n\nunits.con\ncross.con\n\nP\nC\n";
  ProgramRun run = run_cv(head + "P2" + tail);
  EXPECT_NE(rt::text_of("aniso.log").find("Expected direction of anisometry ....................... : Across"),
            std::string::npos)
      << rt::text_of("aniso.log");
  EXPECT_NE(run.screen.find("Anisometry penalty weight .............................. : 1.000"),
            std::string::npos);
  run = run_cv(head + "P3" + tail);
  EXPECT_EQ(run.screen.find("direction of anisometry"), std::string::npos);
  EXPECT_NE(run.screen.find("Initial non-prolateness"), std::string::npos);
}

TEST_F(RigidfitcvProgram, EveryStopWritesTheStatusFileAndExitsOne) {
  write_text("curves.con", "1\nx.dat -1 P1 1 1.0 0 1 N\n");
  write_text("units.con", "1\nmono.pdb N N P1\n");
  write_text("cross.con", "0\n");
  write_text("bad.pdb", "ATOM      1  CA  ALA A   1      1.000   xxxxxx   3.000\n");
  write_text("badunits.con", "1\nbad.pdb N N P1\n");
  write_text("step.cmd", "stop.log\nfar\n");
  write_text("angle.cmd", "stop.log\n2\n");
  write_text("ok.cmd", "stop.log\n2\n5\n");
  struct Row {
    const char* command;
    const char* answers;
    const char* message;
  };
  const std::string to_steps = "P1\ncurves.con\n\nunits.con\ncross.con\n\n\n\n\n\n";
  const Row rows[] = {
      {"absent.cmd", "", " Error opening command file absent.cmd"},
      {"step.cmd", to_steps.c_str(), "Error reading spatial step in command file"},
      {"angle.cmd", to_steps.c_str(), "Error reading angular step in command file"},
      {"ok.cmd", "P1\ncurves.con\n\nbadunits.con\n", " LOAPDB -E- READing (X,Y,Z) in string:"},
  };
  for (const Row& r : rows) {
    fs::remove("rigidfit.err");
    const ProgramRun run = run_cv(r.answers, {r.command});
    EXPECT_EQ(run.exit_status, 1) << r.command << run.screen;
    const std::string status = rt::text_of("rigidfit.err");
    EXPECT_EQ(status.rfind(" RigidFit --E- Fatal error running the program\n", 0), 0u) << status << r.command;
    EXPECT_NE(status.find(r.message), std::string::npos) << status << r.command;
  }
  // A stop inside the amplitude routines: a subunit whose curves need a kind that fails.
  fs::remove("rigidfit.err");
  std::istringstream in(to_steps);
  std::ostringstream out;
  int status = -1;
  {
    ConsoleRedirect redirect(in, out);
    rigidfit::Options options;
    options.arguments = {"ok.cmd"};
    options.clock = rt::test_clock;
    status = exit_status_of([&] {
      run_rigidfitcv(options, [](const SubunitInfo&, int, double, AmplitudeSet& a) {
        compute_kind(SubunitInfo{}, xray_kind, 0.3, a);  // no file: the driver's stop
      });
    });
  }
  EXPECT_EQ(status, 1);
  EXPECT_NE(rt::text_of("rigidfit.err").find(" Error -- File does not exist"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::rigidfitcv
