// The panels. The window is a text window of the layer in cells of 8 by 16 pixels: a size the
// bench gives in pixels becomes that many whole cells. Lines go through the format
// interpreter as the bench writes them (list-directed records, (1X,A) and the body format).
#include "panels.hpp"

#include <algorithm>

#include "body_commands.hpp"      // for info_unit
#include "placement.hpp"          // for matrixtoeuler
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "sys/fixed_text.hpp"     // for padded_text, significant_part
#include "sys/format.hpp"         // for format_text
#include "sys/number_format.hpp"  // for r02r2c3

namespace pelmo::modelbench {

namespace {

constexpr int cell_width = 8, cell_height = 16;
constexpr const char* body_format = "(1X,A16,3F7.2,4I5,I8)";
constexpr std::size_t steps_length = 72;

constexpr const char* hotkey_lines[] = {
    " Arrows,z,x          to ROTATE solids       ",
    " Ctrl+arrows         to MOVE solids         ",
    " F1                  to display help window ",
    " F2                  to change SLD TYPE     ",
    " F3                  to change PDB TYPE     ",
    " F4                  to display INFORMATION ",
    " F5,F6               Zoom +, Zoom -         ",
    " F7                  to display ATOM numbers",
    " F8                  to change BACKGROUND   ",
    " F9                  to toggle GRID mode    ",
    " P,p                 to display filled pdb files",
    " S,s                 to display filled sld files ",
    " +/-                 to change atom size  ",
};

// A step's text in the steps line: r02r2c3's digits without trailing blanks.
std::string step_text(double value) {
  int length = 0, status = 0;
  return std::string(significant_part(r02r2c3(value, length, -1, status, 20)));
}

int degrees(double radians) { return static_cast<int>(radians * 180.0 / panel_pi); }

// The window opened afresh, or brought to the front and cleared.
void show_information_window(Bench& bench, const char* title, int width, int height, int top_row) {
  WindowServices& services = bench.graphics.services();
  if (bench.scene.infoshown == 0)
    services.open_text_window(info_unit, title, 0, top_row, std::max(1, width / cell_width),
                              std::max(1, height / cell_height));
  bench.scene.infoshown = 1;
  services.activate_window(info_unit);
  bench.graphics.set_text_colour(palette_colour(0));
  services.set_text_colours(info_unit, palette_colour(0), palette_colour(15));
  services.clear_window(info_unit, palette_colour(15));
}

}  // namespace

std::string steps_line(const Scene& scene) {
  const std::string line = "  Steps: angular = " + step_text(scene.angstep) + ",  spatial = " +
                           step_text(scene.spacestep) + "  Grid = " + step_text(scene.gridstep);
  return line.substr(0, std::min(line.size(), steps_length));
}

std::string body_line(const Scene& scene, int k) {
  std::string fields = padded_text(std::to_string(k), 2) + ' ' + (scene.ingroup[k] == 1 ? '*' : ' ') +
                       ' ' + padded_text(std::string_view(scene.bodyfile[k]).substr(0, 10), 10) + ' ';
  Vec3 centre = scene.bodycen[k];
  int atoms = 0;
  // A surface body has no entry of its own in the atom store.
  if (scene.ispdb[k] == 1) {
    const float* entry = scene.atxyz[scene.lastatom[k]];
    centre = {entry[0], entry[1], entry[2]};
    atoms = scene.atom_count(k);
  }
  double alpha = 0, beta = 0, gamma = 0;
  matrixtoeuler(scene, alpha, beta, gamma, k);
  return format_text(body_format, {fields, centre[0], centre[1], centre[2], degrees(alpha),
                                   degrees(beta), degrees(gamma), scene.centreres[k], atoms});
}

void hotkeyspanel(Bench& bench) {
  const PixelSize frame = bench.graphics.services().frame_size();
  show_information_window(bench, hotkeys_title, static_cast<int>(0.55 * frame.width),
                          static_cast<int>(0.45 * frame.height), 25);
  for (const char* line : hotkey_lines)
    bench.graphics.services().write_text(info_unit, format_text("(1X,A)", {line}) + "\n");
  bench.graphics.activate();
}

void infopanel(Bench& bench, double& alpha, double& beta, double& gamma) {
  WindowServices& services = bench.graphics.services();
  const PixelSize frame = services.frame_size();
  const int rows = frame.height / cell_height - 2;
  show_information_window(bench, information_title, 70 * cell_width,
                          static_cast<int>(0.4 * frame.height), static_cast<int>(0.8 * rows));
  services.write_text(info_unit, format_text("(1X,A)", {steps_line(bench.scene)}) + "\n");
  services.write_text(info_unit, format_text("(1X,A)", {information_header}) + "\n");
  for (int k = 1; k <= bench.scene.nbody; ++k) {
    // A body's line in its colour; a code of 0 or below keeps the colour of the line before.
    settextcode(bench.graphics, bench.scene.bodycolour[k]);
    services.set_text_colours(info_unit, bench.graphics.text_colour(), palette_colour(15));
    matrixtoeuler(bench.scene, alpha, beta, gamma, k);
    services.write_text(info_unit, body_line(bench.scene, k) + "\n");
  }
  bench.graphics.activate();
}

}  // namespace pelmo::modelbench
