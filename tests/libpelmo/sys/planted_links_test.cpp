// Links planted at the names a run writes, tried as users meet them: a symbolic or a hard link
// from a result, summary or list name to a file the run reads only after it has written
// something (so that a guard asked at the open alone would let it pass), and, in a folder every
// user may write to with the sticky bit set, a link of another user (nobody, through setpriv)
// to a file of root's in a private folder, the run as root. Each run must stop with the file
// named, leave every input byte for byte as it was and follow no link of another user; a link
// of the user's own still leads the result to its target.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model_fixtures.hpp"         // for ellipsoid_body, moved, write_pdb
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "subprocess.hpp"             // for run_process
#include "text_files.hpp"             // for write_text, file_contents
#include "write_faults.hpp"           // for folder_files, expect_files_kept

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::ProcessRun;
using testing::write_text;

const std::string bin = std::string(PELMO_PROGRAM_DIR) + "/";
const std::string examples = std::string(PELMO_SOURCE_DIR) + "/examples/";
constexpr uid_t nobody = 65534;

void copy_lysozyme() {
  fs::copy_file(examples + "lysozyme.pdb", "lys.pdb");
  fs::copy_file(examples + "lysozyme_saxs.dat", "lys.dat");
}

// Three intensity files 1.int to 3.int of 40 points, as the pool's programs write them.
void write_intensity_series() {
  for (int m = 1; m <= 3; ++m) {
    std::string text = " intensities of model " + std::to_string(m) + "\n";
    for (int k = 0; k < 40; ++k) {
      text += " " + std::to_string(0.01 * k) + " " + std::to_string(1000 * m + k) + "\n";
    }
    write_text(std::to_string(m) + ".int", text);
  }
}

// Three bead models m1.pdb to m3.pdb, one body turned and shifted, and their list.
void write_three_models() {
  const auto body = testing::ellipsoid_body(120, 7);
  testing::write_pdb("m1.pdb", body);
  testing::write_pdb("m2.pdb", testing::moved(body, 0.7, 0.2, -0.4, {3, 0, 1}));
  testing::write_pdb("m3.pdb", testing::moved(body, -0.3, 1.1, 0.5, {-2, 1, 0}));
  write_text("models.txt", "m1.pdb\nm2.pdb\nm3.pdb\n");
}

// A folder of the test's own, entered for the test and removed after it.
class PlantedLinks : public testing::ProgramRunDirectory {
 protected:
  PlantedLinks() : ProgramRunDirectory(bin + "autopdis") {}
};

enum class LinkKind { symbolic, hard };

// One run whose result name leads to an input by a link the user did not mean.
struct LinkedRun {
  std::string what;
  std::function<void()> prepare;  // the inputs, in the working folder
  std::string program;
  std::vector<std::string> words;
  std::string answers;
  std::string link;    // the name the run writes
  std::string target;  // the input it leads to
  LinkKind kind = LinkKind::symbolic;
  std::set<std::string> may_appear = {};  // what the run may add before it stops
};

TEST_F(PlantedLinks, ToAnInputReadLaterAreRefusedAtTheChange) {
  const testing::ScopedVariable terminal("PELMO_PLOT_TERMINAL");
  terminal.set("none");
  // modelclust's log and the cluster's map stand before its moved models take their names.
  const std::set<std::string> clustering_logs = {"clustering.log", "m2-avr.pdb", "m2-flt.pdb",
                                                 "modelalignm2.log"};
  const std::vector<LinkedRun> cases = {
      {"curvejoin's pool to the second curve", write_intensity_series, "curvejoin", {}, ".int\n",
       "jun.int", "2.int"},
      {"curvejoin's pool as a hard link of the third curve", write_intensity_series, "curvejoin",
       {}, ".int\n", "jun.int", "3.int", LinkKind::hard},
      {"atomscat's summary to the data", copy_lysozyme, "atomscat", {"lys.pdb", "lys.dat"}, "",
       "atomscat_summary.txt", "lys.dat"},
      {"atomscat's summary to the model", copy_lysozyme, "atomscat", {"lys.pdb", "lys.dat"}, "",
       "atomscat_summary.txt", "lys.pdb"},
      {"atomscat's summary as a hard link of the data", copy_lysozyme, "atomscat",
       {"lys.pdb", "lys.dat"}, "", "atomscat_summary.txt", "lys.dat", LinkKind::hard},
      {"neutscat's summary to the data", copy_lysozyme, "neutscat", {"lys.pdb", "lys.dat"}, "",
       "neutscat_summary.txt", "lys.dat"},
      {"neutscat's summary as a hard link of the data", copy_lysozyme, "neutscat",
       {"lys.pdb", "lys.dat"}, "", "neutscat_summary.txt", "lys.dat", LinkKind::hard},
      {"modelclust's first moved model to the third model", write_three_models, "modelclust",
       {"models.txt"}, "", "m1r.pdb", "m3.pdb", LinkKind::symbolic, clustering_logs},
      {"modelclust's first moved model as a hard link of the third", write_three_models,
       "modelclust", {"models.txt"}, "", "m1r.pdb", "m3.pdb", LinkKind::hard, clustering_logs},
      {"modelavg's list to the third model", write_three_models, "modelavg", {"/a"}, "",
       "modelpick.inp", "m3.pdb"},
      {"modelavg's list as a hard link of the third model", write_three_models, "modelavg",
       {"/a"}, "", "modelpick.inp", "m3.pdb", LinkKind::hard},
  };
  for (const LinkedRun& c : cases) {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.prepare();
    if (c.kind == LinkKind::symbolic) {
      fs::create_symlink(c.target, c.link);
    } else {
      fs::create_hard_link(c.target, c.link);
    }
    const auto before = testing::folder_files();
    const ProcessRun run = testing::run_process(bin + c.program, c.words, {c.answers});
    EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.output << run.errors;
    const std::string refusal =
        " Error -- output file " + c.link + " would replace the input file " + c.target;
    EXPECT_NE(run.output.find(refusal), std::string::npos) << c.what << "\n" << run.output;
    testing::expect_files_kept(before, c.may_appear, c.what);
    EXPECT_EQ(fs::is_symlink(c.link), c.kind == LinkKind::symbolic) << c.what;
  }
}

// Runs `words` as the unprivileged user nobody, the program or tool named first.
int run_as_nobody(const std::vector<std::string>& words) {
  std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return testing::run_process("/usr/bin/setpriv", arguments).exit_status;
}

// A sticky folder every user may write to, beside a private folder of root's holding a file;
// the folders above are opened to others for the test (the test folder is its owner's only)
// and closed again after it.
class SharedStickyFolder {
 public:
  explicit SharedStickyFolder(const fs::path& top) : top_(top) {
    for (fs::path p = top_; p != p.root_path(); p = p.parent_path()) {
      if (!fs::exists(p)) continue;
      const fs::perms old = fs::status(p).permissions();
      if ((old & fs::perms::others_exec) != fs::perms::none) continue;
      opened_.push_back({p, old});
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    }
    fs::create_directories(private_folder());
    fs::permissions(private_folder(), fs::perms::owner_all);
    fs::create_directories(shared_folder());
    fs::permissions(shared_folder(), fs::perms::all | fs::perms::sticky_bit);
    write_text(victim().string(), "root's own file\n");
  }
  ~SharedStickyFolder() {
    for (const auto& [p, perms] : opened_) fs::permissions(p, perms);
  }
  SharedStickyFolder(const SharedStickyFolder&) = delete;
  SharedStickyFolder& operator=(const SharedStickyFolder&) = delete;
  fs::path private_folder() const { return top_ / "private"; }
  fs::path shared_folder() const { return top_ / "shared"; }
  fs::path victim() const { return private_folder() / "victim"; }
  fs::path absent() const { return private_folder() / "absent"; }

 private:
  fs::path top_;
  std::vector<std::pair<fs::path, fs::perms>> opened_;
};

// One run at whose result or fixed name another user waits with a link.
struct ForeignLinkRun {
  std::string what;
  std::function<void()> prepare;
  std::string program;
  std::vector<std::string> words;
  std::string answers;
  std::string link;
  std::string plot_terminal = "none";  // PELMO_PLOT_TERMINAL for the run
};

TEST_F(PlantedLinks, OfAnotherUserInAStickyFolderAreNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to start runs as another user";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const SharedStickyFolder folders(dir_);
  const auto bodymix_inputs = [] {
    fs::copy_file(examples + "lysozyme_saxs.dat", "lys01.dat");
    write_text("quarn.inp", "\n");
    write_text("fit.cmd",
               "MODE,AUTO\nPROBLEM,USER\nMETHOD,SB\nRUN\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n");
    write_text("mix.ans",
               "Lysozyme as one ellipsoid\nmeasured SAXS curve\ntest\n1\n0.01\nELLIPSOID\n1 1 1\n"
               "16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n0.5\n");
  };
  const std::vector<ForeignLinkRun> cases = {
      {"autopdis's result", [] { fs::copy_file(examples + "lysozyme_saxs.dat", "lys.dat"); },
       "autopdis", {"lys.dat"}, "", "lys.out"},
      {"chainpool's model", [] { write_text("x.seq", "ACDEFGHIKLMNPQRSTVWY\n"); }, "chainpool",
       {"/l", "/seq", "x.seq", "/nst", "3"}, "", "tmp.pdb"},
      {"rigidfit's status file", [] { write_text("bad.cmd", "garbage\n"); }, "rigidfit",
       {"bad.cmd"}, "", "rigidfit.err"},
      {"bodymix's picture", bodymix_inputs, "bodymix", {"/cmd=fit.cmd", "/ucmd=mix.ans"}, "",
       "gnu-screen", "png"},
      {"modelavg's list", write_three_models, "modelavg", {"/a"}, "", "modelpick.inp"},
  };
  fs::current_path(folders.shared_folder());
  for (const ForeignLinkRun& c : cases) {
    for (const fs::path& aim : {folders.victim(), folders.absent()}) {
      const std::string what = c.what + (aim == folders.absent() ? ", a dangling link" : "");
      for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
      c.prepare();
      ASSERT_EQ(run_as_nobody({"/bin/ln", "-s", aim.string(), c.link}), 0) << what;
      struct stat link {};
      ASSERT_EQ(lstat(c.link.c_str(), &link), 0);
      ASSERT_EQ(link.st_uid, nobody);
      const auto before = testing::folder_files();
      const testing::ScopedVariable terminal("PELMO_PLOT_TERMINAL");
      terminal.set(c.plot_terminal);
      const ProcessRun run = testing::run_process(bin + c.program, c.words, {c.answers});
      EXPECT_EQ(testing::file_contents(folders.victim().string()), "root's own file\n") << what;
      EXPECT_FALSE(fs::exists(folders.absent())) << what;
      // The link stands as it was; a run that still uses the name stops, naming it and why.
      EXPECT_EQ(fs::read_symlink(c.link), aim) << what;
      if (run.output.find(c.link) != std::string::npos) {
        EXPECT_EQ(run.exit_status, 1) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.link + ": a link of another user (uid 65534) in a shared "
                                            "folder, not followed"),
                  std::string::npos)
            << what << "\n"
            << run.output;
      }
      for (const auto& [name, bytes] : before) {
        if (name == c.link) continue;
        EXPECT_TRUE(fs::exists(name)) << what << ": input " << name << " gone";
        if (fs::exists(name)) {
          EXPECT_EQ(testing::file_contents(name), bytes) << what << ": " << name;
        }
      }
    }
  }
  // A link of the user's own still leads the result to its target.
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  fs::copy_file(examples + "lysozyme_saxs.dat", "lys.dat");
  fs::create_symlink(folders.victim(), "lys.out");
  const ProcessRun own = run({"lys.dat"});
  EXPECT_EQ(own.exit_status, 0) << own.output;
  EXPECT_TRUE(fs::is_symlink("lys.out"));
  EXPECT_NE(testing::file_contents(folders.victim().string()).find("P D I S"), std::string::npos);
  fs::current_path(dir_);
}

}  // namespace
}  // namespace pelmo
