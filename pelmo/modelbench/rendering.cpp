// The renderer. The sphere mode needs no depth buffer: the atoms are visited nearest first
// after one index sort and each claims the pixels of its template that no nearer atom has
// claimed; all claimed pixels go to the window in one call at the end. Levels are 25 times the
// cosine between a normal and the light direction (−1, 1, 2)/√6.
#include "rendering.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "mates.hpp"        // for build_homodimer, build_symmetry_mates
#include "num/sorting.hpp"  // for indexx
#include "sys/failure.hpp"  // for fail

namespace pelmo::modelbench {

namespace {

// √6 as the face and vertex levels write it, and as the sphere template writes it.
constexpr float face_light_norm = 2.45f;
constexpr double sphere_light_norm = 2.44948974;

Vec3 vertex(const Scene& scene, int v) {
  const float* p = scene.vxyz[v];
  return {p[0], p[1], p[2]};
}

// The k-th vertex (0, 1, 2) of face f.
int face_vertex(const Scene& scene, int f, int k) { return scene.facev[scene.facep[f] + k]; }

void label_atom(Bench& bench, int ordinal, int px, int py) {
  Graphics& g = bench.graphics;
  g.select_font(label_font);
  const int gap = bench.scene.ilabelgap;
  // Pixel rows count downward, so subtracting from y puts the label above the atom, and a larger
  // gap pushes it further up and to the right.
  g.move_to_pixel(px + 1 + gap, py - 1 - gap);
  g.text(ordinal_label(ordinal));
}

bool is_p_trace(const std::string& repatom) { return repatom == "P " || repatom == "P"; }

void draw_wire_frame(Bench& bench, int mode, int b) {
  Scene& scene = bench.scene;
  const int style = std::abs(mode);
  if (style < 1 || style > 3) fail(phrbvi_ill_mode);
  for (int e = scene.lastedge[b - 1] + 1; e <= scene.lastedge[b]; ++e) {
    // An edge record holds its two end vertices in elements 0 and 1 and the two faces that share
    // it in elements 2 and 3.
    const std::int16_t* edge = scene.edges[e];
    if (style == 2) {
      // A z that is not a number counts as not negative.
      const float z1 = scene.facenorm[edge[2]][2], z2 = scene.facenorm[edge[3]][2];
      // The edge is dropped only when both faces point away, so one visible face is enough to keep
      // it. The stored z must match the present coordinates, which facenz sees to after a move.
      if (z1 < 0 && z2 < 0) continue;
    } else if (style == 3) {
      const bool up1 = scene.facenorm[edge[2]][2] >= 0, up2 = scene.facenorm[edge[3]][2] >= 0;
      // The outline is where one face turns towards the viewer and the other away: z values 0.4
      // and -0.2 draw the edge, 0.4 and 0.1 do not. A z that is not a number counts as turned away
      // here.
      if (up1 == up2) continue;
    }
    const Vec3 p = vertex(scene, edge[0]), q = vertex(scene, edge[1]);
    drawline(bench.graphics, p[0], p[1], q[0], q[1]);
  }
}

void draw_trace(Bench& bench, int b) {
  Scene& scene = bench.scene;
  const int first = scene.lastatom[b - 1] + 1, n = scene.atom_count(b);
  const bool ca = scene.repatom[b] == "CA", p = is_p_trace(scene.repatom[b]);
  for (int k = 0; k + 1 < n; ++k) {
    const float* a1 = scene.atxyz[first + k];
    const float* a2 = scene.atxyz[first + k + 1];
    const float dx = a1[0] - a2[0], dy = a1[1] - a2[1], dz = a1[2] - a2[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Neighbours in the store are joined only below the body's distance limit, so a break in the
    // chain stays open. With a limit of 5, atoms 3.8 apart are joined and atoms 12 apart are not.
    // A body whose trace atom is neither CA nor P gets no lines.
    if ((ca && d < scene.rmaxca[b]) || (p && d < scene.rmaxp[b])) {
      thickline(scene, bench.graphics, a1[0], a1[1], a2[0], a2[1]);
    }
  }
  if (scene.atomnum[b] != 1) return;
  for (int k = 0; k < n; ++k) {
    const float* a = scene.atxyz[first + k];
    const auto [px, py] = bench.graphics.pixel_of(a[0], a[1]);
    label_atom(bench, k + 1, px, py);
  }
}

// The listed pixels in the colours of body b's sphere ramp, painted in one call.
void paint_spheres(Bench& bench, int b) {
  Scene& scene = bench.scene;
  RenderScratch& s = bench.scratch;
  // This is a reference into the scene, so reducing the code is lasting: a body of colour 14 has
  // colour 4 from here on.
  int& code = scene.bodycolour[b];
  if (code > 10) code -= 10;
  int step = 6;
  shadestep(code, step);
  const double f = scene.bright[b];
  const unsigned current = bench.graphics.colour();
  s.painted.clear();
  s.painted.reserve(s.claimed.size());
  // One colour per level, computed once.
  unsigned colours[25];
  for (int level = 0; level < 25; ++level)
    colours[level] = code >= 1 && code <= 9 ? sphere_rgb(code, level, step, f) : current;
  for (const ClaimedPixel& c : s.claimed)
    s.painted.push_back({c.x, c.y, colours[std::clamp(c.level, 0, 24)]});
  bench.graphics.activate();
  bench.graphics.put_pixels(s.painted);
  bench.graphics.activate();
}

void draw_atoms(Bench& bench, int b) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  RenderScratch& s = bench.scratch;
  const int first = scene.lastatom[b - 1] + 1, n = scene.atom_count(b);
  int dm = scene.drawmode[b];
  const bool labels = scene.atomnum[b] == 1;
  if (dm == trace_drawing) {
    draw_trace(bench, b);
    return;
  }
  // The window's height stands for twice scenesized, which turns the atom radius into pixels:
  // height 800, radius 1.9 and scenesized 50 give 15.2, cut to 15. The next line keeps at least 2,
  // so the template never divides by a zero radius.
  int r = static_cast<int>(g.size().height * scene.darad[b] / (2.0 * scene.scenesized));
  if (r <= 2) r = 2;
  if (dm == sphere_drawing && r > largest_sphere_radius) dm = circle_drawing;
  if (dm == sphere_drawing) {
    // The grid is emptied for each body, so atoms hide one another only within a body; between
    // bodies, the one painted later covers the earlier.
    std::fill(s.occupied.begin(), s.occupied.end(), std::uint8_t{0});
    s.claimed.clear();
    s.depth.resize(static_cast<std::size_t>(n));
    s.order.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) s.depth[static_cast<std::size_t>(k)] = scene.atxyz[first + k][2];
    indexx(s.depth, s.order);
  }
  for (int k = 0; k < n; ++k) {
    int atom = k;
    // The sort is ascending in z and larger z is nearer, so the order is read from its end. For z
    // values 1, 9 and 4 the order is 0, 2, 1 and the atoms are visited as 1, 2, 0.
    if (dm == sphere_drawing) atom = s.order[static_cast<std::size_t>(n - 1 - k)];
    const float* a = scene.atxyz[first + atom];
    g.move_to(a[0], a[1]);
    const auto [px, py] = g.position();
    if (dm == circle_drawing) {
      g.ellipse({px - r + 1, py - r + 1, px + r - 1, py + r - 1}, false);
    } else if (dm == sphere_drawing) {
      // The template depends on the radius alone and is kept in the scratch between calls, so it
      // is rebuilt only when the radius differs from the last one built. The radius is fixed
      // within a body, hence the test at the first atom only.
      if (k == 0 && s.sphere_radius != r) {
        build_sphere_template(r, s.sphere);
        s.sphere_radius = r;
      }
      for (const SpherePoint& t : s.sphere) {
        const int x = px + t.dx, y = py + t.dy;
        // The bounds must be tested before the grid is indexed: an x past the right edge would
        // otherwise fall into the next row.
        if (x < 0 || x >= sphere_grid_width || y < 0 || y >= sphere_grid_height) continue;
        std::uint8_t& used = s.occupied[static_cast<std::size_t>(y) * sphere_grid_width + x];
        // Atoms come nearest first, so a pixel already claimed belongs to an atom in front and is
        // left alone.
        if (used) continue;
        used = 1;
        s.claimed.push_back({x, y, t.level});
      }
    }
    // The label uses the atom's place in the store, not the order of the visit, so depth sorting
    // does not change the numbers.
    if (labels) label_atom(bench, atom + 1, px, py);
  }
  if (dm == sphere_drawing) paint_spheres(bench, b);
}

// The unit normal of the mean of the normals of the faces around vertex v; a vertex of no
// face has none.
std::optional<Vec3> vertex_normal(const Scene& scene, int v) {
  Vec3 sum{0.0f, 0.0f, 0.0f};
  // The faces of vertex v lie in vface from vfacep[v] up to just before vfacep[v + 1], so the
  // table needs one entry beyond the last vertex.
  const int from = scene.vfacep[v], to = scene.vfacep[v + 1] - 1;
  if (to < from) return std::nullopt;
  for (int k = from; k <= to; ++k) {
    const float* n = scene.facenorm[scene.vface[k]];
    sum[0] += n[0], sum[1] += n[1], sum[2] += n[2];
  }
  const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  // Normals that cancel exactly give no direction, and the division below would be by zero; the
  // caller then uses the lowest level, as for a vertex of no face.
  if (length == 0.0f) return std::nullopt;
  return Vec3{sum[0] / length, sum[1] / length, sum[2] / length};
}

}  // namespace

std::string ordinal_label(int ordinal) {
  // Ordinals of 1000 and above are written whole as well: the 5 characters hold up to 99999.
  std::string text = std::to_string(ordinal);
  // The text is only ever lengthened: 7 becomes "7" and four blanks, while 123456 keeps all six
  // digits.
  text.resize(std::max<std::size_t>(text.size(), 5), ' ');
  return text;
}

void build_sphere_template(int r, std::vector<SpherePoint>& points) {
  points.clear();
  for (int yy = r; yy >= -r; --yy)
    for (int xx = -r; xx <= r; ++xx) {
      // By the sphere's equation t is the squared height of the surface above this pixel; a
      // negative value lies outside the disc.
      const int t = r * r - xx * xx - yy * yy;
      if (t < 0) continue;
      const double cosine = (2.0 * std::sqrt(static_cast<double>(t)) + yy - xx) /
                            (r * sphere_light_norm);
      // At the centre of a sphere of radius 2, t is 4 and the cosine 4 / (2 * 2.449) = 0.816,
      // which gives level 20. The small subtraction keeps a cosine of exactly 1 at level 24, the
      // last of the 25 colours; points turned from the light get 0.
      const int level = static_cast<int>(std::trunc(25.0 * cosine - 1e-12));
      points.push_back({xx, -yy, std::max(level, 0)});
    }
}

void phrbvi(Bench& bench, int mode, int, int b) {
  Scene& scene = bench.scene;
  bench.scratch.claimed.clear();
  scene.curbody = static_cast<std::int16_t>(b);
  // Mates are rebuilt as a side effect of drawing body 1 (homodimer) or body nsymbase (symmetry),
  // before that body is drawn; drawing other bodies leaves them as they are.
  if (b == 1 && scene.matemode == homodimer_mates) build_homodimer(scene);
  if (b == scene.nsymbase && scene.matemode == symmetry_mates) build_symmetry_mates(scene);
  // Without showextra the colour the caller has set stays in force.
  if (scene.showextra == 1) setcolourcode(bench.graphics, scene.bodycolour[b]);
  if (scene.ispdb[b] == 0) {
    draw_wire_frame(bench, mode, b);
  } else {
    draw_atoms(bench, b);
  }
}

void drawbody(Bench& bench, int b) {
  Scene& scene = bench.scene;
  if (scene.ispdb[b] == 1) return;
  // Flat shading needs all three components at unit length, while a move refreshes only z, so the
  // normals are computed anew first. They are those of iactive, which is why b must be that body.
  facenormals(bench);
  for (int f = scene.lastface[b - 1] + 1; f <= scene.lastface[b]; ++f) {
    const float* n = scene.facenorm[f];
    if (!(n[2] > 0)) continue;
    // A face looking straight at the viewer, normal (0, 0, 1), gets 50 / 2.45 = 20.4, cut to level
    // 20; faces turned from the light are raised to 1.
    int p = static_cast<int>(25.0f * (-n[0] + n[1] + 2.0f * n[2]) / face_light_norm);
    if (p <= 0) p = 1;
    setbodycolour(scene, bench.graphics, p);
    float xs[3], ys[3];
    for (int k = 0; k < 3; ++k) {
      const Vec3 v = vertex(scene, face_vertex(scene, f, k));
      xs[k] = v[0], ys[k] = v[1];
    }
    filltri(bench.graphics, xs, ys);
  }
}

void smoothbody(Bench& bench, int sort) {
  Scene& scene = bench.scene;
  const int a = scene.iactive;
  if (scene.ispdb[a] == 1) return;
  const int first = scene.lastface[a - 1] + 1, count = scene.lastface[a] - first + 1;
  if (count <= 0) return;
  RenderScratch& s = bench.scratch;
  s.order.resize(static_cast<std::size_t>(count));
  if (sort == 1) {
    // Scratch keys: the stored normals of no body are touched.
    s.depth.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      float nearest = vertex(scene, face_vertex(scene, first + k, 0))[2];
      for (int j = 1; j < 3; ++j)
        nearest = std::max(nearest, vertex(scene, face_vertex(scene, first + k, j))[2]);
      // The key is the negated z of the face's nearest corner, and the painting loop reads the
      // order backwards, so far faces come first. Nearest corners at 8, 2 and 5 give the order 0,
      // 2, 1 and the painting sequence 1, 2, 0.
      s.depth[static_cast<std::size_t>(k)] = -nearest;
    }
    indexx(s.depth, s.order);
  } else {
    // The same backward loop applies here, so the face stored last is painted first.
    for (int k = 0; k < count; ++k) s.order[static_cast<std::size_t>(k)] = k;
  }
  // vertex_normal averages the stored face normals, so they must be brought to unit length before
  // the loop.
  facenormals(bench);
  for (int k = count - 1; k >= 0; --k) {
    const int f = first + s.order[static_cast<std::size_t>(k)];
    if (!(scene.facenorm[f][2] > 0)) continue;
    float xs[3], ys[3], ls[3];
    for (int j = 0; j < 3; ++j) {
      const int v = face_vertex(scene, f, j);
      const Vec3 p = vertex(scene, v);
      xs[j] = p[0], ys[j] = p[1];
      // A vertex of no face takes the lowest level.
      const std::optional<Vec3> n = vertex_normal(scene, v);
      const float level =
          n ? 25.0f * (2.0f * (*n)[2] + (*n)[1] - (*n)[0]) / face_light_norm : 1.0f;
      ls[j] = std::max(level, 1.0f);
    }
    shadetri(scene, bench.graphics, xs, ys, ls);
  }
}

namespace {

// The normal of face f of body iactive as the face's vertex order and facesign give it.
Vec3 face_normal(const Scene& scene, int f) {
  const Vec3 p0 = vertex(scene, face_vertex(scene, f, 0));
  const Vec3 p1 = vertex(scene, face_vertex(scene, f, 1));
  const Vec3 p2 = vertex(scene, face_vertex(scene, f, 2));
  const Vec3 a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const Vec3 b{p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  auto cross = [](const Vec3& u, const Vec3& v) {
    return Vec3{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  // Swapping the operands reverses the normal. For corners (0,0,0), (1,0,0) and (0,1,0), a is
  // (1,0,0) and b is (1,-1,0), so a facesign below 1 gives (0,0,1), towards the viewer, and any
  // other gives (0,0,-1).
  return scene.facesign[scene.iactive] < 1 ? cross(b, a) : cross(a, b);
}

}  // namespace

void facenormals(Bench& bench) {
  Scene& scene = bench.scene;
  const int a = scene.iactive;
  if (scene.ispdb[a] == 1) return;
  for (int f = scene.lastface[a - 1] + 1; f <= scene.lastface[a]; ++f) {
    const Vec3 n = face_normal(scene, f);
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float* stored = scene.facenorm[f];
    // A face of zero area divides zero by zero; its z is then not a number, fails the test for z >
    // 0 and is not filled.
    for (int k = 0; k < 3; ++k) stored[k] = n[static_cast<std::size_t>(k)] / length;
  }
}

void facenz(Bench& bench) {
  Scene& scene = bench.scene;
  const int a = scene.iactive;
  if (scene.ispdb[a] == 1) return;
  for (int f = scene.lastface[a - 1] + 1; f <= scene.lastface[a]; ++f)
    scene.facenorm[f][2] = face_normal(scene, f)[2];
}

void refreshnz(Bench& bench) { facenz(bench); }

}  // namespace pelmo::modelbench
