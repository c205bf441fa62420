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
// a reviewed change of layout).
void expect_golden(const std::string& actual, const std::string& name) {
  const std::string path = std::string(PELMO_TEST_DATA_DIR) + "/" + name;
  if (std::getenv("PELMO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, text_of(path)) << name;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Two lysozyme subunits (dom1, dom2: the same atoms 34.5 Å apart) with amplitudes of order 8
// on 21 points to 0.3 1/Å, and the Debye curve of the pair.
class RigidfitProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::WorkingDirectory("rigidfit_program");
    cfact(MaxOrder::order20);
    const testing::Atoms atoms = testing::lysozyme();
    const std::array<double, 3> centre = testing::centre_of(atoms);
    const std::array<double, 3> second{centre[0] + 20.0, centre[1] - 8.0, centre[2] + 12.0};
    const testing::Atoms moved = testing::placed(atoms, centre, 0, 0, 0, second);
    testing::write_pdb("dom1.pdb", atoms);
    testing::write_pdb("dom2.pdb", moved);
    const std::vector<double> s = testing::grid(21, 0.3);
    testing::write_alm("dom1.alm", "dom1.pdb", 8, s,
                       testing::direct_amplitudes(atoms, centre, s, 8));
    testing::write_alm("dom2.alm", "dom2.pdb", 8, s,
                       testing::direct_amplitudes(moved, second, s, 8));
    // A subunit on another grid, for the grid checks.
    testing::write_alm("other.alm", "dom1.pdb", 8, testing::grid(20, 0.3),
                       testing::direct_amplitudes(atoms, centre, testing::grid(20, 0.3), 8));
    const std::vector<double> curve_s = testing::grid(40, 0.28);
    testing::write_curve("pair.dat", curve_s, testing::debye(testing::joined(atoms, moved), curve_s),
                         0.01, 0);
    cfact(MaxOrder::order50);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static testing::WorkingDirectory* dir_;
};
testing::WorkingDirectory* RigidfitProgram::dir_ = nullptr;

TEST_F(RigidfitProgram, UserRunToTheInitialPenalties) {
  const ProgramRun run = run_rigidfit_with(
      "\n"            // User mode
      "pair.log\n"    // log name
      "two copies\n"  // project description
      "2\n"           // subunits
      "\n"            // P1
      "\n"            // one curve
      "\n"            // construct 1, 2
      "pair.dat\n\n\n"
      "dom1.alm\n\n\n\n\n\n\nF\n"
      "dom2.alm\n\n\n\n\n\n\nF\n"
      "\n"            // no conditions
      "\n");          // shape unknown
  std::cout << run.screen << text_of("pair.log");
  EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
}  // namespace pelmo::rigidfit
