// Placements. The Euler conversions are libpelmo's eulrot and eulget on the rotation block,
// with the thresholds each caller's precision asks for; the pending motions keep the key loop
// at one matrix product and one short line per moving body and key.
#include "placement.hpp"

#include <algorithm>
#include <cmath>

#include "rendering.hpp"          // for refreshnz
#include "sasdata/geometry.hpp"   // for eulrot, eulget
#include "sys/failure.hpp"        // for fail

namespace pelmo::modelbench {

namespace {

// Threshold on |R33| and full turn of the two-body drivers' conversion (double input).
constexpr double driver_threshold = 1.0 - 0.00005;
constexpr double driver_full_turn = 6.2831853;
// Threshold of the relative placement's conversion.
constexpr double relative_threshold = 0.99999;

// The nine values are stored column by column, as eulget takes them: element (2,3) goes to r[3 * 2
// + 2 - 1] = r[7].
Matrix3 rotation_block(const Mat4& m) {
  Matrix3 r;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) r[3 * (j - 1) + i - 1] = static_cast<double>(at(m, i, j));
  return r;
}

// The same block from a flat matrix whose columns are four apart, so element (2,3) is read from
// m[9] and still lands in r[7].
Matrix3 rotation_block(const Mat4d& m) {
  Matrix3 r;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) r[3 * (j - 1) + i - 1] = m[4 * (j - 1) + i - 1];
  return r;
}

Mat4 translation(float x, float y, float z) {
  Mat4 m = identity_matrix();
  at(m, 1, 4) = x;
  at(m, 2, 4) = y;
  at(m, 3, 4) = z;
  return m;
}

}  // namespace

// Each element is written as soon as it is summed, while later sums still read a and b; with c as
// one of them, the rest of the product would use overwritten values. Callers therefore multiply
// into a separate matrix.
void mat4mul(Mat4& c, const Mat4& a, const Mat4& b) {
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= 4; ++k) sum += at(a, i, k) * at(b, k, j);
      at(c, i, j) = sum;
    }
}

void mat4copy(Mat4& destination, const Mat4& source) { destination = source; }

void mat4unit(Mat4& m) { m = identity_matrix(); }

void mrot(Mat4& m, int axis, float theta) {
  // The axis is checked before m is touched, because it indexes the diagonal below.
  if (axis < 1 || axis > 3) fail(mrot_ill_mode);
  m = identity_matrix();
  const float c = std::cos(theta), s = std::sin(theta);
  // All three diagonal elements take the cosine first, then the element of the axis itself is set
  // back to 1; the two lines cannot be swapped.
  at(m, 1, 1) = at(m, 2, 2) = at(m, 3, 3) = c;
  at(m, axis, axis) = 1.0f;
  switch (axis) {
    case 1:
      at(m, 3, 2) = s;
      at(m, 2, 3) = -s;
      break;
    case 2:
      at(m, 1, 3) = s;
      at(m, 3, 1) = -s;
      break;
    default:
      // Column 1 becomes (c, s, 0), so a quarter turn about z takes (1, 0, 0) to (0, 1, 0).
      at(m, 2, 1) = s;
      at(m, 1, 2) = -s;
      break;
  }
}

void eulertomatrix(Scene& scene, double alpha, double beta, double gamma, double, double,
                   double) {
  Matrix3 r;
  eulrot(alpha, beta, gamma, r);
  // Only rows and columns 1 to 3 are written, so the translation in column 4 survives.
  Mat4& m = scene.bodymat[scene.iactive];
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) at(m, i, j) = static_cast<float>(r[3 * (j - 1) + i - 1]);
}

void matrixtoeuler(const Scene& scene, double& alpha, double& beta, double& gamma, int b) {
  eulget(rotation_block(scene.bodymat[b]), alpha, beta, gamma);
}

void matrixtoeulerd(const Mat4d& m, double& alpha, double& beta, double& gamma) {
  eulget(rotation_block(m), alpha, beta, gamma, driver_threshold, driver_full_turn);
}

void relativetransform(const Mat4d& a, const Mat4d& b, double& alpha, double& beta,
                       double& gamma, std::array<double, 3>& t) {
  const Matrix3 ra = rotation_block(a), rb = rotation_block(b);
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      // Index 3 * i + k walks down column i of A, which is row i of its transpose. The transpose
      // stands for the inverse, so the block of A must be a pure rotation.
      for (int k = 0; k < 3; ++k) sum += ra[3 * i + k] * rb[3 * j + k];  // (Aᵀ)(i,k) = A(k,i)
      r[3 * j + i] = sum;
    }
  for (int i = 0; i < 3; ++i) {
    double sum = 0.0;
    // Elements 12 to 14 are the translation column. If A is a quarter turn about z and B lies at
    // (0, 1, 0) from A, the first sum is 1 and t becomes (1, 0, 0): B is on A's own x axis.
    for (int k = 0; k < 3; ++k) sum += ra[3 * i + k] * (b[12 + k] - a[12 + k]);
    t[static_cast<std::size_t>(i)] = sum;
  }
  eulget(r, alpha, beta, gamma, relative_threshold);
}

Vec3 transform_point(const Mat4& t, const Vec3& p) {
  Vec3 q;
  for (int i = 1; i <= 3; ++i)
    q[static_cast<std::size_t>(i - 1)] =
        at(t, i, 1) * p[0] + at(t, i, 2) * p[1] + at(t, i, 3) * p[2] + at(t, i, 4);
  return q;
}

bool keeps_finite(const Scene& scene, int b, const Mat4& t) {
  const auto finite = [&t](const float* p) {
    const Vec3 q = transform_point(t, {p[0], p[1], p[2]});
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]);
  };
  // Slot b owns the entries after the end of slot b - 1 up to its own end: with ends 120 and 200
  // it holds 121 to 200. Equal ends give an empty range, which passes.
  const auto all_finite = [&](const Store<float, 3>& store, int first, int last) {
    for (int e = first; e <= last; ++e)
      if (!finite(store[e])) return false;
    return true;
  };
  if (!finite(scene.bodycen[b].data())) return false;
  return scene.ispdb[b] == 1 ? all_finite(scene.atxyz, scene.lastatom[b - 1] + 1, scene.lastatom[b])
                             : all_finite(scene.vxyz, scene.lastpnt[b - 1] + 1, scene.lastpnt[b]);
}

float largest_coordinate(const Scene& scene) {
  float largest = 0.0f;
  const auto widen = [&largest](const Store<float, 3>& store, int last) {
    // A coordinate that is not a number loses the comparison in std::max and leaves the result as
    // it was; with nothing loaded the result is 0.
    for (int e = 1; e <= last; ++e)
      for (int j = 0; j < 3; ++j) largest = std::max(largest, std::abs(store[e][j]));
  };
  widen(scene.atxyz, scene.lastatom[scene.nbody]);
  widen(scene.vxyz, scene.lastpnt[scene.nbody]);
  return largest;
}

void applybody(Bench& bench, const Mat4& t) {
  Scene& scene = bench.scene;
  const int a = scene.iactive;
  // The test runs over the whole range before the first write, so a refused motion leaves
  // coordinates, centres and matrices as they were, not half moved.
  if (!keeps_finite(scene, a, t)) return;
  auto move_store = [&](Store<float, 3>& store, int first, int last) {
    for (int e = first; e <= last; ++e) {
      float* p = store[e];
      // The image is computed in full from the old point before p is overwritten, since each new
      // coordinate depends on all three old ones.
      const Vec3 q = transform_point(t, {p[0], p[1], p[2]});
      p[0] = q[0], p[1] = q[1], p[2] = q[2];
    }
  };
  if (scene.ispdb[a] == 1) {
    move_store(scene.atxyz, scene.lastatom[a - 1] + 1, scene.lastatom[a]);
  } else {
    move_store(scene.vxyz, scene.lastpnt[a - 1] + 1, scene.lastpnt[a]);
  }
  const bool whole = a == scene.whole_scene();
  for (int k = whole ? 1 : a; k <= (whole ? scene.nbody : a); ++k) {
    scene.bodycen[k] = transform_point(t, scene.bodycen[k]);
    scene.loadedcentre[k] = transform_point(t, scene.loadedcentre[k]);
    Mat4 moved;
    // T goes on the left because it acts after the placement reached so far; the product needs its
    // own matrix, as mat4mul cannot write into an operand.
    mat4mul(moved, t, scene.bodymat[k]);
    scene.bodymat[k] = moved;
    // Rebuilt from its angles, the rotation block stays a rotation however many single-
    // precision products it has been through.
    double alpha = 0, beta = 0, gamma = 0;
    matrixtoeuler(scene, alpha, beta, gamma, k);
    eulertomatrix(scene, alpha, beta, gamma, 0, 0, 0);
  }
  spancentres(scene);
  // This comes after the vertices have moved, because the z of each face normal is recomputed from
  // them and the wire frame picks its edges by its sign.
  refreshnz(bench);
}

void applyall(Bench& bench) {
  Scene& scene = bench.scene;
  const int remembered = scene.iactive;
  for (int k = 1; k <= scene.nbody; ++k) {
    // applybody works on iactive, so the loop borrows that field for each body in turn and
    // restores the user's choice afterwards.
    scene.iactive = k;
    if (scene.pendflag[k] != 0) applybody(bench, scene.pendmat[k]);
  }
  scene.iactive = remembered;
  // Cleared only after every body has moved; a motion left pending would be applied again at the
  // next call.
  resetpending(scene);
}

void pendmove(Bench& bench, const Mat4& t) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  g.activate();
  for (int k = 1; k <= scene.nbody; ++k) {
    if (scene.ingroup[k] != 1) continue;
    Mat4 composed;
    mat4mul(composed, t, scene.pendmat[k]);
    // The start of the trail needs the pending matrix before it is replaced. With the centre at x
    // = 10, a pending shift of 2 and a new one of 3, the line runs from 12 to 15, while the stored
    // centre stays at 10.
    const Vec3 from = transform_point(scene.pendmat[k], scene.bodycen[k]);
    scene.pendmat[k] = composed;
    scene.pendflag[k] = 1;
    const Vec3 to = transform_point(composed, scene.bodycen[k]);
    int code = k;
    setcolourcode(g, code);
    g.activate();
    drawline(g, from[0], from[1], to[0], to[1]);
    g.activate();
    drawdot(g);
    g.activate();
  }
}

void shiftgroup(Bench& bench, float dx, float dy, float dz) {
  pendmove(bench, translation(dx, dy, dz));
}

void rotategroup(Bench& bench, int axis, float theta) {
  const Scene& scene = bench.scene;
  const int a = scene.iactive;
  Vec3 c{0.0f, 0.0f, 0.0f};
  if (a != scene.whole_scene() && scene.ingroup[a] == 1) {
    // The pivot is the translation column of the placement already applied; motions still pending
    // are not part of it.
    c = {at(scene.bodymat[a], 1, 4), at(scene.bodymat[a], 2, 4), at(scene.bodymat[a], 3, 4)};
  }
  Mat4 rotation, shifted, q;
  mrot(rotation, axis, theta);
  // Read from the right, the product moves the pivot to the origin, turns, and moves back. For
  // pivot (5, 0, 0) and a quarter turn about z, the point (6, 0, 0) goes to (1, 0, 0), then (0, 1,
  // 0), then (5, 1, 0).
  mat4mul(shifted, rotation, translation(-c[0], -c[1], -c[2]));
  mat4mul(q, translation(c[0], c[1], c[2]), shifted);
  pendmove(bench, q);
}

}  // namespace pelmo::modelbench
