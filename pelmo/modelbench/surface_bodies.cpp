// The surface loader. A body is read whole into its own buffers first, its numbers local and
// checked against its own counts, and only then appended to the shared stores with every
// number made global (shifted by the vertices, edges, faces and list entries before it), so a
// bad file leaves the stores as they were and never reaches the renderer.
#include "surface_bodies.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pdb_bodies.hpp"           // for bench_box, register_body, too_many_bodies_text
#include "sys/fixed_text.hpp"       // for padded_text, significant_part
#include "sys/held_name.hpp"        // for HeldName
#include "sys/run_inputs.hpp"  // for note_run_input
#include "sys/shell.hpp"            // for start_suite_program
#include "sys/units.hpp"            // for say
#include "sys/window_services.hpp"  // for mapped_path

namespace pelmo::modelbench {

namespace {

constexpr std::size_t topology_path_length = 256;

// Little-endian numbers of a byte stream; false at the end of the data.
bool read_bytes(std::istream& in, unsigned char* to, std::size_t n) {
  in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n));
  return static_cast<std::size_t>(in.gcount()) == n;
}
bool read_i16(std::istream& in, std::int16_t& value) {
  unsigned char b[2];
  if (!read_bytes(in, b, 2)) return false;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | b[1] << 8));
  return true;
}
bool read_f32(std::istream& in, float& value) {
  unsigned char b[4];
  if (!read_bytes(in, b, 4)) return false;
  value = std::bit_cast<float>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                               static_cast<std::uint32_t>(b[2]) << 16 |
                               static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}
// A title: its length, then its characters, which are not used.
bool skip_title(std::istream& in) {
  std::int16_t n = 0;
  if (!read_i16(in, n) || n < 0) return false;
  in.ignore(n);
  return in.gcount() == n;
}
// A count read as a 16-bit number; false at the end of the data or when negative.
bool read_count(std::istream& in, int& count) {
  std::int16_t n = 0;
  if (!read_i16(in, n) || n < 0) return false;
  count = n;
  return true;
}
bool read_list(std::istream& in, int count, std::vector<std::int16_t>& list) {
  list.resize(static_cast<std::size_t>(count));
  for (std::int16_t& v : list)
    if (!read_i16(in, v)) return false;
  return true;
}
bool all_within(const std::vector<std::int16_t>& list, int last) {
  return std::all_of(list.begin(), list.end(), [&](std::int16_t v) { return v >= 1 && v <= last; });
}
// A pointer table of a list of `length` entries: it starts at 1, never falls and closes at
// most one past the list.
bool pointers_fit(const std::vector<std::int16_t>& pointers, int length) {
  if (pointers.empty() || pointers.front() != 1 || pointers.back() > length + 1) return false;
  return std::is_sorted(pointers.begin(), pointers.end());
}

// A pointer table with its list, each within its room; the list's numbers within 1..last.
SurfaceRead read_table(std::istream& in, int pointer_room, int list_room, int last,
                       std::vector<std::int16_t>& pointers, std::vector<std::int16_t>& list,
                       int expected_pointers, SurfaceRead wrong_count) {
  int count = 0;
  if (!read_count(in, count)) return SurfaceRead::bad_format;
  if (expected_pointers >= 0 && count != expected_pointers) return wrong_count;
  if (count > pointer_room) return SurfaceRead::no_room;
  if (!read_list(in, count, pointers)) return SurfaceRead::bad_format;
  int length = 0;
  if (!read_count(in, length)) return SurfaceRead::bad_format;
  if (length > list_room) return SurfaceRead::no_room;
  if (!read_list(in, length, list)) return SurfaceRead::bad_format;
  if (!pointers_fit(pointers, length) || !all_within(list, last)) return SurfaceRead::bad_format;
  return SurfaceRead::ok;
}

// Writes a failure line of the loader with the name as its field of 100 characters.
void say_with_name(std::string_view text, std::string_view name) {
  say(std::string(text) + padded_text(name, surface_name_length));
}

// Appends the checked body to the stores as slot b = n + 1, every number made global.
void append_body(Scene& scene, int n, const BodyStream& body, const TopologyStream& t) {
  const int b = n + 1;
  const int a = scene.lastpnt[n], e = scene.lastedge[n], f = scene.lastface[n];
  for (std::size_t i = 0; i < body.vertices.size(); ++i)
    std::copy(body.vertices[i].begin(), body.vertices[i].end(), scene.vxyz[a + 1 + static_cast<int>(i)]);
  for (std::size_t i = 0; i < t.edges.size(); ++i) {
    std::int16_t* edge = scene.edges[e + 1 + static_cast<int>(i)];
    edge[0] = static_cast<std::int16_t>(t.edges[i][0] + a);
    edge[1] = static_cast<std::int16_t>(t.edges[i][1] + a);
    edge[2] = static_cast<std::int16_t>(t.edges[i][2] + f);
    edge[3] = static_cast<std::int16_t>(t.edges[i][3] + f);
  }
  // Each table continues where the bodies before it closed their lists.
  auto append = [](IndexList& pointers, int first, const std::vector<std::int16_t>& local,
                   IndexList& list, const std::vector<std::int16_t>& entries, int shift) {
    const int d = pointers[first] - 1;
    for (std::size_t i = 0; i < local.size(); ++i)
      pointers[first + static_cast<int>(i)] = static_cast<std::int16_t>(local[i] + d);
    for (std::size_t i = 0; i < entries.size(); ++i)
      list[d + 1 + static_cast<int>(i)] = static_cast<std::int16_t>(entries[i] + shift);
  };
  append(scene.facep, f + 1, t.facep, scene.facev, t.facev, a);
  append(scene.vedgep, a + 1, t.vedgep, scene.vedge, t.vedge, e);
  append(scene.vfacep, a + 1, t.vfacep, scene.vface, t.vface, f);
  scene.lastpnt[b] = a + static_cast<int>(body.vertices.size());
  scene.lastedge[b] = e + static_cast<int>(t.edges.size());
  scene.lastface[b] = f + static_cast<int>(t.facep.size()) - 1;
  scene.bodycen[b] = body.centre;
}

}  // namespace

StoreRoom store_room(const Scene& scene, int n) {
  const int a = scene.lastpnt[n], e = scene.lastedge[n], f = scene.lastface[n];
  StoreRoom room;
  room.vertices = vertex_capacity - a;
  room.edges = edge_capacity - e;
  room.faces = face_capacity - f;
  room.face_list = list_capacity - (scene.facep[f + 1] - 1);
  room.edge_list = list_capacity - (scene.vedgep[a + 1] - 1);
  room.vertex_face_list = list_capacity - (scene.vfacep[a + 1] - 1);
  return room;
}

SurfaceRead read_body_stream(std::istream& in, const StoreRoom& room, BodyStream& body) {
  if (!skip_title(in)) return SurfaceRead::bad_format;
  std::string path(topology_path_length, ' ');
  if (!read_bytes(in, reinterpret_cast<unsigned char*>(path.data()), path.size()))
    return SurfaceRead::bad_format;
  body.topology_path = path;
  if (!read_f32(in, body.size)) return SurfaceRead::bad_format;
  for (float& c : body.centre)
    if (!read_f32(in, c)) return SurfaceRead::bad_format;
  int n = 0;
  if (!read_count(in, n)) return SurfaceRead::bad_format;
  if (n > room.vertices) return SurfaceRead::no_room;
  body.vertices.resize(static_cast<std::size_t>(n));
  for (Vec3& v : body.vertices)
    for (float& c : v)
      if (!read_f32(in, c)) return SurfaceRead::bad_format;
  return SurfaceRead::ok;
}

SurfaceRead read_topology_stream(std::istream& in, int n, const StoreRoom& room,
                                 TopologyStream& t) {
  if (!skip_title(in)) return SurfaceRead::bad_format;
  int edge_count = 0;
  if (!read_count(in, edge_count)) return SurfaceRead::bad_format;
  if (edge_count > room.edges) return SurfaceRead::no_room;
  t.edges.resize(static_cast<std::size_t>(edge_count));
  for (auto& edge : t.edges)
    for (std::int16_t& v : edge)
      if (!read_i16(in, v)) return SurfaceRead::bad_format;
  // Faces: their pointers, one more than the faces, and the vertex list.
  int pointer_count = 0;
  if (!read_count(in, pointer_count)) return SurfaceRead::bad_format;
  if (pointer_count > room.faces) return SurfaceRead::no_room;
  if (!read_list(in, pointer_count, t.facep)) return SurfaceRead::bad_format;
  int length = 0;
  if (!read_count(in, length)) return SurfaceRead::bad_format;
  if (length > room.face_list) return SurfaceRead::no_room;
  if (!read_list(in, length, t.facev)) return SurfaceRead::bad_format;
  if (!pointers_fit(t.facep, length) || !all_within(t.facev, n)) return SurfaceRead::bad_format;
  const int faces = pointer_count - 1;
  const SurfaceRead vertex_edges =
      read_table(in, n + 1, room.edge_list, edge_count, t.vedgep, t.vedge, n + 1,
                 SurfaceRead::point_count);
  if (vertex_edges != SurfaceRead::ok) return vertex_edges;
  const SurfaceRead vertex_faces = read_table(in, n + 1, room.vertex_face_list, faces, t.vfacep,
                                              t.vface, n + 1, SurfaceRead::bad_format);
  if (vertex_faces != SurfaceRead::ok) return vertex_faces;
  for (const auto& edge : t.edges)
    if (edge[0] < 1 || edge[0] > n || edge[1] < 1 || edge[1] > n || edge[2] < 1 ||
        edge[2] > faces || edge[3] < 1 || edge[3] > faces)
      return SurfaceRead::bad_format;
  char tag[4];
  if (!read_bytes(in, reinterpret_cast<unsigned char*>(tag), 4) ||
      std::memcmp(tag, topology_end_tag, 4) != 0)
    return SurfaceRead::bad_format;
  return SurfaceRead::ok;
}

void loadsld(Bench& bench, std::string_view name, int& status) {
  status = 0;
  Scene& scene = bench.scene;
  const int n = scene.nbody;
  if (n > most_bodies - 1) {
    bench_box(bench, too_many_bodies_text);
    scene.iactive = n + 2;
    return;
  }
  const std::string body_name(significant_part(name.substr(0, std::min(name.size(), surface_name_length))));
  // A failure shown in a box leaves status 0; one written to the text window gives 1 or 2.
  auto refuse = [&](SurfaceRead read) {
    switch (read) {
      case SurfaceRead::bad_format:
        bench_box(bench, sld_bad_format_text);
        break;
      case SurfaceRead::no_room:
        say(sld_no_room_text);
        status = 2;
        break;
      case SurfaceRead::point_count:
        say(ph_point_count_text);
        status = 1;
        break;
      case SurfaceRead::ok:
        break;
    }
  };
  std::ifstream body_file(mapped_path(body_name), std::ios::binary);
  if (!body_file) {
    say_with_name(sld_missing_text, body_name);
    status = 1;
    return;
  }
  note_run_input(mapped_path(body_name));
  // A read that failed in the system (not the end of the data) is written with the name.
  auto read_error = [&](std::string_view file) {
    say_with_name(sld_read_error_text, file);
    status = 1;
  };
  const StoreRoom room = store_room(scene, n);
  BodyStream body;
  if (const SurfaceRead read = read_body_stream(body_file, room, body); read != SurfaceRead::ok)
    return body_file.bad() ? read_error(body_name) : refuse(read);
  body_file.close();
  if (body.vertices.size() < 2) {
    bench_box(bench, sld_no_data_text);
    scene.iactive = 1;
    return;
  }
  const std::string_view stored = body.topology_path;
  const std::string topology_name(significant_part(stored.substr(0, surface_name_length)));
  std::ifstream topology_file(mapped_path(topology_name), std::ios::binary);
  if (!topology_file) {
    say_with_name(ph_open_text, topology_name);
    say_with_name(ph_open_hint_text, topology_name);
    status = 1;
    return;
  }
  note_run_input(mapped_path(topology_name));
  TopologyStream topology;
  if (const SurfaceRead read = read_topology_stream(topology_file, static_cast<int>(body.vertices.size()), room, topology);
      read != SurfaceRead::ok)
    return topology_file.bad() ? read_error(topology_name) : refuse(read);
  append_body(scene, n, body, topology);
  register_body(bench, 0, body.size);
}

std::string converted_body_name(std::string_view shape_file) {
  const std::string_view trimmed = significant_part(shape_file);
  return std::string(trimmed.substr(0, trimmed.size() > 4 ? trimmed.size() - 4 : 0)) + ".sld";
}

void loadflm(Bench& bench, std::string_view name, int& status) {
  status = 0;
  Scene& scene = bench.scene;
  const std::string shape(significant_part(name.substr(0, std::min(name.size(), surface_name_length))));
  scene.suitedir = suite_directory();
  // The program and the file name are two words of the argument vector: no shell splits or
  // reads either. The converter is found by the suite rule; one that cannot start leaves no
  // body, which gives the box.
  // The body file the converter leaves is read by its name: held from the converter's start
  // to the body's loading, with the converter running under the hold, so that another bench
  // converting the same shape meanwhile cannot replace it under this run.
  const std::string body = converted_body_name(shape);
  HeldName held(body, flm_converter);
  if (!held.held()) {
    bench_box(bench, held.refusal());
    return;
  }
  held.share_with_started_programs();
  std::string reason;
  start_suite_program({flm_converter, shape}, bench_command_name, {}, reason);
  std::error_code error;
  if (!std::filesystem::exists(body, error)) {
    bench_box(bench, flm_no_body_text);
    return;
  }
  if (scene.nbody > most_bodies - 1) {
    bench_box(bench, too_many_bodies_text);
    scene.iactive = scene.nbody + 2;
    return;
  }
  loadsld(bench, body, status);
}

}  // namespace pelmo::modelbench
