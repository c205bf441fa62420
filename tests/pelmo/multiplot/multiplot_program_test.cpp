// multiplot run as a program in its own folder, answers replayed from standard input: the
// command lines (control file, operation and scale letter, data file names, an upper-case
// ".CON" read as data), the joined table byte for byte, the scale factors of the three
// operations against their closed forms, every stop with its message and exit status 1, the
// 101-curve limit, and gnuplot drawing the plot it is handed from the data files it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "subprocess.hpp"             // for run_process
#include "text_files.hpp"             // for write_text, file_contents, file_lines
#include "write_faults.hpp"           // for run_with_file_size_limit, folder_files

namespace pelmo::multiplot {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::file_lines;
using pelmo::testing::write_text;

// Answers of a plotted run that writes the scaled table to out.dat: both limits as shown,
// "Write output file" Y, the name, "Scaled Intensity" as given, "Finish " Y.
std::string plotted_run_answers(const std::string& scaled = "") {
  return "\n\nY\nout.dat\n" + scaled + "\n\n";
}

// A two-column file of the points (x, y) under a title line.
void write_curve(const std::string& name, const std::vector<double>& x,
                 const std::vector<double>& y) {
  std::ostringstream text;
  text.precision(17);
  text << " curve " << name << "\n";
  for (std::size_t k = 0; k < x.size(); ++k) text << x[k] << ' ' << y[k] << "\n";
  write_text(name, text.str());
}

// Curve a: y = 10 - x at x = 1..5; curve b: a quarter of it at x = 0.5..5.5. Both straight, so
// the interpolation onto a's grid is exact.
void write_straight_pair() {
  write_curve("a.dat", {1, 2, 3, 4, 5}, {9, 8, 7, 6, 5});
  std::vector<double> x, y;
  for (double v = 0.5; v < 6; v += 1.0) x.push_back(v), y.push_back((10 - v) / 4);
  write_curve("b.dat", x, y);
  write_text("run.con", "'a.dat' 1 1.0 2 1.0\n'b.dat', 1, 1.0, 2, 1.0\n");
}

// The numbers of a table line.
std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  return out;
}

class MultiplotProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  MultiplotProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/multiplot") {}
};

TEST_F(MultiplotProgram, CommandLines) {
  write_straight_pair();
  write_curve("RUN.CON", {1, 2, 3, 4, 5}, {9, 8, 7, 6, 5});
  // Operation 2 divides by the first common ordinates: 9 and b at the moved end, 1.00001.
  const double b_first = (10 - 1.00001) / 4;
  struct Case {
    std::vector<std::string> arguments;
    std::string answers;
    std::string label;   // the operation's label opening the table
    bool plotted;        // the limits were asked
    double y_min, y_max; // the ordinate limits shown, from the scaled curves
    std::string scales;  // the scales line as far as it matters
    const char* where;
  } cases[] = {
      {{"run.con"}, plotted_run_answers(), "Root Sq M ", true, std::log10(4.5),
       std::log10(9.5), " Scales : 1.00 4.00 ",
       "nothing after the control file: least squares (b·4 = 10 - x), logarithmic"},
      {{"run.con", "2"}, plotted_run_answers(), "I(1) = 1.0", true, std::log10(1.125 / b_first),
       std::log10(2.375 / b_first), " Scales : 0.111 0.444 ",
       "the operation doubles as the letter: logarithmic"},
      {{"run.con", "2", "a"}, plotted_run_answers(), "I(1) = 1.0", true, 1.125 / b_first,
       2.375 / b_first, " Scales : 0.111 0.444 ", "the letter in lower case: linear"},
      {{"run.con", "7"}, plotted_run_answers(), "No  scale ", true, std::log10(1.125),
       std::log10(9.0), " Scales : 1.00 1.00 ", "an operation outside 1 to 3 becomes 1"},
      {{"run.con", "-2", "A"}, "out.dat\n", "I(1) = 1.0", false, 0, 0,
       " Scales : 0.111 0.444 ", "negative: no plot, only the output name asked"},
      {{"a.dat", "b.dat", "1"}, plotted_run_answers(), "No  scale ", true, std::log10(1.125),
       std::log10(9.0), " Scales : 1.00 1.00 ",
       "data files; the list ends at the short argument"},
      {{"RUN.CON"}, plotted_run_answers(), "Root Sq M ", true, std::log10(5.0), std::log10(9.0),
       " Scales : 1.00 ", "upper-case .CON is a data file"},
  };
  for (const Case& c : cases) {
    fs::remove("out.dat");
    const auto run = this->run(c.arguments, c.answers);
    ASSERT_EQ(run.exit_status, 0) << c.where << "\n" << run.output;
    const std::vector<std::string> table = file_lines("out.dat");
    ASSERT_FALSE(table.empty()) << c.where;
    EXPECT_EQ(table[0].substr(0, 10), c.label) << c.where;
    EXPECT_NE(run.output.find(c.scales + std::string(5, ' ')), std::string::npos)
        << c.where << "\n" << run.output;
    const std::size_t limits = run.output.find(" Enter Ymin, Ymax");
    EXPECT_EQ(limits != std::string::npos, c.plotted) << c.where;
    EXPECT_EQ(run.output.find("Write output file") != std::string::npos, c.plotted) << c.where;
    if (!c.plotted || limits == std::string::npos) continue;
    // The default shown as "< ymin, ymax >" with four significant digits.
    const std::size_t open = run.output.find('<', limits);
    const char* text = run.output.c_str() + open + 1;
    char* end = nullptr;
    const double y_min = std::strtod(text, &end);
    const double y_max = std::strtod(end + 1, nullptr);
    EXPECT_NEAR(y_min, c.y_min, 1e-3 * std::max(1.0, std::abs(c.y_min))) << c.where;
    EXPECT_NEAR(y_max, c.y_max, 1e-3 * std::max(1.0, std::abs(c.y_max))) << c.where;
  }
}

// The banner's usage line names the program as it is installed, so that typing it works.
TEST_F(MultiplotProgram, BannerNamesTheInstalledProgram) {
  const auto run = this->run({}, "");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" ***     Usage: multiplot confile.con                   *** \n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::exists(std::string(PELMO_PROGRAM_DIR) + "/multiplot"));
}

TEST_F(MultiplotProgram, AnOutputNameThatLeadsToAnInputIsRefused) {
  write_straight_pair();
  fs::create_symlink("a.dat", "link.dat");
  // The inputs byte for byte (the plot leaves files of its own beside them).
  const auto input_bytes = [] {
    std::vector<std::string> bytes;
    for (const char* name : {"a.dat", "b.dat", "run.con"}) bytes.push_back(file_contents(name));
    return bytes;
  };
  const auto inputs = input_bytes();
  const std::string refusal = " Error -- output file ";
  // The dialogue asks again: a curve, the same curve by another path and by a link, the
  // control file; then a new name is taken.
  auto run = this->run({"run.con"}, "\n\nY\nb.dat\n\n./a.dat\n\nlink.dat\n\nrun.con\n\nout.dat\n\n\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  for (const char* line : {"b.dat would replace the input file b.dat\n",
                           "./a.dat would replace the input file a.dat\n",
                           "link.dat would replace the input file a.dat\n",
                           "run.con would replace the input file run.con\n"}) {
    EXPECT_NE(run.output.find(refusal + line), std::string::npos) << line << run.output;
  }
  EXPECT_TRUE(fs::exists("out.dat"));
  fs::remove("out.dat");
  EXPECT_EQ(input_bytes(), inputs);
  // Without the plot nothing is asked but the name: the refusal stops the run.
  run = this->run({"run.con", "-2", "A"}, "a.dat\n");
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_NE(run.output.find(refusal + "a.dat would replace the input file a.dat\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(input_bytes(), inputs);
  // A disk that fills up: the run stops naming the table, and no part of it is left.
  const auto full = pelmo::testing::run_with_file_size_limit(
      std::string(PELMO_PROGRAM_DIR) + "/multiplot", {"run.con", "-2", "A"}, 100, "out.dat\n");
  EXPECT_EQ(full.exit_status, 1) << full.output;
  EXPECT_NE(full.output.find("out.dat"), std::string::npos) << full.output;
  EXPECT_EQ(input_bytes(), inputs);
  for (const auto& [name, bytes] : pelmo::testing::folder_files()) {
    EXPECT_EQ(name.find("out.dat"), std::string::npos) << "a part of the table is left: " << name;
  }
}

TEST_F(MultiplotProgram, AFolderWhereNoTableMayBeMadeStopsTheRunWithTheReason) {
  write_straight_pair();
  const auto before = pelmo::testing::folder_files();
  // Plotted and without the plot: the name is not asked again, the run stops naming the file.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"run.con"}, std::vector<std::string>{"run.con", "-2", "A"}}) {
    const std::string answers = arguments.size() == 1 ? plotted_run_answers() : "out.dat\n";
    const auto run = pelmo::testing::run_in_read_only_folder(
        std::string(PELMO_PROGRAM_DIR) + "/multiplot", arguments, answers);
    const std::string where = arguments.size() == 1 ? "plotted" : "no plot";
    EXPECT_EQ(run.exit_status, 1) << where << "\n" << run.output;
    EXPECT_NE(run.output.find(" --F- Cannot write the file out.dat: Permission denied"),
              std::string::npos)
        << where << "\n" << run.output;
    const std::string question = "Output File Name";
    EXPECT_EQ(run.output.find(question, run.output.find(question) + 1), std::string::npos)
        << where << ": asked again\n" << run.output;
    EXPECT_EQ(pelmo::testing::folder_files(), before) << where;
  }
}

TEST_F(MultiplotProgram, JoinedTableByteForByte) {
  write_straight_pair();
  // The end abscissae move inward by 1e-5 of the neighbouring interval (1 → 1.00001,
  // 5 → 4.99999); curve 1 keeps its ordinates; b scaled by 4 is 10 - x again.
  const std::string title =
      "Root Sq M a.dat        b.dat" + std::string(80 - 28, ' ') + "\n";
  const std::string scaled = title +
                             "  0.100001E+01  0.900000E+01  0.899999E+01\n"
                             "  0.200000E+01  0.800000E+01  0.800000E+01\n"
                             "  0.300000E+01  0.700000E+01  0.700000E+01\n"
                             "  0.400000E+01  0.600000E+01  0.600000E+01\n"
                             "  0.499999E+01  0.500000E+01  0.500001E+01\n";
  const std::string unscaled = title +
                               "  0.100001E+01  0.900000E+01  0.225000E+01\n"
                               "  0.200000E+01  0.800000E+01  0.200000E+01\n"
                               "  0.300000E+01  0.700000E+01  0.175000E+01\n"
                               "  0.400000E+01  0.600000E+01  0.150000E+01\n"
                               "  0.499999E+01  0.500000E+01  0.125000E+01\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string answers;
    const std::string& table;
    const char* where;
  } cases[] = {
      {{"run.con", "-3"}, "out.dat\n", scaled, "no plot: scaled without asking"},
      {{"run.con"}, plotted_run_answers("N"), unscaled, "\"N\": unscaled"},
      {{"run.con"}, plotted_run_answers("n"), scaled, "\"n\" still writes scaled values"},
  };
  for (const Case& c : cases) {
    const auto run = this->run(c.arguments, c.answers);
    ASSERT_EQ(run.exit_status, 0) << c.where << "\n" << run.output;
    EXPECT_EQ(file_contents("out.dat"), c.table) << c.where;
    // The least-squares rows as point numbers of curve 1: all five but the last.
    EXPECT_NE(run.output.find(" First point  =    1 ;   Second point  =   4\n"),
              std::string::npos)
        << run.output;
  }
}

TEST_F(MultiplotProgram, ScaleFactorsAgainstTheirClosedForms) {
  // Curve 1: 3·exp(-x) on a grid of step 0.01; curve 2: a quarter of it on a grid of step
  // 0.0073 (linear interpolation error below h²/8 relative, 7e-6).
  std::vector<double> x1, y1, x2, y2;
  for (int k = 1; k <= 400; ++k) x1.push_back(0.01 * k), y1.push_back(3 * std::exp(-0.01 * k));
  for (int k = 0; k <= 560; ++k) {
    const double x = 0.005 + 0.0073 * k;
    x2.push_back(x), y2.push_back(0.75 * std::exp(-x));
  }
  write_curve("one.dat", x1, y1);
  write_curve("two.dat", x2, y2);
  write_text("run.con", "'one.dat' 1 1.0 2 1.0\n'two.dat' 1 1.0 2 1.0\n");
  struct Case {
    const char* operation;
    double first_ratio;  // the scaled ordinate of curve 1 over its own, at every row
    double second_ratio; // the scaled ordinate of curve 2 over curve 1's
    const char* where;
  } cases[] = {
      {"-1", 1.0, 0.25, "no scale"},
      {"-3", 1.0, 1.0, "least squares: S = 4"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(this->run({"run.con", c.operation}, "out.dat\n").exit_status, 0);
    const std::vector<std::string> table = file_lines("out.dat");
    ASSERT_EQ(table.size(), 401u) << c.where;
    for (std::size_t row = 1; row < table.size(); ++row) {
      const std::vector<double> v = numbers_of(table[row]);
      ASSERT_EQ(v.size(), 3u);
      // The grid is curve 1's abscissae, the ends moved inward by 1e-5 of a step; the table
      // holds six digits, so the ratios are good to 1e-5.
      const double x = row == 1 ? 0.01 + 1e-7 : row == 400 ? 4.0 - 1e-7 : 0.01 * row;
      EXPECT_NEAR(v[0], x, 1e-5 * x);
      const double truth = 3 * std::exp(-x);
      // Curve 1's own ordinates: at the moved ends its unmoved value.
      const double own = y1[row - 1];
      EXPECT_NEAR(v[1] / own, c.first_ratio, 1e-5) << c.where << " row " << row;
      EXPECT_NEAR(v[2] / truth, c.second_ratio, 1e-4 * c.second_ratio) << c.where << row;
    }
  }
  // I(1) = 1.0: both scaled first ordinates are exactly one.
  ASSERT_EQ(this->run({"run.con", "-2"}, "out.dat\n").exit_status, 0);
  const std::vector<std::string> table = file_lines("out.dat");
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table[1].substr(14), "  0.100000E+01  0.100000E+01");
}

TEST_F(MultiplotProgram, DataFilesThroughItsOwnTableReader) {
  struct Case {
    std::string text;
    std::vector<double> x, y;  // the table's columns, the end abscissae moved inward
    const char* where;
  } cases[] = {
      {" fields between two commas are skipped\n1,,9\n2,,8\n3,,7\n4,,6\n5,,5\n",
       {1.00001, 2, 3, 4, 4.99999},
       {9, 8, 7, 6, 5},
       "r02tnw2 skips the empty field: two columns"},
      // Channels 1 to 5, beam at 3, 1000 mm, 1.5 Å, 1 mm: s = 4π sin(arctan(c/1000)/2)/1.5.
      {"600 1 5 Bo = 3 L = 1000 Lambda = 1.5 W = 1\nsample\n10 20 30 40 50\n",
       {}, {10, 20, 30, 40, 50},
       "the instrument layout through i05rod2"},
  };
  for (Case& c : cases) {
    if (c.x.empty()) {
      const auto s = [](double channel) {
        return 4 * M_PI * std::sin(std::atan(channel / 1000) / 2) / 1.5;
      };
      for (int k = -2; k <= 2; ++k) c.x.push_back(s(k));
      c.x.front() += 1e-5 * (c.x[1] - c.x[0]);
      c.x.back() -= 1e-5 * (c.x[4] - c.x[3]);
    }
    write_text("own.dat", c.text);
    const auto run = this->run({"own.dat", "-1"}, "out.dat\n");
    ASSERT_EQ(run.exit_status, 0) << c.where << "\n" << run.output;
    const std::vector<std::string> table = file_lines("out.dat");
    ASSERT_EQ(table.size(), 6u) << c.where;
    for (std::size_t row = 1; row < table.size(); ++row) {
      const std::vector<double> v = numbers_of(table[row]);
      ASSERT_EQ(v.size(), 2u) << c.where;
      EXPECT_NEAR(v[0], c.x[row - 1], 5e-7 * std::abs(c.x[row - 1]) + 1e-12) << c.where << row;
      EXPECT_NEAR(v[1], c.y[row - 1], 5e-7 * c.y[row - 1]) << c.where << row;
    }
  }
}

TEST_F(MultiplotProgram, StopsWithTheirMessages) {
  write_straight_pair();
  write_curve("far.dat", {6, 7, 8}, {1, 1, 1});
  write_curve("touch.dat", {5, 6, 7}, {1, 1, 1});
  write_curve("two.dat", {1, 5}, {1, 1});
  write_curve("zero.dat", {1, 2, 3, 4}, {0, 1, 1, 1});
  write_text("words.dat", " no numbers here\n at all\n");
  // The instrument layout with two intensities for three channels.
  write_text("bo.dat", "600 1 3 Bo = 2 L = 1000 Lambda = 1.5 W = 1\nsample\n4 5\n");
  struct Case {
    std::string control;  // run.con's text; empty: leave it as it stands
    std::vector<std::string> arguments;
    std::string message;
    const char* where;
  } cases[] = {
      {"", {"run.con", "x"},
       " Wrong type of operation in the command line\n"
       " Ex; multiplot2 + Comannd file + operation (number) + A or L (letter)\n",
       "operation word not an integer"},
      {"", {"none.con"}, " Error: Cannot open Command File\n", "missing control file"},
      {"'a.dat' x 1.0 2 1.0\n", {"run.con"},
       " Error: Reading the  1th line in the command File\n", "a row that does not read"},
      {"'a.dat' 1 1.0 2 1.0\n'missing.dat' 1 1.0 2 1.0\n", {"run.con"},
       " Error: Can not open file : missing.dat\n", "missing data file"},
      {"'words.dat' 1 1.0 2 1.0\n", {"run.con"},
       " Fatal error reading data from  words.dat\n", "no data block"},
      {"'bo.dat' 1 1.0 2 1.0\n", {"run.con"},
       " I05ROD2 --E- Read failed. Check # of points & channels.\n"
       " Fatal error reading data from  bo.dat\n",
       "the instrument layout with too few intensities"},
      {"'a.dat' 1 1.0 3 1.0\n", {"run.con"}, " Fatal error reading data from  a.dat\n",
       "a column the file has not"},
      {"'a.dat' 0 1.0 2 1.0\n", {"run.con"}, " Fatal error reading data from  a.dat\n",
       "column 0"},
      {"'a.dat' 1 1.0 2 1.0\n'far.dat' 1 1.0 2 1.0\n", {"run.con"},
       " Abscissae do not overlap in the input files\n", "no shared range"},
      {"'a.dat' 1 1.0 2 1.0\n'touch.dat' 1 1.0 2 1.0\n", {"run.con"},
       " Abscissae do not overlap in the input files\n", "curves that only touch"},
      {"'two.dat' 1 1.0 2 1.0\n", {"run.con"}, " The program failed to find ns1 or ns2\n",
       "two points on curve 1"},
      {"'zero.dat' 1 1.0 2 1.0\n", {"run.con", "-2"}, " I(1) = 0.0\n", "first ordinate 0"},
      {" \n", {"run.con"}, " Error: No curves were loaded\n", "empty control file"},
      {"", {"abc"}, " Error: No curves were loaded\n", "a short name: no data file"},
  };
  for (const Case& c : cases) {
    if (!c.control.empty()) write_text("run.con", c.control);
    const auto run = this->run(c.arguments, "out.dat\n");
    EXPECT_EQ(run.exit_status, 1) << c.where << "\n" << run.output;
    EXPECT_NE(run.output.find("\n" + c.message), std::string::npos)
        << c.where << "\n" << run.output;
    EXPECT_EQ(run.output.size() - run.output.rfind(c.message), c.message.size())
        << c.where << ": the message is the last output";
  }
}

TEST_F(MultiplotProgram, AHundredAndOneCurvesAtMost) {
  write_straight_pair();
  std::string rows;
  for (int r = 0; r < 102; ++r) rows += "'a.dat' 1 1.0 2 1.0\n";
  write_text("run.con", rows);
  const auto run = this->run({"run.con", "-1"}, "out.dat\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::string warning = " Warning: more than 101 curves, the first 101 are taken\n";
  EXPECT_NE(run.output.find(warning), std::string::npos);
  EXPECT_EQ(run.output.find(warning), run.output.rfind(warning));
  const std::vector<std::string> table = file_lines("out.dat");
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(numbers_of(table[3]).size(), 102u);  // the abscissa and 101 curves
  // The title keeps seven names, the seventh cut to 11 characters.
  std::string title = "No  scale ";
  for (int k = 0; k < 6; ++k) title += "a.dat        ";
  title += "a.dat      ";  // the seventh keeps 11 characters: the 99-character line is full
  EXPECT_EQ(title.size(), 99u);
  EXPECT_EQ(table[0], title.substr(0, 80));
}

TEST_F(MultiplotProgram, DialogueWithTheMenuAgain) {
  write_straight_pair();
  // Without arguments: two files (a missing one asked again, column 3 refused), the menu
  // (4 refused), least squares on a linear scale, no output, then "Finish " N and the menu
  // once more with operation 1 before the end.
  const std::string answers =
      "missing.dat\na.dat\n\n\n3\n\n\nY\n"  // a.dat: columns 1 and 2, factors 1.0
      "b.dat\n\n\n\n\nN\n"                   // b.dat, "Another File " N
      "4\n3\nA\n\n\n\nN\nN\n"                // menu, scale, range, limits, no output, again
      "1\nL\n\n\nN\n\n";                     // operation 1, limits, no output, finish
  const auto run = this->run({}, answers);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(pelmo::testing::count_of(run.output, "Number of Columms in input file"), 2);
  EXPECT_EQ(pelmo::testing::count_of(run.output, " Choose the operation :"), 2);
  EXPECT_EQ(pelmo::testing::count_of(run.output, " 3 - Minimize the Sum of Square Diferences"), 2);
  EXPECT_EQ(pelmo::testing::count_of(run.output, "Range for evaluation of SC"), 1);
  const std::size_t first = run.output.find(" Scales : 1.00 4.00 ");
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" Scales : 1.00 1.00 ", first), std::string::npos) << run.output;
}

// True for a PNG of 640 × 480 pixels that are not all of one colour, decoded by Python's zlib
// with the PNG row filters undone.
bool png_is_a_picture(const std::string& path) {
  static const char* script = R"(
import sys, struct, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT':
        idat += body
    pos += 12 + n
assert (w, h, depth) == (640, 480, 8) and colour in (2, 6)
bpp = 3 if colour == 2 else 4
raw, stride, prev, pixels = zlib.decompress(idat), w * bpp, bytearray(w * bpp), set()
for r in range(h):
    f, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pr = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
        line[i] = (line[i] + (0, a, b, (a + b) // 2, pr)[f]) & 255
    pixels.update(bytes(line[i:i + bpp]) for i in range(0, stride, bpp))
    prev = line
sys.exit(0 if len(pixels) > 1 else 1)
)";
  return pelmo::testing::run_process("/usr/bin/python3", {"-c", script, path}).exit_status == 0;
}

// A stand-in for gnuplot first in PATH: it keeps a copy of the plot's data files (in the
// folder gnuplot runs in) in "seen" of the test's folder (the back end deletes them once
// gnuplot has run) and hands its arguments to the real one.
class GnuplotWatched {
 public:
  GnuplotWatched() {
    fs::create_directories("stand-in");
    fs::create_directories("seen");
    write_text("stand-in/gnuplot",
               "#!/usr/bin/python3\n"
               "import glob, os, shutil, sys\n"
               "for name in glob.glob('plgnu[0-9][0-9][0-9].tmp'):\n"
               "    shutil.copy(name, '" + (fs::current_path() / "seen").string() + "')\n"
               "os.execv('/usr/bin/gnuplot', ['gnuplot'] + sys.argv[1:])\n");
    fs::permissions("stand-in/gnuplot", fs::perms::owner_all);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((fs::current_path() / "stand-in").string() + ":" + old_path_).c_str(), 1);
  }
  ~GnuplotWatched() { setenv("PATH", old_path_.c_str(), 1); }
  GnuplotWatched(const GnuplotWatched&) = delete;
  GnuplotWatched& operator=(const GnuplotWatched&) = delete;

 private:
  std::string old_path_;
};

TEST_F(MultiplotProgram, GnuplotDrawsThePlot) {
  if (!fs::exists("/usr/bin/gnuplot") || !fs::exists("/usr/bin/python3")) {
    GTEST_SKIP() << "gnuplot or python3 is not installed";
  }
  write_straight_pair();
  const fs::path png = fs::current_path() / "plot.png";
  setenv("PELMO_PLOT_TERMINAL", ("pngcairo " + png.string()).c_str(), 1);
  pelmo::testing::ProcessRun run;
  {
    const GnuplotWatched watched;
    run = this->run({"run.con", "3", "L"}, "\n\n\n\n");
  }
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR running Gnuplot"), std::string::npos) << run.output;
  ASSERT_TRUE(fs::exists(png));
  EXPECT_TRUE(png_is_a_picture(png.string()));
  EXPECT_FALSE(fs::exists("plgnu001.tmp")) << "the back end removes its files";

  // What gnuplot read: every point of each curve on its own abscissae, the ordinate
  // log10(|y·S| + 1e-35). a's S is 1; b's the least-squares factor over the grid rows 1 to 4,
  // where a keeps its ordinate 9 at the moved first abscissa 1.00001: a little above 4.
  const double a_rows[] = {9, 8, 7, 6}, b_rows[] = {(10 - 1.00001) / 4, 2, 1.75, 1.5};
  double cross = 0, square = 0;
  for (int k = 0; k < 4; ++k) cross += a_rows[k] * b_rows[k], square += b_rows[k] * b_rows[k];
  struct Case {
    const char* file;
    double first_x;
    int points;
    double y_factor;  // y·S against 10 - x
  } cases[] = {{"seen/plgnu001.tmp", 1.0, 5, 1.0},
               {"seen/plgnu002.tmp", 0.5, 6, cross / square / 4}};
  for (const Case& c : cases) {
    const std::vector<std::string> lines = file_lines(c.file);
    ASSERT_EQ(static_cast<int>(lines.size()), c.points) << c.file;
    for (int k = 0; k < c.points; ++k) {
      const std::vector<double> v = numbers_of(lines[static_cast<std::size_t>(k)]);
      ASSERT_EQ(v.size(), 2u) << c.file;
      const double x = c.first_x + k;
      EXPECT_NEAR(v[0], x, 1e-12) << c.file;
      EXPECT_NEAR(v[1], std::log10((10 - x) * c.y_factor), 1e-9) << c.file << " point " << k + 1;
    }
  }
}

}  // namespace
}  // namespace pelmo::multiplot
