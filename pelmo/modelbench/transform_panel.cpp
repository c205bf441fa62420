// The transformation panel's actions. The rotation is the eulrot matrix of the typed angles,
// converted to radians with π as the panels hold it in single precision; the products are
// taken in double precision and the motion rounded to single precision, as the bench keeps
// its placements.
#include "transform_panel.hpp"

#include <cmath>

#include "drawing.hpp"
#include "panel_fields.hpp"      // for unfinite_value_text
#include "key_loop.hpp"          // for corner_font, scene_font, bench_pi
#include "pdb_bodies.hpp"        // for bench_box
#include "placement.hpp"         // for applyall, applybody
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "rendering.hpp"         // for phrbvi
#include "sasdata/geometry.hpp"  // for eulrot

namespace pelmo::modelbench {

namespace {

// R(α, β, γ) of angles in degrees.
Matrix3 panel_rotation(const Scene& scene) {
  const double radians = static_cast<double>(bench_pi) / 180.0;
  Matrix3 r;
  eulrot(scene.talpha * radians, scene.tbeta * radians, scene.tgamma * radians, r);
  return r;
}

// Element (i, j), counted from 1, of a matrix stored column by column: (2, 3) is at 3·2 + 2 − 1 =
// 7.
double element(const Matrix3& r, int i, int j) { return r[static_cast<std::size_t>(3 * (j - 1) + i - 1)]; }

// The motion of rotation block r and translation t, rounded to single precision.
Mat4 motion(const Matrix3& r, const std::array<double, 3>& t) {
  // Starting from the identity keeps the bottom row at 0 0 0 1; only the upper three rows are
  // filled below.
  Mat4 m = identity_matrix();
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) at(m, i, j) = static_cast<float>(element(r, i, j));
    at(m, i, 4) = static_cast<float>(t[static_cast<std::size_t>(i - 1)]);
  }
  return m;
}

// M = T(X + c)·R·T(−c): the body turns about its centre by R and moves by X.
Mat4 relative_motion(const Matrix3& r, const Vec3& c, const Vec3& x) {
  std::array<double, 3> t{};
  for (int i = 1; i <= 3; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // X + c is summed in single precision before widening, just as shift_one sums the new centre,
    // so both start from the same rounded value. With R the identity the loop takes c off again
    // and leaves X.
    double v = static_cast<double>(x[k] + c[k]);
    for (int j = 1; j <= 3; ++j) v -= element(r, i, j) * static_cast<double>(c[static_cast<std::size_t>(j - 1)]);
    t[k] = v;
  }
  return motion(r, t);
}

// M = T(X)·R·Bᵀ·T(−c), B the body's present rotation block: rotation R, centre at X.
Mat4 absolute_motion(const Matrix3& r, const Mat4& body, const Vec3& c, const std::array<double, 3>& x) {
  Matrix3 rb{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double v = 0;
      // The indices of B are swapped (row j, column k), which multiplies by its transpose. For a
      // pure rotation B that is the inverse, so R·Bᵀ applied on top of B leaves R alone, however
      // the body was turned before.
      for (int k = 1; k <= 3; ++k) v += element(r, i, k) * static_cast<double>(at(body, j, k));
      rb[static_cast<std::size_t>(3 * (j - 1) + i - 1)] = v;
    }
  std::array<double, 3> t{};
  // t = X − (R·Bᵀ)·c, so the present centre c is carried exactly to X.
  for (int i = 1; i <= 3; ++i) {
    double v = x[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= 3; ++j) v -= element(rb, i, j) * static_cast<double>(c[static_cast<std::size_t>(j - 1)]);
    t[static_cast<std::size_t>(i - 1)] = v;
  }
  return motion(rb, t);
}

// Makes the fourth column of the body's matrix equal to its centre. Callers store the new bodycen
// first, since it is read here.
void set_centre_column(Scene& scene, int b) {
  for (int i = 1; i <= 3; ++i) at(scene.bodymat[b], i, 4) = scene.bodycen[b][static_cast<std::size_t>(i - 1)];
}

// The typed shift as the relative shift adds it (single precision).
Vec3 typed_shift(const Scene& scene) {
  return {static_cast<float>(scene.tx0), static_cast<float>(scene.ty0), static_cast<float>(scene.tz0)};
}

// The motion of body b by the panel's values.
Mat4 panel_motion(const Scene& scene, int b, bool absolute) {
  const Matrix3 r = panel_rotation(scene);
  const Vec3 c = scene.bodycen[b];
  if (absolute) return absolute_motion(r, scene.bodymat[b], c, {scene.tx0, scene.ty0, scene.tz0});
  return relative_motion(r, c, typed_shift(scene));
}

// Moves one body and then stores its centre from the typed values instead of reading it back from
// the moved matrix. The motion is computed from the old centre and matrix, so it has to come
// before bodycen is overwritten.
void shift_one(Bench& bench, int b, bool absolute) {
  Scene& scene = bench.scene;
  const Vec3 c = scene.bodycen[b];
  const int kept = scene.iactive;
  // applybody is given no body number, so b is made the active body for the call and the caller's
  // choice is put back at the end.
  scene.iactive = b;
  applybody(bench, panel_motion(scene, b, absolute));
  if (absolute) {
    scene.bodycen[b] = {static_cast<float>(scene.tx0), static_cast<float>(scene.ty0),
                        static_cast<float>(scene.tz0)};
  } else {
    const Vec3 x = typed_shift(scene);
    scene.bodycen[b] = {c[0] + x[0], c[1] + x[1], c[2] + x[2]};
  }
  set_centre_column(scene, b);
  scene.iactive = kept;
}

// Whether the shift keeps every coordinate of the bodies it moves finite (their centres
// too).
bool shift_keeps_finite(const Scene& scene, bool absolute) {
  // Expects iactive to be a loaded body or the whole-scene slot; for a single body the loop runs
  // once.
  const bool whole = scene.iactive == scene.whole_scene();
  for (int b = whole ? 1 : scene.iactive; b <= (whole ? scene.nbody : scene.iactive); ++b) {
    if (!keeps_finite(scene, b, panel_motion(scene, b, absolute))) return false;
    // Two finite floats can still overflow when added: 3e38 + 3e38 is past the single-precision
    // limit of about 3.4e38.
    const Vec3 x = typed_shift(scene), c = scene.bodycen[b];
    for (std::size_t j = 0; j < 3; ++j)
      if (!std::isfinite(c[j] + x[j])) return false;
  }
  return true;
}

void shift_bodies(Bench& bench, bool absolute) {
  Scene& scene = bench.scene;
  if (scene.nbody <= 0) return;
  // The change from 0 to the whole-scene slot stays in the scene after the shift.
  if (scene.iactive == 0) scene.iactive = scene.whole_scene();
  const bool moves = scene.iactive == scene.whole_scene() || (scene.iactive >= 1 && scene.iactive <= scene.nbody);
  // Every body is tested before the first one moves, so a refusal cannot leave the scene half
  // shifted.
  if (moves && !shift_keeps_finite(scene, absolute)) {
    bench_box(bench, unfinite_value_text);
    return;
  }
  panel_view_setup(bench);
  // Applies the pending motions first, so that shift_one below works from up-to-date matrices and
  // centres.
  panel_redraw_start(bench);
  if (scene.iactive == scene.whole_scene()) {
    // Each body turns about its own centre, not a common one; an absolute shift therefore brings
    // all the centres to the same point.
    for (int b = 1; b <= scene.nbody; ++b) shift_one(bench, b, absolute);
  } else if (scene.iactive >= 1 && scene.iactive <= scene.nbody) {
    shift_one(bench, scene.iactive, absolute);
  }
  panel_redraw_finish(bench, false);
}

}  // namespace

void panel_view_setup(Bench& bench) {
  Scene& scene = bench.scene;
  for (int b = 1; b <= body_slots; ++b) scene.facesign[b] = 1;
  scene.ilabelgap = static_cast<std::int16_t>(scene.labelgap);
  bench.graphics.activate();
}

void panel_redraw_start(Bench& bench) {
  Scene& scene = bench.scene;
  if (scene.nbody <= 0) return;
  spanslots(scene);
  applyall(bench);
  clearview(bench.graphics);
  setview(scene, bench.graphics, scene.scenesize);
}

void panel_redraw_finish(Bench& bench, bool colour_each) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  if (scene.nbody <= 0) return;
  // The corner label is a body's number only when the panel names a loaded body; with 3 bodies, a
  // panel value of 5 is written as 0.
  const bool shown = scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody;
  g.select_font(corner_font);
  if (shown) {
    setcolourcode(g, scene.bodycolour[scene.iactive]);
  } else if (scene.bkmode == black_background) {
    g.set_colour(palette_colour(15));
  } else if (scene.bkmode == white_background) {
    g.set_colour(palette_colour(0));
  }
  clearall(g);
  g.select_font(corner_font);
  g.move_to_pixel(0, 0);
  g.text(std::to_string(shown ? scene.ibodypanel : 0));
  g.select_font(scene_font);
  if (scene.gridmode == 1) drawgrid(scene, g, scene.scenesize, static_cast<float>(scene.gridstep));
  // Kept aside and restored after each phrbvi call, so the solid or dotted choice and the caller's
  // active body do not depend on what drawing leaves in iactive.
  const int active = scene.iactive;
  for (int b = 1; b <= scene.nbody; ++b) {
    if (b == active || active == scene.whole_scene()) {
      solidlines(g);
    } else {
      dottedlines(g);
    }
    if (colour_each && active >= 1 && active <= body_slots) setcolourcode(g, scene.bodycolour[active]);
    phrbvi(bench, scene.sldtype, scene.drawmode2, b);
    scene.iactive = active;
  }
  g.activate();
}

void shiftrelative(Bench& bench) { shift_bodies(bench, false); }

void shiftabsolute(Bench& bench) { shift_bodies(bench, true); }

bool setcentre(Bench& bench) {
  Scene& scene = bench.scene;
  // Set before the test below, so iactive follows the panel even when the call returns false.
  scene.iactive = scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody ? scene.ibodypanel
                                                                          : scene.whole_scene();
  const int b = scene.iactive;
  // The whole-scene slot lies above nbody and is refused here, as is an empty scene; a loaded body
  // also needs its ispdb mark.
  if (b > scene.nbody || scene.ispdb[b] == 0) {
    bench.graphics.services().beep(centre_beep_frequency, centre_beep_milliseconds);
    bench_box(bench, centre_body_text);
    return false;
  }
  // The body's entries are a0 + 1 to a0 + n. With lastatom 120 before it and 200 at it, n is 80
  // and residue 5 is entry 125.
  const int a0 = scene.lastatom[b - 1], n = scene.lastatom[b] - a0, r = scene.centreres[b];
  if (r >= 1 && r <= n) {
    const float* p = scene.atxyz[a0 + r];
    // The column moves by the difference between new and old centre, which keeps any offset
    // between the two; bodycen must still hold the old centre here.
    for (int i = 1; i <= 3; ++i)
      at(scene.bodymat[b], i, 4) += p[i - 1] - scene.bodycen[b][static_cast<std::size_t>(i - 1)];
    scene.bodycen[b] = {p[0], p[1], p[2]};
  } else {
    // The body's last entry serves as its own centre. Here the matrix column is set equal to it,
    // not moved by a difference.
    const float* p = scene.atxyz[a0 + n];
    scene.centreres[b] = 0;
    scene.bodycen[b] = {p[0], p[1], p[2]};
    set_centre_column(scene, b);
  }
  panel_view_setup(bench);
  panel_redraw_start(bench);
  panel_redraw_finish(bench, false);
  return true;
}

void paramdialogapply(Bench& bench) {
  Scene& scene = bench.scene;
  // Sphere drawing is turned into circle drawing in every slot, loaded or not, before the redraw.
  for (int b = 1; b <= body_slots; ++b)
    if (scene.drawmode[b] == sphere_drawing) scene.drawmode[b] = circle_drawing;
  scene.iactive = scene.ibodypanel == 0 ? scene.whole_scene() : scene.ibodypanel;
  panel_view_setup(bench);
  panel_redraw_start(bench);
  panel_redraw_finish(bench, true);
}

}  // namespace pelmo::modelbench
