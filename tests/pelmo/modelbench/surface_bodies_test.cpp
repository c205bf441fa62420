// The surface loader on files written in the bench's layout (the body file by the library's
// envelope writer): a cube loaded and made global, two bodies on one topology file, and the
// refusals, each leaving the stores and the body table as they were.
#include "surface_bodies.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "console_capture.hpp"
#include "recording_window_services.hpp"
#include "surface_files.hpp"
#include "sys/held_name.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using testing::cube;
using testing::topology_bytes;
using testing::topology_of;
using testing::TopologyTables;

struct BoxServices : pelmo::test::RecordingServices {
  std::vector<std::string> boxes;
  void message_box(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
};

struct SurfaceLoad : ::testing::Test {
  BoxServices services;
  Bench bench{services};
  fs::path folder = fs::current_path() / "surface_bodies";
  void SetUp() override {
    fs::create_directories(folder);
    set_start_values(bench.scene);
    clearbodies(bench.scene);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  // Writes body.sld with the shape and topology.ph from its tables (as changed by the test).
  std::string write(const testing::SurfaceShape& shape, const TopologyTables& tables,
                    bool end_tag = true, const std::string& body = "body.sld") {
    testing::write_body_file(path(body), shape, path("topology.ph"), 6.0f, {1, 2, 3});
    testing::write_bytes(path("topology.ph"), topology_bytes(tables, end_tag));
    return path(body);
  }
  // Loads a file; the status and what the text window received.
  std::pair<int, std::string> load(const std::string& file) {
    int status = -1;
    const std::string text = pelmo::testing::console_text_of([&] { loadsld(bench, file, status); });
    return {status, text};
  }
};

TEST_F(SurfaceLoad, CubeLoadsWithItsNumbersAndCentre) {
  const auto shape = cube(2.0);
  const auto [status, text] = load(write(shape, topology_of(shape)));
  const Scene& s = bench.scene;
  ASSERT_EQ(status, 0) << text;
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(s.nbody, 1);
  EXPECT_EQ(s.ispdb[1], 0);
  EXPECT_EQ(s.lastpnt[1], 8);
  EXPECT_EQ(s.lastedge[1], 12);
  EXPECT_EQ(s.lastface[1], 6);
  EXPECT_EQ(s.facep[7], 25);  // six squares: 24 list entries
  EXPECT_EQ(s.bodycen[1], (Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(s.vxyz[8][0], 2.0f);
  EXPECT_FLOAT_EQ(s.scenesize, 6.0f);
}

TEST_F(SurfaceLoad, SecondBodyOnTheSameTopologyIsShiftedByTheFirst) {
  const auto shape = cube();
  const TopologyTables tables = topology_of(shape);
  const std::string file = write(shape, tables);
  load(file);
  const auto [status, text] = load(file);
  ASSERT_EQ(status, 0) << text;
  const Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 2);
  EXPECT_EQ(s.lastpnt[2], 16);
  EXPECT_EQ(s.lastedge[2], 24);
  EXPECT_EQ(s.lastface[2], 12);
  // Every number of body 2 is body 1's shifted by 8 vertices, 12 edges, 6 faces and the
  // 24 list entries before it.
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(s.edges[12 + k][0], s.edges[k][0] + 8);
    EXPECT_EQ(s.edges[12 + k][2], s.edges[k][2] + 6);
  }
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(s.facep[6 + c], s.facep[c] + 24);
  for (int j = 1; j <= 24; ++j) {
    EXPECT_EQ(s.facev[24 + j], s.facev[j] + 8);
    EXPECT_EQ(s.vedge[24 + j], s.vedge[j] + 12);
    EXPECT_EQ(s.vface[24 + j], s.vface[j] + 6);
  }
  for (int v = 1; v <= 9; ++v) EXPECT_EQ(s.vedgep[8 + v], s.vedgep[v] + 24);
}

// A refused file: its status, its box or line, and no body stored.
TEST_F(SurfaceLoad, RefusedFilesStoreNothing) {
  struct Case {
    const char* what;
    std::function<void(testing::SurfaceShape&, TopologyTables&, bool&)> change;
    int status;
    const char* box;   // or nullptr
    const char* line;  // or nullptr
  };
  const std::vector<Case> cases = {
      {"N instead of N + 1 vertex-edge pointers",
       [](auto&, TopologyTables& t, bool&) { t.vedgep.pop_back(); }, 1, nullptr,
       " LOAD: Err: .sld and .ph number of points not the same.\n"},
      {"no end tag", [](auto&, auto&, bool& end) { end = false; }, 0, sld_bad_format_text, nullptr},
      {"a single vertex", [](testing::SurfaceShape& s, auto&, bool&) { s.vertices.resize(1); }, 0,
       sld_no_data_text, nullptr},
      {"a vertex number past the body", [](auto&, TopologyTables& t, bool&) { t.facev[3] = 9; }, 0,
       sld_bad_format_text, nullptr},
      {"an edge's face past the body", [](auto&, TopologyTables& t, bool&) { t.edges[0][3] = 7; },
       0, sld_bad_format_text, nullptr},
      {"a vertex's edge number 0", [](auto&, TopologyTables& t, bool&) { t.vedge[0] = 0; }, 0,
       sld_bad_format_text, nullptr},
      {"face pointers that fall", [](auto&, TopologyTables& t, bool&) { std::swap(t.facep[1], t.facep[2]); },
       0, sld_bad_format_text, nullptr},
      {"face pointers past their list", [](auto&, TopologyTables& t, bool&) { t.facep.back() = 26; },
       0, sld_bad_format_text, nullptr},
      {"vertex-face pointers other than N + 1",
       [](auto&, TopologyTables& t, bool&) { t.vfacep.push_back(t.vfacep.back()); }, 0,
       sld_bad_format_text, nullptr},
  };
  for (const Case& c : cases) {
    services.boxes.clear();
    auto shape = cube();
    TopologyTables tables = topology_of(shape);
    bool end_tag = true;
    c.change(shape, tables, end_tag);
    const auto [status, text] = load(write(shape, tables, end_tag));
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(bench.scene.nbody, 0) << c.what;
    EXPECT_EQ(bench.scene.lastpnt[1], 0) << c.what;
    if (c.box) {
      EXPECT_EQ(services.boxes, std::vector<std::string>{c.box}) << c.what;
    } else {
      EXPECT_TRUE(services.boxes.empty()) << c.what;
    }
    EXPECT_EQ(text, c.line ? c.line : "") << c.what;
  }
}

TEST_F(SurfaceLoad, MissingFilesAreWrittenToTheTextWindow) {
  const std::string missing = path("missing.sld");
  auto [status, text] = load(missing);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, " LOAD: No such file " + missing + std::string(100 - missing.size(), ' ') + "\n");
  const auto shape = cube();
  testing::write_body_file(path("alone.sld"), shape, path("nowhere.ph"), 1.0f, {0, 0, 0});
  std::tie(status, text) = load(path("alone.sld"));
  const std::string field = path("nowhere.ph") + std::string(100 - path("nowhere.ph").size(), ' ');
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "LOAD: Can not open file " + field + "\n      May be bad data in " + field + "\n");
  EXPECT_EQ(bench.scene.nbody, 0);
}

// A file that opens and cannot be read (a folder in the body file's or the topology file's
// place) is a read error written with its name, status 1, not the box of a bad format.
TEST_F(SurfaceLoad, ReadErrorsAreWrittenWithTheFileName) {
  const auto field = [](const std::string& name) { return name + std::string(100 - name.size(), ' '); };
  fs::create_directories(folder / "folder.sld");
  auto [status, text] = load(path("folder.sld"));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "LOAD: Read error, file " + field(path("folder.sld")) + "\n");
  fs::create_directories(folder / "folder.ph");
  testing::write_body_file(path("named.sld"), cube(), path("folder.ph"), 1.0f, {0, 0, 0});
  std::tie(status, text) = load(path("named.sld"));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "LOAD: Read error, file " + field(path("folder.ph")) + "\n");
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(bench.scene.nbody, 0);
}

TEST_F(SurfaceLoad, StoreLimits) {
  // A body of 2551 vertices fits once; the second would pass the 5100 vertices.
  testing::SurfaceShape big;
  for (int k = 0; k < 2551; ++k) big.vertices.push_back({double(k), 0, 0});
  testing::write_body_file(path("big.sld"), big, path("big.ph"), 1.0f, {0, 0, 0});
  StoreRoom room = store_room(bench.scene, 0);
  EXPECT_EQ(room.vertices, 5100);
  EXPECT_EQ(room.faces, 10200);
  EXPECT_EQ(room.face_list, 30600);
  bench.scene.lastpnt[0] = 2550;  // as if the stores held 2550 vertices before
  const auto [status, text] = load(path("big.sld"));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(text, " LOAD: No room.\n");
  bench.scene.lastpnt[0] = 0;
  // The topology's counts against the room: edges, face pointers and the lists.
  const auto shape = cube();
  const TopologyTables tables = topology_of(shape);
  struct Limit {
    int StoreRoom::*field;
    int room;
    SurfaceRead expected;
  } limits[] = {
      {&StoreRoom::edges, 11, SurfaceRead::no_room},   {&StoreRoom::edges, 12, SurfaceRead::ok},
      {&StoreRoom::faces, 6, SurfaceRead::no_room},    {&StoreRoom::faces, 7, SurfaceRead::ok},
      {&StoreRoom::face_list, 23, SurfaceRead::no_room}, {&StoreRoom::edge_list, 23, SurfaceRead::no_room},
      {&StoreRoom::vertex_face_list, 23, SurfaceRead::no_room},
      {&StoreRoom::vertex_face_list, 24, SurfaceRead::ok},
  };
  for (const Limit& l : limits) {
    StoreRoom r = store_room(bench.scene, 0);
    r.*(l.field) = l.room;
    std::istringstream in(topology_bytes(tables));
    TopologyStream t;
    EXPECT_EQ(read_topology_stream(in, 8, r, t), l.expected) << l.room;
  }
}

}  // namespace
}  // namespace pelmo::modelbench

namespace pelmo::modelbench {
namespace {

TEST(BenchShapes, ConvertedBodyNames) {
  EXPECT_EQ(converted_body_name("dir/x.flm"), "dir/x.sld");
  EXPECT_EQ(converted_body_name("dir/x.FLM  "), "dir/x.sld");
  EXPECT_EQ(converted_body_name(".flm"), ".sld");
}

// A suite directory with a stub flmconv that leaves a cube's body file next to the shape.
struct ShapeLoad : SurfaceLoad {
  std::optional<std::string> old_pelmo;
  void SetUp() override {
    SurfaceLoad::SetUp();
    fs::create_directories(folder / "suite");
    if (const char* old = std::getenv("PELMO")) old_pelmo = old;
    setenv("PELMO", (folder / "suite").c_str(), 1);
    const auto shape = cube(3.0);
    testing::write_body_file(path("suite/template.sld"), shape, path("cube.ph"), 9.0f, {0, 0, 0});
    testing::write_bytes(path("cube.ph"), topology_bytes(topology_of(shape)));
    std::ofstream(path("shape.flm")) << "coefficients\n";
  }
  void TearDown() override {
    if (old_pelmo) {
      setenv("PELMO", old_pelmo->c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
    SurfaceLoad::TearDown();
  }
  void install_stub() {
    const std::string stub = path("suite/flmconv");
    std::ofstream(stub) << "#!/bin/sh\ncp \"$(dirname \"$0\")/template.sld\" \"${1%.*}.sld\"\n";
    fs::permissions(stub, fs::perms::owner_all);
  }
  int load_shape(const std::string& file) {
    int status = -1;
    pelmo::testing::console_text_of([&] { loadflm(bench, file, status); });
    return status;
  }
};

TEST_F(ShapeLoad, StubConversionLoadsTheShape) {
  install_stub();
  EXPECT_EQ(load_shape(path("shape.flm")), 0);
  EXPECT_EQ(bench.scene.nbody, 1);
  EXPECT_EQ(bench.scene.ispdb[1], 0);
  EXPECT_EQ(bench.scene.lastpnt[1], 8);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_TRUE(fs::exists(path("shape.sld")));
}

TEST_F(ShapeLoad, WithoutTheConverterOnlyAnOlderBodyFileLoads) {
  EXPECT_EQ(load_shape(path("shape.flm")), 0);
  EXPECT_EQ(services.boxes, std::vector<std::string>{"Bad SLD format "});
  EXPECT_EQ(bench.scene.nbody, 0);
  services.boxes.clear();
  fs::copy_file(path("suite/template.sld"), path("shape.sld"));
  EXPECT_EQ(load_shape(path("shape.FLM")), 0);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(bench.scene.nbody, 1);
}

// The body file the converter leaves is read by its name: while another bench converting the
// same shape holds it, the converter is not started, the box names the other run, and the
// other run's body file stays; once that run has ended the shape loads.
TEST_F(ShapeLoad, ConversionWhileAnotherBenchHoldsTheBodyFile) {
  install_stub();
  std::ofstream(path("shape.sld")) << "the other bench's\n";
  {
    const HeldName other(path("shape.sld"), "flmconv");
    ASSERT_TRUE(other.held());
    EXPECT_EQ(load_shape(path("shape.flm")), 0);
  }
  EXPECT_EQ(services.boxes, std::vector<std::string>{"another flmconv run is using " +
                                                     path("shape.sld") +
                                                     " in this folder: wait for it to end, or run "
                                                     "in another folder"});
  EXPECT_EQ(bench.scene.nbody, 0);
  std::ostringstream kept;
  kept << std::ifstream(path("shape.sld")).rdbuf();
  EXPECT_EQ(kept.str(), "the other bench's\n");
  services.boxes.clear();
  EXPECT_EQ(load_shape(path("shape.flm")), 0);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(bench.scene.nbody, 1);
}

}  // namespace
}  // namespace pelmo::modelbench
