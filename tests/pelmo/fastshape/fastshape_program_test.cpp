// The fastshape program end to end on analytic .out files (a sphere, with noise), shortened by
// an expert answer file: the files it writes, their layouts, and the shape against the body.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <latch>
#include <numbers>
#include <set>
#include <sstream>
#include <thread>

#include "class_pdb_impl.hpp"
#include "sasdata/curve_conditioning.hpp"
#include "pdis_out_fixtures.hpp"
#include "scoped_variable.hpp"  // for ScopedVariable
#include "scratch_path.hpp"
#include "shape_measure.hpp"
#include "subprocess.hpp"

namespace pelmo::fastshape {
namespace {

namespace fs = std::filesystem;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/fastshape";

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An expert run short enough for the tests: radius, order, proportion, knots, weighting,
// seed, steps, iterations, successes, schedule factor; the penalty weights by default.
std::string short_run_answers(double radius, int order, int seed) {
  std::ostringstream a;
  a << radius << "\n" << order << "\n1\n\ne\n" << seed << "\n60\n6000\n600\n6\n0.85\n\n\n\n\n";
  return a.str();
}

// A short run of the program on a fixture; the files stay until the scratch folder goes.
struct program_run {
  fs::path dir;
  std::string prefix;
  pelmo::testing::ProcessRun process;
};

// The run's folder with the fixture's .out file, and the program's arguments for it.
program_run prepare_run(const pelmo::test::PdisOutFixture& fixture, const std::string& name,
                        std::vector<std::string>& options) {
  program_run r;
  r.dir = testing::scratch_path(name);
  fs::create_directories(r.dir);
  const std::string out_file = (r.dir / (name + ".out")).string();
  pelmo::test::write_pdis_out(out_file, fixture);
  r.prefix = (r.dir / name).string();
  options.insert(options.begin(), {"-q", "-p", r.prefix});
  options.push_back(out_file);
  return r;
}

program_run run_on(const pelmo::test::PdisOutFixture& fixture, const std::string& name,
                   std::vector<std::string> options, const std::string& answers) {
  program_run r = prepare_run(fixture, name, options);
  r.process = pelmo::testing::run_process(program, options, {answers});
  return r;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

double header_value(const std::string& pdb, const std::string& key) {
  const auto at = pdb.find(key);
  if (at == std::string::npos) return -1;
  return std::stod(pdb.substr(pdb.find(':', at) + 1, 20));
}

TEST(FastshapeProgram, SphereGivesItsSizeAndFitsTheData) {
  auto fixture = pelmo::test::sphere_fixture(30.0, 120, 0.3);
  fixture.noise = 0.03;
  const auto r = run_on(fixture, "sphere", {}, short_run_answers(3.0, 15, 11));
  ASSERT_EQ(r.process.exit_status, 0) << r.process.output << r.process.errors;
  // Quiet: the screen holds the questions only, no log line.
  EXPECT_EQ(r.process.output.find("Run as:"), std::string::npos);
  EXPECT_EQ(r.process.output.find("Step:"), std::string::npos);
  for (const char* suffix : {".log", ".in", "-0.pdb", "-1.pdb", ".fit", ".fir"}) {
    EXPECT_TRUE(fs::exists(r.prefix + suffix)) << suffix;
  }
  const std::string log = text_of(r.prefix + ".log");
  EXPECT_EQ(log.substr(0, 53), "fastshape ........................................ : ");
  EXPECT_NE(log.find("\nAnnealing procedure status ....................... : cooled down\n"
                     "Preparing output files ........................... : pdb, fit, fir\n"
                     "Log closed "),
            std::string::npos);
  const std::string particle_file = text_of(r.prefix + "-1.pdb");
  const std::string solvent_file = text_of(r.prefix + "-0.pdb");
  const double rg = header_value(particle_file, "Phase radius of gyration");
  const double dmax = header_value(particle_file, "Maximum phase diameter");
  const double volume = header_value(particle_file, "Total excluded DAM volume");
  // A sphere of radius 30 Å: Rg = sqrt(3/5) 30 = 23.24 Å, diameter 60 Å, volume 113 097 Å^3.
  EXPECT_NEAR(rg / 23.2379, 1.0, 0.03);
  EXPECT_NEAR(volume / 113097.0, 1.0, 0.15);
  std::cout << "sphere: Rg " << rg << ", Dmax " << dmax << ", volume " << volume << "\n";
  // The surface of a bead model is rough: 67.2 Å here and 66.6 Å for the fast preset, 11 to
  // 12 % above the sphere's 60 Å (the closing note reports it against the 10 % aimed at).
  EXPECT_NEAR(dmax / 60.0, 1.0, 0.15);
  // Both files count the same atoms, and their phases add up.
  const double total = header_value(particle_file, "Overall number of dummy atoms");
  EXPECT_EQ(total, header_value(solvent_file, "Overall number of dummy atoms"));
  EXPECT_EQ(header_value(particle_file, "Dummy atoms in output phase") +
                header_value(solvent_file, "Dummy atoms in output phase"),
            total);
  const auto fir = lines_of(text_of(r.prefix + ".fir"));
  ASSERT_GT(fir.size(), 100u);
  ASSERT_EQ(fir[0].substr(0, 54), "   sExp  |  iExp |  Err | iFit(+Const) | SQRT(Chi)=   ");
  const double chi = std::stod(fir[0].substr(51));
  EXPECT_GT(chi, 0.8);
  // The fit is resampled from the grid's 20 knots by a spline through log I, which misses the
  // sphere's minima: the target itself, resampled so, fits the data only to SQRT(Chi) = 1.36.
  // The model must fit as well as that reference.
  EXPECT_GT(chi, 0.8);
  const auto fit_rows = lines_of(text_of(r.prefix + ".fit"));
  double target_chi2 = 0;
  for (std::size_t i = 0; i + 1 < fir.size() && i < fit_rows.size(); ++i) {
    std::istringstream fir_row(fir[i + 1]), fit_row(fit_rows[i]);
    double s = 0, j_exp = 0, error = 0, model = 0, target = 0;
    fir_row >> s >> j_exp >> error >> model;
    fit_row >> s >> target;
    target_chi2 += std::pow((j_exp - target) / error, 2);
  }
  const double target_chi = std::sqrt(target_chi2 / (fit_rows.size() - 1));
  std::cout << "sphere: SQRT(Chi) " << chi << ", of the resampled target " << target_chi << "\n";
  EXPECT_LT(chi, 1.05 * target_chi);
  const auto fit = lines_of(text_of(r.prefix + ".fit"));
  // The grid ends at s_max - s_min = 0.2975: the last measured point (0.3) is left out.
  EXPECT_EQ(fit.size(), 119u);
  EXPECT_EQ(fir.size(), 120u);
  EXPECT_EQ(fit[0].size(), 42u);

  // The model column of the .fit is the scattering of the model's atoms: the Debye sum over
  // the particle file, on the grid, resampled the same way, up to one factor.
  pdb_model particle;
  pdb_read_model(particle, r.prefix + "-1.pdb");
  const int knots = 20;  // max(2 ceil(60 (0.3 - 0.0025) / pi), 20)
  const double s_min = 0.0025, s_max = 0.3;
  std::vector<double> grid(knots), debye(knots);
  for (int i = 0; i < knots; ++i) grid[i] = i * (s_max - s_min) / (knots - 1);
  for (int i = 0; i < knots; ++i) {
    double sum = 0;
    for (const auto& a : particle.atoms) {
      for (const auto& b : particle.atoms) {
        const double x = grid[i] * std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
        sum += x < 1e-12 ? 1.0 : std::sin(x) / x;
      }
    }
    debye[i] = std::log10(sum);
  }
  std::vector<double> s_used, model_column;
  for (const auto& line : fit) {
    std::istringstream row(line);
    double s = 0, target = 0, model = 0;
    row >> s >> target >> model;
    s_used.push_back(s);
    model_column.push_back(model);
  }
  std::vector<double> resampled_debye(s_used.size());
  respline(knots, grid, debye, static_cast<int>(s_used.size()), s_used, resampled_debye);
  const double ratio0 = model_column[0] / std::pow(10.0, resampled_debye[0]);
  double worst = 0;
  for (std::size_t i = 0; i < s_used.size(); ++i) {
    worst = std::max(worst, std::fabs(model_column[i] / std::pow(10.0, resampled_debye[i]) / ratio0 - 1));
  }
  EXPECT_LT(worst, 0.005);
  fs::remove_all(r.dir);
}

TEST(FastshapeProgram, SymmetricParticlesAndOneSeedOneResult) {
  const auto fixture = pelmo::test::sphere_fixture(25.0, 80, 0.3);
  struct group {
    const char* name;
    int n, k;
  };
  for (const auto& g : {group{"p3", 3, 1}, group{"p4", 4, 1}, group{"p22", 2, 2}, group{"p62", 6, 2}}) {
    const auto r = run_on(fixture, g.name, {"-s", g.name}, short_run_answers(3.5, 8, 3));
    ASSERT_EQ(r.process.exit_status, 0) << g.name << r.process.output << r.process.errors;
    pdb_model particle;
    pdb_read_model(particle, r.prefix + "-1.pdb");
    ASSERT_GT(particle.atoms.size(), 50u) << g.name;
    // Every atom turned by 2pi/n about z (and by pi about y for Pn2) meets an atom.
    auto has_atom_at = [&](double x, double y, double z) {
      for (const auto& b : particle.atoms) {
        if (std::hypot(b.x - x, b.y - y, b.z - z) < 0.01) return true;
      }
      return false;
    };
    int unmatched = 0;
    for (const auto& a : particle.atoms) {
      const double angle = 2 * std::numbers::pi / g.n;
      const double x = std::cos(angle) * a.x - std::sin(angle) * a.y;
      const double y = std::sin(angle) * a.x + std::cos(angle) * a.y;
      if (!has_atom_at(x, y, a.z)) ++unmatched;
      if (g.k == 2 && !has_atom_at(-a.x, a.y, -a.z)) ++unmatched;
    }
    if (g.n == 4) {
      // A four-fold axis does not map the close packing onto itself: a mate that lands within
      // the coincidence distance of another atom's mate is left to that atom's phase, so a few
      // images can differ (3 of 213 atoms for this seed).
      EXPECT_LE(unmatched, static_cast<int>(particle.atoms.size()) / 50) << g.name;
    } else {
      EXPECT_EQ(unmatched, 0) << g.name;
    }
    if (std::string(g.name) == "p22") {
      const auto again = run_on(fixture, "p22b", {"-s", "P222"}, short_run_answers(3.5, 8, 3));
      ASSERT_EQ(again.process.exit_status, 0);
      EXPECT_EQ(text_of(again.prefix + "-1.pdb"), text_of(r.prefix + "-1.pdb"));
      EXPECT_EQ(text_of(again.prefix + ".fir"), text_of(r.prefix + ".fir"));
      fs::remove_all(again.dir);
    }
    fs::remove_all(r.dir);
  }
}

// The number after the caption's " : " in a text, or -1 without the caption.
long long caption_number(const std::string& text, const std::string& caption) {
  const auto at = text.find(caption);
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(text.find(" : ", at) + 3));
}

// Runs started together, as a script or a cluster starts them, take the seed from the clock
// (the default of the seed question) and must not share it: sixteen runs started at one moment
// draw sixteen seeds, each logged and kept in its answer file (three such groups, as starts in
// one millisecond are common but not certain).
TEST(FastshapeProgram, RunsStartedTogetherTakeDifferentSeeds) {
  pelmo::testing::ScopedVariable fixed_seed("PELMO_SEED");
  fixed_seed.unset();
  const auto fixture = pelmo::test::sphere_fixture(25.0, 40, 0.3);
  // One temperature of a hundred trials; the seed question answered by its default.
  const std::string answers = "3.5\n4\n1\n\ne\n\n1\n100\n10\n1\n0.85\n\n\n\n\n";
  constexpr int count = 16;
  for (int group = 0; group < 3; ++group) {
    std::vector<std::vector<std::string>> options(count);
    std::vector<program_run> runs;
    for (int k = 0; k < count; ++k)
      runs.push_back(prepare_run(fixture, "run" + std::to_string(k), options[k]));
    {
      std::latch start(count);
      std::vector<std::jthread> starters;
      for (int k = 0; k < count; ++k) {
        starters.emplace_back([&, k] {
          start.arrive_and_wait();
          runs[k].process = pelmo::testing::run_process(program, options[k], {answers});
        });
      }
    }
    std::set<long long> seeds;
    for (const program_run& r : runs) {
      ASSERT_EQ(r.process.exit_status, 0) << r.process.output << r.process.errors;
      const long long seed = caption_number(text_of(r.prefix + ".log"), "Initial random seed");
      EXPECT_GE(seed, 0);
      const std::string answer_file = text_of(r.prefix + ".in");
      const auto row = answer_file.rfind('\n', answer_file.find("! initial random seed")) + 1;
      EXPECT_EQ(std::stoll(answer_file.substr(row)), seed);
      seeds.insert(seed);
      fs::remove_all(r.dir);
    }
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(count)) << "runs sharing a seed, group " << group;
  }
}

TEST(FastshapeProgram, ElongatedBodiesGiveTheirShape) {
  struct body {
    const char* name;
    std::function<bool(double, double, double)> inside;
    std::vector<std::string> options;
  };
  const std::vector<body> bodies = {
      {"prolate", [](double x, double y, double z) {
         return x * x / (16.0 * 16) + y * y / (16.0 * 16) + z * z / (36.0 * 36) <= 1;
       }, {"-a", "prolate"}},
      {"dumbbell", [](double x, double y, double z) {
         return x * x + y * y + (z - 17) * (z - 17) <= 15.0 * 15 ||
                x * x + y * y + (z + 17) * (z + 17) <= 15.0 * 15;
       }, {}},
  };
  for (const auto& b : bodies) {
    const std::vector<double> xyz = pelmo::test::fill_body(40.0, 2.0, b.inside);
    const auto fixture = pelmo::test::cloud_fixture(xyz, 100, 0.3);
    pelmo::test::Points cloud;
    for (std::size_t i = 0; i < xyz.size(); i += 3) cloud.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
    // The body on a coarser lattice for the comparison (the model's own spacing is 6 Å).
    pelmo::test::Points reference;
    for (const auto& p : cloud) {
      if (std::fmod(std::fabs(p[0]), 6.0) < 1e-9 && std::fmod(std::fabs(p[1]), 6.0) < 1e-9 &&
          std::fmod(std::fabs(p[2]), 6.0) < 1e-9) {
        reference.push_back(p);
      }
    }
    const auto r = run_on(fixture, b.name, b.options, short_run_answers(3.0, 12, 21));
    ASSERT_EQ(r.process.exit_status, 0) << b.name << r.process.output << r.process.errors;
    pdb_model particle;
    pdb_read_model(particle, r.prefix + "-1.pdb");
    pelmo::test::Points model;
    for (const auto& a : particle.atoms) model.push_back({a.x, a.y, a.z});
    const double rg = header_value(text_of(r.prefix + "-1.pdb"), "Phase radius of gyration");
    EXPECT_NEAR(rg / fixture.rg, 1.0, 0.05) << b.name;
    const double discrepancy = pelmo::test::aligned_nsd(model, reference);
    std::cout << b.name << ": Rg " << rg << " (body " << fixture.rg << "), NSD " << discrepancy
              << "\n";
    EXPECT_LE(discrepancy, 1.0) << b.name;
    fs::remove_all(r.dir);
  }
}

TEST(FastshapeProgram, StopsAndNormalEnds) {
  const auto help = pelmo::testing::run_process(program, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.output.substr(0, help.output.find('\n')), "Usage: " + program + " [[OPTIONS] PDISFILE]");
  const auto bad = pelmo::testing::run_process(program, {"--unit=parsec", "x.out"});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.output, " error: unknown argument to UNIT option: parsec\n");
  const auto missing = pelmo::testing::run_process(program, {"/nonexistent/data.out"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.output, " /nonexistent/data.out: no such file or directory or not readable\n");
  // End of input at a question is an input error of this dialogue: its message and status 1,
  // before any answer and after a refused one alike.
  for (const std::string answers : {"", "none.out\n"}) {
    const auto ended = pelmo::testing::run_process(program, {}, {answers});
    EXPECT_EQ(ended.exit_status, 1) << ended.output;
    EXPECT_NE(ended.output.find("PDIS output file?"), std::string::npos) << ended.output;
    // The message ends the screen, after the question that waited for the answer.
    const std::string message = " I05RSL ---E- End of file on the standard input\n";
    EXPECT_TRUE(ended.output.ends_with(": " + message)) << ended.output;
  }
}

}  // namespace
}  // namespace pelmo::fastshape
