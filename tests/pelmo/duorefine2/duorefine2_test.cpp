// duorefine2 against exact truth: a P2 dimer of lysozyme about Y (mate (−x, y, −z)) on the
// search grid (one distance step beyond the start, the grid's X-turn by one angular step), at
// the first distance whose two monomers pass the 2.225 Å contact test; amplitudes computed
// from the atoms, the Debye sum of the dimer with 1 % noise. Then the runs without a model,
// without contact points, with bad answers and an unwritable model file.
#include "duorefine2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "amplitude_fixtures.hpp"
#include "command_faults.hpp"
#include "console_capture.hpp"
#include "set_clocks.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "subunit_contacts.hpp"
#include "sys/format.hpp"

namespace pelmo::duorefine2 {
namespace {

using testing::PointAtoms;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/duorefine2";
constexpr double degree = std::numbers::pi / 180;

struct Dimer {
  double r = 0;  // the truth's distance, the test's pick
  PointAtoms first, second;
};

PointAtoms mate_of(const PointAtoms& a) {
  PointAtoms b = a;
  for (int i = 0; i < b.count(); ++i) b.xyz[3 * i] *= -1, b.xyz[3 * i + 2] *= -1;
  return b;
}

// The CA atoms of lysozyme about its mean position.
std::vector<double> ca_atoms(const std::array<double, 3>& mean) {
  std::vector<double> ca;
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(13, 2) != "CA") continue;
    for (int c = 0; c < 3; ++c) ca.push_back(std::stod(line.substr(30 + 8 * c, 8)) - mean[c]);
  }
  return ca;
}

const Dimer& dimer() {
  static const Dimer t = [] {
    cfact(MaxOrder::order20);
    Dimer t;
    std::vector<double> s;
    for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
    const PointAtoms atoms = testing::lysozyme_atoms();
    const std::array<double, 3> mean = testing::mean_position(atoms);
    const PointAtoms centred = testing::placed(atoms, 0, 0, 0, mean, {0, 0, 0});
    testing::write_amplitude_file("lyso15.alm", "lyso.pdb", 15, s,
                                  testing::direct_amplitudes(centred, s, 15));
    testing::write_amplitude_file("noca15.alm", "noca.pdb", 15, s,
                                  testing::direct_amplitudes(centred, s, 15));
    const std::string pdb = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
    std::filesystem::copy_file(pdb, "lyso.pdb", std::filesystem::copy_options::overwrite_existing);
    {  // The same model with its CA atoms renamed: no contact point at all.
      std::ifstream in(pdb);
      std::ofstream out("noca.pdb");
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM", 0) == 0 && line.substr(13, 2) == "CA") line.replace(13, 2, "CX");
        out << line << '\n';
      }
    }
    // The grid's turn by 5° about X: Euler angles (−π/2, 5°, π/2).
    const double a = -std::numbers::pi / 2, b = 5 * degree, g = std::numbers::pi / 2;
    const std::vector<double> ca = ca_atoms(mean);
    std::vector<double> work;
    for (t.r = 5; t.r < 40; t.r += 0.25) {
      std::vector<std::vector<double>> pair(2, std::vector<double>(ca.size()));
      for (std::size_t k = 0; k < ca.size(); k += 3) {
        rotvec(&ca[k], a, b, g, &pair[0][k]);
        pair[0][k + 2] += t.r;
        pair[1][k] = -pair[0][k], pair[1][k + 1] = pair[0][k + 1], pair[1][k + 2] = -pair[0][k + 2];
      }
      if (symduo::subcon(pair, contact_distance, work).passes()) break;
    }
    t.first = testing::placed(centred, a, b, g, {0, 0, 0}, {0, 0, t.r});
    t.second = mate_of(t.first);
    const std::vector<double> debye =
        testing::debye_on_steps(testing::joined(t.first, t.second), 0.003, 101);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 100; ++k) s_data.push_back(0.003 * k), i_data.push_back(debye[k]);
    testing::write_noisy_curve("p2.dat", s_data, i_data, 777);
    return t;
  }();
  return t;
}

std::vector<std::string> command_lines(const std::string& alm, double r0, int n, int na) {
  return {"dimer.fit",
          "p2.dat",
          "1",
          "1.0",
          alm,
          "0",
          "0",
          "0",
          testing::fixed_number(r0, 6),
          "1.0",
          std::to_string(n),
          "5.0",
          std::to_string(na)};
}

using testing::model_atoms;

TEST(Duorefine2Program, TheDimerOnTheGridIsFoundWithBothMonomers) {
  const Dimer& t = dimer();
  ASSERT_LT(t.r, 40);
  testing::write_lines("duorefine2.cmd", command_lines("lyso15.alm", t.r - 1, 1, 1));
  const testing::ProcessRun run = testing::run_process(program, {"duorefine2.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> status = testing::file_lines("duorefine2.err");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], "  Normal termination");
  EXPECT_EQ(status[1].substr(0, 45),
            " Angles:  270.   5.  90. Shift: " + format_text("(F7.2)", {t.r}) + " Chi: ")
      << status[1];
  const std::vector<std::string> fit = testing::file_lines("dimer.fit");
  ASSERT_EQ(fit.size(), 101u);
  EXPECT_EQ(fit[0].substr(0, 32), " 270.000   5.000  90.000" + format_text("(F8.3)", {t.r}));
  const double chi = std::stod(fit[0].substr(32));
  EXPECT_GT(chi, 0.8);
  EXPECT_LT(chi, 1.3);
  const std::vector<std::array<double, 3>> model = model_atoms("duorefine2.pdb");
  ASSERT_EQ(static_cast<int>(model.size()), 2 * t.first.count());
  // A' numbered from 1, A'' on after it.
  std::vector<int> serials;
  for (const std::string& line : testing::file_lines("duorefine2.pdb"))
    if (line.rfind("ATOM", 0) == 0) serials.push_back(std::stoi(line.substr(6, 5)));
  for (std::size_t k = 0; k < serials.size(); ++k) ASSERT_EQ(serials[k], int(k) + 1) << k;
  double worst = 0;
  for (int i = 0; i < t.first.count(); ++i) {
    for (int c = 0; c < 3; ++c) {
      worst = std::max(worst, std::abs(model[i][c] - t.first.xyz[3 * i + c]));
      worst = std::max(worst, std::abs(model[t.first.count() + i][c] - t.second.xyz[3 * i + c]));
    }
  }
  EXPECT_LT(worst, 0.01);
  EXPECT_NE(run.output.find("\n  # \n 270.000   5.000  90.000"), std::string::npos) << run.output;
}

TEST(Duorefine2Program, ZeroStepsWriteNoModel) {
  const Dimer& t = dimer();
  std::filesystem::remove("duorefine2.pdb");
  // The start itself: the grid's X-turn given as start angles (270, 5, 90) at the truth.
  std::vector<std::string> lines = command_lines("lyso15.alm", t.r, 0, 0);
  lines[5] = "270", lines[6] = "5", lines[7] = "90";
  testing::write_lines("duorefine2.cmd", lines);
  const testing::ProcessRun run = testing::run_process(program, {"duorefine2.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists("duorefine2.pdb"));
  EXPECT_EQ(testing::file_lines("duorefine2.err")[0], "  Normal termination");
}

TEST(Duorefine2Program, DialogueRunKeepsTheLastProgressLine) {
  const Dimer& t = dimer();
  const std::vector<std::string> lines = command_lines("lyso15.alm", t.r - 1, 1, 1);
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  std::filesystem::remove("duorefine2.log");
  const testing::ProcessRun run = testing::run_process(program, {}, testing::ProcessInput{input});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> log = testing::file_lines("duorefine2.log");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 16), " 100% done, Chi ");
  // Interactive runs end with the status file too.
  EXPECT_EQ(testing::file_lines("duorefine2.err")[0], "  Normal termination");
}

// The nearest CA atoms of the monomer as placed (centred, no turn) at R along Z and its mate.
double nearest_at(double r) {
  const Dimer& t = dimer();
  (void)t;
  const std::vector<double> ca = ca_atoms(testing::mean_position(testing::lysozyme_atoms()));
  double nearest = 1e300;
  for (std::size_t p = 0; p < ca.size(); p += 3) {
    for (std::size_t q = 0; q < ca.size(); q += 3) {
      const double dx = ca[p] + ca[q], dy = ca[p + 1] - ca[q + 1], dz = ca[p + 2] + ca[q + 2] + 2 * r;
      nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  return nearest;
}

// Runs in which no configuration passes the contact test end with a message that says why:
// subunits far apart, subunits on top of each other, a model without CA or P atoms. The
// console explains (the shifts tried, the nearest atoms at the start, what to change), the
// progress lines say "none" for a chi that was never computed, and no field of asterisks is
// printed; the start placement is still written to the fit file.
TEST(Duorefine2Program, RefusalsNameTheirReason) {
  const Dimer& t = dimer();
  const double far = t.r + 20;
  const struct {
    const char* what;
    std::string alm;
    double r0;
    int n;
    std::string reason;
    std::string change;  // the start of the console's line of what to change
  } cases[] = {
      {"apart", "lyso15.alm", far, 1, ": the subunits do not touch", " Start nearer the two-fold axis"},
      {"on top of each other", "lyso15.alm", 0.5, 0, ": the subunits clash", " Start farther from the two-fold axis"},
      {"no CA atoms", "noca15.alm", t.r - 1, 1, ": the model has no CA or P atoms", ""},
  };
  for (const auto& c : cases) {
    testing::write_lines("duorefine2.cmd", command_lines(c.alm, c.r0, c.n, 0));
    const testing::ProcessRun run = testing::run_process(program, {"duorefine2.cmd"});
    EXPECT_EQ(run.exit_status, 1) << c.what;
    const std::string message = " No configuration passed the contact test" + c.reason;
    EXPECT_EQ(testing::file_text("duorefine2.err"), testing::fatal_status("DUOREFINE2", message, false))
        << c.what;
    EXPECT_NE(run.output.find("\n" + message + "\n"), std::string::npos) << c.what << run.output;
    // No field of asterisks after the banner's frame.
    const std::size_t frame_end = run.output.rfind(std::string(60, '*'));
    ASSERT_NE(frame_end, std::string::npos) << c.what << run.output;
    EXPECT_EQ(run.output.find("**", frame_end + 60), std::string::npos) << c.what << run.output;
    EXPECT_NE(run.output.find("% done, Chi =      none, CPU ="), std::string::npos) << c.what << run.output;
    if (c.change.empty()) {
      EXPECT_EQ(run.output.find(" were tried"), std::string::npos) << c.what << run.output;
    } else {
      EXPECT_NE(run.output.find(c.change), std::string::npos) << c.what << run.output;
      EXPECT_NE(run.output.find(format_text("(' Shifts along Z from ',F8.2,' to ',F8.2,' A were tried; at ',F8.2,"
                                            "' A the nearest CA or P atoms of the two subunits are ',F8.2,' A apart')",
                                            {c.r0 - c.n, c.r0 + c.n, c.r0, nearest_at(c.r0)})),
                std::string::npos)
          << c.what << run.output;
    }
    // The start placement is still written: R0 and no turn.
    const std::vector<std::string> fit = testing::file_lines("dimer.fit");
    ASSERT_EQ(fit.size(), 101u) << c.what;
    EXPECT_EQ(fit[0].substr(0, 32), "   0.000   0.000   0.000" + format_text("(F8.3)", {c.r0})) << c.what;
  }
}

TEST(Duorefine2Program, BadAnswersAndAnUnwritableModel) {
  const Dimer& t = dimer();
  const std::vector<std::string> lines = command_lines("lyso15.alm", t.r - 1, 1, 1);
  using Row = testing::CommandFault;
  for (const Row& row : {Row{10, "-1", " Error reading no of spatial steps in command file"},
                         Row{12, "-3", " Error reading no of angular steps in command file"},
                         Row{12, "", " Error reading no of angular steps in command file"}}) {
    testing::expect_command_fault({program, "duorefine2", "DUOREFINE2", false}, lines, row);
  }
  std::filesystem::remove_all("duorefine2.pdb");
  std::filesystem::create_directory("duorefine2.pdb");
  std::vector<std::string> quick = lines;
  quick[12] = "0";
  testing::write_lines("duorefine2.cmd", quick);
  const testing::ProcessRun run = testing::run_process(program, {"duorefine2.cmd"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(testing::file_text("duorefine2.err"),
            testing::fatal_status("DUOREFINE2", " Error opening duorefine2.pdb", false));
  std::filesystem::remove_all("duorefine2.pdb");
}


// The dialogue replayed from standard input with a fixed clock: the whole screen (one distance,
// the angle grid of one step), and the model's header, whose labelled lines are free-format
// lines (one leading blank).
TEST(Duorefine2Program, DialogueTranscriptAndModelHeader) {
  const Dimer& t = dimer();
  ASSERT_EQ(t.r, 12.25);
  std::string input;
  for (const std::string& line : command_lines("lyso15.alm", t.r, 0, 1)) input += line + "\n";
  const amptools::ToolClocks clocks = testing::set_clocks("Sat Dec 19 10:00:00 2026", 4.75);
  const testing::ConsoleRun run =
      testing::run_with_answers(input, [&] { run_duorefine2({}, clocks); });
  ASSERT_EQ(run.status, 0) << run.screen;
  const std::vector<std::string> golden = {
      "",
      " ************************************************************",
      " * DUOREFINE2: finds the first NBEST solutions for the      *",
      " * structure of a homodimer composed of two particles A.    *",
      " * It searches for the parameters Alpha, Beta, Gamma and    *",
      " * R which determine such structure. The first monomer      *",
      " * (A') is obtained by a rotation of the monomer A by       *",
      " * Alpha, Beta and Gamma followed by a translation R;       *",
      " * the second monomer (A'') is obtained by rotating the     *",
      " * first monomer by PI around the Y axis.                   *",
      " *                                                          *",
      " * Last revised  ---  01/10/04 12:00                        *",
      " ************************************************************",
      "",
      " Output file ............................ <         .fit >:  Enter file name, experimental data ..... <         .dat >:  Angular units in the input file :   ",
      " 4*pi*sin(theta)/lambda [1/angstrom] (1)",
      " 4*pi*sin(theta)/lambda [1/nm      ] (2)",
      " 2*   sin(theta)/lambda [1/angstrom] (3)",
      " 2*   sin(theta)/lambda [1/nm      ] (4)  <            1 >:  Angular units multiplied by ............................ : 1.000",
      " Fitting range in fractions of Smax ..... <        1.000 >:  Number of experimental points found .................... : 100",
      " Experimental radius of gyration ........................ : 18.73",
      " Number of points in the Guinier Plot ................... : 22",
      " Amplitudes, fixed particle ............. <         .alm >:  DUOREFINE2 --W- LMax reduced to compute cross term",
      " Maximum order of harmonics ............................. : 14",
      " Number of points in partial ampliudes .................. : 51",
      " Theoretical  points from            1     to           32    used",
      " Input initial orientation/position of subunit",
      " Rotation by Alpha ...................... <          0.0 >:  Rotation by Beta ....................... <          0.0 >:  Rotation by Gamma ...................... <          0.0 >:  Shift along Z, angstroems .............. <       0.1829 >:  Spatial increment in angstroems ........ <        1.000 >:   No of spatial steps in one direction .. <            2 >:  Angular increment in degrees ........... <        5.000 >:  Number of angular steps ................ <            5 >:  ALMGRZ --- :   63240 summation coefficients used",
      " 100% done, Chi =   1.10858, CPU =    4 sec",
      "  # ",
      " 270.000   5.000  90.000  12.250",
  };
  std::string expected;
  for (const std::string& line : golden) expected += line + "\n";
  EXPECT_EQ(run.screen, expected);
  const std::vector<std::string> model = testing::file_lines("duorefine2.pdb");
  ASSERT_GT(model.size(), 10u);
  const std::vector<std::string> header = {
      "",
      "  Created by DUOREFINE2   Sat Dec 19 10:00:00 2026",
      "",
      " Data file                   :   p2.dat",
      " Amplitudes file (fixed)     :   lyso15.alm",
      "  evaluated from  PDB file       lyso.pdb"};
  for (std::size_t k = 0; k < header.size(); ++k) EXPECT_EQ(model[k], header[k]) << k;
  EXPECT_EQ(model[6].substr(0, 34), "  RFAC                       :   1");
  EXPECT_EQ(model[7], " Old center positioned at    :    27.603  25.011   0.183");
  EXPECT_EQ(model[8], " Monomer rotated by Euler angles 270.000   5.000  90.000");
  EXPECT_EQ(model[9], " New center positioned on Z:    12.250");
}

}  // namespace
}  // namespace pelmo::duorefine2
