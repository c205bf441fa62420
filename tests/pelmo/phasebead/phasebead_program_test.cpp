// phasebead runs from answer files: the reading of master, control and data files, the
// dialogue rules, the refusals, and whole runs with their model files, fit files and report,
// checked against a Debye sum over the written phase files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "output_files.hpp"
#include "phase_fixture.hpp"
#include "sasdata/resolution.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"
#include "sys/word_parser.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::phasebead;
using namespace pelmo::phasebead::test;

std::vector<double> grid(int n, double step) {
  std::vector<double> s;
  for (int k = 0; k < n; ++k) s.push_back(0.01 + step * k);
  return s;
}

// Guinier curves of Rg 12 Å on 30 points.
void write_guinier(const std::string& path, bool errors, double scale = 1e6) {
  const std::vector<double> s = grid(30, 0.005);
  std::vector<double> i, e;
  for (double x : s) {
    i.push_back(scale * std::exp(-x * x * 144.0 / 3.0));
    e.push_back(0.02 * i.back());
  }
  write_curve(path, s, i, errors ? e : std::vector<double>{});
}

void write_master(const std::string& controls, const std::string& volumes = "30000 10000 0 0") {
  write_text("run.mst", "master\n" + volumes + "\n0 0 0 0\n1 1 0 0\n" + controls);
}

void write_control(const std::string& name, const std::string& count, const std::string& curves,
                   const std::string& resolution = "none.res 1") {
  write_text(name, resolution + "\nname\nA setting\n" + count + "\n" + curves);
}

void standard_inputs() {
  write_ball_model("ball.pdb", 12.0, 3.0, 2);
  write_guinier("a.dat", true);
  write_guinier("b.dat", false);
  write_control("run.ctl", "30", "a.dat 1 0 0 0 1 0 1\nb.dat 0 1 0 0 1 0 1\n");
  write_master("run.ctl 0\n");
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PhasebeadReading, MasterControlAndDataFiles) {
  Workspace w;
  write_ball_model("ball.pdb", 12.0, 3.0, 2);
  write_guinier("a.dat", true);
  write_guinier("b.dat", false);
  write_guinier("c.dat", true);
  // Second control file of bad.mst is missing: back to the master question.
  write_text("bad.mst", "bad\n1 1 0 0\n0 0 0 0\n1 1 0 0\nrun.ctl 0\nmissing.ctl 0\nrun.ctl 0\n");
  // A blank-leading line between curves is skipped, a missing data file's line is replaced by
  // the next; the two-column file gets σ = 0.05·I before the constant and the scale.
  write_control("run.ctl", "30",
                "a.dat 1 0 0 0 1 0 1\n b.dat 1 1 1 1 1 1 1\nnone.dat 1 0 0 0 1 0 1\n"
                "b.dat 0 1 0 0 2 100 1\n");
  write_control("nm.ctl", "-30", "c.dat 1 1 0 0 0 0 3\n");
  write_master("run.ctl 0\nnot a setting line\nnm.ctl -1\n");
  Answers a;
  a.master = "bad.mst\nrun.mst";
  a.centre = "-20";
  Prepared p = prepare(a);
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  const phasebead::Run& run = *p.run;
  EXPECT_EQ(count_of(p.screen, " Master file name "), 2u);
  ASSERT_EQ(run.settings.size(), 2u);
  const Setting& first = run.settings[0];
  ASSERT_EQ(first.curves.size(), 2u);
  EXPECT_EQ(first.curves[0].file, "a.dat");
  EXPECT_EQ(first.curves[1].file, "b.dat");
  const double i0 = 1e6 * std::exp(-0.01 * 0.01 * 48.0);
  EXPECT_NEAR(first.curves[1].intensity[0], std::abs(i0 - 100.0) * 2.0, 1e-3);  // 10 digits
  EXPECT_NEAR(first.curves[1].sigma[0], 0.05 * i0 * 2.0, 1e-4);
  EXPECT_NEAR(first.curves[0].rg_experiment, 12.0, 0.05) << "estrg of the Guinier curve";
  // No resolution file: point collimation with resol's lines.
  EXPECT_EQ(first.nfold, 1);
  EXPECT_NE(p.screen.find(" Point collimation assumed, NFOLD=1 "), std::string::npos);
  // The second setting's s is read in 1/nm; scale 0 reads as 1; no Rg estimate.
  const Setting& second = run.settings[1];
  EXPECT_DOUBLE_EQ(second.unit, 0.1);
  EXPECT_NEAR(second.s[0], 0.001, 1e-12);
  EXPECT_DOUBLE_EQ(second.curves[0].scale, 1.0);
  EXPECT_EQ(second.curves[0].rg_experiment, 0.0);
  EXPECT_NE(p.screen.find(" Angular units 1/nm transformed to 1/Angstroms"), std::string::npos);
  EXPECT_NE(p.screen.find(" Setup            2  :           30   data points"), std::string::npos)
      << p.screen;
  EXPECT_DOUBLE_EQ(run.weight_sum, 5.0);
  EXPECT_DOUBLE_EQ(run.weighted_points, 30.0 * 2 + 30.0 * 3);
  // −20: centre weight 0, peripheral weight 20.
  EXPECT_EQ(run.w_centre, 0.0);
  EXPECT_EQ(run.w_peripheral, 20.0);
  EXPECT_EQ(run.phases, 2);
}

TEST(PhasebeadReading, WhatGoesToTheLogOnlyAndInWhichOrder) {
  // Integer answers and the coordination radius are logged, not shown; "Master file name" is
  // logged before the control files it names are read.
  Workspace w;
  standard_inputs();
  Answers a;
  a.steps = "0";
  const Finished f = run_whole(a);
  ASSERT_EQ(f.exit_status, 0) << f.screen;
  const std::string log = file_text("run.log");
  struct Row {
    const char* caption;
    bool on_screen;
  };
  const Row rows[] = {{" Maximum order of harmonics ", false},
                      {" Radius of 1st coordination sphere ", false},
                      {" Max # of iterations at each T ", false},
                      {" Max # of successes at each T ", false},
                      {" Min # of successes to continue ", false},
                      {" Number of annealing steps ", false},
                      {" Number of atoms read ", true},
                      {" Minimum number of contacts ", true}};
  for (const Row& row : rows) {
    const std::size_t at = log.find(std::string("\n") + row.caption);
    ASSERT_NE(at, std::string::npos) << row.caption;
    const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
    EXPECT_EQ(f.screen.find(line) != std::string::npos, row.on_screen) << line;
  }
  EXPECT_LT(log.find(" Master file name "), log.find(" Control file ")) << log;
}

TEST(PhasebeadReading, PrefixAndSymmetryAnswers) {
  const struct {
    std::string log, symmetry, prefix;
    int equivalent;
  } rows[] = {
      {"ab.log", "P7", "ab", 7},                  // n·m ≤ 12 though the prompt lists n ≤ 6
      {"longproject.log", "p62", "longpr", 12},  // six characters; upper-cased
      {"x.log", "P72\nP12\nP2", "x", 2},          // 14 > 12 and n < m are asked again
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.log);
    Workspace w;
    standard_inputs();
    Answers a;
    a.log = row.log;
    a.symmetry = row.symmetry;
    Prepared p = prepare(a);
    ASSERT_EQ(p.exit_status, 0) << p.screen;
    EXPECT_EQ(p.run->prefix, row.prefix);
    EXPECT_EQ(p.run->equivalent, row.equivalent) << "n·m";
    EXPECT_EQ(count_of(p.screen, " Symmetry: Pn or Pn2"), 1u + count_of(row.symmetry, "\n"));
  }
}

TEST(PhasebeadReading, RefusedInputsStopWithAMessage) {
  const struct {
    std::string what, master, control, data, expected;
  } rows[] = {
      {"master ends early", "m\n1 1 0 0\n0 0 0 0\n", "", "",
       " Error -- file run.mst ends before record 4"},
      {"non-number in master", "m\n1 x 0 0\n0 0 0 0\n1 1 0 0\nrun.ctl 0\n", "", "",
       " Error -- bad value in file run.mst record 2"},
      {"too many points", "", "501", "", "501 points per curve, at most 500 allowed"},
      {"data file too short", "", "40", "", " Error -- file a.dat ends before record"},
      {"zero intensities", "", "", "zero", " Error -- the intensities of a.dat are all zero"},
      {"zero weights", "", "30w", "", " Error -- the weights of the curves of run.mst do not sum"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Workspace w;
    standard_inputs();
    if (!row.master.empty()) write_text("run.mst", row.master);
    if (row.control == "30w") {
      write_control("run.ctl", "30", "a.dat 1 0 0 0 1 0 0\nb.dat 0 1 0 0 1 0 0\n");
    } else if (!row.control.empty()) {
      write_control("run.ctl", row.control, "a.dat 1 0 0 0 1 0 1\n");
    }
    if (!row.data.empty()) write_text("a.dat", "title\n0.01 5\n0.02 5\n0.03 5\n");
    if (!row.data.empty()) write_control("run.ctl", "3", "a.dat 1 0 0 0 1 5 1\n");
    Prepared p = prepare(Answers{});
    EXPECT_EQ(p.exit_status, 1);
    EXPECT_NE(p.screen.find(row.expected), std::string::npos) << p.screen;
  }
}

TEST(PhasebeadReading, OutputNamesMustNotBeInputs) {
  Workspace w;
  standard_inputs();
  write_guinier("run01.fit", true);
  write_control("run.ctl", "30", "run01.fit 1 0 0 0 1 0 1\nb.dat 0 1 0 0 1 0 1\n");
  Prepared p = prepare(Answers{});
  EXPECT_EQ(p.exit_status, 1);
  EXPECT_NE(p.screen.find(" Error -- output file run01.fit would replace or extend the input "
                          "file run01.fit"),
            std::string::npos)
      << p.screen;
  EXPECT_EQ(fit_file_name("pr", 7), "pr07.fit");
  EXPECT_EQ(fit_file_name("pr", 99), "pr99.fit");
  EXPECT_EQ(fit_file_name("pr", 130), "pr99.fit");
}

}  // namespace

namespace {

struct Atom {
  double x, y, z;
};

std::vector<Atom> phase_atoms(const std::string& path) {
  std::vector<Atom> atoms;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM  ", 0) != 0) continue;
    atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                     std::stod(line.substr(46, 8))});
  }
  return atoms;
}

// Rows s, k·I, k·σ, I_c of the last fit block in the file.
std::vector<std::array<double, 4>> last_fit_rows(const std::string& path) {
  std::vector<std::array<double, 4>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("PHASEBEAD  fits") != std::string::npos) rows.clear();
    std::istringstream words(line);
    std::array<double, 4> r{};
    if (line.size() == 49 && (words >> r[0] >> r[1] >> r[2] >> r[3])) rows.push_back(r);
  }
  return rows;
}

TEST(PhasebeadRun, ThreePhasesWriteStepFilesAndFitsMatchTheDebyeSum) {
  Workspace w;
  const int n = write_ball_model("ball.pdb", 12.0, 3.0, 3);
  write_guinier("a.dat", true);
  write_guinier("b.dat", true);
  write_guinier("c.dat", false);
  write_control("run.ctl", "30",
                "a.dat 1 0 0 0 1 0 1\nb.dat 0 1 0.5 0 1 0 1\nc.dat 1 1 -1 0 1 0 1\n");
  write_master("run.ctl 0\n", "20000 10000 5000 0");
  Answers a;
  a.log = "tp.log";
  a.steps = "2";
  a.iterations = "150";
  a.min_successes = "1";
  const Finished first = run_whole(a);
  ASSERT_EQ(first.exit_status, 0) << first.screen;
  int atoms = 0;
  std::vector<std::vector<Atom>> phase(4);
  for (int p = 0; p <= 3; ++p) {
    const std::string name = "tp-" + std::to_string(p) + ".pdb";
    ASSERT_TRUE(std::filesystem::exists(name)) << name;
    phase[p] = phase_atoms(name);
    atoms += static_cast<int>(phase[p].size());
  }
  EXPECT_EQ(atoms, n) << "prefix-0 … prefix-3 hold every atom once";
  const std::string main_file = file_text("tp.pdb");
  EXPECT_EQ(main_file.rfind("       Created by PHASEBEAD   Version 1.44 \n Project:   test run", 0),
            0u);
  EXPECT_NE(main_file.find(" jAnn:   2  T: 0.900E+01"), std::string::npos) << main_file;
  const std::string phase_file = file_text("tp-1.pdb");
  if (phase[1].size() >= 10) {
    EXPECT_NE(phase_file.find("ATOM      9  CA  ASP    1 "), std::string::npos);
    EXPECT_NE(phase_file.find("ATOM     10  CA  ASP    2 "), std::string::npos);
  }
  // I_c of every fit file against Σ_ab c_a c_b v² sin(s r_ab)/(s r_ab) over the phase files.
  const double v = 27.0 * 5.660527230815401;
  const std::array<std::array<double, 3>, 3> contrasts = {{{1, 0, 0}, {0, 1, 0.5}, {1, 1, -1}}};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const auto rows = last_fit_rows("tp0" + std::to_string(c + 1) + ".fit");
    ASSERT_EQ(rows.size(), 30u);
    std::vector<std::pair<double, Atom>> all;
    for (int p = 1; p <= 3; ++p) {
      for (const Atom& at : phase[p]) all.push_back({contrasts[c][p - 1], at});
    }
    auto debye = [&](double s) {
      double sum = 0.0;
      for (const auto& [ca, a1] : all) {
        for (const auto& [cb, a2] : all) {
          const double r = std::hypot(a1.x - a2.x, a1.y - a2.y, a1.z - a2.z);
          sum += ca * cb * (s * r < 1e-12 ? 1.0 : std::sin(s * r) / (s * r));
        }
      }
      return sum * v * v;
    };
    const double i0 = debye(0.0);
    for (const auto& r : rows) {
      const double expected = debye(r[0]);
      if (std::abs(expected) > 1e-3 * std::abs(i0)) {
        EXPECT_NEAR(r[3], expected, 0.01 * std::abs(expected)) << "s " << r[0];
      }
    }
  }
  // A second run with the same prefix appends its fits and replaces the models.
  const Finished second = run_whole(a);
  ASSERT_EQ(second.exit_status, 0) << second.screen;
  EXPECT_EQ(count_of(file_text("tp01.fit"), " PHASEBEAD  fits in the format: "), 2u);
  EXPECT_EQ(count_of(file_text("tp.pdb"), "Created by PHASEBEAD"), 1u);
  EXPECT_NE(second.screen.find("    File       RgExp       RgMod    Sqrt(Chi)  Sqrt(RelChi) "
                               " Weight  RelSca"),
            std::string::npos);
}

// Σ_ab v² sin(s r_ab)/(s r_ab) over the atoms.
double debye_sum(const std::vector<Atom>& atoms, double v, double s) {
  double sum = 0.0;
  for (const Atom& a : atoms) {
    for (const Atom& b : atoms) {
      const double x = s * std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
      sum += x < 1e-12 ? 1.0 : std::sin(x) / x;
    }
  }
  return sum * v * v;
}

// A camera of two settings (a value per setting on each of eight lines); the second has a
// wavelength spread of 10 % and an extra width of 0.03 Å⁻¹, enough to fill the ball's minimum.
void write_camera(const std::string& path) {
  write_text(path, "12 10\n6 5\n3000 5000\n3000 5000\n8 6\n0.05 0.1\n4 5\n0 0.03\n");
}

TEST(PhasebeadRun, ResolutionFileSmearsTheModelOfItsSetting) {
  // The unrandomised ball (every atom in phase 1) is reported with no annealing step: the I_c
  // column of the fit file must be the Debye sum of the ball smeared with the abscissae and
  // weights that resol builds from the file's second setting.
  Workspace w;
  write_ball_model("ball.pdb", 12.0, 3.0, 2);
  write_camera("camera.res");
  std::vector<double> s = grid(30, 0.015), i;
  for (double x : s) i.push_back(1e6 * std::exp(-x * x * 48.0));
  write_curve("a.dat", s, i);
  write_control("run.ctl", "30", "a.dat 1 0 0 0 1 0 1\n", "camera.res 2");
  write_master("run.ctl 0\n");
  Answers a;
  a.randomise = "N";
  a.start_model_extra = "\n";
  a.steps = "0";
  const Finished f = run_whole(a);
  ASSERT_EQ(f.exit_status, 0) << f.screen;
  EXPECT_NE(f.screen.find(" Resolution file  camera.res          ,  setting 2"), std::string::npos)
      << f.screen;
  EXPECT_EQ(f.screen.find("Point collimation"), std::string::npos);
  EXPECT_EQ(f.screen.find("REGRID"), std::string::npos) << "every abscissa within the knots";
  std::vector<double> nodes(20 * s.size()), weights(20 * s.size());
  int nfold = 20;
  {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    resol(9, s, static_cast<int>(s.size()), "camera.res", 2, nfold, 0, 20, nodes, weights);
  }
  ASSERT_EQ(nfold, 20);
  const std::vector<Atom> ball = phase_atoms("ball.pdb");
  ASSERT_EQ(ball.size(), 43u);
  const double v = 27.0 * 5.660527230815401;
  const auto rows = last_fit_rows("run01.fit");
  ASSERT_EQ(rows.size(), s.size());
  const double i0 = debye_sum(ball, v, 0.0);
  int smeared_apart = 0;
  for (std::size_t p = 0; p < s.size(); ++p) {
    double expected = 0.0;
    for (int j = 0; j < 20; ++j)
      expected += weights[20 * p + j] * debye_sum(ball, v, nodes[20 * p + j]);
    EXPECT_NEAR(rows[p][0], s[p], 1e-6);
    if (std::abs(expected) > 1e-3 * i0) {
      EXPECT_NEAR(rows[p][3], expected, 0.01 * std::abs(expected)) << "s " << s[p];
    }
    const double point = debye_sum(ball, v, s[p]);
    if (std::abs(expected - point) > 0.05 * std::abs(point)) ++smeared_apart;
  }
  EXPECT_GT(smeared_apart, 3) << "the smearing shows: the ball's minimum is filled";
}

// The text from the report line to the end, its 24-character date replaced by "<date>".
std::string report_part(const std::string& text) {
  const std::string head = " PHASEBEAD   report on   ";
  const std::size_t at = text.rfind(head);
  if (at == std::string::npos) return "";
  std::string part = text.substr(at);
  part.replace(head.size(), 24, "<date>");
  return part;
}

// The number after a report label.
double report_value(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + label.size()));
}

TEST(PhasebeadRun, FinalReportOfTheStartModelAsAWholeTranscript) {
  // The unrandomised ball with no annealing step: every atom in phase 1, phase 2 empty. The
  // values the report holds are checked first against what they must be: the looseness from
  // the ball's contacts (within 2.82·r), the volume term from the desired fractions 0.75 and
  // 0.25 against 1 and 0, a penalty and a goal that add up, the discrepancy from the chi
  // values of the fit files; then the screen and log texts from the report line on, whole.
  Workspace w;
  standard_inputs();
  Answers a;
  a.randomise = "N";
  a.start_model_extra = "\n";
  a.steps = "0";
  const Finished f = run_whole(a);
  ASSERT_EQ(f.exit_status, 0) << f.screen;
  const std::string screen = report_part(f.screen), log = report_part(file_text("run.log"));
  const std::vector<Atom> ball = phase_atoms("ball.pdb");
  ASSERT_EQ(ball.size(), 43u);
  const double reach = 2.82f * 3.0;
  double loose = 0.0;
  for (const Atom& p : ball) {
    int contacts = 0;
    for (const Atom& q : ball) {
      const double d = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
      contacts += d > 0.0 && d < reach;
    }
    loose += std::exp(-0.5 * contacts) - std::exp(-6.0);
  }
  loose /= ball.size();
  const double volume = 1.0 / 9.0 + 1.0;
  EXPECT_NEAR(report_value(screen, " DAM looseness           : "), loose, 1e-6 * loose);
  EXPECT_NEAR(report_value(screen, " DAM looseness penalty      : "), 50 * loose, 1e-5);
  EXPECT_NEAR(report_value(screen, " Volume fraction penalty    : "), 50 * volume, 1e-4);
  EXPECT_NEAR(report_value(screen, " Overall penalty         : "), 50 * (loose + volume), 1e-4);
  double chi = 0.0;
  for (const char* fit : {"run01.fit", "run02.fit"}) {
    const auto rows = last_fit_rows(fit);
    ASSERT_EQ(rows.size(), 30u) << fit;
    double sum = 0.0;
    for (const auto& r : rows) {
      // The empty phase's curve has k = 0: its rows are 0 and its chi is (1/0.05)².
      sum += r[2] > 0 ? std::pow((r[1] - r[3]) / r[2], 2) : 400.0;
    }
    chi += sum / rows.size();
  }
  const double d = report_value(screen, " Overall discrepancy     : ");
  EXPECT_NEAR(d, chi / 2, 1e-3 * d) << "weights 1 and 1";
  EXPECT_NEAR(report_value(screen, " Function value          : "),
              d + report_value(screen, " Overall penalty         : "), 1e-3);
  const std::string solution =
      "  ----  Final PHASEBEAD solution ---\n"
      " Total scale factor      :    26.0533    \n"
      " Function value          :    286.745    \n"
      " Overall discrepancy     :    228.835    \n"
      " SQRT(Overall discr.)    :    15.1273    \n"
      " DAM looseness           :   0.470899E-01\n"
      " DAM discontiguity       :    0.00000    \n"
      " Overall penalty         :    57.9101    \n"
      " Dispersion of CurSca    :    1.00000    \n"
      "\n"
      " Total phase volume ..................................... : 6572.\n";
  const std::string phases =
      " iPh  nAtom   Vfr   Volume           Center          Rg   nGrap   DisCog\n"
      "  1     43  1.000 0.657E+04    0.00    0.00    0.00     8.97   1     0.00000\n"
      "  2      0  0.000 0.000E+00    0.00    0.00    0.00     0.00   0     0.00000\n"
      "\n";
  const std::string penalties =
      " DAM looseness penalty      :    2.35450    \n"
      " Volume fraction penalty    :    55.5556    \n"
      " Radius of gyration penalty :    0.00000    \n"
      " Center penalty             :    0.00000    \n";
  const std::string fits =
      "    File       RgExp       RgMod    Sqrt(Chi)  Sqrt(RelChi)  Weight  RelSca\n"
      " a.dat          12.0       9.13       7.59      0.152       1.00       2.00    \n"
      " b.dat          12.0       0.00       20.0       1.00       1.00       0.00    \n";
  EXPECT_EQ(screen,
            " PHASEBEAD   report on   <date> fVal   =   287.    \n"
            " - - - - - - - - - - - - - - - - - - - - - -  \n"
            "\n" +
                solution + phases + penalties + fits);
  // The log: the current value is the start model's (no step ran), the run's counts, the
  // non-solvent measure and the desired values.
  EXPECT_EQ(log,
            " PHASEBEAD   report on   <date> fVal   =   287.    \n"
            " - - - - - - - - - - - - - - - - - - - - - -  \n"
            "\n"
            " Project:   test run" +
                std::string(57, ' ') +
                "\n"
                " Master file        :  run.mst\n"
                "\n"
                " Done:               0 function calls,     0 temperatures\n"
                "\n" +
                solution + " Non-solvent DisCogAll .................................. : 0.0\n" +
                phases +
                " Desired :  Volume       Vfract     Rg\n"
                " Phase  1  0.3000E+05  0.7500       0.000    \n"
                " Phase  2  0.1000E+05  0.2500       0.000    \n"
                "\n" +
                penalties +
                "\n"
                " --- Final fit to the experimental data --- \n"
                "\n" +
                fits);
}

TEST(PhasebeadRun, TooFewSuccessesSwitchToFixedScales) {
  Workspace w;
  standard_inputs();
  Answers a;
  a.iterations = "30";
  a.successes = "30";
  a.min_successes = "1000";
  a.steps = "5";
  const Finished f = run_whole(a);
  ASSERT_EQ(f.exit_status, 0) << f.screen;
  // The switch happens once; the next stalled step ends the annealing.
  EXPECT_EQ(count_of(f.screen, " Switching to the fixed scale mode"), 1u);
  EXPECT_EQ(count_of(f.screen, " jAnn: "), 2u);
  EXPECT_NE(file_text("run.log").find(" Switching to the fixed scale mode"), std::string::npos);
}

TEST(PhasebeadRun, DoneLineCountsTheStepsBeforeAStall) {
  // A stall ends the annealing at step 2 (switch at step 1, stall again at 2): the log counts
  // the last step number minus 1, also when step 2 is the last one asked for; a single step
  // that switches runs to its end and counts 1.
  struct Row {
    const char* steps;
    const char* done;
  };
  for (const Row& row : {Row{"5", "     1 temperatures"}, Row{"2", "     1 temperatures"},
                         Row{"1", "     1 temperatures"}}) {
    Workspace w;
    standard_inputs();
    Answers a;
    a.iterations = "30";
    a.successes = "30";
    a.min_successes = "1000";
    a.steps = row.steps;
    const Finished f = run_whole(a);
    ASSERT_EQ(f.exit_status, 0) << f.screen;
    const std::string log = file_text("run.log");
    const std::size_t at = log.find(" Done: ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(std::string(" function calls,") + row.done)) << row.steps << line;
  }
}

TEST(PhasebeadRun, NoAnnealingStepReportsTheStartModel) {
  Workspace w;
  standard_inputs();
  Answers a;
  a.randomise = "N";
  a.start_model_extra = "\n";
  a.steps = "0";
  const Finished f = run_whole(a);
  ASSERT_EQ(f.exit_status, 0) << f.screen;
  EXPECT_FALSE(std::filesystem::exists("run.pdb")) << "no step ran";
  EXPECT_TRUE(std::filesystem::exists("run01.fit"));
  EXPECT_TRUE(std::filesystem::exists("run02.fit"));
  // The start model has every atom in phase 1.
  EXPECT_NE(f.screen.find("  ----  Final PHASEBEAD solution ---"), std::string::npos);
  const std::string log = file_text("run.log");
  EXPECT_NE(log.find("  ===  PHASEBEAD144 started on    Sat Dec 19 13:45:07 2026  ==="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" Done:               0 function calls,     0 temperatures"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(PhasebeadRun, FinalFitsArePlottedAndTheTablesReadAsWritten) {
  Workspace w;
  standard_inputs();
  const std::filesystem::path png = std::filesystem::current_path() / "fit.png";
  setenv("PELMO_PLOT_TERMINAL", ("pngcairo " + png.string()).c_str(), 1);
  Answers a;
  a.randomise = "N";
  a.start_model_extra = "\n";
  a.steps = "0";
  a.plot = "Y";
  a.tail = "\nY\n";  // CR before the setting's table, then the individual plots
  const Finished f = run_whole(a);
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  ASSERT_EQ(f.exit_status, 0) << f.screen;
  EXPECT_NE(f.screen.find(" Press CR to print fit of setting No  1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(png));
  // The start model: every atom of the ball in phase 1, centred at 0, one graph.
  const std::string table =
      " iPh  nAtom   Vfr   Volume           Center          Rg   nGrap   DisCog\n";
  EXPECT_NE(f.screen.find(table), std::string::npos);
  const std::vector<Atom> atoms = [] {
    std::vector<Atom> list;
    std::ifstream in("ball.pdb");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ATOM  ", 0) == 0) {
        list.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                        std::stod(line.substr(46, 8))});
      }
    }
    return list;
  }();
  double rg2 = 0;
  for (const Atom& at : atoms) rg2 += at.x * at.x + at.y * at.y + at.z * at.z;
  const double rg = std::sqrt(rg2 / atoms.size());
  // 43 beads of 27·5.6605 Å³: 6572 Å³, written by E10.3 as 0.657E+04.
  ASSERT_EQ(atoms.size(), 43u);
  char tail[64];
  std::snprintf(tail, sizeof tail, " %7.2f %7.2f %7.2f%9.2f%4d%12.5f", 0.0, 0.0, 0.0, rg, 1, 0.0);
  const std::string expected = "  1     43  1.000 0.657E+04" + std::string(tail) + "\n";
  EXPECT_NE(f.screen.find(table + expected), std::string::npos) << expected;
  // The fit file's title and first data line.
  const std::string fit = file_text("run01.fit");
  EXPECT_EQ(fit.rfind("  PHASEBEAD  fits in the format: : s, c*Iexp,  c*ErExp, Ifit\n File a.dat"
                      "           Chi: ",
                      0),
            0u)
      << fit;
}

}  // namespace

namespace {

// A model centred at (-150, -150, -150) Å: each centre coordinate fills its F7.2 field with
// its sign, and the phase rows still read back as ten numbers, by the suite's list reader and
// by numpy.
TEST(PhasebeadRun, PhaseRowsOfAModelFarFromTheOriginKeepTheirNumbersApart) {
  Workspace w;
  standard_inputs();
  write_ball_model("ball.pdb", 12.0, 3.0, 2, "P1  ", -150.0);
  Answers a;
  a.randomise = "N";
  a.start_model_extra = "\n";
  Prepared p = prepare(a);
  ASSERT_EQ(p.exit_status, 0) << p.screen;
  const std::vector<std::string> table = phase_table(*p.run);
  ASSERT_EQ(table.size(), 3u);
  {
    std::ofstream rows("phases.txt");
    for (std::size_t k = 1; k < table.size(); ++k) rows << table[k] << "\n";
  }
  for (std::size_t k = 1; k < table.size(); ++k) {
    std::array<double, 10> v{};
    std::vector<FormatTarget> targets;
    for (double& value : v) targets.emplace_back(&value);
    ASSERT_EQ(read_list_directed(table[k], std::span<const FormatTarget>(targets)), io_success)
        << table[k];
    EXPECT_EQ(nwords(table[k]), 10) << table[k];
    EXPECT_EQ(v[0], static_cast<double>(k)) << table[k];
    for (int c = 4; c < 7; ++c) EXPECT_NEAR(v[c], k == 1 ? -150.0 : 0.0, 0.006) << table[k];
  }
  const pelmo::testing::ProcessRun check = pelmo::testing::run_process(
      "/usr/bin/python3",
      {"-c",
       "import numpy as np, sys\n"
       "t = np.loadtxt('phases.txt')\n"
       "ok = t.shape == (2, 10) and np.allclose(t[0, 4:7], -150, atol=0.006) and t[0, 1] == 43\n"
       "sys.exit(0 if ok else 'table %s' % t)\n"});
  EXPECT_EQ(check.exit_status, 0) << check.errors << check.output;
}

TEST(PhasebeadReading, ModelOfMoreThan20000AtomsIsRefused) {
  Workspace w;
  standard_inputs();
  {
    std::ofstream out("big.pdb");
    out << " DAM packing radius ...... : 1.0\n";
    DummyAtomModel m;
    m.resize(1);
    m.current[0] = 2;
    m.allowed[0] = 3;
    m.phases[0] = {0, 1, 2, 0, 0};
    for (int i = 0; i < 20001; ++i) {
      m.xyz = {0.5 * (i % 100), 0.5 * ((i / 100) % 100), 0.5 * (i / 10000)};
      out << dummy_atom_record(m, 0, i % 99999 + 1, "CA") << "\n";
    }
  }
  Answers a;
  a.model = "big.pdb";
  Prepared p = prepare(a);
  EXPECT_EQ(p.exit_status, 1);
  EXPECT_NE(p.screen.find(" Error -- the model big.pdb holds more than 20000 atoms"),
            std::string::npos);
}

}  // namespace
