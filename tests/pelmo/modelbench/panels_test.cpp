// The information panel's lines: number fields, group mark, names cut to 10, centres, Euler
// angles truncated to degrees, atom counts, a surface body's own centre; the steps line; the
// panels in the information window; and the multi-body panel without its resource.
#include "panels.hpp"

#include <gtest/gtest.h>

#include "bench_panels.hpp"
#include "bench_session.hpp"
#include "placement.hpp"
#include "recording_window_services.hpp"
#include "scene_fixtures.hpp"

namespace pelmo::modelbench {
namespace {

struct PanelScene : ::testing::Test {
  pelmo::test::RecordingServices services;
  Bench bench{services};
  void SetUp() override {
    set_start_values(bench.scene);
    clearbodies(bench.scene);
  }
};

TEST_F(PanelScene, BodyLinesAsTheFormatWritesThem) {
  Scene& s = bench.scene;
  for (int k = 1; k <= 12; ++k) testing::add_atomic_body(bench, {{1, 2, 3}, {3, 2, 1}}, {2.5f, -1.25f, 10});
  s.bodyfile[3] = "lysozyme_long_name.pdb";
  s.ingroup.fill(0);
  s.ingroup[3] = 1;
  s.bodyfile[12] = "b.pdb";
  s.centreres[12] = 7;
  // Body 12 turned by γ = 359.9° (α = β = 0): the panel truncates the degrees.
  s.iactive = 12;
  eulertomatrix(s, 0.0, 0.0, 359.9 * panel_pi / 180.0, 0, 0, 0);
  EXPECT_EQ(body_line(s, 3), " 3  * lysozyme_l    2.50  -1.25  10.00    0    0    0    0       2");
  const std::string twelve = body_line(s, 12);
  EXPECT_EQ(twelve.substr(0, 17), " 12   b.pdb      ");
  EXPECT_EQ(twelve.substr(38), "  359    0    0    7       2");
  // A surface body: its own centre and no atoms.
  testing::add_surface_body(bench, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                            {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}, {4, 5, 6});
  s.bodyfile[13] = "cube.sld";
  EXPECT_EQ(body_line(s, 13).substr(17), "   4.00   5.00   6.00    0    0    0    0       0");
  EXPECT_EQ(steps_line(s).substr(0, 19), "  Steps: angular = ");
}

TEST(BenchPanels, WrittenIntoTheInformationWindow) {
  const auto run = testing::bench_session("", [](Bench& bench) {
    testing::add_atomic_body(bench, {{1, 2, 3}}, {0, 0, 0});
    bench.scene.bodyfile[1] = "one.pdb";
    hotkeyspanel(bench);
    EXPECT_EQ(bench.scene.infoshown, 1);
    double a = 0, b = 0, g = 0;
    infopanel(bench, a, b, g);
  });
  ASSERT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(run.lines("open-text 6 ").size(), 1u) << run.trace;  // opened once
  const std::string& t = run.trace;
  // The window holds the last panel: each line after the trace's "| " and the format's 1X.
  EXPECT_NE(t.find("\n|    Steps: angular = 5.0,  spatial = 1.0  Grid = 20.0\n"
                   "|   # A    fName        x     y     z   Alpha Beta Gamma  nCen  nAtom\n"
                   "|  1    one.pdb       0.00   0.00   0.00    0    0    0    0       1\n"),
            std::string::npos)
      << t;
  const auto keys = testing::bench_session("", [](Bench& bench) { hotkeyspanel(bench); });
  EXPECT_NE(keys.trace.find("\n|   Arrows,z,x          to ROTATE solids       \n"), std::string::npos)
      << keys.trace;
}

// The multi-body panel without its resource (none added in this session): its one line with
// the free-format blank, and nothing else: no panel, no menu greyed.
TEST(MultiBodyPanel, MissingResourceGivesItsLineOnly) {
  const auto run = testing::bench_session("", [](Bench& bench) { runmultidialog(bench); });
  ASSERT_EQ(run.status, 0) << run.trace;
  // The text window's line after the trace's "| ".
  EXPECT_TRUE(run.has("|  error: resource no555555555555t found")) << run.trace;
  EXPECT_EQ(run.lines("dialog-refused 113").size(), 1u) << run.trace;
  EXPECT_TRUE(run.lines("dialog-open").empty()) << run.trace;
  EXPECT_TRUE(run.lines("menu-set").empty()) << run.trace;
}

}  // namespace
}  // namespace pelmo::modelbench
