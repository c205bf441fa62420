// Surface-body files for the tests, written in the bench's layout: the body file by the
// library's envelope writer (hullgen's), the topology file from a list of polygons (vertex
// numbers from 1), with its edges, face pointers and vertex tables built here; and a cube.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sasdata/body_files.hpp"  // for write_envelope_sld

namespace pelmo::modelbench::testing {

struct SurfaceShape {
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::vector<int>> faces;  // vertex numbers from 1
};

// The topology of a closed shape as the topology file holds it, local numbers from 1.
struct TopologyTables {
  std::vector<std::array<std::int16_t, 4>> edges;
  std::vector<std::int16_t> facep, facev, vedgep, vedge, vfacep, vface;
};

inline TopologyTables topology_of(const SurfaceShape& shape) {
  TopologyTables t;
  std::map<std::pair<int, int>, std::vector<int>> edge_faces;
  t.facep.push_back(1);
  for (std::size_t f = 0; f < shape.faces.size(); ++f) {
    const auto& face = shape.faces[f];
    for (std::size_t j = 0; j < face.size(); ++j) {
      t.facev.push_back(static_cast<std::int16_t>(face[j]));
      const int v1 = face[j], v2 = face[(j + 1) % face.size()];
      edge_faces[{std::min(v1, v2), std::max(v1, v2)}].push_back(static_cast<int>(f) + 1);
    }
    t.facep.push_back(static_cast<std::int16_t>(t.facev.size() + 1));
  }
  const int n = static_cast<int>(shape.vertices.size());
  std::vector<std::vector<int>> vertex_edges(static_cast<std::size_t>(n) + 1),
      vertex_faces(static_cast<std::size_t>(n) + 1);
  for (const auto& [ends, faces] : edge_faces) {
    t.edges.push_back({static_cast<std::int16_t>(ends.first), static_cast<std::int16_t>(ends.second),
                       static_cast<std::int16_t>(faces.at(0)), static_cast<std::int16_t>(faces.at(1))});
    vertex_edges[static_cast<std::size_t>(ends.first)].push_back(static_cast<int>(t.edges.size()));
    vertex_edges[static_cast<std::size_t>(ends.second)].push_back(static_cast<int>(t.edges.size()));
  }
  for (std::size_t f = 0; f < shape.faces.size(); ++f)
    for (int v : shape.faces[f]) vertex_faces[static_cast<std::size_t>(v)].push_back(static_cast<int>(f) + 1);
  auto table = [&](const std::vector<std::vector<int>>& around, std::vector<std::int16_t>& pointers,
                   std::vector<std::int16_t>& list) {
    pointers.push_back(1);
    for (int v = 1; v <= n; ++v) {
      for (int item : around[static_cast<std::size_t>(v)]) list.push_back(static_cast<std::int16_t>(item));
      pointers.push_back(static_cast<std::int16_t>(list.size() + 1));
    }
  };
  table(vertex_edges, t.vedgep, t.vedge);
  table(vertex_faces, t.vfacep, t.vface);
  return t;
}

// Little-endian 16-bit numbers into a byte string.
inline void put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
inline void put_list(std::string& out, const std::vector<std::int16_t>& list) {
  put16(out, static_cast<int>(list.size()));
  for (std::int16_t v : list) put16(out, v);
}

// The bytes of a topology file; `end_tag` false leaves out "EOF!".
inline std::string topology_bytes(const TopologyTables& t, bool end_tag = true) {
  std::string out;
  const std::string title = "test topology";
  put16(out, static_cast<int>(title.size()));
  out += title;
  put16(out, static_cast<int>(t.edges.size()));
  for (const auto& e : t.edges)
    for (std::int16_t v : e) put16(out, v);
  put_list(out, t.facep);
  put_list(out, t.facev);
  put_list(out, t.vedgep);
  put_list(out, t.vedge);
  put_list(out, t.vfacep);
  put_list(out, t.vface);
  if (end_tag) out += "EOF!";
  return out;
}

// Writes a body file naming the topology file, with its size and centre.
inline void write_body_file(const std::string& path, const SurfaceShape& shape,
                            const std::string& topology_path, float size,
                            std::array<float, 3> centre) {
  write_envelope_sld(path, "test body", topology_path, {size, centre[0], centre[1], centre[2]},
                     shape.vertices);
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A cube of side 2r about c: 8 vertices, 12 edges, 6 square faces.
inline SurfaceShape cube(double r = 1.0, std::array<double, 3> c = {0, 0, 0}) {
  SurfaceShape s;
  for (int k = 0; k < 8; ++k)
    s.vertices.push_back({c[0] + (k & 1 ? r : -r), c[1] + (k & 2 ? r : -r), c[2] + (k & 4 ? r : -r)});
  s.faces = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
  return s;
}

// An icosphere of radius r about c: the icosahedron with each triangle split into four, the
// new vertices pushed out to the sphere, `levels` times (once: 42 vertices and 80 faces; twice:
// 162 and 320).
inline SurfaceShape icosphere(double r, std::array<double, 3> c = {0, 0, 0}, int levels = 1) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<std::array<double, 3>> v = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0},
                                          {0, -1, t}, {0, 1, t},  {0, -1, -t}, {0, 1, -t},
                                          {t, 0, -1}, {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  std::map<std::pair<int, int>, int> middles;
  auto middle = [&](int a, int b) {
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    if (auto it = middles.find(key); it != middles.end()) return it->second;
    const auto& p = v[static_cast<std::size_t>(a)];
    const auto& q = v[static_cast<std::size_t>(b)];
    v.push_back({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2});
    return middles[key] = static_cast<int>(v.size()) - 1;
  };
  auto on_sphere = [](std::array<double, 3> p) {
    const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return std::array<double, 3>{p[0] / n, p[1] / n, p[2] / n};
  };
  for (auto& p : v) p = on_sphere(p);
  for (int level = 0; level < levels; ++level) {
    std::vector<std::array<int, 3>> finer;
    for (const auto& tri : f) {
      const int ab = middle(tri[0], tri[1]), bc = middle(tri[1], tri[2]), ca = middle(tri[2], tri[0]);
      finer.insert(finer.end(), {{tri[0], ab, ca}, {tri[1], bc, ab}, {tri[2], ca, bc}, {ab, bc, ca}});
    }
    f = std::move(finer);
    for (auto& p : v) p = on_sphere(p);
  }
  SurfaceShape s;
  // Clockwise seen from outside, as the bench's files run: its normals then face out.
  for (const auto& g : f) s.faces.push_back({g[0] + 1, g[2] + 1, g[1] + 1});
  for (const auto& p : v) s.vertices.push_back({c[0] + r * p[0], c[1] + r * p[1], c[2] + r * p[2]});
  return s;
}

}  // namespace pelmo::modelbench::testing
