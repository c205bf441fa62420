// duorefine against exact truth: the heterodimer of lysozyme (B) and its residues 1–80 (A),
// amplitudes computed from the atoms about each subunit's centre, the Debye sum of the placed
// pair with 1 % noise. The start is the truth turned back by the grid's X-turn about A's centre
// and moved by −Δ in x, the rotation centre A's centre: the grid holds the truth. Then the
// dialogue replayed from standard input, the grouping, geteul and the grid rules.
#include "duorefine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "amplitude_fixtures.hpp"
#include "command_faults.hpp"
#include "set_clocks.hpp"
#include "sasdata/multipole_tables.hpp"
#include "console_capture.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"

namespace pelmo::duorefine {
namespace {

using testing::PointAtoms;

// Path of the built executable, which the subprocess tests start; the transcript and log stamp
// tests call run_duorefine in this process instead.
const std::string program = std::string(PELMO_PROGRAM_DIR) + "/duorefine";
constexpr double degree = std::numbers::pi / 180;

// The ATOM records of lysozyme's residues 1 to 80.
void write_fragment(const std::string& file) {
  // Records other than ATOM and HETATM pass through unchanged. The residue number is read from
  // columns 23–26 of ATOM records only, so std::stoi does not meet the blank or text columns of
  // other lines.
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream out(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) == 0 && std::stoi(line.substr(22, 4)) > 80) continue;
    if (line.rfind("HETATM", 0) == 0) continue;
    out << line << '\n';
  }
}

// Reads ATOM records by fixed columns: x, y and z are 8 characters wide from columns 31, 39 and
// 47. The weight is the electron count of the element, taken from column 78, or from the atom name
// in column 14 when the line is too short. A letter outside C, N, O and S counts as 1.
PointAtoms atoms_of(const std::string& file) {
  std::ifstream in(file);
  PointAtoms a;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) a.xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    const char e = line.size() > 77 ? line[77] : line[13];
    a.weight.push_back(e == 'C' ? 6 : e == 'N' ? 7 : e == 'O' ? 8 : e == 'S' ? 16 : 1);
  }
  return a;
}

// The truth: A turned by R_T, then by the grid's X-turn (−π/2, 10°, π/2), its centre at S_t in
// B's centred frame.
struct Heterodimer {
  // These angles are typed in as the start orientation, so the search has to find only the extra
  // 10° X-turn, not R_T itself.
  std::array<double, 3> start{60, 90, 30};  // R_T, degrees
  // In ångströms, the position of A's centre relative to B's centre. command_lines subtracts the
  // increment from x, so with Δ = 2 the start is at (10, −5, 6).
  std::array<double, 3> truth_shift{12, -5, 6};
  std::array<double, 3> centre_a{}, centre_b{};
  PointAtoms a_truth;  // in B's centred frame
};

// Builds the truth on first use and writes the PDB, amplitude and data files into the working
// directory, once per process. Each program test must call it before running duorefine, because
// the command lines name these files by relative path.
const Heterodimer& heterodimer() {
  static const Heterodimer t = [] {
    cfact(MaxOrder::order20);
    Heterodimer t;
    std::vector<double> s;
    // The amplitudes run from s = 0 to 0.50 in 51 points, beyond the data's last point at 0.30;
    // the transcript shows points 1 to 32, up to s = 0.31, in use.
    for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "b.pdb",
                               std::filesystem::copy_options::overwrite_existing);
    write_fragment("a.pdb");
    const PointAtoms b = atoms_of("b.pdb"), a = atoms_of("a.pdb");
    t.centre_a = testing::mean_position(a), t.centre_b = testing::mean_position(b);
    // With zero angles this is a pure shift that brings the mean position to the origin, the frame
    // in which the amplitudes are computed.
    const PointAtoms b_centred = testing::placed(b, 0, 0, 0, t.centre_b, {0, 0, 0});
    const PointAtoms a_centred = testing::placed(a, 0, 0, 0, t.centre_a, {0, 0, 0});
    // The second argument is the model name recorded in the amplitude file. duorefine opens the
    // PDB file by that name, so b.pdb and a.pdb have to stay beside the amplitudes.
    testing::write_amplitude_file("b15.alm", "b.pdb", 15, s,
                                  testing::direct_amplitudes(b_centred, s, 15));
    testing::write_amplitude_file("a15.alm", "a.pdb", 15, s,
                                  testing::direct_amplitudes(a_centred, s, 15));
    // Order 12 (A's working order differs from B's 14), recorded from a model that is not there.
    testing::write_amplitude_file("a12gone.alm", "gone.pdb", 12, s,
                                  testing::direct_amplitudes(a_centred, s, 12));
    // A gone.pdb left in the directory would let the model open and hide the error that
    // BadCommandFiles expects.
    std::filesystem::remove("gone.pdb");
    testing::write_amplitude_file("a12.alm", "a.pdb", 12, s,
                                  testing::direct_amplitudes(a_centred, s, 12));
    std::vector<double> s_other = s;
    // Only one value differs, 0.20 becoming 0.2001, while the number of points and the order stay
    // the same. The mismatch can be found only by comparing the axes value by value.
    s_other[20] += 1e-4;
    testing::write_amplitude_file("a15other.alm", "a.pdb", 15, s_other,
                                  testing::direct_amplitudes(a_centred, s_other, 15));
    Matrix3 rt{}, rx{}, total{};
    eulrot(t.start[0] * degree, t.start[1] * degree, t.start[2] * degree, rt);
    // The Z-turns of −90° and 90° around the middle 10° make a turn about X. It is one step of the
    // angular grid when δ = 10°, and the program reports its −90° as 270°.
    eulrot(-std::numbers::pi / 2, 10 * degree, std::numbers::pi / 2, rx);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Matrices are stored by columns, element (i, j) at 3·j + i, so this sum is the product
        // rx·rt: R_T acts first and the grid's turn second. Swapping the factors would put the
        // truth off the search grid.
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += rx[3 * k + i] * rt[3 * j + k];
        total[3 * j + i] = sum;
      }
    // The copy brings the weights and the array size; the loop then overwrites the coordinates,
    // reading from a_centred so that no turned value is used as input.
    t.a_truth = a_centred;
    for (int i = 0; i < a.count(); ++i) {
      // The turn comes before the shift. A is still centred on the origin here, so it turns about
      // its own centre, as the search does with C0 set to centre_a.
      apply_matrix(total, &a_centred.xyz[3 * i], &t.a_truth.xyz[3 * i]);
      for (int c = 0; c < 3; ++c) t.a_truth.xyz[3 * i + c] += t.truth_shift[c];
    }
    // The curve has 101 values at s = 0, 0.003, ..., 0.300. The loop below drops the one at s = 0
    // and keeps 100 data points, the count that both log length checks rest on.
    const std::vector<double> debye =
        testing::debye_on_steps(testing::joined(b_centred, t.a_truth), 0.003, 101);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 100; ++k) s_data.push_back(0.003 * k), i_data.push_back(debye[k]);
    // The fixed seed makes the data the same in each run. The transcript's chi of 2.72416 and
    // radius of gyration of 15.59 depend on it, so a new seed needs new expected text.
    testing::write_noisy_curve("pair.dat", s_data, i_data, 2468);
    return t;
  }();
  return t;
}

// Ten decimals keep the rounding of the typed angles, shifts and centres far below the 0.01 Å
// tolerance of the coordinate checks.
std::string number(double v) { return testing::fixed_number(v, 10); }

// The 21 answers: the start at S_t − (Δ, 0, 0), Δ = 2 Å, δ = 10° with R_T, C0 = A's centre, n = na
// = 1.
std::vector<std::string> command_lines(const Heterodimer& t, double increment) {
  // The order is that of the program's questions, and other tests rely on the zero-based
  // positions: 4 and 6 are the amplitude files, 7 the second multiplier, 18 the spatial steps, 19
  // the angular increment and 20 the angular steps. The first 18 answers also open the interactive
  // dialogue. The shift uses the increment's absolute value, so either sign starts from the same
  // place.
  return {"pair.fit",
          "pair.dat",
          "1",
          "1.0",
          "b15.alm",
          "1.0",
          "a15.alm",
          "1.0",
          number(t.start[0]),
          number(t.start[1]),
          number(t.start[2]),
          number(t.truth_shift[0] - std::abs(increment)),
          number(t.truth_shift[1]),
          number(t.truth_shift[2]),
          number(t.centre_a[0]),
          number(t.centre_a[1]),
          number(t.centre_a[2]),
          number(increment),
          "1",
          "10.0",
          "1"};
}

using testing::model_atoms;

TEST(DuorefineProgram, TheTruthOnTheGridIsEntryOne) {
  const Heterodimer& t = heterodimer();
  // A negative increment in the command file gives the same grid.
  for (double increment : {2.0, -2.0}) {
    // Each pass overwrites the command file and the results, so all checks of one increment have
    // to stay inside the loop.
    testing::write_lines("duorefine.cmd", command_lines(t, increment));
    const testing::ProcessRun run = testing::run_process(program, {"duorefine.cmd"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::vector<std::string> fit = testing::file_lines("pair.fit");
    // One result line, followed by a row for each of the 100 data points.
    ASSERT_EQ(fit.size(), 101u);
    // The local angles of the X-turn and T = (Δ, 0, 0).
    EXPECT_EQ(fit[0].substr(0, 48), " 270.000  10.000  90.000   2.000   0.000   0.000")
        << increment;
    // The data carry 1 % noise, so chi at the true pose is close to 1. The start pose gives 2.724
    // in the transcript test, well outside these limits; a result one step off would not pass as
    // the truth.
    const double chi = std::stod(fit[0].substr(48));
    EXPECT_GT(chi, 0.8);
    EXPECT_LT(chi, 1.3);
    const std::vector<std::string> status = testing::file_lines("duorefine.err");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], "  Normal termination");
    // The 47 characters stop just before chi, which is looked for separately because its digits
    // are not fixed here.
    EXPECT_EQ(status[1].substr(0, 47), "  Angles: 270. 10.0 90.0   Shift: 2.00 0.0 0.0 ")
        << status[1];
    EXPECT_NE(status[1].find("  Chi: "), std::string::npos);
    const std::vector<std::array<double, 3>> model = model_atoms("duorefine.pdb");
    // The model holds B's atoms first and A's after them, so whatever exceeds A's count belongs to
    // B and A starts at index nb. The assertion keeps nb + i from indexing before the start of the
    // array.
    const int nb = static_cast<int>(model.size()) - t.a_truth.count();
    ASSERT_GT(nb, 0);
    // B's atoms numbered from 1, A's on after them.
    std::vector<int> serials;
    for (const std::string& line : testing::file_lines("duorefine.pdb"))
      if (line.rfind("ATOM", 0) == 0) serials.push_back(std::stoi(line.substr(6, 5)));
    for (std::size_t k = 0; k < serials.size(); ++k) ASSERT_EQ(serials[k], int(k) + 1) << k;
    // The largest error in a single coordinate, without superposing the models first. A correct
    // shape in the wrong frame fails too: A must stand in B's centred frame.
    double worst = 0;
    for (int i = 0; i < t.a_truth.count(); ++i)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(model[nb + i][c] - t.a_truth.xyz[3 * i + c]));
    EXPECT_LT(worst, 0.01);
  }
}

TEST(DuorefineProgram, BadCommandFiles) {
  const Heterodimer& t = heterodimer();
  const std::vector<std::string> lines = command_lines(t, 2.0);
  using Row = testing::CommandFault;
  // Each row gives the zero-based position of an answer in command_lines, the faulty text for it
  // and the message expected. A negative step count is an error here, while the dialogue asks
  // again.
  for (const Row& row :
       {Row{20, "", " Error reading no of angular steps in command file"},
        Row{20, "-1", " Error reading no of angular steps in command file"},
        Row{18, "-2", " Error reading no of spatial steps in command file"},
        Row{6, "a15other.alm", " Angular axes for the two amplitudes are different"},
        Row{7, "0", " Error reading multiplier 2 in command file"},
        // The message runs straight on into the model's name; the orders' warning is not
        // printed when A's model cannot be opened.
        Row{4, "a12gone.alm", " Error reading pdb file, fixed particlegone.pdb"},
        Row{6, "a12gone.alm", " Error reading pdb file, moved particlegone.pdb"}}) {
    const testing::ProcessRun run =
        testing::expect_command_fault({program, "duorefine", "DUOREFINE", true}, lines, row);
    // The orders 12 and 14 do differ in the a12gone.alm row for A, so a warning printed before the
    // model is opened would be caught there.
    EXPECT_EQ(run.output.find("Warning: LMA"), std::string::npos) << row.message;
  }
  {  // A's model opened: the orders' warning comes before its atom count line.
    std::vector<std::string> file = lines;
    file[6] = "a12.alm";
    // Cutting to 20 lines removes the last answer, the number of angular steps. The run therefore
    // ends with status 1 after both models are read and before any search, with the warning
    // already on the screen.
    file.resize(20);
    testing::write_lines("duorefine.cmd", file);
    const testing::ProcessRun run = testing::run_process(program, {"duorefine.cmd"});
    EXPECT_EQ(run.exit_status, 1);
    const std::size_t warning = run.output.find(
        "\n  Warning: LMA =          12     differs from LMB =           14\n Moving subunit: ");
    EXPECT_NE(warning, std::string::npos) << run.output;
  }
  std::vector<std::string> quick = lines;
  // Zero steps in space and angle leave one grid point and one orientation, so the search is over
  // almost at once and the run reaches the writing of the model.
  quick[18] = "0", quick[20] = "0";
  // A directory of that name makes opening the file for writing fail. The path is cleared first
  // because an earlier test may have left a regular file there, on which create_directory would
  // throw.
  std::filesystem::remove_all("duorefine.pdb");
  std::filesystem::create_directory("duorefine.pdb");
  testing::write_lines("duorefine.cmd", quick);
  const testing::ProcessRun run = testing::run_process(program, {"duorefine.cmd"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(testing::file_text("duorefine.err"),
            testing::fatal_status("DUOREFINE", " Error opening duorefine.pdb", true));
  // Without this the directory would block duorefine.pdb for later runs. The checks above are
  // EXPECTs, which do not leave the test on failure, so this line is still reached.
  std::filesystem::remove_all("duorefine.pdb");
}

TEST(Geteul, AnglesOfTurnsAndTheSinglePrecisionTurn) {
  struct Row {
    double alpha, beta, gamma;
  };
  // The third row has β = 0, where only α + γ is defined; the last has β = 3.1, whose cosine of
  // −0.99914 is still short of the pole limit.
  for (const Row& row :
       {Row{0.3, 0.7, 1.1}, Row{5.0, 2.0, 4.0}, Row{1.0, 0.0, 0.0}, Row{0.2, 3.1, 6.0}}) {
    Matrix3 m{};
    eulrot(row.alpha, row.beta, row.gamma, m);
    double a = 0, b = 0, g = 0;
    geteul(a, b, g, m);
    Matrix3 back{};
    // The matrices are compared, not the angles, because different angles can describe the same
    // turn.
    eulrot(a, b, g, back);
    // Back to the matrix within the single-precision turn (1.7e-7).
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(back[k], m[k], 1e-6);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 6.2831855);
  }
  // A negative angle gets 6.2831855 (single precision), not 2π, added.
  Matrix3 m{};
  // Both angles come out negative at first: −0.5 becomes 5.783185482 and −0.25 becomes
  // 6.033185482. The added constant exceeds 2π by about 1.7e-7, which the tolerances here would
  // detect.
  eulrot(-0.5, 0.4, -0.25, m);
  double a = 0, b = 0, g = 0;
  geteul(a, b, g, m);
  EXPECT_DOUBLE_EQ(a, -0.5 + 6.283185482025146);
  EXPECT_NEAR(g, -0.25 + 6.283185482025146, 1e-12);
  // Near the pole (|M33| ≥ 0.999999): γ = 0 and α the whole turn about Z.
  eulrot(0.6, 0.001, 0.0, m);
  geteul(a, b, g, m);
  EXPECT_EQ(g, 0.0);
  EXPECT_NEAR(a, 0.6, 1e-9);
}

TEST(Grid, AxisValuesAndGroups) {
  // The arguments are centre, increment and steps to one side, giving 2n + 1 rising values. A
  // negative increment yields the same list, and a zero increment yields one value rather than 2n
  // + 1 equal ones.
  EXPECT_EQ(axis_values(2.0, 1.0, 1), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(axis_values(2.0, -1.0, 1), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(axis_values(2.0, 1.0, 0), std::vector<double>{2.0});
  EXPECT_EQ(axis_values(2.0, 0.0, 3), std::vector<double>{2.0});
  EXPECT_EQ(axis_values(0.0, 0.5, 2).size(), 5u);
  // Grouping: two axes exactly at the gap's chord share a group; a far axis is a group of one,
  // the last entry too.
  const double gap = 0.1, chord = 2 * std::sin(gap / 2);
  // The second argument of group_by_axes is a squared chord. The first two axes are 0.1 rad apart,
  // a chord of 2·sin(0.05) = 0.09996, squared 0.00999; at 0.9 of that they fall into separate
  // groups. The other pairs are much farther apart, with squared chords of 1.8 or more.
  const std::vector<std::array<double, 3>> axes = {
      {0, 0, 1}, {std::sin(gap), 0, std::cos(gap)}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(group_by_axes(axes, chord * chord), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(group_by_axes(axes, 0.9 * chord * chord), (std::vector<int>{1, 2, 3, 4}));
}

TEST(DuorefineProgram, DialogueGroupsSolvesPlotsAndSaves) {
  const Heterodimer& t = heterodimer();
  const std::vector<std::string> c = command_lines(t, 2.0);
  // Interactive: the same answers but no step count (question 19), then nx = 1, ny = nz = 0:
  // 3 grid points × 27 turns fill 81 entries.
  std::vector<std::string> answers(c.begin(), c.begin() + 18);
  // The first two answers are the angular increment and the angular steps; the counts along X, Y
  // and Z follow. A change in the number of questions shifts each later answer onto the wrong
  // prompt.
  answers.insert(answers.end(), {"10.0", "1", "-1", "1", "0", "0",  // nx = −1 asked again
                                 "",                                // the default gap
                                 "Y",                               // after entry 25
                                 "",                                // after 50
                                 "N",                               // after 75: stop the listing
                                 "N",                               // no other grouping
                                 "1",                               // solution 1
                                 "Y", "moved.pdb", "N"});
  std::string input;
  for (const std::string& a : answers) input += a + "\n";
  // A file left by an earlier run could otherwise pass the checks on the saved subunit.
  std::filesystem::remove("moved.pdb");
  const testing::ProcessRun run = testing::run_process(program, {}, testing::ProcessInput{input});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::string& out = run.output;
  const std::size_t recentred = out.find(" Rotations center positioned");
  const std::size_t question = out.find("Number of points on X in one direction");
  ASSERT_NE(recentred, std::string::npos) << out;
  // The recentring message has to come before the first grid question, which shows that the start
  // pose is applied before the grid is laid out.
  EXPECT_LT(recentred, question);
  // A second occurrence of the question shows that −1 was refused and asked again.
  EXPECT_NE(out.find("Number of points on X in one direction", question + 1), std::string::npos);
  EXPECT_NE(out.find(" 100% done, Chi ="), std::string::npos);
  // The listing stops after entry 75, asked three times.
  std::size_t asked = 0;
  for (std::size_t p = out.find("Show other solutions ?"); p != std::string::npos;
       p = out.find("Show other solutions ?", p + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 3u);
  // The newline and the padded number tie the match to the start of a table row, so a 75 or 76
  // inside another column does not count.
  EXPECT_NE(out.find("\n  75 "), std::string::npos);
  EXPECT_EQ(out.find("\n  76 "), std::string::npos);
  // The saved subunit: the truth, with its RMS line.
  const std::vector<std::array<double, 3>> saved = model_atoms("moved.pdb");
  // Unlike duorefine.pdb, the saved file holds only A, so its atoms are compared from index 0.
  ASSERT_EQ(static_cast<int>(saved.size()), t.a_truth.count());
  double worst = 0;
  for (int i = 0; i < t.a_truth.count(); ++i)
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::abs(saved[i][k] - t.a_truth.xyz[3 * i + k]));
  EXPECT_LT(worst, 0.01);
  EXPECT_NE(testing::file_text("moved.pdb").find("RMS from original momomer   :"),
            std::string::npos);
  // The log: parameters, the grouping values, the 81 filled entries and the solution's block.
  const std::string log = testing::file_text("pair.fit");
  EXPECT_NE(log.find(" duorefine  information     "), std::string::npos);
  // The default gap: the angular step times √2 (10° · π/180 · √2 = 0.246826829897687…).
  EXPECT_NE(log.find(" Grouping gap (radians)      :  0.246826829897687"), std::string::npos)
      << log;
  // The answer N at entry 75 cuts only the screen listing; the log carries all 81 poses.
  EXPECT_NE(log.find("\n  81 "), std::string::npos);
  EXPECT_EQ(log.find("\n  82 "), std::string::npos);
  EXPECT_NE(log.find("   --- Solution No            1      ---"), std::string::npos) << log;
  EXPECT_NE(log.find(" Model saved as moved.pdb"), std::string::npos);
  EXPECT_EQ(testing::file_lines("duorefine.log").size(), 1u);
}

// The dialogue replayed from standard input with a fixed clock, on one grid point and one
// orientation: the whole screen, the log's blocks and the saved subunit's header.
TEST(DuorefineProgram, DialogueTranscript) {
  const Heterodimer& t = heterodimer();
  // The last argument replaces a value already set, and the setting stays for the rest of this
  // process, later tests included.
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  const std::vector<std::string> c = command_lines(t, 2.0);
  std::vector<std::string> answers(c.begin(), c.begin() + 18);
  // After the angular increment and two zeros, empty answers take the default shown in the prompt:
  // 0 points on Y and Z, the gap, solution 1 and Yes for saving. The single pose tried is the
  // start itself, 2 Å and 10° from the truth.
  answers.insert(answers.end(), {"10.0", "0", "0", "", "", "", "N", "", "", "one.pdb", "N"});
  std::string input;
  for (const std::string& a : answers) input += a + "\n";
  // The clocks are passed in, which is why this test runs in-process; the 2.5 seconds appear as "2
  // sec" in the expected screen.
  const amptools::ToolClocks clocks = testing::set_clocks("Sat Dec 19 10:00:00 2026", 2.5);
  std::filesystem::remove("one.pdb");
  const testing::ConsoleRun run =
      testing::run_with_answers(input, [&] { run_duorefine({}, clocks); });
  ASSERT_EQ(run.status, 0) << run.screen;
  // Typed answers are not echoed and a prompt ends without a newline, so consecutive prompts share
  // one line. The offered shifts are A's centre minus B's, for example 26.94 − 25.01 ≈ 1.926 along
  // Y, and so depend on the input models.
  const std::vector<std::string> golden = {
      "",
      " ************************************************************",
      " * DUOREFINE: rigid body refinement of a heterodimeric      *",
      " * structure composed of two subunits A and B. Given the    *",
      " * partial amplitudes of the two subunits in reference      *",
      " * orientations computed by ATOMSCAT, it finds the NBEST    *",
      " * best fits to the experimental curve by moving and        *",
      " * rotating subunit A while B is fixed. A is rotated        *",
      " * about the point X0, Y0, Z0 and moved in the X, Y and Z   *",
      " * directions; movement and rotation are both limited.      *",
      " *                                                          *",
      " *                                                          *",
      " * Last revised  ---  25/09/02 6:00 pm                      *",
      " ************************************************************",
      "",
      " Output file ............................ <         .fit >:  Enter file name, experimental data ..... <         .dat >:  Angular units in the input file :   ",
      " 4*pi*sin(theta)/lambda [1/angstrom] (1)",
      " 4*pi*sin(theta)/lambda [1/nm      ] (2)",
      " 2*   sin(theta)/lambda [1/angstrom] (3)",
      " 2*   sin(theta)/lambda [1/nm      ] (4)  <            1 >:  Angular units multiplied by ............................ : 1.000",
      " Fitting range in fractions of Smax ..... <        1.000 >:  Number of experimental points found .................... : 100",
      " Experimental radius of gyration ........................ : 15.59",
      " Number of points in the Guinier Plot ................... : 28",
      " Amplitudes, fixed particle ............. <         .alm >:  DUOREFINE --W- LmFix reduced to compute cross term",
      " Maximum order of harmonics ............................. : 14",
      " Number of points in partial ampliudes .................. : 51",
      " Pre-multiplier,  fixed amplitudes ...... <        1.000 >:  Fixed subunit:   1001  atoms read, center at    27.60   25.01    0.18",
      " Amplitudes, moving particle ............ <         .alm >:  DUOREFINE --W- LmMov reduced to compute cross term",
      " Pre-multiplier,  moving amplitudes ..... <        1.000 >:  Moving subunit:    630  atoms read, center at    27.55   26.94   -1.80",
      " Theoretical  points from            1     to           32    used",
      " Input initial orientation/position of moving subunit",
      " Rotation by Alpha ...................... <          0.0 >:  Rotation by Beta ....................... <          0.0 >:  Rotation by Gamma ...................... <          0.0 >:  Shift along X, angstroems .............. <    -5.531e-2 >:  Shift along Y, angstroems .............. <        1.926 >:  Shift along Z, angstroems .............. <       -1.981 >:  Center along X, angstroems ............. <          0.0 >:  Center along Y, angstroems ............. <          0.0 >:  Center along Z, angstroems ............. <          0.0 >:  Spatial increment in angstroems ........ <        1.000 >:  Angular increment in degrees ........... <        5.000 >:  Number of angular steps ................ <            2 >:  Rotations center positioned   10.00   -5.00    6.00",
      " ALMGRZ --- :   63240 summation coefficients used",
      " Number of points on X in one direction . <            1 >:  Number of points on Y in one direction . <            0 >:  Number of points on Z in one direction . <            0 >:  100% done, Chi =   2.72416, CPU =    2 sec",
      "  Angular step used :   0.17453292519943295           radians",
      "  Maximum deviation :    0.0000000000000000           radians",
      " Grouping gap (radians) ................. <       0.2468 >:   Number of groups               1",
      " K   NGR   RFAC      ALPHA      BETA     GAMMA       X       Y       Z ",
      "   1   1    2.724     0.000     0.000     0.000     10.00   -5.00    6.00",
  };
  std::string expected;
  for (const std::string& line : golden) expected += line + "\n";
  // Added without a final newline, since the screen ends at the last prompt, waiting for its
  // answer.
  expected += " Another grouping factor [ Y / N ] ...... <           No >:   Enter solution number ................. <            1 >:  Save the rotated/moved subunit [ Y / N ] <          Yes >:  Output file, moving subuint ............ <         .pdb >:  Another solution [ Y / N ] ............. <          Yes >: ";
  EXPECT_EQ(run.screen, expected);
  const std::vector<std::string> log = testing::file_lines("pair.fit");
  // 26 lines of text, compared in full below, and then 100 data rows.
  ASSERT_EQ(log.size(), 126u);
  const std::vector<std::string> blocks = {
      "",
      " duorefine  information     Sat Dec 19 10:00:00 2026",
      "",
      "  ---     Search parameters    ---   ",
      "  Data file                   :   pair.dat",
      "  Number of points taken      :            100",
      "  Amplitudes file (fixed)     :   b15.alm",
      "   evaluated from  PDB file       b.pdb",
      "  Amplitudes file (rotated)   :   a15.alm",
      "   evaluated from  PDB file       a.pdb",
      "  First theoretical  point    :              1",
      "  Last  theoretical  point    :             32",
      " Rotation center positioned at    10.000  -5.000   6.000",
      "  Maximum deviation [radians] :   0.0000000000000000     ",
      "  Grouping gap (radians)      :  0.24682682989768701     ",
      "  Number of groups            :           1",
      "",
      "  ------   Results of the search  ------- ",
      "",
      " K   NGR   RFAC      ALPHA      BETA     GAMMA       X       Y       Z ",
      "   1   1    2.724     0.000     0.000     0.000     10.00   -5.00    6.00",
      "",
      "   --- Solution No            1      ---",
      " Euler angles : 0.000 0.000 0.000; X, Y, Z =   10.00  -5.00   6.00; Rfac = .272E+01",
      " Model saved as one.pdb",
      "     s          Iexp         Ifit  "};
  for (std::size_t k = 0; k < blocks.size(); ++k) EXPECT_EQ(log[k], blocks[k]) << k;
  // The first data row: s = 0.003, the first point after the dropped zero.
  EXPECT_EQ(log[26].substr(0, 16), " 0.3000E-02     ");
  const std::vector<std::string> model = testing::file_lines("one.pdb");
  // Makes the fixed indices up to 16 valid before they are used.
  ASSERT_GT(model.size(), 17u);
  const std::vector<std::string> header = {
      "",
      "  Created by duorefine   Sat Dec 19 10:00:00 2026",
      "",
      " Data file                   :   pair.dat",
      " Amplitudes file (fixed)     :   b15.alm",
      "  evaluated from  PDB file       b.pdb",
      " Amplitudes file (rotated)   :   a15.alm",
      "  evaluated from  PDB file       a.pdb",
      " Solution number             :           1",
      " Group number                :           1"};
  for (std::size_t k = 0; k < header.size(); ++k) EXPECT_EQ(model[k], header[k]) << k;
  // Only the leading digit of chi is compared here; the log and screen checks above hold its
  // rounded value.
  EXPECT_EQ(model[10].substr(0, 35), "  RFAC                       :   2.");
  EXPECT_EQ(model[11], " Old center positioned at    :    10.000  -5.000   6.000");
  EXPECT_EQ(model[12], " Rotated by Euler angles   0.000   0.000   0.000");
  EXPECT_EQ(model[13], " around           10.000  -5.000   6.000");
  // The pose saved is the start, with no turn and no move, so the old and new centres agree and
  // the RMS below is zero up to rounding.
  EXPECT_EQ(model[14], " New center positioned at    :    10.000  -5.000   6.000");
  EXPECT_EQ(model[15].substr(0, 30), " RMS from original momomer   :");
  EXPECT_LT(std::abs(std::stod(model[15].substr(30))), 1e-9);
  EXPECT_EQ(model[16].substr(0, 4), "ATOM");
}

// The log rewritten after every grid point carries the clock's stamp of that rewrite; input
// ending at the grouping question leaves the last of them.
TEST(DuorefineProgram, InterimLogStampedAtEachRewrite) {
  const Heterodimer& t = heterodimer();
  const std::vector<std::string> c = command_lines(t, 2.0);
  std::vector<std::string> answers(c.begin(), c.begin() + 18);
  // One step along X and none elsewhere gives three grid points with one orientation each. The
  // answers stop after the count along Z, so the grouping question meets the end of input, which
  // ends the run with status 0.
  answers.insert(answers.end(), {"10.0", "0", "1", "0", "0"});
  std::string input;
  for (const std::string& a : answers) input += a + "\n";
  int calls = 0;
  amptools::ToolClocks clocks;
  // Each call yields a new stamp, :01, :02, :03, so the stamp in the log tells how often the clock
  // was read. The text keeps its width only up to nine calls.
  clocks.stamp = [&calls] { return "Sat Dec 19 10:00:0" + std::to_string(++calls) + " 2026"; };
  clocks.cpu_seconds = [](int) { return 0.0; };
  const testing::ConsoleRun run =
      testing::run_with_answers(input, [&] { run_duorefine({}, clocks); });
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find(" 100% done"), std::string::npos);
  const std::vector<std::string> log = testing::file_lines("pair.fit");
  ASSERT_GT(log.size(), 1u);
  // Three grid points mean three rewrites, so the log left behind carries :03. A stamp taken once
  // at the start would show :01, and any further reading of the clock before the last rewrite
  // would raise the number.
  EXPECT_EQ(log[1], " duorefine  information     Sat Dec 19 10:00:03 2026");
}

}  // namespace
}  // namespace pelmo::duorefine
