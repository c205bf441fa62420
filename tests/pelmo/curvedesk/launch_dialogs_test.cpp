// Fracfit, Bodymix and Bodyfit on the recording windows: vofr.cmd and bodymix.cmd byte for
// byte, the molecular-weight table under its spinners and Clear, the argument vectors, the
// answer files present while the program runs and gone afterwards, and fracfit's range against
// numpy's s times the unit's factor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "launch_dialogs.hpp"
#include "recording_desk_windows.hpp"
#include "scoped_variable.hpp"
#include "slot_files.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;
using pelmo::testing::file_contents;

std::string padded(std::string text) {
  text.resize(256, ' ');
  return text;
}

struct LaunchRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  pelmo::testing::ScopedVariable pelmo_variable{"PELMO"};
  fs::path suite = fs::absolute("suite");
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> answers_seen;  // the answer file's bytes while the program ran
  std::string answer_file;
  void SetUp() override {
    fs::create_directories(suite);
    pelmo_variable.set(suite.string());
    state.desk_directory = "/suite/bin";
    state.runner = [this](const std::vector<std::string>& argv, const std::string&) {
      started.push_back(argv);
      answers_seen.push_back(fs::exists(answer_file) ? file_contents(answer_file) : "<missing>");
      return std::string();
    };
  }
  void TearDown() override {
    fs::remove_all(suite);
    for (const char* name : {"three.dat", "user.cmd"}) fs::remove(name);
  }
  std::string box(int control) { return windows.controls[control].text; }
};

void write_three_columns(const std::string& name) {
  std::ofstream file(name);
  file << "Three columns\n";
  for (int i = 1; i <= 20; ++i) file << 0.01 * i << " " << 100.0 / i << " " << 0.5 << "\n";
}

TEST_F(LaunchRun, FracfitDefaultsWriteAndStart) {
  write_three_columns("three.dat");
  answer_file = (suite / "vofr.cmd").string();
  state.fracfit.form_factor_data = "ff.dat";
  state.fracfit.experimental_data = "three.dat";
  open_tool_dialog(state, windows, fracfit_behaviour());
  EXPECT_FALSE(windows.controls[fracfit_count_box].enabled);
  EXPECT_FALSE(windows.controls[fracfit_weight_box].enabled);
  windows.type(fracfit_nbeg_box, "3");
  windows.type(fracfit_nend_box, "500");
  windows.click(fracfit_apply_button);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"/suite/bin/fracfitqw", "three.dat", "/ff", "ff.dat", "/un", "1",
                                                  "/smin", "0.03", "/smax", "0.2", "/out", "fracfit.fit", "/pl"}));
  // Default values and three columns: two lines of one blank for the weights.
  EXPECT_EQ(answers_seen[0], "1\n" + padded("ff.dat") + "\n \n \n" + padded("three.dat") +
                                 "\n1\n , 0.10000E+01\nY\n" + padded("fracfit.fit") + "\nY\nN\n");
  EXPECT_FALSE(fs::exists(answer_file));
  // Plot data off: "N" and no /pl.
  windows.tick(fracfit_plot_box, false);
  windows.click(fracfit_apply_button);
  EXPECT_EQ(started[1].back(), "fracfit.fit");
  EXPECT_NE(answers_seen[1].find(padded("fracfit.fit") + "\nN\nN\n"), std::string::npos);
}

TEST_F(LaunchRun, FracfitWeightTable) {
  write_three_columns("three.dat");
  answer_file = (suite / "vofr.cmd").string();
  state.fracfit.form_factor_data = "ff.dat";
  state.fracfit.experimental_data = "three.dat";
  state.fracfit.default_values = false;
  open_tool_dialog(state, windows, fracfit_behaviour());
  EXPECT_TRUE(windows.controls[fracfit_weight_box].enabled);
  // The spinners: the weight to 150, then the count stepped to 3 copies it into entries 2, 3.
  windows.spin_to(fracfit_weight_spinner, 150);
  EXPECT_EQ(box(fracfit_weight_box), "150.0000    ");
  windows.spin_to(fracfit_count_spinner, 2);
  windows.spin_to(fracfit_count_spinner, 3);
  EXPECT_EQ(box(fracfit_count_box), "   3 ");
  windows.click(fracfit_apply_button);
  const std::string spun = " 0.15000E+03\n 0.15000E+03\n 0.15000E+03\n";
  EXPECT_NE(answers_seen[0].find(padded("ff.dat") + "\n" + spun + padded("three.dat")), std::string::npos)
      << answers_seen[0];
  // A fresh run: the count typed as 3 is read before the weight, which goes to entry 3.
  DeskState fresh;
  fresh.runner = state.runner;
  fresh.fracfit.form_factor_data = "ff.dat";
  fresh.fracfit.experimental_data = "three.dat";
  fresh.fracfit.default_values = false;
  open_tool_dialog(fresh, windows, fracfit_behaviour());
  windows.spin_to(fracfit_weight_spinner, 150);
  windows.type(fracfit_count_box, "3");
  windows.click(fracfit_apply_button);
  EXPECT_NE(answers_seen[1].find("\n 0.15000E+03\n 0.10000E+03\n 0.15000E+03\n"), std::string::npos)
      << answers_seen[1];
  // Clear: entry 1 is 100 again, entries 2 and 3 keep theirs; a typed count above 10 is 10.
  windows.click(fracfit_clear_button);
  EXPECT_EQ(fresh.fracfit.component_weights[0], 100.0);
  EXPECT_EQ(fresh.fracfit.component_weights[2], 150.0);
  EXPECT_EQ(fresh.fracfit.experimental_data, "");
  windows.tick(fracfit_default_box, false);
  windows.click(fracfit_cancel_button);
  open_tool_dialog(fresh, windows, fracfit_behaviour());
  windows.type(fracfit_count_box, "25");
  windows.click(fracfit_cancel_button);
  EXPECT_EQ(fresh.fracfit.components, 10);
}

TEST_F(LaunchRun, FracfitRefusesWhatItCannotRange) {
  write_three_columns("three.dat");
  const struct {
    std::string_view file;
    int nbeg, units;
  } cases[] = {{"missing.dat", 1, 1}, {"three.dat", 21, 1}, {"three.dat", 1, 5}, {"three.dat", 0, 1}};
  state.fracfit.form_factor_data = "ff.dat";
  for (const auto& c : cases) {
    state.fracfit.experimental_data = c.file;
    state.fracfit.nbeg = c.nbeg;
    state.fracfit.units = c.units;
    open_tool_dialog(state, windows, fracfit_behaviour());
    windows.click(fracfit_apply_button);
    EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"Fatal Error reading data\"")) << c.file;
  }
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(fs::exists(suite / "vofr.cmd"));
}

// numpy reads the conalbumin curve, drops the points the desk's loader drops (s < 0, I or σ
// zero) and prints s of the chosen points times the factor of unit 2 as Python's shortest
// exact form, which the words must equal.
TEST_F(LaunchRun, FracfitRangeEqualsNumpy) {
  const std::string data = (fs::path(PELMO_SOURCE_DIR) / "examples" / "conalbumin_sans.dat").string();
  const pelmo::testing::ProcessRun numpy = pelmo::testing::run_process(
      "/usr/bin/python3",
      {"-c",
       "import numpy,sys\n"
       "d=numpy.loadtxt(sys.argv[1],skiprows=2)\n"
       "s=d[(d[:,0]>=0)&(d[:,1]!=0)&(d[:,2]!=0)][:,0]\n"
       "print(repr(float(s[9]*0.1)), repr(float(s[-1]*0.1)), repr(float(s[99]*0.1)))",
       data});
  ASSERT_EQ(numpy.exit_status, 0) << numpy.errors;
  std::string smin, smax, s100;
  std::istringstream(numpy.output) >> smin >> smax >> s100;
  FracfitSettings s;
  s.units_text = "2";
  RowCurve curve = load_row_curve(data, fracfit_point_limit);
  std::vector<double> points(curve.s.begin(), curve.s.begin() + curve.count);
  const std::optional<FracfitRange> all = fracfit_range(points, 10, 9999, 2);
  ASSERT_TRUE(all);
  const std::vector<std::string> words = fracfit_words(s, *all);
  EXPECT_EQ(words[6], smin);
  EXPECT_EQ(words[8], smax);
  EXPECT_EQ(exact_real_word(fracfit_range(points, 10, 100, 2)->smax), s100);
}

TEST_F(LaunchRun, BodymixAnswerFileWithAndWithoutTheMarker) {
  answer_file = (suite / "bodymix.cmd").string();
  std::string marked;
  for (int i = 1; i <= 10; ++i) {
    std::string line = "answer " + std::to_string(i);
    if (i == 6) line = "2" + std::string(22, ' ') + "!! Input data type";
    marked += line + "\n";
  }
  pelmo::testing::write_text("user.cmd", marked);
  state.bodymix.command_file = "user.cmd";
  state.bodymix.experimental_data = "lyz.dat";
  open_tool_dialog(state, windows, bodymix_behaviour());
  windows.spin_to(bodymix_units_spinner, 3);
  EXPECT_EQ(box(bodymix_units_box), "3    ");
  windows.type(bodymix_fraction_box, "0.5");
  windows.click(bodymix_apply_button);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"/suite/bin/bodymixqw", "/cmd=" + suite.string() + "/quarn.cmd",
                                                  "/ucmd=" + suite.string() + "/bodymix.cmd"}));
  std::string expected;
  for (int i = 1; i <= 5; ++i) expected += padded("answer " + std::to_string(i)) + "\n";
  expected += "2\nlyz.dat\n3\n  0.50000000000000000     \n";
  EXPECT_EQ(answers_seen[0], expected);
  EXPECT_FALSE(fs::exists(answer_file));
  // A marker from column 1 is no marker: all ten lines, then the four; a line over 256
  // characters stays whole.
  pelmo::testing::write_text("user.cmd", "!! Input data type\n" + std::string(300, 'x') + "\n");
  windows.click(bodymix_apply_button);
  EXPECT_EQ(answers_seen[1], padded("!! Input data type") + "\n" + std::string(300, 'x') +
                                 "\n2\nlyz.dat\n3\n  0.50000000000000000     \n");
  // A missing command file is not created and gives the four lines alone.
  windows.type(bodymix_command_box, "absent.cmd");
  windows.click(bodymix_apply_button);
  EXPECT_FALSE(fs::exists("absent.cmd"));
  EXPECT_EQ(answers_seen[2], "2\nlyz.dat\n3\n  0.50000000000000000     \n");
  // Clear blanks the two names only.
  windows.click(bodymix_clear_button);
  EXPECT_EQ(box(bodymix_command_box), "");
  EXPECT_EQ(box(bodymix_units_box), "3");
  EXPECT_EQ(state.bodymix.fraction, 0.5);
  // Apply with the command file blank is refused with a box that names the box; nothing is
  // started.
  windows.click(bodymix_apply_button);
  EXPECT_EQ(answers_seen.size(), 3u);
  EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"The box \"Command file\" is empty: name a file in it and "
                          "Apply again\""));
}

TEST_F(LaunchRun, BodyfitWords) {
  state.bodyfit.experimental_data = "a.dat";
  open_tool_dialog(state, windows, bodyfit_behaviour());
  windows.click(bodyfit_apply_button);
  EXPECT_EQ(started.back(), (std::vector<std::string>{"/suite/bin/bodyfitqw", "a.dat", "/b", "1", "1", "9999", "0"}));
  windows.spin_to(bodyfit_nbeg_spinner, 12);
  EXPECT_EQ(box(bodyfit_nbeg_box), "   12");
  windows.type(bodyfit_nend_box, "0");
  windows.click(bodyfit_apply_button);
  EXPECT_EQ(started.back(), (std::vector<std::string>{"/suite/bin/bodyfitqw", "a.dat", "/b", "1", "12", "9999", "0"}));
  EXPECT_EQ(box(bodyfit_nend_box), "9999");
  // Clear with unit 3 and type 5: the name and points go back, unit and type stay.
  windows.type(bodyfit_units_box, "3");
  windows.type(bodyfit_type_box, "5");
  windows.click(bodyfit_cancel_button);
  open_tool_dialog(state, windows, bodyfit_behaviour());
  windows.click(bodyfit_clear_button);
  EXPECT_EQ(box(bodyfit_data_box), "");
  EXPECT_EQ(box(bodyfit_nbeg_box), "1");
  EXPECT_EQ(box(bodyfit_units_box), "3");
  EXPECT_EQ(box(bodyfit_type_box), "5");
  // While the file dialog is up only Apply is disabled.
  windows.click(bodyfit_select_button);
  EXPECT_TRUE(windows.controls[bodyfit_select_button].enabled);
}

// A program that is not beside the desk: its answer file written all the same, one line in the
// command window naming it, the file removed and the dialog back.
TEST_F(LaunchRun, MissingProgramReportedInOneLine) {
  answer_file = (suite / "bodymix.cmd").string();
  state.runner = [this](const std::vector<std::string>& argv, const std::string&) {
    answers_seen.push_back(fs::exists(answer_file) ? file_contents(answer_file) : "<missing>");
    return "Cannot start " + argv[0] + ": No such file or directory";
  };
  state.bodymix.command_file = "absent.cmd";
  state.bodymix.experimental_data = "lyz.dat";
  open_tool_dialog(state, windows, bodymix_behaviour());
  windows.click(bodymix_apply_button);
  ASSERT_EQ(answers_seen.size(), 1u);
  EXPECT_NE(answers_seen[0].find("2\nlyz.dat\n1\n"), std::string::npos);
  EXPECT_EQ(windows.text_of(command_unit),
            " CURVEDESK --E- Cannot start /suite/bin/bodymixqw: No such file or directory\n");
  EXPECT_FALSE(fs::exists(answer_file));
  EXPECT_TRUE(windows.dialog_shown);
}

}  // namespace
}  // namespace pelmo::curvedesk
