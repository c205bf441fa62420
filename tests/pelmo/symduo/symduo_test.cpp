// symduo against exact truth: a P3 trimer of lysozyme whose first subunit lies on the search
// grid (one distance step beyond the start, a direction of the position grid, a turn by one
// angular step about an axis of an order-5 axis grid), amplitudes computed from the atoms, the
// Debye sum of the three mates with 1 % noise; subcon's limiting cases; fibsel's.
#include "symduo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include "amplitude_fixtures.hpp"
#include "num/dense.hpp"
#include "sasdata/body_contacts.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "subunit_contacts.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo::symduo {
namespace {

using testing::PointAtoms;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/symduo";
constexpr double degree = std::numbers::pi / 180;

std::vector<double> point(double x, double y, double z) { return {x, y, z}; }

TEST(Subcon, LimitingCases) {
  std::vector<double> work;
  struct Row {
    const char* what;
    std::vector<std::vector<double>> subunits;
    bool clash, joined;
  };
  const double d = 3.8;
  const std::vector<Row> rows = {
      {"exactly D apart: a contact (1/D > 0.25), no clash",
       {point(0, 0, 0), point(d, 0, 0)},
       false,
       true},
      {"a sum of exactly 0.25 makes no neighbours", {point(0, 0, 0), point(4, 0, 0)}, false, false},
      {"closer than D: a clash, and no contact", {point(0, 0, 0), point(3, 0, 0)}, true, false},
      {"2D apart: neither", {point(0, 0, 0), point(2 * d, 0, 0)}, false, false},
      {"one subunit passes", {point(0, 0, 0)}, false, true},
      {"a chain of three is one group",
       {point(0, 0, 0), point(d, 0, 0), point(2 * d, 0, 0)},
       false,
       true},
      {"a subunit without points is never touched", {point(0, 0, 0), {}}, false, false},
  };
  for (const Row& row : rows) {
    const SubunitContacts c = subcon(row.subunits, d, work);
    EXPECT_EQ(c.clash > 0, row.clash) << row.what;
    EXPECT_EQ(c.connectivity <= 0, row.joined) << row.what;
    EXPECT_EQ(c.passes(), !row.clash && row.joined) << row.what;
  }
  // The clash penalty: (1/3 − 1/3.8) over the two subunits.
  EXPECT_NEAR(subcon({point(0, 0, 0), point(3, 0, 0)}, d, work).clash, (1 / 3.0 - 1 / d) / 2,
              1e-12);
}

TEST(Subcon, SubunitsOfMoreThan5000PointsCountWhole) {
  // 5001 points in the first subunit (5000 of them far away), beside the same test with only
  // the near point: the same clash and the same contact.
  std::vector<double> many;
  for (int k = 0; k < 5000; ++k) many.insert(many.end(), {1000.0 + 10 * k, 500.0, 0.0});
  std::vector<double> work;
  for (double x : {3.0, 3.8, 4.0}) {
    std::vector<double> big = many;
    big.insert(big.end(), {0.0, 0.0, 0.0});
    const SubunitContacts whole = subcon({big, point(x, 0, 0), point(x, 5, 0)}, 3.8, work);
    const SubunitContacts small =
        subcon({point(0, 0, 0), point(x, 0, 0), point(x, 5, 0)}, 3.8, work);
    EXPECT_NEAR(whole.clash, small.clash, 1e-12) << x;
    EXPECT_EQ(whole.connectivity, small.connectivity) << x;
  }
}

TEST(Subcon, SameAsTheWholeContactGraphOnRandomClusters) {
  // Three clouds of 60 points placed at random distances: subcon (which leaves out points too
  // far from the other subunits to count) and the quick test against the library's exhaustive
  // graph of all points.
  std::mt19937 generator(5);
  std::uniform_real_distribution<double> u(-8, 8), gap(8, 22);
  std::vector<double> work;
  int passing = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<std::vector<double>> subunits(3);
    std::vector<double> all(3 * 3 * 5000, 0.0);
    for (int j = 0; j < 3; ++j) {
      const double shift = j * gap(generator);
      for (int p = 0; p < 60; ++p) {
        const double x[3] = {u(generator) + shift, u(generator), u(generator)};
        subunits[j].insert(subunits[j].end(), x, x + 3);
        std::copy(x, x + 3, all.begin() + 3 * (5000 * j + p));
      }
    }
    ContactGraph whole;
    const int counts[3] = {60, 60, 60};
    detail::contactgraph_exhaustive(3, counts, all, 3.8, whole);
    const SubunitContacts c = subcon(subunits, 3.8, work);
    EXPECT_NEAR(c.clash, whole.overlap, 1e-9 * (1 + whole.overlap)) << trial;
    EXPECT_EQ(c.connectivity, whole.disconnectivity) << trial;
    EXPECT_EQ(passes_contact_test(subunits, 3.8, work), c.passes()) << trial;
    passing += c.passes();
  }
  EXPECT_GT(passing, 0);
}

TEST(Fibsel, OriginFarStartAndRays) {
  const DirectionGrid grid = fibonacci_directions(8);
  EXPECT_EQ(fibsel(grid, {0, 0, 0}, 1.0), std::vector<int>{1});
  // A ray through a grid direction itself: that direction is a candidate.
  const std::array<double, 3> u = grid.unit(17);
  const std::vector<int> on_ray = fibsel(grid, {20 * u[0], 20 * u[1], 20 * u[2]}, 1.0);
  EXPECT_NE(std::find(on_ray.begin(), on_ray.end(), 17), on_ray.end());
  for (int i : on_ray) {
    const std::array<double, 3> v = grid.unit(i);
    EXPECT_GT(std::acos(std::min(1.0, v[0] * u[0] + v[1] * u[1] + v[2] * u[2])), -1.0);
  }
  // Far away with a small radius: nothing at first; the radius doubles, printed, until one.
  const std::array<double, 3> far{1000 * u[0] + 30, 1000 * u[1] - 30, 1000 * u[2]};
  EXPECT_TRUE(fibsel(grid, far, 1.0).empty());
  std::istringstream in;
  std::ostringstream out;
  std::vector<int> found;
  {
    ConsoleRedirect redirect(in, out);
    found = candidate_directions(grid, far, 1.0);
  }
  EXPECT_FALSE(found.empty());
  std::istringstream lines(out.str());
  std::vector<double> radii;
  for (std::string line; std::getline(lines, line);) radii.push_back(std::stod(line));
  ASSERT_GE(radii.size(), 2u);
  for (std::size_t k = 0; k < radii.size(); ++k) EXPECT_DOUBLE_EQ(radii[k], std::pow(2.0, k));
}

TEST(AxisTurn, RightHandedAboutTheGridAxis) {
  const DirectionGrid axes = fibonacci_directions(5);
  for (int a = 1; a <= axes.count; ++a) {
    const std::array<double, 3> e = axes.unit(a);
    const Matrix3 m = axis_turn(axes, a, 30 * degree);
    double y[3];
    apply_matrix(m, e.data(), y);  // the axis stays
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(y[c], e[c], 1e-12);
    // A vector normal to e turns towards e × v.
    std::array<double, 3> v{e[1], -e[0], 0};
    if (std::hypot(v[0], v[1]) < 1e-6) v = {1, 0, 0};
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& x : v) x /= n;
    const std::array<double, 3> w{e[1] * v[2] - e[2] * v[1], e[2] * v[0] - e[0] * v[2],
                                  e[0] * v[1] - e[1] * v[0]};
    apply_matrix(m, v.data(), y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(y[c], std::cos(30 * degree) * v[c] + 0.5 * w[c], 1e-12);
  }
}

// The P3 trimer: the subunit turned by the start angles, then by ω = 5° about axis 4 of the
// order-5 grid, its centre at distance r along direction 9 of the order-8 position grid.
struct Trimer {
  std::array<double, 3> start{20, 30, 40};  // degrees
  int direction = 9, axis = 4;
  double r = 0;  // the test's pick
  std::array<double, 3> centre{};
  PointAtoms first;
  std::array<double, 3> search_angles{}, total_angles{};  // degrees
};

PointAtoms turned_by(const PointAtoms& a, const Matrix3& m, const std::array<double, 3>& to) {
  PointAtoms b = a;
  for (int i = 0; i < a.count(); ++i) {
    apply_matrix(m, &a.xyz[3 * i], &b.xyz[3 * i]);
    for (int c = 0; c < 3; ++c) b.xyz[3 * i + c] += to[c];
  }
  return b;
}

const Trimer& trimer() {
  static const Trimer t = [] {
    cfact(MaxOrder::order20);
    Trimer t;
    std::vector<double> s;
    for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
    const PointAtoms atoms = testing::lysozyme_atoms();
    const PointAtoms centred =
        testing::placed(atoms, 0, 0, 0, testing::mean_position(atoms), {0, 0, 0});
    testing::write_amplitude_file("lyso15.alm", "lyso.pdb", 15, s,
                                  testing::direct_amplitudes(centred, s, 15));
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "lyso.pdb",
                               std::filesystem::copy_options::overwrite_existing);
    Matrix3 r0{}, rw{}, total{}, third{};
    eulrot(t.start[0] * degree, t.start[1] * degree, t.start[2] * degree, r0);
    const DirectionGrid positions = fibonacci_directions(8), axes = fibonacci_directions(5);
    rw = axis_turn(axes, t.axis, 5 * degree);
    matmat(3, 3, rw, r0, total);
    double e[3];
    eulget(rw, e[0], e[1], e[2]);
    for (int c = 0; c < 3; ++c) t.search_angles[c] = e[c] / degree;
    eulget(total, e[0], e[1], e[2]);
    for (int c = 0; c < 3; ++c) t.total_angles[c] = e[c] / degree;
    // The CA atoms of the three mates; the first distance (0.5 Å steps) at which they touch
    // without a clash.
    std::vector<double> ca;
    std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
    const std::array<double, 3> mean = testing::mean_position(atoms);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ATOM", 0) != 0 || line.substr(13, 2) != "CA") continue;
      for (int c = 0; c < 3; ++c) ca.push_back(std::stod(line.substr(30 + 8 * c, 8)) - mean[c]);
    }
    const std::array<double, 3> u = positions.unit(t.direction);
    std::vector<double> work;
    for (t.r = 12; t.r < 40; t.r += 0.5) {
      std::vector<std::vector<double>> units(3, std::vector<double>(ca.size()));
      for (std::size_t k = 0; k < ca.size(); k += 3) {
        apply_matrix(total, &ca[k], &units[0][k]);
        for (int c = 0; c < 3; ++c) units[0][k + c] += t.r * u[c];
        for (int j = 1; j < 3; ++j) {
          eulrot(0, 0, 2 * std::numbers::pi * j / 3, third);
          apply_matrix(third, &units[0][k], &units[j][k]);
        }
      }
      if (subcon(units, 3.8, work).passes()) break;
    }
    for (int c = 0; c < 3; ++c) t.centre[c] = t.r * u[c];
    t.first = turned_by(centred, total, t.centre);
    PointAtoms all = t.first;
    for (int j = 1; j < 3; ++j) {
      eulrot(0, 0, 2 * std::numbers::pi * j / 3, third);
      all = testing::joined(all, turned_by(t.first, third, {0, 0, 0}));
    }
    const std::vector<double> debye = testing::debye_on_steps(all, 0.003, 101);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 100; ++k) s_data.push_back(0.003 * k), i_data.push_back(debye[k]);
    testing::write_noisy_curve("p3.dat", s_data, i_data, 4321);
    return t;
  }();
  return t;
}

std::string number(double v) { return testing::fixed_number(v, 10); }

std::vector<std::string> command_lines(const Trimer& t, double start_distance) {
  const DirectionGrid positions = fibonacci_directions(8);
  const std::array<double, 3> u = positions.unit(t.direction);
  return {"trimer.fit",
          "p3.dat",
          "1",
          "1.0",
          "lyso15.alm",
          "P3",
          number(t.start[0]),
          number(t.start[1]),
          number(t.start[2]),
          number(start_distance * u[0]),
          number(start_distance * u[1]),
          number(start_distance * u[2]),
          "1.0",
          "1",
          "5.0",
          "1",
          "8",
          "5"};
}

TEST(SymduoProgram, TheTrimerOnTheGridIsFound) {
  const Trimer& t = trimer();
  ASSERT_LT(t.r, 40);
  testing::write_lines("symduo.cmd", command_lines(t, t.r - 1));
  const testing::ProcessRun run = testing::run_process(program, {"symduo.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> status = testing::file_lines("symduo.err");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], " Normal termination");
  // The search angles in the status file and on the terminal; the total ones in the fit.
  const std::string angles =
      format_text("(3F5.0)", {t.search_angles[0], t.search_angles[1], t.search_angles[2]});
  const std::string shift = format_text("(3F8.3)", {t.centre[0], t.centre[1], t.centre[2]});
  EXPECT_EQ(status[1].substr(0, 62), " Angles: " + angles + " Shift: " + shift + " Chi: ");
  EXPECT_NE(run.output.find(
                format_text("(6F8.3)", {t.search_angles[0], t.search_angles[1], t.search_angles[2],
                                        t.centre[0], t.centre[1], t.centre[2]})),
            std::string::npos)
      << run.output;
  const std::vector<std::string> fit = testing::file_lines("trimer.fit");
  ASSERT_EQ(fit.size(), 101u);
  EXPECT_EQ(fit[0].substr(0, 48),
            format_text("(6F8.3)", {t.total_angles[0], t.total_angles[1], t.total_angles[2],
                                    t.centre[0], t.centre[1], t.centre[2]}));
  const double chi = std::stod(fit[0].substr(48));
  EXPECT_GT(chi, 0.8);
  EXPECT_LT(chi, 1.3);
  // The model: three mates; the first one's atoms within 0.01 Å of the truth.
  std::vector<std::array<double, 3>> model;
  std::vector<int> serials;
  for (const std::string& line : testing::file_lines("trimer.pdb")) {
    if (line.rfind("ATOM", 0) != 0) continue;
    model.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                     std::stod(line.substr(46, 8))});
    serials.push_back(std::stoi(line.substr(6, 5)));
  }
  ASSERT_EQ(static_cast<int>(model.size()), 3 * t.first.count());
  // The first subunit numbered from 1; each mate numbered from the subunit's atom count + 1.
  const int n = t.first.count();
  for (int k = 0; k < 3 * n; ++k) {
    ASSERT_EQ(serials[k], (k < n ? 0 : n) + k % n + 1) << "atom record " << k;
  }
  // Its header gives the total turn too.
  EXPECT_NE(
      testing::file_text("trimer.pdb")
          .find(format_text("(A,3F8.3)", {" Monomer rotated by Euler angles", t.total_angles[0],
                                          t.total_angles[1], t.total_angles[2]})),
      std::string::npos);
  EXPECT_NE(testing::file_text("trimer.pdb").find("  Created by SymDUO  "), std::string::npos);
  double worst = 0;
  for (int i = 0; i < t.first.count(); ++i)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(model[i][c] - t.first.xyz[3 * i + c]));
  EXPECT_LT(worst, 0.01);
}

TEST(SymduoProgram, DialogueAppendsTheProgressLines) {
  const Trimer& t = trimer();
  std::string input;
  for (const std::string& line : command_lines(t, t.r - 1)) input += line + "\n";
  std::filesystem::remove("trimer.log");
  const testing::ProcessRun run = testing::run_process(program, {}, testing::ProcessInput{input});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // K = 3 distances × the candidates × 9 axes triples, a line every max(1, K div 20) of them.
  const std::vector<std::string> log = testing::file_lines("trimer.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().substr(0, 16), " 100% done, Chi ");
  std::size_t on_screen = 0;
  for (std::size_t p = run.output.find("% done, Chi ="); p != std::string::npos;
       p = run.output.find("% done, Chi =", p + 1)) {
    ++on_screen;
  }
  EXPECT_EQ(on_screen, log.size());
}

TEST(SymduoProgram, NoConfigurationPassingIsAFailureWithTheStartWritten) {
  const Trimer& t = trimer();
  // The subunits piled up near the axis: every configuration clashes.
  testing::write_lines("symduo.cmd", command_lines(t, 3));
  const testing::ProcessRun run = testing::run_process(program, {"symduo.cmd"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("\n No configuration passed the contact test\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(testing::file_text("symduo.err"),
            testing::fatal_status("SYMDUO", " No configuration passed the contact test", false));
  EXPECT_EQ(testing::file_lines("trimer.fit").size(), 101u);
  EXPECT_TRUE(std::filesystem::exists("trimer.pdb"));
}

TEST(SymduoProgram, NegativeStepsAndShortFiles) {
  const Trimer& t = trimer();
  std::vector<std::string> lines = command_lines(t, t.r - 1);
  struct Row {
    int line;
    std::string answer;
    std::string message;
  };
  for (const Row& row : {Row{13, "-1", " Error reading no of spatial steps in command file"},
                         Row{15, "-2", " Error reading no of angular steps in command file"},
                         Row{17, "", " Error reading iOrd2 in command file"}}) {
    std::vector<std::string> file = lines;
    if (row.answer.empty()) {
      file.resize(static_cast<std::size_t>(row.line));
    } else {
      file[static_cast<std::size_t>(row.line)] = row.answer;
    }
    testing::write_lines("symduo.cmd", file);
    const testing::ProcessRun run = testing::run_process(program, {"symduo.cmd"});
    EXPECT_EQ(run.exit_status, 1) << row.message;
    EXPECT_EQ(testing::file_text("symduo.err"),
              testing::fatal_status("SYMDUO", row.message, false));
  }
}

}  // namespace
}  // namespace pelmo::symduo
