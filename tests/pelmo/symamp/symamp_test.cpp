// symamp against exact truth: P2, P3 and P32 multimers of lysozyme with the subunit's centre
// about 20 Å off the axis, amplitudes of order 20 computed from the atoms, the Debye sum of
// all mates; the model file's mates; the program's command files, short ones and bad input.
#include "symamp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "amplitude_fixtures.hpp"
#include "command_faults.hpp"
#include "program_run_directory.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"
#include "write_faults.hpp"

namespace pelmo::symamp {
namespace {

using testing::PointAtoms;

std::string number(double v) { return testing::fixed_number(v, 6); }

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/symamp";
constexpr double degree = std::numbers::pi / 180;
const std::array<double, 3> angles{30, 50, 70};
const std::array<double, 3> shift{18, 9, 6};  // 20.1 Å off the Z axis

PointAtoms turned(const PointAtoms& a, double alpha, double beta, double gamma) {
  return testing::placed(a, alpha, beta, gamma, {0, 0, 0}, {0, 0, 0});
}

// The Euler turns of the group's mates after the identity, written out for each symbol.
std::vector<std::array<double, 3>> group_turns(const std::string& symbol) {
  const double pi = std::numbers::pi;
  if (symbol == "P2") return {{0, 0, pi}};
  if (symbol == "P3") return {{0, 0, 2 * pi / 3}, {0, 0, 4 * pi / 3}};
  return {{0, 0, 2 * pi / 3},
          {0, 0, 4 * pi / 3},
          {0, pi, 2 * pi / 3},
          {0, pi, 4 * pi / 3},
          {0, pi, 2 * pi}};  // P32
}

struct Truth {
  std::vector<double> s;
  PointAtoms centred, first;  // the subunit about its centre, and placed
};

const Truth& truth() {
  static const Truth t = [] {
    cfact(MaxOrder::order20);
    Truth t;
    for (int k = 0; k < 51; ++k) t.s.push_back(0.01 * k);
    const PointAtoms atoms = testing::lysozyme_atoms();
    t.centred = testing::placed(atoms, 0, 0, 0, testing::mean_position(atoms), {0, 0, 0});
    t.first = testing::placed(t.centred, angles[0] * degree, angles[1] * degree, angles[2] * degree,
                              {0, 0, 0}, shift);
    testing::write_amplitude_file("lyso20.alm", "lyso.pdb", 20, t.s,
                                  testing::direct_amplitudes(t.centred, t.s, 20));
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "lyso.pdb",
                               std::filesystem::copy_options::overwrite_existing);
    // Data: the P2 dimer on 150 points to 0.45 Å⁻¹.
    const PointAtoms mate = turned(t.first, 0, 0, std::numbers::pi);
    const std::vector<double> self = testing::debye_between(t.first, t.first, 0.003, 151),
                              other = testing::debye_between(t.first, mate, 0.003, 151);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 150; ++k)
      s_data.push_back(0.003 * k), i_data.push_back(2 * (self[k] + other[k]));
    testing::write_noisy_curve("p2.dat", s_data, i_data, 99);
    return t;
  }();
  return t;
}

TEST(MultimerIntensity, EqualsTheDebyeSumOfAllMates) {
  const Truth& t = truth();
  amptools::AmplitudeInput subunit;
  ASSERT_EQ(amptools::read_amplitudes("lyso20.alm", amptools::short_point_capacity, subunit), 0);
  for (const std::string symbol : {"P2", "P3", "P32"}) {
    const Symmetry symmetry = parse_symmetry(symbol);
    // Every turn of the group, the identity first: I = |G| Σ_h D(A, hA).
    std::vector<std::array<double, 3>> group = {{0, 0, 0}};
    for (const auto& turn : group_turns(symbol)) group.push_back(turn);
    EXPECT_EQ(mate_turns(symmetry).size(), group.size() - 1) << symbol;
    std::vector<double> debye(31, 0.0);
    for (const auto& h : group) {
      const std::vector<double> d =
          testing::debye_between(t.first, turned(t.first, h[0], h[1], h[2]), 0.01, 31);
      for (int k = 0; k < 31; ++k) debye[k] += static_cast<double>(group.size()) * d[k];
    }
    const std::vector<double> model = multimer_intensity(subunit, symmetry, angles, shift);
    for (int k = 0; k < 31; ++k) {
      EXPECT_NEAR(model[k], debye[k], 1e-6 * debye[k]) << symbol << " s " << t.s[k];
    }
  }
}

std::vector<std::string> command_lines(const std::string& symbol) {
  return {"multi.fit",
          "p2.dat",
          "1",
          "1.0",
          "lyso20.alm",
          symbol,
          number(angles[0]),
          number(angles[1]),
          number(angles[2]),
          number(shift[0]),
          number(shift[1]),
          number(shift[2])};
}

TEST(SymampProgram, DimerRunAndTheModelsMates) {
  const Truth& t = truth();
  testing::write_lines("symamp.cmd", command_lines("P2"));
  testing::ProcessRun run = testing::run_process(program, {"symamp.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> status = testing::file_lines("symamp.err");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], " Normal termination");
  const std::size_t chi_at = status[1].find("Chi: ") + 5;
  EXPECT_EQ(status[1].substr(0, chi_at),
            " Angles:   30.  50.  70.  Shift:   18.000   9.000   6.000  Chi: ");
  EXPECT_EQ(status[1].size(), chi_at + 8);
  const double chi = std::stod(status[1].substr(chi_at));
  EXPECT_GT(chi, 0.85);
  EXPECT_LT(chi, 1.15);
  const std::vector<std::string> fit = testing::file_lines("multi.fit");
  ASSERT_EQ(fit.size(), 151u);
  EXPECT_EQ(fit[0].substr(0, 48), "  30.000  50.000  70.000  18.000   9.000   6.000");
  // The status file byte for byte: its chi is the fit file's, both with three decimals.
  EXPECT_EQ(
      testing::file_text("symamp.err"),
      " Normal termination\n Angles:   30.  50.  70.  Shift:   18.000   9.000   6.000  Chi: " +
          fit[0].substr(48, 8) + "\n");

  testing::write_lines("symamp.cmd", command_lines("p32"));
  run = testing::run_process(program, {"symamp.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> model = testing::file_lines("multi.pdb");
  ASSERT_GE(model.size(), 10u);
  EXPECT_EQ(model[0], "");
  EXPECT_EQ(model[1].substr(0, 21), "  Created by SymAMP  ");
  EXPECT_EQ(model[3], "Data file                   :   p2.dat");
  EXPECT_EQ(model[4], "Amplitudes file (fixed)     :   lyso20.alm");
  EXPECT_EQ(model[5], " evaluated from  PDB file       lyso.pdb");
  EXPECT_EQ(model[8], " Monomer rotated by Euler angles  30.000  50.000  70.000");
  EXPECT_EQ(model[9], " New center positioned       :    18.000   9.000   6.000");
  std::vector<std::array<double, 3>> first_atoms;
  int atoms = 0;
  for (const std::string& line : model) {
    if (line.rfind("ATOM", 0) != 0) continue;
    if (atoms++ % t.first.count() == 0) {
      first_atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                             std::stod(line.substr(46, 8))});
    }
  }
  EXPECT_EQ(atoms, 6 * t.first.count());
  std::vector<std::array<double, 3>> group = {{0, 0, 0}};
  for (const auto& turn : group_turns("P32")) group.push_back(turn);
  ASSERT_EQ(first_atoms.size(), group.size());
  for (std::size_t g = 0; g < group.size(); ++g) {
    const PointAtoms mate = turned(t.first, group[g][0], group[g][1], group[g][2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(first_atoms[g][c], mate.xyz[c], 1.5e-3) << g;
  }
}

TEST(SymampProgram, TheModelIsStampedByTheRunsClock) {
  truth();
  testing::write_lines("symamp.cmd", command_lines("P1"));
  std::istringstream in;
  std::ostringstream out;
  int status = -1;
  {
    ConsoleRedirect redirect(in, out);
    amptools::ToolClocks clocks;
    clocks.stamp = [] { return std::string("  19-Dec-2026   10:00:00"); };
    clocks.cpu_seconds = [](int) { return 0.0; };
    status = exit_status_of([&] { run_symamp({"symamp.cmd"}, clocks); });
  }
  EXPECT_EQ(status, 0);
  const std::vector<std::string> model = testing::file_lines("multi.pdb");
  ASSERT_GE(model.size(), 2u);
  EXPECT_EQ(model[1], "  Created by SymAMP    19-Dec-2026   10:00:00");
  int atoms = 0;
  for (const std::string& line : model) atoms += line.rfind("ATOM", 0) == 0;
  EXPECT_EQ(atoms, 1001);  // P1: the subunit alone
}

TEST(SymampProgram, InvalidSymmetryIsAskedAgainInteractively) {
  truth();
  // "P12" and "Q3" are refused, "p3" is taken in upper case; the answers end at Alpha.
  const std::string answers = "multi.fit\np2.dat\n1\n1.0\nlyso20.alm\nP12\nQ3\np3\n";
  const testing::ProcessRun run = testing::run_process(program, {}, {answers});
  EXPECT_EQ(run.exit_status, 0);
  int asked = 0;
  for (std::size_t at = 0;
       (at = run.output.find("Symmetry: Pn(2) (n=2-6)", at)) != std::string::npos; ++at) {
    ++asked;
  }
  EXPECT_EQ(asked, 3) << run.output;
  EXPECT_NE(run.output.find("Rotation by Alpha"), std::string::npos);
}

TEST(SymampProgram, ShortAndBadCommandFilesAreFatalWithTheirMessages) {
  truth();
  const std::vector<std::string> messages = {
      " Error reading output file name in command file symamp.cmd",
      " Error reading data file name in command file symamp.cmd",
      " Error reading angular units in command file",
      " Error reading fitting range in command file",
      " Error reading amplitudes file name in command file",
      " Error reading symmetry group in command file",
      " Error reading Alpha in command file",
      " Error reading Beta in command file",
      " Error reading Gamma in command file",
      " Error reading X in command file",
      " Error reading Y in command file",
      " Error reading Z in command file"};
  const std::vector<std::string> all = command_lines("P3");
  for (std::size_t kept = 0; kept < messages.size(); ++kept) {
    testing::write_lines("symamp.cmd", {all.begin(), all.begin() + kept});
    const testing::ProcessRun run = testing::run_process(program, {"symamp.cmd"});
    EXPECT_EQ(run.exit_status, 1) << kept;
    EXPECT_EQ(testing::file_text("symamp.err"),
              testing::fatal_status("SYMAMP", messages[kept], false))
        << kept;
  }
  // An order-20 set at 101 points needs more translation coefficients than the table holds.
  std::vector<double> s101(101);
  for (int k = 0; k < 101; ++k) s101[k] = 0.005 * k;
  testing::write_amplitude_file("wide.alm", "lyso.pdb", 20, s101, AmplitudeSet(20, 101));
  testing::write_amplitude_file("nomodel.alm", "missing.v2.pdb", 2, truth().s, AmplitudeSet(2, 51));
  const std::vector<testing::CommandFault> cases = {
      {5, "P12", " Error reading symmetry group in command file"},
      {5, "Q3", " Error reading symmetry group in command file"},
      {4, "missing.alm", " Error reading amplitudes file missing.alm"},
      {4, "nomodel.alm", " Error reading pdb file missing.v2.pdb"},
      {4, "wide.alm", " Error: recompute amplitudes with lower LM or NS"},
      {1, "missing.dat", " Error opening data file missing.dat"},
      {0, "nodir/multi.fit", " Error opening output file nodir/multi.fit: No such file or directory"},
  };
  for (const testing::CommandFault& c : cases) {
    testing::expect_command_fault({program, "symamp", "SYMAMP", false}, all, c);
  }
}

// A run in a folder of its own, with the subunit's model, its amplitudes and the dimer's data.
class SymampRun : public testing::ProgramRunDirectory {
 protected:
  SymampRun() : ProgramRunDirectory(program) { truth(); }
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    for (const char* file : {"lyso.pdb", "lyso20.alm", "p2.dat"}) std::filesystem::copy_file(saved_ / file, file);
  }
};

// The model is named after the fit: a fit name that leads the model onto the subunit's model,
// the data or the amplitudes (by a hard link) stops the run before the fit is written, with
// every input as it stood and no file made but the status file.
TEST_F(SymampRun, ModelNamedAfterTheFitOverAnInputStops) {
  struct Case {
    std::string fit;
    std::string link_to;  // the input the model's name is a hard link to, when not empty
    std::string refused;  // "output file X would replace the input file Y"
  };
  const Case cases[] = {
      {"lyso.fit", "", "lyso.pdb would replace the input file lyso.pdb"},
      {"dimer.fit", "p2.dat", "dimer.pdb would replace the input file p2.dat"},
      {"moved/../lyso20.fit", "lyso20.alm", "moved/../lyso20.pdb would replace the input file lyso20.alm"},
  };
  std::filesystem::create_directory("moved");
  for (const Case& c : cases) {
    std::vector<std::string> lines = command_lines("P2");
    lines[0] = c.fit;
    testing::write_lines("s.cmd", lines);
    const std::string model = c.fit.substr(0, c.fit.size() - 4) + ".pdb";
    if (!c.link_to.empty()) std::filesystem::create_hard_link(c.link_to, model);
    std::filesystem::remove("symamp.err");
    const auto before = testing::folder_files();
    const testing::ProcessRun run = testing::run_process(program, {"s.cmd"});
    EXPECT_EQ(run.exit_status, 1) << c.refused << "\n" << run.output;
    EXPECT_NE(run.output.find(" Error -- output file " + c.refused + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(testing::file_text("symamp.err").find("Normal termination"), std::string::npos);
    testing::expect_files_kept(before, {"symamp.err"}, c.refused);
    if (!c.link_to.empty()) std::filesystem::remove(model);
  }
}

}  // namespace
}  // namespace pelmo::symamp
