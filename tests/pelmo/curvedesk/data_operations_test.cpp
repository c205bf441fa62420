// The data operations' shared frame (parameter lines, result names, the file and the output
// row) and the averaging, checked against numpy on the measured lysozyme curve.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_operations.hpp"
#include "operation_run.hpp"
#include "result_files.hpp"
#include "sasdata/curve_files.hpp"
#include "subprocess.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;

// Pins the fixed columns of the two text lines that result files are built from. The expected
// strings are exact because the operation tests below find names and data by column and line
// index.
TEST(ParameterLine, SeventyEightColumnsInTheFormatLayer) {
  SlotRow row;
  row.file_name = "lysozyme_long_name.dat";
  row.conc = 5.0;
  row.multiplier = -1.0;  // E7.2 has no room for the sign
  row.nbeg = 3;
  row.nend = 430;
  row.units = 2;
  // The name field holds 12 characters, so lysozyme_long_name.dat is cut to lysozyme_lon. A number
  // that does not fit its field turns into asterisks and does not push the later columns to the
  // right.
  const std::string line = parameter_line(row);
  EXPECT_EQ(line, "lysozyme_lon  Conc = .50E+01  Mult = *******  N1 =    3  N2 =  430  SCALE =  2");
  EXPECT_EQ(line.size(), 78u);
  // The second argument takes the place of the row's file name in the name field; its 11
  // characters are padded with one blank to 12.
  EXPECT_EQ(parameter_line(row, std::string_view("ample/b.dat")).substr(0, 12), "ample/b.dat ");
  // Three fields of 14 characters with six digits after the leading zero, so 0.0123457 becomes
  // 0.123457E-01 and a minus sign uses up one of the leading blanks.
  EXPECT_EQ(data_line(0.0123457, -1.5, 0.0), "  0.123457E-01 -0.150000E+01  0.000000E+00");
}

TEST_F(OperationRun, ResultNames) {
  constexpr ResultStyle style{"Avrag", 12, 8, 22, 256};
  OperationOutcome outcome;
  // With no result file in the directory and no name in row 13, numbering begins at 00.
  EXPECT_EQ(result_name(state, style, outcome), "Avrag00.dat");
  // Each stream is a temporary that closes at the end of its statement, so the files exist on disk
  // before the next name is chosen.
  for (const char* name : {"Avrag00.dat", "Avrag01.dat", "Avrag04.dat"}) std::ofstream(name) << "x\n";
  EXPECT_EQ(result_name(state, style, outcome), "Avrag05.dat");  // gaps are not refilled
  // Names in row 13 that look like a generated one, letters followed by two digits and .dat, give
  // way to the next free Avrag number, even if they belong to another operation. Other names are
  // kept: one without an extension gets .dat, one with an extension stays, and the 16 characters
  // of mylongresultname are cut to 12, which leaves no room for .dat.
  const struct {
    std::string out, name;
  } fields[] = {{"Subtr03.dat", "Avrag05.dat"}, {"Sample02.dat", "Avrag05.dat"},
                {"result", "result.dat"},       {"result.txt", "result.txt"},
                {"mylongresultname", "mylongresult"}};
  for (const auto& f : fields) {
    state.row(13).file_name = f.out;
    EXPECT_EQ(result_name(state, style, outcome), f.name) << f.out;
  }
  EXPECT_TRUE(outcome.messages.empty());
  // The last name of the loop would be kept as a chosen name, so it has to go before the numbering
  // can be tested again.
  state.row(13).file_name.clear();
  // The next number follows the highest one present. With 99 taken there is no two-digit
  // successor, so no name is returned although 02 and 03 are still free.
  std::ofstream("Avrag99.dat") << "x\n";
  EXPECT_FALSE(result_name(state, style, outcome));
  EXPECT_EQ(texts(outcome), std::vector<std::string>{"CURVEDESK: All result names Avrag00.dat to Avrag99.dat exist"});
}

// numpy's mean over three rows of the measured curve with multipliers 1, 2 and 0.5; the file
// read back through the desk's loader gives its data lines and its header line count.
TEST_F(OperationRun, AverageOfThreeRowsAgreesWithNumpy) {
  row(2, "lys.dat", 1.0);
  row(5, "lys.dat", 2.0);
  row(9, "lys.dat", 0.5);
  // Points 10 to 300 inclusive give 300 - 10 + 1 = 291 points for each row.
  for (int r : {2, 5, 9}) {
    state.row(r).nbeg = 10;
    state.row(r).nend = 300;
  }
  const OperationOutcome outcome = average(state);
  // The streamed text is evaluated only when the assertion fails, so indexing the first message is
  // valid there.
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_TRUE(outcome.replot);
  const SlotRow& result = state.row(13);
  EXPECT_EQ(result.file_name, "Avrag00.dat");
  EXPECT_EQ(result.path, (fs::current_path() / "Avrag00.dat").string());
  EXPECT_TRUE(result.active);
  // The output row describes the new file, which holds just the averaged interval, so its last
  // point is 291 and not 300.
  EXPECT_EQ(result.nend, 291);
  const std::vector<std::string> lines = file_lines("Avrag00.dat");
  // One heading and one parameter line for each of the three rows make four header lines; data
  // lines then occupy indices 4 to 294.
  EXPECT_EQ(lines[0], " Average of: lys.dat  lys.dat  lys.dat");
  EXPECT_EQ(lines[1].substr(0, 21), "lys.dat       Conc = ");
  // Below the data comes a dashed line with the full path of the first input, followed by that
  // file's own text, whose first line is padded to 256 characters.
  EXPECT_EQ(lines[4 + 291], "--------" + state.row(2).path + std::string(22, '-'));
  EXPECT_EQ(lines[4 + 292].size(), 256u);
  EXPECT_EQ(lines[4 + 292].substr(0, 30), "Hen egg-white lysozyme, 8 mg/m");
  std::vector<double> s(3000), i(3000), e(3000);
  std::string title(256, ' ');
  int count = 0, columns = 0, header = 0, status = 0;
  // Reading the result back shows that the text below the data does not disturb the loader: it
  // stops at 291 points and counts four header lines.
  loadatfmy("READ SAS", 2, "Avrag00.dat", title, s, i, e, 3000, count, columns, header, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 291);
  EXPECT_EQ(header, 4);
  // The slice [9:300] is zero-based and half-open, hence points 10 to 300, and max_rows keeps
  // numpy away from the text below the data. With these multipliers the mean is 3.5/3 = 1.1667
  // times the curve and the error is sqrt(1 + 4 + 0.25)/3 = 0.7638 times sigma. The tolerance is
  // the worst rounding of a six-digit mantissa: 0.5e-6 against 0.1 is 5e-6. A string passed to
  // sys.exit goes to the error stream and gives status 1.
  const std::string script =
      "import numpy as np, sys\n"
      "src = np.loadtxt('lys.dat', skiprows=2)[9:300]\n"
      "got = np.loadtxt('Avrag00.dat', skiprows=4, max_rows=291)\n"
      "m = np.array([1.0, 2.0, 0.5])\n"
      "mean = np.mean([mj * src[:, 1] for mj in m], axis=0)\n"
      "err = np.sqrt(np.sum([(mj * src[:, 2])**2 for mj in m], axis=0)) / 3\n"
      "want = np.column_stack([src[:, 0], mean, err])\n"
      "rel = np.max(np.abs(got - want) / np.abs(want))\n"
      "sys.exit(0 if rel <= 5e-6 else 'error %g' % rel)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  // Two identical rows: σ/√2.
  state = DeskState{};
  // The fresh state has no active rows, so the average now covers just these two.
  row(1, "lys.dat", 1.0);
  row(2, "lys.dat", 1.0);
  ASSERT_TRUE(average(state).replot);
  EXPECT_EQ(state.row(13).file_name, "Avrag01.dat");
  const std::vector<std::string> two = file_lines("Avrag01.dat");
  // Two parameter lines instead of three put the first data line at index 3.
  std::istringstream first(two[3]);
  double s1, i1, e1;
  first >> s1 >> i1 >> e1;
  // To the six digits written.
  EXPECT_NEAR(i1 / 1.04549242E-02, 1.0, 5e-6);
  // Two equal errors give sqrt(2·σ²)/2, here 1.09741670E-03/1.41421 = 7.7599E-04.
  EXPECT_NEAR(e1 / (1.09741670E-03 / std::sqrt(2.0)), 1.0, 5e-6);
}

// The state carries over from step to step: each one removes the cause of the previous message so
// that the next check is reached. Moving a step changes which message is expected.
TEST_F(OperationRun, AverageFailuresInTheirOrder) {
  EXPECT_EQ(texts(average(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "gone.dat", 1.0);
  // A single unreadable row reports the read error and not the lack of a second row, so files are
  // read before the rows are judged to be enough.
  EXPECT_EQ(texts(average(state)), std::vector<std::string>{"CURVEDESK: Fatal Error reading data"});
  row(1, "lys.dat", 1.0);
  EXPECT_EQ(texts(average(state)), std::vector<std::string>{"CURVEDESK: Not enough active data for averaging"});
  row(3, "lys.dat", 1.0);
  // Row 1 supplies all 430 points and row 3 only 400, so the counts differ.
  state.row(3).nend = 400;
  EXPECT_EQ(texts(average(state)),
            std::vector<std::string>{"CURVEDESK:  ERROR -- incorrect # points in the   file!"});
  // The failed run has already stored the point count of row 3 in the output row.
  EXPECT_EQ(state.row(13).npts, 400);
  // The end is clipped to the file's 430 points, so row 3 covers 2 to 430 and row 1 covers 1 to
  // 429. Both have 429 points, which passes the count check, but the s values are shifted by one
  // point.
  state.row(3).nend = 9999;
  state.row(3).nbeg = 2;
  state.row(1).nend = 429;
  EXPECT_EQ(texts(average(state)),
            std::vector<std::string>{"CURVEDESK:  WARNING -- different sample and buffer axes!"});
  state.row(3).nbeg = 500;  // beyond the points read
  EXPECT_EQ(texts(average(state)), std::vector<std::string>{" CURVEDESK : No data found"});
  // A result that cannot be written leaves the output row as it was.
  state.row(3).nbeg = 1;
  // Both rows now cover points 1 to 429, so nothing is left to fail before the write.
  state.row(3).nend = 429;
  // A directory with the result's name makes opening the file for writing fail. The name has no
  // two-digit number, so it is used as it stands and not replaced by a generated one.
  fs::create_directories("taken.dat");
  state.row(13).file_name = "taken.dat";
  // A marker value that shows whether the failed run touches this field.
  state.row(13).nend = 77;
  EXPECT_EQ(texts(average(state)), std::vector<std::string>{"CURVEDESK:  Error writing output file"});
  EXPECT_EQ(state.row(13).nend, 429);  // set by the reading step, as specified
  EXPECT_FALSE(state.row(13).active);
  EXPECT_TRUE(std::filesystem::is_directory("taken.dat"));
}

// Lysozyme as the sample (Conc 8) against a buffer I = 0.2 + 0.01·s with 2 % errors written
// by numpy, Multiplier 0.9; numpy's (I − 0.9·I_b)/8 and √(σ² + (0.9·σ_b)²)/8.
TEST_F(OperationRun, SubtractAgreesWithNumpy) {
  // The header text contains a line break, so numpy writes two header lines, the same number that
  // skiprows=2 drops from both inputs later.
  const std::string make_buffer =
      "import numpy as np\n"
      "s = np.loadtxt('lys.dat', skiprows=2)[:, 0]\n"
      "i = 0.2 + 0.01 * s\n"
      "np.savetxt('buf.dat', np.column_stack([s, i, 0.02 * i]), fmt='%.9e', header='buffer\\n s I e')\n";
  ASSERT_EQ(pelmo::testing::run_process("/usr/bin/python3", {"-c", make_buffer}).exit_status, 0);
  row(3, "lys.dat", 1.0);
  // Conc divides the difference and its error; the buffer's Multiplier scales the buffer alone.
  state.row(3).conc = 8.0;
  row(7, "buf.dat", 0.9);
  row(9, "lys.dat", 1.0);  // a third active row: not used, inactive afterwards
  const OperationOutcome outcome = subtract(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_TRUE(outcome.replot);
  EXPECT_EQ(state.row(13).file_name, "Subtr00.dat");
  // The sample, the buffer and the result stay active, so the replot can show the three together.
  EXPECT_TRUE(state.row(3).active && state.row(7).active && state.row(13).active);
  EXPECT_FALSE(state.row(9).active);
  const std::vector<std::string> lines = file_lines("Subtr00.dat");
  const std::string from_column_20 = "(lys.dat - 0.900 *buf.dat) /  8.0000";
  EXPECT_EQ(lines[0].substr(19), from_column_20);
  EXPECT_EQ(lines[0].size(), 19u + from_column_20.size());
  // The buffer's parameter line shows the end of its path, not its bare name: one blank and the
  // last 11 characters fill the 12-character name field.
  const std::string tail = state.row(7).path.substr(state.row(7).path.size() - 11);
  EXPECT_EQ(lines[2].substr(0, 12), " " + tail);
  // The heading and two parameter lines are indices 0 to 2 and the 430 points are 3 to 432, so the
  // dashed line with the sample's path comes at 433.
  EXPECT_EQ(lines[3 + 430], std::string(10, '-') + state.row(3).path + std::string(29, '-'));
  EXPECT_EQ(lines[3 + 431].size(), 80u);
  const std::string script =
      "import numpy as np, sys\n"
      "a = np.loadtxt('lys.dat', skiprows=2)\n"
      "b = np.loadtxt('buf.dat', skiprows=2)\n"
      "got = np.loadtxt('Subtr00.dat', skiprows=3, max_rows=430)\n"
      "want = np.column_stack([a[:, 0], (a[:, 1] - 0.9 * b[:, 1]) / 8,"
      " np.sqrt(a[:, 2]**2 + (0.9 * b[:, 2])**2) / 8])\n"
      "rel = np.max(np.abs(got - want) / np.abs(want))\n"
      "sys.exit(0 if rel <= 5e-6 else 'error %g' % rel)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
}

TEST_F(OperationRun, SubtractPointsZerosAndWarnings) {
  // Nine points: sample 10 ± 0.3 against buffer 4 ± 0.4 (c = 2) gives 3 ± 0.25; the buffer
  // equals the sample at points 1 and 3 (exact zeros) and exceeds it at points 5 to 9.
  std::ofstream sample("smp.dat");
  std::ofstream buffer("bfr.dat");
  sample << "sample\n s I e\n";
  buffer << "buffer\n s I e\n";
  const double buffer_i[] = {10, 4, 10, 4, 11, 12, 13, 14, 15};
  for (int k = 0; k < 9; ++k) {
    sample << 0.01 * (k + 1) << " 10 0.3\n";
    buffer << 0.01 * (k + 1) << " " << buffer_i[k] << " 0.4\n";
  }
  // Both streams must be closed here, otherwise buffered lines might not be on disk when subtract
  // reads the files.
  sample.close();
  buffer.close();
  row(1, "smp.dat", 7.0);  // the sample's own Multiplier is not applied
  state.row(1).conc = 2.0;
  row(2, "bfr.dat", 1.0);
  OperationOutcome outcome = subtract(state);
  ASSERT_TRUE(outcome.replot);
  // The warning needs more than half of the points to be negative, and 5 of 9 is just over. It
  // does not stop the operation: the result is still written and replotted.
  EXPECT_EQ(outcome.warnings.size(), 1u);  // 5 negative of 9
  const std::vector<std::string> lines = file_lines("Subtr00.dat");
  EXPECT_EQ(lines[3], data_line(0.01, 0.0, 0.25));          // first difference 0: itself
  EXPECT_EQ(lines[4], data_line(0.02, 3.0, 0.25));
  EXPECT_EQ(lines[5], data_line(0.03, 3.0, 0.25));          // a zero writes the point before
  // Points 1 to 8: four negative differences are not more than half.
  state.row(1).nend = 8;
  // Both rows are shortened together, since unequal counts would end the run before the signs are
  // looked at.
  state.row(2).nend = 8;
  state.row(13).file_name.clear();
  outcome = subtract(state);
  EXPECT_TRUE(outcome.replot);
  EXPECT_TRUE(outcome.warnings.empty());
  EXPECT_EQ(state.row(13).file_name, "Subtr01.dat");
}

// As for the average, the same state is repaired step by step, and the expected messages follow
// the order of the checks.
TEST_F(OperationRun, SubtractFailuresInTheirOrder) {
  EXPECT_EQ(texts(subtract(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "lys.dat", 1.0);
  // No buffer row exists yet either, so this message shows that a zero divisor is refused before
  // the search for a buffer.
  state.row(1).conc = 0.0;
  EXPECT_EQ(texts(subtract(state)),
            std::vector<std::string>{" CURVEDESK : Concentration (divide constant) must not be equal to zero"});
  state.row(1).conc = 1.0;
  row(1, "gone.dat", 1.0);
  // The sample is loaded before a buffer is looked for, since the missing second row is not
  // reported here.
  EXPECT_EQ(texts(subtract(state)), std::vector<std::string>{" CURVEDESK : Wrong format of sample data file"});
  row(1, "lys.dat", 1.0);
  EXPECT_EQ(texts(subtract(state)), std::vector<std::string>{"CURVEDESK: No active data for subtracting"});
  row(13, "lys.dat", 1.0);  // row 13 serves as the buffer
  state.row(13).nend = 400;
  EXPECT_EQ(texts(subtract(state)),
            std::vector<std::string>{" CURVEDESK :  ERROR -- different # points of sample and buffer!"});
  // With 430 points on both sides the count check passes, and the scaled axis is what remains to
  // differ.
  state.row(13).nend = 430;
  state.row(13).units = 2;  // s ten times smaller
  EXPECT_EQ(texts(subtract(state)),
            std::vector<std::string>{" CURVEDESK : WARNING -- different sample and buffer axes!"});
}

// Both constant operations against numpy on lysozyme (Units 2, so s ten times smaller, and a
// Multiplier that changes nothing); the rows after the first stay active.
TEST_F(OperationRun, ConstantsAgreeWithNumpy) {
  row(2, "lys.dat", 3.0);
  state.row(2).units = 2;
  // Conc is the constant itself: 0.002 is subtracted here, and the value set before divcst is the
  // divisor.
  state.row(2).conc = 0.002;
  // Starting at point 20 leaves 430 - 20 + 1 = 411 points.
  state.row(2).nbeg = 20;
  row(5, "lys.dat", 1.0);
  ASSERT_TRUE(subcst(state).replot);
  EXPECT_EQ(state.row(13).file_name, "Subcst00.dat");
  EXPECT_TRUE(state.row(5).active);
  // Row 2 is still the first active row after the subtraction, so the division starts from the
  // same measured curve and not from the result in row 13.
  state.row(2).conc = 2.0;
  ASSERT_TRUE(divcst(state).replot);
  EXPECT_EQ(state.row(13).file_name, "Divcst00.dat");
  EXPECT_EQ(state.row(13).nend, 411);
  const std::vector<std::string> lines = file_lines("Divcst00.dat");
  // The heading text has 32 characters and is filled with blanks to 78.
  EXPECT_EQ(lines[0], "Data divided by constant (Conc) " + std::string(78 - 32, ' '));
  // A single input gives one parameter line, so the data start at index 2 and the dashed line
  // follows the 411 points.
  EXPECT_EQ(lines[2 + 411], std::string(9, '-') + state.row(2).path + std::string(21, '-'));
  EXPECT_EQ(file_lines("Subcst00.dat")[0].size(), 78u);
  // Subtracting a constant leaves the errors unchanged, while dividing scales them with the
  // intensity; the two expected tables differ in their last column for this reason. The slice
  // [19:] starts at point 20.
  const std::string script =
      "import numpy as np, sys\n"
      "a = np.loadtxt('lys.dat', skiprows=2)[19:]\n"
      "sub = np.loadtxt('Subcst00.dat', skiprows=2, max_rows=411)\n"
      "div = np.loadtxt('Divcst00.dat', skiprows=2, max_rows=411)\n"
      "w1 = np.column_stack([0.1 * a[:, 0], a[:, 1] - 0.002, a[:, 2]])\n"
      "w2 = np.column_stack([0.1 * a[:, 0], a[:, 1] / 2, a[:, 2] / 2])\n"
      "rel = max(np.max(np.abs(sub - w1) / np.abs(w1)), np.max(np.abs(div - w2) / np.abs(w2)))\n"
      "sys.exit(0 if rel <= 5e-6 else 'error %g' % rel)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
}

TEST_F(OperationRun, ConstantFailuresInTheirOrder) {
  EXPECT_EQ(texts(subcst(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  EXPECT_EQ(texts(divcst(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "gone.dat", 1.0);
  state.row(1).conc = 0.0;
  // The file is missing too, so the zero divisor is found before any reading.
  EXPECT_EQ(texts(divcst(state)),
            std::vector<std::string>{"CURVEDESK: Concentration (divide constant) must not be equal to zero"});
  // Zero is a valid constant to subtract, so with the same row subcst goes on to the loader and
  // fails there.
  EXPECT_EQ(texts(subcst(state)), std::vector<std::string>{" CURVEDESK : Wrong format of sample data file"});
  EXPECT_FALSE(fs::exists("Subcst00.dat"));
}

// Lysozyme divided by a numpy buffer that has four more leading points (its row from point
// 5), Multiplier 0.9; a third active row is not used and all inputs end inactive.
TEST_F(OperationRun, DivideAgreesWithNumpy) {
  // Four points at steps of 1e-4 are put in front of the sample's axis, which gives the buffer 434
  // points.
  const std::string make_buffer =
      "import numpy as np\n"
      "s = np.loadtxt('lys.dat', skiprows=2)[:, 0]\n"
      "s = np.concatenate([s[0] - 1e-4 * np.arange(4, 0, -1), s])\n"
      "i = 0.2 + 0.01 * s\n"
      "np.savetxt('buf.dat', np.column_stack([s, i, 0.02 * i]), fmt='%.9e', header='buffer\\n s I e')\n";
  ASSERT_EQ(pelmo::testing::run_process("/usr/bin/python3", {"-c", make_buffer}).exit_status, 0);
  row(1, "lys.dat", 4.0);  // the sample's Multiplier is not applied
  state.row(1).conc = 8.0;
  row(2, "buf.dat", 0.9);
  // Skipping the four extra points leaves 430 whose axis matches the sample's; without this both
  // the count and the axis would differ.
  state.row(2).nbeg = 5;
  row(3, "lys.dat", 1.0);
  const OperationOutcome outcome = divide(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_EQ(outcome.own_plot_x.size(), 430u);
  EXPECT_EQ(state.row(13).file_name, "Divide00.dat");
  // Unlike subtract, which leaves its two inputs active, divide switches off all twelve input
  // rows. The result comes with its own plot data instead.
  for (int r = 1; r <= 12; ++r) EXPECT_FALSE(state.row(r).active) << r;
  EXPECT_TRUE(state.row(13).active);
  EXPECT_EQ(state.plot_title2, "lys.dat divided by buf.dat");
  const std::vector<std::string> lines = file_lines("Divide00.dat");
  EXPECT_EQ(lines[0].size(), 78u);
  EXPECT_EQ(lines[0].substr(19, 36), "(lys.dat / 0.900 *buf.dat) /  8.0000");
  // Each input has its own block below the data. The sample's dashed line is at 433, two lines of
  // its text follow, and the buffer's dashed line is at 436.
  EXPECT_EQ(lines[3 + 430], std::string(13, '-') + state.row(1).path + std::string(27, '-'));
  EXPECT_EQ(lines[3 + 433], std::string(14, '-') + state.row(2).path + std::string(26, '-'));
  // Relative errors add in quadrature. The buffer's Multiplier cancels in its own relative error,
  // so 0.9 appears only in the ratio. The slice [4:] drops the same four points as the row's first
  // point of 5.
  const std::string script =
      "import numpy as np, sys\n"
      "a = np.loadtxt('lys.dat', skiprows=2)\n"
      "b = np.loadtxt('buf.dat', skiprows=2)[4:]\n"
      "got = np.loadtxt('Divide00.dat', skiprows=3, max_rows=430)\n"
      "r = a[:, 1] / (0.9 * b[:, 1])\n"
      "e = np.abs(r) * np.sqrt((a[:, 2] / a[:, 1])**2 + (b[:, 2] / b[:, 1])**2)\n"
      "want = np.column_stack([a[:, 0], r, e])\n"
      "rel = np.max(np.abs(got - want) / np.abs(want))\n"
      "sys.exit(0 if rel <= 5e-6 else 'error %g' % rel)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
}

TEST_F(OperationRun, DivideFailuresInTheirOrder) {
  EXPECT_EQ(texts(divide(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "gone.dat", 1.0);
  EXPECT_EQ(texts(divide(state)), std::vector<std::string>{" CURVEDESK : Wrong format of sample data file"});
  row(1, "lys.dat", 1.0);
  // Subtract accepts row 13 as its second curve; divide searches the input rows only and so still
  // finds nothing.
  row(13, "lys.dat", 1.0);  // row 13 is no divisor
  EXPECT_EQ(texts(divide(state)), std::vector<std::string>{"CURVEDESK: No active data for dividing"});
  row(4, "lys.dat", 1.0);
  state.row(4).nend = 100;
  EXPECT_EQ(texts(divide(state)),
            std::vector<std::string>{" CURVEDESK :  ERROR -- different # points of sample and buffer!"});
  state.row(4).nend = 430;
  state.row(4).units = 2;
  EXPECT_EQ(texts(divide(state)),
            std::vector<std::string>{" CURVEDESK : WARNING -- different sample and buffer axes!"});
  EXPECT_FALSE(fs::exists("Divide00.dat"));
}

// Curve 2 = 2·curve 1 + 0.3 (written by numpy from lysozyme, errors doubled): a = 0.5 and
// b = −0.15, with errors equal to numpy's weighted least squares.
TEST_F(OperationRun, AdjustAgreesWithNumpy) {
  const std::string make_second =
      "import numpy as np\n"
      "a = np.loadtxt('lys.dat', skiprows=2)\n"
      "np.savetxt('two.dat', np.column_stack([a[:, 0], 2 * a[:, 1] + 0.3, 2 * a[:, 2]]), fmt='%.17e',"
      " header='second\\n s I e')\n"
      "one = np.loadtxt('lys.dat', skiprows=2)\n"
      "two = np.loadtxt('two.dat', skiprows=2)\n"
      "A = np.column_stack([two[:, 1], np.ones(len(two))]) / one[:, 2:3]\n"
      "y = one[:, 1] / one[:, 2]\n"
      "c = np.linalg.solve(A.T @ A, A.T @ y)\n"
      "cov = np.linalg.inv(A.T @ A)\n"
      "open('fit.txt', 'w').write('%.17e %.17e %.17e %.17e' % (c[0], np.sqrt(cov[0, 0]), c[1], np.sqrt(cov[1, 1])))\n";
  const auto made = pelmo::testing::run_process("/usr/bin/python3", {"-c", make_second});
  ASSERT_EQ(made.exit_status, 0) << made.errors;
  row(1, "lys.dat", 1.0);
  row(4, "two.dat", 1.0);
  const OperationOutcome outcome = adjust(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  ASSERT_EQ(outcome.fitted.size(), 4u);
  std::ifstream fit("fit.txt");
  double want[4];
  // The file holds the factor, its error, the offset and its error, in the same order as the
  // fitted values.
  for (double& w : want) fit >> w;
  // First numpy's own fit is checked against the known answer, so that the comparison below rests
  // on a correct reference.
  EXPECT_NEAR(want[0], 0.5, 1e-9);
  EXPECT_NEAR(want[2], -0.15, 1e-9);
  // The ratio makes the tolerance relative, since the errors are much smaller than the parameters.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(outcome.fitted[static_cast<std::size_t>(k)] / want[k], 1.0, 1e-9) << k;
  EXPECT_EQ(state.row(13).file_name, "Adjust00.dat");
  const std::vector<std::string> lines = file_lines("Adjust00.dat");
  EXPECT_EQ(lines[0].size(), 40u);
  EXPECT_EQ(lines[1].size(), 40u);
  EXPECT_EQ(lines[0].substr(11, 18), "  Corrected curve ");
  EXPECT_EQ(lines[0].substr(31), "lys.dat  ");
  EXPECT_EQ(lines[1].substr(4, 10), "two.dat: F");
  EXPECT_EQ(lines[3].size(), 36u);
  EXPECT_EQ(state.plot_title2, "multiplied by 0.5000 minus -0.1500");
  EXPECT_EQ(lines[3 + 430], std::string(9, '-') + state.row(1).path + std::string(21, '-'));
  EXPECT_EQ(lines[3 + 433], std::string(10, '-') + state.row(4).path + std::string(21, '-'));
}

TEST_F(OperationRun, AdjustFailuresInTheirOrder) {
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "gone.dat", 1.0);
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK:  Error loading reference curve"});
  row(1, "lys.dat", 1.0);
  // Point 600 lies beyond the 430 in the file, so the range is empty. This is reported before the
  // second curve is looked for.
  state.row(1).nbeg = 600;
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK:  Adjust -E- No data found"});
  state.row(1).nbeg = 1;
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK: No active second curve data"});
  row(2, "gone.dat", 1.0);
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK:  Error loading second curve"});
  row(2, "lys.dat", 1.0);
  state.row(2).nend = 100;
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK:  Different number of points in files"});
  // Singular normal equations: a constant second curve, or a first curve whose errors a
  // Multiplier of 0 makes zero.
  std::ofstream flat("flat.dat");
  flat << "flat\n s I e\n";
  for (int k = 1; k <= 3; ++k) flat << 0.01 * k << " 5 0.1\n";
  flat.close();
  state = DeskState{};
  row(1, "lys.dat", 1.0);
  // Three points match the length of the flat curve, so the count check passes and the fit itself
  // is reached.
  state.row(1).nend = 3;
  row(2, "flat.dat", 1.0);
  // A constant curve is a multiple of the column of ones, so factor and offset cannot be told
  // apart and the determinant is zero.
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK:  Adjust -E- Second curve is constant"});
  state.row(1).multiplier = 0.0;
  // The second curve is still constant here, so the message shows that the errors are checked
  // before the determinant. They are divisors in the weights and must not be zero.
  EXPECT_EQ(texts(adjust(state)), std::vector<std::string>{"CURVEDESK:  Adjust -E- Zero error in the first curve"});
  EXPECT_FALSE(fs::exists("Adjust00.dat"));
}

}  // namespace
}  // namespace pelmo::curvedesk
