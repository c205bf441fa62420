// The Guinier panel run from scripts on the offscreen platform: a curve from the open dialog
// and from the command line, a missing file, too few points, a copy of the program without
// its seriescoef library and with a library that lacks the entry, the About box, and a
// screenshot of the Guinier page on an X server.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "subprocess.hpp"
#include "window_output_files.hpp"  // for expect_screen_picture

namespace pelmo::guinfitpanel {
namespace {

namespace fs = std::filesystem;

class PanelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pelmo-panel-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/conalbumin_sans.dat", dir_ / "conalbumin_sans.dat");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    setenv("PELMO_WINDOW_TRACE", (dir_ / "trace.txt").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"QT_QPA_PLATFORM", "PELMO_WINDOW_TRACE", "PELMO_WINDOW_SCRIPT"})
      unsetenv(name);
    fs::remove_all(dir_);
  }
  testing::ProcessRun run(const std::string& script, const std::vector<std::string>& arguments,
                          const std::string& program = std::string(PELMO_PROGRAM_DIR) + "/guinfitpanel") {
    std::ofstream(dir_ / "script.txt") << script;
    setenv("PELMO_WINDOW_SCRIPT", (dir_ / "script.txt").c_str(), 1);
    return testing::run_process(program, arguments);
  }
  std::string trace() const {
    std::ifstream in(dir_ / "trace.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool has(const std::string& line) const {
    std::istringstream in(trace());
    for (std::string l; std::getline(in, l);)
      if (l == line) return true;
    return false;
  }
  std::string line_starting(const std::string& prefix) const {
    std::istringstream in(trace());
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) return l;
    return {};
  }
  // A copy of the program in its own directory, with a library file of our choice beside it.
  std::string program_copy(const std::string& library) {
    fs::create_directories(dir_ / "copy");
    const fs::path copy = dir_ / "copy/guinfitpanel";
    fs::copy_file(fs::path(PELMO_PROGRAM_DIR) / "guinfitpanel", copy);
    if (!library.empty()) fs::copy_file(library, dir_ / "copy/libseriescoef.so");
    return copy.string();
  }
  fs::path dir_;
};

TEST_F(PanelRun, CurveFromTheDialogAndFromTheCommandLine) {
  const std::string curve = (dir_ / "conalbumin_sans.dat").string();
  auto result = run("click \"FileOpen1\"\nfile -> " + curve + "\nclose \"TForm1\"\n", {});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(line_starting("file-dialog filters"),
            "file-dialog filters \"DATa files (*.dat)\" \"*.dat\" \"INTensity files (*.int)\" "
            "\"*.int\" \"All files (*.*)\" \"*.*\" directory \"\" selection \"\" extension \"dat\" "
            "must-exist");
  const std::string from_dialog = line_starting("widget Label3 ");
  EXPECT_EQ(from_dialog.rfind("widget Label3 \"", 0), 0u);
  EXPECT_NE(from_dialog.find(" \u00B1"), std::string::npos) << trace();
  EXPECT_TRUE(has("| LOG> conalbumin_sans.dat loaded"));
  EXPECT_TRUE(has("form TForm1 \"Radius of Gyration - conalbumin_sans.dat\""));
  EXPECT_TRUE(has("widget PageControl1 page \"Guinier\""));
  EXPECT_TRUE(has("widget StatusBar1 \"" + curve + "\""));

  result = run("close \"TForm1\"\n", {curve});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(line_starting("widget Label3 "), from_dialog);
  EXPECT_FALSE(line_starting("| LOG> Points ").empty());
  EXPECT_FALSE(line_starting("chart Chart1 \"Best linear fit\" 2 ").empty());
}

TEST_F(PanelRun, MissingFileAndTooFewPoints) {
  const std::string missing = (dir_ / "nothing.dat").string();
  auto result = run("expect-box \"Guinfit\" \"File could not be loaded\"\nbox -> ok\nclose \"TForm1\"\n",
                    {missing});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(has("| LOG> File  '" + missing + "'  could not be loaded")) << trace();

  std::ofstream(dir_ / "short.dat") << "title\n0.01 5\n0.02 4\n0.03 3\n";
  result = run("close \"TForm1\"\n", {(dir_ / "short.dat").string()});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(has("widget Label3 \"[No proper data recognized]\"")) << trace();
  EXPECT_TRUE(has("| LOG> short.dat could not be properly loaded"));
  EXPECT_TRUE(has("widget Button1 disabled hidden"));
}

TEST_F(PanelRun, SeriesCoefLibraryMissingOrWithoutItsEntry) {
  const std::string curve = (dir_ / "conalbumin_sans.dat").string();
  // The conalbumin curve has an upturn at its start, so the beamstop test asks for the
  // inflection.
  auto result = run("expect-box \"Error\" \"ERROR: unable to load seriescoef.dll\"\nbox -> ok\n"
                    "close \"TForm1\"\n",
                    {curve}, program_copy(""));
  EXPECT_EQ(result.exit_status, 0) << result.errors << trace();
  // No beamstop cut without the inflection.
  EXPECT_EQ(trace().find("points cut because of beamstop"), std::string::npos);

  fs::remove_all(dir_ / "copy");
  Dl_info info{};
  double (*cosine)(double) = &::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);  // libm: no SERIESCOEF
  result = run("expect-box \"Error\" \"ERROR: unable to find SERIESCOEF function in seriescoef.dll\"\n"
               "box -> ok\nclose \"TForm1\"\n",
               {curve}, program_copy(info.dli_fname));
  EXPECT_EQ(result.exit_status, 0) << result.errors << trace();
}

TEST_F(PanelRun, AboutBox) {
  const auto result = run("click \"HelpAbout\"\nclick \"OKButton\"\nclose \"TForm1\"\n", {});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(has("open-form TAboutBox \"About Guinfit\""));
  EXPECT_TRUE(has("form TAboutBox \"About Guinfit\""));
}

TEST_F(PanelRun, GuinierPageOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // Each X test starts its search for a free display at its own number, so that two of
  // them started at once by a parallel test run do not take the same one.
  const fs::path shot = dir_ / "guinfitpanel_guinier.png";
  std::ofstream(dir_ / "script.txt") << "snapshot screen " << shot.string() << "\nclose \"TForm1\"\n";
  setenv("PELMO_WINDOW_SCRIPT", (dir_ / "script.txt").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const auto result = testing::run_process(
      "/usr/bin/xvfb-run", {"-a", "-n", "160", "-s", "-screen 0 1280x1024x24",
                            std::string(PELMO_PROGRAM_DIR) + "/guinfitpanel",
                            (dir_ / "conalbumin_sans.dat").string()});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  testing::expect_screen_picture(shot.string(), 8);
}

}  // namespace
}  // namespace pelmo::guinfitpanel
