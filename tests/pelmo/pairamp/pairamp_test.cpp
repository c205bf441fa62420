// pairamp against exact truth: lysozyme and a turned and shifted copy of it, amplitudes
// computed from the atoms, the Debye sum of both copies, data made from it with 1 % noise;
// then the program through its command files: a full run, every truncated file, bad input.
#include "pairamp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "amplitude_fixtures.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"

namespace pelmo::pairamp {
namespace {

using testing::PointAtoms;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/pairamp";
constexpr double degree = std::numbers::pi / 180;
// 48 characters. The bad-input test asks for the first 40 of them and expects an open error, so no
// file may carry that shorter name.
const std::string long_data_name = "pair_curve_with_a_name_longer_than_its_field.dat";

std::vector<double> amplitude_grid() {
  std::vector<double> s(51);
  for (int k = 0; k < 51; ++k) s[k] = 0.01 * k;
  return s;
}

// The truth shared by the tests, made once: lysozyme centred on its mean position and the
// copy turned by (40°, 70°, 200°) and shifted by (22, −18, 21) Å.
struct Truth {
  std::vector<double> s = amplitude_grid();
  PointAtoms fixed, moving, both;
  std::vector<double> debye;           // on the amplitude grid
  std::vector<double> direct_order20;  // intsum of direct amplitudes of both copies
};

// Built on the first call and then shared. Building it also writes lyso15.alm, pair.dat and the
// long-named copy into the working directory, so a test that needs just the files calls truth()
// and drops the result; without that call it could not run alone.
const Truth& truth() {
  static const Truth t = [] {
    cfact(MaxOrder::order20);
    Truth t;
    const PointAtoms atoms = testing::lysozyme_atoms();
    t.fixed = testing::placed(atoms, 0, 0, 0, testing::mean_position(atoms), {0, 0, 0});
    // fixed is already centred, so the turn is about its mean position. The shift is √1249 ≈ 35.3
    // Å long. PairEvaluator later gets the same six numbers, with the angles in degrees.
    t.moving =
        testing::placed(t.fixed, 40 * degree, 70 * degree, 200 * degree, {0, 0, 0}, {22, -18, 21});
    t.both = testing::joined(t.fixed, t.moving);
    t.debye = testing::debye_on_steps(t.both, 0.01, 51);
    const AmplitudeSet direct = testing::direct_amplitudes(t.both, t.s, 20);
    t.direct_order20.resize(t.s.size());
    intsum(direct, 0, 20, static_cast<int>(t.s.size()), t.direct_order20);
    // The file holds the fixed copy alone up to order 15, one above the 14 used for the cross
    // term, so runs that read it must reduce the order.
    const AmplitudeSet own = testing::direct_amplitudes(t.fixed, t.s, 15);
    testing::write_amplitude_file("lyso15.alm", "lyso.pdb", 15, t.s, own);
    // Data on 150 points to 0.45 Å⁻¹.
    const std::vector<double> fine = testing::debye_on_steps(t.both, 0.003, 151);
    std::vector<double> s_data, i_data;
    // fine starts at s = 0; k = 1 to 150 leaves that point out and gives s from 0.003 to 0.45.
    for (int k = 1; k <= 150; ++k) s_data.push_back(0.003 * k), i_data.push_back(fine[k]);
    testing::write_noisy_curve("pair.dat", s_data, i_data, 4711);
    // A data name longer than the 30 characters of the name field is used whole.
    std::filesystem::copy_file("pair.dat", long_data_name,
                               std::filesystem::copy_options::overwrite_existing);
    return t;
  }();
  return t;
}

// Prepares what PairEvaluator takes: the amplitudes, the particle's own intensity over its full
// order, and a cross-term order capped at the limit. For lyso15.alm self sums orders 0 to 15. A
// failed read is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value.
Particle particle(const std::string& file) {
  Particle p;
  EXPECT_EQ(amptools::read_amplitudes(file, amptools::short_point_capacity, p.input), 0);
  p.self.resize(static_cast<std::size_t>(p.input.points));
  intsum(p.input.a, 0, p.input.order, p.input.points, p.self);
  p.working_order = std::min(p.input.order, amptools::cross_term_order_limit);
  return p;
}

TEST(PairEvaluator, MovedAmplitudesGiveTheDebyeSumOfTheMovedAtoms) {
  const Truth& t = truth();
  const Particle fixed = particle("lyso15.alm"), moving = particle("lyso15.alm");
  PairEvaluator evaluator(fixed, moving);
  std::vector<double> model;
  ASSERT_TRUE(evaluator.evaluate({40, 70, 200}, {22, -18, 21}, model));
  double worst_low = 0, worst_high = 0, worst_direct = 0;
  for (std::size_t k = 0; k < t.s.size(); ++k) {
    const double e = std::abs(model[k] - t.debye[k]) / t.debye[k];
    (t.s[k] <= 0.3 + 1e-9 ? worst_low : worst_high) =
        std::max(t.s[k] <= 0.3 + 1e-9 ? worst_low : worst_high, e);
    if (t.s[k] <= 0.3 + 1e-9) {
      worst_direct =
          std::max(worst_direct, std::abs(model[k] - t.direct_order20[k]) / t.direct_order20[k]);
    }
  }
  // A series of harmonics cut at a fixed order loses accuracy as s grows, hence 1e-6 up to 0.3 and
  // 2e-3 beyond.
  EXPECT_LT(worst_low, 1e-6);
  EXPECT_LT(worst_high, 2e-3);
  EXPECT_LT(worst_direct, 1e-6);
  // Another pass at the same distance keeps the coefficients; a new distance builds them.
  ASSERT_TRUE(evaluator.evaluate({10, 20, 30}, {21, -22, 18}, model));
  // 22² + 18² + 21² and 21² + 22² + 18² are both 1249, so a new direction and new angles reuse the
  // first build.
  EXPECT_EQ(evaluator.placer().translation().builds(), 1);
  ASSERT_TRUE(evaluator.evaluate({10, 20, 30}, {25, -18, 21}, model));
  // 25² + 18² + 21² = 1390 is a new distance, 37.3 Å, so a second build is due.
  EXPECT_EQ(evaluator.placer().translation().builds(), 2);
}

TEST(PairEvaluator, NoShiftOnlyTurnsTheMovingSet) {
  truth();
  const Particle fixed = particle("lyso15.alm"), moving = particle("lyso15.alm");
  PairEvaluator evaluator(fixed, moving);
  std::vector<double> model;
  ASSERT_TRUE(evaluator.evaluate({0, 0, 0}, {0, 0, 0}, model));
  EXPECT_EQ(evaluator.placer().translation().builds(), 0);
  // Two identical copies in one place scatter four times one copy (at the cross-term order).
  std::vector<double> low(fixed.self.size());
  intsum(fixed.input.a, 0, 14, fixed.input.points, low);
  for (std::size_t k = 0; k < model.size(); ++k) {
    // Each copy's own term covers orders 0 to 15 but the cross term stops at 14, so the expected
    // value is 2·self + 2·low and not 4·self.
    EXPECT_NEAR(model[k], 2 * fixed.self[k] + 2 * low[k], 1e-9 * model[k]) << k;
  }
}

// Answers in the order of the questions: data file, unit, range, file and multiplier of each body,
// three angles, three shifts, output name, another position. Tests below address them by index (5
// is the second amplitude file, 13 the output name), so a new question shifts those numbers. The
// second pass moves X from 22 to 25.
std::vector<std::string> command_lines(const std::string& output1, const std::string& output2) {
  return {long_data_name, "1",   "1.0", "lyso15.alm", "1.0", "lyso15.alm", "1.0", "40",
          "70",           "200", "22",  "-18",        "21",  output1,      "Y",   "40",
          "70",           "200", "25",  "-18",        "21",  output2,      "N"};
}

double chi_of(const std::string& fit_file) {
  const std::string first = testing::file_lines(fit_file).at(0);
  return std::stod(first.substr(first.find("Chi:") + 4));
}

TEST(PairampProgram, TwoPositionsFromACommandFile) {
  truth();
  // The program opens its output as new and refuses an existing file, so leftovers of an earlier
  // run must go first.
  std::filesystem::remove("pass1.fit");
  std::filesystem::remove("pass2.fit");
  testing::write_lines("pairamp.cmd", command_lines("pass1.fit", "pass2.fit"));
  const testing::ProcessRun run = testing::run_process(program, {"pairamp.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const double chi1 = chi_of("pass1.fit"), chi2 = chi_of("pass2.fit");
  // At the true position just the 1 % noise is left and chi is near 1; 3 Å off along X must push
  // it above 3.
  EXPECT_GT(chi1, 0.85);
  EXPECT_LT(chi1, 1.15);
  EXPECT_GT(chi2, 3.0);
  const std::vector<std::string> fit = testing::file_lines("pass1.fit");
  EXPECT_EQ(fit.size(), 151u);  // the result line and the 150 points below s = 0.5
  EXPECT_EQ(fit[1].size(), 42u);
  const std::vector<std::string> lines = testing::file_lines("pass2.fit");
  // After a good run the status file holds the last pass alone: its result line equals that of
  // pass2.fit.
  EXPECT_EQ(testing::file_text("pairamp.err"), "  # # # # # # # # # # # # # # # # # #\n" +
                                                   lines[0] +
                                                   "\n  Frac =    1.0000000000000000     \n"
                                                   "  NExp =          150\n"
                                                   "  # # # # # # # # # # # # # # # # # #\n");
}

TEST(PairampProgram, InteractivePassesKeepThePositionAsTheNextDefault) {
  truth();
  std::filesystem::remove("talk1.fit");
  std::filesystem::remove("talk2.fit");
  // The second pass changes only the shift along X; the other answers keep the first pass's.
  const std::string answers =
      "pair.dat\n\n\nlyso15.alm\n\nlyso15.alm\n\n40\n70\n200\n22\n-18\n21\ntalk1.fit\n"
      "Y\n\n\n\n25\n\n\ntalk2\nN\n";
  // Without an argument the answers come from standard input. Empty lines take the defaults: unit,
  // range and both multipliers at first, then in the second pass the angles, Y and Z. The name
  // talk2 gets the extension .fit.
  const testing::ProcessRun run = testing::run_process(program, {}, {answers});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // 57 characters end just after "Chi: ", so the value itself is not compared.
  EXPECT_EQ(testing::file_lines("talk1.fit").at(0).substr(0, 57),
            "  Angles: 40.0 70.0 200.   Shift: 22.0 -18.0 21.0   Chi: ");
  EXPECT_EQ(testing::file_lines("talk2.fit").at(0).substr(0, 57),
            "  Angles: 40.0 70.0 200.   Shift: 25.0 -18.0 21.0   Chi: ");
  for (const char* line : {" Number of experimental points          150\n",
                           " PAIRAMP --W- LmFix reduced to compute cross term\n",
                           " PAIRAMP --W- LmMov reduced to compute cross term\n",
                           "Maximum order of harmonics ", "Number of points in partial ampliudes",
                           " # # # # # # # # # # # # # # # # # #\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line;
  }
}

TEST(PairampProgram, EveryShortCommandFileEndsWithItsAnswersMessage) {
  truth();
  const std::vector<std::string> messages = {
      " Error reading data file name in command file pairamp.cmd",
      " Error reading angular units in command file ",
      " Error reading fitting range in command file ",
      " Error reading 1st body amplitudes file name ",
      " Error reading multiplier 1 in command file",
      " Error reading 2nd body amplitudes file name ",
      " Error reading multiplier 2 in command file",
      " Error reading Alpha in command file",
      " Error reading Beta in command file",
      " Error reading Gamma in command file",
      " Error reading X in command file",
      " Error reading Y in command file",
      " Error reading Z in command file",
      " Error reading output file name ",
      " Error reading another position "};
  const std::vector<std::string> all = command_lines("short.fit", "");
  // A file of kept lines fails at the question with that index, so messages must follow the order
  // of command_lines. 0 is an empty file; 14 gets past the output name and stops at the question
  // for another position.
  for (std::size_t kept = 0; kept < messages.size(); ++kept) {
    std::filesystem::remove("short.fit");
    testing::write_lines("pairamp.cmd", {all.begin(), all.begin() + kept});
    const testing::ProcessRun run = testing::run_process(program, {"pairamp.cmd"});
    EXPECT_EQ(run.exit_status, 1) << kept;
    EXPECT_EQ(testing::file_text("pairamp.err"),
              testing::fatal_status("PAIRAMP", messages[kept], true))
        << kept;
    // pairamp writes the same two lines on the terminal.
    EXPECT_NE(run.output.find(testing::fatal_status("PAIRAMP", messages[kept], true)),
              std::string::npos)
        << kept;
  }
}

TEST(PairampProgram, BadInputIsFatalWithItsMessage) {
  truth();
  // A set with the same point count but another last s.
  std::vector<double> other = amplitude_grid();
  // The last s is 0.51 instead of 0.50, so comparing the point counts alone would accept this set.
  other.back() = 0.51;
  testing::write_amplitude_file("other.alm", "lyso.pdb", 2, other, AmplitudeSet(2, 51));
  testing::write_lines("exists.fit", {"old"});
  struct Case {
    std::vector<std::string> changes;  // index and new line
    std::size_t line;
    std::string message;
  };
  // Zero is refused for the unit and for both multipliers. The range 0.001 is positive but ends
  // below the first data point, at 0.003.
  const std::vector<Case> cases = {
      {{"missing.dat"}, 0, " Error opening data file missing.dat"},
      {{"pair_curve_with_a_name_longer_than_its_f"},
       0,
       " Error opening data file pair_curve_with_a_name_longer_than_its_f"},
      {{"0"}, 1, " Error reading angular units in command file "},
      {{"-0.5"}, 2, " Error reading fitting range in command file "},
      {{"0.001"}, 2, " Error reading fitting range in command file "},
      {{"missing.alm"}, 3, " Error reading amplitudes file missing.alm"},
      {{"0"}, 4, " Error reading multiplier 1 in command file"},
      {{"0.0"}, 6, " Error reading multiplier 2 in command file"},
      {{"other.alm"}, 5, " Angular axes for the two amplitudes are different"},
      {{"exists.fit"}, 13, " Error opening output file exists.fit: the file exists and is opened as new"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = command_lines("bad.fit", "");
    // The file ends with the "Y" at index 14. A bad value let through could still end in a failure
    // at the missing answers of the second pass, so the message is compared as well as the exit
    // status.
    lines.resize(15);
    lines[c.line] = c.changes[0];
    std::filesystem::remove("bad.fit");
    testing::write_lines("pairamp.cmd", lines);
    const testing::ProcessRun run = testing::run_process(program, {"pairamp.cmd"});
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_EQ(testing::file_text("pairamp.err"), testing::fatal_status("PAIRAMP", c.message, true))
        << c.message;
  }
  const testing::ProcessRun missing = testing::run_process(program, {"no_such.cmd"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(testing::file_text("pairamp.err"),
            testing::fatal_status("PAIRAMP", " Error opening command file no_such.cmd", true));
}

}  // namespace
}  // namespace pelmo::pairamp
