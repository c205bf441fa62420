// The bench's drawing layer: colour codes written back as the palette routines reduce them,
// the shade ramps at their ends, line styles, the view's pixel mapping, the triangle painters'
// degenerate rows, the dither's mean level and the grid's lines at the view's edges, checked
// on the scene, the draw log and the pixels read back from the window.
#include "drawing.hpp"

#include <gtest/gtest.h>

#include "bench_session.hpp"
#include "qw/layer.hpp"
#include "recording_window_services.hpp"

namespace pelmo::modelbench {
namespace {

using testing::bench_session;
using testing::draws;

TEST(BenchColours, CodesAreReducedInTheVariable) {
  struct Case {
    int code, drawn_rgb, stored;
    const char* source;
  } cases[] = {
      {5, 0xC80000, 5, "red of the palette"},
      {15, 0xC80000, 5, "15 is reduced by 10 and draws red"},
      {11, 0xC800C8, 1, "the panel's black (11) becomes magenta"},
      {25, 0x000000, 15, "still above 10 after one reduction: palette index 0"},
      {10, 0xCDBE87, 10, "the palette's white"},
      {0, 0x123456, 0, "0 changes nothing"},
  };
  pelmo::test::RecordingServices services;
  Graphics g(services, model_unit);
  for (const Case& c : cases) {
    g.set_colour(0x123456);
    int code = c.code;
    setcolourcode(g, code);
    EXPECT_EQ(g.colour(), static_cast<unsigned>(c.drawn_rgb)) << c.source;
    EXPECT_EQ(code, c.stored) << c.source;
  }
}

TEST(BenchColours, ShadeRampsReachTheirTopAtLevel25) {
  struct Case {
    int code;
    unsigned rgb;
    const char* source;
  } cases[] = {
      {1, 0xFF00FF, "6·25 + 105 = 255"}, {6, 0x0000FF, "6·25 + 105 = 255"},
      {7, 0xDCDCDC, "6·25 + 70 = 220"},  {8, 0xF07878, "(240, 120, 120)"},
      {9, 0x963CF0, "(150, 60, 240)"},
  };
  for (const Case& c : cases) EXPECT_EQ(shade_rgb(c.code, 25, 1.0), c.rgb) << c.source;
  // The factor truncates each channel: 0.5·255 = 127.5 → 127.
  EXPECT_EQ(shade_rgb(5, 25, 0.5), 0x7F0000u);
  // Above 255 only the low eight bits stay: 6·30 + 105 = 285 → 29.
  EXPECT_EQ(shade_rgb(5, 30, 1.0), 0x1D0000u);
}

TEST(BenchColours, BodyColourUsesTheBrightnessOfTheBodyDrawn) {
  pelmo::test::RecordingServices services;
  Bench bench(services);
  set_start_values(bench.scene);
  bench.scene.iactive = 2;
  bench.scene.bodycolour[2] = 15;  // reduced to 5 in the table
  bench.scene.bright[2] = 0.5;
  bench.scene.bright[5] = 1.0;  // the entry the colour code numbers is not the factor
  setbodycolour(bench.scene, bench.graphics, 25);
  EXPECT_EQ(bench.graphics.colour(), 0x7F0000u);
  EXPECT_EQ(bench.scene.bodycolour[2], 5);
  bench.scene.bodycolour[2] = 10;  // no ramp: the colour stays
  setbodycolour(bench.scene, bench.graphics, 3);
  EXPECT_EQ(bench.graphics.colour(), 0x7F0000u);
}

TEST(BenchLineStyles, OutOfRangeIsSolidAndWrittenBack) {
  pelmo::test::RecordingServices services;
  Graphics g(services, model_unit);
  struct Case {
    int n, mask, stored;
  } cases[] = {{0, 0xFFFF, 1}, {2, 0xF6F6, 2}, {3, 0x3333, 3}, {4, 0xF3F3, 4}, {7, 0xFFFF, 1}};
  for (const Case& c : cases) {
    int n = c.n;
    setlstyle(g, n);
    EXPECT_EQ(g.mask(), static_cast<unsigned>(c.mask)) << c.n;
    EXPECT_EQ(n, c.stored) << c.n;
  }
  int index = 16;
  setcolix(g, index);
  EXPECT_EQ(index, 15);
  EXPECT_EQ(g.colour(), 0xFFFFFFu);
}

TEST(BenchView, HalfWidthFollowsTheFrameAspect) {
  pelmo::test::RecordingServices services;
  Bench bench(services);
  bench.scene.viewpixw = 800;
  bench.scene.viewpixh = 600;
  bench.graphics.attach({801, 601});
  setview(bench.scene, bench.graphics, 30.0f);
  // ±40 Å across and ±30 Å up on 801 × 601 pixels: 10 pixels an Å, y downward in pixels.
  EXPECT_EQ(bench.graphics.pixel_of(-40, 30), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(bench.graphics.pixel_of(0, 0), (std::pair<int, int>{400, 300}));
  EXPECT_EQ(bench.graphics.pixel_of(40, -30), (std::pair<int, int>{800, 600}));
  EXPECT_EQ(bench.graphics.pixel_of(1.04, 1.06), (std::pair<int, int>{410, 289}));
}

TEST(BenchTrimlen, LastCharacterThatIsNeitherBlankNorNul) {
  struct Case {
    std::string text;
    int n, expected;
  } cases[] = {{"ab  ", 4, 2},
               {std::string("abc\0\0", 5), 5, 3},
               {std::string("a b \0 ", 6), 6, 3},
               {"    ", 4, 0},
               {"abc", 0, 0},
               {"abcdef", 4, 4}};
  for (const Case& c : cases) EXPECT_EQ(trimlen(c.text, c.n), c.expected) << c.text;
}

// On a window of 101 × 101 pixels with the view ±50 Å (aspect 1): a pixel per Å, the window
// point (x, y) at pixel (x + 50, 50 − y).
const testing::BenchWindow square_window{101, 101, 100, 100};

TEST(BenchTriangles, OneRowTrianglePaintsItsTopVertexOnly) {
  const auto run = bench_session("", [](Bench& bench) {
    setview(bench.scene, bench.graphics, 50.0f);
    bench.graphics.set_colour(0x00FF00);
    const float xs[3] = {-10.0f, 0.0f, 10.2f}, ys[3] = {5.1f, 5.0f, 5.2f};
    filltri(bench.graphics, xs, ys);
    // Rows 44.8..45 round to 45: the topmost vertex (y 5.2, x 10.2) is pixel (60, 45).
    EXPECT_EQ(qw::pixel(model_unit, 60, 45), 0x00FF00u);
    EXPECT_EQ(qw::pixel(model_unit, 50, 45), 0x000000u);
    EXPECT_EQ(qw::pixel(model_unit, 40, 45), 0x000000u);
  }, square_window);
  const auto pixels = draws(run, "pixels");
  ASSERT_EQ(pixels.size(), 1u);
  EXPECT_EQ(pixels[0], "draw 12 pixels 1 from 60,45 #00FF00 set 1");
}

TEST(BenchTriangles, FlatTriangleFillsRowsBetweenItsEdges) {
  bench_session("", [](Bench& bench) {
    setview(bench.scene, bench.graphics, 50.0f);
    bench.graphics.set_colour(0xFF0000);
    // A right triangle with its legs on pixel row 60 and column 40, from (40, 40) to (60, 60).
    const float xs[3] = {-10.0f, -10.0f, 10.0f}, ys[3] = {10.0f, -10.0f, -10.0f};
    filltri(bench.graphics, xs, ys);
    int painted = 0;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 101; ++x) painted += qw::pixel(model_unit, x, y) == 0xFF0000u;
    // Row y (40..60) holds columns 40..y: 21 · 22 / 2 pixels.
    EXPECT_EQ(painted, 231);
    EXPECT_EQ(qw::pixel(model_unit, 40, 40), 0xFF0000u);
    EXPECT_EQ(qw::pixel(model_unit, 41, 40), 0x000000u);
    EXPECT_EQ(qw::pixel(model_unit, 60, 60), 0xFF0000u);
  }, square_window);
}

TEST(BenchTriangles, ShadeSpanWithEqualEndsPaintsTheMeanLevel) {
  pelmo::test::RecordingServices services;
  Bench bench(services);
  set_start_values(bench.scene);
  bench.scene.iactive = 5;  // colour code 5, red
  std::vector<ColouredPixel> pixels;
  shadespan(bench.scene, bench.graphics, 7, 10.0f, 7, 21.0f, 3, pixels);
  ASSERT_EQ(pixels.size(), 1u);
  EXPECT_EQ(pixels[0].x, 7);
  EXPECT_EQ(pixels[0].rgb, shade_rgb(5, 15, 1.0));  // trunc((10 + 21) / 2)
  // A span at a fractional level 10.5: (0.5·25 − 0.5) = 12 lifts the dither cells below 12.
  pixels.clear();
  shadespan(bench.scene, bench.graphics, 0, 10.5f, 3, 10.5f, 0, pixels);
  ASSERT_EQ(pixels.size(), 4u);
  const unsigned low = shade_rgb(5, 10, 1.0), high = shade_rgb(5, 11, 1.0);
  EXPECT_EQ(pixels[0].rgb, high);  // B(0, 0) = 0
  EXPECT_EQ(pixels[1].rgb, high);  // 8
  EXPECT_EQ(pixels[2].rgb, high);  // 2
  EXPECT_EQ(pixels[3].rgb, high);  // 10
  pixels.clear();
  shadespan(bench.scene, bench.graphics, 0, 10.5f, 3, 10.5f, 1, pixels);
  EXPECT_EQ(pixels[0].rgb, low);   // B(1, 0) = 12
  EXPECT_EQ(pixels[1].rgb, high);  // 4
  EXPECT_EQ(pixels[2].rgb, low);   // 14
  EXPECT_EQ(pixels[3].rgb, high);  // 6
}

TEST(BenchGrid, LineThroughTheTopEdgeAndNoneThroughTheBottom) {
  bench_session("", [](Bench& bench) {
    setview(bench.scene, bench.graphics, 50.0f);
    bench.scene.bkmode = black_background;
    drawgrid(bench.scene, bench.graphics, 50.0f, 25.0f);
    EXPECT_EQ(bench.graphics.mask(), grid_after_mask);
    // Horizontal lines at y = 50, 25, 0, −25 (rows 0, 25, 50, 75), none at −50 (row 100).
    for (int row : {0, 25, 50, 75}) EXPECT_EQ(qw::pixel(model_unit, 13, row), 0xFFFFFFu) << row;
    EXPECT_EQ(qw::pixel(model_unit, 13, 100), 0x000000u);
    // Vertical lines on multiples of 25 shifted by 1000: x = 50, 25, 0, −25 (1000 ≡ 0 mod 25).
    for (int column : {0, 25, 50, 75, 100})
      EXPECT_EQ(qw::pixel(model_unit, column, 13), 0xFFFFFFu) << column;
  }, square_window);
}

TEST(BenchGrid, ScaleBoxRestoresTheColourAndEndsAtItsLeftMiddle) {
  bench_session("", [](Bench& bench) {
    setview(bench.scene, bench.graphics, 50.0f);
    bench.graphics.set_colour(0x00FF00);
    drawscalebox(bench.graphics, 30.0f, 10.0f);
    EXPECT_EQ(bench.graphics.colour(), 0x00FF00u);
    EXPECT_EQ(bench.graphics.mask(), scale_box_mask);
    EXPECT_EQ(bench.graphics.position(), (std::pair<int, int>{50, 25}));
    EXPECT_EQ(qw::pixel(model_unit, 50, 27), 0xFF0000u);  // left side, colour 12
  }, square_window);
}

TEST(BenchDot, FilledDiscOfRadiusTwo) {
  const auto run = bench_session("", [](Bench& bench) {
    setview(bench.scene, bench.graphics, 50.0f);
    bench.graphics.move_to(0, 0);
    drawdot(bench.graphics);
  }, square_window);
  EXPECT_EQ(draws(run, "filled-ellipse").size(), 1u);
  EXPECT_TRUE(run.has("draw 12 filled-ellipse 48,48 52,52 #FFFFFF set 13"));
}

}  // namespace
}  // namespace pelmo::modelbench
