// symgrid: the mates of the symmetry codes, the axis turn, the contact limit, and the program
// on a P3 trimer of lysozyme whose true placement lies on a small grid: solution 1 and the
// model's chains, restraint pasting, the restoration through t_log.bat, and the fatal stops.
#include "symgrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "amplitude_fixtures.hpp"
#include "multimer_search.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo::symgrid {
namespace {

using pelmo::testing::PointAtoms;

constexpr double pi = std::numbers::pi;
// Only the fatal tests start this executable as a process of its own; the other program tests call
// run_symgrid in the test process through run_here.
const std::string program = std::string(PELMO_PROGRAM_DIR) + "/symgrid";
// A fixed time, handed to the program by test_clocks, so that the first line of the log can be
// compared exactly.
const std::string stamp = "  19-Dec-2026   10:00:00";

// The words themselves are read by the multimer tools' shared reader (tested there).
TEST(SymgridSymmetry, MatesOfTheCodes) {
  // The mates do not include the subunit itself: P222 has four copies and so three turns, P1 has
  // one copy and none.
  EXPECT_EQ(mate_turns(parse_symmetry("P222")).size(), 3u);
  EXPECT_TRUE(mate_turns(parse_symmetry("P1")).empty());
}

TEST(SymgridSearch, AxisTurnAndContactLimit) {
  // The turn by ω about u: cos ω·x + (1 − cos ω)(u·x)u + sin ω·(u × x).
  const double x[3] = {1.5, -2.0, 0.7};
  // The cases include a negative turn and an axis along Z (theta 0), where phi has no effect on
  // the axis.
  for (const auto& [theta, phi, omega] : {std::array<double, 3>{0.3, 1.2, 0.9},
                                          std::array<double, 3>{1.5, 4.0, -2.5},
                                          std::array<double, 3>{0.0, 0.0, 1.0}}) {
    const double u[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                         std::cos(theta)};
    const double dot = u[0] * x[0] + u[1] * x[1] + u[2] * x[2];
    const double cross[3] = {u[1] * x[2] - u[2] * x[1], u[2] * x[0] - u[0] * x[2],
                             u[0] * x[1] - u[1] * x[0]};
    double a = 0, b = 0, g = 0, y[3];
    // axiseul turns axis and angle into three Euler angles and rotvec applies them. They are
    // checked as a pair, so both must keep the same angle convention.
    axiseul(theta, phi, omega, a, b, g);
    rotvec(x, a, b, g, y);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(y[c],
                  std::cos(omega) * x[c] + (1 - std::cos(omega)) * dot * u[c] +
                      std::sin(omega) * cross[c],
                  1e-12);
    }
  }
  // The limit on the first value is inclusive: 5.0 passes and 5.0001 does not. The second value
  // refuses by itself, as 0.4 does here beside a first value of zero.
  EXPECT_FALSE(refused({5.0, 0.0}));
  EXPECT_TRUE(refused({5.0001, 0.0}));
  EXPECT_TRUE(refused({0.0, 0.4}));
}

// The P3 trimer: subunit 1 centred on the X axis (the one centre direction of order 1),
// turned by 15° about axis 10 of the order-9 grid, at the first distance where its CA atoms
// touch its mates without overlap.
struct Trimer {
  std::vector<double> s;
  PointAtoms centred;
  std::array<double, 3> centre{}, angles{};
  // Stays 0 when the scan in trimer() finds no distance that meets the contact conditions; the
  // first program test asserts that it is above 10.
  double rad = 0;
  std::vector<PointAtoms> units;
};

// Built once per process, at the first call. Besides the returned truth it leaves lyso.pdb,
// lyso.alm and trimer.dat in the working directory, and the tests below read these by name, so
// each of them has to call this, directly or through trimer_run(), before using the files.
const Trimer& trimer() {
  static const Trimer t = [] {
    cfact(MaxOrder::order20);
    Trimer t;
    for (int k = 0; k < 31; ++k) t.s.push_back(0.01 * k);
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb",
                               "lyso.pdb", std::filesystem::copy_options::overwrite_existing);
    const PointAtoms atoms = pelmo::testing::lysozyme_atoms();
    // With the mean position at the origin, a placement's shift is directly the centre of the
    // subunit, which is what the solution table is compared with.
    t.centred = pelmo::testing::placed(atoms, 0, 0, 0, pelmo::testing::mean_position(atoms), {0, 0, 0});
    pelmo::testing::write_amplitude_file("lyso.alm", "lyso.pdb", 15, t.s,
                                         pelmo::testing::direct_amplitudes(t.centred, t.s, 15));
    SearchInput in;
    in.symmetry = parse_symmetry("P3");
    in.axes = fibonacci_directions(9);
    std::ifstream pdb("lyso.pdb");
    for (std::string line; std::getline(pdb, line);) {
      // Coordinates stand in three fields of 8 characters from column 31. The mean subtracted is
      // that of the whole atom set, not of the CA atoms alone, so the contacts are judged in the
      // same frame as the centred atoms.
      if (line.rfind("ATOM", 0) == 0 && line.substr(13, 2) == "CA") {
        for (int c = 0; c < 3; ++c)
          in.ca.push_back(std::stod(line.substr(30 + 8 * c, 8)) -
                          pelmo::testing::mean_position(atoms)[c]);
      }
    }
    EXPECT_LE(in.axes.theta[10], pi / 2);
    // The angular increment given in command_lines is 15 degrees too, so the true orientation is a
    // point of the search grid and can be recovered to the model's rounding.
    axiseul(in.axes.theta[10], in.axes.phi[10], 15 * pi / 180, t.angles[0], t.angles[1],
            t.angles[2]);
    // The scan goes outwards, so the first hit is the closest placement with neither overlap nor
    // missing contact. Multiples of 0.25 are exact in binary and in the four decimals written to
    // the command file, so the program gets the same distance.
    for (double r = 10; r < 60; r += 0.25) {
      const Contacts c = multimer_contacts(in, t.angles, {r, 0, 0});
      if (c.overlap == 0 && c.connectivity == 0) {
        t.rad = r;
        break;
      }
    }
    t.centre = {t.rad, 0, 0};
    t.units.push_back(pelmo::testing::placed(t.centred, t.angles[0], t.angles[1], t.angles[2],
                                             {0, 0, 0}, t.centre));
    for (int k = 1; k <= 2; ++k) {
      // With the first two Euler angles zero the turn is about Z, by 120 and 240 degrees. The
      // order of the units matters: the model's chains A, B and C are compared with them in turn.
      t.units.push_back(pelmo::testing::placed(t.units[0], 0, 0, k * 2 * pi / 3, {0, 0, 0}, {0, 0, 0}));
    }
    std::vector<double> sum(113, 0.0);
    for (const PointAtoms& mate : t.units) {
      // The trimer has nine ordered pairs of subunits. By symmetry each subunit sees the same
      // three terms, so the sums from subunit 1 to all units, itself included, are taken three
      // times.
      const std::vector<double> d = pelmo::testing::debye_between(t.units[0], mate, 0.0025, 113);
      for (int k = 0; k < 113; ++k) sum[k] += 3 * d[k];
    }
    std::vector<double> s_data, i_data;
    // The point at zero angle is left out. The curve runs from 0.0025 to 112 × 0.0025 = 0.28,
    // inside the amplitude grid, which ends at 0.30.
    for (int k = 1; k <= 112; ++k) s_data.push_back(0.0025 * k), i_data.push_back(sum[k]);
    pelmo::testing::write_noisy_curve("trimer.dat", s_data, i_data, 5);
    return t;
  }();
  return t;
}

// The answers in the order the program asks for them. The symmetry is not among them; it is read
// from the terminal even when a command file is given, so callers have to supply it there.
std::vector<std::string> command_lines(const std::string& log, const std::string& data,
                                       const std::string& alm, double rad) {
  return {log, data, "1", "1.0", alm, pelmo::testing::fixed_number(rad, 4), "1.0", "0", "15",
          "2", "12", "9"};  // the centre order 12 is fixed to 1 for P3
}

// Processor time is constant at zero, so nothing in the output depends on the speed of the
// machine.
amptools::ToolClocks test_clocks() {
  amptools::ToolClocks clocks;
  clocks.stamp = [] { return stamp; };
  clocks.cpu_seconds = [](int) { return 0.0; };
  return clocks;
}

// Runs the program in this process, with the terminal input from a string. An empty argument list
// makes the run interactive; a command file, or a log with a solution number, selects the other
// two modes.
int run_here(const std::vector<std::string>& arguments, const std::string& terminal,
             std::string* console = nullptr) {
  std::istringstream in(terminal);
  std::ostringstream out;
  int status = -1;
  {
    // The redirection lives only in this block, so the streams are restored before the output is
    // read and before the test reports anything.
    ConsoleRedirect redirect(in, out);
    status = exit_status_of([&] { run_symgrid(arguments, test_clocks()); });
  }
  if (console) *console = out.str();
  return status;
}

// Two ATOM lines of lysozyme.pdb (its first and its 500th atom) as restraint answers.
std::vector<std::string> restraint_atoms() {
  // lyso.pdb is written by trimer(), which therefore has to run first; the file needs at least 500
  // ATOM lines.
  std::ifstream pdb("lyso.pdb");
  std::vector<std::string> lines;
  for (std::string line; std::getline(pdb, line);) {
    if (line.rfind("ATOM", 0) == 0) lines.push_back(line);
  }
  return {lines[0], lines[499]};
}

// The search runs once and its console text is kept. Its files trimer.log and trimer-1.pdb serve
// several tests, including the restoration and two of the fatal cases, so no test may overwrite
// them.
const std::string& trimer_run() {
  static const std::string console = [] {
    const Trimer& t = trimer();
    pelmo::testing::write_lines("trimer.cmd", command_lines("trimer.log", "trimer.dat", "lyso.alm", t.rad));
    const std::vector<std::string> pair = restraint_atoms();
    // Terminal: the symmetry, the threshold's default, one restraint of weight 0, then the end.
    const std::string terminal = "p3\n\n" + pair[0] + "\n" + pair[1] + "\n5.0\n0.0\n\n";
    std::string text;
    EXPECT_EQ(run_here({"trimer.cmd"}, terminal, &text), 0);
    return text;
  }();
  return console;
}

// Returns the coordinates in file order. The chain letters, from column 22, are appended to the
// string, so the caller passes an empty one, or null when they are not wanted.
std::vector<std::array<double, 3>> model_atoms(const std::string& file, std::string* chain_ids) {
  std::vector<std::array<double, 3>> xyz;
  for (const std::string& l : pelmo::testing::file_lines(file)) {
    if (l.rfind("ATOM", 0) != 0) continue;
    xyz.push_back({std::stod(l.substr(30, 8)), std::stod(l.substr(38, 8)), std::stod(l.substr(46, 8))});
    if (chain_ids) *chain_ids += l[21];
  }
  return xyz;
}

TEST(SymgridProgram, TrimerTruthComesFirstWithItsChains) {
  const std::string& console = trimer_run();
  const Trimer& t = trimer();
  ASSERT_GT(t.rad, 10.0);
  // Runs share this file name, and trimer_run() does not repeat its run on later calls, so the
  // status has to be read before another run replaces it.
  const std::vector<std::string> status = pelmo::testing::file_lines("symgrid.err");
  ASSERT_EQ(status.size(), 2u) << console;
  // Both lines as the free-format writer leaves them: one more blank before the text.
  EXPECT_EQ(status[0], "  Normal termination");
  std::string chains;
  const std::vector<std::array<double, 3>> xyz = model_atoms("trimer-1.pdb", &chains);
  const int n = t.centred.count();
  ASSERT_EQ(static_cast<int>(xyz.size()), 3 * n);
  double worst = 0;
  for (int u = 0; u < 3; ++u) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(chains[u * n + i], "ABC"[u]);
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::fabs(xyz[u * n + i][c] - t.units[u].xyz[3 * i + c]));
    }
  }
  EXPECT_LE(worst, 0.01);  // the model's three decimals
  const std::vector<std::string> log = pelmo::testing::file_lines("trimer.log");
  ASSERT_GT(log.size(), 10u);
  EXPECT_EQ(log[0], "  Created by SYMGRID  " + stamp);
  std::size_t header = 0;
  while (header < log.size() && log[header].rfind(" #   Alpha", 0) != 0) ++header;
  ASSERT_LT(header + 1, log.size());
  // The best solution is the row directly below the header.
  const std::string& first = log[header + 1];
  EXPECT_EQ(first.substr(0, 2), " 1");
  // The row holds a number of two characters and then fields of eight: three angles from offset 2,
  // X, Y and Z from 26, Chi from 50.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::stod(first.substr(26 + 8 * c, 8)), t.centre[c], 1e-3);
  const double chi = std::stod(first.substr(50, 8));
  // Where the model is the truth, only the noise is left and chi lies near 1. A much lower value
  // would be as wrong as a high one.
  EXPECT_GT(chi, 0.8);
  EXPECT_LT(chi, 1.3);
  EXPECT_NE(console.find("Symmetry P3 requires only one direction"), std::string::npos) << console;
  EXPECT_NE(console.find("Number of structures skipped"), std::string::npos);
}

TEST(SymgridProgram, PastedRestraintTakesColumns31To54) {
  trimer_run();
  const Trimer& t = trimer();
  const std::vector<std::string> pair = restraint_atoms();
  // The actual distance: atom 1 on subunit 1, atom 2 on the nearer-to-5 Å of the two mates.
  auto centred = [&](const std::string& line) {
    std::array<double, 3> x{};
    const std::array<double, 3> mean = pelmo::testing::mean_position(pelmo::testing::lysozyme_atoms());
    for (int c = 0; c < 3; ++c) x[c] = std::stod(line.substr(30 + 8 * c, 8)) - mean[c];
    return x;
  };
  Restraint r;
  r.first = centred(pair[0]), r.second = centred(pair[1]), r.weight = 0.0;
  std::vector<double> actual;
  // Only the distances in actual are used here; the returned penalty is ignored.
  restraint_penalty(std::span<const Restraint>(&r, 1), parse_symmetry("P3"), t.angles, t.centre,
                    actual);
  std::string line;
  for (const std::string& l : pelmo::testing::file_lines("trimer-1.pdb"))
    if (l.rfind(" Dist. #", 0) == 0) line = l;
  ASSERT_FALSE(line.empty());
  // The caption fills 29 characters and the distance the next 7, so the penalty text starts at 36.
  // It is zero whatever the distance, because the weight is zero.
  EXPECT_EQ(line.substr(0, 29), " Dist. # 1 Des.:  5.000 Act.:");
  EXPECT_NEAR(std::stod(line.substr(29, 7)), actual[0], 2e-3);
  EXPECT_EQ(line.substr(36), " Pen.:  0.000");
}

TEST(SymgridRestoration, SecondSolutionThroughTheCommandFile) {
  trimer_run();
  // Leftovers of an earlier run would satisfy the existence checks below, or break the one that
  // expects no log.
  std::filesystem::remove("trimer-2.log");
  std::filesystem::remove("trimer-2.pdb");
  std::filesystem::remove("trimer-2.fit");
  // The terminal is empty: a restoration takes its input from the log.
  ASSERT_EQ(run_here({"trimer.log", "2"}, ""), 0);
  const std::vector<std::string> bat = pelmo::testing::file_lines("t_log.bat");
  ASSERT_EQ(bat.size(), 5u);
  EXPECT_EQ(bat[0], "trimer-2.log");
  EXPECT_EQ(bat[1], "trimer.dat");
  // The unit code and the range in the free-format writer's layouts.
  EXPECT_EQ(bat[2], "           1");
  EXPECT_EQ(bat[3], "   1.0000000000000000     ");
  EXPECT_EQ(bat[4], "lyso.alm");
  EXPECT_TRUE(std::filesystem::exists("trimer-2.pdb"));
  EXPECT_TRUE(std::filesystem::exists("trimer-2.fit"));
  // t_log.bat names this log as its first answer, but the restoration itself does not write it.
  EXPECT_FALSE(std::filesystem::exists("trimer-2.log"));
  EXPECT_EQ(pelmo::testing::file_lines("symgrid.err")[0], "  Normal termination");
  bool penalty = false;
  for (const std::string& l : pelmo::testing::file_lines("trimer-2.pdb"))
    penalty |= l.rfind(" Distance penalty (weighted) :", 0) == 0;
  EXPECT_TRUE(penalty);
}

TEST(SymgridProgram, SymmetryAskedAgainAndP1AsksNoRestraints) {
  const Trimer& t = trimer();
  // A log name of 30 characters: the base of the model and fit files is used whole.
  const std::string log = "p1-a-long-name-of-thirty-c.log";
  ASSERT_EQ(log.size(), 30u);
  std::filesystem::remove("p1-a-long-name-of-thirty-c-1.pdb");
  pelmo::testing::write_lines("p1.cmd", command_lines(log, "trimer.dat", "lyso.alm", t.rad));
  std::string console;
  // P7 and P12 are refused and the question is put again, hence three prompts. The blank line
  // after P1 takes the threshold's default.
  ASSERT_EQ(run_here({"p1.cmd"}, "P7\nP12\nP1\n\n", &console), 0);
  int asked = 0;
  for (std::size_t at = 0; (at = console.find("Symmetry: Pn(2) (n=2-6)", at)) != std::string::npos; ++at)
    ++asked;
  EXPECT_EQ(asked, 3);
  // P1 has no mates, so there is no distance between subunits to restrain.
  EXPECT_EQ(console.find("Pair #"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("p1-a-long-name-of-thirty-c-1.pdb"));
  EXPECT_TRUE(std::filesystem::exists("p1-a-long-name-of-thirty-c-1.fit"));
}

TEST(SymgridProgram, AngularStepsDefaultIsTheTruncatedQuotient) {
  trimer();
  // Interactive answers up to the increment; the input ends at the next question.
  struct Case {
    const char* increment;
    const char* shown;
  };
  // The default is 180 over the increment, cut towards zero with its sign kept: 180 / 7 = 25.7
  // gives 25, and 180 / −5 gives −36.
  for (const Case& c : {Case{"7", "25 >"}, Case{"-5", "-36 >"}}) {
    std::string console;
    // Without a command file the symmetry comes right after the amplitudes file, in the same
    // stream as the other answers.
    const std::string answers =
        std::string("ask.log\ntrimer.dat\n1\n1.0\nlyso.alm\nP3\n20\n1.0\n0\n") + c.increment + "\n";
    // Running out of input at a question ends the program with status 0, not as a fatal stop.
    ASSERT_EQ(run_here({}, answers, &console), 0);
    const std::size_t at = console.find("Number of angular steps");
    ASSERT_NE(at, std::string::npos) << console;
    const std::string prompt = console.substr(at, console.find(':', at) - at);
    // The blank before the number makes the match cover the whole number, so that 125 or −25 would
    // not pass for 25.
    EXPECT_NE(prompt.find(std::string(" ") + c.shown), std::string::npos) << prompt;
  }
}

TEST(SymgridFatal, BadInputLeavesTheStatusFile) {
  const Trimer& t = trimer();
  trimer_run();
  // The amplitudes are readable but name a pdb file that does not exist, so the run gets past the
  // amplitudes and stops at the atoms.
  pelmo::testing::write_amplitude_file("gone.alm", "gone.pdb", 4, t.s,
                                       pelmo::testing::direct_amplitudes(t.centred, t.s, 4));
  // Order 20 on 101 points: the translation table would exceed its 200000 coefficients, in the
  // search and in the move of a restored solution (a log naming that file).
  std::vector<double> s101;
  for (int k = 0; k < 101; ++k) s101.push_back(0.00285 * k);  // the data reach the last point
  pelmo::testing::write_amplitude_file("big.alm", "lyso.pdb", 20, s101,
                                       pelmo::testing::direct_amplitudes(t.centred, s101, 20));
  pelmo::testing::write_lines(
      "big.log", {" Data file                   :   trimer.dat", " Angular units               :   1",
                  " Fitting range               :   1.0", " Amplitudes file (fixed)     :   big.alm",
                  " Particle symmetry           :   P3",
                  " #   Alpha    Beta   Gamma    X       Y       Z        Chi     Crs     Pen",
                  " 1  10.000  20.000  30.000  20.000   0.000   0.000   1.000   0.000   0.000"});
  // 50 copies of lysozyme's 1001 atoms: more than the 50000 a subunit may hold.
  {
    const std::vector<std::string> lines = pelmo::testing::file_lines("lyso.pdb");
    // The stream closes at the end of this block, so the file is complete before the program reads
    // it. Only ATOM lines are copied, so no other record separates the copies.
    std::ofstream big("big50.pdb");
    for (int copy = 0; copy < 50; ++copy)
      for (const std::string& l : lines)
        if (l.rfind("ATOM", 0) == 0) big << l << '\n';
  }
  pelmo::testing::write_amplitude_file("big50.alm", "big50.pdb", 4, t.s,
                                       pelmo::testing::direct_amplitudes(t.centred, t.s, 4));
  const std::string too_many = " Number of atoms in file big50.pdb exceeds 50000";
  struct Case {
    std::vector<std::string> lines;  // the command file; empty: restoration
    std::vector<std::string> arguments;
    std::string message;
  };
  // Messages are compared to the character, leading blank included: some of the restoration's
  // errors have none. In the nodir case the fit file is the one reported, with its name made from
  // the log's base.
  const Case cases[] = {
      {command_lines("x.log", "none.dat", "lyso.alm", t.rad), {}, " Error opening data file none.dat"},
      {command_lines("x.log", "trimer.dat", "none.alm", t.rad), {}, " Error reading amplitudes file none.alm"},
      {command_lines("x.log", "trimer.dat", "gone.alm", t.rad), {}, " Error reading pdb file gone.pdb"},
      {{"x.log", "trimer.dat", "1"}, {}, " Error reading fitting range in command file"},
      // Every placement at distance 0 overlaps its mates.
      {command_lines("x.log", "trimer.dat", "lyso.alm", 0.0), {}, " No placement entered the list of best solutions"},
      {command_lines("x.log", "trimer.dat", "big.alm", t.rad), {}, " Fatal error: recompute amplitudes with lower LM or NS"},
      {{}, {"big.log", "1"}, " Error: recompute amplitudes with lower LM or NS"},
      {command_lines("nodir/x.log", "trimer.dat", "lyso.alm", t.rad), {}, " Error opening output file nodir/x-1.fit"},
      {{}, {"trimer.log", "99"}, "Error reading log file trimer.log"},
      {{}, {"trimer.log", "two"}, "Error reading solution number"},
      {{}, {"none.log", "1"}, "Error opening log file none.log"},
      {command_lines("x.log", "trimer.dat", "big50.alm", t.rad), {}, too_many},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    if (!c.lines.empty()) {
      pelmo::testing::write_lines("bad.cmd", c.lines);
      arguments = {"bad.cmd"};
    }
    // Removed before each case, so a status left by the previous one cannot be taken for this
    // one's.
    std::filesystem::remove("symgrid.err");
    // The terminal answers are the symmetry, the default threshold and an empty line that ends the
    // restraints; cases that stop earlier leave them unread.
    const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, arguments, {"P3\n\n\n"});
    EXPECT_EQ(run.exit_status, 1) << c.message << run.output;
    EXPECT_EQ(pelmo::testing::file_text("symgrid.err"),
              pelmo::testing::fatal_status("SYMGRID", c.message, false))
        << c.message;
    // The free-format writer prints it first: one more blank, then the 140-character field.
    if (c.message == too_many) {
      // The message has 48 characters, so 92 blanks fill the field to 140.
      EXPECT_NE(run.output.find("\n " + too_many + std::string(140 - too_many.size(), ' ') + "\n"),
                std::string::npos)
          << run.output;
    }
  }
}

}  // namespace
}  // namespace pelmo::symgrid
