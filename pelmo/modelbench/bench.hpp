// The bench as one object: the scene, the three-dimensional window's drawing state and the
// renderer's scratch, which stays allocated from one redraw to the next. Every routine of the
// bench takes it by reference; nothing of it is global.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing.hpp"
#include "scene.hpp"

namespace pelmo::modelbench {

// The name the bench stands in with for its own file when the system does not tell it: the
// tools it starts are found by the suite rule, beside that file among other places.
inline constexpr const char* bench_command_name = "modelbench";

// The sphere painter's pixel rectangle: pixels outside it are dropped.
inline constexpr int sphere_grid_width = 1152;
inline constexpr int sphere_grid_height = 864;
// The largest sphere radius in pixels that is painted; larger spheres are drawn as circles.
inline constexpr int largest_sphere_radius = 300;

// One offset of the sphere template with its shade level 0 to 24.
struct SpherePoint {
  int dx = 0, dy = 0;
  int level = 0;
};

// One pixel claimed by a sphere, with its level.
struct ClaimedPixel {
  int x = 0, y = 0;
  int level = 0;
};

struct RenderScratch {
  std::vector<std::uint8_t> occupied =
      std::vector<std::uint8_t>(static_cast<std::size_t>(sphere_grid_width) * sphere_grid_height);
  std::vector<SpherePoint> sphere;
  int sphere_radius = -1;  // the radius the template was built for
  std::vector<ClaimedPixel> claimed;
  std::vector<ColouredPixel> painted;
  std::vector<double> depth;
  std::vector<int> order;
};

// The menu bar's titles by the positions the window layer gave them (-1 before it is built).
struct MenuPositions {
  std::vector<int> titles;  // all twelve, in order
  int add_body = -1, remove_body = -1, symmetry = -1, commands = -1;
};

struct Bench {
  explicit Bench(WindowServices& services) : graphics(services, model_unit) {}
  Scene scene;
  Graphics graphics;
  RenderScratch scratch;
  MenuPositions menus;
};

}  // namespace pelmo::modelbench
