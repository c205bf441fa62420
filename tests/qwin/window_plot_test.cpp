// The window back end of the plotting interface and its bead drawing, run in layer sessions on
// the offscreen platform and checked on the draw log of the trace: window sizes and places,
// the world window with and without margins, symbols, error bars, axes and labels, titles,
// styles and colours, the square region and its point markers, the degenerate cases, and the
// bead pattern against a count of lattice points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include <QImage>

#include "plot/plot.hpp"
#include "plot/windows/bead_drawing.hpp"
#include "plot/windows/tick_marks.hpp"
#include "plot/windows/window_plot.hpp"
#include "sys/window_frame.hpp"
#include "window_session.hpp"

namespace pelmo {
namespace {

using testing::run_session;
using testing::SessionRun;

// A plot session on a frame of the given size (the screen is below 900 pixels wide, so the
// frame keeps it); the script presses Enter at every wait.
SessionRun plot_session(const std::function<void()>& body, int width = 800, int height = 600) {
  qw::Options options;
  options.screen = qw::Size{width, height};
  return run_session("key Enter\nkey Enter\nkey Enter\n", [&] {
    stapro();
    body();
  }, options);
}

std::size_t count(const SessionRun& run, const std::string& prefix) {
  return run.lines(prefix).size();
}

// The pixel of a world point on a window of width w and height h with reglim (0, 0, 1, 1) in
// mode 0: the margins of 6·K, 4·K and L with CW = 8, CH = 12, rounded to the nearest pixel.
std::pair<int, int> margin_map(double x, double y, double x_min, double x_max, double y_min,
                               double y_max, int w, int h) {
  const double k = 8.0 * (x_max - x_min) / (w - 64.0);
  const double l = 36.0 * (y_max - y_min) / (h - 72.0);
  const double left = x_min - 6 * k, right = x_max + 4 * k, bottom = y_min - l, top = y_max + l;
  return {static_cast<int>(std::floor((x - left) / (right - left) * w + 0.5)),
          static_cast<int>(std::floor((top - y) / (top - bottom) * h + 0.5))};
}

TEST(WindowPlot, WindowSizesAndPlaces) {
  struct Case {
    const char* size;
    const char* position;
    const char* expected;
  } cases[] = {
      {"", "", "open-graphics 15 \"Graphics Window\" 500x450 at 0,0"},
      {"THRQUART", "UPLEFT", "open-graphics 15 \"Graphics Window\" 500x450 at 0,0"},
      {"QUART", "UPRIGHT", "open-graphics 15 \"Graphics Window\" 400x300 at 70,0"},
      {"HALF", "DNRIGHT", "open-graphics 15 \"Graphics Window\" 400x600 at 70,20"},
      {"FULL", "CENTER", "open-graphics 15 \"Graphics Window\" 800x600 at 35,10"},
      {"full", "DNCENTER", "open-graphics 15 \"Graphics Window\" 500x450 at 35,20"},
  };
  for (const Case& c : cases) {
    const auto run = plot_session([&] {
      std::string code;
      gratyp(code);
      EXPECT_EQ(code, "QW");
      opengr(c.size, c.position);
      endgr();
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.has(c.expected)) << c.size << " " << c.position << "\n" << run.trace;
    EXPECT_TRUE(run.has("close 15"));
  }
  std::string code;
  gratyp(code);
  EXPECT_EQ(code, "GP");  // no window services outside a session
}

TEST(WindowPlot, WorldWindowWithAndWithoutMargins) {
  const auto run = plot_session([] {
    opengr("FULL", "");
    reglim(0, 0, 1, 1, -2, 0, 1, 0, 1);
    move_w(0, 0.0, 0.0, 0);
    move_w(0, 1.0, 1.0, 1);
    reglim(0, 0, 1, 1, 0, 0, 1, 0, 1);
    move_w(0, 0.0, 0.0, 0);
    move_w(0, 1.0, 1.0, 1);
    move_w(1, -0.5, 0.0, 1);  // relative: back by half the range
    move(0, 0, 0, 0);
    move(1, 10, 5, 1);
    endgr();
  });
  // The viewport of (0, 0, 1, 1) ends one pixel past the image, which clips the last row and
  // column.
  EXPECT_TRUE(run.has("draw 15 line 0,600 800,0 #000000 mask FFFF set 799")) << run.trace;
  const auto [x0, y0] = margin_map(0, 0, 0, 1, 0, 1, 800, 600);
  const auto [x1, y1] = margin_map(1, 1, 0, 1, 0, 1, 800, 600);
  const auto [xh, yh] = margin_map(0.5, 1, 0, 1, 0, 1, 800, 600);
  EXPECT_EQ(count(run, "draw 15 line " + std::to_string(x0) + "," + std::to_string(y0) + " " +
                           std::to_string(x1) + "," + std::to_string(y1)),
            1u)
      << run.trace;
  EXPECT_EQ(count(run, "draw 15 line " + std::to_string(x1) + "," + std::to_string(y1) + " " +
                           std::to_string(xh) + "," + std::to_string(yh)),
            1u);
  EXPECT_EQ(count(run, "draw 15 line 0,0 10,5"), 1u);
}

TEST(WindowPlot, SymbolsAtTheModesPoints) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    int mode;
    std::vector<int> symbol_points;  // from 1
    std::size_t lines;
  } cases[] = {
      {3, {1, 2, 5, 8}, 8}, {0, {}, 8}, {-3, {1, 2, 5, 8}, 0}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 8},
      {2, {1, 3, 5, 7, 9}, 8},
  };
  for (const Case& c : cases) {
    const auto run = plot_session([&] {
      opengr("FULL", "");
      reglim(0, 0, 1, 1, 0, 0, 10, 0, 10);
      curve(9, x, x, "d", c.mode);
      endgr();
    });
    const auto symbols = run.lines("draw 15 filled-ellipse");
    ASSERT_EQ(symbols.size(), c.symbol_points.size()) << "mode " << c.mode << "\n" << run.trace;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const double v = c.symbol_points[i];
      const auto [px, py] = margin_map(v, v, 0, 10, 0, 10, 800, 600);
      const std::string box = std::to_string(px - 2) + "," + std::to_string(py - 2) + " " +
                              std::to_string(px + 2) + "," + std::to_string(py + 2);
      EXPECT_EQ(symbols[i].find("draw 15 filled-ellipse " + box), 0u) << symbols[i];
    }
    EXPECT_EQ(count(run, "draw 15 line"), c.lines) << "mode " << c.mode;
  }
}

TEST(WindowPlot, ErrorBarsWithDotsOrDisks) {
  struct Case {
    int n;
    const char* symbol_prefix;
    int half;
  } cases[] = {{250, "draw 15 filled-ellipse", 1}, {199, "draw 15 filled-ellipse", 2}};
  for (const Case& c : cases) {
    std::vector<double> x(c.n), y(c.n), e(c.n, 0.5);
    for (int i = 0; i < c.n; ++i) x[i] = y[i] = i;
    const auto run = plot_session([&] {
      opengr("FULL", "");
      reglim(0, 0, 1, 1, 0, 0, c.n, 0, c.n);
      curer(c.n, x, y, e, -1);
      endgr();
    });
    const auto symbols = run.lines(c.symbol_prefix);
    ASSERT_EQ(symbols.size(), static_cast<std::size_t>(c.n));
    const auto [px, py] = margin_map(0, 0, 0, c.n, 0, c.n, 800, 600);
    const std::string box = std::to_string(px - c.half) + "," + std::to_string(py - c.half) + " " +
                            std::to_string(px + c.half) + "," + std::to_string(py + c.half);
    EXPECT_EQ(symbols[0].find(c.symbol_prefix + std::string(" ") + box), 0u) << symbols[0];
    // A bar per point and, with a negative mode, no line between the points.
    EXPECT_EQ(count(run, "draw 15 line"), static_cast<std::size_t>(c.n));
  }
}

TEST(WindowPlot, AxisExponentAndLabels) {
  struct Case {
    double x_max;
    std::string title;
    std::string last_label;
    const char* why;
  } cases[] = {
      {0.004, "s", "0.0040", "E = -2: no suffix, labels in world units"},
      {0.0004, "s*E-3", "0.40", "E = -3: labels divided by 1E-3 and the suffix"},
      {50.0, "s", "50.0", "a range of tens: one decimal"},
  };
  for (const Case& c : cases) {
    const auto run = plot_session([&] {
      opengr("FULL", "");
      reglim(0, 0, 1, 1, 0, 0, c.x_max, 0, 1);
      axes("  s  ", 0, 0, 0, "I", 0, 0, 0);
      endgr();
    });
    const auto texts = run.lines("draw 15 text");
    auto has_text = [&](const std::string& text) {
      for (const auto& line : texts)
        if (line.size() > text.size() + 2 &&
            line.compare(line.size() - text.size() - 2, text.size() + 2, "\"" + text + "\"") == 0)
          return true;
      return false;
    };
    EXPECT_TRUE(has_text(c.title)) << c.why << "\n" << run.trace;
    EXPECT_TRUE(has_text(c.last_label)) << c.why << "\n" << run.trace;
  }
}

TEST(WindowPlot, TickStepOfARange) {
  struct Case {
    double low, high, step, first, last;
    int count;
  } cases[] = {
      {0, 1, 0.2, 0, 1, 6},      // mantissa 1 < 1.2
      {0, 2.5, 0.5, 0, 2.5, 6},  // 2.5 < 3
      {0, 5, 1, 0, 5, 6},        // 5 < 6
      {0, 7, 2, 0, 6, 4},        // 7: step 2; the ticks stay inside the range
      {-0.37, 0.81, 0.2, -0.2, 0.8, 6},
      {-5.87, -0.32, 1, -5, -1, 5},  // a negative upper end: the last tick below it
      {-2.07, -1.55, 0.1, -2.0, -1.6, 5},
      {-3, 0, 1, -3, 0, 4},
  };
  for (const Case& c : cases) {
    const TickStep t = j06rtic(c.low, c.high);
    EXPECT_NEAR(t.step, c.step, 1e-12) << c.low << ".." << c.high;
    EXPECT_NEAR(t.first, c.first, 1e-12) << c.low << ".." << c.high;
    EXPECT_NEAR(t.last, c.last, 1e-12) << c.low << ".." << c.high;
    EXPECT_EQ(t.count, c.count) << c.low << ".." << c.high;
  }
  double low = 0, high = 1, step = 0;
  const AxisTicks automatic = tics(low, high, 0, step);
  EXPECT_EQ(automatic.format, "(F6.2)              ");
  // A given step sets the decimals by itself: 0.25 has k = -1, two decimals.
  low = 0, high = 1, step = 0.25;
  EXPECT_EQ(tics(low, high, 0, step).format, "(F6.2)              ");
  // 0.001 has k = -4 by that rule, as a range of 0.001 would: five decimals.
  low = 0, high = 1, step = 0.001;
  EXPECT_EQ(tics(low, high, 0, step).decimals, 5);
}

TEST(WindowPlot, TitleRowsAndTexts) {
  // FULL on a frame of 800 by 480: 100 text columns and 30 rows of 16 pixels.
  struct Case {
    int mode;
    int y;
  } cases[] = {{40, 30 * 16 + 6}, {-1, 27 * 16 + 6}, {3, 3 * 16 + 6}};
  for (const Case& c : cases) {
    const auto run = plot_session([&] {
      opengr("FULL", "");
      attrib(2, 4);
      gtitle("  Guinier plot ", c.mode);
      endgr();
    }, 800, 480);
    // Column (100 - 12) / 2 = 44, at 44 · 800 / 100 = 352 pixels; colour 0.
    EXPECT_TRUE(run.has("draw 15 text 352," + std::to_string(c.y) +
                        " cell 8x12 #000000 \"Guinier plot\""))
        << "mode " << c.mode << "\n" << run.trace;
  }
  const auto run = plot_session([] {
    opengr("FULL", "");
    wrtext("note  ", 2, 10, 4);
    wrtext("dark", 3, 0, 99);
    mkplot();
    endgr();
  }, 800, 480);
  EXPECT_TRUE(run.has("draw 15 text 80,32 cell 8x12 #800000 \"note  \"")) << run.trace;
  EXPECT_TRUE(run.has("draw 15 text 0,48 cell 8x12 #000000 \"dark\""));
  EXPECT_EQ(count(run, "draw 15 text 3,465 cell 8x12 #000000 \"  "), 1u);  // the stamp
  EXPECT_TRUE(run.has("draw 15 text 600,465 cell 8x12 #000000 \"Press CR to continue\""));
}

// The square region and the point markers of two sizes: on 800 by 600 the side 0.5 of the
// height is 300 pixels from (400, 150), framed in the pen colour; the world of centre (10, -5)
// and half-width 4 maps 8 world units onto 300 pixels along both axes, so a marker's pixel
// radius is r·300/8 rounded and one of a radius below half a pixel is a single pixel.
TEST(WindowPlot, SquareRegionAndPointMarkers) {
  const auto run = plot_session([] {
    opengr("FULL", "");
    attrib(1, 0);
    squreg(0.5, 0.25, 0.5, 10.0, -5.0, 4.0);
    attrib(1, 12);
    drawdot(10.0, -5.0, 1.0);
    drawdot(6.0, -1.0, 1.0);
    attrib(1, 8);
    drawdot(14.0, -9.0, 0.01);
    drawdot(12.0, -5.0, std::numeric_limits<double>::quiet_NaN());
    drawdot(std::numeric_limits<double>::infinity(), 0.0, 1.0);
    endgr();
  });
  EXPECT_TRUE(run.has("draw 15 rectangle 400,150 700,450 #000000 set 1200")) << run.trace;
  // 1·300/8 = 37.5 rounds to 38; the centre at the middle of the square, the corner point at
  // its top left.
  EXPECT_EQ(count(run, "draw 15 filled-ellipse 512,262 588,338 #FF0000"), 1u) << run.trace;
  EXPECT_EQ(count(run, "draw 15 filled-ellipse 362,112 438,188 #FF0000"), 1u);
  EXPECT_TRUE(run.has("draw 15 filled-ellipse 700,450 700,450 #808080 set 1"));
  // A radius that is not a number gives the smallest marker; a point off the plane none.
  EXPECT_TRUE(run.has("draw 15 filled-ellipse 625,300 625,300 #808080 set 1"));
  EXPECT_EQ(count(run, "draw 15 filled-ellipse"), 4u);
  // The corner marker is clipped to the square: only its quarter inside is set.
  const std::string corner = run.lines("draw 15 filled-ellipse 362,112")[0];
  const int set = std::stoi(corner.substr(corner.rfind(' ') + 1));
  EXPECT_NEAR(set, 3.14159 * 38 * 38 / 4, 0.1 * 3.14159 * 38 * 38 / 4) << corner;
}

TEST(WindowPlot, StylesAndColoursOutOfRange) {
  const auto run = plot_session([] {
    opengr("FULL", "");
    reglim(0, 0, 1, 1, -2, 0, 1, 0, 1);
    int line_style = 0, colour = 20;
    style(line_style);
    color(colour);
    EXPECT_EQ(line_style, 1);
    EXPECT_EQ(colour, 0);
    attrib(3, 12);
    move_w(0, 0, 0.5, 0);
    move_w(0, 1, 0.5, 1);
    int nine = 9, twenty = 20;
    attrib(nine, twenty);
    EXPECT_EQ(nine, 9);  // attrib leaves its arguments alone
    move_w(0, 0, 0.25, 0);
    move_w(0, 1, 0.25, 1);
    endgr();
  });
  EXPECT_EQ(count(run, "draw 15 line 0,300 800,300 #FF0000 mask ECEC"), 1u) << run.trace;
  EXPECT_EQ(count(run, "draw 15 line 0,450 800,450 #000000 mask FFFF set 800"), 1u);
}

TEST(WindowPlot, DegenerateInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {0, 1, 2, 3, 4, 5};
  const std::vector<double> y = {0, 1, nan, 3, 4, 5};
  const auto run = plot_session([&] {
    opengr("FULL", "");
    reglim(0, 0, 1, 1, 0, 2, 2, 0, 1);  // equal x limits
    axes("x", 0, 0, 0, "y", 0, 2, 0);
    reglim(0, 0, 0.05, 0.05, 0, 0, 1, 0, 1);  // 40 by 30 pixels: no room for margins
    move_w(0, 0, 0, 0);
    move_w(0, 1, 1, 1);
    reglim(0, 0, 1, 1, 0, 0, 5, 0, 5);
    curve(6, x, y, "", 0);
    endgr();
  });
  EXPECT_EQ(run.status, 0);
  // The x axis keeps its line and title, without labels; the y axis has its own.
  EXPECT_EQ(count(run, "draw 15 text") - count(run, "draw 15 text 600,585"), 2u + 6u) << run.trace;
  EXPECT_EQ(count(run, "draw 15 line 0,30 40,0"), 1u);
  // The point that is not a number is skipped and breaks the line: 3 of 5 segments.
  EXPECT_EQ(count(run, "draw 15 line") - 1 - 1 - 6 - 1, 3u) << run.trace;
}

// The axis titles and tick labels of a plot without margins (mode -2) fall outside its
// viewport, in the window's margins: each comes out whole, with as many pixels in its cells of
// the window's picture as the same text written once more in the free right margin.
TEST(WindowPlot, AxisTextsOutsideTheViewportComeOutWhole) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("pelmo-qw-labels-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string png = (dir / "plot.png").string();
  qw::Options options;
  options.screen = qw::Size{800, 600};
  std::vector<std::string> axis_texts;
  const auto run = run_session("snapshot 15 " + png + "\nkey Enter\n", [&] {
    stapro();
    opengr("FULL", "");
    reglim(0.2, 0.2, 0.6, 0.6, -2, 0, 45, 0, 0.4);
    axes("R", 0, 0, -1, "P(R)", 0, 0, -1);
    axis_texts = {"R", "P(R)", "0.0", "40.0", "0.00", "0.40"};
    for (std::size_t i = 0; i < axis_texts.size(); ++i)
      wrtext(axis_texts[i], 10 + 2 * static_cast<int>(i), 88, 0);
    endgr();
  }, options);
  ASSERT_EQ(run.status, 0) << run.trace;
  const QImage image(QString::fromStdString(png));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(image.size(), QSize(800, 600)) << run.trace;
  // The black pixels in the cells of a text drawn at a pixel (8 by 12 cells).
  auto black_in = [&](int x, int y, std::size_t length) {
    int n = 0;
    for (int j = y; j < y + 12; ++j)
      for (int i = x; i < x + 8 * static_cast<int>(length); ++i)
        n += image.valid(i, j) && (image.pixel(i, j) & 0xFFFFFFu) == 0;
    return n;
  };
  for (const std::string& text : axis_texts) {
    std::vector<std::pair<int, int>> at;  // the axis text first, then the copy in the margin
    for (const std::string& line : run.lines("draw 15 text ")) {
      if (line.size() < text.size() + 2 ||
          line.compare(line.size() - text.size() - 2, text.size() + 2, "\"" + text + "\"") != 0)
        continue;
      int x = 0, y = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "draw 15 text %d,%d", &x, &y), 2) << line;
      at.emplace_back(x, y);
    }
    ASSERT_EQ(at.size(), 2u) << text << "\n" << run.trace;
    const int whole = black_in(at[1].first, at[1].second, text.size());
    EXPECT_GT(whole, 0) << text;
    EXPECT_EQ(black_in(at[0].first, at[0].second, text.size()), whole)
        << text << " at " << at[0].first << "," << at[0].second;
  }
}

// Lattice points (g, e) with g² + e² <= b², counted by brute force.
std::size_t lattice_points(int b) {
  std::size_t n = 0;
  for (int e = -b; e <= b; ++e)
    for (int g = -b; g <= b; ++g) n += g * g + e * e <= b * b;
  return n;
}

TEST(BeadDrawing, PatternSizeAndShades) {
  for (int b : {1, 2, 3, 5, 10, 16, 17, 18, 25, 40}) {
    const auto pattern = bead_pattern(b);
    EXPECT_EQ(pattern.size(), std::min<std::size_t>(lattice_points(std::max(b, 2)), 899))
        << "b = " << b;
    int brightest = 0;
    for (const BeadPixel& p : pattern) {
      EXPECT_GE(p.shade, 0);
      brightest = std::max(brightest, p.shade);
    }
    EXPECT_LE(brightest, 24) << "the shade stays below 25";
    EXPECT_EQ(pattern.front().dy, -std::max(b, 2)) << "the top row first";
  }
  EXPECT_EQ(lattice_points(2), 13u);
  // The rim on the lower right is in the shadow: shade 0, (105, 0, 0) in scheme 5; the
  // brightest red is 249 at most.
  const auto pattern = bead_pattern(10);
  const auto rim = std::find_if(pattern.begin(), pattern.end(),
                                [](const BeadPixel& p) { return p.dx == 7 && p.dy == 7; });
  ASSERT_NE(rim, pattern.end());
  EXPECT_EQ(rim->shade, 0);
  EXPECT_EQ(bead_colour(5, 0), 0x690000u);
  EXPECT_EQ(bead_colour(5, 24), 0xF90000u);
  EXPECT_EQ(bead_colour(1, 24), 0xF900F9u);
  EXPECT_EQ(bead_colour(8, 10), 0x966969u);
  EXPECT_FALSE(bead_colour(0, 10));
  EXPECT_FALSE(bead_colour(10, 10));
}

TEST(BeadDrawing, BeadsInTheWindow) {
  std::optional<unsigned> centre, missing_scheme;
  const auto run = plot_session([&] {
    opengr("FULL", "");
    reglim(0, 0, 1, 1, -2, 0, 800, 0, 600);  // one world unit per pixel
    drawball(100, 500, 1.2, 5);              // below 2 pixels: the 13-pixel disk
    drawball(200, 500, 8.0, 5);              // later radii are ignored
    centre = qw::pixel(graphics_window_unit, 200, 100);
    drawball(300, 500, 8.0, 0);
    drawball(300, 500, 8.0, 10);
    missing_scheme = qw::pixel(graphics_window_unit, 300, 100);
    endgr();
  });
  const auto beads = run.lines("draw 15 pixels");
  ASSERT_EQ(beads.size(), 2u) << run.trace;
  EXPECT_EQ(beads[0].find("draw 15 pixels 13 from 100,98"), 0u) << beads[0];
  EXPECT_EQ(beads[1].find("draw 15 pixels 13 from 200,98"), 0u) << beads[1];
  // The centre pixel's shade: (2·√4 + 0) / (2·√6) · 25 = 20.4, so 20 and red 255 - 30.
  ASSERT_TRUE(centre);
  EXPECT_EQ(*centre, 0xE10000u);
  EXPECT_EQ(missing_scheme, 0xFFFFFFu);
}

}  // namespace
}  // namespace pelmo
