// The body and scene commands of the menus. Each ends with its redraw; the key loop it was
// chosen from runs its loop start next (the commands run inside the loop's key wait), so no
// second key loop is ever entered.
#include "body_commands.hpp"

#include <algorithm>
#include <filesystem>

#include "bench_windows.hpp"             // for open3dwindow, help_unit
#include "key_loop.hpp"                  // for corner_font, scene_font
#include "placement.hpp"                 // for applyall, applybody, mat4unit
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "rendering.hpp"                 // for phrbvi
#include "startup.hpp"                   // for load_body_file, amplitude_stem, empty_scene
#include "sys/failure.hpp"               // for fail
#include "sys/file_dialog.hpp"           // for asknamqw
#include "sys/fixed_text.hpp"            // for significant_part, padded_text

namespace pelmo::modelbench {

namespace {

constexpr std::size_t path_length = 256;

void unfill_all_slots(Scene& scene) {
  for (int b = 1; b <= body_slots; ++b)
    if (scene.drawmode[b] == sphere_drawing) scene.drawmode[b] = circle_drawing;
}

void close_information_window(Bench& bench) {
  bench.scene.infoshown = 0;
  bench.graphics.services().close_window(info_unit);
}

// x := c0 + Rᵀ·(x − p) in double precision, for an entry of the atom store: p is where the
// body's loaded centre c0 stands now.
void restore_entry(float* x, const Mat4& m, const Vec3& p, const std::array<double, 3>& c0) {
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = static_cast<double>(x[i]) - p[static_cast<std::size_t>(i)];
  for (int j = 1; j <= 3; ++j) {
    double v = c0[static_cast<std::size_t>(j - 1)];
    for (int i = 1; i <= 3; ++i) v += static_cast<double>(at(m, i, j)) * d[i - 1];
    x[j - 1] = static_cast<float>(v);
  }
}

// The body back where it was loaded. The motion since the load is taken from the body's
// rotation and from where its loaded centre stands now (an atomic body's centre entry, a
// surface body's loadedcentre), never from the translation column, which a centre of rotation
// put at a residue or a group centre has moved without moving the body.
void reset_body(Bench& bench, int b) {
  Scene& scene = bench.scene;
  scene.centreres[b] = 0;
  const std::array<double, 3>& c0 = scene.bodycend[b];
  if (scene.ispdb[b] == 1) {
    const float* entry = scene.atxyz[scene.lastatom[b]];
    const Vec3 p{entry[0], entry[1], entry[2]};
    for (int e = scene.lastatom[b - 1] + 1; e <= scene.lastatom[b]; ++e)
      restore_entry(scene.atxyz[e], scene.bodymat[b], p, c0);
    scene.bodymat[b] = scene.bodymat0[b];
    for (std::size_t j = 0; j < 3; ++j) scene.bodycen[b][j] = static_cast<float>(c0[j]);
    return;
  }
  // M = T(c0)·Rᵀ·T(−p), applied to the surface body as a motion of its own.
  const Mat4& m = scene.bodymat[b];
  const Vec3 p = scene.loadedcentre[b];
  Mat4 motion{};
  mat4unit(motion);
  for (int i = 1; i <= 3; ++i) {
    double shift = c0[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= 3; ++j) {
      at(motion, i, j) = at(m, j, i);
      shift -= static_cast<double>(at(m, j, i)) * p[static_cast<std::size_t>(j - 1)];
    }
    at(motion, i, 4) = static_cast<float>(shift);
  }
  const int active = scene.iactive;
  scene.iactive = b;
  applybody(bench, motion);
  scene.iactive = active;
  scene.bodymat[b] = scene.bodymat0[b];
  for (std::size_t j = 0; j < 3; ++j) scene.bodycen[b][j] = static_cast<float>(c0[j]);
  scene.loadedcentre[b] = scene.bodycen[b];
}

}  // namespace

FileDialogStyle bench_dialog_style() {
  FileDialogStyle style;
  style.default_extension = "pdb";
  style.joined_descriptions = true;
  style.indented_read_only_line = false;
  return style;
}

void redraw_bodies(Bench& bench, float size, bool read_background) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  applyall(bench);
  scene.scenesize = size;
  setview(scene, g, scene.scenesize);
  g.select_font(corner_font);
  const bool shown = scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody;
  if (!shown) {
    if (read_background) {
      if (g.background_index() == 0) scene.bkmode = black_background;
      if (g.background_index() == 15) scene.bkmode = white_background;
    }
    if (scene.bkmode == black_background) g.set_colour(palette_colour(15));
    if (scene.bkmode == white_background) g.set_colour(palette_colour(0));
  } else {
    setcolourcode(g, scene.bodycolour[scene.iactive]);
  }
  clearall(g);
  g.move_to_pixel(0, 0);
  g.text(std::to_string(shown ? scene.ibodypanel : 0));
  g.select_font(scene_font);
  draw_every_body(bench, true, false);
}

void loadbody(Bench& bench) {
  bench.graphics.set_text_colour(palette_colour(15));
  if (significant_part(bench.scene.curfile).empty()) return;
  int status = 0;
  // A loader that failed has shown its message; the table is as it was.
  load_body_file(bench, bench.scene.curfile, status);
}

void menuaddbody(Bench& bench) {
  Scene& scene = bench.scene;
  if (scene.nbody == 0) {
    scene.iactive = scene.ibodypanel = 1;
    scene.ingroup[1] = 1;
  }
  unfill_all_slots(scene);
  close_information_window(bench);
  std::error_code error;
  scene.workdir = std::filesystem::current_path(error).string();
  std::string directory = padded_text(scene.workdir, path_length);
  std::string name(path_length, ' ');
  asknamqw(dialog_unit, "modelbench", " ", body_file_filter, "UNKNOWN", directory, name,
           WorkDirectoryRule::program, bench_dialog_style());
  const std::string chosen(significant_part(name));
  if (chosen.empty()) return;
  scene.workdir = std::string(significant_part(directory));
  bench.graphics.activate();
  std::filesystem::current_path(scene.workdir, error);
  const int n = scene.nbody;
  scene.bodyfile[n + 1] = chosen;
  scene.curfile = scene.workdir + "/" + chosen;
  if (n == 0) scene.almfile1 = amplitude_stem(scene.bodyfile[1]);
  if (n == 1) scene.almfile2 = amplitude_stem(scene.bodyfile[2]);
  float kept_size = scene.scenesize;
  if (n == 0) {
    scene.scenesize = 0.1f;
    for (int b = 1; b <= body_slots; ++b) scene.facesign[b] = 1;
    int status = 0;
    if (load_body_file(bench, scene.curfile, status) && status != 0)
      fail(load_error_text, load_error_file_text, scene.curfile);
    scene.sldtype = 2;
    scene.drawmode2 = 2;
    scene.iactive = scene.ibodypanel = 1;
    scene.ingroup[1] = 1;
    scene.spacestep = static_cast<int>(2 * scene.scenesize / 100) + 1;
    scene.scenesized = scene.scenesize;
    scene.showextra = 1;
    for (int b = 1; b <= body_slots; ++b) scene.atomnum[b] = 0;
    scene.iactive = scene.ibodypanel;
    scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
    kept_size = scene.scenesize;
  } else {
    scene.showextra = 1;
    scene.atomnum[n + 1] = 0;
    scene.scenesized = scene.scenesize;
    scene.iactive = scene.ibodypanel = n + 1;
    for (int b = 1; b <= n; ++b) scene.ingroup[b] = 0;
    scene.ingroup[n + 1] = 1;
    scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
    loadbody(bench);
  }
  redraw_bodies(bench, kept_size, true);
  bench.graphics.activate();
}

void menuremovebody(Bench& bench) {
  Scene& scene = bench.scene;
  close_information_window(bench);
  unfill_all_slots(scene);
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  bench.graphics.activate();
  const int n = scene.nbody;
  if (n == 0) return;
  if (scene.iactive == n || scene.iactive == n + 2) --scene.iactive;
  // Only the removed body leaves the group; the remaining bodies keep their marks.
  scene.ingroup[n] = 0;
  scene.nbody = n - 1;
  if (scene.iactive == scene.whole_scene()) {
    scene.ibodypanel = 0;
    for (int b = 1; b <= scene.nbody; ++b) scene.ingroup[b] = 1;
  } else {
    scene.ibodypanel = scene.iactive;
    if (scene.ibodypanel > 0) scene.ingroup[scene.ibodypanel] = 1;
  }
  spanslots(scene);
  redraw_bodies(bench, scene.scenesize, false);
  bench.graphics.activate();
}

void menuclear(Bench& bench) {
  Scene& scene = bench.scene;
  bench.graphics.services().close_window(model_unit);
  scene.editread = false;
  scene.tx0 = scene.ty0 = scene.tz0 = scene.talpha = scene.tbeta = scene.tgamma = 0.0;
  scene.datafile.clear();
  scene.datapath.clear();
  scene.fitfile = "out1.dat";
  scene.almfile1.clear();
  scene.almfile2.clear();
  scene.plotshown = 0;
  scene.infoshown = 0;
  scene.ibodypanel = 1;
  for (int k = 1; k <= body_slots; ++k) {
    scene.bodycolour[k] = k;
    scene.drawmode[k] = trace_drawing;
    scene.darad[k] = 1.0;
    scene.centreres[k] = 0;
  }
  scene.angstep = 5.0;
  scene.spacestep = 1.0;
  scene.gridstep = 20.0;
  scene.labelgap = 2.0;
  scene.iactive = scene.ibodypanel;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  open3dwindow(bench);
  applyall(bench);
  clearview(bench.graphics);
  if (scene.nbody > 0) {
    scene.nbody = 0;
    spanslots(scene);
    applyall(bench);
    clearview(bench.graphics);
    setview(scene, bench.graphics, scene.scenesize);
    const float size = scene.scenesize, step = static_cast<float>(scene.gridstep);
    if (scene.gridmode % 3 == 1) drawgrid(scene, bench.graphics, size, step);
    if (scene.gridmode % 3 == 2) drawscalebox(bench.graphics, size, step);
  }
  bench.graphics.activate();
}

void menuhomodimer(Bench& bench) {
  Scene& scene = bench.scene;
  scene.dlgkind = 1;
  scene.fitmode = 2;
  for (int b = 1; b <= body_slots; ++b) scene.centreres[b] = 0;
  bench.graphics.activate();
  scene.matemode = homodimer_mates;
  // Drawing body 1 builds the copy as body 2, which is drawn next.
  if (scene.nbody >= 1) phrbvi(bench, 2, 2, 1);
  if (scene.nbody >= 2) phrbvi(bench, 2, 2, 2);
  bench.graphics.activate();
}

void menusymmetry(Bench& bench, std::string_view symbol) {
  Scene& scene = bench.scene;
  scene.symgroup = padded_text(symbol, 4);
  scene.dlgkind = 1;
  scene.fitmode = 3;
  bench.graphics.activate();
  scene.matemode = symmetry_mates;
  scene.nsymbase = scene.nbody;
  for (int b = 1; b <= scene.nsymbase + 1 && b <= scene.nbody; ++b) phrbvi(bench, 2, 2, b);
  bench.graphics.activate();
}

void menureset(Bench& bench) {
  Scene& scene = bench.scene;
  if (scene.iactive == scene.whole_scene()) {
    for (int b = 1; b <= scene.nbody; ++b) reset_body(bench, b);
  } else if (scene.iactive >= 1 && scene.iactive <= scene.nbody) {
    reset_body(bench, scene.iactive);
  }
  scene.iactive = scene.ibodypanel == 0 ? scene.whole_scene() : scene.ibodypanel;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  if (scene.nbody == 0) empty_scene(bench);
  bench.graphics.activate();
  for (int b = 1; b <= scene.nbody; ++b)
    if (scene.drawmode[b] == sphere_drawing) scene.drawmode[b] = circle_drawing;
  applyall(bench);
  clearview(bench.graphics);
  setview(scene, bench.graphics, scene.scenesize);
  if (scene.gridmode == 1)
    drawgrid(scene, bench.graphics, scene.scenesize, static_cast<float>(scene.gridstep));
  draw_every_body(bench, false, false);
}

void menuhidetext(Bench& bench) {
  WindowServices& services = bench.graphics.services();
  services.close_window(info_unit);
  services.close_window(help_unit);
  bench.graphics.activate();
  bench.scene.infoshown = 0;
}

}  // namespace pelmo::modelbench
