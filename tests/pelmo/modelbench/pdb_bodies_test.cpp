// PDB bodies: which records become trace atoms, the centre as libpelmo's reader gives it (a
// ligand counts, waters and hydrogens do not), the body size and its degenerate cases, the
// store's last free entries, the body limit, and the body table after each load.
#include "pdb_bodies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "recording_window_services.hpp"

namespace pelmo::modelbench {
namespace {

// Window services that keep the boxes' texts and titles.
struct BoxServices : pelmo::test::RecordingServices {
  std::vector<std::string> boxes;
  void message_box(std::string_view text, std::string_view caption) override {
    boxes.push_back(std::string(caption) + "|" + std::string(text));
  }
};

// An ATOM or HETATM record of a PDB file with its name in columns 13–16 and its coordinates.
std::string atom_record(const char* record, const char* name, const char* residue, int number,
                        double x, double y, double z) {
  char line[82];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 10.00",
                record, number, name, residue, number, x, y, z);
  return line;
}

struct PdbBodies : ::testing::Test {
  BoxServices services;
  Bench bench{services};
  void SetUp() override { set_start_values(bench.scene); }
  std::string write(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(name);
    for (const std::string& line : lines) out << line << '\n';
    return name;
  }
  void TearDown() override {
    for (const char* name : {"a.pdb", "b.pdb", "c.pdb"}) std::filesystem::remove(name);
  }
  void load(const std::string& name) {
    int status = 7;
    loadpdb(bench, name, status);
    EXPECT_EQ(status, 0);
  }
};

TEST_F(PdbBodies, TraceAtomsAndTheReadersCentre) {
  // Two residues: CA stored, CB not; an atom PA (P in column 14) stored; a HETATM ligand, a
  // water and a hydrogen.
  const std::string name = write("a.pdb", {
      atom_record("ATOM", " N", "ALA", 1, 0, 0, 0),
      atom_record("ATOM", " CA", "ALA", 1, 2, 0, 0),
      atom_record("ATOM", " CB", "ALA", 1, 2, 2, 0),
      atom_record("ATOM", " CA", "GLY", 2, 4, 0, 3),
      atom_record("ATOM", " PA", "ATP", 3, 6, 1, 0),
      atom_record("ATOM", " H", "GLY", 2, 40, 40, 40),
      atom_record("HETATM", " C1", "LIG", 4, 10, 0, 0),
      atom_record("HETATM", " O", "HOH", 5, 90, 90, 90),
  });
  load(name);
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 1);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(s.atom_count(1), 3);  // CA, CA, PA
  EXPECT_EQ(s.lastatom[1], 4);
  EXPECT_EQ(s.atxyz[2][2], 3.0f);
  EXPECT_EQ(s.atxyz0[3][0], 6.0f);
  // The centre: loapdb "ALL" reads N, CA, CB, CA, PA and the ligand (not H, HOH): the mean of
  // x 0 2 2 4 6 10, y 0 0 2 0 1 0, z 0 0 0 3 0 0.
  EXPECT_FLOAT_EQ(s.bodycen[1][0], 4.0f);
  EXPECT_FLOAT_EQ(s.bodycen[1][1], 0.5f);
  EXPECT_FLOAT_EQ(s.bodycen[1][2], 0.5f);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(s.atxyz[4][j], s.bodycen[1][static_cast<std::size_t>(j)]);
    EXPECT_EQ(at(s.bodymat[1], j + 1, 4), s.bodycen[1][static_cast<std::size_t>(j)]);
    EXPECT_EQ(s.bodycend[1][static_cast<std::size_t>(j)], s.bodycen[1][static_cast<std::size_t>(j)]);
  }
  EXPECT_EQ(s.bodymat0[1], s.bodymat[1]);
  // The box of the stored atoms: 4 × 1 × 3 Å, size 1.5·∛12.
  EXPECT_NEAR(s.scenesize, 1.5 * std::cbrt(12.0), 1e-5);
  // Registration: the active body, the whole scene and the empty slot.
  EXPECT_EQ(s.iactive, 1);
  EXPECT_EQ(s.ispdb[1], 1);
  EXPECT_EQ(s.lastatom[3], 4);
  EXPECT_EQ(s.lastatom[2], 0);
  EXPECT_EQ(s.bodycen[3], s.bodycen[1]);
  EXPECT_EQ(s.repatom[1], "CA");  // PA changes nothing; the last CA decides
}

TEST_F(PdbBodies, RecordWithoutThreeNumbersIsSkipped) {
  load(write("a.pdb", {atom_record("ATOM", " CA", "ALA", 1, 1, 0, 0),
                       "ATOM      2  CA  ALA A   2      abcdefgh   1.000   2.000",
                       atom_record("ATOM", " CA", "ALA", 3, 3, 2, 0)}));
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 1);
  EXPECT_EQ(s.atom_count(1), 2);
  EXPECT_EQ(s.atxyz[2][0], 3.0f);
  // libpelmo's reader refuses the file, and so would the tools: the centre is then the mean
  // of the ATOM records that were read.
  EXPECT_FLOAT_EQ(s.bodycen[1][0], 2.0f);
  EXPECT_FLOAT_EQ(s.bodycen[1][1], 1.0f);
}

TEST_F(PdbBodies, PhosphorusTraceAndHetatmOnlyFiles) {
  load(write("a.pdb", {atom_record("ATOM", " P", "DA", 1, 0, 0, 0),
                       atom_record("ATOM", " P", "DT", 2, 5, 5, 5)}));
  EXPECT_EQ(bench.scene.repatom[1], "P ");
  load(write("b.pdb", {atom_record("HETATM", " CA", "CA", 1, 0, 0, 0)}));
  EXPECT_EQ(bench.scene.nbody, 1);
  EXPECT_EQ(bench.scene.iactive, 1);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0], " MODELBENCH |PDB file contains no atoms ");
  // The refused load leaves the slot after the last body empty.
  EXPECT_EQ(bench.scene.lastatom[2], 0);
  load("no-such.pdb");
  EXPECT_EQ(services.boxes.back(), " MODELBENCH |Error reading PDB file ");
}

TEST_F(PdbBodies, PlanarBodyHasSizeZeroAndKeepsTheSceneSize) {
  bench.scene.scenesize = 7.0f;
  load(write("a.pdb", {atom_record("ATOM", " CA", "ALA", 1, 0, 0, 0),
                       atom_record("ATOM", " CA", "ALA", 2, 20, 30, 0)}));
  EXPECT_EQ(bench.scene.nbody, 1);
  EXPECT_EQ(bench.scene.scenesize, 7.0f);
  // A model lying wholly above 1000 on x gets its extent measured from 1000.
  load(write("b.pdb", {atom_record("ATOM", " CA", "ALA", 1, 1500, 0, 0),
                       atom_record("ATOM", " CA", "ALA", 2, 1501, 8, 8)}));
  EXPECT_NEAR(bench.scene.scenesize, 1.5 * std::cbrt(501.0 * 64.0), 1e-3);
}

TEST_F(PdbBodies, LastFreeEntriesKeepOneLessThanTheirCount) {
  Scene& s = bench.scene;
  // An earlier body leaves k = 5 free entries.
  s.lastatom[1] = atom_capacity - 5;
  s.nbody = 1;
  s.ispdb[1] = 1;
  spanslots(s);
  std::vector<std::string> lines;
  for (int k = 1; k <= 8; ++k) lines.push_back(atom_record("ATOM", " CA", "ALA", k, k, 0, 0));
  write("a.pdb", lines);
  const std::string text = pelmo::testing::console_text_of([&] { load("a.pdb"); });
  EXPECT_EQ(text, "  Too many pdb data: truncated at            4\n");
  ASSERT_EQ(s.nbody, 2);
  EXPECT_EQ(s.atom_count(2), 4);
  EXPECT_EQ(s.lastatom[2], atom_capacity);
  // With no room at all the load ends as for a file without atoms.
  s.lastatom[2] = atom_capacity - 1;
  spanslots(s);
  pelmo::testing::console_text_of([&] { load("a.pdb"); });
  EXPECT_EQ(s.nbody, 2);
  EXPECT_EQ(services.boxes.back(), " MODELBENCH |PDB file contains no atoms ");
}

TEST_F(PdbBodies, TheTwentiethBodyIsRefused) {
  write("a.pdb", {atom_record("ATOM", " CA", "ALA", 1, 1, 2, 3)});
  for (int k = 1; k <= 19; ++k) load("a.pdb");
  EXPECT_EQ(bench.scene.nbody, 19);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(bench.scene.lastatom[21], 38);  // the whole scene spans all bodies
  EXPECT_EQ(bench.scene.lastatom[20], 0);
  load("a.pdb");
  EXPECT_EQ(bench.scene.nbody, 19);
  EXPECT_EQ(bench.scene.iactive, 21);
  EXPECT_EQ(services.boxes.back(), " MODELBENCH |One can load up to 19 bodies ");
}

TEST_F(PdbBodies, ClearRestartsTheStores) {
  write("a.pdb", {atom_record("ATOM", " CA", "ALA", 1, 1, 2, 3),
                  atom_record("ATOM", " CA", "ALA", 2, 2, 2, 3)});
  load("a.pdb");
  load("a.pdb");
  EXPECT_EQ(bench.scene.lastatom[2], 6);
  clearbodies(bench.scene);
  EXPECT_EQ(bench.scene.iactive, 1);
  EXPECT_EQ(bench.scene.facep[1], 1);
  load("a.pdb");
  EXPECT_EQ(bench.scene.lastatom[1], 3);
  EXPECT_EQ(bench.scene.atxyz[2][0], 2.0f);
}

}  // namespace
}  // namespace pelmo::modelbench
