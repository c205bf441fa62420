// The plotter's drawing recorded without a display: the ticks of linear and logarithmic axes
// against their closed forms, the factor and offset texts, the titles, the polyline of a known
// curve under every view mode, the colour and marker cycles, the legend and the visible rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve_drawing.hpp"
#include "plot_axes.hpp"
#include "stored_files.hpp"

namespace pelmo::curveplot {
namespace {

using Kind = DrawCommand::Kind;

// A frame of given limits as the transforms would set it.
PlotFrame frame_with(double xmin, double xmax, double ymin, double ymax) {
  PlotFrame f;
  f.xmin = xmin, f.xmax = xmax, f.ymin = ymin, f.ymax = ymax;
  f.xr = xmax - xmin, f.yr = ymax - ymin;
  f.x_unit = static_cast<float>(0.01 * f.xr), f.y_unit = static_cast<float>(0.01 * f.yr);
  f.x_margin = static_cast<float>(0.16 * f.xr), f.y_margin = static_cast<float>(0.14 * f.yr);
  return f;
}

struct Tick {
  double at, length;  // value and length in units of the other axis's 1 %
};

// The X ticks: a move onto the axis line and a line straight down from it.
std::vector<Tick> x_ticks(const std::vector<DrawCommand>& c, double ay0, double y_unit) {
  std::vector<Tick> ticks;
  for (std::size_t i = 0; i + 1 < c.size(); ++i)
    if (c[i].kind == Kind::move && c[i + 1].kind == Kind::line && c[i].b == ay0 &&
        c[i + 1].a == c[i].a && c[i + 1].b < ay0)
      ticks.push_back({c[i].a, (ay0 - c[i + 1].b) / y_unit});
  return ticks;
}

std::vector<std::string> texts(const std::vector<DrawCommand>& c) {
  std::vector<std::string> out;
  for (const DrawCommand& d : c)
    if (d.kind == Kind::text) out.push_back(d.text);
  return out;
}

bool has_text(const std::vector<DrawCommand>& c, const std::string& text) {
  for (const DrawCommand& d : c)
    if (d.kind == Kind::text && d.text == text) return true;
  return false;
}

TEST(CurveplotAxes, LinearTicksAgainstTheirClosedForms) {
  struct Case {
    double low, high, step;
    int majors, minors;
    bool x10;
    const char* exponent;
    const char* why;
  } cases[] = {
      {0, 1, 0.2, 6, 45, false, "", "0..1: majors every 0.2, no factor"},
      {0, 25000, 5000, 6, 45, true, "4", "0..25000: step 5000, labels times 10^-4"},
      {10, 90, 20, 4, 35, false, "", "10..90: the exponent 1 becomes 0"},
      {-3, 0, 1, 4, 27, false, "", "log10 of 0.001..1: one major tick a decade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordingCanvas canvas;
    const PlotFrame f = frame_with(c.low, c.high, 0, 1);
    draw_axes(canvas, f, "", "s", "I(s)", "");
    const std::vector<Tick> ticks = x_ticks(canvas.commands, 0.0, f.y_unit);
    std::vector<double> majors;
    int minors = 0, longer = 0;
    for (const Tick& t : ticks) {
      if (std::abs(t.length - 2.0) < 1e-4) {
        majors.push_back(t.at);
      } else {
        ++minors;
        longer += std::abs(t.length - 1.4) < 1e-4;
      }
    }
    ASSERT_EQ(static_cast<int>(majors.size()), c.majors);
    const double first = std::ceil(c.low / c.step) * c.step;
    for (int m = 0; m < c.majors; ++m) EXPECT_NEAR(majors[m], first + m * c.step, 1e-9 * c.high);
    // Nine minor ticks in each major interval, and those beyond the majors strictly inside
    // the axis (10..90: four below 20 and four above 80).
    EXPECT_EQ(minors, c.minors);
    EXPECT_GE(longer, c.majors - 1);  // the middle one of each interval is longer
    EXPECT_EQ(has_text(canvas.commands, "x10"), c.x10);
    if (c.x10) {
      EXPECT_TRUE(has_text(canvas.commands, c.exponent));
    }
  }
}

TEST(CurveplotAxes, LabelsOffsetsTitlesAndFileLabel) {
  RecordingCanvas canvas;
  PlotFrame f = frame_with(0, 1, 0, 1);
  f.x_offset = 1000;
  f.y_offset = -7;
  draw_axes(canvas, f, std::string(65, 'T'), "s", "I(s)", "data/lysozyme.dat");
  const std::vector<std::string> t = texts(canvas.commands);
  for (const char* label : {"0", "0.2", "0.4", "0.6", "0.8", "1"})
    EXPECT_TRUE(has_text(canvas.commands, label)) << label;
  EXPECT_TRUE(has_text(canvas.commands, "+"));
  EXPECT_TRUE(has_text(canvas.commands, "1000.0"));
  EXPECT_TRUE(has_text(canvas.commands, "-7.0"));
  EXPECT_TRUE(has_text(canvas.commands, "lysozyme.dat"));
  // A title of 60 characters or more is right-justified; one of 80 is cut to 70.
  const auto justification_of = [](const std::vector<DrawCommand>& c, const std::string& text) {
    std::string how;
    for (const DrawCommand& d : c) {
      if (d.kind == Kind::justify) how = d.text;
      if (d.kind == Kind::text && d.text == text) return how;
    }
    return std::string("none");
  };
  EXPECT_EQ(justification_of(canvas.commands, std::string(65, 'T')), "Right");
  RecordingCanvas other;
  draw_axes(other, frame_with(0, 1, 0, 1), std::string(80, 'T'), "s", "I", "");
  EXPECT_EQ(justification_of(other.commands, std::string(70, 'T')), "Right");
  EXPECT_TRUE(has_text(other.commands, "."));  // several files: a lone "."
  EXPECT_FALSE(has_text(other.commands, "+"));
}

// Whether command i selects a curve's colour: after the file's centring or the previous
// curve's legend entry, and before the move to the curve's first point.
bool curve_colour_at(const std::vector<DrawCommand>& c, std::size_t i) {
  return c[i].kind == Kind::colour && i > 0 && i + 1 < c.size() && c[i + 1].kind == Kind::move &&
         (c[i - 1].kind == Kind::text || (c[i - 1].kind == Kind::justify && c[i - 1].text == "C"));
}

// The polyline of curve k: the lines after the colour of that curve.
std::vector<std::pair<double, double>> polyline(const std::vector<DrawCommand>& c, int curve) {
  std::vector<std::pair<double, double>> points;
  int seen = 0;
  bool in = false;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (curve_colour_at(c, i)) {
      in = ++seen == curve;
      continue;
    }
    if (in && c[i].kind == Kind::line) points.push_back({c[i].a, c[i].b});
    if (in && c[i].kind == Kind::justify && c[i].text == "Right") break;
  }
  return points;
}

TEST(CurveplotDrawing, PolylineOfAKnownCurveInEveryViewMode) {
  // x from 0.1 to 0.5, Y₁ = 2·exp(−x), Y₂ = 3x.
  std::vector<double> x, y1, y2;
  for (int k = 0; k < 5; ++k) {
    x.push_back(0.1 + 0.1 * k);
    y1.push_back(2 * std::exp(-x.back()));
    y2.push_back(3 * x.back());
  }
  struct Mode {
    int mode;
    double (*fx)(double);
    double (*f1)(double, double);
    double (*f2)(double, double, double);
  } modes[] = {
      {1, [](double s) { return s; }, [](double, double a) { return std::log10(a); },
       [](double, double, double b) { return std::log10(b); }},
      {2, [](double s) { return s; }, [](double, double a) { return a; },
       [](double, double, double b) { return b; }},
      {3, [](double s) { return s; }, [](double s, double a) { return a * s * s; },
       [](double s, double, double b) { return b * s * s; }},
      {4, [](double s) { return s; }, [](double s, double a) { return a * std::pow(s, 4); },
       [](double s, double, double b) { return b * std::pow(s, 4); }},
      {5, [](double s) { return s; }, [](double, double a) { return std::sqrt(a); },
       [](double, double a, double b) { return b / std::sqrt(a); }},
      {6, [](double s) { return s; }, [](double, double) { return 1.0; },
       [](double, double a, double b) { return b / a; }},
      {7, [](double s) { return std::log10(s); }, [](double, double a) { return std::log10(a); },
       [](double, double, double b) { return std::log10(b); }},
      {8, [](double s) { return s * s; }, [](double, double a) { return std::log10(a); },
       [](double, double, double b) { return std::log10(b); }},
  };
  CurveStore store;
  add_file(store, {x, y1, y2});
  for (const Mode& m : modes) {
    SCOPED_TRACE("view mode " + std::to_string(m.mode));
    RecordingCanvas canvas;
    PlotState state;
    state.view_mode = m.mode;
    SelectionRect selection;
    const PlotFrame f = draw_graph(canvas, store, state, selection, PlotAppearance{}, {});
    const auto first = polyline(canvas.commands, 1);
    const auto second = polyline(canvas.commands, 2);
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(first[k].first + f.x_offset, m.fx(x[k]), 1e-12);
      EXPECT_NEAR(first[k].second + f.y_offset, m.f1(x[k], y1[k]), 1e-12);
      EXPECT_NEAR(second[k].second + f.y_offset, m.f2(x[k], y1[k], y2[k]), 1e-12);
    }
  }
}

std::vector<int> curve_colours(const std::vector<DrawCommand>& c) {
  std::vector<int> colours;
  for (std::size_t i = 0; i + 1 < c.size(); ++i)
    if (curve_colour_at(c, i))
      colours.push_back(static_cast<int>(c[i].a));
  return colours;
}

TEST(CurveplotDrawing, ColourCycleAndLegendOverFiles) {
  CurveStore twelve;
  std::vector<std::vector<double>> columns(13, std::vector<double>{1, 2, 3});
  add_file(twelve, columns);
  RecordingCanvas canvas;
  PlotState state;
  SelectionRect selection;
  draw_graph(canvas, twelve, state, selection, PlotAppearance{}, {});
  const std::vector<int> colours = curve_colours(canvas.commands);
  ASSERT_EQ(colours.size(), 12u);
  EXPECT_EQ(colours[10], 159);
  EXPECT_EQ(colours[11], 30);
  EXPECT_TRUE(has_text(canvas.commands, "12"));  // one file: the curve numbers

  CurveStore three;
  add_file(three, {{1, 2}, {1, 2}, {2, 3}}, 0, "dir/alpha.dat");
  add_file(three, {{1, 2}, {5, 6}}, 0, "beta.int");
  add_file(three, {{1, 2}, {1, 1}, {2, 2}, {3, 3}}, 0, std::string(40, 'g') + ".dat");
  RecordingCanvas drawn;
  draw_graph(drawn, three, state, selection, PlotAppearance{}, {});
  EXPECT_EQ(curve_colours(drawn.commands), (std::vector<int>{159, 30, 190, 80, 223, 170}));
  const std::string cut = std::string(31, 'g') + "~";
  std::vector<std::string> legend;
  for (const std::string& t : texts(drawn.commands))
    if (t.find('-') != std::string::npos && t.find_first_of("ab~") != std::string::npos)
      legend.push_back(t);
  EXPECT_EQ(legend, (std::vector<std::string>{"alpha-1", "alpha-2", "beta-1", cut + "-1",
                                              cut + "-2", cut + "-3"}));
}

TEST(CurveplotDrawing, MarkersAtEveryPointAndTheirLegend) {
  CurveStore store;
  add_file(store, {{1, 2, 3}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
  PlotAppearance look;
  look.markers_on = true;
  look.marker_chars = "1 3456789O";
  look.marker_chars.resize(marker_positions, ' ');
  look.n_markers = 10;
  RecordingCanvas canvas;
  PlotState state;
  SelectionRect selection;
  draw_graph(canvas, store, state, selection, look, {});
  // A marker is a text after which the pen moves back to its point.
  std::string markers;
  const auto& c = canvas.commands;
  std::size_t i = 0;
  while (c[i].kind != Kind::circle) ++i;  // the axes end with the corner mark
  for (; i + 1 < c.size(); ++i)
    if (c[i].kind == Kind::text && c[i + 1].kind == Kind::move) markers += c[i].text;
  EXPECT_EQ(markers, "111333");  // none for the blank second marker
  EXPECT_TRUE(has_text(canvas.commands, "3 3"));
  EXPECT_TRUE(has_text(canvas.commands, "2"));  // the blank marker's curve: number only
}

TEST(CurveplotDrawing, VisibleRowsOfRisingFallingAndEmptyZooms) {
  // Rising X: a zoom between two points still draws the segment joining them (both ends
  // fall in one interval, so it runs backwards from the row after it).
  CurveStore rising;
  add_file(rising, {{0, 1, 2, 3}, {0, 10, 20, 30}});
  PlotFrame f = frame_with(1.2, 1.4, 0, 30);
  f.max_points = 4;
  f.total_curves = 1;
  f.work.assign(8, 0);
  for (int k = 0; k < 4; ++k) f.work[k] = k, f.work[4 + k] = 10.0 * k;
  RecordingCanvas canvas;
  draw_curves(canvas, rising, f, PlotAppearance{}, {});
  auto line = polyline(canvas.commands, 1);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].first, 2.0);
  EXPECT_EQ(line[1].first, 1.0);
  // Falling X runs backwards from the row after the one found for xmin.
  for (int k = 0; k < 4; ++k) f.work[k] = 3 - k;
  f.xmin = 0.5, f.xmax = 2.5;
  RecordingCanvas falling;
  draw_curves(falling, rising, f, PlotAppearance{}, {});
  line = polyline(falling.commands, 1);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line.front().first, 0.0);
  EXPECT_EQ(line.back().first, 3.0);
}

TEST(CurveplotDrawing, LegendStepAndSizeByCurveCount) {
  for (int curves : {15, 30}) {
    CurveStore store;
    add_file(store, std::vector<std::vector<double>>(curves + 1, std::vector<double>{1, 2}));
    store.at(2, 2) = 3;
    RecordingCanvas canvas;
    PlotState state;
    SelectionRect selection;
    const PlotFrame f = draw_graph(canvas, store, state, selection, PlotAppearance{}, {});
    std::vector<double> ys;
    std::pair<double, double> size{};
    for (std::size_t i = 0; i < canvas.commands.size(); ++i) {
      const DrawCommand& d = canvas.commands[i];
      if (d.kind == Kind::size) size = {d.a, d.b};
      if (d.kind == Kind::text && d.a > f.xmax) ys.push_back(d.b);
    }
    ASSERT_EQ(static_cast<int>(ys.size()), curves);
    const double dy = f.yr / std::max(curves, 20);
    EXPECT_NEAR(ys[0], f.ymax - 0.3 * dy, 1e-12);
    EXPECT_NEAR(ys[0] - ys[1], dy, 1e-12);
    EXPECT_EQ(size, curves > 25 ? std::pair(1.0, 0.8) : std::pair(1.2, 1.2));
  }
}

}  // namespace
}  // namespace pelmo::curveplot
