// modelclust run as a program: noisy turned and shifted copies of two shapes, or of an atomic
// model and its hinged form, fall into the two clusters they came from; the keyword table, the
// settings check and the list of models.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "model_fixtures.hpp"
#include "modelclust.hpp"
#include "nsd_alignment.hpp"
#include "subprocess.hpp"
#include "sys/failure.hpp"

namespace pelmo::modelclust {
namespace {

using testing::ModelPoint;
using testing::ProcessRun;
using testing::run_process;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/modelclust";

class ModelclustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modelclust_program_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

// A copy turned and shifted at random, each point moved by noise of the given size.
std::vector<ModelPoint> noisy_copy(const std::vector<ModelPoint>& body, std::mt19937& random,
                                   double noise) {
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
  std::uniform_real_distribution<double> shift(-20, 20);
  std::normal_distribution<double> jitter(0, noise);
  // Drawn one by one: the order in which a call's arguments are evaluated differs between
  // compilers, and the models must be the same under each.
  const double first = angle(random), second = angle(random) / 2, third = angle(random);
  const double dx = shift(random), dy = shift(random), dz = shift(random);
  std::vector<ModelPoint> copy = testing::moved(body, first, second, third, {dx, dy, dz});
  for (ModelPoint& p : copy)
    for (double& x : p) x += jitter(random);
  return copy;
}

std::string slurp(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The base name of the representative named at the end of a summary line ("...: rod2.pdb").
std::string representative_base(const std::string& line) {
  const std::size_t start = line.find(": ") + 2;
  return line.substr(start, line.find(".pdb", start) - start);
}

// Columns 31-54 (the coordinates) of every ATOM record of a file.
std::vector<std::string> bead_coordinates(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> beads;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ATOM", 0) == 0 && line.size() >= 54) beads.push_back(line.substr(30, 24));
  return beads;
}

double radius_of_gyration(const std::vector<std::string>& beads) {
  std::vector<std::array<double, 3>> points;
  std::array<double, 3> centre{};
  for (const std::string& bead : beads) {
    std::array<double, 3> p{};
    for (std::size_t k = 0; k < 3; ++k) p[k] = std::stod(bead.substr(8 * k, 8));
    for (std::size_t k = 0; k < 3; ++k) centre[k] += p[k] / static_cast<double>(beads.size());
    points.push_back(p);
  }
  double sum = 0;
  for (const auto& p : points)
    for (std::size_t k = 0; k < 3; ++k) sum += (p[k] - centre[k]) * (p[k] - centre[k]);
  return std::sqrt(sum / static_cast<double>(points.size()));
}

TEST_F(ModelclustTest, ElongatedAndFlatShapesFormTwoClusters) {
  std::mt19937 random(99);
  const std::vector<ModelPoint> rod = testing::ellipsoid_body(160, 11, {30, 8, 6});
  const std::vector<ModelPoint> disc = testing::ellipsoid_body(160, 12, {18, 16, 5});
  std::vector<std::string> files;
  for (int k = 1; k <= 8; ++k) {
    const std::string name = (k <= 4 ? "rod" : "disc") + std::to_string(k) + ".pdb";
    testing::write_pdb(name, noisy_copy(k <= 4 ? rod : disc, random, 0.3));
    files.push_back(name);
  }
  std::vector<std::string> arguments = files;
  arguments.push_back("/en");
  arguments.push_back("n");
  const ProcessRun run = run_process(program, arguments);
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("disc5.pdb vs rod1.pdb"), std::string::npos) << run.output;
  const std::string log = slurp("clustering.log");
  // Eight models in two clusters: the cut after step 7 (8 - 7 + 1 = 2 clusters).
  const std::size_t cut = log.find("Best-Cut step");
  ASSERT_NE(cut, std::string::npos);
  const std::string cut_line = log.substr(cut, log.find('\n', cut) - cut);
  EXPECT_EQ(cut_line.back(), '7') << cut_line;
  EXPECT_EQ(cut_line[cut_line.size() - 2], ' ') << cut_line;
  EXPECT_NE(log.find("Cluster  1 (representative, deviation): "), std::string::npos) << log;
  EXPECT_NE(log.find("Cluster  2 (representative, deviation): "), std::string::npos) << log;
  EXPECT_EQ(log.find("Cluster  3"), std::string::npos) << log;
  EXPECT_NE(log.find("Distances between the representatives"), std::string::npos);
  // Clusters in increasing order of their largest member: the rods (1..4), then the discs.
  std::ifstream lines("clustering.log");
  std::string line, rep1, rep2;
  while (std::getline(lines, line)) {
    if (line.find("Cluster  1 (representative") != std::string::npos) rep1 = line;
    if (line.find("Cluster  2 (representative") != std::string::npos) rep2 = line;
  }
  EXPECT_NE(rep1.find(": rod"), std::string::npos) << rep1;
  EXPECT_NE(rep2.find(": disc"), std::string::npos) << rep2;
  // Each cluster's list: its representative, then the three other members moved.
  int lists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("modelalign", 0) != 0) continue;
    ++lists;
    std::ifstream in(name);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 4u) << name;
    EXPECT_EQ(rows[0].size(), 78u);
    const std::string group = rows[0].substr(0, 3);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].substr(0, 3), group) << name;
      EXPECT_TRUE(std::filesystem::exists(rows[i])) << rows[i];
    }
  }
  EXPECT_EQ(lists, 2);
  // Each cluster averaged into a map of its four models and filtered to its core: the core's
  // beads are beads of the map and the core has the cluster's shape.
  const std::string rod_base = representative_base(rep1), disc_base = representative_base(rep2);
  double rod_rg = 0, disc_rg = 0;
  for (const std::string& base : {rod_base, disc_base}) {
    const std::string map = slurp(base + "-avr.pdb"), core = slurp(base + "-flt.pdb");
    EXPECT_NE(map.find("Created by MODELAVG"), std::string::npos) << base;
    EXPECT_NE(map.find("Number of files averaged ............................... : 4"), std::string::npos)
        << map.substr(0, 400);
    EXPECT_NE(core.find("Created by MAPPRUNE"), std::string::npos) << base;
    EXPECT_NE(core.find(base + "-avr.pdb"), std::string::npos) << core.substr(0, 400);
    const std::vector<std::string> map_beads = bead_coordinates(base + "-avr.pdb"),
                                   core_beads = bead_coordinates(base + "-flt.pdb");
    ASSERT_GT(core_beads.size(), 10u) << base;
    EXPECT_LT(core_beads.size(), map_beads.size());
    for (const std::string& bead : core_beads)
      EXPECT_NE(std::find(map_beads.begin(), map_beads.end(), bead), map_beads.end()) << bead;
    (base == rod_base ? rod_rg : disc_rg) = radius_of_gyration(core_beads);
  }
  // The cores keep the radius of gyration of their solid ellipsoids, √((a² + b² + c²)/5).
  EXPECT_NEAR(rod_rg, std::sqrt((30.0 * 30 + 8 * 8 + 6 * 6) / 5), 1.4);
  EXPECT_NEAR(disc_rg, std::sqrt((18.0 * 18 + 16 * 16 + 5 * 5) / 5), 1.1);
}

// The hinged form: the points with x > 4 (one domain) turned by 30° about the Y axis through
// the hinge at x = 4.
std::vector<ModelPoint> hinged(const std::vector<ModelPoint>& body) {
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  std::vector<ModelPoint> result = body;
  for (ModelPoint& p : result) {
    if (p[0] <= 4) continue;
    const double x = p[0] - 4, z = p[2];
    p = {4 + c * x + s * z, p[1], -s * x + c * z};
  }
  return result;
}

TEST_F(ModelclustTest, HingedAtomicModelsFormTwoClustersByRmsd) {
  std::mt19937 random(5);
  const std::vector<ModelPoint> open = testing::ellipsoid_body(80, 21);
  const std::vector<ModelPoint> closed = hinged(open);
  {
    std::ofstream list("models.txt");
    for (int k = 1; k <= 6; ++k) {
      const std::string name = "m" + std::to_string(k) + ".pdb";
      testing::write_pdb(name, noisy_copy(k <= 3 ? open : closed, random, 0.2));
      list << name << '\n';
    }
  }
  const ProcessRun run = run_process(program, {"models.txt", "/res", "atomic", "/bb", "0"});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  const std::string log = slurp("clustering.log");
  EXPECT_NE(log.find("Cluster  1 (representative, deviation): m"), std::string::npos) << log;
  EXPECT_EQ(log.find("Cluster  3"), std::string::npos) << log;
  // The members of each cluster list come from one group.
  std::ifstream in("clustering.log");
  int lists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("modelalignm", 0) != 0) continue;
    ++lists;
    std::ifstream rows(name);
    std::vector<int> numbers;
    for (std::string row; std::getline(rows, row);) numbers.push_back(row[1] - '0');
    ASSERT_EQ(numbers.size(), 3u);
    for (int k : numbers) EXPECT_EQ(k <= 3, numbers[0] <= 3) << name;
  }
  EXPECT_EQ(lists, 2);
}

// "/bb" reaches the shape alignment: every atom, or the CA atoms only (the default), is
// superimposed, as the moved models' headers say with their point counts.
TEST_F(ModelclustTest, BackboneKeywordReachesTheShapeAlignment) {
  std::mt19937 random(17);
  const std::vector<ModelPoint> body = testing::ellipsoid_body(40, 8);
  for (const char* name : {"s1.pdb", "s2.pdb"}) {
    const std::vector<ModelPoint> copy = noisy_copy(body, random, 0.2);
    std::ofstream out(name);
    for (std::size_t k = 0; k < copy.size(); ++k)
      out << testing::atom_line(static_cast<int>(k) + 1, k % 4 == 0 ? " CA " : " CB ", copy[k])
          << '\n';
  }
  struct Row {
    std::vector<std::string> arguments;
    const char* mode_line;
    const char* points;
  };
  for (const Row& row : {Row{{"s1.pdb", "s2.pdb", "/bb", "0"}, "--  ALL ATOMS are superimposed --",
                             " : 40"},
                         Row{{"s1.pdb", "s2.pdb"}, "--  ONLY BACKBONES are superimposed --",
                             " : 10"}}) {
    const ProcessRun run = run_process(program, row.arguments);
    ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
    // The alignment is silent: no orientation table, no progress of the minimiser.
    EXPECT_EQ(run.output.find("orientation table"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Iteration"), std::string::npos) << run.output;
    const std::vector<std::string> lines = testing::lines_of("s1r.pdb");
    EXPECT_NE(std::find(lines.begin(), lines.end(), row.mode_line), lines.end()) << row.mode_line;
    int counts = 0;
    for (const std::string& line : lines)
      if (line.rfind(" Number of points ", 0) == 0) {
        ++counts;
        EXPECT_EQ(line.substr(line.size() - 5), row.points) << line;
      }
    EXPECT_EQ(counts, 2);
  }
}

TEST_F(ModelclustTest, KeywordTableAndSettingsCheck) {
  struct Row {
    const char* line;
    char kind;
    int selection;
    const char* symmetry;
    char enantiomorphs;
  };
  const std::vector<Row> rows = {
      {"a.pdb b.pdb /en n", 'S', 1, "P1", 'N'},
      {"-EN N", 'S', 1, "P1", 'N'},
      {"/ENANT=n /sy p3", 'S', 1, "P3", 'N'},
      {"/en=n /sy=pico", 'S', 1, "P1", 'N'},  // PICO: no integer after P
      {"/sy x2", 'S', 1, "P1", 'Y'},
      {"/bb 7 /res atomic", 'A', 1, "P1", 'Y'},
      {"/bb 0 /res x /en q", 'S', 0, "P1", 'Y'},
      {"/sy P432", 'S', 1, "P432", 'Y'},
  };
  for (const Row& row : rows) {
    std::string text;
    ClusterOptions options;
    text = testing::console_text_of([&] {
      options = parse_command_line(row.line);
      check_settings(options.settings);
    });
    EXPECT_FALSE(options.help) << row.line;
    EXPECT_EQ(options.settings.kind, row.kind) << row.line;
    EXPECT_EQ(options.settings.selection, row.selection) << row.line;
    EXPECT_EQ(options.settings.symmetry, row.symmetry) << row.line;
    EXPECT_EQ(options.settings.enantiomorphs, row.enantiomorphs) << row.line;
  }
  const ClusterOptions files = parse_command_line("a.pdb b.pdb /en n c.pdb");
  EXPECT_EQ(files.file_words, (std::vector<std::string>{"a.pdb", "b.pdb", "c.pdb"}));

  ClusterOptions bad;
  std::string text = testing::console_text_of([&] { bad = parse_command_line("/en y /h"); });
  EXPECT_TRUE(bad.help);
  EXPECT_TRUE(bad.refused);
  EXPECT_EQ(text, "  Error: unknown keyword: \n Keyword #   2:  [/H]  =  []\n");
  text = testing::console_text_of([&] { bad = parse_command_line("/bb x"); });
  EXPECT_TRUE(bad.help);
  EXPECT_EQ(text, "  Error: Illegal keyword value: \n Keyword #   1:  [/BB]  =  [x]\n");

  // 32 file words or keywords fill their lists; one more is the command-line error, not a cut.
  for (const char* word : {"f", "/en"}) {
    std::string line;
    for (int k = 1; k <= 32; ++k) line += std::string(word) + std::to_string(k) + " ";
    text = testing::console_text_of([&] { bad = parse_command_line(line); });
    EXPECT_FALSE(bad.help) << word << " " << text;
    line += std::string(word) + "33";
    text = testing::console_text_of([&] { bad = parse_command_line(line); });
    EXPECT_TRUE(bad.help) << word;
    EXPECT_EQ(text.rfind("  Errors in comand line are encountered: ", 0), 0u) << text;
  }
}

TEST_F(ModelclustTest, ListOfModelsAndItsFailures) {
  testing::write_pdb("a.pdb", testing::ellipsoid_body(10, 1));
  testing::write_pdb("b.pdb", testing::ellipsoid_body(10, 2));
  testing::write_pdb("mx.pdb", testing::ellipsoid_body(10, 3));
  {
    std::ofstream list("list.txt");
    list << "b.pdb\nmx.pdb\n";
  }
  EXPECT_EQ(model_names({}), (std::vector<std::string>{"a.pdb", "b.pdb", "mx.pdb"}));
  EXPECT_TRUE(std::filesystem::exists(list_file_made));
  EXPECT_EQ(model_names({"allmodels"}), model_names({}));
  EXPECT_EQ(model_names({"m*.pdb"}), (std::vector<std::string>{"mx.pdb"}));
  EXPECT_EQ(model_names({"list.txt"}), (std::vector<std::string>{"b.pdb", "mx.pdb"}));
  std::vector<std::string> names;
  const std::string text =
      testing::console_text_of([&] { names = model_names({"a.pdb", "none.pdb", "b.pdb"}); });
  EXPECT_EQ(names, (std::vector<std::string>{"a.pdb", "b.pdb"}));
  EXPECT_NE(text.find("none.pdb"), std::string::npos);
  EXPECT_THROW(model_names({"missing.txt"}), Failure);
  EXPECT_FALSE(std::filesystem::exists("missing.txt"));

  // Fewer than two models: "Wrong number of clusters", exit 1.
  const ProcessRun one = run_process(program, {"a.pdb", "none.pdb"});
  EXPECT_EQ(one.exit_status, 1);
  EXPECT_NE(one.output.find("Wrong number of clusters"), std::string::npos) << one.output;
}

TEST_F(ModelclustTest, NsdalignNamesSymmetryAndSelfDistance) {
  const std::vector<ModelPoint> body = testing::ellipsoid_body(40, 4);
  testing::write_pdb("m1.pdb", body);
  testing::write_pdb("m2.pdb", body);
  std::string symmetry = "X2";
  double distance = 1;
  testing::console_text_of([&] { distance = nsdalign("m1", "m2", symmetry, 0, 'y'); });
  EXPECT_EQ(symmetry, "P1");
  EXPECT_NEAR(distance, 0, 1e-6);
  ASSERT_TRUE(std::filesystem::exists("m2r.pdb"));
  const std::vector<std::string> lines = testing::lines_of("m2r.pdb");
  EXPECT_EQ(lines[0].substr(0, 22), " Created by STACKFIT13");
  EXPECT_NEAR(testing::final_distance(lines), 0, 1e-4);
  bool disabled = false;
  for (const std::string& line : lines) disabled |= line == "--  Enantiomorphs were DISABLED --";
  EXPECT_TRUE(disabled);  // "y" is not "Y"
  EXPECT_THROW(testing::console_text_of([&] { nsdalign("m1", "none", symmetry, 0, 'Y'); }),
               Failure);
  // An output that cannot be written (a directory of that name): a message naming it.
  std::filesystem::remove("m2r.pdb");
  std::filesystem::create_directory("m2r.pdb");
  try {
    testing::console_text_of([&] { nsdalign("m1", "m2", symmetry, 0, 'Y'); });
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("m2r.pdb"), std::string::npos) << failure.what();
  }
}

// The same pair through stackfit13's batch run: the final distances agree within 0.02 and the
// header lines other than the date are the same.
TEST_F(ModelclustTest, NsdalignAgreesWithTheSuperpositionProgram) {
  std::mt19937 random(17);
  const std::vector<ModelPoint> body = testing::ellipsoid_body(60, 8);
  testing::write_pdb("t.pdb", body);
  testing::write_pdb("u.pdb", noisy_copy(body, random, 0.8));
  std::string symmetry = "P1";
  double distance = 0;
  testing::console_text_of([&] { distance = nsdalign("t.pdb", "u.pdb", symmetry, 0, 'Y'); });
  const std::vector<std::string> ours = testing::lines_of("ur.pdb");
  std::filesystem::rename("ur.pdb", "ours.pdb");
  const ProcessRun run =
      run_process(std::string(PELMO_PROGRAM_DIR) + "/stackfit13", {"t.pdb", "u.pdb", "0", "Y"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> theirs = testing::lines_of("ur.pdb");
  EXPECT_NEAR(distance, testing::final_distance(theirs), 0.02);
  EXPECT_NEAR(testing::final_distance(ours), distance, 1e-4);
  ASSERT_GE(ours.size(), 12u);
  ASSERT_GE(theirs.size(), 12u);
  for (std::size_t i = 1; i < 12; ++i) EXPECT_EQ(ours[i], theirs[i]) << i;
}

}  // namespace
}  // namespace pelmo::modelclust

namespace pelmo::modelclust {
namespace {

// The dialogue on two equal atomic models: one cluster of two, the tie to the first member of
// its list (model 2, the higher number, heads it), the other named as equivalent, and the
// single-cluster note; "/h" prints the usage and waits for one line.
TEST_F(ModelclustTest, DialogueTieAndSingleCluster) {
  const std::vector<ModelPoint> body = testing::ellipsoid_body(30, 9);
  testing::write_pdb("p.pdb", body);
  testing::write_pdb("q.pdb", body);
  {
    std::ofstream list("two.txt");
    list << "p.pdb\nq.pdb\n";
  }
  const ProcessRun run = run_process(program, {}, {"two.txt\natomic\n0\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("q.pdb vs p.pdb"), std::string::npos) << run.output;
  const std::string log = slurp("clustering.log");
  EXPECT_NE(log.find(" Cluster  1 (representative, deviation): q.pdb "), std::string::npos) << log;
  EXPECT_NE(log.find(" The cluster contains 2 members. Equivalent model: p.pdb"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" Please note that single cluster is equivalent\n"
                     " to the case when all structures are isolated\n"
                     " Take the ultimate decision based on deviation\n"),
            std::string::npos)
      << log;
  const std::vector<std::string> rows = testing::lines_of("modelalignq.log");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "q.pdb" + std::string(73, ' '));
  EXPECT_EQ(rows[1], "pr.pdb");
  EXPECT_TRUE(std::filesystem::exists("pr.pdb"));

  const ProcessRun help = run_process(program, {"/h"}, {"\n"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.output.find(" modelclust3 [<Inp_File1>]...[<Inp_FileK>] [Options] "),
            std::string::npos)
      << help.output;
  EXPECT_NE(help.output.find("Press Enter(CR) to terminate the program..."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(list_file_made));

  // A refused command line is a fatal stop: its two lines, nothing run, exit status 1.
  const ProcessRun refused = run_process(program, {"a.pdb", "/xyz", "1"}, {});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.output.find(" Error: unknown keyword: "), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("Total number of structures"), std::string::npos);
}

// The moved models take their names only when the run ends well: a run stopped by a bad model
// (a coordinate that is not a number) leaves those of the earlier run byte for byte, and adds
// none; the next good run gives them its own.
TEST_F(ModelclustTest, AStoppedRunLeavesTheEarlierMovedModels) {
  std::mt19937 random(23);
  const std::vector<ModelPoint> body = testing::ellipsoid_body(40, 8, {14, 9, 6});
  const auto write_models = [&] {
    for (int k = 1; k <= 3; ++k)
      testing::write_pdb("m" + std::to_string(k) + ".pdb", noisy_copy(body, random, 0.2));
  };
  const auto moved_models = [] {
    std::map<std::string, std::string> moved;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 5 && name.compare(name.size() - 5, 5, "r.pdb") == 0) {
        moved[name] = slurp(name);
      }
    }
    return moved;
  };
  const std::vector<std::string> three = {"m1.pdb", "m2.pdb", "m3.pdb"};
  write_models();
  ProcessRun run = run_process(program, three);
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  const auto earlier = moved_models();
  ASSERT_GE(earlier.size(), 2u) << "the second model of each pair moved";
  // New models, and a fourth whose coordinate is not a number.
  write_models();
  testing::write_pdb("m4.pdb", noisy_copy(body, random, 0.2));
  std::string bad = slurp("m4.pdb");
  const std::size_t x = bad.find("ATOM      5") + 30;
  bad.replace(x, 8, "     nan");
  std::ofstream("m4.pdb") << bad;
  std::vector<std::string> four = three;
  four.push_back("m4.pdb");
  run = run_process(program, four);
  EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
  EXPECT_TRUE(moved_models() == earlier) << "the earlier run's moved models kept";
  run = run_process(program, three);
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  const auto later = moved_models();
  ASSERT_GE(later.size(), 2u);
  // Each model this run moved has its new bytes. (A model that was moved last time and is the
  // reference now is not this run's: its file stays as the earlier run left it.)
  std::size_t moved_again = 0;
  for (const auto& [name, bytes] : later) {
    if (earlier.count(name) != 0 && run.output.find("Reading file  " + name) != std::string::npos) {
      EXPECT_NE(bytes, earlier.at(name)) << name;
      ++moved_again;
    }
  }
  EXPECT_GE(moved_again, 1u) << run.output;
}

}  // namespace
}  // namespace pelmo::modelclust
