// The multi-body drivers driven in-process with the real clusterfit: lysozyme's residues 1–80
// as three bodies (1–30 fixed, 31–55 and 56–80 the group) with exact amplitudes, data the
// noisy Debye curve of the three where the file has them, the group started one grid step and
// one angle step from there. What the bench shows and moves is checked against clusterfit run
// directly on the bench's own answer file, clusterfit's model file, the arrangement the data
// came from and numpy; refusals, tool errors and runs that leave too little reach their boxes.
#include "cluster_drivers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cluster_fit.hpp"
#include "cluster_fixture.hpp"
#include "panels.hpp"  // for panel_pi
#include "pdb_bodies.hpp"
#include "recording_window_services.hpp"
#include "sasdata/geometry.hpp"  // for eulrot, eulget
#include "scoped_variable.hpp"
#include "subprocess.hpp"
#include "sys/fixed_text.hpp"
#include "sys/held_name.hpp"
#include "two_body_files.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
namespace ts = pelmo::testing;
using Point = std::array<double, 3>;

// The boxes shown and the masks of the three-dimensional window's lines in the order drawn,
// a run of equal masks once.
struct DriverServices : pelmo::test::RecordingServices {
  std::vector<std::string> boxes;
  std::vector<unsigned> masks;
  void message_box(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
  void draw_line(int unit, const PixelRect& clip, int x0, int y0, int x1, int y1, unsigned rgb,
                 unsigned mask) override {
    RecordingServices::draw_line(unit, clip, x0, y0, x1, y1, rgb, mask);
    if (unit == model_unit && (masks.empty() || masks.back() != mask)) masks.push_back(mask);
  }
};

// The fixture's files (three fragments with their amplitudes, the data), made once.
const std::vector<std::pair<std::string, std::string>>& fixture_files() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    const fs::path here = fs::current_path(), scratch = here / "cluster_drivers_fixture";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
    const ts::PointAtoms a = testing::write_fragment("frag1", 1, 30);
    const ts::PointAtoms b = testing::write_fragment("frag2", 31, 55);
    const ts::PointAtoms c = testing::write_fragment("frag3", 56, 80);
    testing::write_debye_data("part.dat", ts::joined(ts::joined(a, b), c));
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* name : {"frag1.pdb", "frag1.alm", "frag2.pdb", "frag2.alm", "frag3.pdb",
                             "frag3.alm", "part.dat"})
      kept.emplace_back(name, ts::file_text(name));
    fs::current_path(here);
    fs::remove_all(scratch);
    return kept;
  }();
  return files;
}

void write_fixture(const fs::path& folder) {
  for (const auto& [name, text] : fixture_files()) std::ofstream(folder / name, std::ios::binary) << text;
}

double degrees(double radians) { return radians * 180.0 / panel_pi; }

// The trace atoms of body b.
std::vector<Point> trace_of(const Scene& s, int b) {
  std::vector<Point> atoms;
  for (int k = s.lastatom[b - 1] + 1; k < s.lastatom[b]; ++k)
    atoms.push_back({s.atxyz[k][0], s.atxyz[k][1], s.atxyz[k][2]});
  return atoms;
}

class ClusterDrivers : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    folder_ = here_ / "cluster_drivers";
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "direct");
    write_fixture(folder_);
    write_fixture(folder_ / "direct");
    fs::current_path(folder_);
    pelmo_.set(PELMO_PROGRAM_DIR);
    Scene& s = bench.scene;
    set_start_values(s);
    for (const char* name : {"frag1", "frag2", "frag3"}) {
      const std::string file = std::string(name) + ".pdb";
      s.bodyfile[s.nbody + 1] = file;
      int status = 0;
      loadpdb(bench, file, status);
      s.malmfile[s.nbody] = name;
    }
    for (int b = 1; b <= 3; ++b) {
      s.ingroup[b] = b == 1 ? 0 : 1;
      truth_.push_back(trace(b));
    }
    s.iactive = 2;
    s.mdatafile = "part.dat";
    s.mfitfile = "part.fit";
    s.mrange = 1.0;
    s.spacestep = 1.0;
    s.angstep = 5.0;
    loaded_ = s;
  }
  // The scene as loaded again, the program the suite's, and no file of an earlier run.
  void reset() {
    bench.scene = loaded_;
    pelmo_.set(PELMO_PROGRAM_DIR);
    for (const char* name : {cluster_answer_file, cluster_status_file, "part.fit", "part.pdb",
                             previous_file, "canned.err", "canned.fit"})
      fs::remove(name);
    services.boxes.clear();
  }
  void TearDown() override {
    fs::current_path(here_);
    fs::remove_all(folder_);
  }
  // The group placed where clusterfit's first X-turn (5°) and its step of +1 Å along x bring
  // it back to the data's arrangement: turned by the inverse of that turn about body 2's
  // centre, 1 Å back along x. The placements are kept for numpy.
  void start_off_the_truth() {
    Scene& s = bench.scene;
    Matrix3 turn{}, back{};
    eulrot(-std::numbers::pi / 2, 5 * std::numbers::pi / 180, std::numbers::pi / 2, turn);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) back[3 * j + i] = turn[3 * i + j];
    double a = 0, b = 0, g = 0;
    eulget(back, a, b, g);
    const Vec3 t2 = s.bodycen[2], t3 = s.bodycen[3];
    Point s3{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s3[i] += back[3 * j + i] * (t3[j] - t2[j]);
    const Point angles{degrees(a), degrees(b), degrees(g)};
    start_ = {std::nullopt, RefinedPlacement{angles, {t2[0] - 1.0, t2[1], t2[2]}},
              RefinedPlacement{angles, {s3[0] + t2[0] - 1.0, s3[1] + t2[1], s3[2] + t2[2]}}};
    apply_refined_placements(s, start_);
  }
  std::vector<Point> trace(int b) const { return trace_of(bench.scene, b); }
  // The bench's answer file run by clusterfit directly in a folder of its own: its status and
  // fit files.
  std::pair<std::string, std::string> direct_run() {
    fs::copy_file(cluster_answer_file, folder_ / "direct" / cluster_answer_file,
                  fs::copy_options::overwrite_existing);
    fs::current_path(folder_ / "direct");
    const ts::ProcessRun run =
        ts::run_process(std::string(PELMO_PROGRAM_DIR) + "/clusterfit", {cluster_answer_file});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    std::pair<std::string, std::string> out{ts::file_text(cluster_status_file), ts::file_text("part.fit")};
    fs::current_path(folder_);
    return out;
  }
  // The chi text the bench wrote beside its last plot.
  std::string shown_chi() const { return services.last_text_starting("Chi:"); }
  DriverServices services;
  Bench bench{services};
  fs::path here_, folder_;
  ts::ScopedVariable pelmo_{"PELMO"};
  std::vector<std::vector<Point>> truth_;
  std::vector<std::optional<RefinedPlacement>> start_;
  Scene loaded_;
};

// The chi text of a fit file's first line, as the bench cuts it.
std::string fit_chi(const std::string& fit) {
  return std::string(trimmed_text(cut_result_texts(fit.substr(0, fit.find('\n')), 2).chi));
}

double worst_distance(const std::vector<Point>& a, const std::vector<Point>& b) {
  EXPECT_EQ(a.size(), b.size());
  double worst = 0;
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
    worst = std::max(worst, std::hypot(a[k][0] - b[k][0], a[k][1] - b[k][1], a[k][2] - b[k][2]));
  return worst;
}

TEST_F(ClusterDrivers, ComputeScoresTheArrangementShown) {
  start_off_the_truth();
  // The Add body dialog's folder is not where Compute runs: the current directory, where the
  // answers were written, is.
  bench.scene.workdir = (folder_ / "direct").string();
  const Scene before = bench.scene;
  runclusterfitcompute(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  EXPECT_EQ(bench.scene.plotshown, 1);
  EXPECT_EQ(fs::current_path(), folder_);
  EXPECT_FALSE(fs::exists(folder_ / "direct" / "part.fit"));
  EXPECT_FALSE(fs::exists(cluster_status_file));
  const std::string fit = ts::file_text("part.fit");
  const auto [direct_status, direct_fit] = direct_run();
  EXPECT_EQ(fit, direct_fit);
  EXPECT_EQ(shown_chi(), fit_chi(direct_fit));
  EXPECT_FALSE(shown_chi().empty());
  // Nothing moved, and clusterfit's zero-step placements put every body where it stands.
  for (int k = 1; k <= before.lastatom[3]; ++k)
    for (int j = 0; j < 3; ++j) ASSERT_EQ(bench.scene.atxyz[k][j], before.atxyz[k][j]);
  const ClusterStatus status = parse_cluster_status(direct_status, 3);
  Scene placed = bench.scene;
  for (int b = 1; b <= 3; ++b) placed.ingroup[b] = 1;
  ASSERT_TRUE(placements_complete(placed, status));
  apply_refined_placements(placed, status.placements);
  for (int b = 1; b <= 3; ++b) EXPECT_LT(worst_distance(trace_of(placed, b), trace(b)), 0.001) << b;
}

TEST_F(ClusterDrivers, RefineFindsTheDataArrangementAndKeepsThePlaceBefore) {
  start_off_the_truth();
  const std::vector<Point> fixed = trace(1);
  runclusterfitrefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  Scene& s = bench.scene;
  EXPECT_EQ(s.iactive, 1);
  // The status file stays, line for line the direct run's; so does the fit.
  const std::string status = ts::file_text(cluster_status_file);
  const std::string fit = ts::file_text("part.fit");
  const std::string refine_chi = shown_chi();
  const auto [direct_status, direct_fit] = direct_run();
  EXPECT_EQ(status, direct_status);
  EXPECT_EQ(fit, direct_fit);
  EXPECT_EQ(refine_chi, fit_chi(direct_fit));
  // Every group body on clusterfit's model, which lies on the data's arrangement; the fixed
  // body as it was.
  std::string message;
  const auto model = read_cluster_model("part.pdb", message);
  ASSERT_TRUE(model) << message;
  ASSERT_EQ(model->size(), 3u);
  for (int b : {2, 3}) {
    EXPECT_LT(worst_distance(trace(b), (*model)[static_cast<std::size_t>(b - 1)].trace), 0.01) << b;
    EXPECT_LT(worst_distance(trace(b), truth_[static_cast<std::size_t>(b - 1)]), 0.01) << b;
  }
  EXPECT_EQ(worst_distance(trace(1), fixed), 0.0);
  // previous.pdb holds the group where it stood before, as numpy turns and shifts the sources.
  std::vector<std::string> arguments = {
      std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/modelbench/previous_numpy.py", previous_file};
  for (int b : {2, 3}) {
    const RefinedPlacement& p = *start_[static_cast<std::size_t>(b - 1)];
    arguments.push_back("frag" + std::to_string(b) + ".pdb");
    for (const double v : p.angles) arguments.push_back(ts::fixed_number(v, 10));
    for (const double v : p.centre) arguments.push_back(ts::fixed_number(v, 10));
  }
  const ts::ProcessRun python = ts::run_process("/usr/bin/python3", arguments);
  EXPECT_EQ(python.exit_status, 0) << python.output << python.errors;
  // An immediate Compute scores the refined arrangement.
  runclusterfitcompute(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  EXPECT_EQ(shown_chi(), refine_chi);
}

TEST_F(ClusterDrivers, LoadPreviousAddsTheGroupAsItStoodBefore) {
  start_off_the_truth();
  std::vector<Point> before = trace(2);
  for (const Point& p : trace(3)) before.push_back(p);
  appendprevious(bench);
  apply_refined_placements(bench.scene, {std::nullopt, RefinedPlacement{{0, 0, 0}, {0, 0, 0}},
                                         RefinedPlacement{{0, 0, 0}, {9, 9, 9}}});
  Scene& s = bench.scene;
  s.iactive = 3;
  services.masks.clear();
  loadprevious(bench);
  // The group solid, the fixed body and the new one dotted.
  EXPECT_EQ(services.masks, (std::vector<unsigned>{dotted_mask, solid_mask, dotted_mask}));
  loadprevious(bench);
  ASSERT_EQ(s.nbody, 5);
  EXPECT_EQ(s.iactive, 1);
  EXPECT_EQ(s.bodyfile[4], previous_file);
  // previous.pdb's three decimals: at most √3 · 0.0005 Å from where the group stood.
  EXPECT_LT(worst_distance(trace(4), before), 9e-4);
  EXPECT_EQ(worst_distance(trace(4), trace(5)), 0.0);
  // Loaded into an empty scene, the lone body is solid though it is in no group.
  Bench lone{services};
  set_start_values(lone.scene);
  services.masks.clear();
  loadprevious(lone);
  ASSERT_EQ(lone.scene.nbody, 1);
  EXPECT_EQ(lone.scene.ingroup[1], 0);
  EXPECT_EQ(services.masks, std::vector<unsigned>{solid_mask});
  EXPECT_TRUE(services.boxes.empty());
}

// A tool standing in for clusterfit that leaves the status and fit texts the test put beside
// it (canned.err and canned.fit, when there), so that runs which leave too little can be had.
void write_stand_in(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "clusterfit")
      << "#!/bin/sh\n"
         "[ -f canned.err ] && cp canned.err clusterfit.err\n"
         "[ -f canned.fit ] && cp canned.fit part.fit\n"
         "exit 0\n";
  fs::permissions(folder / "clusterfit", fs::perms::owner_all);
}

TEST_F(ClusterDrivers, RunsThatLeaveTooLittle) {
  write_stand_in(folder_ / "suite");
  const std::string line = "   0.000   0.000   0.000   1.000   2.000   3.000\n";
  const std::string fit = " Angles:    0.   0.   0.  Shift:    0.0   0.0   0.0  Chi:    1.000\n";
  const std::string rows = "0.01000   1.0E+01   1.0E-01   1.1E+01\n0.02000   9.0E+00   1.0E-01   9.5E+00\n";
  struct Case {
    ClusterRun run;
    std::optional<std::string> status, fit;
    std::string box;   // none when the run goes on
    bool plotted, moved;
    const char* why;
  };
  const std::string normal = " Normal termination\n";
  const std::string marker = "  CLUSTERFIT --E- Fatal error running the program\n";
  const Case cases[] = {
      {ClusterRun::compute, std::nullopt, std::nullopt, compute_run_error, false, false,
       "no status file"},
      {ClusterRun::refine, std::nullopt, std::nullopt, refine_run_error, false, false,
       "no status file"},
      {ClusterRun::compute, normal, std::nullopt, compute_run_error, false, false, "no fit file"},
      {ClusterRun::refine, normal + line + line + line, std::nullopt, refine_run_error, false,
       false, "no fit file"},
      {ClusterRun::compute, marker, fit + rows, compute_run_error, false, false,
       "the marker without its message"},
      {ClusterRun::refine, marker, fit + rows, refine_run_error, false, false,
       "the marker without its message"},
      {ClusterRun::refine, normal + line + line, fit + rows, refine_run_error, false, false,
       "the line of group body 3 missing"},
      {ClusterRun::refine, normal + line + line + "   x\n", fit + rows, refine_run_error, false,
       false, "the line of group body 3 unreadable"},
      {ClusterRun::compute, marker + " Error opening data file\n", fit + rows,
       " Error opening data file ", false, false, "the tool's message"},
      {ClusterRun::compute, normal, fit + rows, "", true, false, "a plot"},
      {ClusterRun::refine, normal + "\n" + line + line, fit + rows, "", true, true,
       "the fixed body's line is not read"},
      {ClusterRun::refine, normal + line + line + line, fit, "", false, true,
       "a fit file ending after its first line"},
      {ClusterRun::refine, normal + line + line + line, "", "", false, true, "an empty fit file"},
  };
  for (const Case& c : cases) {
    reset();
    pelmo_.set((folder_ / "suite").string());
    // An earlier run's files, which no run may read.
    std::ofstream(cluster_status_file) << normal << line << line << line;
    std::ofstream("part.fit") << fit << rows;
    if (c.status) std::ofstream("canned.err") << *c.status;
    if (c.fit) std::ofstream("canned.fit") << *c.fit;
    const Scene before = bench.scene;
    if (c.run == ClusterRun::compute) {
      runclusterfitcompute(bench);
    } else {
      runclusterfitrefine(bench);
    }
    Scene& s = bench.scene;
    if (c.box.empty()) {
      EXPECT_TRUE(services.boxes.empty()) << c.why << ": " << services.boxes.front();
    } else {
      EXPECT_EQ(services.boxes, std::vector<std::string>{c.box}) << c.why;
    }
    EXPECT_EQ(s.plotshown, c.plotted ? 1 : 0) << c.why;
    EXPECT_EQ(s.bodycen[3] != before.bodycen[3], c.moved) << c.why;
    EXPECT_EQ(s.bodycen[1], before.bodycen[1]) << c.why;
    if (c.moved) {
      EXPECT_EQ(s.bodycen[3], (Vec3{1, 2, 3})) << c.why;
    }
    EXPECT_EQ(fs::exists(previous_file), c.moved) << c.why;
    EXPECT_EQ(fs::exists(cluster_status_file), c.status && c.run == ClusterRun::refine) << c.why;
  }
}

// While another run in the folder holds the fit file the bench plots after clusterfit (another
// bench's run), Compute and Refine write no answers and start nothing: the box says why and
// the other run's fit stays.
TEST_F(ClusterDrivers, RunsWhileAnotherRunHoldsTheFitFile) {
  for (const ClusterRun run : {ClusterRun::compute, ClusterRun::refine}) {
    reset();
    std::ofstream("part.fit") << "the other run's fit\n";
    {
      const HeldName other("part.fit", "clusterfit");
      ASSERT_TRUE(other.held());
      if (run == ClusterRun::compute) {
        runclusterfitcompute(bench);
      } else {
        runclusterfitrefine(bench);
      }
    }
    EXPECT_EQ(services.boxes,
              std::vector<std::string>{"another clusterfit run is using part.fit in this folder: "
                                       "wait for it to end, or run in another folder"});
    EXPECT_FALSE(fs::exists(cluster_answer_file));
    std::ostringstream kept;
    kept << std::ifstream("part.fit").rdbuf();
    EXPECT_EQ(kept.str(), "the other run's fit\n");
    EXPECT_EQ(bench.scene.plotshown, 0);
  }
}

TEST_F(ClusterDrivers, RefusalsAndToolErrorsReachTheirBoxes) {
  struct Case {
    std::function<void(Scene&)> change;
    ClusterRun run;
    std::string box;  // empty: the tool's own message, not a run error
    bool answered;    // clusterfit.cmd written
    const char* why;
  };
  const Case cases[] = {
      {[](Scene& s) { s.malmfile[3] = " "; }, ClusterRun::compute,
       "Missing *.alm files from 3 loaded body", false, "an amplitude file not named"},
      {[](Scene& s) { s.iactive = s.whole_scene(); }, ClusterRun::refine, all_bodies_active_text,
       false, "the whole scene active"},
      {[](Scene& s) { s.ingroup[2] = s.ingroup[3] = 0; }, ClusterRun::compute,
       all_bodies_active_text, false, "no body in the group"},
      {[](Scene& s) { s.mdatafile = ""; }, ClusterRun::compute, "", true, "a blank data file"},
      {[](Scene& s) { s.malmfile[3] = "missing"; }, ClusterRun::refine, "", true,
       "a missing amplitude file"},
      {[this](Scene&) { pelmo_.set((folder_ / "no suite").string()); }, ClusterRun::refine,
       refine_run_error, true, "no program"},
  };
  for (const Case& c : cases) {
    reset();
    c.change(bench.scene);
    const Scene before = bench.scene;
    if (c.run == ClusterRun::compute) {
      runclusterfitcompute(bench);
    } else {
      runclusterfitrefine(bench);
    }
    ASSERT_EQ(services.boxes.size(), 1u) << c.why;
    const std::string& box = services.boxes[0];
    if (c.box.empty()) {
      EXPECT_NE(box, compute_run_error) << c.why;
      EXPECT_NE(box, refine_run_error) << c.why;
      EXPECT_GT(box.size(), 1u) << c.why;
      EXPECT_EQ(box.back(), ' ') << c.why;
    } else {
      EXPECT_EQ(box, c.box) << c.why;
    }
    EXPECT_EQ(fs::exists(cluster_answer_file), c.answered) << c.why;
    EXPECT_EQ(bench.scene.plotshown, 0) << c.why;
    EXPECT_FALSE(fs::exists(previous_file)) << c.why;
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(bench.scene.bodycen[b], before.bodycen[b]) << c.why;
  }
}

}  // namespace
}  // namespace pelmo::modelbench
