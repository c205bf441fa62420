// Surface bodies from a body file (.sld: title, topology file path, size, centre, vertices)
// and the topology file it names (.ph: edges, faces and the vertex tables), both packed
// little-endian byte streams. Both are read and checked whole before the shared stores are
// touched: every count, pointer table and vertex, edge and face number.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"

namespace pelmo::modelbench {

// Messages of the surface loader: boxes, and lines of the text window.
inline constexpr const char* sld_no_data_text = "SLD file contains no data ";
inline constexpr const char* sld_bad_format_text = "SLD file: bad file format ";
inline constexpr const char* sld_missing_text = " LOAD: No such file ";
inline constexpr const char* sld_no_room_text = " LOAD: No room.";
inline constexpr const char* ph_open_text = "LOAD: Can not open file ";
inline constexpr const char* sld_read_error_text = "LOAD: Read error, file ";
inline constexpr const char* ph_open_hint_text = "      May be bad data in ";
inline constexpr const char* ph_point_count_text =
    " LOAD: Err: .sld and .ph number of points not the same.";
// The end tag of a topology file.
inline constexpr const char* topology_end_tag = "EOF!";
// Names in the loader's messages and its opening are fields of 100 characters.
inline constexpr std::size_t surface_name_length = 100;

// What a body file holds.
struct BodyStream {
  std::string topology_path;  // 256 characters as stored
  float size = 0.0f;          // Å
  Vec3 centre{};
  std::vector<Vec3> vertices;
};

// What a topology file holds, every number local to the body (from 1).
struct TopologyStream {
  std::vector<std::array<std::int16_t, 4>> edges;  // vertex, vertex, face, face
  std::vector<std::int16_t> facep, facev, vedgep, vedge, vfacep, vface;
};

// How a reading ended.
enum class SurfaceRead {
  ok,
  bad_format,   // end of data, a negative count, a table that does not fit, no end tag
  no_room,      // a store would overflow
  point_count,  // vertex-edge pointers other than N + 1
};

// The free room of the stores a new body may fill.
struct StoreRoom {
  int vertices = 0, edges = 0, faces = 0;  // faces: room of the face pointers
  int face_list = 0, edge_list = 0, vertex_face_list = 0;
};
// The room the stores have after the bodies of slots 1..n.
StoreRoom store_room(const Scene& scene, int n);

// Reads a body file's stream; the vertex count is checked against the room before the
// vertices are read.
SurfaceRead read_body_stream(std::istream& in, const StoreRoom& room, BodyStream& body);
// Reads a topology file's stream for a body of n vertices and checks it: counts within the
// room, rising pointer tables that end inside their lists, N + 1 pointers in both vertex
// tables, and vertex, edge and face numbers within the body's own.
SurfaceRead read_topology_stream(std::istream& in, int n, const StoreRoom& room,
                                 TopologyStream& topology);

// Loads a surface body as slot nbody + 1 from a body file (its first 100 characters) and the
// topology file it names. Status 0 on success and on failures shown in a box, 1 for the ones
// written to the text window (a read error among them), 2 when a store would overflow.
void loadsld(Bench& bench, std::string_view name, int& status);

// The box of a shape file that left no body file.
inline constexpr const char* flm_no_body_text = "Bad SLD format ";
// The conversion program of the suite directory.
inline constexpr const char* flm_converter = "flmconv";
// The body file a shape file's conversion leaves: the path less its last 4 characters and
// ".sld" (whatever the case of the extension).
std::string converted_body_name(std::string_view shape_file);
// Loads a shape file (its first 100 characters) as a surface body: the suite directory's
// flmconv started on it with an argument vector and waited for (its status not used), then the
// body file it left loaded as loadsld does; none: box "Bad SLD format ", status 0.
void loadflm(Bench& bench, std::string_view name, int& status);

}  // namespace pelmo::modelbench
