// The key loop on the scene and what it asks the window to draw: key names, the turns of the
// direction keys and the homodimer guard, body selection by digits, the grid toggle, the
// increment prompts, the smooth drawing's second press, the zoom factors and the end key.
#include "key_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include "recording_window_services.hpp"
#include "rendering.hpp"
#include "scene_fixtures.hpp"

namespace pelmo::modelbench {
namespace {

using testing::add_atomic_body;
using testing::add_surface_body;

constexpr int up = 72, down = 80, left = 75, right = 77, ctrl_up = 141, ctrl_down = 145;
constexpr int ctrl_right = 116, ctrl_left = 115, f9 = 67, f11 = 133;

// Window services that keep the boxes and count the pixel lists.
struct LoopServices : pelmo::test::RecordingServices {
  std::vector<std::string> boxes;
  void message_box(std::string_view text, std::string_view) override {
    boxes.emplace_back(text);
  }
};

struct KeyLoopTest : ::testing::Test {
  LoopServices services;
  Bench bench{services};
  KeyLoop loop;
  void SetUp() override {
    set_start_values(bench.scene);
    bench.scene.framew = 800;
    bench.scene.frameh = 600;
    bench.graphics.attach({600, 450});
    initdraw(bench.scene, bench.graphics, 1.0f);
  }
  // Runs the loop on the codes (a direction key as {224, code}), then the end key.
  void press(std::vector<int> codes) {
    codes.push_back(loop_end_code);
    std::deque<int> keys(codes.begin(), codes.end());
    interact(bench, loop, [&] {
      if (keys.empty()) return loop_end_code;
      const int c = keys.front();
      keys.pop_front();
      return c;
    });
  }
  // Three atomic bodies of two atoms each, at x = −20, 0 and 20.
  void three_bodies() {
    for (float x : {-20.0f, 0.0f, 20.0f})
      add_atomic_body(bench, {{x, 3, 0}, {x, -3, 0}}, {x, 0, 0}, 10.0f);
  }
  Vec3 atom(int entry) const {
    const float* p = bench.scene.atxyz[entry];
    return {p[0], p[1], p[2]};
  }
};

TEST(BenchKeyNames, PlainAndExtendedCodes) {
  struct Case {
    int code, extkey;
    const char* word;
  } cases[] = {
      {115, 0, "SMOOTH      "}, {83, 0, "SMOOTH      "}, {112, 0, "P           "},
      {43, 0, "NUM+        "},   {53, 0, "5           "}, {48, 0, "0           "},
      {115, 1, "MOVELF      "}, {72, 1, "UP          "}, {62, 1, "INFO        "},
      {66, 1, "BKGRD       "},  {133, 1, "F11         "}, {68, 1, "OTHER       "},  // F10
      {97, 0, "OTHER       "},  {0, 0, "NONE        "},  {255, 1, "NONE        "},
  };
  for (const Case& c : cases) EXPECT_EQ(keyname(c.code, c.extkey), c.word) << c.code;
}

TEST_F(KeyLoopTest, DirectionKeysTurnByTheAngularStep) {
  // One body with an atom 10 Å above its centre (0, 0, 0): Up turns it by −5° about x, so
  // it goes to (0, 10 cos 5°, −10 sin 5°); Left by −5° about y; x by +5° about z.
  struct Case {
    int prefix, code;
    Vec3 expected;
  } cases[] = {
      {224, up, {0.0f, 10 * std::cos(0.0872665f), -10 * std::sin(0.0872665f)}},
      {224, left, {0.0f, 10.0f, 0.0f}},
      {0, 'x', {-10 * std::sin(0.0872665f), 10 * std::cos(0.0872665f), 0.0f}},
  };
  for (const Case& c : cases) {
    clearbodies(bench.scene);
    add_atomic_body(bench, {{0, 10, 0}}, {0, 0, 0}, 10.0f);
    bench.scene.ingroup[1] = 1;
    bench.scene.ibodypanel = 1;
    press(c.prefix ? std::vector<int>{c.prefix, c.code} : std::vector<int>{c.code});
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(atom(1)[j], c.expected[j], 1e-5f) << c.code;
  }
  // Left with an atom on x: (10, 0, 0) turns by −5° about y to (10 cos 5°, 0, 10 sin 5°).
  clearbodies(bench.scene);
  add_atomic_body(bench, {{10, 0, 0}}, {0, 0, 0}, 10.0f);
  bench.scene.ingroup[1] = 1;
  press({224, left});
  EXPECT_NEAR(atom(1)[0], 10 * std::cos(0.0872665f), 1e-5f);
  EXPECT_NEAR(atom(1)[2], 10 * std::sin(0.0872665f), 1e-5f);
}

TEST_F(KeyLoopTest, HomodimerCopyModeMovesTheWholeSceneOnlyVertically) {
  // Body 1 and its homodimer copy, as the Homodimer command leaves them.
  add_atomic_body(bench, {{-20, 3, 0}, {-20, -3, 0}}, {-20, 0, 0}, 10.0f);
  bench.scene.matemode = homodimer_mates;
  phrbvi(bench, 2, 2, 1);
  ASSERT_EQ(bench.scene.nbody, 2);
  bench.scene.ibodypanel = 0;  // the whole scene
  for (int b = 1; b <= 2; ++b) bench.scene.ingroup[b] = 1;
  const Vec3 before = atom(1);
  press({224, up, 224, down, 'x', 'z', 224, ctrl_right, 224, ctrl_left});
  EXPECT_EQ(atom(1), before);
  press({224, ctrl_up});
  EXPECT_FLOAT_EQ(atom(1)[1], before[1] + 1.0f);
  press({224, ctrl_down, 224, right});
  EXPECT_NE(atom(1), before);
  EXPECT_FLOAT_EQ(atom(1)[1], before[1]);
}

TEST_F(KeyLoopTest, DigitBeyondTheBodiesSelectsTheWholeScene) {
  three_bodies();
  bench.scene.ibodypanel = 2;
  bench.scene.ingroup[2] = 1;
  services.texts.clear();
  press({'5'});
  EXPECT_EQ(bench.scene.iactive, 5);
  EXPECT_EQ(bench.scene.ibodypanel, 0);
  for (int b = 1; b <= 3; ++b) EXPECT_EQ(bench.scene.ingroup[b], 1);
  EXPECT_EQ(services.texts.back(), "0");  // the corner label
  // The motion keys now move all three bodies.
  press({224, ctrl_up});
  for (int entry : {1, 4, 7}) EXPECT_FLOAT_EQ(atom(entry)[1], 4.0f);
  press({'2'});
  EXPECT_EQ(bench.scene.iactive, 2);
  EXPECT_EQ(services.texts.back(), "2");
}

TEST_F(KeyLoopTest, AProperGroupTurnsAboutEachCentreAgainAfterADigit) {
  three_bodies();
  Scene& s = bench.scene;
  s.ingroup[1] = s.ingroup[2] = 1;
  s.centreres[1] = 2;
  at(s.bodymat[1], 1, 4) = 99.0f;  // a group centre elsewhere
  s.ibodypanel = 1;
  press({'1'});
  EXPECT_EQ(s.ingroup[2], 0);
  EXPECT_EQ(s.centreres[1], 0);
  EXPECT_EQ(at(s.bodymat[1], 1, 4), -20.0f);  // back to the centre entry
}

TEST_F(KeyLoopTest, SurfaceBodyKeepsItsOwnCentreOnADigit) {
  add_surface_body(bench, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {7, 8, 9}, 5.0f);
  three_bodies();
  Scene& s = bench.scene;
  s.ingroup[1] = s.ingroup[2] = 1;
  s.ibodypanel = 1;
  press({'1'});
  EXPECT_EQ(s.bodycen[1], (Vec3{7, 8, 9}));
  EXPECT_EQ(at(s.bodymat[1], 1, 4), 7.0f);
}

TEST_F(KeyLoopTest, DisplayKeysChangeTheActiveBodyOrEveryBody) {
  three_bodies();
  Scene& s = bench.scene;
  struct Case {
    std::vector<int> keys;
    int ibodypanel;
    std::function<bool(const Scene&)> holds;
    const char* what;
  } cases[] = {
      {{0, 61}, 2, [](const Scene& t) { return t.drawmode[2] == 2 && t.drawmode[1] == 1; },
       "F3 on body 2: circles"},
      {{0, 61, 0, 61}, 2, [](const Scene& t) { return t.drawmode[2] == 1; }, "F3 twice: trace"},
      {{0, 61}, 0, [](const Scene& t) { return t.drawmode[1] == 2 && t.drawmode[3] == 2; },
       "F3 on the whole scene"},
      {{'+', '+'}, 3, [](const Scene& t) { return t.darad[3] == 3.0 && t.darad[1] == 2.0; },
       "+ twice: 0.5 Å each"},
      {{'-', '-', '-', '-'}, 3, [](const Scene& t) { return t.darad[3] == 0.5; },
       "- stops at 0.5"},
      {{0, 65}, 1, [](const Scene& t) { return t.atomnum[1] == 1 && t.atomnum[2] == 0; },
       "F7 labels body 1"},
      {{0, 60, 0, 60}, 1, [](const Scene& t) { return t.sldtype == 1; }, "F2 twice: 2, 3, 1"},
      {{0, 63}, 1, [](const Scene& t) { return std::abs(t.scenesize - 10.0f / 1.15f) < 1e-5f; },
       "F5 zooms the view by 1.15"},
      {{0, 66}, 1, [](const Scene& t) { return t.bkmode == white_background; }, "F8 to white"},
      {{'p'}, 2, [](const Scene& t) { return t.drawmode[2] == 3; }, "P fills circles"},
  };
  for (const Case& c : cases) {
    for (int b = 1; b <= 3; ++b) {
      s.drawmode[b] = b == 2 && c.what[0] == 'P' ? circle_drawing : trace_drawing;
      s.darad[b] = 2.0;
      s.atomnum[b] = 0;
    }
    s.sldtype = 2;
    s.scenesize = 10.0f;
    s.bkmode = black_background;
    bench.graphics.set_background_index(0);
    s.ibodypanel = c.ibodypanel;
    std::deque<int> keys(c.keys.begin(), c.keys.end());
    loop_start(bench, loop);
    while (!keys.empty()) {
      int code = keys.front();
      keys.pop_front();
      const int extended = code == 0 ? 1 : 0;
      if (extended) {
        code = keys.front();
        keys.pop_front();
      }
      act_on_word(bench, loop, keyname(code, extended), [] { return carriage_return; });
    }
    EXPECT_TRUE(c.holds(s)) << c.what;
  }
}

TEST_F(KeyLoopTest, CornerLabelNamesAProperGroupWithG) {
  three_bodies();
  Scene& s = bench.scene;
  struct Case {
    std::vector<int> members;
    int ibodypanel;
    const char* label;
  } cases[] = {{{1, 2}, 2, "G"}, {{2}, 2, "2"}, {{1, 2, 3}, 0, "0"}, {{1, 2, 3}, 3, "3"}};
  for (const Case& c : cases) {
    for (int b = 1; b <= 3; ++b) s.ingroup[b] = 0;
    for (int b : c.members) s.ingroup[b] = 1;
    s.ibodypanel = c.ibodypanel;
    EXPECT_EQ(corner_label(s, true), c.label);
    EXPECT_EQ(corner_label(s, false), c.ibodypanel ? std::to_string(c.ibodypanel) : "0");
  }
}

TEST_F(KeyLoopTest, FillPaintsTheActiveSurfaceAndTracesTheOthers) {
  add_surface_body(bench, {{0, 0, 5}, {10, 0, 0}, {0, 10, 0}}, {{0, 2, 1}}, {0, 0, 0}, 10.0f);
  three_bodies();
  bench.scene.ibodypanel = 1;
  for (int b = 2; b <= 4; ++b) bench.scene.rmaxca[b] = 7.0;  // join their atoms 6 Å apart
  setview(bench.scene, bench.graphics, 30.0f);  // FILL draws into the view as it stands
  services.beads = services.lines = 0;
  press({'f'});
  EXPECT_EQ(services.beads, 1);  // the one face of body 1
  EXPECT_EQ(services.lines, 3);  // one segment of each atomic body
}

TEST_F(KeyLoopTest, GridTogglesOnOffOn) {
  three_bodies();
  std::vector<int> modes;
  for (int k = 0; k < 3; ++k) {
    press({0, f9});
    modes.push_back(bench.scene.gridmode);
  }
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 1}));
}

TEST_F(KeyLoopTest, IncrementPromptKeepsDigitsAndPoints) {
  three_bodies();
  struct Case {
    std::vector<int> typed;
    double expected;
    bool error;
  } cases[] = {
      {{'2', '.', '5', 13}, 2.5, false},
      {{'2', 'a', '5', 13}, 2.0, false},  // a blank in the middle: the first word is 2
      {{13}, 9.0, true},
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '1', '2', '3', 13}, 1234567891.0, false},
      {{224, 75, '7', 13}, 7.0, false},  // a prefix is skipped, its code ('K') is a blank
  };
  for (const Case& c : cases) {
    bench.scene.angstep = 9.0;
    services.boxes.clear();
    std::vector<int> keys{0, f11};
    keys.insert(keys.end(), c.typed.begin(), c.typed.end());
    press(keys);
    EXPECT_DOUBLE_EQ(bench.scene.angstep, c.expected);
    EXPECT_EQ(services.boxes.size(), c.error ? 1u : 0u);
    if (c.error) {
      EXPECT_EQ(services.boxes[0], "Error reading angular increment ");
    }
  }
  EXPECT_TRUE(services.drew("  Enter Angular Increment and Press CR..."));
}

TEST_F(KeyLoopTest, SecondSmoothPressOnlyRefocuses) {
  add_surface_body(bench, {{0, 0, 5}, {10, 0, 0}, {0, 10, 0}}, {{0, 2, 1}}, {0, 0, 0}, 10.0f);
  bench.scene.ibodypanel = 1;
  services.beads = 0;
  press({'s'});
  EXPECT_EQ(services.beads, 1);  // one pixel list: the one face
  press({'s', 's'});
  EXPECT_EQ(services.beads, 1);
  // Another drawing command clears the mark.
  press({0, 61, 's'});  // F3, then SMOOTH
  EXPECT_EQ(services.beads, 2);
}

TEST_F(KeyLoopTest, EndKeyReturnsAndTheLoopStartRunsOnEveryEntry) {
  three_bodies();
  bench.scene.ibodypanel = 0;
  bench.scene.drawmode[2] = sphere_drawing;
  bench.scene.gridmode = 1;
  press({});
  EXPECT_EQ(bench.scene.iactive, 5);
  EXPECT_EQ(bench.scene.drawmode[2], circle_drawing);
  EXPECT_EQ(bench.scene.gridmode, 0);  // the first entry only
  bench.scene.gridmode = 1;
  press({});
  EXPECT_EQ(bench.scene.gridmode, 1);
}

TEST_F(KeyLoopTest, EmptyBenchKeepsBodyOneActive) {
  // The start-up without files leaves ibodypanel and iactive 1.
  bench.scene.ibodypanel = 1;
  bench.scene.iactive = 1;
  press({'3', 224, up});
  EXPECT_EQ(bench.scene.iactive, 2);  // the digit beyond the bodies: the whole scene, nbody + 2
  bench.scene.ibodypanel = 1;
  press({});
  EXPECT_EQ(bench.scene.iactive, 1);
  EXPECT_EQ(bench.scene.nbody, 0);
}

TEST(BenchZoom, FactorSequence) {
  pelmo::test::RecordingServices services;
  Bench bench(services);
  Scene& s = bench.scene;
  s.zoomx = s.zoomy = 0.65;
  zoom_step(s, true);
  EXPECT_DOUBLE_EQ(s.zoomx, 0.715);
  for (int k = 0; k < 4; ++k) zoom_step(s, true);
  EXPECT_NEAR(s.zoomx, 1.0468315, 1e-12);
  zoom_step(s, true);
  EXPECT_NEAR(s.zoomy, 1.0468315, 1e-12);
  int steps = 0;
  for (double before = -1; before != s.zoomx; ++steps) {
    before = s.zoomx;
    zoom_step(s, false);
  }
  // Out stops after the first factor below 0.2 (0.2027… · 0.9).
  EXPECT_LT(s.zoomx, 0.2);
  EXPECT_GT(s.zoomx, 0.18);
}

}  // namespace
}  // namespace pelmo::modelbench
