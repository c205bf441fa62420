// The renderer on the draw log and the pixels read back: the trace's joining distance, the
// sphere radius's floor and ceiling, the nearer of two spheres owning their overlap, atom
// labels, wire-frame styles and the faces that are filled.
#include "rendering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "bench_session.hpp"
#include "failure_text.hpp"
#include "qw/layer.hpp"
#include "scene_fixtures.hpp"

namespace pelmo::modelbench {
namespace {

using testing::add_atomic_body;
using testing::add_surface_body;
using testing::bench_session;
using testing::draws;

// 101 × 101 pixels, view ±50 Å: a pixel per Å, window point (x, y) at pixel (x + 50, 50 − y).
const testing::BenchWindow square_window{101, 101, 100, 100};

void view_50(Bench& bench) {
  bench.scene.scenesized = 50.0;
  setview(bench.scene, bench.graphics, 50.0f);
}

TEST(BenchTrace, JoinsBelowTheDistanceLimitOnly) {
  const auto run = bench_session("", [](Bench& bench) {
    view_50(bench);
    // 4.9 Å, then exactly 5.0 Å (the default rmaxca): one line.
    add_atomic_body(bench, {{0, 0, 0}, {0, 4.9f, 0}, {0, 4.9f, 5.0f}}, {0, 0, 0});
    phrbvi(bench, 2, 2, 1);
    // A body of one atom draws nothing as a trace.
    add_atomic_body(bench, {{10, 10, 0}}, {10, 10, 0});
    phrbvi(bench, 2, 2, 2);
  }, square_window);
  const auto lines = draws(run, "line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "draw 12 line 50,50 50,45 #C800C8 mask FFFF set 6");
}

TEST(BenchTrace, PTraceUsesItsOwnLimitAndThickLinesWiden) {
  const auto run = bench_session("", [](Bench& bench) {
    view_50(bench);
    add_atomic_body(bench, {{0, 0, 0}, {7.0f, 0, 0}, {15.0f, 0, 0}}, {0, 0, 0});
    bench.scene.repatom[1] = "P ";
    bench.scene.thick[1] = 1;
    phrbvi(bench, 2, 2, 1);
  }, square_window);
  // 7 < rmaxp 8 joined as three rows (thick 1: offsets −1, 0, 1); 8.0 not joined.
  const auto lines = draws(run, "line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "draw 12 line 50,49 57,49 #C800C8 mask FFFF set 8");
  EXPECT_EQ(lines[2], "draw 12 line 50,51 57,51 #C800C8 mask FFFF set 8");
}

TEST(BenchSpheres, RadiusFloorAndCirclesBeyondTheTemplate) {
  const auto run = bench_session("", [](Bench& bench) {
    view_50(bench);
    add_atomic_body(bench, {{0, 0, 0}}, {0, 0, 0});
    bench.scene.drawmode[1] = circle_drawing;
    bench.scene.darad[1] = 0.5;  // r = trunc(101·0.5/100) = 0, drawn with 2
    phrbvi(bench, 2, 2, 1);
    bench.scene.drawmode[1] = sphere_drawing;
    bench.scene.darad[1] = 300.0;  // r = 303 > 300: circles
    phrbvi(bench, 2, 2, 1);
    EXPECT_EQ(bench.scene.drawmode[1], sphere_drawing);
  }, square_window);
  const auto ellipses = draws(run, "ellipse");
  ASSERT_EQ(ellipses.size(), 2u);
  EXPECT_EQ(ellipses[0].substr(0, 28), "draw 12 ellipse 49,49 51,51 ");
  EXPECT_EQ(ellipses[1].substr(0, 34), "draw 12 ellipse -252,-252 352,352 ");
  EXPECT_TRUE(draws(run, "pixels").empty());
}

TEST(BenchSpheres, TheNearerOfTwoOverlappingSpheresOwnsTheirOverlap) {
  bench_session("", [](Bench& bench) {
    view_50(bench);
    // Farther atom on the left, nearer on the right, 10 pixels apart, radius 9 pixels.
    add_atomic_body(bench, {{-5, 0, -1}, {5, 0, 3}}, {0, 0, 1});
    Scene& s = bench.scene;
    s.drawmode[1] = sphere_drawing;
    s.darad[1] = 9.0;  // r = trunc(101·9/100) = 9
    s.bodycolour[1] = 2;
    phrbvi(bench, 2, 2, 1);
    std::vector<SpherePoint> sphere;
    build_sphere_template(9, sphere);
    auto level_at = [&](int dx, int dy) {
      for (const SpherePoint& p : sphere)
        if (p.dx == dx && p.dy == dy) return p.level;
      return -1;
    };
    // The overlap's centre pixel (50, 50): 5 pixels left of the nearer atom at (55, 50), 5
    // right of the farther one at (45, 50); their levels differ under the light from the left.
    const int nearer = level_at(-5, 0), farther = level_at(5, 0);
    ASSERT_NE(nearer, farther);
    EXPECT_EQ(qw::pixel(model_unit, 50, 50), sphere_rgb(2, nearer, 6, 1.0));
    // Outside the nearer sphere the farther one shows.
    EXPECT_EQ(qw::pixel(model_unit, 38, 50), sphere_rgb(2, level_at(-7, 0), 6, 1.0));
    // The template's levels: brightest towards the light, never negative.
    EXPECT_EQ(level_at(0, 0), static_cast<int>(25 * 2 / 2.44948974));
    for (const SpherePoint& p : sphere) EXPECT_GE(p.level, 0);
  }, square_window);
}

TEST(BenchLabels, OrdinalsInTheTraceAndAtEachSphere) {
  const auto run = bench_session("", [](Bench& bench) {
    view_50(bench);
    std::vector<Vec3> atoms;
    for (int k = 0; k < 10; ++k) atoms.push_back({-40.0f + 8.0f * k, 0.0f, static_cast<float>(k % 3)});
    add_atomic_body(bench, atoms, {0, 0, 0});
    bench.scene.atomnum[1] = 1;
    phrbvi(bench, 2, 2, 1);
    bench.scene.drawmode[1] = sphere_drawing;
    phrbvi(bench, 2, 2, 1);
  }, square_window);
  const auto texts = draws(run, "text");
  ASSERT_EQ(texts.size(), 20u);
  // The trace labels atoms 1..10 in order, at (px + 3, py − 3), in the cell of the font the
  // layer chose for the label's option text.
  const auto fonts = run.lines("font 12 \"h12w8r\" -> ");
  ASSERT_FALSE(fonts.empty());
  const std::string cell = fonts.front().substr(fonts.front().rfind(' ') + 1);
  EXPECT_EQ(texts[8], "draw 12 text 77,47 cell " + cell + " #C800C8 \"9    \"");
  EXPECT_EQ(texts[9], "draw 12 text 85,47 cell " + cell + " #C800C8 \"10   \"");
  // The spheres are visited nearest first; each label names the atom it stands at.
  for (std::size_t k = 10; k < 20; ++k) {
    const std::string& t = texts[k];
    const int x = std::stoi(t.substr(13));
    const int ordinal = (x - 3 - 10) / 8 + 1;
    EXPECT_NE(t.find("\"" + ordinal_label(ordinal) + "\""), std::string::npos) << t;
  }
  EXPECT_EQ(ordinal_label(1234), "1234 ");
  EXPECT_EQ(ordinal_label(20000), "20000");
}

// An octahedron of radius 20 Å about the origin, faces counter-clockwise seen from outside
// (with facesign 1 the lower pyramid's faces are the ones turned to the viewer).
const std::vector<Vec3> octahedron = {{20, 0, 0}, {-20, 0, 0}, {0, 20, 0},
                                      {0, -20, 0}, {0, 0, 20}, {0, 0, -20}};
const std::vector<std::array<int, 3>> octahedron_faces = {
    {0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};

TEST(BenchSurfaces, WireFrameStylesAndTheIllMode) {
  std::string failure;
  const auto run = bench_session("", [&](Bench& bench) {
    view_50(bench);
    add_surface_body(bench, octahedron, octahedron_faces, {0, 0, 0});
    facenormals(bench);
    for (int mode : {1, 2, -2, 3}) {
      phrbvi(bench, mode, 2, 1);
      qw::trace_line("end of mode");
    }
    failure = pelmo::testing::failure_of([&] { phrbvi(bench, 4, 2, 1); });
  }, square_window);
  EXPECT_EQ(failure, "ERR: PHRBVI - ILL MODE");
  // Lines per mode: all 12 edges; the 8 edges with a face towards the viewer (the upper
  // pyramid's); the same for −2; the outline, the 4 edges around the equator.
  std::vector<int> counts(1, 0);
  std::istringstream in(run.trace);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("draw 12 line", 0) == 0) ++counts.back();
    if (line == "end of mode") counts.push_back(0);
  }
  EXPECT_EQ(counts, (std::vector<int>{12, 8, 8, 4, 0}));
}

TEST(BenchSurfaces, FlatFacesTurnedToTheViewerAreFilled) {
  const auto run = bench_session("", [](Bench& bench) {
    view_50(bench);
    // One face towards the viewer and one edge-on (normal z exactly 0); with facesign 1 the
    // faces that face the viewer run clockwise as seen from it.
    add_surface_body(bench, {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {0, 0, 10}, {0, 0, -10},
                             {20, 20, 0}},
                     {{0, 2, 1}, {3, 4, 5}}, {0, 0, 0});
    drawbody(bench, 1);
    // The lit face's level: normal (0, 0, 1), p = trunc(25·2/2.45) = 20.
    EXPECT_EQ(qw::pixel(model_unit, 55, 45), shade_rgb(1, 20, 1.0));
  }, square_window);
  EXPECT_EQ(draws(run, "pixels").size(), 1u);
}

TEST(BenchSurfaces, SmoothFacesAreShadedFromTheirVertexNormals) {
  const auto run = bench_session("", [](Bench& bench) {
    view_50(bench);
    add_surface_body(bench, octahedron, octahedron_faces, {0, 0, 0});
    bench.scene.iactive = 1;
    smoothbody(bench, 1);
    // The apex (0, 0, 20) has the mean normal (0, 0, 1) of its four faces: level
    // 25·2/2.45 = 20.4 at the centre pixel, dithered between 20 and 21.
    const unsigned centre = *qw::pixel(model_unit, 50, 50);
    EXPECT_TRUE(centre == shade_rgb(1, 20, 1.0) || centre == shade_rgb(1, 21, 1.0)) << centre;
  }, square_window);
  // Four faces towards the viewer, one pixel list each.
  EXPECT_EQ(draws(run, "pixels").size(), 4u);
}

TEST(BenchSurfaces, VertexOfNoFaceTakesTheLowestLevel) {
  bench_session("", [](Bench& bench) {
    view_50(bench);
    add_surface_body(bench, {{0, 0, 5}, {10, 0, 0}, {0, 10, 0}}, {{0, 2, 1}}, {0, 0, 0});
    // The third vertex loses its face in the vertex-face table.
    Scene& s = bench.scene;
    s.vfacep[4] = s.vfacep[3];
    s.iactive = 1;
    smoothbody(bench, 1);
    // It is the triangle's top vertex, pixel (50, 40), painted in level 1.
    EXPECT_EQ(qw::pixel(model_unit, 50, 40), shade_rgb(1, 1, 1.0));
  }, square_window);
}

}  // namespace
}  // namespace pelmo::modelbench
