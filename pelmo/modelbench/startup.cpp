// The start-up. The arguments are loaded in order; a loader that wrote its failure to the text
// window stops the run, one that showed a box lets the next argument load. The body made
// active at the end is the last one loaded, never a slot past nbody (the count of arguments
// would name one when a load was refused).
#include "startup.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bench_windows.hpp"        // for open3dwindow
#include "pdb_bodies.hpp"           // for loadpdb
#include "placement.hpp"            // for applyall, resetfreemats, resetpending
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "surface_bodies.hpp"       // for loadsld, loadflm
#include "sys/failure.hpp"          // for fail
#include "sys/fixed_text.hpp"       // for significant_part, padded_text
#include "sys/window_services.hpp"  // for mapped_work_path

namespace pelmo::modelbench {

namespace {

// Arguments are read into a buffer of 100 characters; amplitude file stems hold 40.
constexpr std::size_t argument_length = 100;
constexpr std::size_t stem_length = 40;
// Fonts of the first drawing (the key loop's).
constexpr int black_index = 0;

struct Extension {
  const char* letters;
  BodyKind kind;
};
constexpr Extension extensions[] = {
    {"pdb", BodyKind::atomic},  {"ent", BodyKind::atomic}, {"ENT", BodyKind::atomic},
    {"PDB", BodyKind::atomic},  {"sld", BodyKind::surface}, {"SLD", BodyKind::surface},
    {"flm", BodyKind::shape},   {"FLM", BodyKind::shape},
};

// Step 13 of the start-up: the scene drawn once on the view of scenesize.
void first_drawing(Bench& bench) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  applyall(bench);
  clearview(g);
  setview(scene, g, scene.scenesize);
  g.select_font(corner_font);
  const bool body_shown = scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody;
  if (body_shown) {
    setcolourcode(g, scene.bodycolour[scene.iactive]);
  } else {
    g.set_colour(palette_colour(scene.bkmode == white_background ? black_index : 15));
    g.clear();
  }
  g.clear();
  g.select_font(corner_font);
  g.move_to_pixel(0, 0);
  g.text(body_shown ? std::to_string(scene.ibodypanel) : "0");
  g.select_font(scene_font);
  g.select_font(scene_font);
  const ColouredPixel marks[] = {{1, 1, g.colour()}, {2, 2, g.colour()}};
  g.put_pixels(marks);
  draw_every_body(bench, true, false);
}

void load_arguments(Bench& bench, const std::vector<std::string>& arguments) {
  Scene& scene = bench.scene;
  for (const std::string& argument : arguments) {
    const std::string name = argument.substr(0, argument_length);
    const int slot = std::min(scene.nbody + 1, body_slots);
    scene.bodyfile[slot] = name;
    int status = 0;
    // A name of no known kind is skipped: it loads nothing and stops nothing.
    if (load_body_file(bench, name, status) && status != 0) fail(load_error_text, load_error_file_text, name);
  }
}

}  // namespace

BodyKind body_kind(std::string_view name) {
  const std::string_view trimmed = significant_part(name);
  if (trimmed.size() < 3) return BodyKind::none;
  const std::string_view last = trimmed.substr(trimmed.size() - 3);
  for (const Extension& e : extensions)
    if (last == e.letters) return e.kind;
  return BodyKind::none;
}

bool load_body_file(Bench& bench, std::string_view name, int& status) {
  status = 0;
  switch (body_kind(name)) {
    case BodyKind::atomic:
      loadpdb(bench, name, status);
      return true;
    case BodyKind::surface:
      loadsld(bench, name, status);
      return true;
    case BodyKind::shape:
      loadflm(bench, name, status);
      return true;
    case BodyKind::none:
      break;
  }
  return false;
}

std::string amplitude_stem(std::string_view name) {
  const std::string_view trimmed = significant_part(name);
  if (trimmed.size() < 5) return "";
  return std::string(significant_part(trimmed.substr(0, std::min(trimmed.size() - 4, stem_length))));
}

void write_work_directory_file() {
  const std::string path = mapped_work_path(ini_file_name);
  std::error_code error;
  std::filesystem::remove(path, error);
  std::string directory = std::filesystem::current_path(error).string();
  directory = std::string(significant_part(directory));
  if (directory.empty() || directory.back() != '/') directory += '/';
  std::ofstream(path) << directory << '\n';
}

void empty_scene(Bench& bench) {
  Scene& scene = bench.scene;
  scene.scenesize = 0.1f;
  for (int b = 1; b <= body_slots; ++b) scene.facesign[b] = 1;
  scene.nbody = 0;
  initdraw(scene, bench.graphics, 1.0f);
  clearbodies(scene);
  resetfreemats(scene);
  resetpending(scene);
}

int modelbench(Bench& bench, const std::vector<std::string>& arguments,
               const std::function<int()>& read_key, const LoopHooks& hooks) {
  Scene& scene = bench.scene;
  set_start_values(scene);
  open3dwindow(bench);
  empty_scene(bench);
  scene.sldtype = 2;
  scene.drawmode2 = 2;
  scene.iactive = scene.whole_scene();
  const int n = static_cast<int>(arguments.size());
  scene.ibodypanel = n;
  if (n == 0) {
    scene.ibodypanel = 1;
    scene.iactive = 1;
    scene.ingroup[1] = 1;
    bench.graphics.activate();
    scene.almfile1.clear();
    scene.almfile2.clear();
  } else {
    write_work_directory_file();
    load_arguments(bench, arguments);
    scene.ibodypanel = std::min(n, scene.nbody);
    scene.almfile1 = amplitude_stem(scene.bodyfile[1]);
    scene.almfile2 = n >= 2 ? amplitude_stem(scene.bodyfile[2]) : std::string();
  }
  scene.sldtype = 2;
  scene.drawmode2 = 2;
  scene.iactive = scene.whole_scene();
  scene.spacestep = static_cast<int>(2 * scene.scenesize / 100) + 1;
  scene.gridmode = 0;
  scene.bkmode = black_background;
  scene.showextra = 1;
  for (int b = 1; b <= body_slots; ++b) scene.atomnum[b] = 0;
  scene.iactive = scene.ibodypanel;
  scene.ingroup[scene.ibodypanel] = 1;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  if (scene.iactive == 0) scene.iactive = scene.whole_scene();
  scene.scenesized = scene.scenesize;
  first_drawing(bench);
  bench.graphics.activate();
  KeyLoop loop;
  zoomin(bench, loop, read_key, hooks);
  return 0;
}

}  // namespace pelmo::modelbench
