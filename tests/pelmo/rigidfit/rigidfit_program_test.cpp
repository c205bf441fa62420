// rigidfit runs replayed from answer files and command files against fixtures of lysozyme
// (its atoms, their direct amplitudes, curves from the Debye sum): the screen and the log up to
// the initial penalties (golden, clock set), every stop of the command-file table with its
// status file and exit status 1, and end of input with exit status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rigid_fixtures.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/format.hpp"
#include "rigidfit.hpp"
#include "subprocess.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::rigidfit {
namespace {

namespace fs = std::filesystem;
using testing::text_of;

struct ProgramRun {
  int exit_status = -1;
  std::string screen;
};

// A run in this process: the answers on standard input, the command file (if any) as the
// argument, the clock and the processor time fixed.
ProgramRun run_rigidfit_with(const std::string& answers, const std::vector<std::string>& arguments = {}) {
  fill_sysinf();
  std::istringstream in(answers);
  std::ostringstream out;
  ProgramRun run;
  {
    ConsoleRedirect redirect(in, out);
    Options options;
    options.arguments = arguments;
    options.clock = testing::test_clock;
    options.cpu_seconds = [] { return 1.5; };
    run.exit_status = exit_status_of([&] { run_rigidfit(options); });
  }
  run.screen = out.str();
  return run;
}

// Compares with a golden file of the test data (rewritten when PELMO_UPDATE_GOLDEN is set, for
// a reviewed change of layout). The translation table's note comes once per process, so it
// stands in a transcript only when the run was the first of its test process: it is left out.
void expect_golden(const std::string& text, const std::string& name) {
  static const std::regex once(R"( ALMGRZ --- : +\d+ summation coefficients used\n)");
  const std::string actual = std::regex_replace(text, once, "");
  const std::string path = std::string(PELMO_TEST_DATA_DIR) + "/" + name;
  if (std::getenv("PELMO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, text_of(path)) << name;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The known-answer pair of lysozyme copies (dom.pdb, dom.alm, pair.dat without noise), and a
// subunit on another grid (other.alm).
class RigidfitProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::WorkingDirectory("rigidfit_program");
    cfact(MaxOrder::order20);
    truth_ = new testing::PairTruth(testing::write_pair_fixture(0));
    const testing::Atoms atoms = testing::lysozyme();
    const std::vector<double> s = testing::grid_from_zero(30, 0.3);
    testing::write_alm("other.alm", "dom.pdb", 8, s,
                       testing::direct_amplitudes(atoms, testing::centre_of(atoms), s, 8));
    cfact(MaxOrder::order50);
  }
  static void TearDownTestSuite() {
    delete truth_;
    delete dir_;
    dir_ = nullptr;
  }
  static testing::WorkingDirectory* dir_;
  static testing::PairTruth* truth_;
};
testing::PairTruth* RigidfitProgram::truth_ = nullptr;
testing::WorkingDirectory* RigidfitProgram::dir_ = nullptr;

// A number as an answer line.
std::string number(double value) {
  std::ostringstream text;
  text.precision(12);
  text << value << "\n";
  return text.str();
}

// The answers that place the two copies at their true poses (degrees and Å).
std::string true_pose_answers(const testing::PairTruth& truth, int copy) {
  constexpr double degrees = 57.29577951308232;
  std::string text;
  if (copy == 1) {
    text += "0\n0\n0\n";
  } else {
    text += number(truth.alpha * degrees) + number(truth.beta * degrees) +
            number(truth.gamma * degrees);
  }
  const std::array<double, 3>& c = copy == 1 ? truth.centre1 : truth.centre2;
  for (double v : c) text += number(v);
  return text;
}

TEST_F(RigidfitProgram, UserRunWithFixedSubunits) {
  // Both subunits fixed at their true poses: nothing moves, the files are written once.
  const ProgramRun run = run_rigidfit_with(
      "\n"            // User mode
      "pair.log\n"    // log name
      "two copies\n"  // project description
      "2\n"           // subunits
      "\n"            // P1
      "\n"            // one curve
      "\n"            // construct 1, 2
      "pair.dat\n\n\n"
      "dom.alm\n" + true_pose_answers(*truth_, 1) + "F\n"
      "dom.alm\n" + true_pose_answers(*truth_, 2) + "F\n"
      "\n"            // no conditions
      "\n");          // shape unknown
  EXPECT_EQ(run.exit_status, 0);
  expect_golden(run.screen, "user_run.screen");
  expect_golden(text_of("pair.log"), "user_run.log");
  EXPECT_EQ(text_of("rigidfit.err"), " Normal termination\n\n");
  EXPECT_TRUE(fs::exists("pair.pdb"));
  EXPECT_TRUE(fs::exists("pair-1.fit"));
  EXPECT_FALSE(fs::exists("pair.pdb.tmp"));
}

// The chi line's values of a log (10F8.5 after its label).
std::vector<double> chi_values(const std::string& log, int curves) {
  const std::string label = " The best chi values:";
  const std::size_t at = log.rfind(label);
  std::vector<double> chi;
  if (at == std::string::npos) return chi;
  for (int i = 0; i < curves; ++i) chi.push_back(std::stod(log.substr(at + label.size() + 8 * i, 8)));
  return chi;
}

// The atom coordinates of a PDB file's ATOM records, in file order.
std::vector<double> atom_coordinates(const std::string& path) {
  std::istringstream in(text_of(path));
  std::vector<double> xyz;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
  }
  return xyz;
}

// The pair placed as it would come from a crystal: both copies moved 56 Å away from the
// origin (their centres 40 and 74 Å from it), each with amplitudes of its own about its centre
// (farN.alm of farN.pdb). Both fixed at the default shifts, their PDB centres, the curve fits
// as well as at the true poses about the origin, and the model keeps the PDB frame.
TEST_F(RigidfitProgram, PairFarFromTheOriginFitsAsInTheCentredFrame) {
  cfact(MaxOrder::order20);
  const std::array<double, 3> far{40, -25, 30};
  const std::vector<double> s = testing::grid_from_zero(31, 0.3);
  std::vector<double> far_atoms;
  for (int copy = 1; copy <= 2; ++copy) {
    const testing::Atoms& near = copy == 1 ? truth_->copy1 : truth_->copy2;
    const std::array<double, 3> c = testing::centre_of(near);
    const testing::Atoms moved =
        testing::placed(near, c, 0, 0, 0, {c[0] + far[0], c[1] + far[1], c[2] + far[2]});
    const std::string name = "far" + std::to_string(copy);
    testing::write_pdb(name + ".pdb", moved);
    testing::write_alm(name + ".alm", name + ".pdb", 14, s,
                       testing::direct_amplitudes(moved, testing::centre_of(moved), s, 14));
    far_atoms.insert(far_atoms.end(), moved.xyz.begin(), moved.xyz.end());
  }
  cfact(MaxOrder::order50);
  testing::write_curve("noisy.dat", truth_->curve_s, truth_->curve_i, 0.01, 17);
  const auto dialogue = [](const std::string& log, const std::string& subunits) {
    return "\n" + log + "\npair\n2\n\n\n\nnoisy.dat\n\n\n" + subunits + "\n\n";
  };
  const ProgramRun centred = run_rigidfit_with(dialogue(
      "near.log", "dom.alm\n" + true_pose_answers(*truth_, 1) + "F\n" + "dom.alm\n" +
                      true_pose_answers(*truth_, 2) + "F\n"));
  ASSERT_EQ(centred.exit_status, 0) << centred.screen;
  // Every angle and shift at its default.
  const ProgramRun pdb_frame = run_rigidfit_with(
      dialogue("far.log", "far1.alm\n\n\n\n\n\n\nF\nfar2.alm\n\n\n\n\n\n\nF\n"));
  ASSERT_EQ(pdb_frame.exit_status, 0) << pdb_frame.screen;
  const std::vector<double> chi_centred = chi_values(text_of("near.log"), 1);
  const std::vector<double> chi_far = chi_values(text_of("far.log"), 1);
  ASSERT_EQ(chi_centred.size(), 1u);
  ASSERT_EQ(chi_far.size(), 1u);
  EXPECT_GT(chi_centred[0], 0.5);
  EXPECT_NEAR(chi_far[0], chi_centred[0], 0.02 * chi_centred[0]);
  // The subunits stay where their files put them.
  const std::vector<double> model = atom_coordinates("far.pdb");
  ASSERT_EQ(model.size(), far_atoms.size());
  EXPECT_LT(testing::rmsd(model, far_atoms), 0.002);
  EXPECT_EQ(pdb_frame.screen.find("--W-"), std::string::npos) << pdb_frame.screen;
}

// Two small subunits (tinyA, tinyB), their curves and a conditions file.
void write_tiny_fixture() {
  cfact(MaxOrder::order20);
  const testing::Atoms a = testing::tiny_protein(10);
  testing::Atoms b = testing::tiny_protein(8);
  for (std::string& line : b.lines) line.replace(17, 3, line.substr(17, 3) == "ALA" ? "SER" : "THR");
  testing::write_subunit("tinyA", a, 8, 21, 0.3);
  testing::write_subunit("tinyB", b, 8, 21, 0.3);
  const std::vector<double> s = testing::grid(20, 0.3);
  const testing::Atoms b_placed =
      testing::placed(b, testing::centre_of(b), 0.5, 0, 0, {-8, 0, 12});
  testing::write_curve("tinyA.dat", s, testing::debye(a, s), 0.01, 0);
  testing::write_curve("tinyAB.dat", s, testing::debye(testing::joined(a, b_placed), s), 0.01, 0);
  // The P2 model of the command-file run: A at (8, 0, 0), B turned by 0.5 rad about Z at
  // (−8, 0, 12), and their half turns about Z.
  testing::Atoms model = testing::joined(
      testing::placed(a, testing::centre_of(a), 0, 0, 0, {8, 0, 0}), b_placed);
  testing::Atoms mates = model;
  for (std::size_t i = 0; i < mates.xyz.size(); i += 3) {
    mates.xyz[i] = -mates.xyz[i];
    mates.xyz[i + 1] = -mates.xyz[i + 1];
  }
  testing::write_curve("tinyP2.dat", s, testing::debye(testing::joined(model, mates), s), 0.01, 0);
  write_text("tiny.cnd", "DIST 8\n1 1 2 2 1 2\nDRNG 4 12\n1 0 0 3 5 5\n");
  cfact(MaxOrder::order50);
}

TEST_F(RigidfitProgram, ExpertRunToTheAnnealingQuestions) {
  write_tiny_fixture();
  // Every question of an interactive Expert run; the answers end at the annealing settings,
  // which ends the run with status 0.
  const ProgramRun run = run_rigidfit_with(
      "e\n"               // Expert ("e", any case)
      "tiny.log\n"
      "tiny P2 test\n"
      "11\n"              // more than 10: the limit line and the question again
      "2\n"
      "P2\n"
      "4\n"               // more than n(n + 1)/2 = 3 curves: the limit line and again
      "2\n"
      "N\n"               // no slit geometry
      "1 1\n" "tinyA.dat\n" "\n" "0.8\n"
      "\n" "tinyAB.dat\n" "\n" "\n"
      "tinyA.alm\n" "\n\n\n" "8\n0\n0\n" "N\n" "3\n" "10\n"
      "tinyB.alm\n" "30\n0\n0\n" "-8\n0\n12\n" "X\n" "\n" "\n"
      "\n"                // cross weight
      "5\n"               // disconnectivity weight
      "tiny.cnd\n"
      "\n"                // contacts weight
      "P\n"               // prolate
      "\n"                // anisometry weight
      "L\n"               // along Z (P2 only)
      "\n");              // shift weight; the input ends at the annealing temperature
  EXPECT_EQ(run.exit_status, 0);
  expect_golden(run.screen, "expert_run.screen");
  expect_golden(text_of("tiny.log"), "expert_run.log");
}

TEST_F(RigidfitProgram, CommandFileRunWritesModelFitLogAndStatus) {
  write_tiny_fixture();
  write_text("tinyc.cmd",
             "tinyc.log\n2\n1\n1 2\ntinyP2.dat\n1\n1.0\n"
             "tinyA.alm\n0\n0\n0\n8\n0\n0\nF\n"
             "tinyB.alm\n28.64788975654116\n0\n0\n-8\n0\n12\nF\n");
  // Standard input answers the questions the command file does not hold: symmetry, slit
  // geometry, the two weights, the conditions, the shape and the shift weight.
  const ProgramRun run = run_rigidfit_with("P2\nN\n\n\ntiny.cnd\n\n\n\n", {"tinyc.cmd"});
  EXPECT_EQ(run.exit_status, 0);
  expect_golden(run.screen, "command_run.screen");
  expect_golden(text_of("tinyc.log"), "command_run.log");
  expect_golden(text_of("tinyc.pdb"), "command_run.pdb");
  expect_golden(text_of("tinyc-1.fit"), "command_run.fit");
  EXPECT_EQ(text_of("rigidfit.err"), " Normal termination\n\n");
}

// The project is the log name's first min(L − 4, 6) characters (L its length): complex1.log
// gives comple. The executable with a command file; both subunits fixed, so each run writes
// its files once and ends.
TEST_F(RigidfitProgram, ProjectNamedByTheLeadingCharactersOfTheLogName) {
  write_tiny_fixture();
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/rigidfit";
  const struct {
    const char* log;
    const char* project;
    const char* shift_x;  // subunit B's X, so that the runs' models differ
  } runs[] = {{"complex1.log", "comple", "-8"}, {"ab.log", "ab", "-9"}, {"truth", "t", "-8"}};
  for (const auto& r : runs) {
    write_text("names.cmd", std::string(r.log) +
                                "\n2\n1\n1 2\ntinyAB.dat\n1\n1.0\n"
                                "tinyA.alm\n0\n0\n0\n0\n0\n0\nF\n"
                                "tinyB.alm\n28.64788975654116\n0\n0\n" + r.shift_x + "\n0\n12\nF\n");
    const pelmo::testing::ProcessRun run =
        pelmo::testing::run_process(program, {"names.cmd"}, {"P1\nN\n\n\n\n\n\n\n"});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find(" Project identificator .................................. : " +
                              std::string(r.project) + "\n"),
              std::string::npos)
        << run.output;
  }
  for (const auto& r : runs) {
    EXPECT_TRUE(fs::exists(std::string(r.project) + ".pdb")) << r.project;
    EXPECT_TRUE(fs::exists(std::string(r.project) + "-1.fit")) << r.project;
  }
  EXPECT_FALSE(fs::exists("complex1.pdb"));
  EXPECT_FALSE(fs::exists("truth.pdb"));
  // Each run's model is its own.
  EXPECT_NE(text_of("comple.pdb").find("  -8.000   0.000  12.000"), std::string::npos);
  EXPECT_NE(text_of("ab.pdb").find("  -9.000   0.000  12.000"), std::string::npos);
}

std::string md5_of(const std::string& name) {
  return pelmo::testing::run_process("/usr/bin/md5sum", {name}).output;
}

// The model and fit files go through the output service, as a user runs the executable: a
// project named like a subunit's PDB file (log tinyA.log, subunit tinyA.pdb) is refused before
// the model replaces that input; a link planted at the name the model's temporary once had
// (<name>.tmp) leads nowhere. Both subunits fixed, so each run writes its files once.
TEST_F(RigidfitProgram, ModelAndFitFilesThroughTheOutputService) {
  write_tiny_fixture();
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/rigidfit";
  const auto command_file = [](const std::string& log) {
    write_text("service.cmd", log + "\n2\n1\n1 2\ntinyAB.dat\n1\n1.0\n"
                              "tinyA.alm\n0\n0\n0\n0\n0\n0\nF\n"
                              "tinyB.alm\n28.64788975654116\n0\n0\n-8\n0\n12\nF\n");
  };
  const std::vector<std::string> inputs = {"tinyA.pdb", "tinyA.alm", "tinyB.pdb", "tinyB.alm",
                                           "tinyAB.dat", "service.cmd"};
  const auto sums = [&] {
    std::vector<std::string> all;
    for (const std::string& name : inputs) all.push_back(md5_of(name));
    return all;
  };
  command_file("tinyA.log");
  std::vector<std::string> before = sums();
  const pelmo::testing::ProcessRun refused =
      pelmo::testing::run_process(program, {"service.cmd"}, {"P1\nN\n\n\n\n\n\n\n"});
  EXPECT_EQ(refused.exit_status, 1) << refused.output;
  EXPECT_NE(refused.output.find(
                " Error -- output file tinyA.pdb would replace the input file tinyA.pdb"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(sums(), before);

  command_file("rf2.log");
  write_text("elsewhere.txt", "another file\n");
  fs::remove("rf2.pdb.tmp");
  fs::create_symlink("elsewhere.txt", "rf2.pdb.tmp");
  before = sums();
  const std::string elsewhere = md5_of("elsewhere.txt");
  const pelmo::testing::ProcessRun planted =
      pelmo::testing::run_process(program, {"service.cmd"}, {"P1\nN\n\n\n\n\n\n\n"});
  EXPECT_EQ(planted.exit_status, 0) << planted.output;
  EXPECT_EQ(md5_of("elsewhere.txt"), elsewhere);
  EXPECT_NE(text_of("rf2.pdb").find("  -8.000   0.000  12.000"), std::string::npos);
  EXPECT_TRUE(fs::exists("rf2-1.fit"));
  EXPECT_EQ(sums(), before);
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind(".pelmo-", 0), std::string::npos)
        << entry.path();
  }
  fs::remove("rf2.pdb.tmp");
}

// The lines of a command file with both subunits of the pair fixture.
std::vector<std::string> good_records() {
  return {"bad.log", "2", "1", "1 2", "pair.dat", "1", "1.0",
          "dom.alm", "0", "0", "0", "1", "2", "3", "N", "5", "20",
          "dom.alm", "0", "0", "0", "30", "2", "3", "F"};
}

TEST_F(RigidfitProgram, EveryCommandFileStopWritesTheStatusFile) {
  cfact(MaxOrder::order20);
  {
    const testing::Atoms atoms = testing::lysozyme();
    const std::array<double, 3> c = testing::centre_of(atoms);
    testing::write_alm("axes.alm", "dom.pdb", 8, testing::grid_from_zero(31, 0.31),
                       testing::direct_amplitudes(atoms, c, testing::grid_from_zero(31, 0.31), 8));
    const std::vector<double> s = testing::grid_from_zero(31, 0.3);
    const AmplitudeSet some = testing::direct_amplitudes(atoms, c, s, 2);
    testing::write_alm("gone.alm", "gone.pdb", 2, s, some);
    testing::write_alm("bad.alm", "badxyz.pdb", 2, s, some);
    testing::write_alm("big.alm", "big.pdb", 2, s, some);
    testing::write_alm("many.alm", "many.pdb", 2, s, some);
    std::ofstream big("big.pdb"), many("many.pdb");
    for (int i = 0; i < 50001; ++i) {
      big << format_text("('ATOM  ',I5,'  N   ALA A',I4,4X,3F8.3)", {i % 99999, i % 9999, 0.5 * (i % 50), 1.0, 2.0}) << "\n";
    }
    for (int i = 0; i < 5001; ++i) {
      many << format_text("('ATOM  ',I5,'  CA  ALA A',I4,4X,3F8.3)", {i, i % 9999, 3.8 * (i % 50), 1.0 * (i / 50), 2.0}) << "\n";
    }
    write_text("one.dat", "one point\n 0.05 100.0 1.0\n");
    write_text("badxyz.pdb", "ATOM      1  CA  ALA A   1      1.000   x.000   3.000\n");
  }
  cfact(MaxOrder::order50);
  struct Case {
    int record;             // the record replaced (0-based), or -1: the file cut after `cut`
    std::string value;
    int cut;
    std::string message;
  };
  const std::string cmd = "run.cmd";
  const Case cases[] = {
      {-1, "", 0, " Error reading output file name in command file run.cmd"},
      {1, "x", 0, " Error reading number of subunits in command file run.cmd"},
      {1, "11", 0, " Number of subunits should not exceed          10"},
      {2, "two", 0, " Error reading number of curves in command file run.cmd"},
      {2, "4", 0, " Number of curves should not exceed           3"},
      {3, "1 3", 0, "Error reading first & last subunits in 1st construct"},
      {3, "2 1", 0, "Error reading first & last subunits in 1st construct"},
      {-1, "", 4, " Error reading data file name in command file run.cmd"},
      {4, "none.dat", 0, " Error opening data file none.dat"},
      {5, "0", 0, " Error reading angular units in command file"},
      {5, "u", 0, " Error reading angular units in command file"},
      {6, "0", 0, " Error reading fitting range in command file"},
      {6, "r", 0, " Error reading fitting range in command file"},
      // A range that leaves one point (s ≤ 0.012): no chi² can be formed.
      {6, "0.04", 0, " Error reading fitting range in command file"},
      {4, "one.dat", 0, " Error opening data file one.dat"},
      {-1, "", 7, " Error reading amplitudes file name in command file"},
      {7, "none.alm", 0, " Error reading amplitudes file none.alm"},
      {17, "other.alm", 0, " Different number of angular points          31          30"},
      {17, "axes.alm", 0, "Different angular axes"},
      {7, "big.alm", 0, " Number of atoms exceeds NATMAX"},
      {7, "many.alm", 0, "  Number of CA atoms exceeds         5000"},
      {7, "gone.alm", 0, " Error opening PDB file gone.pdb"},
      {7, "bad.alm", 0, " LOAPDB -E- READing (X,Y,Z) in string:"},
      {8, "a", 0, " Error reading Alpha in command file"},
      {9, "b", 0, " Error reading Beta in command file"},
      {10, "c", 0, " Error reading Gamma in command file"},
      {11, "x", 0, " Error reading X in command file"},
      {12, "y", 0, " Error reading Y in command file"},
      {13, "z", 0, " Error reading Z in command file"},
      // Free format reads these as numbers; a pose that is not finite is refused.
      {11, "nan", 0, " Error reading X in command file"},
      {8, "-inf", 0, " Error reading Alpha in command file"},
      {-1, "", 14, " Error reading answer in command file"},
      {15, "s", 0, "Error reading spatial step in command file"},
      {16, "w", 0, "Error reading angular step in command file"},
      {15, "inf", 0, "Error reading spatial step in command file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> records = good_records();
    if (c.record >= 0) records[c.record] = c.value;
    if (c.record < 0) records.resize(c.cut);
    std::string text;
    for (const std::string& r : records) text += r + "\n";
    write_text(cmd, text);
    fs::remove("rigidfit.err");
    const ProgramRun run = run_rigidfit_with("\n\n\n\n\n\n\n\n\n", {cmd});
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_EQ(text_of("rigidfit.err"),
              " RigidFit --E- Fatal error running the program\n" + c.message + "\n")
        << c.message;
    // The screen shows the stop too.
    EXPECT_NE(run.screen.find(c.message), std::string::npos) << c.message;
  }
  fs::remove("rigidfit.err");
  const ProgramRun missing = run_rigidfit_with("", {"nothing.cmd"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(text_of("rigidfit.err"), " RigidFit --E- Fatal error running the program\n"
                                     " Error opening command file nothing.cmd\n");
}

TEST_F(RigidfitProgram, EndOfInputEndsTheRunWithStatusZero) {
  // At any question of the dialogue not asked again; no status file is left.
  for (const char* answers : {"", "E\n", "\npair.log\nx\n2\n\n\n\npair.dat\n"}) {
    fs::remove("rigidfit.err");
    const ProgramRun run = run_rigidfit_with(answers);
    EXPECT_EQ(run.exit_status, 0) << answers;
    EXPECT_FALSE(fs::exists("rigidfit.err")) << answers;
  }
  // An interactive answer that is not finite is asked again; the input ending there ends the
  // run with status 1 and the refusal's reason.
  const ProgramRun again = run_rigidfit_with(
      "\npair.log\nx\n1\n\n\n\npair.dat\n\n\ndom.alm\n\n\n\nnan\n");
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_TRUE(again.screen.ends_with(" Not a number: \"nan\"\n")) << again.screen;
  std::size_t asked = 0;
  for (std::size_t at = again.screen.find("Initial shift along X"); at != std::string::npos;
       at = again.screen.find("Initial shift along X", at + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 2u);
  // The program itself: a missing command file exits 1, end of input 0.
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/rigidfit";
  const pelmo::testing::ProcessRun stopped = pelmo::testing::run_process(program, {"absent.cmd"});
  EXPECT_EQ(stopped.exit_status, 1);
  EXPECT_NE(stopped.output.find(" Error opening command file absent.cmd"), std::string::npos);
  const pelmo::testing::ProcessRun ended = pelmo::testing::run_process(program, {}, {"\n"});
  EXPECT_EQ(ended.exit_status, 0);
}

}  // namespace
}  // namespace pelmo::rigidfit

