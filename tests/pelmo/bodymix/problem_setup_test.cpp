// bodymix's set-up read from an answer file in this process: the phase lines as the package's
// start point and bounds (the SPHERE's Rhs bound, the CYLINDER's fixed length, a phase without
// type), and the conditioning of a curve (angular units, cut, joining to at most 101 points,
// weights with Σ(wI)² = 1).
#include "problem_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "answer_stream.hpp"
#include "console_capture.hpp"
#include "program_run_directory.hpp"
#include "kalep_set_files.hpp"
#include "text_files.hpp"
#include "sasdata/legacy_frames.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::bodymix {
namespace {

class ProblemSetup : public testing::ProgramRunDirectory {
 protected:
  ProblemSetup() : ProgramRunDirectory("") {}
  // Connects an answer file of the given lines to the answer unit.
  static AnswerReader answers_of(const std::string& lines) {
    testing::write_text("a.ans", lines);
    open_unit(answer_unit, "a.ans");
    return AnswerReader(true);
  }
  void TearDown() override {
    close_unit(answer_unit);
    ProgramRunDirectory::TearDown();
  }
};

TEST_F(ProblemSetup, PhaseLinesBecomeThePackagesProblem) {
  struct Case {
    std::string lines;
    std::vector<double> start, lower, upper;
  };
  const std::vector<Case> cases = {
      // The nine SPHERE lines: the lower bound of Rhs becomes Rout's start 30, not 10.
      {"SPHERE\n0.5 0 1\n10 5 20\n1 0 2\n30 20 40\n0.5 0 1\n2 0 5\n32 10 50\n1\n0.1 0 1\n",
       {0.5, 10, 1, 30, 0.5, 2, 32, 0.1},
       {0, 5, 0, 20, 0, 0, 30, 0},
       {1, 20, 2, 40, 1, 5, 50, 1}},
      // The cylinder's length is one value, fixed by equal bounds.
      {"CYLINDER\n0.5 0 1\n0 0 0\n1 0 2\n20 10 30\n1 0 2\n0 0 0\n1\n100\n",
       {0.5, 0, 1, 20, 1, 0, 100},
       {0, 0, 0, 10, 0, 0, 100},
       {1, 0, 2, 30, 2, 0, 100}},
      // A word of no type reads no line: the next line is the next phase's type word; text
      // after the values of a line is ignored.
      {"cube\nELLIPSOID\n1 0 2  ! fraction\n20 10 30\n2 1 3\n",
       {1, 20, 2},
       {0, 10, 1},
       {2, 30, 3}},
  };
  for (const Case& c : cases) {
    AnswerReader answers = answers_of(c.lines);
    MixtureModel model;
    model.phase_count = c.lines[0] == 'c' ? 2 : 1;
    const int n = read_phases(answers, model, model.phase_count, false);
    close_unit(answer_unit);
    ASSERT_EQ(n, static_cast<int>(c.start.size())) << c.lines;
    quarn::DataSet data;
    quarn::start_state(data);
    std::vector<double> x(quarn::max_variables);
    hand_problem(data, model, n, x);
    EXPECT_EQ(data.nVar(), n);
    EXPECT_EQ(data.stat(quarn::st::free_variables), n);
    EXPECT_EQ(data.stat(quarn::st::x_start_defined), 1);
    EXPECT_EQ(data.stat(quarn::st::lower_bounds_defined), 1);
    EXPECT_EQ(data.stat(quarn::st::upper_bounds_defined), 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(x[i], c.start[i]) << c.lines << i;
      EXPECT_EQ(data.BL[i], c.lower[i]) << c.lines << i;
      EXPECT_EQ(data.BU[i], c.upper[i]) << c.lines << i;
    }
  }
}

TEST_F(ProblemSetup, CurveConditioning) {
  struct Case {
    int points;
    std::string answers;  // unit code, fraction
    int kept;
    double factor;
    bool reduced;  // "Number of points reduced to" shown
  };
  const Case cases[] = {
      {300, "1\n1.0\n", 100, 1.0, true},   // groups of 3 points
      {101, "2\n1.0\n", 101, 0.10000000149011612, false},  // single precision 0.1
      {200, "3\n0.5\n", 100, 6.283185005187988, false},    // the first half: 100 points
      {200, "4\n1.0\n", 100, 0.6283185482025146, true},    // groups of 2
  };
  for (const Case& c : cases) {
    MeasuredCurve measured;
    measured.n = c.points;
    for (int k = 0; k < c.points; ++k) {
      measured.s[k] = (k + 1) * 0.01;
      measured.intensity[k] = std::exp(-measured.s[k]);
      measured.sigma[k] = 0.01 * measured.intensity[k];
    }
    const std::vector<double> s_in = measured.s;
    AnswerReader answers = answers_of(c.answers);
    BodymixRun run;
    run.c2 = 1e-20;
    const std::string screen = testing::console_text_of([&] { condition_curve(answers, measured, run); });
    EXPECT_EQ(run.curve.m, c.kept) << c.answers;
    EXPECT_EQ(screen.find("Number of points reduced to") != std::string::npos, c.reduced) << screen;
    const int group = c.reduced ? c.points / c.kept : 1;
    EXPECT_DOUBLE_EQ(run.curve.s[0], c.factor * (group == 1 ? s_in[0] : (s_in[0] + s_in[group - 1]) / 2));
    double norm = 0;
    for (int k = 0; k < run.curve.m; ++k) norm += std::pow(run.curve.weight[k] * run.curve.intensity[k], 2);
    EXPECT_NEAR(norm, 1.0, 1e-12);
  }
}

TEST_F(ProblemSetup, KalepCurve) {
  // A 100-channel axis set and an intensity set of two records (I and σ); channels 11 to 60.
  const std::vector<float> axis = testing::write_test_axis("S00000.SAX", 100, 0.01f, 0.002f);
  std::vector<float> i(100), sigma(100);
  for (int c = 0; c < 100; ++c) i[c] = 1000.0f / (1 + c), sigma[c] = 0.5f + c;
  testing::write_test_records("D00001.SUB", {i, sigma});
  testing::write_test_header("D00000.sub", "intensities", {{100, 2, 0, 0, "D00001.SUB"}});
  fill_sysinf_dos();
  // The axis name's characters 4 to 6 become "000".
  AnswerReader answers = answers_of("1\n11 60\nS00123.SAX\nD00000.SUB\n");
  BodymixRun run;
  MeasuredCurve curve;
  const std::string screen = testing::console_text_of([&] { read_curve(answers, run, curve); });
  ASSERT_EQ(curve.n, 50) << screen;
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(curve.s[k], static_cast<double>(axis[k + 10])) << k;
    EXPECT_EQ(curve.intensity[k], static_cast<double>(i[k + 10])) << k;
    EXPECT_EQ(curve.sigma[k], static_cast<double>(sigma[k + 10])) << k;
  }
  EXPECT_NE(screen.find(" First and last channels read:         11        60\n"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" Data file \"D00000.sub\", Frame            0\n"), std::string::npos)
      << screen;
  EXPECT_EQ(run.result_name, "D00000");
}

TEST_F(ProblemSetup, KalepAxisSetOfSeveralFrames) {
  // An axis set of three frames (kalwrite's layout): the first frame is the s axis, and the
  // data file's name is then asked after it, its header named by characters 1 to 3.
  std::vector<double> first(100), second(100), third(100);
  for (int c = 0; c < 100; ++c) {
    first[c] = 0.01 + 0.002 * c;
    second[c] = 5.0 + c;
    third[c] = -1.0 - c;
  }
  std::string axis_name = "S00000.SAX";
  kalwrite(curve_unit, 100, first, second, third, "     S-axis", "three frames", axis_name, 3);
  std::vector<float> i(100), sigma(100);
  for (int c = 0; c < 100; ++c) i[c] = 1000.0f / (1 + c), sigma[c] = 0.5f + c;
  testing::write_test_records("D00001.SUB", {i, sigma});
  testing::write_test_header("D00000.sub", "intensities", {{100, 2, 0, 0, "D00001.SUB"}});
  fill_sysinf_dos();
  AnswerReader answers = answers_of("1\n21 70\nS00123.SAX\nD00001.SUB\n");
  BodymixRun run;
  MeasuredCurve curve;
  const std::string screen = testing::console_text_of([&] { read_curve(answers, run, curve); });
  ASSERT_EQ(curve.n, 50) << screen;
  for (int k = 0; k < 50; ++k) {
    // The frames are stored in single precision.
    EXPECT_EQ(curve.s[k], static_cast<double>(static_cast<float>(first[k + 20]))) << k;
    EXPECT_EQ(curve.intensity[k], static_cast<double>(i[k + 20])) << k;
    EXPECT_EQ(curve.sigma[k], static_cast<double>(sigma[k + 20])) << k;
  }
  EXPECT_NE(screen.find(" Header file S00000.SAX  Nchannels  100  Nframes    3\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" " + std::string(44, '-') + "\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Data file \"D00000.sub\", Frame            0\n"), std::string::npos)
      << screen;
  // The answer is kept (blank-padded) as the next curve's default.
  EXPECT_EQ(run.kept_intensity_name.substr(0, run.kept_intensity_name.find_last_not_of(' ') + 1),
            "D00001.SUB");
  EXPECT_EQ(run.result_name, "D00000");
}

TEST_F(ProblemSetup, KalepChannelsBeyondTheInputArrays) {
  AnswerReader answers = answers_of("1\n1 1025\n");
  BodymixRun run;
  MeasuredCurve curve;
  const testing::ConsoleRun r = testing::run_with_answers("", [&] { read_curve(answers, run, curve); });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" BODYMIX -E- Channels must lie in first..first+1023. (answer file, row 2)\n"), std::string::npos)
      << r.screen;
}

}  // namespace
}  // namespace pelmo::bodymix
