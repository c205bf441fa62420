// Save pdb and Align pdb: the save files' names, the records kept and their coordinate fields,
// a round trip of a moved body through its save file, the headers, the mates file of symmetry
// mode, the failure lines, the alignment's answer file and program run; and the saved records
// of a session of panel motions against numpy (save_numpy.py, with gemmi's reader when it is
// installed).
#include "save_pdb.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "console_capture.hpp"
#include "pdb_bodies.hpp"
#include "placement.hpp"
#include "recording_window_services.hpp"
#include "scoped_variable.hpp"
#include "sys/held_name.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "transform_panel.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_lines;

struct BoxServices : pelmo::test::RecordingServices {
  std::vector<std::string> boxes;
  void message_box(std::string_view text, std::string_view caption) override {
    boxes.push_back(std::string(caption) + "|" + std::string(text));
  }
};

// The residues 1..n of lysozyme with a water, a hydrogen named from column 14 and a ligand.
void write_source(const fs::path& path, int residues) {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream out(path);
  out << "HEADER    TEST\n";
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 && std::stoi(line.substr(22, 4)) <= residues) out << line << '\n';
  out << "ATOM   9001  HA  ALA A 200      1.000   2.000   3.000  1.00  0.00           H\n";
  out << "HETATM 9002  O   WAT A 201      4.000   5.000   6.000  1.00  0.00           O\n";
  out << "HETATM 9003  C1  LIG A 202      7.000   8.000   9.000  1.00  0.00           C\n";
  out << "TER\nEND\n";
}

class SavePdb : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    folder_ = here_ / "save_pdb";
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "suite");
    fs::current_path(folder_);
    pelmo_.set((folder_ / "suite").string());
    set_start_values(bench.scene);
  }
  void TearDown() override {
    fs::current_path(here_);
    fs::remove_all(folder_);
  }
  void load(const std::string& name) {
    int status = 0;
    bench.scene.bodyfile[bench.scene.nbody + 1] = name;
    loadpdb(bench, name, status);
  }
  BoxServices services;
  Bench bench{services};
  fs::path here_, folder_;
  pelmo::testing::ScopedVariable pelmo_{"PELMO"};
};

TEST(SaveNames, FileNamesRecordsAndFields) {
  struct Name {
    int body;
    const char* source;
    const char* saved;
  };
  const Name names[] = {{1, "lysozyme.pdb", "phsave1.pdb"},   {2, "phsave2.pdb", "phsave20.pdb"},
                        {2, "phsave20.pdb", "phsave200.pdb"}, {12, "phsave12.pdb", "phsave120.pdb"},
                        {1, "phsave12.pdb", "phsave120.pdb"}, {3, "/d/phsave3.pdb", "phsave3.pdb"},
                        {20, "phsave2.pdb", "phsave20.pdb"}};
  for (const Name& n : names) EXPECT_EQ(save_file_name(n.body, n.source), n.saved) << n.source;
  struct Record {
    const char* line;
    bool kept;
    const char* why;
  };
  const Record records[] = {
      {"ATOM      1  CA  LYS A   1       3.000   1.000   2.000", true, "an atom"},
      {"ATOM      2  HA  LYS A   1       3.000   1.000   2.000", false, "HA from column 14"},
      {"ATOM      3 HG12 LYS A   1       3.000   1.000   2.000", false, "H in column 13"},
      {"HETATM    4  O   WAT A   2       3.000   1.000   2.000", false, "WAT"},
      {"HETATM    5  O   HOH A   2       3.000   1.000   2.000", false, "HOH"},
      {"HETATM    6  C1  LIG A   3       3.000   1.000   2.000", true, "another HETATM"},
      {"REMARK    7", false, "no atom record"},
      {"ATOM", true, "a short record, padded"},
  };
  for (const Record& r : records) EXPECT_EQ(kept_record(r.line), r.kept) << r.why;
  EXPECT_EQ(coordinate_fields(-999.999, 9999.999, 0.0004), "-999.9999999.999   0.000");
  EXPECT_EQ(coordinate_fields(-1000.0, 10000.0, 1.5), "****************   1.500");
}

TEST_F(SavePdb, MovedBodyRoundTripAndItsHeader) {
  write_source("source.pdb", 30);
  load("source.pdb");
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 1);
  s.iactive = s.ibodypanel = 1;
  s.tx0 = 3, s.ty0 = -4, s.tz0 = 5, s.talpha = 30, s.tbeta = 60, s.tgamma = 90;
  shiftrelative(bench);
  s.iactive = s.whole_scene();
  menusavepdb(bench);
  const std::vector<std::string> lines = file_lines("phsave1.pdb");
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0].rfind(" Created by MODELBENCH ....", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("source.pdb"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind(" Alpha ....", 0), 0u) << lines[2];
  EXPECT_EQ(lines[2].substr(lines[2].find(':')), ": 30.00") << lines[2];
  EXPECT_EQ(lines[8], "    - - - - - - - - - - - - - - - - - - - ");
  // Every record 54 characters; the hydrogen and the water left out, the ligand kept.
  std::size_t records = 0;
  for (std::size_t k = 9; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].size(), 54u) << lines[k];
    ++records;
  }
  EXPECT_EQ(lines.back().substr(17, 3), "LIG");
  EXPECT_EQ(records, file_lines("source.pdb").size() - 5);
  // Loaded again, the saved file's trace atoms stand where the bench shows the moved body.
  load("phsave1.pdb");
  ASSERT_EQ(s.nbody, 2);
  ASSERT_EQ(s.atom_count(1), s.atom_count(2));
  for (int k = 1; k <= s.atom_count(1); ++k)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(s.atxyz[s.lastatom[1] + k][j], s.atxyz[k][j], 0.0015) << k;
  // Saved alone, body 1, read from its own save file now, goes to a lengthened name under the
  // single-body header.
  s.bodyfile[1] = "phsave1.pdb";
  s.iactive = 1;
  menusavepdb(bench);
  const std::vector<std::string> single = file_lines("phsave10.pdb");
  ASSERT_GE(single.size(), 3u);
  EXPECT_EQ(single[1], "    - - - - - - - - - - - - - - - - - - - ");
  EXPECT_EQ(single[2].rfind(" The origin file was ....", 0), 0u) << single[2];
}

// A centre residue that is the centre entry turns the body about its loaded centre, and one
// typed beyond the body (never applied) counts as none: both save as the body without one.
TEST_F(SavePdb, CentreResidueAtTheCentreEntryOrBeyondTheBody) {
  write_source("a.pdb", 12);
  for (int k = 0; k < 3; ++k) load("a.pdb");
  Scene& s = bench.scene;
  s.tx0 = 2, s.ty0 = 1, s.tz0 = -1, s.talpha = 20, s.tbeta = 40, s.tgamma = 60;
  for (int b = 1; b <= 3; ++b) {
    s.iactive = s.ibodypanel = b;
    shiftrelative(bench);
  }
  s.iactive = s.ibodypanel = 2;
  s.centreres[2] = s.lastatom[2] - s.lastatom[1];
  ASSERT_TRUE(setcentre(bench));
  EXPECT_EQ(s.centreres[2], s.lastatom[2] - s.lastatom[1]);
  s.centreres[3] = 9999;
  s.iactive = s.whole_scene();
  menusavepdb(bench);
  std::vector<std::string> records[3];
  for (int b = 1; b <= 3; ++b) {
    const std::vector<std::string> lines = file_lines("phsave" + std::to_string(b) + ".pdb");
    ASSERT_GT(lines.size(), 9u);
    records[b - 1].assign(lines.begin() + 9, lines.end());
  }
  EXPECT_EQ(records[1], records[0]);
  EXPECT_EQ(records[2], records[0]);
}

TEST_F(SavePdb, SymmetryModeWritesTheBodiesAndTheMatesFile) {
  write_source("a.pdb", 5);
  write_source("b.pdb", 8);
  write_source("c.pdb", 3);
  for (const char* name : {"a.pdb", "b.pdb", "c.pdb"}) load(name);
  Scene& s = bench.scene;
  s.matemode = symmetry_mates;
  s.nsymbase = 3;
  s.symgroup = "P2  ";
  // The mates body as the renderer leaves it: body 4, named after body 1.
  s.nbody = 4;
  s.bodyfile[4] = s.bodyfile[1];
  s.iactive = s.whole_scene();
  menusavepdb(bench);
  for (const char* name : {"phsave1.pdb", "phsave2.pdb", "phsave3.pdb", "phsave4.pdb"})
    EXPECT_TRUE(fs::exists(name)) << name;
  const std::vector<std::string> mates = file_lines("phsave4.pdb");
  ASSERT_GE(mates.size(), 11u);
  EXPECT_EQ(mates[1].rfind(" Created from file ....", 0), 0u) << mates[1];
  EXPECT_EQ(mates[1].substr(mates[1].find(':')), ": a.pdb") << mates[1];
  EXPECT_EQ(mates[2].substr(mates[2].find(':')), ": P2") << mates[2];
  for (std::size_t k = 3; k <= 5; ++k) EXPECT_EQ(mates[k].substr(mates[k].find(':')), ": 0.0") << mates[k];
  EXPECT_EQ(mates[9], "    - - - - - - - - - - - - - - - - - - ");
  // P2's one image of every record: (−x, −y, z) of the bodies in place.
  const std::vector<std::string> body1 = file_lines("phsave1.pdb");
  const std::size_t n1 = body1.size() - 9;
  EXPECT_EQ(mates.size() - 10, n1 + (file_lines("phsave2.pdb").size() - 9) + (file_lines("phsave3.pdb").size() - 9));
  const std::string& first = body1[9];
  const std::string& image = mates[10];
  EXPECT_NEAR(std::stod(image.substr(30, 8)), -std::stod(first.substr(30, 8)), 0.0015);
  EXPECT_NEAR(std::stod(image.substr(38, 8)), -std::stod(first.substr(38, 8)), 0.0015);
  EXPECT_NEAR(std::stod(image.substr(46, 8)), std::stod(first.substr(46, 8)), 0.0015);
}

TEST_F(SavePdb, MissingSourceAndBadCoordinates) {
  write_source("a.pdb", 3);
  load("a.pdb");
  load("a.pdb");
  Scene& s = bench.scene;
  s.bodyfile[1] = "gone.pdb";
  s.iactive = s.whole_scene();
  const std::string text = pelmo::testing::console_text_of([&] { menusavepdb(bench); });
  EXPECT_EQ(text, " Problems on open Output File\n");
  // Neither a file of the missing name nor an output, and the next body not written.
  EXPECT_FALSE(fs::exists("gone.pdb"));
  EXPECT_FALSE(fs::exists("phsave1.pdb"));
  EXPECT_FALSE(fs::exists("phsave2.pdb"));
  std::ofstream("bad.pdb") << "ATOM      1  CA  LYS A   1       3.000   x.000   2.000\n";
  s.bodyfile[1] = "bad.pdb";
  const std::string bad = pelmo::testing::console_text_of([&] { menusavepdb(bench); });
  EXPECT_EQ(bad, " Problems on read coordinates\n Problems on read Input File\n Problems on open Output File\n");
  EXPECT_FALSE(fs::exists("phsave2.pdb"));
}

TEST_F(SavePdb, AlignAnswersAndTheProgramRun) {
  EXPECT_EQ(align_answers("", "phsave1.pdb", "phsave2.pdb"),
            "phsave1.pdb\n1\nphsave2.pdb\naligned.pdb\n");
  EXPECT_EQ(align_answers("/w/d/   ", "phsave10.pdb", "phsave2.pdb"),
            "/w/d/phsave10.pdb\n1\n/w/d/phsave2.pdb\n/w/d/aligned.pdb\n");
  EXPECT_EQ(align_answers("/w/d", "phsave1.pdb", "phsave2.pdb"),
            "/w/d/phsave1.pdb\n1\n/w/d/phsave2.pdb\n/w/d/aligned.pdb\n");
  write_source("a.pdb", 10);
  write_source("b.pdb", 10);
  for (const char* name : {"a.pdb", "b.pdb", "a.pdb"}) load(name);
  // A stub program that copies its template (the first answer) as its output (the last).
  std::ofstream(folder_ / "suite" / "fitrefine")
      << "#!/bin/sh\nread t\nread m\nread s\nread o\ncp \"$t\" \"$o\"\n";
  fs::permissions(folder_ / "suite" / "fitrefine", fs::perms::owner_all);
  Scene& s = bench.scene;
  menualign(bench);
  EXPECT_EQ(file_lines("fitrefine.cmd"),
            (std::vector<std::string>{"phsave1.pdb", "1", "phsave2.pdb", "aligned.pdb"}));
  EXPECT_EQ(s.nbody, 2);
  EXPECT_EQ(s.bodyfile[2], "aligned.pdb");
  EXPECT_EQ(s.iactive, 2);
  EXPECT_TRUE(services.boxes.empty());
  // Without the program: the box of the missing file and body 1 alone.
  fs::remove(folder_ / "suite" / "fitrefine");
  menualign(bench);
  EXPECT_EQ(s.nbody, 1);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0], " MODELBENCH |Error reading PDB file ");
}

// While another bench in the folder aligns, Align pdb writes nothing and starts nothing: its
// box says why.
TEST_F(SavePdb, AlignWhileAnotherBenchAligns) {
  write_source("a.pdb", 10);
  write_source("b.pdb", 10);
  for (const char* name : {"a.pdb", "b.pdb"}) load(name);
  std::ofstream("fitrefine.cmd") << "the other bench's answers\n";
  {
    const HeldName other("fitrefine.cmd", "fitrefine");
    ASSERT_TRUE(other.held());
    menualign(bench);
  }
  EXPECT_EQ(services.boxes,
            std::vector<std::string>{
                " MODELBENCH |another fitrefine run is using fitrefine.cmd in this folder: wait for it "
                "to end, or run in another folder"});
  EXPECT_EQ(file_lines("fitrefine.cmd"), std::vector<std::string>{"the other bench's answers"});
  EXPECT_FALSE(fs::exists("phsave1.pdb"));
  EXPECT_EQ(bench.scene.nbody, 2);
}

// Align pdb with the suite's fitrefine: a copy of lysozyme turned by (30°, 60°, 90°) about its
// centre and shifted by 15 Å along x, brought back on the bench to within 2° and 1 Å, is
// superimposed on lysozyme: the aligned CA atoms lie on lysozyme's.
TEST_F(SavePdb, AlignedCopyLiesOnTheTemplate) {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "lysozyme.pdb");
  load("lysozyme.pdb");
  Scene& s = bench.scene;
  s.iactive = s.ibodypanel = 1;
  s.tx0 = 15, s.ty0 = 0, s.tz0 = 0, s.talpha = 30, s.tbeta = 60, s.tgamma = 90;
  shiftrelative(bench);
  menusavepdb(bench);
  fs::rename("phsave1.pdb", "copy.pdb");
  set_start_values(s);
  load("lysozyme.pdb");
  load("copy.pdb");
  s.iactive = s.ibodypanel = 2;
  s.tx0 = -14, s.ty0 = 0.5, s.tz0 = 0, s.talpha = -88, s.tbeta = -60, s.tgamma = -30;
  shiftrelative(bench);
  double before = 0;
  for (int k = 1; k <= s.atom_count(1); ++k)
    before = std::max(before, static_cast<double>(std::abs(s.atxyz[s.lastatom[1] + k][0] - s.atxyz[k][0])));
  EXPECT_GT(before, 0.5);
  fs::copy_file(std::string(PELMO_PROGRAM_DIR) + "/fitrefine", folder_ / "suite" / "fitrefine");
  menualign(bench);
  ASSERT_EQ(s.nbody, 2);
  ASSERT_EQ(s.bodyfile[2], "aligned.pdb");
  ASSERT_EQ(s.atom_count(1), s.atom_count(2));
  double worst = 0;
  for (int k = 1; k <= s.atom_count(1); ++k)
    for (int j = 0; j < 3; ++j)
      worst = std::max(worst, static_cast<double>(std::abs(s.atxyz[s.lastatom[1] + k][j] - s.atxyz[k][j])));
  // fitrefine's own tests undo a turn to 0.05°: 0.05 Å at lysozyme's 30 Å, with its
  // coordinates' 0.0005 Å.
  EXPECT_LT(worst, 0.05);
}

// A session of panel motions and keys: lysozyme placed absolutely, turned and shifted by keys,
// then shifted relatively; a fragment turned about its residue 5; save_numpy.py recomputes
// every saved record with numpy from the source.
TEST_F(SavePdb, SavedRecordsAgreeWithNumpy) {
  const std::string lysozyme = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
  fs::copy_file(lysozyme, "lysozyme.pdb");
  write_source("fragment.pdb", 20);
  load("lysozyme.pdb");
  load("fragment.pdb");
  Scene& s = bench.scene;
  s.iactive = s.ibodypanel = 1;
  s.tx0 = 5, s.ty0 = -3, s.tz0 = 2, s.talpha = 30, s.tbeta = 60, s.tgamma = 90;
  shiftabsolute(bench);
  // The keys Up (−5° about x through the body's centre) and Ctrl+Up (3 Å up).
  s.ingroup[1] = 1, s.ingroup[2] = 0;
  rotategroup(bench, 1, -5.0f * 3.1415925f / 180.0f);
  shiftgroup(bench, 0, 3, 0);
  applyall(bench);
  s.tx0 = 1, s.ty0 = 2, s.tz0 = 3, s.talpha = 10, s.tbeta = 20, s.tgamma = 30;
  shiftrelative(bench);
  s.iactive = s.ibodypanel = 2;
  s.centreres[2] = 5;
  ASSERT_TRUE(setcentre(bench));
  s.tx0 = s.ty0 = s.tz0 = 0, s.talpha = 40, s.tbeta = 30, s.tgamma = 20;
  shiftrelative(bench);
  s.iactive = s.whole_scene();
  menusavepdb(bench);
  const auto python = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/modelbench/save_numpy.py",
                           "lysozyme.pdb", "phsave1.pdb", "fragment.pdb", "phsave2.pdb"});
  EXPECT_EQ(python.exit_status, 0) << python.output << python.errors;
}

}  // namespace
}  // namespace pelmo::modelbench
