// The actions of the transformation panel and the parameter panel's Apply on the scene: typed
// shifts and Euler angles applied to the active body (or every body) relative to its place or
// as an absolute placement, the centre of rotation moved to a residue, and the panel redraw
// with which each of them ends.
#pragma once

#include "bench.hpp"

namespace pelmo::modelbench {

// The message of Apply without a single atomic body, and its beep.
inline constexpr const char* centre_body_text = " A single PDB body must be active to define center!";
inline constexpr int centre_beep_frequency = 4000;
inline constexpr int centre_beep_milliseconds = 500;

// The panel redraw's first part: the whole-scene slot spans every body, the pending motions
// are applied, the view cleared and set from scenesize. Nothing without a body.
void panel_redraw_start(Bench& bench);
// Its second part: the corner label, the grid, every body (solid when active); colour_each
// takes the active body's colour before each body is drawn (the parameter panel's Apply).
// Nothing without a body.
void panel_redraw_finish(Bench& bench, bool colour_each);

// The view set-up of the panels' actions: every facesign 1, ilabelgap from labelgap, the
// three-dimensional window active.
void panel_view_setup(Bench& bench);

// "Relative shift" and "Absolute shift" on the fields tx0 … tgamma: the body iactive (the whole
// scene for 0 or nbody + 2: every body in turn) turned by R(talpha, tbeta, tgamma) about its
// centre and moved by (tx0, ty0, tz0), or placed with rotation R and its centre at that point;
// redrawn. Nothing without a body.
void shiftrelative(Bench& bench);
void shiftabsolute(Bench& bench);
// "Apply": the centre of rotation of the body iactive moved to its residue centreres (back to
// the body's own centre, and the field 0, for a number outside 1..n); redrawn. Without a single
// atomic body: the beep and the box, nothing changed or drawn, false.
bool setcentre(Bench& bench);

// paramdialogapply after its fields are read: iactive from ibodypanel, the view set-up and the
// redraw with every body in the active body's colour.
void paramdialogapply(Bench& bench);

}  // namespace pelmo::modelbench
