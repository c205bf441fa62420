// The curve plotter's kit over the layer: the message wait gives menu commands and mouse
// events in window units, drawing in user units lands on the right pixels in the kit's
// colours, and the colour table keeps its greys apart from its hues.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "qw/layer.hpp"
#include "wi/kit.hpp"
#include "window_session.hpp"

namespace pelmo {
namespace {

using testing::run_session;

TEST(WindowKit, MessagesFromMenuAndMouseInWindowUnits) {
  std::vector<wi::Message> got;
  wi::Size canvas;
  const auto run = run_session(
      "menu \"&View\" \"Two\"\nmenu \"E&xit\"\nmouse 15 right-down 0 0\nmouse 15 move 50 40\n"
      "mouse 15 right-up 9999 9999\n",
      [&] {
        wi::initialise("");
        wi::window_open({"KIT", 0, 0, 500, 400,
                         {{1, "One", "&View"}, {2, "Two", "&View"}, {9, "E&xit", ""}}});
        canvas = wi::window_size();
        for (int i = 0; i < 5; ++i) got.push_back(wi::message_wait());
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  ASSERT_EQ(got.size(), 5u) << run.trace;
  EXPECT_EQ(got[0].kind, wi::MessageKind::menu_select);
  EXPECT_EQ(got[0].value, 2);
  EXPECT_EQ(got[1].value, 9);
  EXPECT_EQ(got[2].kind, wi::MessageKind::mouse_press);
  EXPECT_EQ(got[2].value, wi::right_button);
  EXPECT_EQ(got[2].x, 0);
  EXPECT_EQ(got[3].kind, wi::MessageKind::mouse_move);
  EXPECT_EQ(got[3].x, 50 * wi::window_units / (canvas.width - 1));
  EXPECT_EQ(got[3].y, 40 * wi::window_units / (canvas.height - 1));
  // A position beyond the canvas is held at its edge: 10000.
  EXPECT_EQ(got[4].kind, wi::MessageKind::mouse_release);
  EXPECT_EQ(got[4].x, wi::window_units);
  EXPECT_EQ(got[4].y, wi::window_units);
}

TEST(WindowKit, DrawingInUserUnitsWithYUp) {
  std::optional<unsigned> bottom_left, top_right, middle;
  wi::Size canvas;
  const auto run = run_session("", [&] {
    wi::initialise("");
    wi::window_open({"KIT", 0, 0, 500, 400, {}});
    canvas = wi::window_size();
    wi::units(0, 0, 10, 10);
    wi::colour(30);
    wi::move_to(0, 0);
    wi::line_to(10, 10);
    bottom_left = qw::pixel(wi::canvas_unit, 0, canvas.height - 1);
    top_right = qw::pixel(wi::canvas_unit, canvas.width - 1, 0);
    middle = qw::pixel(wi::canvas_unit, canvas.width / 2, 0);
    wi::char_out(5, 5, "legend");
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(bottom_left, wi::colour_rgb(30));
  EXPECT_EQ(top_right, wi::colour_rgb(30));
  EXPECT_EQ(middle, 0xFFFFFFu);
  EXPECT_TRUE(run.has("wi colour 30")) << run.trace;
  EXPECT_TRUE(run.has("wi text \"legend\" at 5 5 L")) << run.trace;
}

TEST(WindowKit, ColourTableHasDistinctHuesAndGreys) {
  std::set<unsigned> colours;
  for (int n = 0; n < 256; ++n) colours.insert(wi::colour_rgb(n));
  EXPECT_EQ(colours.size(), 256u);
  EXPECT_EQ(wi::colour_rgb(224), 0x000000u);
  EXPECT_EQ(wi::colour_rgb(255), 0xFFFFFFu);
  // The selection's and zero line's 245 is a grey: red, green and blue alike.
  const unsigned g = wi::colour_rgb(245);
  EXPECT_EQ(g >> 16, g & 0xFFu);
  EXPECT_NE(g, wi::colour_rgb(223));
}

}  // namespace
}  // namespace pelmo
