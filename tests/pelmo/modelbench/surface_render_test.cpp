// A loaded icosphere drawn filled, flat (F) and smooth (S): the pixels it covers against the
// disc π(R·pixels per Å)² of the sphere it approximates, and its brightest pixel toward the
// light (−1, 1, 2)/√6, read back from the window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "bench_session.hpp"
#include "drawing.hpp"
#include "rendering.hpp"
#include "surface_bodies.hpp"
#include "surface_files.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;

struct Coverage {
  int covered = 0;
  double brightest_x = 0, brightest_y = 0;  // centroid of the pixels of the highest level
};

// The pixels drawn, and where the highest shade level of the ramp of colour code `code` lies
// (levels are told by their colour: the ramp's channels keep only their low 8 bits, so the
// colour's brightness is no measure of the level).
Coverage read_back(int size, int code, double bright) {
  Coverage c;
  std::vector<unsigned> ramp;
  for (int p = 0; p <= 25; ++p) ramp.push_back(shade_rgb(code, p, bright));
  int best = -1, count = 0;
  double sx = 0, sy = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const unsigned rgb = qw::pixel(model_unit, x, y).value_or(0);
      if (rgb == 0) continue;
      ++c.covered;
      int level = -1;
      for (int p = 25; p >= 0 && level < 0; --p)
        if (ramp[static_cast<std::size_t>(p)] == rgb) level = p;
      if (level > best) best = level, count = 0, sx = sy = 0;
      if (level == best) ++count, sx += x, sy += y;
    }
  c.brightest_x = sx / count;
  c.brightest_y = sy / count;
  return c;
}

TEST(BenchSurfaceTruth, FilledIcosphereCoversItsDiscAndFacesTheLight) {
  const fs::path folder = fs::current_path() / "surface_render";
  fs::create_directories(folder);
  const double radius = 10.0;  // Å
  const auto sphere = testing::icosphere(radius, {0, 0, 0}, 3);
  testing::write_body_file((folder / "s.sld").string(), sphere, (folder / "s.ph").string(), 40.0f,
                           {0, 0, 0});
  testing::write_bytes((folder / "s.ph").string(), testing::topology_bytes(testing::topology_of(sphere)));
  constexpr int size = 451;  // a square view of ±20 Å: 450 / 40 pixels per Å
  std::vector<Coverage> drawn;
  const auto run = testing::bench_session("", [&](Bench& bench) {
    int status = 0;
    loadsld(bench, (folder / "s.sld").string(), status);
    ASSERT_EQ(bench.scene.nbody, 1);
    setview(bench.scene, bench.graphics, 20.0f);
    bench.scene.iactive = 1;
    for (bool smooth : {false, true}) {
      bench.graphics.clear();
      if (smooth) {
        smoothbody(bench, 1);
      } else {
        drawbody(bench, 1);
      }
      drawn.push_back(read_back(size, bench.scene.bodycolour[1], bench.scene.bright[1]));
    }
  }, {size, size, size, size});
  fs::remove_all(folder);
  ASSERT_EQ(run.status, 0) << run.trace;
  const double pixels_per_angstrom = (size - 1) / 40.0;
  const double disc = std::numbers::pi * std::pow(radius * pixels_per_angstrom, 2);
  // The light's point of the sphere, seen from the front: R·(−1, 1)/√6 from the centre.
  const double centre = (size - 1) / 2.0, offset = radius * pixels_per_angstrom / std::sqrt(6.0);
  for (const Coverage& c : drawn) {
    EXPECT_NEAR(c.covered, disc, 0.03 * disc);
    EXPECT_NEAR(c.brightest_x, centre - offset, 0.15 * radius * pixels_per_angstrom);
    EXPECT_NEAR(c.brightest_y, centre - offset, 0.15 * radius * pixels_per_angstrom);
  }
}

}  // namespace
}  // namespace pelmo::modelbench
