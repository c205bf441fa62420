// The frame of the window programs on the layer: the command window's place on frames of
// several sizes, the About and Instructions actions on help files, the closing prompt, and
// the file dialog with its work-directory file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "sys/command_line.hpp"
#include "sys/dialogue.hpp"
#include "sys/file_dialog.hpp"
#include "sys/fixed_text.hpp"
#include "sys/sysinf.hpp"
#include "sys/window_frame.hpp"
#include "sys/window_services.hpp"
#include "window_session.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::run_session;

// A scratch directory that is the current directory and the suite directory ($PELMO) for
// the test's lifetime.
class SuiteDirectory {
 public:
  // Initialises saved_ with the current directory before anything changes it, then makes a fresh
  // directory, sets PELMO to it and enters it. The destructor undoes these steps.
  SuiteDirectory() : saved_(fs::current_path()) {
    // The counter separates several objects made by one process, such as one per table row in a
    // loop, and the process id separates test programs running at the same time.
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("pelmo-qw-suite-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::create_directories(path_);
    const char* pelmo = std::getenv("PELMO");
    // The text is copied into a string because the pointer from getenv may no longer hold after
    // the setenv below. An empty optional records that PELMO was not set at all, which differs
    // from being set to an empty text.
    saved_pelmo_ = pelmo ? std::optional<std::string>(pelmo) : std::nullopt;
    setenv("PELMO", path_.c_str(), 1);
    fs::current_path(path_);
  }
  // Leaves the scratch directory before removing it, and gives PELMO back its earlier value or
  // unsets it, so a test body may change or unset PELMO freely without affecting the next test.
  ~SuiteDirectory() {
    fs::current_path(saved_);
    if (saved_pelmo_) {
      setenv("PELMO", saved_pelmo_->c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }
  // Makes the folders above the file first, so a name such as "Doc/Qwdemo/qwdemo.txt" works in an
  // empty suite. The temporary stream closes at the end of its statement, so the text is in the
  // file before the caller goes on.
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name) << text;
  }
  // A file that cannot be opened reads as an empty text, so a comparison with expected contents
  // fails instead of stopping the test.
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path path_;
  fs::path saved_;
  std::optional<std::string> saved_pelmo_;
};

// The frame sizes are cut, not rounded: 95 % of 1078 is 1024.1 and 95 % of 809 is 768.55, giving
// 1024x768. The window is 82 columns wide and stands at the right edge, so 111 columns put it at
// 111 - 82 = 29 and 127 columns at 45. With 79 columns the difference is negative and the start is
// held at 0.
TEST(CommandWindow, PlaceOnFramesOfSeveralSizes) {
  struct Case {
    int screen_width, screen_height;
    std::string frame_line, window_line;
    const char* why;
  } cases[] = {
      {899, 700, "frame 0,0 899x700", "open-text 6 \"Command Window\" at 29,0 size 82x41",
       "below 900 pixels the frame keeps the full size: 111 columns, 41 rows"},
      {900, 700, "frame 0,0 855x665", "open-text 6 \"Command Window\" at 23,0 size 82x39",
       "from 900 pixels on the frame is 95 %"},
      {1078, 809, "frame 0,0 1024x768", "open-text 6 \"Command Window\" at 45,0 size 82x46",
       "a frame of 1024 by 768: 127 columns and 46 rows, the window from column 45"},
      {640, 480, "frame 0,0 640x480", "open-text 6 \"Command Window\" at 0,0 size 82x28",
       "79 columns: the window starts at the left edge"},
  };
  for (const Case& c : cases) {
    qw::Options options;
    // Only the screen size differs between the rows; the frame and the window's place must follow
    // from it.
    options.screen = qw::Size{c.screen_width, c.screen_height};
    const auto run = run_session("", [] { stapro(); }, options);
    EXPECT_EQ(run.status, 0) << c.why;
    EXPECT_TRUE(run.has(c.frame_line)) << c.why << "\n" << run.trace;
    EXPECT_TRUE(run.has(c.window_line)) << c.why << "\n" << run.trace;
  }
}

TEST(CommandWindow, MenusQuestionAndClosingPrompt) {
  // The script's line answers the question of askinum and its Enter answers the closing prompt of
  // endpro, so their order must match the order of the calls.
  const auto run = run_session("line \"17\"\nkey Enter\n", [] {
    stapro();
    int value = 5;
    askinum("Number of harmonics", value);
    // The starting 5 must be replaced by the typed 17.
    EXPECT_EQ(value, 17);
    endpro();
    // Reached only if endpro comes back to its caller, which it must not do: the session has to
    // end inside it.
    ADD_FAILURE() << "endpro returned";
  });
  EXPECT_EQ(run.status, 0);
  for (const char* menu : {
           "menu \"File\": \"Print ...\" \"Save ...\" \"Exit   Ctrl+C\"",
           "menu \"Edit\": \"Select text\" \"Select graphics\" \"Select all\" \"Copy\" \"Paste\"",
           "menu \"View\": \"Size To Fit\" \"Full Screen  Alt+Enter\"",
           "menu \"Window\": \"Cascade\" \"Tile\"", "menu \"Help\": \"About\" \"Instructions\""})
    EXPECT_TRUE(run.has(menu)) << menu;
  EXPECT_TRUE(run.has("|  Press CR to terminate the program")) << run.trace;
  // Unit 6 is the command window, so the closing prompt waits for its key there.
  EXPECT_TRUE(run.has("wait key 6"));
  EXPECT_EQ(run.trace.find("abort"), std::string::npos);
  EXPECT_TRUE(run.has("exit 0"));
}

TEST(HelpActions, AboutBoxFromTheHelpFile) {
  // In the first row "Pelmo demo   " loses its trailing blanks and gets LF CR, the empty line adds
  // a second LF CR, and "  version 1" keeps its leading blanks. One blank goes before the whole
  // text and one after it. The trace shows the control characters as backslash escapes.
  struct Case {
    std::string help_text;  // empty: no help file
    // The word "missing" stands for the box that reports a missing help file; its full line is
    // built in the loop.
    std::string box_line;
    const char* why;
  } cases[] = {
      {"%%%ABOUT\nPelmo demo   \n\n  version 1\n%%%INSTRUCTIONS\nx\n%%%END\n",
       "box \"ABOUT\" \" Pelmo demo\\n\\r\\n\\r  version 1 \" [ok]",
       "lines without trailing blanks, LF CR after each, cut after the last visible character"},
      {"%%%ABOUT\n%%%not a header here\nsecond\n%%%END\n",
       "box \"ABOUT\" \" %%%not a header here\\n\\rsecond \" [ok]",
       "the first line after the header is always collected"},
      {"%%%INSTRUCTIONS\nx\n%%%ABOUT\nlast section\n",
       "missing", "ABOUT as the last section without a closing line"},
      {"", "missing", "no help file"},
  };
  for (const Case& c : cases) {
    // A new directory for each row, so the help file of an earlier row cannot be found by the row
    // that has none.
    SuiteDirectory suite;
    if (!c.help_text.empty()) suite.write("Doc/Qwdemo/qwdemo.txt", c.help_text);
    // The program asks nothing itself, so the Enter at the end of the script is left for the
    // closing prompt of endpro, after the box has been answered.
    const auto run = run_session("menu \"Help\" \"About\"\nbox -> ok\nkey Enter\n", [] {
      set_help_file("qwdemo");
      stapro();
      endpro();
    });
    EXPECT_EQ(run.status, 0) << c.why;
    // The caption is the program's name; the test program's has no extension, so it is the
    // whole argument 0.
    std::string box_line = c.box_line;
    // The caption depends on how the test program was started, so this line cannot stand in the
    // table. An ABOUT section that is never closed gives the same box as a file that does not
    // exist.
    if (box_line == "missing") {
      box_line = "box \"";
      box_line += trimmed_text(getargstr(0));
      box_line += "\" \"Cannot find help file\" [ok]";
    }
    EXPECT_TRUE(run.has(box_line)) << c.why << "\n" << run.trace;
  }
}

// The caption is what lies between the last separator and the extension, but only where the
// argument has both. Backslash and slash both count as separators, and the extension may be of any
// kind, as ".x" shows.
TEST(HelpActions, ProgramCaptionOfArgumentZero) {
  struct Case {
    std::string argument, caption;
  } cases[] = {
      {"C:\\Pelmo\\bin\\atomscat.exe", "atomscat"},
      {"/usr/local/bin/pdis.x", "pdis"},
      {"/usr/local/bin/pdis", "/usr/local/bin/pdis"},  // no extension: the whole argument
      {"pdis.exe", "pdis.exe"},                        // no directory: the whole argument
  };
  for (const Case& c : cases) EXPECT_EQ(program_caption(c.argument), c.caption) << c.argument;
}

TEST(HelpActions, AboutTextIsCutAt1200Characters) {
  SuiteDirectory suite;
  std::string text = "%%%ABOUT\n";
  // 40 lines of 60 letters are 2400 characters even without line ends, well past the limit, so the
  // cut must happen.
  for (int i = 0; i < 40; ++i) text += std::string(60, 'a' + i % 26) + "\n";
  suite.write("about.txt", text + "%%%END\n");
  const auto about = about_text((suite.path() / "about.txt").string());
  // Stops the test here when no text was found, because the lines below dereference the optional.
  ASSERT_TRUE(about);
  // The limit counts the text without its closing blank, so the whole result is one character
  // longer than the constant.
  EXPECT_EQ(about->size(), longest_about_text + 1);  // the text, then the closing blank
  EXPECT_EQ(about->back(), ' ');
}

TEST(HelpActions, InstructionsPauseEvery45Lines) {
  SuiteDirectory suite;
  std::string text = "%%%ABOUT\nx\n%%%INSTRUCTIONS\n";
  for (int i = 1; i <= 90; ++i) text += "line " + std::to_string(i) + "\n";
  suite.write("Doc/Qwdemo/qwdemo.txt", text + "%%%END\n");
  // Two pauses, then the closing prompt, whose wait skips the extended-key prefix 224.
  const auto run = run_session(
      "menu \"Help\" \"Instructions\"\nkey Enter\nkey Enter\nkey 224\nkey Enter\nkey Enter\n", [] {
        set_help_file("qwdemo");
        stapro();
        endpro();
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  // The first two Enter keys end the pauses, 224 is read and passed over, and the third Enter ends
  // the closing prompt of the help window. The script's last Enter is for unit 6.
  EXPECT_EQ(run.lines("wait key 17").size(), 4u) << run.trace;  // 2 pauses, 224, the real key
  EXPECT_EQ(run.lines("scroll 17").size(), 45u);  // after the first pause, one per line
  EXPECT_TRUE(run.has("close 17"));
  const auto opened = run.lines("open-text 17 \"Help Window\"");
  // Must stop the test if the window was not opened exactly once, since the next check takes the
  // first element.
  ASSERT_EQ(opened.size(), 1u);
  // Frame 972 by 729: the library gives a window of that size 121 columns and 45 rows.
  EXPECT_EQ(opened[0], "open-text 17 \"Help Window\" at 0,0 size 52x41");
  EXPECT_TRUE(run.has("wait key 6"));
}

// A leading "c:\pelmo" in either case, with either separator, is replaced by the suite directory,
// and later backslashes become slashes. The name must end at a separator: "c:\Pelmonster\x" only
// has its backslashes turned. A path without the prefix stays as it is.
TEST(HelpActions, HelpFileNamesAreMappedToTheSuiteDirectory) {
  SuiteDirectory suite;
  const std::string dir = suite.path().string() + "/";
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"c:\\Pelmo\\atomscat.txt", dir + "atomscat.txt"},
      {"C:\\PELMO\\Doc\\Atomscat\\atomscat.txt", dir + "Doc/Atomscat/atomscat.txt"},
      {"c:/pelmo/x.ini", dir + "x.ini"},
      {"c:\\Pelmonster\\x", "c:/Pelmonster/x"},
      {"/data/run1/curve.dat", "/data/run1/curve.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(mapped_path(c.path), c.expected) << c.path;
  // PELMO unset: the folder of the running program (where the build and the install put the
  // suite's files beside its programs).
  unsetenv("PELMO");
  // On Linux this link leads to the running program's own file, which gives the expected folder
  // independently of the functions under test.
  const fs::path own = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(suite_directory(), own.string() + "/");
  EXPECT_EQ(mapped_path(help_file_path("atomscat", "")), own.string() + "/atomscat.txt");
  EXPECT_EQ(suite_file("Doc/Modelbench/modelbench.txt"),
            own.string() + "/Doc/Modelbench/modelbench.txt");
  // The last separator divides the path: the file name goes behind the message and the folder to
  // the end, without a closing slash.
  EXPECT_EQ(missing_file_text("Cannot find help file", "/opt/pelmo/bin/curvedesk.txt"),
            "Cannot find help file: curvedesk.txt in /opt/pelmo/bin");
}

// What `work` returns, computed by a child process that cannot write into `suite`: run as
// the unprivileged user "nobody" when the test runs as root (for whom every folder is
// writable), else with the folder made read-only for the test's own user.
std::string as_user_who_cannot_write(const fs::path& suite, const std::function<std::string()>& work) {
  const bool root = geteuid() == 0;
  // Without the write permission no new file can be made in the folder. Read and execute stay, so
  // files already there can still be reached and, if their own permissions allow, written.
  if (!root) fs::permissions(suite, fs::perms::owner_read | fs::perms::owner_exec);
  // "nobody" must pass through the folders above the suite (the test's own folder is
  // private); they are closed again afterwards.
  std::vector<fs::path> opened;
  // Climbs from the suite's parent up to the root directory, which is not itself touched. For an
  // ordinary user the condition fails at once, as the child then runs as the same user.
  for (fs::path up = suite.parent_path(); root && up != up.root_path(); up = up.parent_path()) {
    // A folder that others can already pass is left out of the list, so the permission is later
    // taken away only where it was added here.
    if ((fs::status(up).permissions() & fs::perms::others_exec) != fs::perms::none) continue;
    fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
    opened.push_back(up);
  }
  // After the fork the child has its own copy of the memory, so its result has to come back
  // through a pipe.
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t nobody = 65534;
    // The group must change first, because a process that has given up root may no longer change
    // it. Exit code 2 marks a failure of either step.
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
    // The work runs in the child, so variables it sets or unsets, such as HOME, do not change in
    // the test program.
    const std::string text = work();
    const bool written = write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Ends the child without exit handlers or flushing copied streams, so it does not go on as a
    // second test program. Code 3 marks a result that was not written in full.
    _exit(written ? 0 : 3);
  }
  // The parent must close its writing end, or the loop below would never see the end of the data
  // and would wait for ever.
  close(channel[1]);
  std::string text;
  char block[512];
  // One read may return only part of the text, so the pieces are joined until read gives 0 at the
  // end or -1 on an error.
  for (ssize_t n; (n = read(channel[0], block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  // Waits only after the pipe has been read to its end, because a child blocked on a full pipe
  // would never finish.
  waitpid(child, &status, 0);
  // Writing is allowed again only once the child has ended; the suite object needs it to remove
  // the folder.
  if (!root) fs::permissions(suite, fs::perms::owner_all);
  for (const fs::path& up : opened) fs::permissions(up, fs::perms::others_exec, fs::perm_options::remove);
  // The number shown is the raw wait status, not the exit code: on Linux an exit with 2 appears as
  // 512.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + std::to_string(status);
  return text;
}

// Settings, answer and command files of the suite directory: kept there when this user may
// write them, else in the user's own folder, so that an install owned by another user works.
TEST(WorkingFiles, GoToTheUsersFolderWhereTheSuiteIsNotWritable) {
  SuiteDirectory suite;
  const std::string dir = suite.path().string() + "/";
  EXPECT_EQ(mapped_work_path("c:\\pelmo\\vofr.cmd"), dir + "vofr.cmd");
  EXPECT_EQ(mapped_work_path("/data/run1/x.ini"), "/data/run1/x.ini");

  // The home folder lies beside the suite, not in it, because the suite is closed for writing
  // during the child's work.
  const fs::path home = suite.path().string() + "-home";
  fs::create_directories(home / "xdg");
  // When the test runs as root, the child is another user and must be able to make folders here.
  fs::permissions(home, fs::perms::all);
  fs::permissions(home / "xdg", fs::perms::all);
  suite.write("kept.ini", "/data/\n");
  // This file can be written although its folder cannot, so its path must stay in the suite while
  // new files go elsewhere.
  fs::permissions(suite.path() / "kept.ini", fs::perms::all);
  // Each call adds one line, and the expected text below lists them in the same order. The
  // variables change between calls, so the order matters.
  const std::string seen = as_user_who_cannot_write(suite.path(), [&] {
    std::string lines;
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    lines += mapped_work_path("c:\\pelmo\\vofr.cmd") + "\n";
    // The call above must have made the folder itself; nothing in this test creates it.
    lines += fs::is_directory(home / ".local/share/pelmo") ? "made\n" : "not made\n";
    // From here XDG_DATA_HOME takes precedence over HOME, which is still set.
    setenv("XDG_DATA_HOME", (home / "xdg").c_str(), 1);
    lines += mapped_work_path("C:\\PELMO\\curvedesk.ini") + "\n";
    lines += mapped_work_path("c:\\pelmo\\kept.ini") + "\n";
    lines += mapped_work_path("/data/run1/x.ini") + "\n";
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable there is no user folder to fall back on, and the path in the suite is
    // returned although it cannot be written.
    lines += mapped_work_path("c:\\pelmo\\vofr.cmd") + "\n";
    return lines;
  });
  fs::remove_all(home);
  EXPECT_EQ(seen, (home / ".local/share/pelmo/vofr.cmd").string() + "\nmade\n" +
                      (home / "xdg/pelmo/curvedesk.ini").string() + "\n" + dir + "kept.ini\n" +
                      "/data/run1/x.ini\n" + dir + "vofr.cmd\n");
}

// One asknamqw call in a session; the script answers the dialog.
struct DialogRun {
  testing::SessionRun session;
  // Both names are stored without trailing blanks, so a name that came back blank is an empty text
  // here.
  std::string directory;
  std::string file_name;
  // The process's current directory right after the call, which shows whether the dialog moved the
  // program.
  fs::path current;
};

DialogRun ask_file(const std::string& dialog_step, std::string_view prompt,
                   std::size_t directory_length = 256) {
  DialogRun result;
  result.session = run_session(dialog_step + "\n", [&] {
    stapro();
    // The caller's texts have a fixed length and start blank. Their length is the room for the
    // answer, so a small directory_length makes a long path fail to fit.
    std::string directory(directory_length, ' '), name(64, ' ');
    // The second entry has ";" where the first has "," between description and pattern. The dialog
    // must still get two pairs.
    asknamqw(1, "qwdemo", prompt, "DATA files(*.dat),*.dat;All files (*.*);*.*", "OLD",
             directory, name);
    result.directory = std::string(trimmed_text(directory));
    result.file_name = std::string(trimmed_text(name));
    result.current = fs::current_path();
  });
  return result;
}

TEST(FileDialog, WorkDirectoryMemory) {
  SuiteDirectory suite;
  fs::create_directories(suite.path() / "data/run1");
  std::ofstream(suite.path() / "data/run1/curve.dat") << "1 2\n";
  // The closing slash belongs to the expected values: the directory handed back and the line in
  // the file both end with it.
  const std::string run1 = (suite.path() / "data/run1").string() + "/";

  // First run: no work-directory file; the warning, the dialog in the current directory.
  auto first = ask_file("file -> " + run1 + "curve.dat", "Choose the curve");
  EXPECT_EQ(first.session.status, 0);
  EXPECT_TRUE(first.session.has("|  ASKNAMQW --W- Cannot change to last work directory"));
  EXPECT_TRUE(first.session.has("|  Choose the curve"));
  EXPECT_TRUE(first.session.has(
      "file-dialog filters \"DATA files(*.dat)\" \"*.dat\" \"All files (*.*)\" \"*.*\" "
      "directory \"" + suite.path().string() + "\" selection \"\" extension \"txt\" must-exist title \"Choose the curve\""))
      << first.session.trace;
  EXPECT_EQ(first.directory, run1);
  EXPECT_EQ(first.file_name, "curve.dat");
  // Choosing a file moves the whole process, not just the session, into the file's directory.
  EXPECT_EQ(first.current, suite.path() / "data/run1");
  EXPECT_TRUE(first.session.has("|  Working directory: " + run1));
  EXPECT_TRUE(first.session.has("|  File to be opened: curve.dat"));
  EXPECT_EQ(suite.read("qwdemo.ini"), run1 + "\n");

  // The next run starts in the remembered directory; cancelling leaves the file as it was.
  fs::current_path(suite.path());
  auto cancelled = ask_file("file -> cancel", "Choose the curve");
  EXPECT_FALSE(cancelled.session.has("|  ASKNAMQW --W- Cannot change to last work directory"));
  EXPECT_TRUE(cancelled.session.lines("file-dialog")[0].find(
                  "directory \"" + suite.path().string() + "/data/run1\"") != std::string::npos)
      << cancelled.session.trace;
  EXPECT_EQ(cancelled.file_name, "");
  EXPECT_EQ(suite.read("qwdemo.ini"), run1 + "\n");

  // A file written on Windows (a closing "\") is read as well.
  suite.write("qwdemo.ini", run1.substr(0, run1.size() - 1) + "\\\n");
  auto windows_line = ask_file("file -> cancel", "Choose the curve");
  EXPECT_FALSE(windows_line.session.has("|  ASKNAMQW --W- Cannot change to last work directory"));
  EXPECT_EQ(windows_line.current, suite.path() / "data/run1");
}

TEST(FileDialog, WarningsAndRefusals) {
  struct Case {
    std::string ini;  // empty: no file
    std::string step;
    std::string prompt;
    // 8 characters are too few for any path of this suite, whose folder name alone begins with the
    // 15 characters "pelmo-qw-suite-".
    std::size_t directory_length;
    std::vector<std::string> expected_lines;
    std::vector<std::string> absent_lines;
    std::string file_name;
    const char* why;
  };
  SuiteDirectory suite;
  fs::create_directories(suite.path() / "d");
  std::ofstream(suite.path() / "d/a.dat") << "1 2\n";
  const std::string d = (suite.path() / "d").string() + "/";
  const Case cases[] = {
      {"/no/such/dir/\n", "file -> cancel", "Pick", 256,
       {"|  ASKNAMQW --W- Cannot change to last work directory"}, {}, "",
       "a remembered directory that is gone: the warning, the dialog in the current directory"},
      {"", "file -> " + d + "a.dat", "", 256, {"|  Working directory: " + d},
       {"|  ASKNAMQW --W- Cannot change to last work directory"}, "a.dat",
       "a blank prompt writes no prompt and no first warning"},
      {"", "file -> /no/such/place/a.dat", "", 256,
       {"|  ASKNAMQW --W- Cannot change to selected directory",
        "|  ASKNAMQW --W- Cannot save current work directory"}, {}, "",
       "a chosen directory that cannot be entered: blank names and two warnings"},
      {"", "file -> " + d + "a.dat readonly", "Pick", 256, {"|  Readonly was requested"}, {},
       "a.dat", "the read-only box"},
      {"", "file -> " + d + "a.dat", "Pick", 8,
       {"|  ASKNAMQW --W- Selected path too long for the program"}, {"|  Working directory: " + d},
       "", "a directory longer than the caller's text is never cut"},
  };
  for (const Case& c : cases) {
    // An earlier row may have moved the process and left a file, so each row starts in the suite
    // without one. Removing a file that is not there is no error.
    fs::current_path(suite.path());
    fs::remove(suite.path() / "qwdemo.ini");
    if (!c.ini.empty()) suite.write("qwdemo.ini", c.ini);
    const auto run = ask_file(c.step, c.prompt, c.directory_length);
    EXPECT_EQ(run.session.status, 0) << c.why;
    for (const auto& line : c.expected_lines)
      EXPECT_TRUE(run.session.has(line)) << c.why << ": " << line << "\n" << run.session.trace;
    for (const auto& line : c.absent_lines)
      EXPECT_FALSE(run.session.has(line)) << c.why << ": " << line;
    EXPECT_EQ(run.file_name, c.file_name) << c.why;
    // When no file existed and no name came back, as with the directory that cannot be entered or
    // the one that is too long, none may have been written.
    if (c.ini.empty() && c.file_name.empty()) {
      EXPECT_FALSE(fs::exists(suite.path() / "qwdemo.ini")) << c.why;
    }
  }
}

// The edge cases of the work-directory memory, each a session of one or two dialogs: a first
// run, a remembered directory that is gone, PELMO unset with no suite directory, a long PELMO
// used whole, a cancel after a choice (the name field shows the earlier choice), the one-shot
// start directory (once, then the remembered one again; a remembered directory that is gone
// then gives its parent), the desk's rule creating its directory, three filter entries.
TEST(FileDialog, WorkDirectoryEdgeCases) {
  SuiteDirectory suite;
  const fs::path base = suite.path();
  fs::create_directories(base / "d");
  fs::create_directories(base / "e");
  std::ofstream(base / "d/a.dat") << "1 2\n";
  std::ofstream(base / "e/b.dat") << "1 2\n";
  const std::string d = (base / "d").string() + "/", e = (base / "e").string() + "/";
  struct Call {
    std::string step, prompt;
    bool one_shot = false;  // the one-shot directory e/ with flag -1 before the call
    WorkDirectoryRule rule = WorkDirectoryRule::program;
  };
  struct Case {
    const char* why;
    std::string ini;  // "": no work-directory file
    // Runs before the session to change PELMO; a null function means the row keeps the usual
    // suite.
    std::function<void()> environment;
    // Several calls share one session, so what one dialog leaves behind is seen by the next: after
    // a choice, a cancelled dialog must still show "a.dat" as its selection.
    std::vector<Call> calls;
    // An expected text may be a whole trace line or a piece of a file-dialog line; an absent text
    // is compared as a whole line only.
    std::vector<std::string> expected, absent;  // trace lines
    std::string ini_after;  // "": no file afterwards
    std::string ini_path;   // where the work-directory file lies
  };
  const std::string ini = (base / "qwdemo.ini").string();
  const std::string home = (base / "home").string();
  const std::string long_suite = (base / "a-suite-directory-longer-than-twenty").string();
  // A suite directory that does not exist (yet).
  const std::string missing_suite = home + "/suite";
  const std::string desk_ini = missing_suite + "/qwdemo.ini";
  const Case cases[] = {
      {"first run, blank prompt: no warning, the dialog in the current directory, then the file",
       "", nullptr, {{"file -> " + d + "a.dat", ""}},
       {"directory \"" + base.string() + "\"", "|  Working directory: " + d,
        "|  File to be opened: a.dat"},
       {"|  ASKNAMQW --W- Cannot change to last work directory"}, d + "\n", ini},
      {"remembered directory gone: the warning, the dialog in the current directory",
       base.string() + "/gone/\n", nullptr, {{"file -> cancel", "Pick"}},
       {"|  ASKNAMQW --W- Cannot change to last work directory",
        "directory \"" + base.string() + "\""},
       {}, base.string() + "/gone/\n", ini},
      {"no suite directory: the choice stands and the save warning shows", "",
       [&] { setenv("PELMO", missing_suite.c_str(), 1); },
       {{"file -> " + d + "a.dat", ""}},
       {"|  ASKNAMQW --W- Cannot save current work directory"}, {"|  File to be opened: a.dat"},
       "", desk_ini},
      {"a PELMO longer than 20 characters is used whole", "",
       [&] {
         fs::create_directories(long_suite);
         setenv("PELMO", long_suite.c_str(), 1);
       },
       {{"file -> " + d + "a.dat", ""}}, {"|  File to be opened: a.dat"}, {}, d + "\n",
       long_suite + "/qwdemo.ini"},
      {"a cancel after a choice: the file keeps it, the name field shows it again", "", nullptr,
       {{"file -> " + d + "a.dat", ""}, {"file -> cancel", ""}, {"file -> cancel", ""}},
       {"directory \"" + base.string() + "/d\" selection \"" + d + "a.dat\" extension"}, {},
       d + "\n", ini},
      {"one-shot directory: once there, then the remembered one", d + "\n", nullptr,
       {{"file -> cancel", "", true}, {"file -> cancel", ""}},
       {"directory \"" + base.string() + "/e\"", "directory \"" + base.string() + "/d\""}, {},
       d + "\n", ini},
      {"one-shot directory entered, the remembered one gone: its parent is the argument",
       base.string() + "/gone/\n", nullptr, {{"file -> cancel", "Pick", true}},
       {"directory \"" + base.string() + "/e\""},
       {"|  ASKNAMQW --W- Cannot change to last work directory"}, base.string() + "/gone/\n",
       ini},
      // (On this system "C:\\PELMO\\" is the suite directory of mapped_path.)
      {"the desk's rule creates its directory", "",
       [&] { setenv("PELMO", missing_suite.c_str(), 1); },
       {{"file -> " + e + "b.dat", "", false, WorkDirectoryRule::desk}},
       {"|  File to be opened: b.dat"}, {"|  ASKNAMQW --W- Cannot save current work directory"},
       e + "\n", desk_ini},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::current_path(base);
    // Makes the missing suite directory missing again, whatever an earlier row created under it.
    fs::remove_all(base / "home");
    fs::remove(ini);
    // An earlier row may have pointed PELMO elsewhere. This must come before the row's own
    // environment function, which may change it again.
    setenv("PELMO", base.c_str(), 1);
    const char* saved_home = std::getenv("HOME");
    const std::string home_before = saved_home ? saved_home : "";
    if (!c.ini.empty()) suite.write("qwdemo.ini", c.ini);
    if (c.environment) c.environment();
    std::string script;
    for (const Call& call : c.calls) script += call.step + "\n";
    std::vector<std::string> arguments;
    const auto session = run_session(script, [&] {
      stapro();
      for (const Call& call : c.calls) {
        if (call.one_shot) {
          // The request is set right before the call it is meant for. The flag must be back at 0
          // after the session, which the last check of the loop confirms.
          asknamqw_start_directory().text = (base / "e").string();
          asknamqw_start_directory().flag = -1;
        }
        std::string directory(256, ' '), name(64, ' ');
        asknamqw(1, "qwdemo", call.prompt, "DATA files(*.dat),*.dat;", "OLD", directory, name,
                 call.rule);
        arguments.push_back(std::string(trimmed_text(directory)));
        // Undoes any move made by the dialog, so the next one can show another directory only
        // because it was remembered or asked for.
        fs::current_path(base);
      }
    });
    setenv("HOME", home_before.c_str(), 1);
    EXPECT_EQ(session.status, 0);
    for (const auto& line : c.expected) {
      bool found = session.has(line);
      for (const auto& traced : session.lines("file-dialog")) {
        found = found || traced.find(line) != std::string::npos;
      }
      EXPECT_TRUE(found) << line << "\n" << session.trace;
    }
    for (const auto& line : c.absent) EXPECT_FALSE(session.has(line)) << line;
    if (c.ini_after.empty()) {
      EXPECT_FALSE(fs::exists(c.ini_path)) << c.ini_path;
    } else {
      // The helper puts the suite path in front of its argument, so the full path is first made
      // relative, for example "home/suite/qwdemo.ini".
      EXPECT_EQ(suite.read(fs::relative(c.ini_path, base).string()), c.ini_after);
    }
    // The row is recognised by the beginning of its description. Rewording that text would drop
    // the check without any failure.
    if (std::string(c.why).rfind("one-shot directory entered", 0) == 0) {
      EXPECT_EQ(arguments[0], base.string());  // the parent of the gone directory
    }
    EXPECT_EQ(asknamqw_start_directory().flag, 0);
  }
  setenv("PELMO", base.c_str(), 1);
  // Three filter entries in their order.
  EXPECT_EQ(dialog_filters("DAT files (*.dat),*.dat;TXT files (*.txt),*.txt;ALL files (*.*),*.*"),
            (std::vector<std::string>{"DAT files (*.dat)", "*.dat", "TXT files (*.txt)", "*.txt",
                                      "ALL files (*.*)", "*.*"}));
}

TEST(FileDialog, FilterListAndPathSplit) {
  // The result is a flat list of description and pattern in turn, and a closing ";" adds no empty
  // entry.
  EXPECT_EQ(dialog_filters("DATA files(*.dat),*.dat;"),
            (std::vector<std::string>{"DATA files(*.dat)", "*.dat"}));
  // The ";" inside the parentheses stays in the description, while the one after the comma
  // separates two patterns, so this entry gives three texts.
  EXPECT_EQ(dialog_filters("Curves (*.dat;*.fit),*.dat;*.fit"),
            (std::vector<std::string>{"Curves (*.dat;*.fit)", "*.dat", "*.fit"}));
  // The separator stays with the directory half, and either kind is found, so joining the halves
  // gives the path back unchanged.
  EXPECT_EQ(split_chosen_path("C:\\data\\run1\\curve.dat"),
            (std::pair<std::string, std::string>{"C:\\data\\run1\\", "curve.dat"}));
  EXPECT_EQ(split_chosen_path("/data/run1/curve.dat"),
            (std::pair<std::string, std::string>{"/data/run1/", "curve.dat"}));
}

// The model bench's style: joined display texts, default extension "pdb" and the read-only
// line without its leading blank.
TEST(FileDialog, ProgramStyleOfTheDialog) {
  // With the second argument true, the blank before the parenthesis is dropped: "PDB files
  // (*.pdb)" becomes "PDB files(*.pdb)". The patterns do not change.
  EXPECT_EQ(dialog_filters("PDB files (*.pdb),*.pdb;All files (*.*),*.*;", true),
            (std::vector<std::string>{"PDB files(*.pdb)", "*.pdb", "All files(*.*)", "*.*"}));
  const fs::path base = fs::current_path() / "dialog_style";
  fs::create_directories(base / "data");
  std::ofstream(base / "data" / "a.pdb") << "ATOM\n";
  const char* old = std::getenv("PELMO");
  const std::string pelmo_before = old ? old : "";
  setenv("PELMO", base.c_str(), 1);
  // Kept because choosing the file moves the process into the data folder.
  const fs::path here = fs::current_path();
  std::string name(256, ' ');
  const auto session = run_session("file -> " + (base / "data" / "a.pdb").string() + " readonly\n", [&] {
    std::string directory(256, ' ');
    FileDialogStyle style;
    style.default_extension = "pdb";
    style.joined_descriptions = true;
    style.indented_read_only_line = false;
    asknamqw(2, "modelbench", " ", "PDB files (*.pdb),*.pdb;", "UNKNOWN", directory, name,
             WorkDirectoryRule::program, style);
  });
  // Must come before the folder is removed at the end, and later tests rely on the directory they
  // were started in.
  fs::current_path(here);
  if (old) setenv("PELMO", pelmo_before.c_str(), 1); else unsetenv("PELMO");
  EXPECT_EQ(session.status, 0) << session.trace;
  EXPECT_EQ(std::string(trimmed_text(name)), "a.pdb");
  // The beginning of the line includes the joined description, so a dialog with the blank still in
  // it would not be counted.
  const auto dialogs = session.lines("file-dialog filters \"PDB files(*.pdb)\" \"*.pdb\" ");
  ASSERT_EQ(dialogs.size(), 1u) << session.trace;
  EXPECT_NE(dialogs[0].find(" extension \"pdb\""), std::string::npos) << dialogs[0];
  // The trace writes a text line after "| ": no blank of its own.
  EXPECT_NE(session.trace.find("\n| Readonly was requested\n"), std::string::npos) << session.trace;
  fs::remove_all(base);
}

TEST(FileDialog, ConsoleFormBlanksBothNames) {
  // The console form is used only while no window session is active, so this must hold before the
  // call.
  ASSERT_EQ(window_services(), nullptr);
  std::string directory = "x/", name = "y.dat";
  asknamqw(1, "qwdemo", "Pick", "*.dat", "OLD", directory, name);
  // The names are overwritten with blanks but keep their lengths: 2 for "x/" and 5 for "y.dat".
  EXPECT_EQ(directory, "  ");
  EXPECT_EQ(name, "     ");
}

}  // namespace
}  // namespace pelmo
