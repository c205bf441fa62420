// The key loop. A single event loop serves the bench: a command that ends by entering the loop
// runs the loop start and goes on reading keys here, so no second loop ever reads keys while
// one waits.
#include "key_loop.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "bench_windows.hpp"            // for opengraph
#include "pdb_bodies.hpp"               // for bench_box
#include "placement.hpp"                // for applyall, rotategroup, shiftgroup
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "rendering.hpp"                // for phrbvi, drawbody, smoothbody
#include "sys/fixed_text.hpp"           // for padded_text, significant_part
#include "sys/number_text.hpp"          // for r02c2ra1

namespace pelmo::modelbench {

namespace {

constexpr std::size_t word_length = 12;
constexpr std::size_t increment_length = 10;
// Palette indices of the two backgrounds and their drawing colours.
constexpr int black_index = 0;
constexpr int white_index = 15;

struct KeyWord {
  int code;
  const char* word;
};

// Upper and lower case letters share one word, so the commands never see the case of a key.
constexpr std::array<KeyWord, 20> plain_keys = {{
    {115, "SMOOTH"}, {83, "SMOOTH"}, {102, "FILL"}, {70, "FILL"}, {112, "P"}, {80, "P"},
    {103, "G"},      {71, "G"},      {120, "X"},    {88, "X"},    {122, "Z"}, {90, "Z"},
    {43, "NUM+"},    {45, "NUM-"},   {48, "0"},     {49, "1"},    {50, "2"},  {51, "3"},
    {52, "4"},       {53, "5"},
}};
constexpr std::array<KeyWord, 4> more_digits = {{{54, "6"}, {55, "7"}, {56, "8"}, {57, "9"}}};

// Kept apart from the plain keys because the same code can mean two things: 80 is P as a plain key
// and DOWN after a prefix, 115 is SMOOTH or MOVELF.
constexpr std::array<KeyWord, 21> extended_keys = {{
    {72, "UP"},     {80, "DOWN"},   {75, "LEFT"},   {77, "RIGHT"},  {141, "MOVEUP"},
    {145, "MOVEDN"}, {116, "MOVERT"}, {115, "MOVELF"}, {59, "F1"},    {60, "F2"},
    {61, "F3"},     {62, "INFO"},   {63, "F5"},     {64, "F6"},     {65, "F7"},
    {66, "BKGRD"},  {67, "F9"},     {133, "F11"},   {134, "F12"},   {0, "NONE"},
    {255, "NONE"},
}};

template <std::size_t n>
const char* find_word(const std::array<KeyWord, n>& table, int code) {
  for (const KeyWord& k : table)
    if (k.code == code) return k.word;
  return nullptr;
}

bool whole_scene_active(const Scene& scene) { return scene.iactive == scene.whole_scene(); }

// In the homodimer copy mode only turns about the vertical axis and vertical shifts move the
// whole scene.
bool guarded(const Scene& scene) {
  return scene.matemode == homodimer_mates && whole_scene_active(scene);
}

// Turns, shifts, the grid toggle and the loop start put filled atomic bodies back to circles
// through this, so the filled form that P sets does not outlast them.
void unfill_atomic_bodies(Scene& scene) {
  for (int b = 1; b <= scene.nbody; ++b)
    if (scene.drawmode[b] == sphere_drawing) scene.drawmode[b] = circle_drawing;
}

// The bodies a per-body display key acts on: iactive, or every loaded body.
template <class Change>
void for_selected_bodies(Scene& scene, Change&& change) {
  if (whole_scene_active(scene)) {
    for (int b = 1; b <= scene.nbody; ++b) change(b);
  } else {
    change(scene.iactive);
  }
}

// A background index other than the two known ones leaves the mode as it was.
void read_background(Bench& bench) {
  const int index = bench.graphics.background_index();
  if (index == black_index) bench.scene.bkmode = black_background;
  if (index == white_index) bench.scene.bkmode = white_background;
}

// Colour 15 on black, 0 on white.
void take_foreground(Bench& bench) {
  if (bench.scene.bkmode == black_background) bench.graphics.set_colour(palette_colour(15));
  if (bench.scene.bkmode == white_background) bench.graphics.set_colour(palette_colour(0));
}

// Steps 2 and 3 of the light redraw: the colour and the corner label.
void colour_and_label(Bench& bench, bool read_back, bool clear_first, bool group_allowed) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  g.select_font(corner_font);
  if (scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody) {
    // The stored code is passed by reference, so writing the label can change the scene: a code of
    // 12 becomes 2 in bodycolour.
    setcolourcode(g, scene.bodycolour[scene.iactive]);
  } else {
    if (read_back) read_background(bench);
    take_foreground(bench);
    if (clear_first) g.clear();
  }
  if (clear_first) g.clear();
  g.select_font(corner_font);
  g.move_to_pixel(0, 0);
  g.text(corner_label(scene, group_allowed));
}

void scene_fonts_and_grid(Bench& bench, float e, float s) {
  bench.graphics.select_font(scene_font);
  bench.graphics.select_font(scene_font);
  // The callers draw the bodies after this, so the grid lies beneath them. Grid mode 1 alone shows
  // it.
  if (bench.scene.gridmode == 1) drawgrid(bench.scene, bench.graphics, e, s);
}

void filled_drawing(Bench& bench, KeyLoop& loop) {
  Scene& scene = bench.scene;
  if (whole_scene_active(scene)) {
    // The whole scene filled once: drawing it once per body paints the same picture.
    drawbody(bench, scene.iactive);
  } else {
    // Only the active body is filled; the others are drawn over the same view in solid lines, in
    // body order.
    for (int b = 1; b <= scene.nbody; ++b) {
      if (b == scene.iactive) {
        drawbody(bench, scene.iactive);
      } else {
        solidlines(bench.graphics);
        phrbvi(bench, scene.sldtype, scene.drawmode2, b);
      }
    }
  }
  loop.fill_shown = true;
  loop.smooth_shown = false;
}

void smooth_drawing(Bench& bench, KeyLoop& loop) {
  Scene& scene = bench.scene;
  // A smooth picture that is still marked as shown is not computed again; the window just gets the
  // focus. Filling and full_redraw drop the mark.
  if (loop.smooth_shown) {
    bench.graphics.activate();
    return;
  }
  if (!whole_scene_active(scene)) {
    smoothbody(bench, 1);
    for (int b = 1; b <= scene.nbody; ++b) {
      if (b == scene.iactive) continue;
      solidlines(bench.graphics);
      phrbvi(bench, -scene.sldtype, scene.drawmode2, b);
    }
  } else {
    // Bodies by the z of their centres, largest first (equal values keep body order), then
    // smoothed from the smallest.
    std::vector<int> order;
    for (int b = 1; b <= scene.nbody; ++b) order.push_back(b);
    // Only a strictly smaller z is swapped, which keeps equal bodies in order, and writing pass +
    // 1 avoids an unsigned underflow when the list is empty. Centres at z = 1, 5 and 3 give the
    // order 2, 3, 1; walked backwards, body 2 is smoothed last and lies on top.
    for (std::size_t pass = 0; pass + 1 < order.size(); ++pass)
      for (std::size_t k = 0; k + 1 < order.size() - pass; ++k)
        if (scene.bodycen[order[k]][2] < scene.bodycen[order[k + 1]][2])
          std::swap(order[k], order[k + 1]);
    // smoothbody is given no body number and works on iactive, so the selection is moved through
    // the bodies and put back afterwards.
    const int remembered = scene.iactive;
    for (auto b = order.rbegin(); b != order.rend(); ++b) {
      scene.iactive = *b;
      smoothbody(bench, 1);
    }
    scene.iactive = remembered;
  }
  loop.smooth_shown = true;
  loop.fill_shown = false;
}

void filled_atomic_bodies(Bench& bench, KeyLoop& loop) {
  Scene& scene = bench.scene;
  loop.fill_shown = loop.smooth_shown = false;
  applyall(bench);
  scene.scenesize = loop.v;
  setview(scene, bench.graphics, loop.v);
  for_selected_bodies(scene, [&](int b) {
    // Only bodies in the circle mode switch to the filled one; bodies in another mode keep theirs.
    // The final drawing then takes just the bodies whose ispdb is 1.
    if (scene.drawmode[b] == circle_drawing) scene.drawmode[b] = sphere_drawing;
  });
  colour_and_label(bench, false, false, false);
  scene_fonts_and_grid(bench, loop.v, loop.g);
  draw_every_body(bench, false, true);
}

void grid_toggle(Bench& bench, KeyLoop& loop) {
  Scene& scene = bench.scene;
  unfill_atomic_bodies(scene);
  // The mode starts at 0 and then alternates between 1 and 2, so the first press shows the grid,
  // the second hides it and 0 does not come back by this key.
  if (++scene.gridmode >= 3) scene.gridmode = 1;
  loop.fill_shown = loop.smooth_shown = false;
  applyall(bench);
  clearview(bench.graphics);
  scene.scenesize = loop.v;
  setview(scene, bench.graphics, loop.v);
  colour_and_label(bench, false, true, false);
  scene_fonts_and_grid(bench, loop.v, loop.g);
  draw_every_body(bench, false, false);
}

// The increment prompt; true when a value was read and stored.
bool increment_prompt(Bench& bench, bool angular, const std::function<int()>& read_key) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  const char* prompt = angular ? angle_prompt : space_prompt;
  auto write_prompt = [&](bool erase) {
    g.select_font(corner_font);
    const bool black = scene.bkmode == black_background;
    // The prompt is erased by writing the same text again in the background colour: on black it is
    // written in 15 and erased in 0, on white the other way round.
    if (scene.bkmode == black_background || scene.bkmode == white_background)
      g.set_colour(palette_colour(black != erase ? 15 : 0));
    g.move_to_pixel(0, 0);
    g.text(prompt);
  };
  write_prompt(false);
  std::string answer(increment_length, ' ');
  std::size_t position = 0;
  for (int c = read_key(); c != carriage_return; c = read_key()) {
    // A prefix is skipped: the code after it is read as an ordinary character.
    if (c == function_key_prefix || c == direction_key_prefix) continue;
    // A character that is neither a digit nor a point still uses up its place and leaves a blank
    // there, and characters after the tenth are dropped. Typing 1x5 therefore gives "1 5".
    if (position < increment_length && (c == '.' || (c >= '0' && c <= '9')))
      answer[position] = static_cast<char>(c);
    ++position;
  }
  double value = 0.0;
  int count = 0, status = 0;
  r02c2ra1(answer, std::span<double>(&value, 1), 1, count, status);
  write_prompt(true);
  // On a failed reading the old increment stays in force, and the false result keeps the caller
  // from redrawing.
  if (status != 0) {
    bench_box(bench, angular ? angle_error_text : space_error_text);
    return false;
  }
  (angular ? scene.angstep : scene.spacestep) = value;
  return true;
}

void select_body(Bench& bench, int n) {
  Scene& scene = bench.scene;
  // A number beyond the loaded bodies selects the whole scene: with three bodies, key 5 sets
  // ibodypanel to 0 and puts all three in the group.
  const bool loaded = n <= scene.nbody;
  if (loaded) {
    scene.iactive = scene.ibodypanel = n;
  } else {
    scene.iactive = scene.whole_scene();
    scene.ibodypanel = 0;
  }
  // Counted before the membership is overwritten below, because the old group decides whether the
  // centres need restoring. Of four bodies, a group of two or three triggers it; one body or all
  // four do not.
  const int members = group_members(scene);
  for (int b = 1; b <= scene.nbody; ++b) scene.ingroup[b] = loaded ? 0 : 1;
  if (loaded) scene.ingroup[n] = 1;
  if (members >= 2 && members < scene.nbody) {
    // Each body turns about its own centre again; a surface body, which has no centre entry
    // in the atom store, keeps the centre it has.
    for (int b = 1; b <= scene.nbody; ++b) {
      scene.centreres[b] = 0;
      if (scene.ispdb[b] != 1) {
        for (int i = 1; i <= 3; ++i)
          at(scene.bodymat[b], i, 4) = scene.bodycen[b][static_cast<std::size_t>(i - 1)];
        continue;
      }
      // The entry at lastatom holds the body's centre. It goes both into the fourth column of the
      // placement and into bodycen, which must agree.
      const float* centre = scene.atxyz[scene.lastatom[b]];
      for (int i = 1; i <= 3; ++i) {
        at(scene.bodymat[b], i, 4) = centre[i - 1];
        scene.bodycen[b][static_cast<std::size_t>(i - 1)] = centre[i - 1];
      }
    }
  }
}

// The drawing that follows a zoom: the light redraw without reading the background, with the
// group's bodies solid and the label never "G", on the view of scenesize.
void draw_after_zoom(Bench& bench) {
  Scene& scene = bench.scene;
  spanslots(scene);
  applyall(bench);
  clearview(bench.graphics);
  setview(scene, bench.graphics, scene.scenesize);
  colour_and_label(bench, false, true, false);
  scene_fonts_and_grid(bench, scene.scenesize, static_cast<float>(scene.gridstep));
  draw_every_body(bench, true, false);
  bench.graphics.activate();
}

// The call does not return after the zoom but once the key loop has ended, which happens on the
// word NONE.
void zoom_command(Bench& bench, KeyLoop& loop, bool in, const std::function<int()>& read_key,
                  const LoopHooks& hooks) {
  zoom_view(bench, in);
  interact(bench, loop, read_key, hooks);
}

}  // namespace

void zoom_view(Bench& bench, bool in) {
  Scene& scene = bench.scene;
  // Goes over all the slots and not just the loaded bodies, as loop_start does for facesign.
  for (int b = 1; b <= body_slots; ++b)
    if (scene.drawmode[b] == sphere_drawing) scene.drawmode[b] = circle_drawing;
  // The factors change before opengraph, which thus already finds the new ones. The selection and
  // sizes are then taken up again as in loop_start, and with no body loaded nothing is drawn.
  zoom_step(scene, in);
  bench.graphics.activate();
  opengraph(bench);
  bench.graphics.activate();
  scene.iactive = scene.ibodypanel;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  scene.scenesized = scene.scenesize;
  if (scene.iactive == 0) scene.iactive = scene.whole_scene();
  if (scene.nbody >= 1) draw_after_zoom(bench);
  bench.graphics.activate();
}

namespace {

// Drops any group centre as well as the selection, so every body is a member again and none keeps
// another centre of rotation marked.
void select_whole_scene(Scene& scene) {
  scene.groupcentrebody = scene.groupcentreres = 0;
  for (int b = 1; b <= scene.nbody; ++b) {
    scene.centreres[b] = 0;
    scene.ingroup[b] = 1;
  }
  scene.iactive = scene.whole_scene();
  scene.ibodypanel = 0;
}

}  // namespace

// Turns a key code into the word that act_on_word compares. Code 0 and the loop end code give NONE
// whatever extkey says, which ends the loop; a code in no table gives OTHER, which matches no
// command and lets the loop go on. Code 72 is UP with extkey 1 and OTHER without it.
std::string keyname(int code, int extkey) {
  const char* word = nullptr;
  if (code == 0 || code == loop_end_code) {
    word = "NONE";
  } else if (extkey == 1) {
    word = find_word(extended_keys, code);
  } else {
    word = find_word(plain_keys, code);
    if (!word) word = find_word(more_digits, code);
  }
  return padded_text(word ? word : "OTHER", word_length);
}

// Runs on entry and again after each menu command, to take the loop's copies v and g from a scene
// that may have changed. The grid is switched off on the first entry alone, so a later start keeps
// the user's grid.
void loop_start(Bench& bench, KeyLoop& loop) {
  Scene& scene = bench.scene;
  if (loop.first_entry) scene.gridmode = 0;
  loop.first_entry = false;
  for (int b = 1; b <= body_slots; ++b) scene.facesign[b] = 1;
  loop.v = scene.scenesize;
  scene.extkey = 0;
  scene.iactive = scene.ibodypanel;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  loop.g = static_cast<float>(scene.gridstep);
  if (scene.iactive == 0) scene.iactive = scene.whole_scene();
  unfill_atomic_bodies(scene);
  read_background(bench);
  scene.scenesized = loop.v;
  bench.graphics.activate();
}

int group_members(const Scene& scene) {
  int members = 0;
  for (int b = 1; b <= scene.nbody; ++b) members += scene.ingroup[b] == 1;
  return members;
}

// With two of four bodies in the group and groups allowed the label is "G"; with one or all four
// it is the panel's body number, or "0" for the whole scene.
std::string corner_label(const Scene& scene, bool group_allowed) {
  const int members = group_members(scene);
  if (group_allowed && members >= 2 && members < scene.nbody) return "G";
  if (scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody)
    return std::to_string(scene.ibodypanel);
  return "0";
}

// Does not apply placements, so it is enough after a change of selection; anything that moves
// bodies needs full_redraw. The loop's v is stored in the scene before the view is set, which
// makes v the size that counts while the loop runs.
void light_redraw(Bench& bench, KeyLoop& loop) {
  Scene& scene = bench.scene;
  clearview(bench.graphics);
  scene.scenesize = loop.v;
  setview(scene, bench.graphics, loop.v);
  colour_and_label(bench, true, true, true);
  scene_fonts_and_grid(bench, loop.v, loop.g);
  draw_every_body(bench, true, false);
  bench.graphics.activate();
}

// The marks are dropped first because the line drawing replaces a filled or smooth picture; the
// placements are applied before anything is drawn from them.
void full_redraw(Bench& bench, KeyLoop& loop) {
  loop.fill_shown = loop.smooth_shown = false;
  applyall(bench);
  light_redraw(bench, loop);
}

bool act_on_word(Bench& bench, KeyLoop& loop, std::string_view padded_word,
                 const std::function<int()>& read_key, const LoopHooks& hooks) {
  Scene& scene = bench.scene;
  const std::string_view word = significant_part(padded_word);
  // Degrees become radians on each call, so a new increment counts from the next key: 90 gives
  // about 1.5708.
  const float theta =
      static_cast<float>(scene.angstep * static_cast<double>(bench_pi) / 180.0);
  const float s = static_cast<float>(scene.spacestep);
  auto turn = [&](bool guard, int axis, float angle) {
    // A guarded turn skips just the motion; the picture is still redrawn. Turns about axis 2 pass
    // false and are always carried out.
    if (!(guard && guarded(scene))) {
      unfill_atomic_bodies(scene);
      rotategroup(bench, axis, angle);
    }
    full_redraw(bench, loop);
  };
  auto shift = [&](bool guard, float dx, float dy) {
    if (!(guard && guarded(scene))) {
      unfill_atomic_bodies(scene);
      shiftgroup(bench, dx, dy, 0.0f);
    }
    full_redraw(bench, loop);
  };
  if (word == "NONE") return false;
  if (word == "F1") {
    if (hooks.hotkeys_panel) hooks.hotkeys_panel();
  } else if (word == "INFO") {
    if (hooks.info_panel) hooks.info_panel();
  } else if (word == "FILL") {
    filled_drawing(bench, loop);
  } else if (word == "SMOOTH") {
    smooth_drawing(bench, loop);
  } else if (word == "P") {
    filled_atomic_bodies(bench, loop);
  } else if (word == "F9") {
    grid_toggle(bench, loop);
  } else if (word == "BKGRD") {
    // A mode of 0 counts as black, so the first press gives white. The background index has to
    // change along with bkmode, because light_redraw can read the mode back from that index.
    if (scene.bkmode == black_background || scene.bkmode == 0) {
      scene.bkmode = white_background;
      bench.graphics.set_background_index(white_index);
    } else if (scene.bkmode == white_background) {
      scene.bkmode = black_background;
      bench.graphics.set_background_index(black_index);
    }
    bench.graphics.clear();
    full_redraw(bench, loop);
  } else if (word == "F7") {
    for_selected_bodies(scene, [&](int b) { scene.atomnum[b] = scene.atomnum[b] == 1 ? 0 : 1; });
    full_redraw(bench, loop);
  } else if (word == "F11" || word == "F12") {
    if (increment_prompt(bench, word == "F11", read_key)) full_redraw(bench, loop);
  } else if (word == "UP") {
    turn(true, 1, -theta);
  } else if (word == "DOWN") {
    turn(true, 1, theta);
  } else if (word == "LEFT") {
    turn(false, 2, -theta);
  } else if (word == "RIGHT") {
    turn(false, 2, theta);
  } else if (word == "X") {
    turn(true, 3, theta);
  } else if (word == "Z") {
    turn(true, 3, -theta);
  } else if (word == "F5" || word == "F6") {
    // A smaller v means a smaller extent over the same window and so a larger picture: F5 takes
    // 100 to about 86.96 and F6 brings it back. The scene's own size follows in light_redraw.
    loop.v = word == "F5" ? loop.v / 1.15f : loop.v * 1.15f;
    scene.scenesized = loop.v;
    full_redraw(bench, loop);
  } else if (word == "F2") {
    if (++scene.sldtype >= 4) scene.sldtype = 1;
    full_redraw(bench, loop);
  } else if (word == "F3") {
    for_selected_bodies(scene, [&](int b) {
      if (++scene.drawmode[b] >= 3) scene.drawmode[b] = 1;
    });
    full_redraw(bench, loop);
  } else if (word == "NUM+") {
    for_selected_bodies(scene, [&](int b) { scene.darad[b] += 0.5; });
    full_redraw(bench, loop);
  } else if (word == "NUM-") {
    for_selected_bodies(scene, [&](int b) {
      // The test is made before the step, so 1.0 goes to 0.5 and stays there, while 0.7 still goes
      // to 0.2; the value never reaches zero or below.
      if (scene.darad[b] > 0.5) scene.darad[b] -= 0.5;
    });
    full_redraw(bench, loop);
  } else if (word == "MOVERT") {
    shift(true, s, 0.0f);
  } else if (word == "MOVELF") {
    shift(true, -s, 0.0f);
  } else if (word == "MOVEUP") {
    shift(false, 0.0f, s);
  } else if (word == "MOVEDN") {
    shift(false, 0.0f, -s);
  } else if (word == "G") {
    // An empty scene has nothing to list and falls back to the whole scene. The redraw follows in
    // either case, also when no hook is set.
    if (scene.nbody == 0) {
      scene.iactive = scene.whole_scene();
      scene.ibodypanel = 0;
    } else if (hooks.group_from_list) {
      hooks.group_from_list();
    }
    light_redraw(bench, loop);
  } else if (word.size() == 1 && word[0] >= '1' && word[0] <= '9') {
    select_body(bench, word[0] - '0');
    light_redraw(bench, loop);
  } else if (word == "0") {
    select_whole_scene(scene);
    light_redraw(bench, loop);
  }
  return true;
}

void interact(Bench& bench, KeyLoop& loop, const std::function<int()>& read_key,
              const LoopHooks& hooks) {
  Scene& scene = bench.scene;
  loop_start(bench, loop);
  while (true) {
    int c = read_key();
    if (c == command_done_code) {
      // A menu command ran in the key wait and redrew; the loop starts afresh on its scene.
      loop_start(bench, loop);
      continue;
    }
    // Repeated prefixes are swallowed, and the first code after them is looked up among the
    // extended keys.
    while (c == function_key_prefix || c == direction_key_prefix) {
      scene.extkey = 1;
      c = read_key();
    }
    // Held-down keys are taken at most a hundred a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string word = keyname(c, scene.extkey);
    // Reset before the command runs, or the next plain key would be looked up in the extended
    // table.
    scene.extkey = 0;
    if (!act_on_word(bench, loop, word, read_key, hooks)) return;
  }
}

void draw_every_body(Bench& bench, bool group_solid, bool atomic_only) {
  Scene& scene = bench.scene;
  const int remembered = scene.iactive;
  for (int b = 1; b <= scene.nbody; ++b) {
    // With the whole scene active each body is solid. Otherwise group_solid makes the group's
    // members solid, and a lone body too; without it just the active body is. The rest are dotted.
    const bool solid = whole_scene_active(scene) ||
                       (group_solid ? scene.ingroup[b] == 1 || scene.nbody == 1
                                    : b == scene.iactive);
    if (solid) {
      solidlines(bench.graphics);
    } else {
      dottedlines(bench.graphics);
    }
    if (atomic_only && scene.ispdb[b] != 1) continue;
    phrbvi(bench, scene.sldtype, scene.drawmode2, b);
  }
  // The selection is put back after the loop, so the callers find it unchanged whatever the
  // drawing does with it.
  scene.iactive = remembered;
}

void zoomin(Bench& bench, KeyLoop& loop, const std::function<int()>& read_key,
            const LoopHooks& hooks) {
  zoom_command(bench, loop, true, read_key, hooks);
}

void zoomout(Bench& bench, KeyLoop& loop, const std::function<int()>& read_key,
             const LoopHooks& hooks) {
  zoom_command(bench, loop, false, read_key, hooks);
}

// The limits are tested before the step, so a factor can pass them once: 1.0 grows to 1.1 and
// stops, 0.2 shrinks to 0.18 and stops. In and out are not inverse: from 1.0, out and then in
// gives 0.99.
void zoom_step(Scene& scene, bool in) {
  for (double* factor : {&scene.zoomx, &scene.zoomy}) {
    if (in && *factor <= 1.0) *factor *= 1.1;
    if (!in && *factor >= 0.2) *factor *= 0.9;
  }
}

}  // namespace pelmo::modelbench
