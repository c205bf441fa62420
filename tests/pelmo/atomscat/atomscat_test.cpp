// atomscat as a program: batch runs on lysozyme (prediction, fit, restore from the save file),
// the files they leave and delete, the summary, the amplitude file read back, the key forms,
// the usage text and the stops with their messages and exit status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/amplitude_files.hpp"
#include "sasdata/model_scattering.hpp"
#include "sys/units.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "program_run_directory.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "write_faults.hpp"  // for folder_files, expect_files_kept
#include "sys/format.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/atomscat";

using testing::file_contents;

// A fresh working directory with the lysozyme model and curve, entered for the test.
class AtomscatRun : public testing::ProgramRunDirectory {
 protected:
  AtomscatRun() : ProgramRunDirectory(program) {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    copy_example("lysozyme.pdb");
    copy_example("lysozyme_saxs.dat");
  }
};

// The total intensity column of an .int file.
std::vector<double> int_file_totals(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<double> totals;
  while (std::getline(in, line)) {
    double s = 0, total = 0;
    if (read_formatted(line, "(2E14.6)", {&s, &total}) == 0) totals.push_back(total);
  }
  return totals;
}

TEST_F(AtomscatRun, PredictionFitAndRestore) {
  // Prediction, files kept.
  testing::ProcessRun p = run({"lysozyme.pdb", "/kp", "Y"});
  ASSERT_EQ(p.exit_status, 0) << p.output;
  for (const char* ext : {".log", ".sav", ".flm", ".int", ".alm"}) {
    EXPECT_TRUE(fs::exists(std::string("lysozyme00") + ext)) << ext;
  }
  EXPECT_FALSE(fs::exists("lysozyme00.fit"));
  EXPECT_FALSE(fs::exists("atomscat_inp.lst"));
  // The amplitude file holds the net amplitudes: their intensity is the .int total column to
  // its printed digits, without any scale.
  cfact();
  AmplitudeSet a(50, 256);
  std::vector<double> s(256);
  std::string title;
  int order = 0, n = 0, status = 0;
  loalms("READ", 21, "lysozyme00.alm", title, order, n, s, a, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(order, 15);
  ASSERT_EQ(n, 51);
  std::vector<double> intensity(n);
  intsum(a, 0, order, n, intensity);
  const std::vector<double> totals = int_file_totals("lysozyme00.int");
  ASSERT_EQ(totals.size(), 51u);
  for (int k = 0; k < n; ++k) {
    // The amplitude file is single precision, the .int column has six digits.
    EXPECT_NEAR(intensity[k] / totals[k], 1.0, 1e-5) << "s = " << s[k];
  }

  // The save file restores the same curve and amplitudes, byte for byte.
  testing::ProcessRun r = run({"lysozyme00.sav", "/kp", "Y"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(file_contents("lysozyme0000.int"), file_contents("lysozyme00.int"));
  EXPECT_EQ(file_contents("lysozyme0000.alm"), file_contents("lysozyme00.alm"));

  // A fit without /kp: run number 01; only the log and the fit stay.
  testing::ProcessRun f = run({"lysozyme.pdb", "lysozyme_saxs.dat"});
  ASSERT_EQ(f.exit_status, 0) << f.output;
  EXPECT_TRUE(fs::exists("lysozyme01.log"));
  EXPECT_TRUE(fs::exists("lysozyme01.fit"));
  for (const char* ext : {".sav", ".flm", ".int", ".alm"}) {
    EXPECT_FALSE(fs::exists(std::string("lysozyme01") + ext)) << ext;
  }
  const std::string summary = file_contents("atomscat_summary.txt");
  EXPECT_NE(summary.find(" Batch: lysozyme.pdb lysozyme_saxs.dat"), std::string::npos);
  EXPECT_NE(summary.find(" PDB file: lysozyme.pdb          Theoretical Rg:"), std::string::npos);
  EXPECT_NE(summary.find("     Chi:"), std::string::npos);
  const std::string log = file_contents("lysozyme01.log");
  EXPECT_NE(log.find(" Number of points after regriding ....................... : 201"),
            std::string::npos);
  EXPECT_NE(log.find(" Data fit       saved to file lysozyme01.fit"), std::string::npos);
}

TEST_F(AtomscatRun, KeyForms) {
  for (const std::vector<std::string>& keys :
       {std::vector<std::string>{"/LM", "20"}, {"/lm=20"}, {"-lm", "20"}, {"/lmax", "20"}}) {
    std::vector<std::string> args = {"lysozyme.pdb", "/sm", "0.2", "/ns", "11", "/kp", "Y"};
    args.insert(args.end(), keys.begin(), keys.end());
    const testing::ProcessRun p = run(args);
    ASSERT_EQ(p.exit_status, 0) << p.output;
  }
  for (const char* base : {"lysozyme00", "lysozyme01", "lysozyme02", "lysozyme03"}) {
    EXPECT_NE(file_contents(std::string(base) + ".log")
                  .find(" Maximum order of harmonics ............................. : 20"),
              std::string::npos)
        << base;
  }
}

// A data file alone, or wildcards that match no model: nothing is computed, and the run says
// so and fails instead of ending quietly with status 0. neutscat lists its models the same way.
TEST_F(AtomscatRun, NoModelToProcessIsAFailure) {
  fs::remove("lysozyme.pdb");
  std::ofstream("exp.dat") << "lysozyme\n0.01 1.0 0.1\n0.02 0.9 0.1\n0.03 0.8 0.1\n";
  const std::string data = file_contents("exp.dat");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    const char* why;
  };
  const Case cases[] = {
      {{"exp.dat"}, " Error -- No PDB file to process\n", "only a data file"},
      {{"/lm", "20"}, " Error -- No PDB file to process\n", "keys only: all models, none here"},
      {{"m*.pdb", "exp.dat"}, " Error -- No PDB file to process\n", "a wildcard without match"},
      {{"*.sav", "exp.dat"}, " Error -- No save file to process\n", "no save file to restore"},
  };
  for (const std::string name : {"atomscat", "neutscat"}) {
    for (const Case& c : cases) {
      const testing::ProcessRun p =
          testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/" + name, c.arguments);
      EXPECT_EQ(p.exit_status, 1) << name << ": " << c.why << "\n" << p.output;
      EXPECT_NE(p.output.find(c.message), std::string::npos) << name << ": " << c.why;
      EXPECT_EQ(file_contents("exp.dat"), data) << name << ": " << c.why;
    }
  }
}

// The usage text alone, as the first key of any command line, writes no file: not even the
// summary's batch header, for either atomic-model program.
TEST_F(AtomscatRun, UsageLeavesNoFile) {
  std::ofstream("atomscat_summary.txt") << " an earlier batch\n";
  std::ofstream("neutscat_summary.txt") << " an earlier batch\n";
  const auto before = testing::folder_files();
  const std::vector<std::vector<std::string>> lines = {
      {"/help"}, {"/h"}, {"-HELP"}, {"lysozyme.pdb", "/Help", "/lm", "20"}};
  for (const std::string name : {"atomscat", "neutscat"}) {
    for (const auto& arguments : lines) {
      const testing::ProcessRun p =
          testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/" + name, arguments);
      const std::string what = name + " " + arguments.front();
      EXPECT_EQ(p.exit_status, 0) << what << "\n" << p.output;
      EXPECT_EQ(p.output.rfind(" Use in the batch mode: ", 0), 0u) << what << "\n" << p.output;
      testing::expect_files_kept(before, {}, what);
    }
  }
}

TEST_F(AtomscatRun, UsageAndStops) {
  const testing::ProcessRun help = run({"/help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.output.substr(0, help.output.find('\n')).size(), 54u);  // padded lines
  EXPECT_NE(help.output.find(" /kp   Whether to keep output files other than"), std::string::npos);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"lysozyme.pdb", "/lm", "20", "/help"}, " Error: unknown keyword: "},
      {{"lysozyme.pdb", "/xx", "1"}, " Keyword #   1:  [/XX]  =  [1]"},
      {{"lysozyme.pdb", "/lm", "abc"}, " Error: Illegal keyword value: "},
      {{"lysozyme.pdb", "/cs", "Q"}, " Error: Illegal keyword value: "},
      {{"lysozyme.pdb", "a.sav"}, " Error -- Wrong extension: SAV"},
      {{"missing.pdb"}, " Error -- File does not exist missing.pdb"},
      {{"all", "lysozyme.pdb"}, " Error -- Unexpected words encountered "},
      {{"lysozyme.pdb", "nothere.dat"}, " Error -- File does not exist nothere.dat"},
      {{"broken.sav"}, " Error -- File does not exist broken.sav"},
  };
  // Bad records of a model stop the run with the reader's messages.
  std::ofstream("bad_xyz.pdb")
      << "ATOM      1  N   ALA A   1      1.000   a.b00   3.000  1.00 10.00\n";
  std::ofstream("bad_b.pdb") << "ATOM      1  N   ALA A   1      1.000   2.000   3.000  1.00 1?.00\n"
                             << "ATOM      2  CA  ALA A   1      2.000   2.000   3.000  1.00 1?.00\n";
  std::vector<Case> all = cases;
  // A path longer than the words of the command line is named as too long, whole, not judged
  // by the extension or the file its cut name would be.
  const std::string long_path = "./" + std::string(251, 'p') + ".pdb";
  all.push_back({{long_path}, " Error -- Name too long (more than 255 characters): " + long_path});
  all.push_back({{"bad_xyz.pdb"}, " ERROR: Error reading (X,Y,Z) in string :"});
  all.push_back({{"bad_b.pdb"}, " Error reading Bfactor\n Error reading string :"});
  for (const Case& c : all) {
    const testing::ProcessRun p = run(c.arguments);
    EXPECT_EQ(p.exit_status, 1) << c.message;
    EXPECT_NE(p.output.find(c.message), std::string::npos) << c.message << "\n" << p.output;
  }
  // A save file that cannot be read is reported and skipped; the run ends with status 1.
  std::ofstream("bad.sav") << "not a save file";
  const testing::ProcessRun bad = run({"bad.sav"});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_NE(bad.output.find(" Error opening or reading file bad.sav"), std::string::npos);
  EXPECT_NE(file_contents("atomscat_summary.txt").find(" Error opening or reading file bad.sav"),
            std::string::npos);
}

TEST_F(AtomscatRun, NamesArriveWhole) {
  // Names with a blank, a semicolon and a command substitution are file names, nothing else.
  for (const char* name : {"my model.pdb", "a;b.pdb", "$(touch x).pdb"}) {
    fs::copy_file("lysozyme.pdb", name);
    const testing::ProcessRun p = run({name, "/sm", "0.2", "/ns", "11"});
    EXPECT_EQ(p.exit_status, 0) << name << "\n" << p.output;
  }
  EXPECT_TRUE(fs::exists("my model00.log"));
  EXPECT_TRUE(fs::exists("a;b00.log"));
  EXPECT_TRUE(fs::exists("$(touch x)00.log"));
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(AtomscatRun, TwoPassesForSeveralDataFiles) {
  fs::create_directories("models");
  fs::copy_file("lysozyme.pdb", "models/pdb1abc.pdb");
  fs::copy_file("lysozyme_saxs.dat", "second.dat");
  // Earlier saves of this model go; another model's save stays.
  for (const char* old : {"1abc07.sav", "other00.sav"}) std::ofstream(old) << "x";
  const testing::ProcessRun p =
      run({"models/pdb1abc.pdb", "lysozyme_saxs.dat", "second.dat", "/dns", "0.334"});
  ASSERT_EQ(p.exit_status, 0) << p.output;
  EXPECT_FALSE(fs::exists("1abc07.sav"));
  EXPECT_TRUE(fs::exists("other00.sav"));
  EXPECT_TRUE(fs::exists("1abc00.sav"));  // the first pass keeps all its files
  EXPECT_TRUE(fs::exists("1abc0000.fit"));
  EXPECT_TRUE(fs::exists("1abc0001.fit"));
  EXPECT_FALSE(fs::exists("data_inp.lst"));
  const std::string summary = file_contents("atomscat_summary.txt");
  EXPECT_NE(summary.find(" Batch: /DNS 0.334 models/pdb1abc.pdb /kp Y"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find(" Batch: 1abc??.sav /dns 0.334 lysozyme_saxs.dat"), std::string::npos);
  EXPECT_NE(summary.find(" Batch: 1abc??.sav /dns 0.334 second.dat"), std::string::npos);
  // A pass that fails is reported, the others still run, and the parent ends with status 1.
  // (A save named like the model's but without a run number is not deleted.)
  std::ofstream("missingxy.sav") << "x";
  const testing::ProcessRun q = run({"missing.pdb", "lysozyme_saxs.dat", "second.dat"});
  EXPECT_TRUE(fs::exists("missingxy.sav"));
  EXPECT_EQ(q.exit_status, 1);
  EXPECT_NE(q.output.find(" Error -- A pass ended with status      1"), std::string::npos);
}

TEST_F(AtomscatRun, DeletionTableAndSamplingWarning) {
  // Prediction from the model: the save and coefficient files go, the rest stays; the coarse
  // grid (s_n·R_e/(n − 1) = 0.67) is warned about on the screen and in the log, without a pause.
  const testing::ProcessRun p = run({"lysozyme.pdb", "/ns", "21"});
  ASSERT_EQ(p.exit_status, 0) << p.output;
  EXPECT_NE(p.output.find(" --WARNING: Recompute the intensity with larger number of points"),
            std::string::npos);
  EXPECT_NE(file_contents("lysozyme00.log").find(" --WARNING: Recompute the intensity"),
            std::string::npos);
  struct Case {
    std::vector<std::string> arguments;
    std::string base;
    std::vector<const char*> kept, deleted;
  };
  ASSERT_EQ(run({"lysozyme.pdb", "/kp", "Y"}).exit_status, 0);  // lysozyme01, all kept
  const std::vector<Case> cases = {
      {{"lysozyme.pdb"}, "lysozyme02", {".log", ".int", ".alm"}, {".sav", ".flm"}},
      {{"lysozyme01.sav", "lysozyme_saxs.dat"}, "lysozyme0100", {".log", ".fit"}, {".alm", ".int"}},
      {{"lysozyme01.sav"}, "lysozyme0101", {".log", ".int", ".alm"}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.arguments).exit_status, 0) << c.base;
    for (const char* ext : c.kept) EXPECT_TRUE(fs::exists(c.base + ext)) << c.base << ext;
    for (const char* ext : c.deleted) EXPECT_FALSE(fs::exists(c.base + ext)) << c.base << ext;
  }
}

TEST_F(AtomscatRun, RestoredFitIsTitledByTheModelsPdbName) {
  // A save file under another name still carries the model's PDB name: the fit title (screen
  // and .fit) shows that name, the summary line the input name.
  ASSERT_EQ(run({"lysozyme.pdb", "/kp", "Y"}).exit_status, 0);
  fs::rename("lysozyme00.sav", "m1.sav");
  const testing::ProcessRun r = run({"m1.sav", "lysozyme_saxs.dat"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string fit = file_contents("m100.fit");
  EXPECT_EQ(fit.rfind("lysozyme  Dro:", 0), 0u) << fit.substr(0, 90);
  EXPECT_NE(r.output.find("\nlysozyme  Dro:"), std::string::npos);
  EXPECT_NE(file_contents("atomscat_summary.txt").find(" PDB file: m1.sav "), std::string::npos);
}

// A Guinier curve (Rg 14 Å, 1 % errors) of n points from s0 in steps of h, with a title line.
void write_guinier_curve(const std::string& path, int n, double s0, double h) {
  std::ofstream out(path);
  out << "Guinier curve\n";
  for (int i = 0; i < n; ++i) {
    const double s = s0 + i * h, intensity = 1000 * std::exp(-s * s * 14 * 14 / 3);
    out << format_text("(3E16.8)", {s, intensity, 0.01 * intensity}) << "\n";
  }
}

TEST_F(AtomscatRun, WorkingGridAndFitFileRows) {
  // 201 points are used as they are, 202 and more go onto max(n/10, 201) points; the fit file
  // holds extension rows below the first point unless the curve starts at s = 0.
  struct Case {
    int n;
    double s0, h;
    std::string log_line;
    int extension_rows;
  };
  const std::vector<Case> cases = {
      {201, 0.011, 0.002, " No regriding. Number of exp points kept ................ : 201", 6},
      {202, 0.0, 0.002, " Number of points after regriding ....................... : 201", 0},
      {2048, 0.0001, 0.00024, " Number of points after regriding ....................... : 204",
       1},
  };
  int run_number = 0;
  for (const Case& c : cases) {
    write_guinier_curve("curve.dat", c.n, c.s0, c.h);
    const testing::ProcessRun r = run({"lysozyme.pdb", "curve.dat", "/kp", "Y"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string base = format_text("('lysozyme',I2.2)", {run_number++});
    EXPECT_NE(file_contents(base + ".log").find(c.log_line), std::string::npos) << c.n;
    std::ifstream in(base + ".fit");
    std::string line;
    std::getline(in, line);
    std::vector<double> s, data;
    while (std::getline(in, line)) {
      double x = 0, d = 0, f = 0;
      ASSERT_EQ(read_formatted(line, "(3E14.6)", {&x, &d, &f}), 0) << line;
      s.push_back(x);
      data.push_back(d);
    }
    // Rows below the first data point: s = 0, h, 2h, ... at a tenth of the first datum.
    ASSERT_EQ(s.size(), static_cast<std::size_t>(c.extension_rows + c.n)) << c.n;
    const double first = data[c.extension_rows];
    for (int k = 0; k < c.extension_rows; ++k) {
      EXPECT_NEAR(s[k], k * std::max(c.h, 0.002), 1e-9) << c.n << " row " << k;
      EXPECT_NEAR(data[k], 0.1 * first, 1e-6 * first) << c.n << " row " << k;
    }
    EXPECT_NEAR(s[c.extension_rows], c.s0, 1e-9) << c.n;
  }
}

// The date and time stamps of a transcript replaced by a fixed text.
std::string masked(const std::string& text) {
  static const std::regex stamp(R"(\d\d-[A-Z][a-z][a-z]-\d{4}   \d\d:\d\d:\d\d)");
  return std::regex_replace(text, stamp, "dd-Mmm-yyyy   hh:mm:ss");
}

// Compares with a golden file of tests/pelmo/atomscat/data (rewritten when
// PELMO_UPDATE_GOLDEN is set, for a reviewed change of layout).
void expect_golden(const std::string& actual, const std::string& name) {
  const std::string path = std::string(PELMO_TEST_DATA_DIR) + "/" + name;
  if (std::getenv("PELMO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, file_contents(path)) << name;
}

TEST_F(AtomscatRun, FitPlotThroughGnuplot) {
  // gnuplot draws the plot into an SVG file: its titles and labels come from the command file.
  setenv("PELMO_PLOT_TERMINAL", "svg fitplot.svg", 1);
  const testing::ProcessRun fit =
      run({}, "0\nlysozyme.pdb\n\n\n\n\nN\nY\nlysozyme_saxs.dat\nN\n1\n\nY\nN\n");
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  ASSERT_EQ(fit.exit_status, 0) << fit.output;
  const std::string svg = file_contents("fitplot.svg");
  for (const char* text : {"Dro: 0.013  Ra: 1.760  RGE:  14.65  RGT: 14.77  Vol:  17327.  Chi:  1.268",
                           "PDB  file: lysozyme.pdb", "lg I", "s=4pi*sin(th)/lambda"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  // The plot's temporary files are gone.
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind("plgnu", 0), std::string::npos);
  }
}

TEST_F(AtomscatRun, EnvelopeOptionAndFurtherParameterSets) {
  // Option 1: only the log and the shape coefficients.
  ASSERT_EQ(run({}, "1\nlysozyme.pdb\n\n\n").exit_status, 0);
  EXPECT_TRUE(fs::exists("lysozyme00.flm"));
  for (const char* ext : {".sav", ".int", ".alm", ".fit"}) {
    EXPECT_FALSE(fs::exists(std::string("lysozyme00") + ext)) << ext;
  }
  EXPECT_NE(file_contents("lysozyme00.log").find(" -- ATOMSCAT terminated at "), std::string::npos);
  // A fit, then own values (0.02, 1.7, 17000), then a new search in narrower limits.
  const std::string answers =
      "0\nlysozyme.pdb\n\n\n\n\nN\nY\nlysozyme_saxs.dat\nN\n1\n\n"
      "N\nY\nN\n0.02\n1.7\n17000\n"
      "N\nY\nY\n1.5\n1.7\n0.3\n0.0\n0.05\n16500\n18000\nN\n"
      "N\nN\n";
  ASSERT_EQ(run({}, answers).exit_status, 0);
  const std::string log = file_contents("lysozyme01.log");
  EXPECT_NE(log.find("|0.013 1.760  17327. 1.268"), std::string::npos) << log;
  EXPECT_NE(log.find("|0.020 1.700  17000."), std::string::npos);
  EXPECT_NE(log.find(" 0.000 0.050   1.50 1.70  16500.  18000. 0.300|"), std::string::npos);
}

TEST_F(AtomscatRun, DialogueAsksAgainForAnUnreadableDataFile) {
  const testing::ProcessRun fit = run(
      {}, "0\nlysozyme.pdb\n\n\n\n\nN\nY\nmissing.dat\nN\nlysozyme_saxs.dat\n1\n\nN\nN\n");
  ASSERT_EQ(fit.exit_status, 0) << fit.output;
  EXPECT_TRUE(fs::exists("lysozyme00.fit"));
  EXPECT_NE(file_contents("lysozyme00.log").find("|0.013 1.760  17327. 1.268"), std::string::npos);
}

TEST_F(AtomscatRun, DialogueTranscripts) {
  fs::copy_file("lysozyme.pdb", "pdblyso.pdb");
  // A prediction with grid order 25 (set to 18), then a fit with the plot declined.
  const testing::ProcessRun prediction =
      run({}, "0\npdblyso.pdb\n\n25\n\n\n\nN\n\n\n\n\n");
  ASSERT_EQ(prediction.exit_status, 0) << prediction.output;
  const testing::ProcessRun fit =
      run({}, "0\npdblyso.pdb\n\n\n\n\nN\nY\nlysozyme_saxs.dat\nN\n1\n\nN\nN\n");
  ASSERT_EQ(fit.exit_status, 0) << fit.output;
  expect_golden(masked(prediction.output), "prediction_screen.txt");
  expect_golden(masked(file_contents("lyso00.log")), "prediction_log.txt");
  expect_golden(masked(fit.output), "fit_screen.txt");
  expect_golden(masked(file_contents("lyso01.log")), "fit_log.txt");
  EXPECT_NE(prediction.output.find(" Warning: IORD increased to   18"), std::string::npos);
  EXPECT_TRUE(fs::exists("lyso01.fit"));
  EXPECT_TRUE(fs::exists("lyso01.sav"));  // the dialogue keeps every file
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

TEST_F(AtomscatRun, ModelscatGivesTheBatchPrediction) {
  const testing::ProcessRun p = run({"lysozyme.pdb", "/kp", "Y", "/fb", "17", "/sm", "0.6", "/ns", "61", "/lm", "60"});
  ASSERT_EQ(p.exit_status, 0) << p.output;
  int n = 300, lmax = 60;
  double rg = 0, dmax = 0;
  std::vector<double> s, intensity;
  std::string console;
  {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    n = 61;
    modelscat("lysozyme.pdb", 0.6, rg, dmax, s, intensity, n, lmax);
  }
  EXPECT_EQ(lmax, 50);
  const std::vector<double> totals = int_file_totals("lysozyme00.int");
  ASSERT_EQ(totals.size(), 61u);
  for (int k = 0; k < 61; ++k) {
    EXPECT_NEAR(intensity[k] / totals[k], 1.0, 5e-6) << "s = " << s[k];  // six printed digits
  }
  int capped = 300, order = 5;
  {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    modelscat("lysozyme.pdb", 0.3, rg, dmax, s, intensity, capped, order);
  }
  EXPECT_EQ(capped, 256);
}

}  // namespace
}  // namespace pelmo
