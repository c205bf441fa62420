// Transcripts of beadshape's dialogue and batch set-up: answers in; screen, log and exit status
// out. Each run ends at the end of its answers (exit status 0) once the case is decided.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdis_out_fixtures.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/beadshape";

using pelmo::testing::file_contents;

// A caption line: the caption, dots, and the value after the colon.
std::string caption(const std::string& text, const std::string& value) {
  std::string line = " " + text + " ";
  line.resize(57, '.');
  return line + " : " + value;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

pelmo::test::PdisOutFixture sphere_with_dmax(double dmax, double s_max = 0.3) {
  pelmo::test::PdisOutFixture f = pelmo::test::sphere_fixture(dmax / 2, 120, s_max);
  return f;
}

TEST(BeadshapeDialogue, ModeAnswers) {
  pelmo::test::write_pdis_out("mode.out", sphere_with_dmax(60));
  const struct {
    const char* answer;
    const char* word;
  } cases[] = {{"", "Fast"}, {"slow", "Slow"}, {"x", "Fast"}, {"j", "Jagged"}, {"K", "Keep"},
               {"e", "Expert"}};
  for (const auto& c : cases) {
    const ProcessRun run =
        run_process(program, {}, {std::string(c.answer) + "\nmode.log\nmode.out\n"});
    EXPECT_EQ(run.exit_status, 0) << c.answer << ": end of input at a question";
    EXPECT_TRUE(has(file_contents("mode.log"), caption("Computation mode", c.word)))
        << c.answer << "\n"
        << file_contents("mode.log");
  }
}

TEST(BeadshapeDialogue, FileQuestionsAndReading) {
  pelmo::test::write_pdis_out("thirty.out", sphere_with_dmax(30));
  pelmo::test::write_pdis_out("wider.out", sphere_with_dmax(30.01));
  std::ofstream("data.dat") << "1 2\n";
  // A name that cannot be opened is asked again; Dmax 30 offers unit 2, 30.01 unit 1.
  const ProcessRun thirty = run_process(program, {}, {"\nt.log\nnothere.out\nthirty.out\nd\n"});
  EXPECT_EQ(thirty.exit_status, 0);
  EXPECT_TRUE(has(thirty.output, "4*pi*sin(theta)/lambda [1/nm      ] (2)  <            2 >:"))
      << thirty.output;
  const ProcessRun wider = run_process(program, {}, {"\nw.log\nwider.out\nd\n"});
  EXPECT_TRUE(has(wider.output, "4*pi*sin(theta)/lambda [1/nm      ] (2)  <            1 >:"));
  // Unit 2: Dmax 30 nm is 300 Å and s is divided by ten.
  const ProcessRun nm = run_process(program, {}, {"\nn.log\nthirty.out\nd\n2\n"});
  const std::string log = file_contents("n.log");
  EXPECT_TRUE(has(log, caption("Angular units multiplied by", "0.1000")))
      << log;
  EXPECT_TRUE(has(log, caption("Dmax and Rg divided by", "0.1000")));
  EXPECT_TRUE(has(log, caption("Maximum s value [1/angstrom]", "3.000e-2")))
      << log;
  // Portion 0.5 of a curve ending at 0.3: the last point with s ≤ 0.15.
  const ProcessRun half = run_process(program, {}, {"\nh.log\nwider.out\nd\n1\n0.5\n"});
  EXPECT_TRUE(has(half.output, caption("Reduced s maximum", "0.1500")))
      << half.output;
  // Dmax 100 Å and s_max 0.3: 9.55 channels give 19 knots, raised to 20.
  pelmo::test::write_pdis_out("hundred.out", sphere_with_dmax(100));
  const ProcessRun knots = run_process(program, {}, {"\nk.log\nhundred.out\nd\n1\n1\n"});
  EXPECT_TRUE(has(knots.output, caption("Number of Shannon channels", "9.549")))
      << knots.output;
  EXPECT_TRUE(has(knots.output, caption("Number of knots in the curve to fit", "20")));
}

TEST(BeadshapeDialogue, TwoRunsAndShortFiles) {
  pelmo::test::PdisOutFixture first = sphere_with_dmax(40);
  first.title = "first run";
  pelmo::test::PdisOutFixture second = sphere_with_dmax(60);
  second.title = "second run";
  pelmo::test::write_pdis_out("two.out", first);
  pelmo::test::write_pdis_out("two.out", second, true);
  const ProcessRun run = run_process(program, {}, {"\ntwo.log\ntwo.out\nd\n"});
  EXPECT_TRUE(has(run.output, "Data set title:   second run"));
  EXPECT_FALSE(has(run.output, "first run"));
  EXPECT_TRUE(has(run.output, caption("Maximum diameter of the particle", "60.00")));
  // Under ten points: the message, then the file question again.
  pelmo::test::write_pdis_out("few.out", pelmo::test::sphere_fixture(30.0, 9));
  const ProcessRun few = run_process(program, {}, {"\nf.log\nfew.out\nd\ntwo.out\nd\n"});
  EXPECT_EQ(few.exit_status, 0);
  EXPECT_TRUE(has(few.output, " ERROR: Number of data points too small\n"));
  EXPECT_TRUE(has(few.output, "Data set title:   second run")) << "the next file is read";
}

TEST(BeadshapeDialogue, ConstantBranches) {
  // A curve whose tail is raised by a flat 2.0, so that its smallest value is about 2.
  pelmo::test::PdisOutFixture raised = sphere_with_dmax(60);
  for (double& i : raised.intensity) i += 2.0;
  pelmo::test::write_pdis_out("raised.out", raised);
  pelmo::test::write_pdis_out("plain.out", sphere_with_dmax(60));
  const auto run_with = [](const std::string& file, const std::string& answer) {
    return run_process(program, {}, {"E\nc.log\n" + file + "\nd\n1\n1\n\n" + answer + "\n"});
  };
  const ProcessRun given = run_with("raised.out", "0.5");
  EXPECT_TRUE(has(given.output, caption("A constant was subtracted", "0.5000"))) << given.output;
  EXPECT_FALSE(has(given.output, "oversubtraction"));
  const ProcessRun skipped = run_with("raised.out", "-1");
  EXPECT_TRUE(has(skipped.output, " ** Constant subtraction procedure skipped **"));
  const ProcessRun automatic = run_with("raised.out", "0");
  EXPECT_TRUE(has(automatic.output, caption("A constant was subtracted", ""))) << "found";
  // A given constant above 0.8 of the smallest regularised value is cut to that.
  const ProcessRun cut = run_with("plain.out", "0.5");
  EXPECT_TRUE(has(cut.output, " *** Warning: constant reduced to avoid oversubtraction\n"));
}

TEST(BeadshapeDialogue, BatchNamesFromTheInput) {
  fs::create_directories("runs");
  pelmo::test::write_pdis_out("runs/lyso.out", pelmo::test::sphere_fixture(30.0, 9));
  fs::remove("runs/lyso.log");
  // The log beside the input file; the project identificator is its name field.
  const ProcessRun run = run_process(program, {"runs/lyso.out"});
  EXPECT_EQ(run.exit_status, 1) << "too few points stop a batch run";
  EXPECT_TRUE(fs::exists("runs/lyso.log"));
  EXPECT_TRUE(has(run.output, caption("Project identificator", "lyso")));
  // /mo k runs the Keep mode (its word in the log); the run stops at the short curve.
  run_process(program, {"runs/lyso.out", "/mo", "k"});
  EXPECT_TRUE(has(file_contents("runs/lyso.log"), caption("Computation mode", "Keep")));
  // /lo test gives test.log, test.txt stays as it is.
  pelmo::test::write_pdis_out("lo.out", pelmo::test::sphere_fixture(30.0, 9));
  run_process(program, {"lo.out", "/lo", "test"});
  EXPECT_TRUE(fs::exists("test.log"));
  run_process(program, {"lo.out", "/lo", "test.txt"});
  EXPECT_TRUE(fs::exists("test.txt"));
  EXPECT_TRUE(has(file_contents("test.txt"), "  === BEADSHAPE53  started at         "));
}

}  // namespace
