// The start-up in-process on the layer: the frame and windows it opens, the bodies of the
// command line (kinds by extension, refused and skipped names), the fields it leaves for the
// first key loop, and the work-directory file; with the kinds and stems as tables.
#include "startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../../qwin/window_session.hpp"  // for run_session
#include "bench_windows.hpp"
#include "surface_files.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;

TEST(BenchStartup, KindsByTheLastThreeCharacters) {
  struct Case {
    const char* name;
    BodyKind kind;
  } cases[] = {
      {"a.pdb", BodyKind::atomic},   {"a.PDB", BodyKind::atomic},  {"a.ent  ", BodyKind::atomic},
      {"a.ENT", BodyKind::atomic},   {"a.Pdb", BodyKind::none},    {"a.sld", BodyKind::surface},
      {"a.SLD", BodyKind::surface},  {"a.flm", BodyKind::shape},   {"a.FLM", BodyKind::shape},
      {"notes.txt", BodyKind::none}, {"db", BodyKind::none},       {"", BodyKind::none},
  };
  for (const Case& c : cases) EXPECT_EQ(body_kind(c.name), c.kind) << c.name;
}

TEST(BenchStartup, AmplitudeStems) {
  EXPECT_EQ(amplitude_stem("a.pdb"), "a");
  EXPECT_EQ(amplitude_stem("x.pd"), "");  // fewer than five characters
  EXPECT_EQ(amplitude_stem("dir/lysozyme.pdb   "), "dir/lysozyme");
  EXPECT_EQ(amplitude_stem(std::string(50, 'n') + ".pdb"), std::string(40, 'n'));
}

TEST(BenchStartup, FramePlaceAndTextGrid) {
  struct Case {
    PixelSize largest;
    int left, top, width, height;
  } cases[] = {
      {{1024, 768}, 25, 25, 945, 708},  // 12/13 of it, truncated
      {{800, 600}, 0, 0, 800, 600},      // kept
      {{801, 600}, 25, 25, 739, 553},
      {{800, 601}, 25, 25, 738, 554},
  };
  for (const Case& c : cases) {
    const FramePlace p = start_frame(c.largest);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.size.width, c.width);
    EXPECT_EQ(p.size.height, c.height);
  }
  const TextGrid grid = frame_text_grid({945, 708});
  EXPECT_EQ(grid.columns, 117);
  EXPECT_EQ(grid.rows, 42);
}

// What a start-up left: the scene after the key loop returned, the exit status, the trace.
struct StartupRun {
  pelmo::testing::SessionRun session;
  std::optional<Scene> scene;
};

// A private suite directory for the work-directory file, and the run's folder.
class StartupFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::current_path() / "bench_start";
    fs::create_directories(folder_ / "suite");
    const char* old = std::getenv("PELMO");
    if (old) old_pelmo_ = old;
    setenv("PELMO", (folder_ / "suite").c_str(), 1);
  }
  void TearDown() override {
    if (old_pelmo_) {
      setenv("PELMO", old_pelmo_->c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
    fs::remove_all(folder_);
  }
  // Runs the start-up on the arguments, then the keys and 255.
  StartupRun start(const std::vector<std::string>& arguments, std::vector<int> keys = {},
                   const std::string& script = "") {
    keys.push_back(loop_end_code);
    std::deque<int> queue(keys.begin(), keys.end());
    StartupRun run;
    run.session = pelmo::testing::run_session(script, [&] {
      Bench bench(*window_services());
      const int status = modelbench(bench, arguments, [&] {
        const int c = queue.empty() ? loop_end_code : queue.front();
        if (!queue.empty()) queue.pop_front();
        return c;
      });
      EXPECT_EQ(status, 0);
      run.scene.emplace(bench.scene);
    });
    return run;
  }
  std::string file(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_;
  std::optional<std::string> old_pelmo_;
};

TEST_F(StartupFolder, NoArgumentsStartsOnTheEmptySceneAtTheFirstZoom) {
  const StartupRun run = start({});
  ASSERT_EQ(run.session.status, 0) << run.session.trace;
  const Scene& s = *run.scene;
  EXPECT_EQ(s.nbody, 0);
  EXPECT_EQ(s.ibodypanel, 1);
  EXPECT_EQ(s.iactive, 1);
  EXPECT_DOUBLE_EQ(s.zoomx, 0.65 * 1.1);
  EXPECT_FALSE(fs::exists(folder_ / "suite" / "modelbench.ini"));
  // The frame of a 1024 × 768 screen, unit 12 at 0.65 of its text grid in cells of 8 × 16,
  // then re-created at 0.715 of the frame.
  EXPECT_TRUE(run.session.has("frame 25,25 945x708"));
  EXPECT_TRUE(run.session.has("open-graphics 12 \" 3D-GRAPHICS \" 608x432 at 0,0"));
  EXPECT_TRUE(run.session.has("open-graphics 12 \" - GRAPH - \" 675x506 at 0,0"));
  // Fonts by the layer: the window's cell is the one it chose for "h14w10f".
  const auto fonts = run.session.lines("font 12 \"h14w10f\" -> ");
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].substr(fonts[0].rfind(' ') + 1),
            std::to_string(s.charw) + "x" + std::to_string(s.charh));
  EXPECT_EQ(run.session.lines("register-fonts ").size(), 2u);
  const auto texts = run.session.lines("draw 12 text 0,0 ");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("\"0\""), std::string::npos);
}

TEST_F(StartupFolder, TwoPdbFilesLoadAndTheSecondIsActive) {
  const std::string lysozyme = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
  fs::copy_file(lysozyme, folder_ / "a.pdb");
  fs::copy_file(lysozyme, folder_ / "b.PDB");
  const fs::path here = fs::current_path();
  fs::current_path(folder_);
  const StartupRun run = start({"a.pdb", "b.PDB"});
  fs::current_path(here);
  ASSERT_EQ(run.session.status, 0) << run.session.trace;
  const Scene& s = *run.scene;
  EXPECT_EQ(s.nbody, 2);
  EXPECT_EQ(s.almfile1, "a");
  EXPECT_EQ(s.almfile2, "b");
  EXPECT_EQ(s.ibodypanel, 2);
  EXPECT_EQ(s.iactive, 2);
  EXPECT_EQ(s.ingroup[2], 1);
  EXPECT_EQ(s.spacestep, static_cast<int>(2 * s.scenesize / 100) + 1);
  std::ifstream ini(folder_ / "suite" / "modelbench.ini");
  std::string line;
  std::getline(ini, line);
  EXPECT_EQ(line, folder_.string() + "/");
  EXPECT_FALSE(std::getline(ini, line));
}

TEST_F(StartupFolder, SkippedAndRefusedNamesLeaveTheLastLoadedBodyActive) {
  const std::string lysozyme = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";
  // No loader for "Pdb" or "txt"; a missing PDB file only shows its box.
  const StartupRun run = start({file("x.Pdb"), file("notes.txt"), lysozyme, file("gone.pdb")}, {},
                               "box -> ok\n");
  ASSERT_EQ(run.session.status, 0) << run.session.trace;
  const Scene& s = *run.scene;
  EXPECT_EQ(s.nbody, 1);
  EXPECT_EQ(s.ibodypanel, 1);
  EXPECT_EQ(s.iactive, 1);
  EXPECT_EQ(run.session.lines("box \" MODELBENCH \" \"Error reading PDB file \"").size(), 1u)
      << run.session.trace;
  const auto texts = run.session.lines("draw 12 text 0,0 ");
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("\"1\""), std::string::npos);
}

TEST_F(StartupFolder, SurfaceBodyOnTheCommandLineAndAMissingOneStops) {
  const auto shape = testing::cube(5.0);
  testing::write_body_file(file("cube.sld"), shape, file("cube.ph"), 20.0f, {0, 0, 0});
  testing::write_bytes(file("cube.ph"), testing::topology_bytes(testing::topology_of(shape)));
  const StartupRun loaded = start({file("cube.sld")});
  ASSERT_EQ(loaded.session.status, 0) << loaded.session.trace;
  EXPECT_EQ(loaded.scene->nbody, 1);
  EXPECT_EQ(loaded.scene->ispdb[1], 0);
  const StartupRun stopped = start({file("cube.sld"), file("missing.sld")});
  EXPECT_EQ(stopped.session.status, 1);
  EXPECT_FALSE(stopped.scene.has_value());
  EXPECT_EQ(stopped.session.lines("exit 1").size(), 1u);
}

}  // namespace
}  // namespace pelmo::modelbench
