// The real curvedesk's tool dialogs from its menus, offscreen, beside fakes that record what
// they receive (argument words, working directory, the answer files there while they run) and
// the real console bodyfit and bodymix in place of their window builds; the detector response fitted and
// saved from frames written by kalwrite; the real pdisqw and factorview started by the desk;
// and screenshots of two dialogs on an X server.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sasdata/legacy_frames.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"
#include "window_build_runs.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

class ToolDialogRun : public pelmo::testing::WindowBuildRun {
 protected:
  fs::path desk, data, raw, suite;
  void SetUp() override {
    WindowBuildRun::SetUp();
    environment_->unset("PELMO_WINDOW_CONSOLE");
    suite = dir() / "suite";
    // bodyfit names its Guinier program after the suite directory as it stands.
    environment_->set("PELMO", suite.string() + "/");
    desk = suite;  // the desk starts the programs of its suite directory
    data = dir() / "data";
    raw = dir() / "raw";
    for (const fs::path& folder : {desk, data, raw / "out"}) fs::create_directories(folder);
    fs::copy_file(program_path("curvedesk"), desk / "curvedesk");
    for (const char* name : {"pdisqw", "fracfitqw", "bodymixqw", "framestack", "detreduce_2mask_curvedesk"})
      fs::copy_file(fs::path(PELMO_DRIVER_DIR) / "desk_fake_driver", desk / name);
    fs::copy_file(program_path("bodyfit"), desk / "bodyfitqw");
    fs::copy_file(program_path("guinfit"), suite / "guinfit");
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "conalbumin_sans.dat", data / "conalbumin.dat");
    write_detector_frames();
  }
  std::string record_of(const std::string& program) {
    return pelmo::testing::detail::text_of_file((desk / program).string() + ".record");
  }
  // A Lorentzian over 1024 channels and its errors, as the two frames of d01000.det.
  void write_detector_frames() {
    std::vector<double> counts(1024), errors(1024);
    for (int c = 1; c <= 1024; ++c) {
      const double d = 0.004 * (c - 480);
      counts[static_cast<std::size_t>(c - 1)] = 1000.0 / (d * d + 1.0);
      errors[static_cast<std::size_t>(c - 1)] = std::sqrt(counts[static_cast<std::size_t>(c - 1)]);
    }
    const fs::path start = fs::current_path();
    fs::current_path(data);
    std::string name = "d01000.det";
    kalwrite(3, 1024, counts, errors, errors, "detector test", "flat field", name, 2);
    fs::current_path(start);
  }
  // The desk run on the script from the data folder; its trace (the run checked to end
  // normally).
  std::string run_desk_in_data() {
    fs::current_path(data);
    const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
    fs::current_path(dir());
    const std::string text = trace();
    EXPECT_EQ(run.exit_status, 0) << run.errors << text;
    return text;
  }
  std::string chosen(const fs::path& file) { return "file -> \"" + file.string() + "\"\n"; }
};

TEST_F(ToolDialogRun, EachDialogFromItsMenu) {
  std::ofstream(data / "user.cmd") << "Series title\ncomment\n" << "2" << std::string(22, ' ')
                                   << "!! Input data type\nlost line\n";
  for (const char* name : {"lys_001.mar", "lys_002.mar"}) std::ofstream(raw / name) << "x";
  std::ofstream(raw / "out" / "mar.log") << "reduced 2 images\n";
  environment_->set("PELMO_FAKE_WATCH", "pdis.cfg:" + (suite / "vofr.cmd").string() + ":" +
                                            (suite / "bodymix.cmd").string() + ":" + (suite / "mar2D.cmd").string() +
                                            ":" + (suite / "framestack.bat").string());
  script("menu \"Pdis\"\n"
         "click \"14007\"\n" + chosen(data / "conalbumin.dat") +
         "set \"14003\" \"typed.out\"\n"
         "click \"14009\"\n"  // Reset: the defaults again
         "click \"14007\"\n" + chosen(data / "conalbumin.dat") +
         "set \"14006\" \"95\"\n"
         "spin \"14018\" 5\n"
         "click \"14010\"\n"
         "click \"14011\"\n"
         "menu \"Fracfit\"\n"
         "click \"14108\"\n" + chosen(data / "conalbumin.dat") +
         "set \"14100\" \"ff.dat\"\n"
         "set \"14106\" \"10\"\nset \"14105\" \"2\"\n"
         "click \"14109\"\n"
         "click \"14111\"\n"
         "menu \"Bodymix\"\n"
         "set \"14121\" \"user.cmd\"\n"
         "click \"14118\"\n"
         "click \"14119\"\n"
         "click \"14120\"\n"
         "menu \"Bodyfit\"\n"
         "click \"14136\"\n" + chosen(data / "conalbumin.dat") +
         "spin \"14132\" 1\n"
         "click \"14133\"\n"
         "click \"14135\"\n"
         "menu \"Framestack\"\n"
         "set \"14050\" \"m01000.sax\"\n"
         "click \"14056\"\n"
         "click \"14055\"\n"
         "menu \"Mar2D\"\n"
         "click \"14042\"\n" + chosen(raw / "lys_001.mar") +
         "set \"14033\" \"lys_002.mar\"\n"
         "set \"14142\" \"out\"\n"
         "click \"14046\"\n"
         "key Enter\n"
         "click \"14044\"\n"
         "menu \"File\" \"Exit\"\n");
  const std::string text = run_desk_in_data();
  const std::string cwd = "cwd " + data.string() + "\nstdin /dev/null\nstdin bytes 0\n";
  // pdis: no words, pdis.cfg in its working directory while it ran, gone afterwards.
  const std::string pdis = record_of("pdisqw");
  EXPECT_EQ(pdis.substr(0, pdis.find("stdin bytes 0\n") + 14), "argv " + (desk / "pdisqw").string() + "\n" + cwd);
  EXPECT_NE(pdis.find("present pdis.cfg lines 40\n"), std::string::npos) << pdis;
  EXPECT_FALSE(fs::exists(data / "pdis.cfg"));
  // fracfit: the keyword words with the range of points 10 on in unit 2 (s times 0.1 exactly
  // as a double product), vofr.cmd present.
  const std::string fracfit = record_of("fracfitqw");
  EXPECT_NE(fracfit.find("argv conalbumin.dat\nargv /ff\nargv ff.dat\nargv /un\nargv 2\nargv /smin\nargv 0.0014500000000000001\n"
                         "argv /smax\nargv 0.039950000000000006\nargv /out\nargv fracfit.fit\nargv /pl\n" + cwd),
            std::string::npos)
      << fracfit;
  EXPECT_NE(fracfit.find("present " + (suite / "vofr.cmd").string() + " lines 11\n"), std::string::npos) << fracfit;
  EXPECT_FALSE(fs::exists(suite / "vofr.cmd"));
  // bodymix: the package's and the desk's files; two lines of the user's and the four.
  const std::string bodymix = record_of("bodymixqw");
  EXPECT_NE(bodymix.find("argv /cmd=" + suite.string() + "/quarn.cmd\nargv /ucmd=" + suite.string() +
                         "/bodymix.cmd\n"),
            std::string::npos)
      << bodymix;
  EXPECT_NE(bodymix.find("present " + (suite / "bodymix.cmd").string() + " lines 6\n"), std::string::npos) << bodymix;
  EXPECT_FALSE(fs::exists(suite / "bodymix.cmd"));
  // framestack: no words, its batch file kept.
  EXPECT_NE(record_of("framestack").find("present " + (suite / "framestack.bat").string() + " lines 7\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(suite / "framestack.bat"));
  // The reduction program in the raw-data directory with mar2D.cmd of seven lines and the two
  // names; range numbers 1 to 2.
  const std::string reduction = record_of("detreduce_2mask_curvedesk");
  EXPECT_NE(reduction.find("cwd " + raw.string() + "\n"), std::string::npos) << reduction;
  EXPECT_NE(reduction.find("present " + (suite / "mar2D.cmd").string() + " lines 9\n"), std::string::npos)
      << reduction;
  EXPECT_FALSE(fs::exists(suite / "mar2D.cmd"));
  EXPECT_TRUE(fs::exists(raw / "mar_param.cmd"));
  // The log in the help window, closed by Enter.
  EXPECT_NE(text.find("|  reduced 2 images\n|  Press ENTER to continue"), std::string::npos) << text;
  // The real bodyfit fitted the ellipsoid the body-type spinner chose.
  EXPECT_TRUE(fs::exists(data / "conalbumin-ellips.dat"));
  EXPECT_NE(text.find("start " + (desk / "bodyfitqw").string()), std::string::npos);
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u) << text;
}

// A file a tool reads that cannot be written (a folder stands in its place) is named in a box
// and the tool is not started: it would run on no answers, or on an earlier run's.
TEST_F(ToolDialogRun, AToolFileThatCannotBeWrittenStartsNothing) {
  std::ofstream(data / "user.cmd") << "Series title\ncomment\n" << "2" << std::string(22, ' ')
                                   << "!! Input data type\nlost line\n";
  const fs::path blocked[] = {data / "pdis.cfg", suite / "vofr.cmd", suite / "bodymix.cmd",
                              suite / "framestack.bat"};
  for (const fs::path& folder : blocked) fs::create_directories(folder);
  script("menu \"Pdis\"\n"
         "click \"14007\"\n" + chosen(data / "conalbumin.dat") +
         "set \"14006\" \"95\"\n"
         "click \"14010\"\nbox -> ok\n"
         "click \"14011\"\n"
         "menu \"Fracfit\"\n"
         "click \"14108\"\n" + chosen(data / "conalbumin.dat") +
         "set \"14100\" \"ff.dat\"\n"
         "click \"14109\"\nbox -> ok\n"
         "click \"14111\"\n"
         "menu \"Bodymix\"\n"
         "set \"14121\" \"user.cmd\"\n"
         "click \"14118\"\nbox -> ok\n"
         "click \"14120\"\n"
         "menu \"Framestack\"\n"
         "set \"14050\" \"m01000.sax\"\n"
         "click \"14056\"\nbox -> ok\n"
         "click \"14055\"\n"
         "menu \"File\" \"Exit\"\n");
  const std::string text = run_desk_in_data();
  const std::vector<std::string> boxes = trace_lines(text, "box \"");
  ASSERT_EQ(boxes.size(), 4u) << text;
  const std::string names[] = {"pdis.cfg", (suite / "vofr.cmd").string(), (suite / "bodymix.cmd").string(),
                               (suite / "framestack.bat").string()};
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_NE(boxes[k].find("\"Cannot open file " + names[k] + "\""), std::string::npos) << boxes[k];
  for (const char* program : {"pdisqw", "fracfitqw", "bodymixqw", "framestack"}) {
    EXPECT_FALSE(fs::exists((desk / program).string() + ".record")) << program;
    EXPECT_EQ(text.find("start " + (desk / program).string()), std::string::npos) << program;
  }
  for (const fs::path& folder : blocked) EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

// What a desktop user is told: Apply with a required file box blank names the box and starts
// nothing; Save_data names each file it wrote, and Factorview's answer stands in the desk's
// command window.
TEST_F(ToolDialogRun, MessagesInTheDesksWindows) {
  fs::copy_file(fs::path(PELMO_DRIVER_DIR) / "desk_fake_driver", desk / "factorview");
  script("menu \"Fracfit\"\nclick \"14109\"\nbox -> ok\nclick \"14111\"\n"
         "menu \"Bodymix\"\nclick \"14118\"\nbox -> ok\nclick \"14120\"\n"
         "menu \"Tools\"\nclick \"1009\"\n" + chosen(data / "conalbumin.dat") + "click \"11011\"\n"
         "menu \"Save_data\"\nmenu \"Factorview\"\n"
         "menu \"File\" \"Exit\"\n");
  const std::string text = run_desk_in_data();
  EXPECT_EQ(trace_lines(text, "box \"").size(), 2u) << text;
  EXPECT_EQ(trace_lines(text, "box \"CURVEDESK\" \"The box \\\"FormFactor data\\\" is empty: name a file in "
                              "it and Apply again\" [ok cancel]").size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "box \"CURVEDESK\" \"The box \\\"Command file\\\" is empty: name a file in "
                              "it and Apply again\" [ok cancel]").size(), 1u) << text;
  for (const char* program : {"fracfitqw", "bodymixqw"}) {
    EXPECT_FALSE(fs::exists((desk / program).string() + ".record")) << program;
    EXPECT_EQ(text.find("start " + (desk / program).string()), std::string::npos) << program;
  }
  ASSERT_TRUE(fs::exists(data / "dksave1.dat"));
  EXPECT_NE(text.find("| Curve saved to file " + (data / "dksave1.dat").string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("| answer of factorview\n"), std::string::npos) << text;
}

TEST_F(ToolDialogRun, BodymixFitsAMeasuredCurveFromTheDialog) {
  // The real bodymix under its window build's name, the suite's own quarn.cmd beside the
  // answer file, and the user's command file of one ellipsoid phase up to the marker line.
  fs::remove(desk / "bodymixqw");
  fs::copy_file(program_path("bodymix"), desk / "bodymixqw");
  fs::copy_file(fs::path(PELMO_PROGRAM_DIR) / "quarn.cmd", suite / "quarn.cmd");
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", data / "Lys01.dat");
  std::ofstream(data / "ellipsoid.cmd") << "Lysozyme as one ellipsoid\nmeasured SAXS curve\ntest\n1\n0.01\n"
                                           "ELLIPSOID\n1 1 1\n16 10 30\n1.5 0.5 3\n"
                                        << "2" << std::string(22, ' ') << "!! Input data type\nother.dat\n";
  script("menu \"Bodymix\"\n"
         "set \"14121\" \"ellipsoid.cmd\"\n"
         "set \"14122\" \"Lys01.dat\"\n"
         "set \"14125\" \"0.5\"\n"
         "click \"14118\"\n"
         "click \"14120\"\n"
         "menu \"File\" \"Exit\"\n");
  run_desk_in_data();
  EXPECT_FALSE(fs::exists(suite / "bodymix.cmd"));
  // The fit's end point in the fit file: one ellipsoid line and the 70 joined points of the
  // first half of the curve; its radius of gyration √((2a² + (ab)²)/5) lies in lysozyme's
  // Guinier range of 14-15 Å.
  const std::vector<std::string> fit = pelmo::testing::file_lines((data / "Lys01.fit").string());
  ASSERT_EQ(fit.size(), 71u);
  ASSERT_EQ(fit[0].substr(0, 5), " 1ELL");
  std::istringstream phase(fit[0].substr(5));
  double fraction = 0, a = 0, b = 0;
  phase >> fraction >> a >> b;
  const double rg = std::sqrt((2 * a * a + a * a * b * b) / 5);
  EXPECT_GT(rg, 13.5) << fit[0];
  EXPECT_LT(rg, 16.0) << fit[0];
  EXPECT_GT(b, 1.0);
  const std::vector<std::string> log = pelmo::testing::file_lines((data / "bodymix.log").string());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[1].substr(0, 28), "   Lysozyme as one ellipsoid");
}

TEST_F(ToolDialogRun, DetectorResponseFitAndSave) {
  script("menu \"Detector\"\n"
         "click \"14088\"\nbox -> ok\n"  // no input file yet
         "click \"14085\"\n" + chosen(data / "d01001.det") +
         "click \"14089\"\n"
         "spin \"14084\" 1000\n"  // a refit over the shorter range
         "click \"14095\"\nbox -> ok\n"
         "click \"14094\"\n"
         "menu \"File\" \"Exit\"\n");
  const std::string text = run_desk_in_data();
  EXPECT_EQ(trace_lines(text, "box \"CURVEDESK\" \"No selected input files\"").size(), 1u) << text;
  EXPECT_NE(text.find("control 109 14065 edit \"d01000.det\""), std::string::npos);
  EXPECT_NE(text.find("control 109 14071 edit \"2\""), std::string::npos);
  EXPECT_EQ(trace_lines(text, "box \"CURVEDESK\" \"The detector response file m01000.det was made using fit with "
                              "Lorentc curve\"").size(),
            1u)
      << text;
  EXPECT_EQ(fs::file_size(data / "m01001.det"), 8192u);
  const std::vector<std::string> header = pelmo::testing::file_lines((data / "m01000.det").string());
  ASSERT_EQ(header.size(), 4u);
  EXPECT_EQ(header[1].substr(0, 44), "Channels from 1 to 1000 : Fit with Lorentc  ");
}

TEST_F(ToolDialogRun, PdisParametersScreenshot) {
  take_screenshot("curvedesk", 251, "curvedesk_pdis_parameters.png",
                  "menu \"Pdis\"\nclick \"14007\"\n" + chosen(data / "conalbumin.dat") +
                      "set \"14006\" \"95\"\nspin \"14018\" 5\ncheck \"14022\" on\nmove-dialog \"106\" 500 80\n"
                      "snapshot screen @shot\nclick \"14011\"\nmenu \"File\" \"Exit\"\n",
                  "");
}

TEST_F(ToolDialogRun, DetectorFitScreenshot) {
  take_screenshot("curvedesk", 253, "curvedesk_detector_fit.png",
                  "menu \"Detector\"\nclick \"14085\"\n" + chosen(data / "d01001.det") +
                      "click \"14089\"\nmove-dialog \"109\" 700 60\n"
                      "snapshot screen @shot\nclick \"14094\"\nmenu \"File\" \"Exit\"\n",
                  "");
}

// The desk with the suite's real window builds: its suite directory holds the desk and, under
// the names the desk starts, small shell scripts that start the real pdisqw and factorview of
// the build, each with a window script and a trace of its own (a started program would
// otherwise answer its waits from the desk's script and write over the desk's trace).
class DeskWithRealTools : public pelmo::testing::WindowBuildRun {
 protected:
  fs::path suite, data;
  void SetUp() override {
    WindowBuildRun::SetUp();
    environment_->unset("PELMO_WINDOW_CONSOLE");
    suite = dir() / "suite";
    data = dir() / "data";
    for (const fs::path& folder : {suite, data}) fs::create_directories(folder);
    fs::copy_file(program_path("curvedesk"), suite / "curvedesk");
    const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "conalbumin_sans.dat", data / "conalbumin.dat");
    fs::copy_file(examples / "lysozyme_saxs.dat", data / "lysozyme.dat");
  }
  // The real program started by the desk under its name, answering its waits from the steps.
  void real_tool(const std::string& program, const std::string& steps) {
    std::ofstream(dir() / (program + ".script")) << steps;
    std::ofstream(suite / program)
        << "#!/bin/sh\nPELMO_WINDOW_SCRIPT='" << (dir() / (program + ".script")).string()
        << "' PELMO_WINDOW_TRACE='" << (dir() / (program + ".trace")).string() << "' exec '"
        << program_path(program) << "' \"$@\"\n";
    fs::permissions(suite / program, fs::perms::owner_all);
  }
  std::string tool_trace(const std::string& program) {
    return pelmo::testing::detail::text_of_file((dir() / (program + ".trace")).string());
  }
  std::string run_desk_in_data(const std::string& steps) {
    script(steps);
    fs::current_path(data);
    const ProcessRun run = run_process((suite / "curvedesk").string(), {}, {""});
    fs::current_path(dir());
    const std::string text = trace();
    EXPECT_EQ(run.exit_status, 0) << run.errors << text;
    return text;
  }
};

// The Pdis menu's Run starts pdisqw from the suite directory in the data folder: it reads the
// pdis.cfg the dialog wrote (no file dialog, Dmax 95), draws its plots, ends normally and
// leaves its result file; pdis.cfg goes afterwards.
TEST_F(DeskWithRealTools, PdisMenuRunsPdisqw) {
  real_tool("pdisqw", "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n");
  const std::string text = run_desk_in_data(
      "menu \"Pdis\"\nclick \"14007\"\nfile -> \"" + (data / "conalbumin.dat").string() +
      "\"\nset \"14006\" \"95\"\nclick \"14010\"\nclick \"14011\"\nmenu \"File\" \"Exit\"\n");
  EXPECT_EQ(trace_lines(text, "start " + (suite / "pdisqw").string()).size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u) << text;
  const std::string pdis = tool_trace("pdisqw");
  EXPECT_EQ(trace_lines(pdis, "exit 0").size(), 1u) << pdis;
  EXPECT_TRUE(trace_lines(pdis, "file-dialog").empty()) << pdis;
  EXPECT_GE(trace_lines(pdis, "open-graphics 15 ").size(), 1u) << pdis;
  const std::string result = pelmo::testing::detail::text_of_file((data / "pdis.out").string());
  EXPECT_NE(result.find("conalbumin.dat"), std::string::npos) << result;
  EXPECT_NE(result.find("Real space: Rg ="), std::string::npos) << result;
  EXPECT_FALSE(fs::exists(data / "pdis.cfg"));
}

// Factorview on four copies of one lysozyme curve: the file, the file x2, its points 5-430
// saved by Save_data and the average of two rows over 5-430. The desk lines their points up
// by s, so the list holds the 426 points all four share, row for row (numpy: the same s as
// the file's points 5-430, columns in the ratios 1:2:1:1, one component: the second singular
// value below 1e-4 of the first), and the real factorview reads the four curves and reports one
// component. Curves on grids of their own (conalbumin and lysozyme) are named in a box, and no
// list is written nor the viewer started.
TEST_F(DeskWithRealTools, FactorviewPairsTheCurvesBySValue) {
  real_tool("factorview", "key Enter\nkey Enter\n");
  const fs::path list = suite / "factorview.dat";
  const std::string lysozyme = (data / "lysozyme.dat").string();
  std::string text = run_desk_in_data(
      "menu \"Tools\"\nclick \"1009\"\nfile -> \"" + lysozyme + "\"\nset \"1003\" \"5\"\n"
      "menu \"Save_data\"\n"
      "click \"2009\"\nfile -> \"" + lysozyme + "\"\nset \"2003\" \"5\"\nclick \"1000\"\n"
      "set \"1003\" \"1\"\nset \"2003\" \"1\"\nset \"2006\" \"2\"\n"
      "click \"3009\"\nfile -> \"" + (data / "dksave1.dat").string() + "\"\n"
      "menu \"Factorview\"\nclick \"11011\"\nmenu \"File\" \"Exit\"\n");
  EXPECT_TRUE(fs::exists(data / "Avrag00.dat")) << text;
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u) << text;
  EXPECT_EQ(trace_lines(text, "start " + (suite / "factorview").string()).size(), 1u) << text;
  const std::string script =
      "import numpy as np, sys\n"
      "lys = np.loadtxt('" + lysozyme + "', skiprows=2)[4:430]\n"
      "got = np.loadtxt('" + list.string() + "', skiprows=1)\n"
      "if got.shape != (426, 5): sys.exit('shape %s' % (got.shape,))\n"
      "if np.max(np.abs(got[:, 0] / lys[:, 0] - 1)) > 5e-5: sys.exit('s differs')\n"
      "ratios = got[:, 1:] / got[:, [1]]\n"
      "if np.max(np.abs(ratios - [1, 2, 1, 1])) > 2e-4: sys.exit('ratios %s' % np.max(np.abs(ratios - [1, 2, 1, 1])))\n"
      "w = np.linalg.svd(got[:, 1:], compute_uv=False)\n"
      "sys.exit(0 if w[1] / w[0] < 1e-4 else 'singular values %s' % (w / w[0]))\n";
  const ProcessRun check = run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(check.exit_status, 0) << check.errors;
  // The viewer read the four columns (a line for each singular vector of its table) and found
  // one component: past the first, the vectors hold only the rounding of the list's digits.
  const std::string viewer = tool_trace("factorview");
  EXPECT_EQ(trace_lines(viewer, "exit 0").size(), 1u) << viewer;
  EXPECT_EQ(trace_lines(viewer, "|   4  ").size(), 1u) << viewer;
  EXPECT_TRUE(trace_lines(viewer, "|   5  ").empty()) << viewer;
  EXPECT_EQ(trace_lines(viewer, "|  For Q=0.02 (P=0.98), Ncomp =   1").size(), 1u) << viewer;
  EXPECT_TRUE(trace_lines(viewer, "|  Ncomp probably greater than Nmixt.").empty()) << viewer;

  fs::remove(list);
  text = run_desk_in_data(
      "menu \"Tools\"\nclick \"1009\"\nfile -> \"" + (data / "conalbumin.dat").string() +
      "\"\nclick \"2009\"\nfile -> \"" + lysozyme +
      "\"\nmenu \"Factorview\"\nbox -> ok\nclick \"11011\"\nmenu \"File\" \"Exit\"\n");
  EXPECT_EQ(trace_lines(text, "box \"CURVEDESK\" \"The s values of row 2 (lysozyme.dat) are not those of "
                              "row 1 (conalbumin.dat): Factorview takes curves on one s grid\"").size(),
            1u) << text;
  EXPECT_FALSE(fs::exists(list));
  EXPECT_TRUE(trace_lines(text, "start " + (suite / "factorview").string()).empty()) << text;
}

}  // namespace
}  // namespace pelmo::curvedesk
