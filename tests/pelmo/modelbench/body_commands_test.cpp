// The body and scene commands in-process on the layer, the file dialog answered by the script:
// Add body (the first body's size sets the steps, later ones leave the view alone, the
// amplitude stems, mixed-case extensions, Clear then Add), Remove body, Reset, Homodimer and
// the symmetry items.
#include "body_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../../qwin/window_session.hpp"  // for run_session
#include "bench_windows.hpp"
#include "key_loop.hpp"
#include "pdb_bodies.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;

// A PDB record of a CA atom.
std::string ca_record(int serial, double x, double y, double z) {
  char line[100];
  std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C",
                serial, serial, x, y, z);
  return line;
}

// A body whose trace box has the given side (size 1.5·side, Å).
void write_body(const fs::path& path, double side, double at = 0.0) {
  std::ofstream out(path);
  out << ca_record(1, at, at, at) << '\n' << ca_record(2, at + side, at + side, at + side) << '\n';
}

class BodyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::current_path() / "body_commands";
    fs::create_directories(folder_ / "suite");
    const char* old = std::getenv("PELMO");
    if (old) old_pelmo_ = old;
    setenv("PELMO", (folder_ / "suite").c_str(), 1);
    here_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(here_);
    if (old_pelmo_) {
      setenv("PELMO", old_pelmo_->c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
    fs::remove_all(folder_);
  }
  // Runs the body on a bench at its start values with the window open, on the script.
  pelmo::testing::SessionRun on_bench(const std::string& script,
                                      const std::function<void(Bench&)>& body) {
    return pelmo::testing::run_session(script, [&] {
      Bench bench(*window_services());
      set_start_values(bench.scene);
      open3dwindow(bench);
      initdraw(bench.scene, bench.graphics, 1.0f);
      clearbodies(bench.scene);
      body(bench);
    });
  }
  std::string file(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_, here_;
  std::optional<std::string> old_pelmo_;
};

TEST_F(BodyCommands, AddBodySetsTheViewOnceAndTheStems) {
  write_body(folder_ / "first.pdb", 40.0);  // size 1.5·∛(40³) = 60
  write_body(folder_ / "x.pdb", 400.0);
  write_body(folder_ / "third.pdb", 10.0);
  std::optional<Scene> after;
  const auto run = on_bench("file -> " + file("first.pdb") + "\nfile -> " + file("x.pdb") +
                                "\nfile -> " + file("third.pdb") + "\n",
                            [&](Bench& bench) {
                              menuaddbody(bench);
                              EXPECT_DOUBLE_EQ(bench.scene.spacestep, 2.0);
                              EXPECT_FLOAT_EQ(bench.scene.scenesize, 60.0f);
                              menuaddbody(bench);
                              menuaddbody(bench);
                              after.emplace(bench.scene);
                            });
  ASSERT_EQ(run.status, 0) << run.trace;
  const Scene& s = *after;
  EXPECT_EQ(s.nbody, 3);
  EXPECT_FLOAT_EQ(s.scenesize, 60.0f);  // the larger bodies added later leave the view
  EXPECT_EQ(s.almfile1, "first");
  EXPECT_EQ(s.almfile2, "x");
  EXPECT_EQ(s.iactive, 3);
  EXPECT_EQ(s.ingroup[3], 1);
  EXPECT_EQ(s.ingroup[1], 0);
  EXPECT_EQ(s.curfile, folder_.string() + "//third.pdb");
  // The bench's dialog: its joined filter texts and default extension.
  EXPECT_EQ(run.lines("file-dialog filters \"PDB files(*.pdb)\" \"*.pdb\" \"ENT files(*.ent)\"").size(), 3u);
}

TEST_F(BodyCommands, MixedCaseCancelledAndClearThenAdd) {
  write_body(folder_ / "one.pdb", 10.0);
  write_body(folder_ / "two.Pdb", 10.0);
  std::optional<Scene> after;
  const auto run = on_bench("file -> " + file("one.pdb") + "\nfile -> " + file("two.Pdb") +
                                "\nfile -> cancel\nfile -> " + file("one.pdb") + "\n",
                            [&](Bench& bench) {
                              menuaddbody(bench);
                              menuaddbody(bench);  // no loader for "Pdb"
                              EXPECT_EQ(bench.scene.nbody, 1);
                              menuaddbody(bench);  // cancelled
                              EXPECT_EQ(bench.scene.nbody, 1);
                              menuclear(bench);
                              EXPECT_EQ(bench.scene.nbody, 0);
                              menuaddbody(bench);
                              after.emplace(bench.scene);
                            });
  ASSERT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(after->nbody, 1);
  EXPECT_EQ(after->lastatom[1], 3);  // the first entries again: two atoms and the centre
  EXPECT_FLOAT_EQ(after->atxyz[2][0], 10.0f);
}

TEST_F(BodyCommands, RemoveBodyKeepsTheActiveBodyOrTheWholeScene) {
  for (const char* name : {"a.pdb", "b.pdb", "c.pdb"}) write_body(folder_ / name, 10.0);
  std::optional<Scene> one_active, whole;
  const auto run = on_bench("", [&](Bench& bench) {
    Scene& s = bench.scene;
    int status = 0;
    for (const char* name : {"a.pdb", "b.pdb", "c.pdb"}) loadpdb(bench, file(name), status);
    s.iactive = s.ibodypanel = 1;
    s.ingroup.fill(0);
    s.ingroup[1] = 1;
    s.ingroup[2] = 1;
    menuremovebody(bench);
    one_active.emplace(s);
    s.iactive = s.whole_scene();
    menuremovebody(bench);
    whole.emplace(s);
  });
  ASSERT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(one_active->nbody, 2);
  EXPECT_EQ(one_active->iactive, 1);
  EXPECT_EQ(one_active->ibodypanel, 1);
  EXPECT_EQ(one_active->ingroup[2], 1);  // a remaining body keeps its mark
  EXPECT_EQ(one_active->ingroup[3], 0);
  EXPECT_EQ(whole->nbody, 1);
  EXPECT_EQ(whole->iactive, whole->whole_scene());
  EXPECT_EQ(whole->ibodypanel, 0);
  EXPECT_EQ(whole->ingroup[1], 1);
}

TEST_F(BodyCommands, ResetHomodimerAndSymmetryItems) {
  write_body(folder_ / "a.pdb", 10.0, 5.0);
  const auto run = on_bench("", [&](Bench& bench) {
    Scene& s = bench.scene;
    // An empty bench stays empty.
    menureset(bench);
    EXPECT_EQ(s.nbody, 0);
    EXPECT_FLOAT_EQ(s.scenesize, 0.1f);
    int status = 0;
    loadpdb(bench, file("a.pdb"), status);
    const float x0 = s.atxyz[1][0], y0 = s.atxyz[1][1];
    s.iactive = s.ibodypanel = 1;
    s.ingroup[1] = 1;
    KeyLoop loop;
    loop_start(bench, loop);
    act_on_word(bench, loop, "UP", {});
    act_on_word(bench, loop, "MOVERT", {});
    EXPECT_NE(s.atxyz[1][1], y0);
    s.centreres[1] = 7;
    menureset(bench);
    EXPECT_NEAR(s.atxyz[1][0], x0, 1e-4);
    EXPECT_NEAR(s.atxyz[1][1], y0, 1e-4);
    EXPECT_EQ(s.centreres[1], 0);
    EXPECT_EQ(s.bodymat[1], s.bodymat0[1]);
    s.centreres[20] = 3;
    menuhomodimer(bench);
    EXPECT_EQ(s.centreres[20], 0);
    EXPECT_EQ(s.nbody, 2);
    EXPECT_EQ(s.fitmode, 2);
    EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[1] + 1][0], -x0);
    s.matemode = 0;
    s.nbody = 1;
    menusymmetry(bench, "P222");
    EXPECT_EQ(s.symgroup, "P222");
    EXPECT_EQ(s.nbody, 2);
    EXPECT_EQ(s.lastatom[2], s.lastatom[1] * 4);  // three images of every entry
    s.nbody = 1;
    menusymmetry(bench, "P32");
    EXPECT_EQ(s.symgroup, "P32 ");
    EXPECT_EQ(s.nsymbase, 1);
    EXPECT_EQ(s.fitmode, 3);
  });
  ASSERT_EQ(run.status, 0) << run.trace;
}

}  // namespace
}  // namespace pelmo::modelbench
