// neutscat as a program, on lysozyme: prediction, the save file with its contrast record and
// its restoring, the fit of the program's own curve made with parameters of the trial grid,
// the files a run keeps and deletes, the summary, the keys and their stops, the dialogue in
// its order with the fit plot, and a smoke run on the conalbumin SANS curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/amplitude_files.hpp"
#include "sasdata/atom_model_data.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "program_run_directory.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "sys/format.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/neutscat";

using testing::file_lines;
using testing::file_contents;

// The numbers of a row of a curve file.
std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// A value with all its digits, for a dialogue answer that must read back exactly.
std::string exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A fresh working directory with the lysozyme model, entered for the test.
class NeutscatRun : public testing::ProgramRunDirectory {
 protected:
  NeutscatRun() : ProgramRunDirectory(program) {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    copy_example("lysozyme.pdb");
  }
};

TEST_F(NeutscatRun, PredictionSaveFileAndRestore) {
  const testing::ProcessRun p = run({"lysozyme.pdb", "/kp", "Y", "/D2O", "0.5"});
  ASSERT_EQ(p.exit_status, 0) << p.output;
  for (const char* ext : {".log", ".sav", ".flm", ".int", ".alm"}) {
    EXPECT_TRUE(fs::exists(std::string("lysozyme00") + ext)) << ext;
  }
  EXPECT_FALSE(fs::exists("neutscat_inp.lst"));
  // Without a fit the radii follow the prediction parameters directly, without the heading of
  // a fit's radii.
  const std::string log = file_contents("lysozyme00.log");
  EXPECT_NE(log.find(" : 17.40\n Radius of gyration from atomic structure\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Radii of gyration"), std::string::npos);
  // Five values a row; the amplitude file's intensity is the total column, no scale applied.
  const std::vector<std::string> rows = file_lines("lysozyme00.int");
  ASSERT_EQ(rows.size(), 52u);
  EXPECT_EQ(rows[0].rfind(" Dif/Atom/Shape/Bord lysozyme.pdb Dro: 0.2921 Ra: 1.6074 Rg: 0.00", 0),
            0u)
      << rows[0];
  cfact();
  AmplitudeSet a(50, 256);
  std::vector<double> s(256);
  std::string title;
  int order = 0, n = 0, status = 0;
  loalms("READ", 21, "lysozyme00.alm", title, order, n, s, a, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(n, 51);
  std::vector<double> intensity(n);
  intsum(a, 0, order, n, intensity);
  for (int k = 0; k < n; ++k) {
    const std::vector<double> row = numbers_of(rows[k + 1]);
    ASSERT_EQ(row.size(), 5u) << rows[k + 1];
    // The terms: total = atoms + excluded volume + border + cross terms, all positive here.
    EXPECT_NEAR(intensity[k] / row[1], 1.0, 1e-5) << "s = " << row[0];
  }
  // The save file keeps x = 0.5 and f = 0.1: a /D2O key does not change the restored model.
  const testing::ProcessRun r = run({"lysozyme00.sav", "/kp", "Y", "/D2O", "1.0"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find(" D2O fraction ........................................... : 0.5000"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" Nonexchanged NH peptide ................................ : 0.1000"),
            std::string::npos);
  // Option 2 takes its stem from the PDB name kept in the save file.
  EXPECT_EQ(file_contents("lysozyme01.int"), file_contents("lysozyme00.int"));
  EXPECT_EQ(file_contents("lysozyme01.alm"), file_contents("lysozyme00.alm"));
  EXPECT_NE(file_contents("lysozyme01.log").find(" D2O fraction ...."), std::string::npos);
  // A save file of four records (atomscat's) is refused, reported and skipped: status 1.
  ModelData m;
  ASSERT_TRUE(read_model_save_file(21, "lysozyme00.sav", m));
  ASSERT_TRUE(write_model_save_file(21, "xray.sav", m));
  const testing::ProcessRun x = run({"xray.sav"});
  EXPECT_EQ(x.exit_status, 1);
  EXPECT_NE(x.output.find(" Error opening or reading file xray.sav"), std::string::npos);
  const std::string summary = file_contents("neutscat_summary.txt");
  EXPECT_NE(summary.find(" Created by NEUTSCAT v. 27 on "), std::string::npos);
  EXPECT_NE(summary.find(" PDB file: lysozyme.p  Theoretical Rg:"), std::string::npos) << summary;
  EXPECT_NE(summary.find(" Error opening or reading file xray.sav"), std::string::npos);
}

// The model curve in D2O made by the program with parameters of the trial grid (δρ step 9 of
// 31, r0 step 13 of 21, V_ex step 20 of 31), fitted back from the model's save file.
TEST_F(NeutscatRun, FitReturnsTheTrialGridParameters) {
  ASSERT_EQ(run({"lysozyme.pdb", "/kp", "Y", "/ns", "201"}).exit_status, 0);
  cfact();
  ModelData m;
  NeutronSaveRecord record;
  ASSERT_TRUE(read_model_save_file(21, "lysozyme00.sav", m, &record));
  const double vd = 4.442882938158366 * m.c.lm(0, 0, 1).real();
  const double v_low = static_cast<double>(0.925f) * vd, v_high = static_cast<double>(1.075f) * vd;
  const double volume = v_low + 20 * ((v_high - v_low) / 31);
  const double radius = 1.4 + 13 * ((1.8 - 1.4) / 21);
  const double contrast = 9 * ((0.21 * 6.404) / 31);
  // (A save file that cannot be read is asked again.)
  const testing::ProcessRun made = run(
      {}, "2\nnothere.sav\nlysozyme00.sav\n\nN\n" + exact(contrast) + "\n" + exact(radius) +
              "\n" + exact(volume) + "\n");
  ASSERT_EQ(made.exit_status, 0) << made.output;
  EXPECT_NE(made.output.find(" Error opening or reading file nothere.sav"), std::string::npos);
  // The curve to 0.45 Å⁻¹ (inside the model grid, so that the resolution grid needs no cut),
  // from s = 0, with 1 % errors.
  {
    std::ofstream out("truth.dat");
    out << "lysozyme in D2O, made by neutscat\n";
    const std::vector<std::string> rows = file_lines("lysozyme01.int");
    for (std::size_t j = 1; j < rows.size(); ++j) {
      const std::vector<double> row = numbers_of(rows[j]);
      if (row[0] <= 0.45) out << row[0] << ' ' << row[1] << ' ' << 0.01 * row[1] << '\n';
    }
  }
  const testing::ProcessRun f = run({"lysozyme00.sav", "truth.dat"});
  ASSERT_EQ(f.exit_status, 0) << f.output;
  const std::string log = file_contents("lysozyme02.log");
  const std::string expected = format_text("('|',F6.3,F6.3,F8.0)", {contrast, radius, volume});
  EXPECT_NE(log.find(" 0.000 1.345  1.40 1.80  16108.  18720. 0.450" + expected), std::string::npos)
      << log;
  EXPECT_NE(log.find(" ------  Experimental curve and fitting ----------- "), std::string::npos);
  EXPECT_NE(log.find("  -- RelBCK limits:-0.500 0.500; BCK0 (rel/abs) :  0.000 /"),
            std::string::npos);
  // The fit file: the title, then one row per point from s = 0 (fitted at 1e-8), no
  // extension rows; the fitted curve is the data to well within the 1 % errors.
  const std::vector<std::string> fit = file_lines("lysozyme02.fit");
  ASSERT_EQ(fit.size(), 182u);
  EXPECT_EQ(fit[0].rfind("lysozyme  Dro: 0.390 Bck:0.00  RgE:", 0), 0u) << fit[0];
  EXPECT_NE(fit[0].back(), ' ');  // written without trailing blanks
  EXPECT_EQ(fit[1].substr(0, 14), "  0.000000E+00");
  for (std::size_t i = 1; i < fit.size(); ++i) {
    const std::vector<double> row = numbers_of(fit[i]);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[2] / row[1], 1.0, 2e-3) << fit[i];
  }
  // Fitting mode keeps the log and the fit only.
  for (const char* ext : {".int", ".alm"}) EXPECT_FALSE(fs::exists(std::string("lysozyme02") + ext));
  // A narrow resolution (small apertures, long camera, little spread) scales the smeared terms
  // by their weight sums, which the free scale takes up: the same parameters come back.
  std::ofstream("narrow.res") << "0.01\n0.005\n20000\n20000\n6\n0.001\n0.001\n0\n";
  const testing::ProcessRun r = run({"lysozyme00.sav", "truth.dat", "/res", "narrow.res"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(r.output.find("Error opening resolution file"), std::string::npos) << r.output;
  EXPECT_NE(file_contents("lysozyme03.log").find(expected), std::string::npos);
}

TEST_F(NeutscatRun, UsageKeysAndStops) {
  const testing::ProcessRun help = run({"/help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.output.substr(0, help.output.find('\n')).size(), 54u);  // padded lines
  for (const char* line : {" /D2O  D2O fraction (default 1.0)", " neutscat2 *.sav exp.dat /un 2",
                           " \"/Models\" with the names beginning with \"tr\""}) {
    EXPECT_NE(help.output.find(line), std::string::npos) << line;
  }
  // A first .sav word selects option 2 without an extension check: the PDB file then fails as
  // a save file.
  ASSERT_EQ(run({"lysozyme.pdb", "/kp", "Y", "/sm", "0.2", "/ns", "11"}).exit_status, 0);
  const testing::ProcessRun mixed = run({"lysozyme00.sav", "lysozyme.pdb"});
  EXPECT_EQ(mixed.exit_status, 1);
  EXPECT_NE(mixed.output.find(" Error opening or reading file lysozyme.pdb"), std::string::npos);
  // Key forms: /lm=20 and /lmax 20 are /lm; /per 1 deuterates every chain.
  ASSERT_EQ(run({"lysozyme.pdb", "/lmax", "20", "/per=1", "/sm", "0.2", "/ns", "11"}).exit_status,
            0);
  const std::string log = file_contents("lysozyme02.log");
  EXPECT_NE(log.find(" Maximum order of harmonics ............................. : 20"),
            std::string::npos);
  EXPECT_NE(log.find(" Perdeuteration, chain [A] (0<y<1) ...................... : 1.000"),
            std::string::npos)
      << log;
  std::ofstream("exp.dat") << "x\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"lysozyme.pdb", "/xx", "1"}, " Keyword #   1:  [/XX]  =  [1]"},
      {{"lysozyme.pdb", "/dns", "0.3"}, " Error: unknown keyword: "},
      {{"lysozyme.pdb", "/D2O", "1.5"}, "Error: Illegal keyword value: 1.5"},
      {{"lysozyme.pdb", "/per", "x"}, " Error: Illegal keyword value: "},
      {{"exp.dat", "lysozyme.pdb"}, " Error -- Wrong extension: DAT"},
      {{"lysozyme.pdb", "nothere.DAT"}, " Error -- File does not exist nothere.DAT"},
      {{"lysozyme.pdb", "/dat", "nothere.dat"}, " Error -- Cannot read the data file nothere.dat"},
      {{"all", "lysozyme.pdb"}, " Error -- Unexpected words encountered "},
      {{"a\"b"}, " Errors in comand line are encountered: \na\"b"},
  };
  for (const Case& c : cases) {
    const testing::ProcessRun p = run(c.arguments);
    EXPECT_EQ(p.exit_status, 1) << c.message;
    EXPECT_NE(p.output.find(c.message), std::string::npos) << c.message << "\n" << p.output;
  }
}

// A refused key goes to the summary file once: the message line, then the key line.
TEST_F(NeutscatRun, RefusedKeyInTheSummaryOnce) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  for (const Case& c : {Case{{"lysozyme.pdb", "/xx", "1"},
                             " Error: unknown keyword: \n Keyword #   1:  [/XX]  =  [1]\n"},
                        Case{{"lysozyme.pdb", "/lm", "abc"},
                             " Error: Illegal keyword value: \n Keyword #   1:  [/LM]  =  [abc]\n"}}) {
    fs::remove("neutscat_summary.txt");
    EXPECT_EQ(run(c.arguments).exit_status, 1);
    const std::string summary = file_contents("neutscat_summary.txt");
    ASSERT_GE(summary.size(), c.tail.size()) << summary;
    EXPECT_EQ(summary.substr(summary.size() - c.tail.size()), c.tail) << summary;
    EXPECT_EQ(summary.find(c.tail.substr(0, 20)), summary.rfind(c.tail.substr(0, 20))) << summary;
  }
}

TEST_F(NeutscatRun, DeletionsAndMaximumSPerModel) {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat", "sans.dat");
  fs::copy_file("lysozyme.pdb", "second.pdb");
  // Prediction: the save and coefficient files go.
  ASSERT_EQ(run({"lysozyme.pdb", "/sm", "0.3", "/ns", "31"}).exit_status, 0);
  for (const char* ext : {".log", ".int", ".alm"}) EXPECT_TRUE(fs::exists(std::string("lysozyme00") + ext));
  for (const char* ext : {".sav", ".flm"}) EXPECT_FALSE(fs::exists(std::string("lysozyme00") + ext));
  // Two fitted models with /sm 0.45 and data to 0.4 Å⁻¹: each starts from 0.45 again.
  const testing::ProcessRun f = run({"lysozyme.pdb", "second.pdb", "sans.dat", "/sm", "0.45",
                                     "/ns", "46"});
  ASSERT_EQ(f.exit_status, 0) << f.output;
  for (const char* base : {"lysozyme01", "second00"}) {
    EXPECT_TRUE(fs::exists(std::string(base) + ".fit")) << base;
    for (const char* ext : {".sav", ".flm", ".int", ".alm"}) {
      EXPECT_FALSE(fs::exists(std::string(base) + ext)) << base << ext;
    }
    EXPECT_NE(file_contents(std::string(base) + ".log")
                  .find(" Maximum scattering angle ............................... : 0.4500"),
              std::string::npos)
        << base;
  }
  // Data beyond the model grid: the range warnings, on the screen "to small", in the log "too
  // small", and a fit of the points below the reduced grid end.
  const testing::ProcessRun cut = run({"lysozyme.pdb", "sans.dat", "/sm", "0.3", "/ns", "31"});
  ASSERT_EQ(cut.exit_status, 0) << cut.output;
  EXPECT_NE(cut.output.find(" Warning: current Smax is to small to obtain"), std::string::npos);
  const std::string log = file_contents("lysozyme02.log");
  EXPECT_NE(log.find(" Warning: current Smax is too small to obtain"), std::string::npos);
  EXPECT_NE(log.find(" Number of experimental points taken"), std::string::npos);
  const std::string summary = file_contents("neutscat_summary.txt");
  EXPECT_NE(summary.find(" PDB file: second.pdb  Theoretical Rg:"), std::string::npos) << summary;
  EXPECT_NE(summary.find("     Chi:"), std::string::npos);
}

// The questions of a dialogue in order.
void expect_in_order(const std::string& text, const std::vector<std::string>& items) {
  std::size_t at = 0;
  for (const std::string& item : items) {
    const std::size_t found = text.find(item, at);
    ASSERT_NE(found, std::string::npos) << item << "\n" << text.substr(at);
    at = found + item.size();
  }
}

TEST_F(NeutscatRun, DialogueWithFitPlotOwnValuesAndNewLimits) {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat", "sans.dat");
  setenv("PELMO_PLOT_TERMINAL", "svg fitplot.svg", 1);
  // Option 0, L 15, order 17, smax 0.45, 46 points, chain A 0.5 (no hydrogen question), D2O 1.5
  // (asked again) then 0.9, f, ρs, a fit: plot; own values; new limits; end.
  const std::string answers =
      "0\nlysozyme.pdb\n\n\n0.45\n46\n0.5\n1.5\n0.9\n\n\nY\nsans.dat\n1\n\n"
      "Y\nY\nN\n0.2\n1.6\n-0.1\n17000\n"
      "N\nY\nY\n1.5\n1.7\n0.3\n0.0\n0.5\n16000\n18000\n-0.2\n0.2\n"
      "N\nN\n";
  const testing::ProcessRun d = run({}, answers);
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  ASSERT_EQ(d.exit_status, 0) << d.output;
  expect_in_order(d.output, {"Enter your option", "Brookhaven file name",
                             " Maximum order of  harmonics ", " Order of Fibonacci grid ",
                             "Maximum s value ", " Number of points ",
                             " Enter perdeuteration for individual chains ",
                             "Perdeuteration, chain [A] (0<y<1)",
                             "D2O fraction in solvent (0<y<1)", "D2O fraction in solvent (0<y<1)",
                             "Fraction of nonexchanged NH peptide", "Solvent density [10**10 cm**-2]",
                             " Fit the experimental curve", "File name (experimental data)",
                             " Resolution file, CR for none ",
                             "Plot the fit to experimental data", "Another set of parameters",
                             "Minimize again with new limits", "Relative background to subtract",
                             "Excluded Volume ", "Average atomic radius is",
                             "Experimental Smax is", "Van der Waals volume is",
                             "Averaged tail intensity is", "Maximum relative background "});
  EXPECT_EQ(d.output.find("Account for explicit hydrogens?"), std::string::npos);
  const std::string log = file_contents("lysozyme00.log");
  EXPECT_NE(log.find(" D2O fraction in solvent ................................ : 0.9000"),
            std::string::npos)
      << log;
  // ρs = 0.1·(−0.562) + 0.9·6.404; the own values, then the narrower search.
  EXPECT_NE(log.find(" Solvent density :  5.707"), std::string::npos);
  EXPECT_NE(log.find("| 0.200 1.600  17000."), std::string::npos);
  EXPECT_NE(log.find(" 0.000 0.500  1.50 1.70  16000.  18000. 0.300|"), std::string::npos);
  EXPECT_NE(log.find("  -- RelBCK limits:-0.500 0.500; BCK0 (rel/abs) : -0.100"),
            std::string::npos);
  EXPECT_NE(log.find("  -- RelBCK limits:-0.200 0.200; BCK0 (rel/abs) :"), std::string::npos);
  const std::string svg = file_contents("fitplot.svg");
  for (const char* text : {"lysozyme  Dro: ", "lg I", "s=4pi*sin(th)/lambda"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind("plgnu", 0), std::string::npos);
  }
}

TEST_F(NeutscatRun, EnvelopeOptionAndUnwritableFiles) {
  // Option 1: the log and the shape coefficients only.
  ASSERT_EQ(run({}, "1\nlysozyme.pdb\n\n\n").exit_status, 0);
  EXPECT_TRUE(fs::exists("lysozyme00.flm"));
  for (const char* ext : {".sav", ".int", ".alm", ".fit"}) {
    EXPECT_FALSE(fs::exists(std::string("lysozyme00") + ext)) << ext;
  }
  EXPECT_NE(file_contents("lysozyme00.log").find(" -- NEUTSCAT terminated at "), std::string::npos);
  // An output file that cannot be written is reported; the run goes on and ends with status 1.
  fs::create_directories("lysozyme01.alm");
  const testing::ProcessRun p = run({"lysozyme.pdb", "/kp", "Y", "/sm", "0.2", "/ns", "11"});
  EXPECT_EQ(p.exit_status, 1);
  EXPECT_NE(p.output.find(" Warning: error saving data to the file lysozyme01.alm"),
            std::string::npos)
      << p.output;
  EXPECT_TRUE(fs::exists("lysozyme01.int"));
  EXPECT_NE(file_contents("lysozyme01.log").find(" terminated at "), std::string::npos);
}

TEST_F(NeutscatRun, ConalbuminSmokeRun) {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat",
                "conalbumin_sans.dat");
  const testing::ProcessRun p = run({"lysozyme.pdb", "conalbumin_sans.dat", "/kp", "Y"});
  ASSERT_EQ(p.exit_status, 0) << p.output;
  const std::vector<std::string> fit = file_lines("lysozyme00.fit");
  ASSERT_EQ(fit.size(), 396u);  // the title and the 395 points
  for (std::size_t i = 1; i < fit.size(); ++i) {
    const std::vector<double> row = numbers_of(fit[i]);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_TRUE(std::isfinite(row[2]) && row[2] > 0) << fit[i];
  }
  EXPECT_NE(file_contents("lysozyme00.log").find(" Guinier fits using the first"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
