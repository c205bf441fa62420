// The mates. Operations are turns by Euler angles of the suite's z-y-z convention (rotvec);
// the images are taken of every atom-store entry of the bodies, their centre entries included,
// so the last image of a mate body stands in for its centre entry.
#include "mates.hpp"

#include <algorithm>
#include <cctype>
#include <numbers>

#include "sasdata/geometry.hpp"  // for rotvec

namespace pelmo::modelbench {

namespace {

// A digit 2..9 of the symbol at position k, else 1.
int order_at(const std::string& sym, std::size_t k) {
  if (k >= sym.size() || !std::isdigit(static_cast<unsigned char>(sym[k]))) return 1;
  const int d = sym[k] - '0';
  return d < 2 ? 1 : d;
}

Point3d turned(const Point3d& p, const Point3d& angles) {
  Point3d y{};
  rotvec(p.data(), angles[0], angles[1], angles[2], y.data());
  return y;
}

// Ends the rebuilt body `rebuilt` at entry `last`. Bodies above it (the old place a Refine
// keeps as body 3) stay when the rebuilt body ends where it did, so their entries are
// untouched; otherwise the scene ends at the rebuilt body.
void keep_bodies_above(Scene& scene, int rebuilt, int last) {
  const bool same_extent = scene.nbody > rebuilt && scene.lastatom[rebuilt] == last;
  scene.lastatom[rebuilt] = last;
  if (!same_extent) scene.nbody = rebuilt;
}

}  // namespace

std::optional<SymmetryOrders> symmetry_orders(std::string& sym) {
  for (char& c : sym) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (sym.empty() || sym[0] != 'P') return std::nullopt;
  const SymmetryOrders orders{order_at(sym, 1), order_at(sym, 2)};
  if (orders.m > orders.n || orders.n > 6 || orders.m > 2) return std::nullopt;
  return orders;
}

std::vector<Point3d> symmetry_operations(const SymmetryOrders& orders) {
  const double turn = 2.0 * std::numbers::pi / orders.n;
  std::vector<Point3d> operations;
  for (int i = 1; i <= orders.n - 1; ++i) operations.push_back({0.0, 0.0, turn * i});
  if (orders.m == 2)
    for (int i = 1; i <= orders.n; ++i) operations.push_back({0.0, std::numbers::pi, turn * i});
  return operations;
}

void symmates(int na, const std::vector<Point3d>& p, std::string& sym, int cap, int& nout,
              std::vector<Point3d>& out, int& flag) {
  const std::optional<SymmetryOrders> orders = symmetry_orders(sym);
  if (!orders) {
    flag = 1;
    return;
  }
  const std::vector<Point3d> operations = symmetry_operations(*orders);
  const long long images = static_cast<long long>(operations.size()) * na;
  if (images > cap) {
    flag = 1;
    return;
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(images));
  for (const Point3d& angles : operations)
    for (int k = 0; k < na; ++k) out.push_back(turned(p[static_cast<std::size_t>(k)], angles));
  nout = static_cast<int>(out.size());
}

void symmatept(const Point3d& p, std::string& sym, int& nout, std::array<Point3d, 30>& out,
               int& flag) {
  out.fill({0.0, 0.0, 0.0});
  const std::optional<SymmetryOrders> orders = symmetry_orders(sym);
  if (!orders) {
    flag = 1;
    return;
  }
  nout = 0;
  for (const Point3d& angles : symmetry_operations(*orders)) out[static_cast<std::size_t>(nout++)] = turned(p, angles);
}

void build_homodimer(Scene& scene) {
  const int l = scene.lastatom[1];
  // A surface body 1 has no entries to copy; a copy that does not fit is not built.
  if (scene.ispdb[1] != 1 || 2 * l > atom_capacity) return;
  scene.bodyfile[2] = scene.bodyfile[1];
  scene.bodypath[2] = scene.bodypath[1];
  for (int k = 1; k <= l; ++k) {
    const float* from = scene.atxyz[k];
    float* to = scene.atxyz[l + k];
    to[0] = -from[0], to[1] = from[1], to[2] = -from[2];
  }
  const Mat4& m1 = scene.bodymat[1];
  Mat4& m2 = scene.bodymat[2];
  constexpr double flip[4] = {-1.0, 1.0, -1.0, 1.0};
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i)
      at(m2, i, j) = static_cast<float>(flip[i - 1] * static_cast<double>(at(m1, i, j)));
  const Vec3 c = scene.bodycen[1];
  scene.bodycen[2] = {-c[0], c[1], -c[2]};
  for (int i = 1; i <= 3; ++i) at(m2, i, 4) = scene.bodycen[2][static_cast<std::size_t>(i - 1)];
  scene.bodycend[2] = scene.bodycend[1];
  scene.ispdb[2] = 1;
  keep_bodies_above(scene, 2, 2 * l);
  scene.iactive = 1;
}

void build_symmetry_mates(Scene& scene) {
  const int n = scene.nsymbase;
  if (n < 1 || n >= body_slots - 2) return;
  const int entries = scene.lastatom[n];
  std::vector<Point3d> points(static_cast<std::size_t>(entries));
  for (int k = 1; k <= entries; ++k) {
    const float* p = scene.atxyz[k];
    points[static_cast<std::size_t>(k - 1)] = {p[0], p[1], p[2]};
  }
  int nout = 0, flag = 0;
  std::vector<Point3d> mates;
  // The images must fit in the store beside the entries they come from.
  symmates(entries, points, scene.symgroup, atom_capacity - entries, nout, mates, flag);
  // P1 has no images: an empty mate body would have no centre entry to stand for it.
  if (flag == 1 || nout == 0) return;
  scene.bodyfile[n + 1] = scene.bodyfile[1];
  scene.bodypath[n + 1] = scene.bodypath[1];
  for (int k = 0; k < nout; ++k)
    for (int j = 0; j < 3; ++j)
      scene.atxyz[entries + 1 + k][j] = static_cast<float>(mates[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]);
  scene.ispdb[n + 1] = 1;
  keep_bodies_above(scene, n + 1, entries + nout);
  scene.iactive = 1;
}

}  // namespace pelmo::modelbench
