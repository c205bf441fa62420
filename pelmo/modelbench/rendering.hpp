// Rendering the bodies of the scene into the three-dimensional window, one body per call, as
// an orthographic view along z (larger z nearer) lit from (−1, 1, 2)/√6: surface bodies as wire
// frames or filled faces (flat, or smooth with vertex normals), atomic bodies as a trace of
// their CA or P atoms, as circles or as shaded spheres painted nearest first into an occupancy
// grid, with the atoms' ordinals as labels.
#pragma once

#include <string>

#include "bench.hpp"

namespace pelmo::modelbench {

// The stop of phrbvi for a wire-frame style other than ±1, ±2, ±3.
inline constexpr const char* phrbvi_ill_mode = "ERR: PHRBVI - ILL MODE";
// The font of the atoms' labels.
inline constexpr const char* label_font = "h12w8r";

// Draws body b in the current colour and line style: a surface body as the wire frame of style
// |mode| (1 every edge, 2 the edges of a face turned to the viewer, 3 the outline), an atomic
// body by its drawmode; mode2 is not used.
void phrbvi(Bench& bench, int mode, int mode2, int b);
// The faces of surface body b (which must be iactive) turned to the viewer, filled flat.
void drawbody(Bench& bench, int b);
// The faces of surface body iactive turned to the viewer, smooth-shaded; sort 1 paints them
// from far to near, any other value in stored order.
void smoothbody(Bench& bench, int sort);
// Unit normals of the faces of body iactive (nothing for an atomic body).
void facenormals(Bench& bench);
// Only the third component of the face normals, not normalised.
void facenz(Bench& bench);
// facenz: the normals' z after a move.
void refreshnz(Bench& bench);

// The label of an atom's ordinal: the number left-aligned and blank-padded to 5 characters.
std::string ordinal_label(int ordinal);
// The sphere template of radius r pixels: offsets (dx, dy) with y downward and shade levels.
void build_sphere_template(int r, std::vector<SpherePoint>& points);

}  // namespace pelmo::modelbench
