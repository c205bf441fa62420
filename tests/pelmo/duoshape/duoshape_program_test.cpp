// duoshape end to end from answer files: synthetic curves of a (30, 20, 15) Å ellipsoid and of
// two copies 36 Å apart along Z, computed by direct quadrature, recovered as envelope volume,
// Rg and distance; the report's layout and its absent-curve lines; the result file read back;
// the ellipsoid stage's stop; the program's exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "duoshape.hpp"
#include "envelope_geometry.hpp"
#include "sasdata/amplitude_files.hpp"
#include "sasdata/multipole_tables.hpp"
#include "shape_coefficients.hpp"
#include "subprocess.hpp"
#include "synthetic_curves.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::duoshape {
namespace {

namespace fs = std::filesystem;

LocalClock fixed_clock() { return LocalClock{2026, 12, 17, 14, 5, 9, 0}; }

struct Transcript {
  std::string out, err;
  bool failed = false;
};

// Runs the program in this process on the answer lines.
Transcript run_with_answers(const std::vector<std::string>& answers) {
  std::string text;
  for (const std::string& a : answers) text += a + "\n";
  std::istringstream in(text);
  std::ostringstream out, err;
  Transcript run;
  {
    ConsoleRedirect redirect(in, out, err);
    try {
      Options options;
      options.clock = fixed_clock;
      run_duoshape(options);
    } catch (const Failure&) {
      run.failed = true;
    } catch (const InputEnded&) {
    }
  }
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value after the 52 label columns of the report line that starts with the label.
double report_value(const std::string& report, const std::string& label) {
  for (const std::string& line : lines_of(report))
    if (line.size() > 52 && line.compare(1, label.size(), label) == 0)
      return std::stod(line.substr(52));
  ADD_FAILURE() << "no line " << label;
  return 0.0;
}

// Compares a report with its expected text: the same lines, every text word starting and every
// number ending at the same column;
// words that are numbers agree within 1 % (the fit's last digits follow the optimiser's
// path), "#" in the expected text stands for any number.
void expect_same_report(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> a = lines_of(actual), e = lines_of(expected);
  ASSERT_EQ(a.size(), e.size());
  auto words = [](const std::string& line) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (std::size_t k = 0; k < line.size();) {
      if (line[k] == ' ') {
        ++k;
        continue;
      }
      const std::size_t end = std::min(line.find(' ', k), line.size());
      out.push_back({k, line.substr(k, end - k)});
      k = end;
    }
    return out;
  };
  auto number = [](const std::string& w, double& v) {
    char* end = nullptr;
    v = std::strtod(w.c_str(), &end);
    return end != w.c_str() && *end == '\0';
  };
  for (std::size_t i = 0; i < e.size(); ++i) {
    const auto wa = words(a[i]), we = words(e[i]);
    ASSERT_EQ(wa.size(), we.size()) << "line " << i + 1 << ": " << a[i];
    for (std::size_t k = 0; k < we.size(); ++k) {
      double va = 0, ve = 0;
      const std::size_t end_a = wa[k].first + wa[k].second.size();
      const std::size_t end_e = we[k].first + we[k].second.size();
      if (we[k].second == "#") {
        EXPECT_TRUE(number(wa[k].second, va)) << a[i];
        EXPECT_EQ(end_a, end_e) << "line " << i + 1 << ": " << a[i];
        continue;
      }
      if (number(we[k].second, ve)) {
        EXPECT_EQ(end_a, end_e) << "line " << i + 1 << ": " << a[i];
        ASSERT_TRUE(number(wa[k].second, va)) << a[i];
        EXPECT_NEAR(va, ve, 1e-2 * std::abs(ve) + 1e-9) << "line " << i + 1 << ": " << a[i];
      } else {
        EXPECT_EQ(wa[k].first, we[k].first) << "line " << i + 1 << ": " << a[i];
        EXPECT_EQ(wa[k].second, we[k].second) << "line " << i + 1;
      }
    }
  }
}

class DuoshapeProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder per process: ctest runs the cases of this suite side by side.
    dir_ = fs::current_path() / ("duoshape_runs_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    testdata::write_curve((dir_ / "mono.dat").string(), 30, 20, 15, -1.0, 7);
    testdata::write_curve((dir_ / "dimer.dat").string(), 30, 20, 15, 36.0, 11);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::string path(const std::string& name) { return (dir_ / name).string(); }
  static fs::path dir_;
};
fs::path DuoshapeProgramTest::dir_;

// The User-mode answers for a run with the given curves (an empty name: none).
std::vector<std::string> user_answers(const std::string& mono, const std::string& dimer,
                                      const std::string& output) {
  std::vector<std::string> a = {""};
  if (!mono.empty()) a.insert(a.end(), {mono, ""});
  else a.push_back("");
  if (!dimer.empty()) a.insert(a.end(), {dimer, ""});
  a.push_back("");  // no (further) dimer file
  if (!dimer.empty()) a.pop_back();
  a.push_back(output);
  if (!mono.empty()) a.push_back("");      // Smax of the monomer
  if (!dimer.empty()) a.push_back("");     // Smax of the dimer
  a.insert(a.end(), {"", "Pmmm", "", ""});  // start shape, symmetry, order, anisometry
  if (!dimer.empty()) a.insert(a.end(), {"34", "", "", ""});  // distance, adjust, fraction, adjust
  a.insert(a.end(), {"30", "17.46"});      // molecular weight (kDa) and Rg
  return a;
}

TEST_F(DuoshapeProgramTest, MonomerAndDimerRecoverTheEllipsoid) {
  const Transcript run = run_with_answers(user_answers(path("mono.dat"), path("dimer.dat"), path("both.flm")));
  ASSERT_FALSE(run.failed) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(" Welcome to DUOSHAPE v2.04e  26/05/01 18:52 \n"), std::string::npos);
  EXPECT_NE(run.out.find(" > Half-axes of the best ellipsoid:"), std::string::npos);
  const std::string report = read_file(path("both.flm"));
  // The envelope of the graded body: the layer halves its outer 3 Å, so its volume is
  // compared, the sharp boundary lying about half a layer outside the particle.
  const double rg = report_value(report, "Rg ----------------------------------------------- ");
  const double d = report_value(report, "Distance between monomer centers ----------------- ");
  const double chi_m = report_value(report, "MONOMER Chi-square ------------------------------- ");
  const double chi_d = report_value(report, "DIMER   Chi-square ------------------------------- ");
  std::cout << "[ figures  ] both curves: Rg " << rg << " d " << d << " chi " << chi_m << " / "
            << chi_d << "\n";
  EXPECT_NEAR(rg, 17.46, 0.07 * 17.46);
  EXPECT_NEAR(d, 36.0, 3.6);
  // The monomer's best ellipsoid: its full axes within 2 % of (60, 40, 30), in any order.
  std::vector<double> axes;
  const std::vector<std::string> report_rows = lines_of(report);
  for (std::size_t i = 0; i + 2 < report_rows.size(); ++i)
    if (report_rows[i].find("Main axes of the best ellipsoid found (MONOMER) -- ") == 1)
      for (int k = 0; k < 3; ++k) axes.push_back(std::stod(report_rows[i + k].substr(52)));
  ASSERT_EQ(axes.size(), 3u);
  std::sort(axes.begin(), axes.end());
  EXPECT_NEAR(axes[0], 30.0, 0.6);
  EXPECT_NEAR(axes[1], 40.0, 0.8);
  EXPECT_NEAR(axes[2], 60.0, 1.2);
  EXPECT_LT(chi_m, 2.0);
  EXPECT_LT(chi_d, 2.0);
  // The result file reads back: the coefficients first, the report after them.
  cfact(MaxOrder::order20);
  ShapeCoefficients back;
  std::string name = path("both.flm");
  loflms("READ", 20, name, back);
  EXPECT_EQ(back.order, 4);
  EXPECT_EQ(back.count, 6);
  EXPECT_EQ(back.title.substr(0, 26), "  17-Dec-2026 I(s): " + path("mono.dat").substr(0, 6));
  // The envelope's own volume: the sharp body, and the graded body of the 3 Å layer whose
  // density falls linearly to 0 at the boundary (the body the curves see).
  PowerCoefficients fp(back.series_count);
  fp.set_shape(back);
  ThreeJTable table;
  pelmo::testing::console_text_of([&] {
    wigrid(table, back.order, 9, back.active);
    powflm(fp, back.order, 9, back.active, table);
  });
  const EnvelopeParameters body = envpar(fp, back.r0, 3.0 / back.r0);
  std::cout << "[ figures  ] both curves: volume " << body.sharp.volume << " sharp, "
            << body.layer.volume << " graded\n";
  EXPECT_NEAR(body.layer.volume, 37700.0, 0.15 * 37700.0);
  EXPECT_NEAR(report_value(report, "Envelope volume obtained (ADJUSTED) -------------- "),
              body.sharp.volume, 1e-3 * body.sharp.volume);
  const std::vector<std::string> lines = lines_of(report);
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "DUOSHAPE v2.04e  26/05/01 18:52 , time: 14:05:09");
  EXPECT_EQ(lines.back(), " ====================End=of=file===================");
  // The whole report against its expected layout (the folder's name made neutral).
  std::string neutral = report.substr(report.find('\n') + 1);
  for (std::size_t at; (at = neutral.find(dir_.string())) != std::string::npos;)
    neutral.replace(at, dir_.string().size(), "<dir>");
  expect_same_report(neutral, read_file(fs::path(PELMO_TEST_DATA_DIR) / "both_report.txt"));
  // The fit files hold every raw point and the rows down to s = 0.
  const std::vector<std::string> fim = lines_of(read_file(path("both.fim")));
  EXPECT_EQ(fim[0], " MONOMER I(s)exp and I(s)calc for " + path("both.flm") + " 17-Dec-2026");
  EXPECT_EQ(fim.size(), 1u + 1u + 100u);  // s(1)/(s(2) − s(1)) = 1 extrapolated row
  EXPECT_EQ(lines_of(read_file(path("both.em1")))[0], " IsExpM; IsEllM");
  EXPECT_EQ(lines_of(read_file(path("both.ed1")))[0], " IsExpD; IsEllD");
}

TEST_F(DuoshapeProgramTest, OneCurveRuns) {
  struct Case {
    const char* name;
    bool mono, dimer;
    const char* absent;  // a word no report line may hold
  };
  const Case cases[] = {{"mono_only", true, false, "DIMER"}, {"dimer_only", false, true, "MONOMER"}};
  for (const Case& k : cases) {
    const std::string out = path(std::string(k.name) + ".flm");
    const Transcript run = run_with_answers(
        user_answers(k.mono ? path("mono.dat") : "", k.dimer ? path("dimer.dat") : "", out));
    ASSERT_FALSE(run.failed) << k.name << run.err;
    EXPECT_EQ(run.out.find(k.mono ? "DIMER CASE" : "MONOMER CASE"), std::string::npos) << k.name;
    const std::string report = read_file(out);
    for (const std::string& line : lines_of(report))
      if (line.size() > 52) {
        EXPECT_EQ(line.find(k.absent), std::string::npos) << line;
      }
    EXPECT_NE(report.find(" Monomer fraction in dimer sample (CONSTANT) ------   0.000    "),
              std::string::npos);
    const double rg = report_value(report, "Rg ----------------------------------------------- ");
    const double v = report_value(report, "Envelope volume obtained (ADJUSTED) -------------- ");
    std::cout << "[ figures  ] " << k.name << ": Rg " << rg << " V " << v;
    if (k.dimer)
      std::cout << " d " << report_value(report, "Distance between monomer centers ----------------- ");
    std::cout << "\n";
    EXPECT_NEAR(rg, 17.46, 0.15 * 17.46) << k.name;
  }
}

TEST_F(DuoshapeProgramTest, StartFileWithAChangedSymmetry) {
  // A Pmmm start file of order 4 grown to P222: the file's coefficients keep their values, the
  // new (3, 2) enters at (0.001, 0.001) with only its imaginary part free.
  cfact(MaxOrder::order20);
  ShapeCoefficients start = genflm("Pmmm", 37700.0, 4, "  17-Dec-2026   14:05:09");
  start.f[indxlm(2, 0) - 1] = Complex(-0.45, 0.0);
  std::string start_name = path("start.flm");
  loflms("WRITE", 20, start_name, start);
  const Transcript run = run_with_answers({"", path("mono.dat"), "", path("dimer.dat"), "",
                                           path("restart.flm"), "", "", start_name, "Y", "P222",
                                           "34", "", "", "", "30", "17.46"});
  ASSERT_FALSE(run.failed) << run.err;
  ShapeCoefficients back;
  std::string name = path("restart.flm");
  loflms("READ", 20, name, back);
  EXPECT_EQ(back.count, 7);
  EXPECT_EQ(back.active[indxlm(3, 2) - 1], 1);
  EXPECT_EQ(back.switches[3], (std::array<int, 2>{0, 1}));
  EXPECT_EQ(back.f[indxlm(3, 2) - 1].real(), 0.001);  // the fixed part keeps its seed
  const std::string report = read_file(path("restart.flm"));
  EXPECT_NE(report.find(" Starting monomer shape --------------------------- " +
                        start_name.substr(0, 40) + "\n"),
            std::string::npos);
  EXPECT_NEAR(report_value(report, "Distance between monomer centers ----------------- "), 36.0, 3.6);
}

TEST_F(DuoshapeProgramTest, FitFileOfAPartlyFittedLongCurve) {
  // 300 raw points of which the first 200 are fitted: the fit file still has every raw point,
  // the calculated curve coming from 256 equidistant points.
  {
    std::ofstream out(path("long.dat"));
    out << "long ellipsoid curve\n";
    out.precision(12);
    for (int k = 1; k <= 300; ++k) {
      const double s = 0.001 * k;
      const double i = testdata::ellipsoid_intensity(30, 20, 15, s, -1.0);
      out << s << " " << i << " " << 0.01 * i << "\n";
    }
  }
  const Transcript run = run_with_answers({"", path("long.dat"), "", "", path("long.flm"), "0.2",
                                           "", "Pmmm", "", "", "30", "17.46"});
  ASSERT_FALSE(run.failed) << run.err;
  const std::vector<std::string> fim = lines_of(read_file(path("long.fim")));
  ASSERT_EQ(fim.size(), 1u + 1u + 300u);
  double previous = 1e300;
  for (std::size_t k = 2; k < fim.size(); ++k) {
    std::istringstream row(fim[k]);
    double s = 0, i = 0, c = 0;
    row >> s >> i >> c;
    EXPECT_NEAR(s, 0.001 * (k - 1), 1e-9);
    EXPECT_GT(c, 0.0);
    if (s < 0.05) {
      EXPECT_LE(c, previous);  // the start of the curve falls
      EXPECT_NEAR(c / i, 1.0, 0.05) << s;
    }
    previous = c;
  }
}

TEST_F(DuoshapeProgramTest, UnwritableResultsEndWithStatusOne) {
  const std::string missing = path("no_such_folder/x.flm");
  const Transcript run = run_with_answers(
      {"", path("mono.dat"), "", "", missing, "", "", "Pmmm", "", "", "30", "17.46"});
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(" DUOSHAPE -E- Cannot write file " + path("no_such_folder/x.em1") + "\n"),
            std::string::npos);
  EXPECT_NE(run.out.find(" DUOSHAPE -E- Cannot write file " + missing + "\n"), std::string::npos);
  // The run went on to the end of the fit.
  EXPECT_NE(run.out.find("\n    2 "), std::string::npos);
}

TEST_F(DuoshapeProgramTest, ExpertRunWritesItsFiles) {
  const std::vector<std::string> answers = {
      "e", path("mono.dat"), "", path("dimer.dat"), "", path("ex.flm"),
      "", "", "", "",          // Smax and width of both curves
      "", "",                  // Shannon channels of the two ellipsoid searches
      "", "Pmmm", "", "",      // start shape, symmetry, order, anisometry
      "", "", "",              // amplitude order, layer, volume adjust
      "Y", "2", "", "Y",       // monomer filters: inhomogeneities (2 orientations), truncation
      "N", "N",                // dimer filters
      "",                      // Bsc
      "34", "", "", "",        // dimer distance, adjust, fraction, adjust
      "", "", "1", "", "", "",  // weighting, curvature type and usage, MW, Rg, target
      "", "0.01", "", "", "", "2",  // penalty weights and the iteration limit
      "", ""};                 // reference harmonic weights of l = 2 and 4
  const Transcript run = run_with_answers(answers);
  ASSERT_FALSE(run.failed) << run.err;
  struct File {
    std::string name, header;
  };
  const File files[] = {
      {path("ex.mon"), " monomer IsExpM; erExpM"},
      {path("ex.dim"), " dimer IsExpD, erExpD"},
      {path("ex.em3"), " MONOMER Flm FILTER: IsExpM; IsEllM; IsEllFlmM; IsExpFiltered"},
      {path("ex.wrm"), " Working IsExp, IsCal, and IsExp*s^4 (MONOMER)"},
      {path("ex.wed"), " Working weighted IsExp, IsCal, and residuals (DIMER)"},
      {"s20strtm.dat", " MONOMER IsCalM, erExpM"},
      {"s20strtd.dat", " DIMER IsCalD, erExpD"},
      {"s20strt.flm", "Test body"},
  };
  for (const File& f : files) {
    const std::vector<std::string> lines = lines_of(read_file(f.name));
    ASSERT_FALSE(lines.empty()) << f.name;
    EXPECT_EQ(lines[0].substr(0, f.header.size()), f.header) << f.name;
  }
  EXPECT_EQ(lines_of(read_file(path("ex.mon"))).size(), 101u);
  // The reference envelopes read back as coefficient files of the Pmmm mask.
  cfact(MaxOrder::order20);
  for (const char* suffix : {"ex.em2", "ex.ed2"}) {
    ShapeCoefficients ref;
    std::string name = path(suffix);
    loflms("READ", 20, name, ref);
    EXPECT_EQ(ref.count, 6) << suffix;
    EXPECT_NEAR(ref.f[0].real(), sqrt_four_pi, 1e-6);
  }
  const std::string report = read_file(path("ex.flm"));
  EXPECT_NE(report.find(" MONOMER Flm truncation effect filter ------------- APPLIED\n"), std::string::npos);
  EXPECT_NE(report.find(" DIMER inhomogeneities filter --------------------- skipped\n"), std::string::npos);
  EXPECT_NE(report.find(" Reference harmonic weights:\n"), std::string::npos);
  EXPECT_NE(run.out.find(" ESTIMATION OF INHOMOGENEITIES SCATTERING. WAIT, PLEASE.\n"), std::string::npos);
  EXPECT_NE(run.out.find(" Pass 3 of 3 completed.\n"), std::string::npos);
  for (const char* f : {"s20strt.flm", "s20strtm.dat", "s20strtd.dat"}) fs::remove(f);
}

TEST_F(DuoshapeProgramTest, TooFewPointsForTheEllipsoidStops) {
  // A fitting region cut at s = 0.006 keeps three working points: too few for the ellipsoid.
  const Transcript run =
      run_with_answers({"", path("mono.dat"), "", "", path("short.flm"), "0.006"});
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.err, "STOP  > EXECUTION FAILED.\n");
  EXPECT_NE(run.out.find(" > DUOSHAPE -W- Unsufficient Smax for ellipsoid search:\n"),
            std::string::npos);
  EXPECT_NE(run.out.find(" > DUOSHAPE -E- Unsufficient number of data points for the\n"
                         "              ellipsoid search:    3\n"),
            std::string::npos);
}

TEST_F(DuoshapeProgramTest, ExitStatuses) {
  const std::string program = std::string(PELMO_PROGRAM_DIR) + "/duoshape";
  // End of input at the first question ends the run with status 0.
  const pelmo::testing::ProcessRun empty = pelmo::testing::run_process(program, {}, {""});
  EXPECT_EQ(empty.exit_status, 0);
  EXPECT_NE(empty.output.find("homogeneus particle, v2.04e"), std::string::npos);
  // A stop writes "STOP" and its message on the error stream and exits with 1.
  const pelmo::testing::ProcessRun stopped = pelmo::testing::run_process(
      program, {}, {std::string("\n").append(path("mono.dat")).append("\n\n\n").append(path("short2.flm")).append("\n0.006\n")});
  EXPECT_EQ(stopped.exit_status, 1);
  EXPECT_EQ(stopped.errors, "STOP  > EXECUTION FAILED.\n");
}

}  // namespace
}  // namespace pelmo::duoshape
