// The moved models of the superposition programs (stackfit20, stackfit13, fitrefine), run as a
// user would in a folder of their own: a moved body named like the reference body is refused
// and the reference kept; a link planted at the name a temporary once had leads nowhere; and a
// batch run of stackfit20 or stackfit13 writes the moved model in the current folder, so that a
// moving model in a folder the user may not write works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model_fixtures.hpp"      // for ellipsoid_body, moved, write_pdb, lines_of
#include "sasdata/body_files.hpp"  // for write_sld, load_sld
#include "subprocess.hpp"          // for run_process

namespace pelmo::superpose {
namespace {

namespace fs = std::filesystem;

const std::string program_dir = PELMO_PROGRAM_DIR;

std::string md5_of(const std::string& name) {
  return testing::run_process("/usr/bin/md5sum", {name}, {}).output;
}

std::map<std::string, std::string> md5_of_each(const std::vector<std::string>& names) {
  std::map<std::string, std::string> sums;
  for (const std::string& name : names) sums[name] = md5_of(name);
  return sums;
}

void write_body(const std::string& name, const std::vector<testing::ModelPoint>& points) {
  ASSERT_TRUE(write_sld(name, "test body", {}, points)) << name;
}

// Two bodies: a reference and a turned, shifted copy.
void write_bodies(const std::string& reference, const std::string& moving) {
  const std::vector<testing::ModelPoint> body = testing::ellipsoid_body(60, 17);
  write_body(reference, body);
  write_body(moving, testing::moved(body, 0.4, 0.3, -0.2, {2, -1, 3}));
}

const char* const programs[] = {"stackfit20", "stackfit13", "fitrefine"};

TEST(MovedModelOutputs, AMovedBodyNamedLikeTheReferenceIsRefused) {
  // b.sld moved onto br.sld would be saved as br.sld, the reference itself.
  for (const char* program : programs) {
    write_bodies("br.sld", "b.sld");
    const auto before = md5_of_each({"br.sld", "b.sld"});
    const testing::ProcessRun run = testing::run_process(program_dir + "/" + program,
                                                         {"br.sld", "b.sld"}, {});
    EXPECT_EQ(run.exit_status, 1) << program << "\n" << run.output;
    EXPECT_NE(run.output.find(" Error -- output file br.sld would replace the input file br.sld"),
              std::string::npos)
        << program << "\n" << run.output;
    EXPECT_EQ(md5_of_each({"br.sld", "b.sld"}), before) << program;
    fs::remove("br.sld");
    fs::remove("b.sld");
  }
}

TEST(MovedModelOutputs, ALinkAtTheOldTemporaryNameLeadsNowhere) {
  for (const char* program : programs) {
    write_bodies("t.sld", "b.sld");
    { std::ofstream("victim.txt") << "not a body\n"; }
    fs::create_symlink("victim.txt", "br.sld.part");
    const auto before = md5_of_each({"t.sld", "b.sld", "victim.txt"});
    const testing::ProcessRun run = testing::run_process(program_dir + "/" + program,
                                                         {"t.sld", "b.sld"}, {});
    EXPECT_EQ(run.exit_status, 0) << program << "\n" << run.output;
    EXPECT_EQ(md5_of_each({"t.sld", "b.sld", "victim.txt"}), before) << program;
    BodyFile moved;
    EXPECT_EQ(load_sld("br.sld", moved), body_read) << program;
    EXPECT_EQ(moved.points.size(), 60u) << program;
    for (const auto& entry : fs::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().find(".pelmo-"), std::string::npos)
          << program << ": " << entry.path();
    }
    for (const char* name : {"t.sld", "b.sld", "br.sld", "victim.txt", "br.sld.part"}) {
      fs::remove(name);
    }
  }
}

// Runs `program` as the unprivileged user nobody (when the test is root, which permissions do
// not bind) in the folder `run`, which that user owns.
testing::ProcessRun run_as_other_user(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const fs::path& run) {
  const fs::path home = fs::current_path();
  fs::current_path(run);
  std::vector<std::string> words = arguments;
  std::string started = program;
  if (geteuid() == 0) {
    words = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
             "TMPDIR=" + run.string(), program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    started = "/usr/bin/setpriv";
  }
  const testing::ProcessRun result = testing::run_process(started, words, {});
  fs::current_path(home);
  return result;
}

TEST(MovedModelOutputs, BatchOutputInTheCurrentFolder) {
  if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  // The folders above the test's open to nobody for the run, as a user's home is to its user.
  std::vector<std::pair<fs::path, fs::perms>> opened;
  for (fs::path p = fs::current_path(); p != p.root_path(); p = p.parent_path()) {
    const fs::perms old = fs::status(p).permissions();
    if ((old & fs::perms::others_exec) == fs::perms::none) {
      opened.push_back({p, old});
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    }
  }
  const fs::path top = fs::current_path() / "batch_folders";
  fs::create_directories(top / "ro");
  fs::create_directories(top / "run");
  const std::vector<testing::ModelPoint> body = testing::ellipsoid_body(60, 23);
  testing::write_pdb((top / "m1.pdb").string(), body);
  testing::write_pdb((top / "ro" / "m2.pdb").string(),
                     testing::moved(body, -0.3, 0.5, 0.2, {1, 2, -2}));
  // The moving model's folder may be read, not written; the run folder is the user's.
  fs::permissions(top / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((top / "run").c_str(), 65534, 65534), 0);
  }
  const auto before = md5_of_each({(top / "m1.pdb").string(), (top / "ro" / "m2.pdb").string()});
  for (const char* program : {"stackfit20", "stackfit13"}) {
    const testing::ProcessRun run = run_as_other_user(program_dir + "/" + program,
                                                      {"../m1.pdb", "../ro/m2.pdb"}, top / "run");
    EXPECT_EQ(run.exit_status, 0) << program << "\n" << run.output << run.errors;
    const std::vector<std::string> lines = testing::lines_of((top / "run" / "m2r.pdb").string());
    EXPECT_LT(testing::final_distance(lines), 0.1) << program;
    EXPECT_FALSE(fs::exists(top / "ro" / "m2r.pdb")) << program;
    fs::remove(top / "run" / "m2r.pdb");
  }
  EXPECT_EQ(md5_of_each({(top / "m1.pdb").string(), (top / "ro" / "m2.pdb").string()}), before);
  fs::permissions(top / "ro", fs::perms::owner_all);
  for (const auto& [p, perms] : opened) fs::permissions(p, perms);
  fs::remove_all(top);
}

}  // namespace
}  // namespace pelmo::superpose
