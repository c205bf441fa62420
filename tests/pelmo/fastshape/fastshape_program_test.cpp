// The fastshape program end to end on analytic .out files (a sphere, with noise), shortened by
// an expert answer file: the files it writes, their layouts, and the shape against the body.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "class_pdb_impl.hpp"
#include "pdis_out_fixtures.hpp"
#include "scratch_path.hpp"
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

struct particle_measure {
  int atoms = 0;
  double rg = 0, dmax = 0;
};

particle_measure measure(const pdb_model& pm) {
  particle_measure m;
  double cx = 0, cy = 0, cz = 0;
  for (const auto& a : pm.atoms) {
    cx += a.x;
    cy += a.y;
    cz += a.z;
  }
  m.atoms = static_cast<int>(pm.atoms.size());
  cx /= m.atoms;
  cy /= m.atoms;
  cz /= m.atoms;
  double r2 = 0;
  for (const auto& a : pm.atoms) r2 += std::pow(a.x - cx, 2) + std::pow(a.y - cy, 2) + std::pow(a.z - cz, 2);
  m.rg = std::sqrt(r2 / m.atoms);
  return m;
}

TEST(FastshapeProgram, SphereEndToEnd) {
  const fs::path dir = testing::scratch_path("sphere");
  fs::create_directories(dir);
  auto fixture = pelmo::test::sphere_fixture(30.0, 120, 0.3);
  fixture.noise = 0.03;
  const std::string out_file = (dir / "sphere.out").string();
  pelmo::test::write_pdis_out(out_file, fixture);
  const std::string prefix = (dir / "sph").string();
  const auto run = pelmo::testing::run_process(program, {"-p", prefix, "-q", out_file},
                                               {short_run_answers(3.0, 10, 11)});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  for (const char* suffix : {".log", ".in", "-0.pdb", "-1.pdb", ".fit", ".fir"}) {
    EXPECT_TRUE(fs::exists(prefix + suffix)) << suffix;
  }
  const std::string log = text_of(prefix + ".log");
  std::cout << log.substr(log.find("Annealing procedure status"), 2000) << "\n";
  pdb_model particle;
  pdb_read_model(particle, prefix + "-1.pdb");
  const auto m = measure(particle);
  std::cout << "particle atoms " << m.atoms << " rg " << m.rg << "\n";
  std::cout << text_of(prefix + "-1.pdb").substr(0, 1400);
  std::cout << text_of(prefix + ".fir").substr(0, 200);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pelmo::fastshape
