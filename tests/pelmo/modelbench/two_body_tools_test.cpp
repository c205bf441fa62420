// Compute and Refine driven in-process with the suite's real amplitude tools on lysozyme: the
// answer file the bench wrote, run directly with the same tool in a folder of its own, gives
// the same fit file and the chi the bench shows; a tool's error reaches its box.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "amplitude_fixtures.hpp"
#include "two_body_fixture.hpp"
#include "bench.hpp"
#include "pdb_bodies.hpp"
#include "placement.hpp"
#include "recording_window_services.hpp"
#include "rendering.hpp"
#include "scoped_variable.hpp"
#include "subprocess.hpp"
#include "two_body_drivers.hpp"
#include "two_body_files.hpp"
#include "mates.hpp"
#include "sys/fixed_text.hpp"
#include "sys/held_name.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
namespace ts = pelmo::testing;

struct BoxServices : pelmo::test::RecordingServices {
  std::vector<std::string> boxes;
  void message_box(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
};

class TwoBodyTools : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    folder_ = here_ / "two_body_run";
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "direct");
    testing::write_two_body_fixture(folder_);
    testing::write_two_body_fixture(folder_ / "direct");
    fs::current_path(folder_);
    pelmo_.set(PELMO_PROGRAM_DIR);
    Scene& s = bench.scene;
    set_start_values(s);
    s.datafile = s.datapath = "lyz.dat";
    s.fitfile = "lyz.fit";
    s.almfile1 = s.almfile2 = "lyz";
    s.sunits = 1;
    s.frange = 1.0;
  }
  void TearDown() override {
    fs::current_path(here_);
    fs::remove_all(folder_);
  }
  void load() { load_copy("lyz.pdb"); }
  // A copy of lysozyme under the given name (kept when it stands already), loaded as the next
  // body.
  void load_copy(const std::string& name) {
    if (!fs::exists(name)) fs::copy_file("lyz.pdb", name);
    int status = 0;
    bench.scene.bodyfile[bench.scene.nbody + 1] = name;
    loadpdb(bench, name, status);
  }
  // Body b's centre moved to (x, y, z).
  void centre_at(int b, float x, float y, float z) {
    const Vec3 c = bench.scene.bodycen[b];
    shift(b, x - c[0], y - c[1], z - c[2]);
  }
  // Body b moved by (dx, dy, dz).
  void shift(int b, float dx, float dy, float dz) {
    Mat4 t = identity_matrix();
    at(t, 1, 4) = dx, at(t, 2, 4) = dy, at(t, 3, 4) = dz;
    bench.scene.iactive = b;
    applybody(bench, t);
  }
  // The tool run directly on the bench's answer file: its fit file and its status file.
  std::pair<std::string, std::string> direct_run(const std::string& tool,
                                                 const std::string& fit = "lyz.fit") {
    fs::copy_file(answer_file_name(tool), folder_ / "direct" / answer_file_name(tool));
    fs::current_path(folder_ / "direct");
    const ts::ProcessRun run =
        ts::run_process(std::string(PELMO_PROGRAM_DIR) + "/" + tool, {answer_file_name(tool)});
    EXPECT_EQ(run.exit_status, 0) << tool;
    std::pair<std::string, std::string> out{ts::file_text(fit), ts::file_text(status_file_name(tool))};
    fs::current_path(folder_);
    return out;
  }
  // Body 1 16 Å up the two-fold axis with its P2 mate as body 2, in the symmetric mode.
  void place_p2_dimer() {
    load();
    Scene& s = bench.scene;
    centre_at(1, 0, 16, 0);
    s.matemode = symmetry_mates;
    s.nsymbase = 1;
    s.symgroup = "P2  ";
    build_symmetry_mates(s);
    s.fitmode = symmetric_mode;
  }
  // A later redraw (a key motion's) rebuilds the copy or the mates of body `base` and keeps
  // body 3, the place before, entry for entry.
  void redraw_keeps_the_old_place(int base) {
    Scene& s = bench.scene;
    const auto body_three = [&s] {
      std::vector<float> xyz;
      for (int k = s.lastatom[2] + 1; k <= s.lastatom[3]; ++k) xyz.insert(xyz.end(), s.atxyz[k], s.atxyz[k] + 3);
      return xyz;
    };
    const int last = s.lastatom[3];
    const std::vector<float> old = body_three();
    phrbvi(bench, s.sldtype, s.drawmode2, base);
    EXPECT_EQ(s.nbody, 3);
    EXPECT_EQ(s.lastatom[3], last);
    EXPECT_EQ(body_three(), old);
  }
  // The chi text the bench wrote beside its plot.
  std::string shown_chi() const { return services.last_text_starting("Chi:"); }
  BoxServices services;
  Bench bench{services};
  fs::path here_, folder_;
  ts::ScopedVariable pelmo_{"PELMO"};
};

// The chi part of a status file's result line.
std::string status_chi(const std::string& status) {
  const std::string second = status.substr(status.find('\n') + 1);
  return std::string(trimmed_text(second.substr(second.rfind("Chi:"), second.find('\n') - second.rfind("Chi:"))));
}

TEST_F(TwoBodyTools, HeterodimerComputeAndRefineAgreeWithTheToolsRunDirectly) {
  load();
  load();
  shift(2, 31, 1, -1);
  bench.scene.fitmode = heterodimer_mode;
  // The answer file of an earlier run, longer than this one's, is replaced whole.
  std::ofstream("pairamp.cmd") << std::string(2000, '9') << '\n';
  runampcompute(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  EXPECT_EQ(bench.scene.plotshown, 1);
  EXPECT_EQ(ts::file_text("pairamp.cmd"),
            compute_answers(bench.scene, two_body_geometry(bench.scene, heterodimer_mode)));
  const std::string fit = ts::file_text("lyz.fit");
  const auto [direct_fit, direct_status] = direct_run("pairamp");
  EXPECT_EQ(fit, direct_fit);
  EXPECT_EQ(shown_chi(), status_chi(direct_status));
  EXPECT_FALSE(fs::exists("pairamp.err"));

  runduorefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  EXPECT_EQ(bench.scene.nbody, 3);
  const std::string refined = ts::file_text("lyz.fit");
  const auto [direct_refined, refine_status] = direct_run("duorefine");
  EXPECT_EQ(refined, direct_refined);
  EXPECT_EQ(shown_chi(), status_chi(refine_status));
}

// The CA atoms of a tool's PDB file, every model in order.
std::vector<std::array<double, 3>> model_trace(const std::string& file) {
  std::vector<std::array<double, 3>> all;
  for (const std::string& line : ts::file_lines(file))
    if (line.rfind("ATOM", 0) == 0 && line.substr(12, 4) == " CA ")
      all.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
  return all;
}

// The first model's atoms of a trace of `atoms` atoms a model (symduo's subunit 1, duorefine2's
// A'), or the second of two (duorefine's A, written after B).
std::vector<std::array<double, 3>> first_model(std::vector<std::array<double, 3>> all, int atoms) {
  all.resize(std::min(all.size(), static_cast<std::size_t>(atoms)));
  return all;
}
std::vector<std::array<double, 3>> second_of_two(const std::vector<std::array<double, 3>>& all) {
  return {all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end()};
}

// The largest distance between body b's trace atoms and the points moved by `offset`.
double worst_distance(const Scene& s, int b, const std::vector<std::array<double, 3>>& points,
                      const std::array<double, 3>& offset) {
  EXPECT_EQ(static_cast<std::size_t>(s.atom_count(b)), points.size());
  double worst = 0;
  for (std::size_t k = 0; k < points.size() && k < static_cast<std::size_t>(s.atom_count(b)); ++k) {
    const float* p = s.atxyz[s.lastatom[b - 1] + 1 + static_cast<int>(k)];
    double d2 = 0;
    for (int j = 0; j < 3; ++j) d2 += std::pow(p[j] - (points[k][j] + offset[j]), 2);
    worst = std::max(worst, std::sqrt(d2));
  }
  return worst;
}

TEST_F(TwoBodyTools, RefinedHeterodimerSitsWhereTheToolsModelPutsIt) {
  load();
  load();
  shift(2, 31, 1, -1);
  bench.scene.fitmode = heterodimer_mode;
  // Within the range where the amplitudes of order 6 hold lysozyme's curve.
  bench.scene.frange = 0.5;
  const Scene before = bench.scene;
  runduorefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  const Vec3 c1 = bench.scene.bodycen[1];
  EXPECT_LT(worst_distance(bench.scene, 2, second_of_two(model_trace("duorefine.pdb")), {c1[0], c1[1], c1[2]}), 0.01);
  // A start one grid step from the curve's copy, 32 Å away, comes back to that distance (the
  // one the curve tells; the side steps of 1 Å change it by 0.03 Å only).
  const Vec3 c2 = bench.scene.bodycen[2];
  EXPECT_NEAR(std::hypot(c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]), 32.0, 0.05);
  // Body 3 holds the place before.
  for (int k = 1; k <= before.atom_count(2); ++k)
    for (int j = 0; j < 3; ++j)
      EXPECT_FLOAT_EQ(bench.scene.atxyz[bench.scene.lastatom[2] + k][j], before.atxyz[before.lastatom[1] + k][j]);
}

TEST_F(TwoBodyTools, RefinedAboutACentreResidue) {
  load();
  load();
  shift(2, 31, 1, -1);
  Scene& s = bench.scene;
  // Residue 40's CA as body 2's centre, as the transformation panel sets it.
  s.centreres[2] = 40;
  const float* r = s.atxyz[s.lastatom[1] + 40];
  for (int i = 1; i <= 3; ++i) at(s.bodymat[2], i, 4) += r[i - 1] - s.bodycen[2][static_cast<std::size_t>(i - 1)];
  s.bodycen[2] = {r[0], r[1], r[2]};
  s.fitmode = heterodimer_mode;
  s.frange = 0.5;
  runduorefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  const Vec3 c1 = s.bodycen[1];
  EXPECT_LT(worst_distance(s, 2, second_of_two(model_trace("duorefine.pdb")), {c1[0], c1[1], c1[2]}), 0.01);
  // bodycen still names the residue, moved with the body.
  for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(s.bodycen[2][j], s.atxyz[s.lastatom[1] + 40][j]);
}

TEST_F(TwoBodyTools, HomodimerThroughHomoampAndDuorefine2) {
  load();
  Scene& s = bench.scene;
  // The two-fold copy 32 Å away, as in the curve.
  centre_at(1, 16, 0, 0);
  s.matemode = homodimer_mates;
  build_homodimer(s);
  ASSERT_EQ(s.nbody, 2);
  s.fitmode = homodimer_mode;
  s.frange = 0.5;
  runampcompute(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  const std::string fit = ts::file_text("lyz.fit");
  const auto [direct_fit, direct_status] = direct_run("homoamp");
  EXPECT_EQ(fit, direct_fit);
  EXPECT_EQ(shown_chi(), status_chi(direct_status));

  const Vec3 c = s.bodycen[1];
  const int atoms = s.atom_count(1);
  runduorefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  EXPECT_EQ(s.nbody, 3);
  const std::string refined = ts::file_text("lyz.fit");
  const auto [direct_refined, refine_status] = direct_run("duorefine2");
  EXPECT_EQ(refined, direct_refined);
  EXPECT_EQ(shown_chi(), status_chi(refine_status));
  // duorefine2's A' lies on +z of a frame whose y axis is the two-fold axis: turned about y
  // onto the direction of the centre (cx, 0, cz) and lifted by cy, it is body 1.
  const double r = std::hypot(c[0], c[2]), sin_psi = c[0] / r, cos_psi = c[2] / r;
  std::vector<std::array<double, 3>> expected;
  for (const auto& a : first_model(model_trace("duorefine2.pdb"), atoms))
    expected.push_back({a[0] * cos_psi + a[2] * sin_psi, a[1] + c[1], -a[0] * sin_psi + a[2] * cos_psi});
  EXPECT_LT(worst_distance(s, 1, expected, {0, 0, 0}), 0.01);
  // Body 2 is its two-fold copy.
  for (int k = 1; k <= atoms; ++k) {
    EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[1] + k][0], -s.atxyz[k][0]);
    EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[1] + k][2], -s.atxyz[k][2]);
  }
  redraw_keeps_the_old_place(1);
}

TEST_F(TwoBodyTools, SymmetricMultimerThroughSymampAndSymduo) {
  place_p2_dimer();
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 2);
  s.frange = 0.5;
  // symduo names its model after the fit file: not after the body's own file.
  s.fitfile = "sym.fit";
  runampcompute(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  const std::string fit = ts::file_text("sym.fit");
  const auto [direct_fit, direct_status] = direct_run("symamp", "sym.fit");
  EXPECT_EQ(fit, direct_fit);
  EXPECT_EQ(shown_chi(), status_chi(direct_status));

  const int atoms = s.atom_count(1);
  runduorefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  EXPECT_EQ(s.nbody, 3);
  const std::string refined = ts::file_text("sym.fit");
  const auto [direct_refined, refine_status] = direct_run("symduo", "sym.fit");
  EXPECT_EQ(refined, direct_refined);
  EXPECT_EQ(shown_chi(), status_chi(refine_status));
  // symduo's subunit 1 is in the multimer's own frame, the bench's.
  EXPECT_LT(worst_distance(s, 1, first_model(model_trace("sym.pdb"), atoms), {0, 0, 0}), 0.01);
  redraw_keeps_the_old_place(1);
}

// symamp and symduo write their model beside the fit file: lyz.fit would give lyz.pdb, the
// body's own file. Neither run starts and the body file stays as it was.
TEST_F(TwoBodyTools, SymmetricRunsDoNotOverwriteTheBodyFile) {
  place_p2_dimer();
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 2);
  s.fitfile = "lyz.fit";
  const std::string body = ts::file_text("lyz.pdb");
  runampcompute(bench);
  runduorefine(bench);
  EXPECT_EQ(services.boxes, (std::vector<std::string>{compute_run_error, refine_run_error}));
  EXPECT_TRUE(ts::file_text("lyz.pdb") == body) << "lyz.pdb was replaced";
  EXPECT_FALSE(fs::exists("symamp.cmd"));
  EXPECT_FALSE(fs::exists("symduo.cmd"));
  EXPECT_EQ(s.nbody, 2);
}

// duorefine always writes duorefine.pdb: a moving body loaded from a file of that name is
// refused before the run, and the file stays as it was.
TEST_F(TwoBodyTools, HeterodimerRefineDoesNotOverwriteABodyNamedAsItsModel) {
  load();
  load_copy("duorefine.pdb");
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 2);
  s.fitmode = heterodimer_mode;
  const std::string body = ts::file_text("duorefine.pdb");
  runduorefine(bench);
  EXPECT_EQ(services.boxes, (std::vector<std::string>{refine_run_error}));
  EXPECT_TRUE(ts::file_text("duorefine.pdb") == body) << "duorefine.pdb was replaced";
  EXPECT_FALSE(fs::exists("duorefine.cmd"));
  EXPECT_EQ(s.nbody, 2);
}

// Select makes the data file's folder current: the moving body is reloaded by the path it was
// loaded with, not by its name in that folder (which holds no file of that name here).
TEST_F(TwoBodyTools, RefineAfterSelectReloadsTheBodyByItsPath) {
  load();
  load_copy("mover.pdb");
  Scene& s = bench.scene;
  ASSERT_EQ(s.nbody, 2);
  shift(2, 31, 1, -1);
  s.fitmode = heterodimer_mode;
  fs::create_directories(folder_ / "data");
  testing::write_two_body_fixture(folder_ / "data");
  fs::current_path(folder_ / "data");
  runduorefine(bench);
  ASSERT_TRUE(services.boxes.empty()) << services.boxes.front();
  ASSERT_EQ(s.nbody, 3);
  EXPECT_EQ(s.atom_count(3), s.atom_count(2));
  EXPECT_EQ(s.bodyfile[3], "mover.pdb");
}

TEST_F(TwoBodyTools, AToolsErrorReachesItsBox) {
  load();
  load();
  bench.scene.almfile2 = "missing";
  bench.scene.fitmode = heterodimer_mode;
  runampcompute(bench);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_NE(services.boxes[0], compute_run_error);
  EXPECT_EQ(services.boxes[0].back(), ' ');
  EXPECT_EQ(bench.scene.plotshown, 0);
  // Refine with a single body writes nothing.
  bench.scene.nbody = 1;
  fs::remove("duorefine.cmd");
  runduorefine(bench);
  ASSERT_EQ(services.boxes.size(), 2u);
  EXPECT_EQ(services.boxes[1], refine_run_error);
  EXPECT_FALSE(fs::exists("duorefine.cmd"));
}

// While another run in the folder holds pairamp's status file (a user's pairamp, another
// bench), Compute writes no answer file and starts nothing: its box says why.
// The same while another run holds the fit file the bench plots afterwards (another bench's
// homoamp writing the same fit file): nothing written, nothing started, the other fit kept.
TEST_F(TwoBodyTools, ComputeWhileAnotherRunHoldsTheStatusFile) {
  load();
  load();
  shift(2, 31, 1, -1);
  bench.scene.fitmode = heterodimer_mode;
  const std::string fit(significant_part(bench.scene.fitfile));
  const struct {
    std::string held, program;
  } cases[] = {{"pairamp.err", "pairamp"}, {fit, "homoamp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    services.boxes.clear();
    std::ofstream("pairamp.cmd") << "the other run's answers\n";
    std::ofstream("pairamp.err") << " Normal termination\n\n";
    std::ofstream(fit) << "the other run's fit\n";
    {
      const HeldName other(c.held, c.program);
      ASSERT_TRUE(other.held());
      runampcompute(bench);
    }
    EXPECT_EQ(services.boxes, std::vector<std::string>{"another pairamp run is using " + c.held +
                                                       " in this folder: wait for it to end, "
                                                       "or run in another folder"});
    EXPECT_EQ(ts::file_text("pairamp.cmd"), "the other run's answers\n");
    EXPECT_EQ(ts::file_text("pairamp.err"), " Normal termination\n\n");
    EXPECT_EQ(ts::file_text(fit), "the other run's fit\n");
  }
}

}  // namespace
}  // namespace pelmo::modelbench
