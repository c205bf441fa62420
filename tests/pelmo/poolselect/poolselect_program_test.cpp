// poolselect run as the program itself, answers replayed from standard input: the stops that
// end with exit status 1 (bad pools, used-up or occupied job folders, short size lists and
// intermediate files, a log without its Rg line), the refused settings asked again, the data
// edges (too few points, 1/nm, the cut to the pool's range, which pool file is read), the
// dialogue's defaults, and the size list from numbered model logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pool_fixtures.hpp"          // for sphere_form_factor, write_pool, write_curve
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "sys/fixed_text.hpp"         // for trimmed_text
#include "sys/format.hpp"             // for format_text
#include "text_files.hpp"             // for file_contents, file_lines, write_text, count_of

namespace pelmo::poolselect {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::file_contents;
using pelmo::testing::file_lines;
using pelmo::testing::write_text;
using testing::even_grid;
using testing::sphere_form_factor;

// A pool of `count` spheres (R = 15, 20, ...) on n points to s = 0.3.
void write_spheres(const std::string& name, int count, int n = 11) {
  testing::write_sphere_pool(name, count, 15.0, 5.0, n);
}

// Data of `points` points from first to last s: a sphere of 20 Å, σ 2 %.
void write_data(const std::string& name, int points, double first = 0.01, double last = 0.3) {
  const std::vector<double> s = even_grid(first, last, points);
  std::vector<double> intensity, sigma;
  for (const double x : s) {
    intensity.push_back(sphere_form_factor(x, 20.0));
    sigma.push_back(0.02 * intensity.back());
  }
  testing::write_curve(name, s, intensity, sigma);
}

// A short advanced job: no generations, 2 sets of 2 curves, one cycle.
const std::string quick_settings = "y\n0\n2\n2\n1\n0\n1\n\n\n\n\n";

std::string job(const std::string& data, const std::string& pool,
                const std::string& settings = quick_settings) {
  return "0\n" + data + "\n\n" + pool + "\n" + settings;
}

class PoolselectProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  PoolselectProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/poolselect") {}
};

TEST_F(PoolselectProgram, StopsEndWithStatusOne) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string answers;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"\"S values\" after one blank only",
       [] {
         write_text("juna00.int", " S values     2\n  0.100000E+00\n  0.200000E+00\n");
         write_data("data.dat", 16, 0.1, 0.2);
       },
       job("data.dat", "a00.int"), " Something is wrong with the S values\n"},
      {"a gap in the curve numbers",
       [] {
         write_text("juna00.int", "    S values     2\n  0.100000E+00\n  0.200000E+00\n"
                                  " Curve no.     1\n  0.100000E+01\n  0.900000E+00\n"
                                  " Curve no.     3\n  0.100000E+01\n  0.900000E+00\n");
         write_data("data.dat", 16, 0.1, 0.2);
       },
       job("data.dat", "a00.int"), " Something wrong with the curve number\n"},
      {"a value that is not a finite number",
       [] {
         write_text("juna00.int", "    S values     2\n  0.100000E+00\n  0.200000E+00\n"
                                  " Curve no.     1\n  0.100000E+01\n           NaN\n");
         write_data("data.dat", 16, 0.1, 0.2);
       },
       job("data.dat", "a00.int"),
       " --Error-- The pool holds a value that is not a finite number\n"},
      {"more points than the pool holds",
       [] {
         write_spheres("juna00.int", 3, 102);
         write_data("data.dat", 16);
       },
       job("data.dat", "a00.int"), " Too many points in the pool file juna00.int\n"},
      {"an unreadable numbered curve file",
       [] {
         std::string text = " curve 1\n";
         for (int k = 0; k < 51; ++k) text += format_text("(2E14.6)", {0.006 * k, 1.0}) + "\n";
         write_text("1.crv", text);
         write_text("2.crv", " curve 2\n 0.0 1.0\n 0.006 one\n");
         write_data("data.dat", 16);
       },
       job("data.dat", ".crv"), " --Error-- Wrong format of the theoretical intensities\n"},
      {"all 999 job numbers used",
       [] {
         for (int j = 1; j <= 999; ++j) {
           const std::string folder = format_text("('GA',I3.3)", {j});
           fs::create_directory(folder);
           write_text(folder + "/" + folder + ".log", "");
         }
       },
       "0\n", " Maximum number of jobs per folder is 999\n"},
      {"a job file in a folder without its log",
       [] {
         fs::create_directory("GA001");
         write_text("GA001/best_curve001.txt", "old\n");
       },
       "0\n", " The job file exists already: GA001/best_curve001.txt\n"},
      {"no repetitions with a pool no larger than a set",
       [] {
         write_spheres("juna00.int", 2);
         write_data("data.dat", 16);
       },
       job("data.dat", "a00.int", "y\n0\n2\n2\n1\n0\n1\nn\n\n\n\n"),
       " --Error-- Without repetitions the pool must hold more curves than a set\n"},
      {"a size list shorter than the pool",
       [] {
         write_spheres("juna00.int", 4);
         write_data("data.dat", 16);
         write_text("Size_listdata.txt", "     1   10.00   30.00\n");
       },
       job("data.dat", "a00.int", "y\n0\n2\n1\n1\n0\n1\n\n\n\n\n"),
       " The size list ends early: Size_listdata.txt\n"},
      {"a model log that ends before its Rg line",
       [] { write_text("1.log", " Shell    width  :\n"); },
       "2\nlyz.dat\n.log\n", " The log file ends before its Rg line: 1.log\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    c.prepare();
    const pelmo::testing::ProcessRun result = run({}, c.answers);
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

TEST_F(PoolselectProgram, AnIntermediateFileThatEndsEarlyStops) {
  write_spheres("juna00.int", 4);
  write_data("data.dat", 16);
  write_text("Size_listdata.txt",
             "     1   11.62   30.00\n     2   15.49   40.00\n     3   19.36   50.00\n"
             "     4   23.24   60.00\n");
  ASSERT_EQ(run({}, job("data.dat", "a00.int", "y\n0\n2\n2\n1\n0\n1\n\n\ny\n\n")).exit_status, 0);
  // A frequency file whose counts add up to fewer than cycles × curves per set.
  write_text("GA001/best_curve001.txt", " date\n        MODEL     FREQUENCY\n           1           1\n");
  const pelmo::testing::ProcessRun analysis = run({}, "1\nprofilesdata001.fit\n\n\n");
  EXPECT_EQ(analysis.exit_status, 1);
  EXPECT_NE(analysis.output.find(" The intermediate file ends early: GA001/Size_interdata001.txt\n"),
            std::string::npos)
      << analysis.output;
}

TEST_F(PoolselectProgram, SettingsOutsideTheTablesAreAskedAgain) {
  write_spheres("juna00.int", 4);
  write_data("data.dat", 16);
  // Each refused value first, then an accepted one.
  const std::string settings = "y\n-1\n3\n1\n501\n3\n0\n1002\n2\n-1\n4\n996\n-1\n5\n0\n1001\n2\n\n\n\n\n";
  const pelmo::testing::ProcessRun result = run({}, job("data.dat", "a00.int", settings));
  ASSERT_EQ(result.exit_status, 0) << result.output;
  for (const char* message :
       {" --Error-- The number of generations must lie between 0 and 1000000\n",
        " --Error-- The number of ensembles must lie between 2 and 500\n",
        " --Error-- The number of curves per ensemble must lie between 1 and 1001\n",
        " --Error-- The maximum number of mutations must lie between 0 and 1000000000\n",
        " --Error-- The number of crossings must lie between 0 and 995\n",
        " --Error-- The number of cycles must lie between 1 and 1000\n"}) {
    EXPECT_NE(result.output.find(message), std::string::npos) << message;
  }
  EXPECT_EQ(count_of(result.output, " --Error-- The number of ensembles"), 2);
  const std::string log = file_contents("GA001/GA001.log");
  for (const std::string& caption :
       {format_text("(1X,A,I0)", {"Number of generations .................................. : ", 3}),
        format_text("(1X,A,I0)", {"Number of cycles ....................................... : ", 2})}) {
    EXPECT_NE(log.find(caption + "\n"), std::string::npos) << caption;
  }
  EXPECT_EQ(count_of(file_contents("GA001/profilesdata001.fit"), "Chi-total:"), 2);
}

TEST_F(PoolselectProgram, DataEdgesAndThePoolRead) {
  write_spheres("juna00.int", 4);
  // 15 points are refused, 16 accepted.
  write_data("fifteen.dat", 15);
  write_data("sixteen.dat", 16);
  pelmo::testing::ProcessRun result =
      run({}, "0\nmissing.dat\nfifteen.dat\nsixteen.dat\n\na00.int\n" + quick_settings);
  ASSERT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(count_of(result.output, " File does not exist\n"), 1);
  EXPECT_EQ(count_of(result.output, " Very small number of points\n"), 1);
  // Data in 1/nm from 0.08: the default answer is 2 and s is divided by ten; beyond the
  // pool's last s the points are cut, below its first they are dropped (the pool here starts
  // at 0.1).
  const std::vector<double> s = even_grid(0.0, 0.3, 11);
  std::vector<std::vector<double>> curves(3);
  std::vector<double> grid;
  for (double x : s) {
    if (x < 0.05) continue;
    grid.push_back(x);
    for (int c = 0; c < 3; ++c) curves[c].push_back(sphere_form_factor(x, 15.0 + 5.0 * c));
  }
  testing::write_pool("juncut00.int", grid, curves);
  write_data("nm.dat", 40, 0.08, 4.0);
  result = run({}, "0\nnm.dat\n\ncut00.int\n" + quick_settings);
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::size_t units = result.output.find("[1/nm] ");
  ASSERT_NE(units, std::string::npos);
  EXPECT_EQ(trimmed_text(result.output.substr(result.output.find('<', units) + 1,
                                              result.output.find('>', units) -
                                                  result.output.find('<', units) - 1)),
            "2");
  const std::vector<std::string> fit = file_lines("GA002/profilesnm002.fit");
  ASSERT_GT(fit.size(), 3u);
  const double first_s = std::stod(fit[2].substr(0, 14)), last_s = std::stod(fit.back().substr(0, 14));
  EXPECT_GE(first_s, grid.front());
  EXPECT_LT(first_s, grid.front() + 0.1 * (4.0 - 0.08) / 39);
  EXPECT_LE(last_s, 0.3);
  EXPECT_GT(last_s, 0.3 - 0.1 * (4.0 - 0.08) / 39);
  // With a00.int and juna00.int both present, juna00.int is read.
  write_spheres("a00.int", 2);
  result = run({}, job("sixteen.dat", "a00.int"));
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_NE(result.output.find("Number of theoretical curves :     4\n"), std::string::npos)
      << result.output;
  // Of a pool of 15001 curves the first 15000 are read.
  testing::write_pool("junbig00.int", {0.0, 0.3},
                      std::vector<std::vector<double>>(15001, std::vector<double>{1.0, 0.5}));
  result = run({}, job("sixteen.dat", "big00.int"));
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_NE(result.output.find("Number of theoretical curves : 15000\n"), std::string::npos);
  // An answer above 2 at the mode question is asked again; the end of input there ends the run
  // with the reason and status 1.
  result = run({}, "3\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.output.find(" Please choose a number between 0 and 2...\n"), std::string::npos);
}

TEST_F(PoolselectProgram, EveryQuestionShowsItsDefault) {
  write_spheres("juna00.int", 4);
  write_data("data.dat", 16);
  // The dialogue up to the last switch; the input ends there, before the search. A question
  // longer than the prompt's width is broken before its dots, so its first words are looked for.
  const pelmo::testing::ProcessRun result =
      run({}, "\ndata.dat\n\na00.int\ny\n\n\n\n\n\n\n\n\n\n");
  ASSERT_EQ(result.exit_status, 0);
  const std::string& out = result.output;
  struct Question {
    const char* text;
    const char* default_text;
  };
  for (const Question& q :
       {Question{"Enter your option (0-2)", "0"},
        Question{"Input the experimental data file name", ".dat"},
        Question{"(2) 4*pi*sin(theta)/lambda [1/nm]", "1"},
        Question{"Input the name of the intensities file", ".int"},
        Question{"Do you want to change the settings? (y/n)", "No"},
        Question{"Enter number of generations", "1000"},
        Question{"Enter number of ensembles", "50"},
        Question{"Enter number of curves per ensemble", "20"},
        Question{"Enter maximum number of mutations per", "10"},
        Question{"Enter number of crossings per generation", "20"},
        Question{"Enter number of times you want the", "50"},
        Question{"Do you want to allow repetitions? (y/n)", "Yes"},
        Question{"Allow constant subtraction? (y/n)", "Yes"},
        Question{"Create optional files? (y/n)", "No"},
        Question{"Create analysis files? (y/n)", "Yes"}}) {
    const std::size_t at = out.find(q.text);
    ASSERT_NE(at, std::string::npos) << q.text;
    const std::size_t open = out.find('<', at), close = out.find('>', at);
    ASSERT_NE(close, std::string::npos) << q.text;
    EXPECT_EQ(std::string(trimmed_text(out.substr(open + 1, close - open - 1))), q.default_text)
        << q.text;
  }
  EXPECT_NE(out.find(" Program mode?\n 0 = Ensemble Optimization (default)   1 = Size/Rg "
                     "Analysis\n 2 = Create Size_list file  \n"),
            std::string::npos);
  EXPECT_NE(out.find(" Angular units in the input file:\n (1) 4*pi*sin(theta)/lambda "
                     "[1/angstrom]\n"),
            std::string::npos);
}

// An atomscat log: filler lines, the shell line and the Rg line at the given line numbers
// (0 leaves one out), the values in their columns.
std::string atomscat_log(int shell_line, double size, int rg_line, double rg, int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    if (i == shell_line) {
      text += format_text("(A18,35X,F6.2)", {" Shell    width  :", size});
    } else if (i == rg_line) {
      text += format_text("(A39,20X,F6.2)", {" Rg from the slope of net intensity ...", rg});
    } else {
      text += " filler line " + std::to_string(i);
    }
    text += "\n";
  }
  return text;
}

TEST_F(PoolselectProgram, SizeListFromNumberedLogs) {
  // 100.log, 200.log, 300.log answered with "00": three models numbered 1 to 3.
  write_text("100.log", atomscat_log(5, 61.5, 9, 19.25, 20));
  // The shell line after the Rg line is not read.
  write_text("200.log", atomscat_log(12, 80.0, 9, 22.5, 20));
  // The Rg line beyond line 100 gives no Rg (the file is longer than 100 lines).
  write_text("300.log", atomscat_log(3, 70.25, 101, 30.0, 120));
  const pelmo::testing::ProcessRun result = run({}, "2\nlyz.dat\nnone\n00\n");
  ASSERT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(count_of(result.output, " There are no files with this extension\n"), 1);
  EXPECT_NE(result.output.find(format_text("(A38,A,I5)", {"Number of files", " : ", 3}) + "\n"),
            std::string::npos);
  EXPECT_EQ(file_contents("Size_listlyz.txt"),
            "     1   19.25   61.50\n     2   22.50    0.00\n     3    0.00   70.25\n");
}

// A finished job's files for the analysis mode: the fit file's header and cycle lines, and a
// frequency file.
void write_finished_job(int cycles, int curves) {
  fs::create_directory("GA001");
  std::string fit = format_text(
      "('CYCLE:',I4,1X,'Chi:',F8.3,1X,'GENER.:',I5,1X,'ENSEMBLES:',I4,1X,'CURVES:',I4,1X,"
      "'MAX_MUT.:',I3,1X,'CROSS:',I4)",
      {1, 1.0, 10, 4, curves, 10, 20}) + "\n";
  for (int c = 1; c <= cycles; ++c) {
    fit += format_text("('CYCLE:',I4,1X,'Chi-total:',F8.3)", {c, 1.0}) + "\n";
  }
  fit += "  0.100000E+00  0.100000E+01  0.100000E+01\n";
  write_text("GA001/profilesdata001.fit", fit);
  write_text("GA001/best_curve001.txt", " date\n        MODEL     FREQUENCY\n" +
                                            format_text("(2I12)", {1, cycles * curves}) + "\n");
}

// Size-list lines of models 1..count with the Rg of each from the function (read free-form,
// so the fields may be wider than the pool programs write them).
template <class Rg>
std::string size_list(int count, Rg rg) {
  std::string text;
  for (int m = 1; m <= count; ++m) {
    text += format_text("(1X,I6,2X,F8.2,2X,F8.2)", {m, rg(m), 3.0 * rg(m)}) + "\n";
  }
  return text;
}

TEST_F(PoolselectProgram, TheAnalysisRefusesWhatItCannotHold) {
  struct Case {
    const char* what;
    int cycles, curves;
    std::string sizes;
    std::string width;  // the answer to the interval question
    std::string message;
  };
  const std::vector<Case> cases = {
      {"all Rg equal: a zero interval", 2, 3, size_list(5, [](int) { return 20.0; }), "",
       " --Error-- The histogram interval must be positive; no distribution written\n"},
      {"an interval giving more than 110000 bins", 2, 3,
       size_list(5, [](int m) { return 10.0 + m; }), "0.001",
       " --Error-- More than 110000 histogram intervals; no distribution written\n"},
      {"no pool value below the bins' end", 2, 3,
       size_list(5, [](int m) { return 1500.0 + 100.0 * m; }), "",
       " --Error-- No pool value lies in the histogram range; no distribution written\n"},
      {"more than 110000 size-list entries", 2, 3,
       size_list(110001, [](int m) { return 10.0 + m % 50; }), "",
       " --Error-- More than 110000 entries in the size list; no distribution written\n"},
      {"more than 110000 selected curves", 111, 1000,
       size_list(5, [](int m) { return 10.0 + m; }), "",
       " --Error-- More than 110000 selected curves; no distribution written\n"},
      {"no cycle in the fit file", 0, 3, size_list(5, [](int m) { return 10.0 + m; }), "",
       " --Error-- No selected curves to analyse; no distribution written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    write_finished_job(c.cycles, c.curves);
    write_text("Size_listdata.txt", c.sizes);
    const pelmo::testing::ProcessRun result =
        run({}, "1\nprofilesdata001.fit\n" + c.width + "\n\n\n");
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists("GA001/Rg_distrdata001.dat"));
    EXPECT_FALSE(fs::exists("GA001/Size_distrdata001.dat"));
  }
}

}  // namespace
}  // namespace pelmo::poolselect
