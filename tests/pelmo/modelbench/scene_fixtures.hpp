// Bodies put straight into the scene's stores for tests of the renderer and the key loop: an
// atomic body from its trace atoms and centre, and a surface body from its vertices and
// triangles (edges, face lists and vertex-face lists built from them), both registered as the
// loaders register a body.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "bench.hpp"
#include "pdb_bodies.hpp"  // for register_body

namespace pelmo::modelbench::testing {

// Appends an atomic body; the centre entry follows its atoms.
inline void add_atomic_body(Bench& bench, const std::vector<Vec3>& atoms, Vec3 centre,
                            float size = 0.0f) {
  Scene& s = bench.scene;
  const int first = s.lastatom[s.nbody], b = s.nbody + 1;
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    for (int j = 0; j < 3; ++j) {
      s.atxyz[first + 1 + static_cast<int>(k)][j] = atoms[k][static_cast<std::size_t>(j)];
      s.atxyz0[first + 1 + static_cast<int>(k)][j] = atoms[k][static_cast<std::size_t>(j)];
    }
  }
  s.lastatom[b] = first + static_cast<int>(atoms.size()) + 1;
  s.bodycen[b] = centre;
  for (int j = 0; j < 3; ++j) s.atxyz[s.lastatom[b]][j] = centre[static_cast<std::size_t>(j)];
  register_body(bench, 1, size);
}

// Appends a surface body of triangles (vertex numbers from 0 within the body).
inline void add_surface_body(Bench& bench, const std::vector<Vec3>& vertices,
                             const std::vector<std::array<int, 3>>& faces, Vec3 centre,
                             float size = 0.0f) {
  Scene& s = bench.scene;
  const int n = s.nbody, b = n + 1;
  const int a = s.lastpnt[n], e = s.lastedge[n], f = s.lastface[n];
  for (std::size_t v = 0; v < vertices.size(); ++v)
    for (int j = 0; j < 3; ++j)
      s.vxyz[a + 1 + static_cast<int>(v)][j] = vertices[v][static_cast<std::size_t>(j)];
  int list = s.facep[f + 1] - 1;
  std::map<std::pair<int, int>, std::vector<int>> edge_faces;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const int face = f + 1 + static_cast<int>(k);
    s.facep[face] = static_cast<std::int16_t>(list + 1);
    for (int j = 0; j < 3; ++j) {
      s.facev[++list] = static_cast<std::int16_t>(a + 1 + faces[k][static_cast<std::size_t>(j)]);
      const int v1 = faces[k][static_cast<std::size_t>(j)], v2 = faces[k][(j + 1) % 3];
      edge_faces[{std::min(v1, v2), std::max(v1, v2)}].push_back(face);
    }
  }
  s.facep[f + static_cast<int>(faces.size()) + 1] = static_cast<std::int16_t>(list + 1);
  int edge = e;
  for (const auto& [ends, around] : edge_faces) {
    std::int16_t* stored = s.edges[++edge];
    stored[0] = static_cast<std::int16_t>(a + 1 + ends.first);
    stored[1] = static_cast<std::int16_t>(a + 1 + ends.second);
    stored[2] = static_cast<std::int16_t>(around.front());
    stored[3] = static_cast<std::int16_t>(around.back());
  }
  int around_list = s.vfacep[a + 1] - 1;
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    s.vfacep[a + 1 + static_cast<int>(v)] = static_cast<std::int16_t>(around_list + 1);
    for (std::size_t k = 0; k < faces.size(); ++k)
      if (std::find(faces[k].begin(), faces[k].end(), static_cast<int>(v)) != faces[k].end())
        s.vface[++around_list] = static_cast<std::int16_t>(f + 1 + static_cast<int>(k));
  }
  s.vfacep[a + 1 + static_cast<int>(vertices.size())] = static_cast<std::int16_t>(around_list + 1);
  s.lastpnt[b] = a + static_cast<int>(vertices.size());
  s.lastedge[b] = edge;
  s.lastface[b] = f + static_cast<int>(faces.size());
  s.bodycen[b] = centre;
  register_body(bench, 0, size);
}

}  // namespace pelmo::modelbench::testing
