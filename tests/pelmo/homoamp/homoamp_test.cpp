// homoamp against exact truth: a P2 dimer of lysozyme about Y (mate (−x, y, −z)) at Z = 17 Å,
// amplitudes computed from the atoms, the Debye sum of the dimer, data with 1 % noise; the
// search from a start one step off; the program's command files, short ones and bad input.
#include "homoamp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "amplitude_fixtures.hpp"
#include "command_faults.hpp"
#include "console_capture.hpp"
#include "program_run_directory.hpp"
#include "set_clocks.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"
#include "write_faults.hpp"

namespace pelmo::homoamp {
namespace {

using testing::PointAtoms;

std::string number(double v) { return testing::fixed_number(v, 12); }

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/homoamp";

// The monomer centred on its mean position, and its dimer with the mate (−x, y, −z) once
// moved to +Z or −Z.
PointAtoms dimer_at(const PointAtoms& monomer, double z) {
  const PointAtoms up = testing::placed(monomer, 0, 0, 0, {0, 0, 0}, {0, 0, z});
  PointAtoms mate = up;
  for (int i = 0; i < mate.count(); ++i) mate.xyz[3 * i] *= -1, mate.xyz[3 * i + 2] *= -1;
  return testing::joined(up, mate);
}

struct Truth {
  std::vector<double> s;
  std::vector<double> debye_up, debye_down;  // Z = 17 and Z = −17, on the amplitude grid
};

const Truth& truth() {
  static const Truth t = [] {
    cfact(MaxOrder::order20);
    Truth t;
    for (int k = 0; k < 51; ++k) t.s.push_back(0.01 * k);
    const PointAtoms atoms = testing::lysozyme_atoms();
    const PointAtoms monomer =
        testing::placed(atoms, 0, 0, 0, testing::mean_position(atoms), {0, 0, 0});
    const PointAtoms up = dimer_at(monomer, 17), down = dimer_at(monomer, -17);
    t.debye_up = testing::debye_on_steps(up, 0.01, 51);
    t.debye_down = testing::debye_on_steps(down, 0.01, 51);
    testing::write_amplitude_file("lyso15.alm", "lyso.pdb", 15, t.s,
                                  testing::direct_amplitudes(monomer, t.s, 15));
    const std::vector<double> fine = testing::debye_on_steps(up, 0.003, 151);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 150; ++k) s_data.push_back(0.003 * k), i_data.push_back(fine[k]);
    testing::write_noisy_curve("dimer.dat", s_data, i_data, 1234);
    return t;
  }();
  return t;
}

TEST(DimerEvaluator, OneEvaluationIsTheDebyeSumOfTheDimer) {
  const Truth& t = truth();
  amptools::AmplitudeInput monomer;
  ASSERT_EQ(amptools::read_amplitudes("lyso15.alm", amptools::short_point_capacity, monomer), 0);
  DimerEvaluator evaluator(monomer, 14, 1, 51);
  std::vector<double> intensity(51);
  for (double z : {17.0, -17.0}) {
    ASSERT_TRUE(evaluator.set_distance(z));
    evaluator.evaluate(0, 0, 0, intensity);
    const std::vector<double>& debye = z > 0 ? t.debye_up : t.debye_down;
    for (int k = 0; k <= 20; ++k) {
      EXPECT_NEAR(intensity[k], debye[k], 1e-6 * debye[k]) << "Z " << z << " s " << t.s[k];
    }
  }
}

TEST(SearchAngles, CountAndValues) {
  const double inc = 5 * std::numbers::pi / 180;
  EXPECT_EQ(search_angles(inc, 5).size(), 11u);
  EXPECT_EQ(search_angles(inc, 0), std::vector<double>{0.0});
  EXPECT_EQ(search_angles(0.0, 3), std::vector<double>{0.0});
  const std::vector<double> two = search_angles(inc, 2);
  ASSERT_EQ(two.size(), 5u);
  EXPECT_DOUBLE_EQ(two.front(), -2 * inc);
  EXPECT_NEAR(two.back(), 2 * inc, 1e-15);
  // A negative increment walks the same 2nA + 1 angles from the other end.
  const std::vector<double> back = search_angles(-inc, 2);
  ASSERT_EQ(back.size(), 5u);
  for (std::size_t j = 0; j < 5; ++j) EXPECT_NEAR(back[j], two[4 - j], 1e-15) << j;
}

// The Euler angles (degrees) of the turn by −a about X, the inverse of the grid's first turn.
std::array<double, 3> inverse_x_turn(double a_degrees) {
  Matrix3 r{};
  eulrot(-std::numbers::pi / 2, -a_degrees * std::numbers::pi / 180, std::numbers::pi / 2, r);
  double e[3];
  eulget(r, e[0], e[1], e[2]);
  return {e[0] * 180 / std::numbers::pi, e[1] * 180 / std::numbers::pi,
          e[2] * 180 / std::numbers::pi};
}

std::vector<std::string> command_lines(const std::array<double, 3>& start, double z0, int nz,
                                       int na) {
  return {
      "dimer.fit",       "dimer.dat",      "1",        "1.0", "lyso15.alm",       number(start[0]),
      number(start[1]),  number(start[2]), number(z0), "1.0", std::to_string(nz), "5.0",
      std::to_string(na)};
}

TEST(HomoampProgram, SearchFindsTheTrueZAndTheGridTurn) {
  truth();
  testing::write_lines("homoamp.err", {"stale status file"});
  testing::write_lines("homoamp.cmd", command_lines(inverse_x_turn(5), 16, 1, 1));
  const testing::ProcessRun run = testing::run_process(program, {"homoamp.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // The grid's X-turn by 5° as Euler angles: (270°, 5°, 90°).
  const std::vector<std::string> status = testing::file_lines("homoamp.err");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], " Normal termination");
  EXPECT_EQ(status[1].substr(0, 47), " Angles:  270.   5.  90.  Shift:   17.00  Chi: ");
  // Order 14 throughout leaves the dimer's curve a little short of the data beyond s = 0.3.
  const double chi = std::stod(status[1].substr(46));
  EXPECT_GT(chi, 0.85);
  EXPECT_LT(chi, 1.3);
  const std::vector<std::string> fit = testing::file_lines("dimer.fit");
  ASSERT_EQ(fit.size(), 151u);
  EXPECT_EQ(fit[0].substr(0, 32), " 270.000   5.000  90.000  17.000");
  // The status file byte for byte: its chi is the fit file's, both with three decimals.
  EXPECT_EQ(testing::file_text("homoamp.err"),
            " Normal termination\n Angles:  270.   5.  90.  Shift:   17.00  Chi: " +
                fit[0].substr(32, 8) + "\n");
  EXPECT_EQ(fit[1].size(), 41u);
}

TEST(HomoampProgram, ZeroStepsEvaluateTheStartWithSetClocks) {
  truth();
  testing::write_lines("homoamp.cmd", command_lines({0, 0, 0}, 17, 0, 0));
  const amptools::ToolClocks clocks = testing::set_clocks("  19-Dec-2026   10:00:00", 7.25);
  const testing::ConsoleRun run =
      testing::run_with_answers("", [&] { run_homoamp({"homoamp.cmd"}, clocks); });
  EXPECT_EQ(run.status, 0);
  const std::string& screen = run.screen;
  EXPECT_NE(screen.find("\n 100% done, Chi =   "), std::string::npos) << screen;
  EXPECT_NE(screen.find(", CPU =    7 sec\n # \n   0.000   0.000   0.000  17.000\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(testing::file_lines("homoamp.err").at(1).substr(0, 47),
            " Angles:    0.   0.   0.  Shift:   17.00  Chi: ");
}

TEST(HomoampProgram, InteractiveRunKeepsTheLastProgressLineInItsLog) {
  truth();
  std::filesystem::remove("homoamp.log");
  const amptools::ToolClocks clocks = testing::set_clocks("  19-Dec-2026   10:00:00", 3.0);
  const testing::ConsoleRun run = testing::run_with_answers(
      "dimer.fit\ndimer.dat\n1\n1.0\nlyso15.alm\n0\n0\n0\n17\n1.0\n1\n5.0\n0\n",
      [&] { run_homoamp({}, clocks); });
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> log = testing::file_lines("homoamp.log");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 18), " 100% done, Chi = ");
  EXPECT_EQ(log[0].substr(27), ", CPU =    3 sec");
  // Three Z positions, three progress lines on the terminal.
  for (const char* line : {"  33% done", "  66% done", " 100% done"}) {
    EXPECT_NE(run.screen.find(line), std::string::npos) << line;
  }
}

TEST(HomoampProgram, ShortAndBadCommandFilesAreFatalWithTheirMessages) {
  truth();
  const std::vector<std::string> messages = {
      " Error reading output file name in command file homoamp.cmd",
      " Error reading data file name in command file homoamp.cmd",
      " Error reading angular units in command file ",
      " Error reading fitting range in command file ",
      " Error reading amplitudes file name in command file",
      " Error reading Alpha in command file",
      " Error reading Beta in command file",
      " Error reading Gamma in command file",
      " Error reading Z in command file",
      " Error reading spatial increment in command file",
      " Error reading no of spatial steps in command file",
      " Error reading angular increment in command file",
      " Error reading no of angular steps in command file"};
  const std::vector<std::string> all = command_lines({0, 0, 0}, 17, 0, 0);
  for (std::size_t kept = 0; kept < messages.size(); ++kept) {
    testing::write_lines("homoamp.cmd", {all.begin(), all.begin() + kept});
    const testing::ProcessRun run = testing::run_process(program, {"homoamp.cmd"});
    EXPECT_EQ(run.exit_status, 1) << kept;
    EXPECT_EQ(testing::file_text("homoamp.err"),
              testing::fatal_status("HOMOAMP", messages[kept], true))
        << kept;
    // ... and the same two lines on the screen, where the user looks.
    EXPECT_NE(run.output.find(testing::fatal_status("HOMOAMP", messages[kept], true)),
              std::string::npos)
        << kept;
  }
  testing::write_amplitude_file("one.alm", "lyso.pdb", 2, {0.1}, AmplitudeSet(2, 1));
  const std::vector<testing::CommandFault> cases = {
      {1, "missing.dat", " Error opening data file missing.dat"},
      {4, "missing.alm", " Error reading amplitudes file missing.alm"},
      {4, "one.alm", " Error reading amplitudes file one.alm"},
      {10, "-1", " Error reading no of spatial steps in command file"},
      {12, "-2", " Error reading no of angular steps in command file"},
      {3, "0", " Error reading fitting range in command file "},
      {0, "nodir/dimer.fit", " Error opening output file nodir/dimer.fit: No such file or directory"},
  };
  for (const testing::CommandFault& c : cases) {
    testing::expect_command_fault({program, "homoamp", "HOMOAMP", true}, all, c);
  }
}

// A run in a folder of its own, with the monomer's amplitudes and the dimer's data.
class HomoampRun : public testing::ProgramRunDirectory {
 protected:
  HomoampRun() : ProgramRunDirectory(program) { truth(); }
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    for (const char* file : {"lyso15.alm", "dimer.dat"}) std::filesystem::copy_file(saved_ / file, file);
  }
};

// At the terminal the search writes its progress log before the fit: a fit or a log whose name
// leads to an input (by the same name or a hard link) stops the run before the search, with
// every input as it stood and no file made but the status file.
TEST_F(HomoampRun, OutputOverAnInputStopsBeforeTheSearch) {
  struct Case {
    std::string fit, data;
    std::string link_to;  // the input the fit's name is a hard link to, when not empty
    std::string refused;  // "output file X would replace the input file Y"
  };
  const Case cases[] = {
      {"dimer.dat", "dimer.dat", "", "dimer.dat would replace the input file dimer.dat"},
      {"monomer.fit", "dimer.dat", "lyso15.alm", "monomer.fit would replace the input file lyso15.alm"},
      {"dimer.fit", "homoamp.log", "", "homoamp.log would replace the input file homoamp.log"},
  };
  for (const Case& c : cases) {
    if (c.data != "dimer.dat") std::filesystem::copy_file("dimer.dat", c.data);
    if (!c.link_to.empty()) std::filesystem::create_hard_link(c.link_to, c.fit);
    std::filesystem::remove("homoamp.err");
    const auto before = testing::folder_files();
    const std::string answers =
        c.fit + "\n" + c.data + "\n1\n1.0\nlyso15.alm\n0\n0\n0\n17\n1.0\n1\n5.0\n0\n";
    const testing::ProcessRun run = testing::run_process(program, {}, {answers});
    EXPECT_EQ(run.exit_status, 1) << c.refused << "\n" << run.output;
    EXPECT_NE(run.output.find(" Error -- output file " + c.refused + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("% done"), std::string::npos) << c.refused;
    testing::expect_files_kept(before, {"homoamp.err"}, c.refused);
    if (!c.link_to.empty()) std::filesystem::remove(c.fit);
    if (c.data != "dimer.dat") std::filesystem::remove(c.data);
  }
}

}  // namespace
}  // namespace pelmo::homoamp
