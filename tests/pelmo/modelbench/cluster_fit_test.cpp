// The multi-body fit's files: the answer file from the scene and the panel's fields, the
// refusals, the status and model files read back (arbitrary bytes included), the refined
// placements applied to the group, and the previous positions kept and loaded back.
#include "cluster_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "console_capture.hpp"
#include "pdb_bodies.hpp"
#include "panels.hpp"
#include "placement.hpp"
#include "save_pdb.hpp"
#include "recording_window_services.hpp"
#include "scene_fixtures.hpp"
#include "text_files.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::console_text_of;
using pelmo::testing::file_lines;

// Fixture for the tests that need a scene or files. It gives each test an empty folder as the
// current directory, because the answer file, the previous positions and the fragments are all
// opened by bare relative names.
class ClusterFit : public ::testing::Test {
 protected:
  // An earlier run that stopped before TearDown may have left its folder behind, so it is removed
  // before being made again; otherwise old files could satisfy a test.
  void SetUp() override {
    here_ = fs::current_path();
    folder_ = here_ / "cluster_fit";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
    // The start values go in before any body is added: the tests count bodies from 1 and append at
    // nbody + 1.
    set_start_values(bench.scene);
  }
  void TearDown() override {
    // The process leaves the folder before deleting it, since a current directory that no longer
    // exists would break the next test's current_path().
    fs::current_path(here_);
    fs::remove_all(folder_);
  }
  // Two atomic bodies with amplitude files, body 2 the group; the centres entries as loaded.
  void two_bodies() {
    // The atoms stand off their centres by simple amounts: body 2's are (1, -1, 0) and (0, 1, 0)
    // from (10, 1, 0). The later tests work out the moved coordinates from these offsets.
    testing::add_atomic_body(bench, {{1, 0, 0}, {0, 1, 0}}, {0, 0, 0});
    testing::add_atomic_body(bench, {{11, 0, 0}, {10, 2, 0}}, {10, 1, 0});
    Scene& s = bench.scene;
    for (int b = 1; b <= 2; ++b) {
      s.bodycend[b] = {s.bodycen[b][0], s.bodycen[b][1], s.bodycen[b][2]};
      s.malmfile[b] = "body" + std::to_string(b);
      s.ingroup[b] = b == 2 ? 1 : 0;
    }
    s.iactive = 2;
  }
  // Declared before bench, which is constructed from it: members are initialised in declaration
  // order and destroyed in reverse.
  pelmo::test::RecordingServices services;
  Bench bench{services};
  fs::path here_, folder_;
};

// Reads a padded answer line as a number. stod skips the leading blanks and throws when no number
// follows, which fails the test.
double number(const std::string& line) { return std::stod(line); }

// Checks the answer list line by line, then the step counts that tell Compute from Refine, then
// the file written from the list. Positions matter as much as values, because the lines carry no
// labels.
TEST_F(ClusterFit, AnswersOfTwoBodiesInTheProgramsOrder) {
  two_bodies();
  Scene& s = bench.scene;
  s.mfitfile = "  run1.fit  ";
  s.mdatafile = "lyso.dat";
  s.msunits = 3;
  s.mrange = 0.5;
  s.malmfile[1] = "body1.alm";
  s.spacestep = 1.5;
  s.angstep = 4;
  // Body 2 turned by (359.9°, 90°, 0.7°) and moved by (1, 2, 3): F11.4 keeps the degrees.
  s.iactive = 2;
  const double rad = panel_pi / 180.0;
  eulertomatrix(s, 359.9 * rad, 90.0 * rad, 0.7 * rad, 0, 0, 0);
  // A body's last entry in atxyz is its centre, not an atom, which is why loops over atoms stop
  // before lastatom. It is moved together with bodycen so that the two agree: (10, 1, 0) + (1, 2,
  // 3) = (11, 3, 3).
  float* c = s.atxyz[s.lastatom[2]];
  c[0] = 11, c[1] = 3, c[2] = 3;
  s.bodycen[2] = {11, 3, 3};
  const std::vector<std::string> compute = cluster_answers(s, ClusterRun::compute);
  // The parts are five general lines, three for the group's centre, nine for each body (amplitude
  // file, factor, three angles, three shifts, Y or N) and four for the steps. ASSERT stops here on
  // a wrong count, as the fixed indices below would run past the end.
  ASSERT_EQ(compute.size(), 30u);  // 5 + 3 + 2 × 9 + 4
  struct Line {
    std::size_t at;  // from 1
    const char* text;
    const char* why;
  };
  const Line exact[] = {
      {1, "run1.fit", "fit file trimmed"},      {2, "lyso.dat", "data file"},
      {3, "    3", "unit code I5"},             {4, "     0.5000", "range F11.4"},
      {5, "    2", "body count I5"},            {6, "    11.0000", "centre of body 2, x"},
      {7, "     3.0000", "centre y"},            {8, "     3.0000", "centre z"},
      {9, "body1.alm", "typed with its extension: none added"},
      {10, "     1.0000", "factor"},
      {17, "Y", "body 1 fixed"},                {18, "body2.alm", "second amplitudes"},
      {26, "N", "body 2 moves"},
  };
  for (const Line& l : exact) EXPECT_EQ(compute[l.at - 1], l.text) << l.why;
  // The last four lines are numbers 27 to 30: spatial increment, its count, angular increment, its
  // count. Here the indices count from 0, so the increments are at 26 and 28.
  EXPECT_DOUBLE_EQ(number(compute[26]), 1.5);  // spatial increment first
  EXPECT_DOUBLE_EQ(number(compute[28]), 4.0);
  // The angles as the matrix holds them, in degrees to four decimals, not truncated.
  EXPECT_EQ(compute[19].size(), 11u);
  // The tolerance is wider than the 0.00005 that rounding to four decimals costs, because the
  // angles are recovered from the matrix. It is still far too tight for whole degrees, which would
  // turn 359.9 into 359 and 0.7 into 0.
  EXPECT_NEAR(number(compute[19]), 359.9, 2e-3);
  EXPECT_NEAR(number(compute[20]), 90.0, 2e-3);
  EXPECT_NEAR(number(compute[21]), 0.7, 2e-3);
  EXPECT_EQ(compute[22], "    11.0000");
  // The step counts in free format, as integers: 0 0 for Compute, 1 2 for Refine.
  const std::vector<std::string> refine = cluster_answers(s, ClusterRun::refine);
  const std::pair<std::string, int> counts[] = {
      {compute[27], 0}, {compute[29], 0}, {refine[27], 1}, {refine[29], 2}};
  for (const auto& [line, count] : counts) {
    EXPECT_EQ(line.front(), ' ');
    EXPECT_EQ(line.find('.'), std::string::npos) << line;
    EXPECT_EQ(std::stoi(line), count);
  }
  // Written over an earlier, longer answer file, which it replaces whole.
  std::ofstream(cluster_answer_file) << std::string(4000, 'x') << '\n';
  EXPECT_TRUE(write_cluster_answers(refine, cluster_answer_file));
  EXPECT_EQ(file_lines(cluster_answer_file), refine);
  EXPECT_TRUE(write_cluster_answers(compute, cluster_answer_file));
  EXPECT_EQ(file_lines(cluster_answer_file), compute);
  // The folder is joined to the program name as it stands, so the caller supplies the closing
  // slash. The answer file is passed without a folder, so the program has to be started where that
  // file was written.
  EXPECT_EQ(cluster_command("/suite/"),
            (std::vector<std::string>{"/suite/clusterfit", "clusterfit.cmd"}));
}

// Adds a body made of a surface to the two atomic ones, then makes one change at a time to a scene
// that is accepted, to see which refusal comes back.
TEST_F(ClusterFit, SurfaceBodyGivesItsOwnCentreAndRefusals) {
  two_bodies();
  testing::add_surface_body(bench, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {7, 8, 9});
  Scene& s = bench.scene;
  s.malmfile[3] = "shape";
  s.iactive = 2;
  const std::vector<std::string> lines = cluster_answers(s, ClusterRun::compute);
  // Body 3's block starts at index 8 + 2 × 9 = 26. Its amplitude file is at 26, the factor at 27,
  // the angles at 28 to 30 and the shifts at 31 to 33, so 26 + 5 is x and 26 + 7 is z.
  ASSERT_EQ(lines.size(), 8u + 27u + 4u);
  // Its shift lines hold its own bodycen, not body 2's centre entry.
  EXPECT_EQ(lines[26 + 5], "     7.0000");
  EXPECT_EQ(lines[26 + 7], "     9.0000");
  // The unchanged scene must pass first; otherwise the refusals below could not be put down to
  // their single changes.
  EXPECT_EQ(cluster_refusal(s), "");
  struct Refusal {
    std::function<void(Scene&)> change;
    const char* box;
  };
  const Refusal refusals[] = {
      {[](Scene& t) { t.malmfile[3] = "   "; }, "Missing *.alm files from 3 loaded body"},
      {[](Scene& t) { t.iactive = t.whole_scene(); }, all_bodies_active_text},
      {[](Scene& t) { t.ingroup[2] = 0; }, all_bodies_active_text},
  };
  for (const Refusal& r : refusals) {
    // Each case works on a fresh copy. If the changes piled up, the blank amplitude name of the
    // first case would still be there in the next two.
    Scene copy = s;
    r.change(copy);
    EXPECT_EQ(cluster_refusal(copy), r.box);
  }
}

TEST_F(ClusterFit, EighthBodyIsRefusedForItsAmplitudes) {
  Scene& s = bench.scene;
  for (int b = 1; b <= 8; ++b) {
    testing::add_atomic_body(bench, {{float(b), 0, 0}}, {float(b), 0, 0});
    // Bodies 1 to 7 get names, so the one body that can be reported is the eighth.
    if (b <= 7) s.malmfile[b] = "b" + std::to_string(b);
  }
  // With a body in the group and active, the refusal about all bodies being active does not apply,
  // and the missing amplitude file is what remains.
  s.ingroup[2] = 1;
  s.iactive = 2;
  EXPECT_EQ(cluster_refusal(s), "Missing *.alm files from 8 loaded body");
}

// Runs the status parser over whole texts. A normal outcome gives one entry for each body, empty
// where its line is missing or unreadable; the other outcomes give no entries at all.
TEST(ClusterStatusFile, OutcomesAndResultLines) {
  // Six fields of eight characters: three angles, then the three coordinates of the centre.
  const std::string good = "   1.000   2.000   3.000  -4.500   5.250   6.125";
  struct Case {
    std::string text;
    int bodies;
    ClusterOutcome outcome;
    std::string message;
    std::vector<bool> read;  // which bodies have a result line
    const char* why;
  };
  // Result lines belong to bodies by position. In the second case the text for two bodies has one
  // result and then an empty line, so body 2 stays without a placement instead of failing the
  // whole file. The tool's message loses its trailing blanks but keeps the leading ones.
  const Case cases[] = {
      {" Normal termination\n" + good + "\n" + good + "\n\n", 2, ClusterOutcome::normal, "",
       {true, true}, "the program's own layout"},
      {" Normal termination\n" + good + "\n\n", 2, ClusterOutcome::normal, "", {true, false},
       "the closing empty line is no result"},
      {" Normal termination\r\n" + good + "\r\n", 1, ClusterOutcome::normal, "", {true},
       "CR LF"},
      {" Normal termination\n   1.000   2.000\n", 1, ClusterOutcome::normal, "", {false},
       "a short line"},
      {" Normal termination\n   1.000   2.000   x.000   4.000   5.000   6.000\n", 1,
       ClusterOutcome::normal, "", {false}, "a field that is no number"},
      {"  CLUSTERFIT --E- Fatal error running the program\n  Error opening data file x  \n", 2,
       ClusterOutcome::tool_error, "  Error opening data file x", {}, "the tool's message"},
      {"  CLUSTERFIT --E- Fatal error running the program\n", 2, ClusterOutcome::unreadable, "",
       {}, "the marker without its message"},
      {"", 2, ClusterOutcome::unreadable, "", {}, "empty"},
      {" Normal termination\n" + good, 40, ClusterOutcome::unreadable, "", {},
       "a body count past the table"},
  };
  for (const Case& c : cases) {
    const ClusterStatus st = parse_cluster_status(c.text, c.bodies);
    EXPECT_EQ(st.outcome, c.outcome) << c.why;
    EXPECT_EQ(st.message, c.message) << c.why;
    // The sizes must agree before the loop below indexes placements by the expected list.
    ASSERT_EQ(st.placements.size(), c.read.size()) << c.why;
    for (std::size_t k = 0; k < c.read.size(); ++k)
      EXPECT_EQ(st.placements[k].has_value(), c.read[k]) << c.why << " body " << k + 1;
  }
  // The text has no final newline, and the line still counts. The values are all exact in binary,
  // so they can be compared with equality.
  const ClusterStatus st = parse_cluster_status(" Normal termination\n" + good, 1);
  ASSERT_TRUE(st.placements[0]);
  EXPECT_EQ(st.placements[0]->angles, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(st.placements[0]->centre, (std::array<double, 3>{-4.5, 5.25, 6.125}));
  EXPECT_EQ(read_cluster_status("no such file.err", 1).outcome, ClusterOutcome::unreadable);
}

// Feeds random text to both parsers to show that they return whatever the bytes. The seed is
// fixed, so a failing trial comes up again at the same number.
TEST(ClusterStatusFile, ArbitraryBytesGiveAnOutcome) {
  std::mt19937 random(7);
  const std::string alphabet = " 0123456789.-+*EeDd\n\r\t CLUSTERFIT--E-Normal\x01\xff";
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text(random() % 300, ' ');
    for (char& ch : text) ch = alphabet[random() % alphabet.size()];
    // Purely random text would hardly get past the first line. One third of the trials therefore
    // starts with the normal line, one third with the error marker, and one third is left as it
    // is.
    if (trial % 3 == 0) text = " Normal termination\n" + text;
    if (trial % 3 == 1) text = "  CLUSTERFIT --E-" + text;
    // The body count runs from -1 to 19, so negative, zero and large counts are tried as well.
    const ClusterStatus st = parse_cluster_status(text, static_cast<int>(random() % 21) - 1);
    for (const auto& p : st.placements) {
      if (!p) continue;
      // The alphabet can spell NaN, INF and exponents too large for a double, so a field may look
      // like a number without being a finite one.
      for (double v : p->centre) EXPECT_TRUE(std::isfinite(v));
    }
    // The results are dropped because returning is all that is asked. The second call puts a line
    // of 39 stars in front, which opens a subunit and takes the random text into the header
    // parsing.
    std::string message;
    (void)parse_cluster_model(text, message);
    (void)parse_cluster_model(std::string(39, '*') + "\n" + text, message);
  }
}

// Four bodies separate the conditions: 1 and 3 are atomic but outside the group, 4 is in the group
// but is a surface, and 2 is both atomic and in the group. All four are offered placements, and
// body 2 alone may move.
TEST_F(ClusterFit, RefinedPlacementsMoveOnlyTheGroup) {
  two_bodies();
  Scene& s = bench.scene;
  testing::add_atomic_body(bench, {{0, 0, 5}}, {0, 0, 5});
  s.bodycend[3] = {0, 0, 5};
  s.ingroup[3] = 0;
  testing::add_surface_body(bench, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {7, 8, 9});
  s.ingroup[4] = 1;
  const Scene before = s;
  // Zero angles: the loaded orientation at (x, y, z); the others stay as they are.
  const std::vector<std::optional<RefinedPlacement>> zero = {
      RefinedPlacement{{0, 0, 0}, {1, 1, 1}}, RefinedPlacement{{0, 0, 0}, {-2, 3, 4}},
      RefinedPlacement{{10, 20, 30}, {5, 5, 5}}, RefinedPlacement{{0, 0, 0}, {1, 2, 3}}};
  apply_refined_placements(s, zero);
  // An atom's new place is its loaded place less the loaded centre plus the new centre. In x that
  // is 11 - 10 - 2 = -1, in y 0 - 1 + 3 = 2.
  EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[1] + 1][0], 11 - 10 - 2);
  EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[1] + 1][1], 0 - 1 + 3);
  EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[1] + 2][1], 2 - 1 + 3);
  EXPECT_EQ(s.bodycen[2], (Vec3{-2, 3, 4}));
  EXPECT_FLOAT_EQ(s.atxyz[s.lastatom[2]][2], 4);
  // The matrix's fourth column holds the new centre itself, -2, and not the shift from the old
  // centre, which would be -12.
  EXPECT_FLOAT_EQ(at(s.bodymat[2], 1, 4), -2);
  EXPECT_FLOAT_EQ(at(s.bodymat[2], 2, 2), 1);
  for (int b : {1, 3, 4}) {
    EXPECT_EQ(s.bodycen[b], before.bodycen[b]) << b;
    EXPECT_EQ(s.bodymat[b], before.bodymat[b]) << b;
  }
  for (int k = 1; k <= s.lastatom[1]; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s.atxyz[k][j], before.atxyz[k][j]);
  EXPECT_EQ(s.atxyz[s.lastatom[3]][2], 5);
  // A turn: applied twice it gives the same coordinates, and the next Compute's answers carry
  // the refined angles and centre.
  const std::vector<std::optional<RefinedPlacement>> turn = {
      std::nullopt, RefinedPlacement{{30, 60, 90}, {1.5, -2.5, 3.5}}};
  // The list ends at body 2 although the scene has four bodies; bodies past its end are left
  // without a placement.
  apply_refined_placements(s, turn);
  const Scene once = s;
  // Angles count from the loaded orientation, not from the present one, so a repeat must change
  // nothing. Had the turns added up, the second call would move the atoms again.
  apply_refined_placements(s, turn);
  for (int k = 1; k <= s.lastatom[2]; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s.atxyz[k][j], once.atxyz[k][j]);
  // The turned atom keeps its distance from the centre, √2 as loaded.
  const float* a = s.atxyz[s.lastatom[1] + 1];
  // The first atom of body 2 was loaded at (1, -1, 0) from its centre, hence √2. A turn has to
  // keep that length wherever the centre goes.
  EXPECT_NEAR(std::hypot(a[0] - 1.5, a[1] + 2.5, a[2] - 3.5), std::sqrt(2.0), 1e-5);
  s.malmfile[3] = s.malmfile[4] = "x";
  const std::vector<std::string> lines = cluster_answers(s, ClusterRun::compute);
  // Body 2's block starts at index 5 + 3 + 9 = 17; its angles follow at 19 to 21 and its shifts at
  // 22 to 24.
  EXPECT_NEAR(number(lines[5 + 3 + 9 + 2]), 30, 1e-3);
  EXPECT_NEAR(number(lines[5 + 3 + 9 + 3]), 60, 1e-3);
  EXPECT_NEAR(number(lines[5 + 3 + 9 + 4]), 90, 1e-3);
  EXPECT_EQ(lines[5 + 3 + 9 + 5], "     1.5000");
  EXPECT_EQ(lines[5 + 3 + 9 + 6], "    -2.5000");
}

// A result is complete when the group's bodies have their lines. The first text leaves body 1's
// line empty, which is accepted because body 1 is fixed; the second has a line for body 1 but none
// for body 2, which moves.
TEST_F(ClusterFit, IncompleteResultsAreNotApplied) {
  two_bodies();
  Scene& s = bench.scene;
  const std::string line = "   0.000   0.000   0.000   1.000   1.000   1.000";
  EXPECT_TRUE(placements_complete(s, parse_cluster_status(" Normal termination\n\n" + line, 2)));
  EXPECT_FALSE(placements_complete(s, parse_cluster_status(" Normal termination\n" + line, 2)));
  EXPECT_FALSE(placements_complete(s, parse_cluster_status("", 2)));
}

// Checks that each line of stars opens a new subunit, that the header's fields land in the right
// members, and that of the atoms just the CA records are kept.
TEST(ClusterModelFile, SubunitsAndTheirTraceAtoms) {
  const std::string stars(39, '*');
  const std::string header = stars +
                             "\n Amplitudes file           a.alm\n"
                             " evaluated from  PDB file  a.pdb\n"
                             " Old center positioned at     1.000   2.000   3.000\n"
                             " Rotated by Euler angles     10.000  20.000  30.000\n"
                             " New center positioned at     4.000   5.000   6.000\n";
  const std::string ca = "ATOM      1  CA  LYS A   1       3.000   1.000   2.000  1.00  0.00\n";
  const std::string cb = "ATOM      2  CB  LYS A   1       9.000   9.000   9.000  1.00  0.00\n";
  std::string message;
  const auto units = parse_cluster_model(header + ca + cb + header + ca, message);
  ASSERT_TRUE(units) << message;
  ASSERT_EQ(units->size(), 2u);
  EXPECT_EQ((*units)[0].amplitudes, "a.alm");
  EXPECT_EQ((*units)[0].new_centre, (std::array<double, 3>{4, 5, 6}));
  EXPECT_EQ((*units)[0].angles, (std::array<double, 3>{10, 20, 30}));
  ASSERT_EQ((*units)[0].trace.size(), 1u);
  EXPECT_EQ((*units)[0].trace[0], (std::array<double, 3>{3, 1, 2}));
  struct Bad {
    std::string text;
    const char* why;
  };
  // Twenty headers in a row are each well formed, so what gets this text refused is their number.
  std::string twenty;
  for (int k = 0; k < 20; ++k) twenty += header;
  // The fourth text cuts the last 20 characters off the header, which leaves the new centre line
  // ending in "4." before the x: one broken number where three are needed.
  const Bad bad[] = {{"", "empty"},
                     {ca, "atoms without a subunit"},
                     {stars + "\n Amplitudes file\n", "a header that ends early"},
                     {header.substr(0, header.size() - 20) + "x\n\n\n", "a bad centre line"},
                     {twenty, "more subunits than bodies"}};
  for (const Bad& b : bad) {
    // Cleared for each case, so that the message of an earlier failure cannot pass for this one's.
    message.clear();
    EXPECT_FALSE(parse_cluster_model(b.text, message)) << b.why;
    EXPECT_FALSE(message.empty()) << b.why;
  }
}

// The residues from..to of lysozyme with a water and a hydrogen.
void write_fragment(const fs::path& path, int from, int to) {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream out(path);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 looks at the start of the line alone, which makes it a prefix test.
    // The residue number is then read from columns 23 to 26.
    if (line.rfind("ATOM", 0) != 0) continue;
    const int residue = std::stoi(line.substr(22, 4));
    if (residue >= from && residue <= to) out << line << '\n';
  }
  // The two extra records have residue numbers 200 and 201, outside the ranges used below, so they
  // are easy to spot if they slip into the previous positions.
  out << "ATOM   9001  HA  ALA A 200      1.000   2.000   3.000  1.00  0.00           H\n";
  out << "HETATM 9002  O   HOH A 201      4.000   5.000   6.000  1.00  0.00           O\n";
}

// Four fragments are loaded, 2 and 4 form the group, and their positions go out to the file and
// come back as one new body. Choosing bodies that are not neighbours shows that the file follows
// the group and not a run of entries.
TEST_F(ClusterFit, PreviousPositionsRoundTrip) {
  const int ranges[4][2] = {{1, 20}, {21, 40}, {41, 60}, {61, 80}};
  Scene& s = bench.scene;
  for (int b = 1; b <= 4; ++b) {
    const std::string name = "part" + std::to_string(b) + ".pdb";
    write_fragment(name, ranges[b - 1][0], ranges[b - 1][1]);
    // The source name is stored under the number the body is about to get, before loadpdb raises
    // nbody. Saving the previous positions goes back to this source file.
    s.bodyfile[s.nbody + 1] = name;
    int status = 0;
    loadpdb(bench, name, status);
  }
  ASSERT_EQ(s.nbody, 4);
  for (int b = 1; b <= 4; ++b) s.ingroup[b] = b == 2 || b == 4;
  // Bodies 2 and 4 somewhere else before the refinement, then refined.
  apply_refined_placements(s, {std::nullopt, RefinedPlacement{{30, 40, 50}, {5, 6, 7}},
                               std::nullopt, RefinedPlacement{{300, 20, 10}, {-5, 1, 2}}});
  std::vector<Vec3> kept;
  // Collected body by body in the order the file is written, and without each body's centre entry,
  // so that index k means the same atom when the file is loaded back.
  for (int b : {2, 4})
    for (int k = s.lastatom[b - 1] + 1; k < s.lastatom[b]; ++k)
      kept.push_back({s.atxyz[k][0], s.atxyz[k][1], s.atxyz[k][2]});
  appendprevious(bench);
  const std::vector<std::string> lines = file_lines(previous_file);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    // The records end with the z coordinate, in column 54; occupancy and what follows it are cut
    // off.
    EXPECT_EQ(line.size(), 54u);
    const int residue = std::stoi(line.substr(22, 4));
    EXPECT_TRUE((residue >= 21 && residue <= 40) || (residue >= 61 && residue <= 80)) << line;
    EXPECT_NE(line.substr(17, 3), "HOH");
    EXPECT_NE(line[13], 'H');
  }
  EXPECT_EQ(std::stoi(lines.front().substr(22, 4)), 21);  // body 2 first
  EXPECT_EQ(std::stoi(lines.back().substr(22, 4)), 80);
  // The group is moved away after saving, so positions that match below can have come from the
  // file and not from the scene.
  apply_refined_placements(s, {std::nullopt, RefinedPlacement{{0, 0, 0}, {0, 0, 0}},
                               std::nullopt, RefinedPlacement{{0, 0, 0}, {9, 9, 9}}});
  // Loaded back twice: two equal bodies at the positions before the refinement.
  load_previous_body(bench);
  load_previous_body(bench);
  ASSERT_EQ(s.nbody, 6);
  ASSERT_EQ(s.atom_count(5), static_cast<int>(kept.size()));
  ASSERT_EQ(s.atom_count(6), static_cast<int>(kept.size()));
  for (std::size_t k = 0; k < kept.size(); ++k)
    for (int j = 0; j < 3; ++j) {
      const int entry = s.lastatom[4] + 1 + static_cast<int>(k);
      // Three decimals in the file cost at most 0.0005 Å; the rest of the tolerance is for single
      // precision. Both loaded bodies come from the same text, so they must agree exactly.
      EXPECT_NEAR(s.atxyz[entry][j], kept[k][static_cast<std::size_t>(j)], 6e-4);
      EXPECT_EQ(s.atxyz[entry][j], s.atxyz[s.lastatom[5] + 1 + static_cast<int>(k)][j]);
    }
}

// Body 1 has a real source file and body 2 is built in memory under the name of a file that does
// not exist, so the save succeeds for the first and fails at the second.
TEST_F(ClusterFit, MissingSourceIsReportedAndNotCreated) {
  write_fragment("part1.pdb", 1, 20);
  Scene& s = bench.scene;
  s.bodyfile[1] = "part1.pdb";
  int status = 0;
  loadpdb(bench, "part1.pdb", status);
  testing::add_atomic_body(bench, {{0, 0, 0}}, {0, 0, 0});
  s.bodyfile[2] = "gone.pdb";
  s.ingroup[1] = s.ingroup[2] = 1;
  const std::string said = console_text_of([&] { appendprevious(bench); });
  EXPECT_EQ(said, std::string(open_output_problem) + "\n");
  // Opening a source must not leave an empty file behind under the missing name.
  EXPECT_FALSE(fs::exists("gone.pdb"));
  // Body 1's records stay; the file was closed, so the next call writes it anew alone.
  const std::vector<std::string> first = file_lines(previous_file);
  EXPECT_FALSE(first.empty());
  s.ingroup[2] = 0;
  EXPECT_EQ(console_text_of([&] { appendprevious(bench); }), "");
  // Equal contents show that the second call replaced the file; had it appended, body 1's records
  // would be there twice.
  EXPECT_EQ(file_lines(previous_file), first);
}

}  // namespace
}  // namespace pelmo::modelbench
