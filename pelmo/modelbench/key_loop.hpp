// The bench's key loop: a key code (after the prefix 0 or 224 of a direction or function key)
// is named by a command word and acted on the active body or group: turns and shifts composed
// as pending motions, display styles, selections, the increment prompts, and the redraws that
// follow. Keys come from a reader the caller passes, so the same loop runs on the window's key
// wait and on a list of codes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bench.hpp"

namespace pelmo::modelbench {

// The prefixes of an extended key and the code that ends the loop.
inline constexpr int function_key_prefix = 0;
inline constexpr int direction_key_prefix = 224;
inline constexpr int loop_end_code = 255;
inline constexpr int carriage_return = 13;

// Fonts of the corner label and prompts, and of what follows them.
inline constexpr const char* corner_font = "t'Times New Roman'h24w12e";
inline constexpr const char* scene_font = "t'Times New Roman'h14w10";
// The increment prompts and their error boxes.
inline constexpr const char* angle_prompt = "  Enter Angular Increment and Press CR...";
inline constexpr const char* space_prompt = "  Enter Space Increment and Press CR...";
inline constexpr const char* angle_error_text = "Error reading angular increment ";
inline constexpr const char* space_error_text = "Error reading space increment ";
// Degrees to radians, with π as the bench holds it in single precision.
inline constexpr float bench_pi = 3.1415925f;

// The state the loop keeps between keys, and between entries where marked.
struct KeyLoop {
  float v = 0.0f;  // view half-height, Å
  float g = 0.0f;  // grid step, Å
  bool fill_shown = false;    // kept between entries
  bool smooth_shown = false;  // kept between entries
  bool first_entry = true;
};

// What the loop reaches of the panels and the group list, which other parts of the bench own;
// an empty hook does nothing.
struct LoopHooks {
  std::function<void()> hotkeys_panel;
  std::function<void()> info_panel;
  std::function<void()> group_from_list;  // marks ingroup and sets iactive, ibodypanel
};

// The 12-character command word of a key code; extkey 1 after a prefix.
std::string keyname(int code, int extkey);

// The loop start, run on every entry before the first key.
void loop_start(Bench& bench, KeyLoop& loop);
// Carries out the command of a word; false when the loop is to return ("NONE"). The increment
// prompts read their characters from read_key.
bool act_on_word(Bench& bench, KeyLoop& loop, std::string_view word,
                 const std::function<int()>& read_key, const LoopHooks& hooks = {});
// The key loop: the loop start, then keys from read_key (a prefix 0 or 224 marks the next code
// extended), each after a pause of a hundredth of a second, until a key named "NONE".
void interact(Bench& bench, KeyLoop& loop, const std::function<int()>& read_key,
              const LoopHooks& hooks = {});

// The full redraw: the pending motions applied, then the light redraw.
void full_redraw(Bench& bench, KeyLoop& loop);
// The light redraw: view, corner label, grid and every body.
void light_redraw(Bench& bench, KeyLoop& loop);
// The corner label: "G" for a proper group (when allowed), else the body number or "0".
std::string corner_label(const Scene& scene, bool group_allowed);
// Draws every body: solid in the whole scene and for the active body (group_solid: for the
// group's members, and a single body), dotted otherwise; atomic_only leaves surface bodies
// out. iactive is the same afterwards.
void draw_every_body(Bench& bench, bool group_solid, bool atomic_only);
// The number of loaded bodies in the active group.
int group_members(const Scene& scene);

// One zoom step of the factors: in multiplies each factor not above 1.0 by 1.1, out each not
// below 0.2 by 0.9.
void zoom_step(Scene& scene, bool in);
// What the key wait returns after it ran a menu command: the loop runs its loop start again.
inline constexpr int command_done_code = 256;
// One zoom of the menus: filled atomic bodies back to the plain style, one zoom step, the
// window re-created at the new size (opengraph) and the scene drawn when it has a body.
void zoom_view(Bench& bench, bool in);
// The commands Zoom In and Zoom Out: filled atomic bodies back to the plain style, one zoom
// step, the window re-created at the new size (opengraph), the scene drawn when it has a body,
// then the key loop on read_key until it returns.
void zoomin(Bench& bench, KeyLoop& loop, const std::function<int()>& read_key,
            const LoopHooks& hooks = {});
void zoomout(Bench& bench, KeyLoop& loop, const std::function<int()>& read_key,
             const LoopHooks& hooks = {});

}  // namespace pelmo::modelbench
