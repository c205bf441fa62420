// The model bench's surface-body reader on arbitrary bytes (the first byte splits them into a
// body stream and a topology stream, the second shrinks the stores' room): a reading that
// succeeds leaves every count within its room and every number of the topology within the
// body's own vertices, edges and faces, with pointer tables that rise and close inside their
// lists, so nothing of it can index outside the stores.
#include <algorithm>
#include <sstream>

#include "fuzz_support.hpp"
#include "surface_bodies.hpp"

namespace {

using namespace pelmo::modelbench;

bool pointers_inside(const std::vector<std::int16_t>& pointers, std::size_t list) {
  return !pointers.empty() && pointers.front() == 1 &&
         static_cast<std::size_t>(pointers.back()) <= list + 1 &&
         std::is_sorted(pointers.begin(), pointers.end());
}

bool within(const std::vector<std::int16_t>& list, std::size_t last) {
  return std::all_of(list.begin(), list.end(), [&](std::int16_t v) {
    return v >= 1 && static_cast<std::size_t>(v) <= last;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t split = std::min<std::size_t>(data[0] * 4u, size - 2);
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  StoreRoom room{vertex_capacity, edge_capacity, face_capacity,
                 list_capacity,   list_capacity, list_capacity};
  if (data[1] % 2 == 1) room = {40, 60, 50, 120, 120, 120};
  std::istringstream body_stream(bytes.substr(0, split));
  BodyStream body;
  const SurfaceRead body_read = read_body_stream(body_stream, room, body);
  if (body_read != SurfaceRead::ok) return 0;
  PELMO_FUZZ_CHECK(body.vertices.size() <= static_cast<std::size_t>(room.vertices));
  std::istringstream topology_stream(bytes.substr(split));
  TopologyStream t;
  const int n = static_cast<int>(body.vertices.size());
  if (read_topology_stream(topology_stream, n, room, t) != SurfaceRead::ok) return 0;
  const std::size_t faces = t.facep.size() - 1;
  PELMO_FUZZ_CHECK(t.edges.size() <= static_cast<std::size_t>(room.edges));
  PELMO_FUZZ_CHECK(t.facep.size() <= static_cast<std::size_t>(room.faces));
  PELMO_FUZZ_CHECK(t.facev.size() <= static_cast<std::size_t>(room.face_list));
  PELMO_FUZZ_CHECK(t.vedge.size() <= static_cast<std::size_t>(room.edge_list));
  PELMO_FUZZ_CHECK(t.vface.size() <= static_cast<std::size_t>(room.vertex_face_list));
  PELMO_FUZZ_CHECK(t.vedgep.size() == static_cast<std::size_t>(n) + 1);
  PELMO_FUZZ_CHECK(t.vfacep.size() == static_cast<std::size_t>(n) + 1);
  PELMO_FUZZ_CHECK(pointers_inside(t.facep, t.facev.size()));
  PELMO_FUZZ_CHECK(pointers_inside(t.vedgep, t.vedge.size()));
  PELMO_FUZZ_CHECK(pointers_inside(t.vfacep, t.vface.size()));
  PELMO_FUZZ_CHECK(within(t.facev, static_cast<std::size_t>(n)));
  PELMO_FUZZ_CHECK(within(t.vedge, t.edges.size()));
  PELMO_FUZZ_CHECK(within(t.vface, faces));
  for (const auto& e : t.edges) {
    PELMO_FUZZ_CHECK(e[0] >= 1 && e[0] <= n && e[1] >= 1 && e[1] <= n);
    PELMO_FUZZ_CHECK(e[2] >= 1 && static_cast<std::size_t>(e[2]) <= faces);
    PELMO_FUZZ_CHECK(e[3] >= 1 && static_cast<std::size_t>(e[3]) <= faces);
  }
  return 0;
}
