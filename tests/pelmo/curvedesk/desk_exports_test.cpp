// The exports of the active curves, read back by numpy: the plotter's temporary files (and
// that only they are deleted), the factor viewer's list and the save files; and the files that
// cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "data_dialog.hpp"
#include "desk_exports.hpp"
#include "frame_dialogs.hpp"
#include "launch_dialogs.hpp"
#include "pdis_dialog.hpp"
#include "recording_desk_windows.hpp"
#include "subprocess.hpp"
#include "sys/held_name.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDeskWindows;

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// numpy's check of an exported file against the source curve: columns s·factor, I·m and,
// with sigma, σ·m over the rows nbeg to nend, within the relative tolerance of the digits
// written. Exits 0 when all agree.
void expect_numpy_agrees(const std::string& exported, const std::string& source, int nbeg, int nend,
                         double factor, double multiplier, int columns, double tolerance,
                         int skip_exported = 1) {
  const std::string script =
      "import numpy as np, sys\n"
      "src = np.loadtxt('" + source + "', skiprows=2)\n"
      "rows = [l.split() for l in open('" + exported + "').read().splitlines()[" +
      std::to_string(skip_exported) + ":]]\n"
      "got = np.array([[float(w) for w in r[:" + std::to_string(columns) + "]] for r in rows])\n"
      "want = src[" + std::to_string(nbeg - 1) + ":" + std::to_string(nend) + "].copy()\n"
      "want[:, 0] *= " + std::to_string(factor) + "\n"
      "want[:, 1:] *= " + std::to_string(multiplier) + "\n"
      "want = want[:, :" + std::to_string(columns) + "]\n"
      "if got.shape != want.shape: sys.exit('shape %s %s' % (got.shape, want.shape))\n"
      "err = np.max(np.abs(got - want) / np.abs(want))\n"
      "sys.exit(0 if err <= " + std::to_string(tolerance) + " else 'error %g' % err)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << exported << ": " << run.errors;
}

struct ExportRun : ::testing::Test {
  DeskState state;
  RecordingDeskWindows windows;
  std::vector<std::vector<std::string>> started;
  std::map<std::string, std::string> seen;  // files named in argv, as they were while it ran
  std::string saved_pelmo;
  bool had_pelmo = false;
  fs::path start = fs::current_path();
  void SetUp() override {
    const fs::path own = start / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(own);
    fs::current_path(own);
    if (const char* value = std::getenv("PELMO")) {
      had_pelmo = true;
      saved_pelmo = value;
    }
    fs::create_directories("suite");
    setenv("PELMO", fs::absolute("suite").c_str(), 1);
    const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "lysozyme_saxs.dat", "lys.dat");
    fs::copy_file(examples / "conalbumin_sans.dat", "con.dat");
    state.desk_directory = "/desk";
    state.runner = [this](const std::vector<std::string>& argv, const std::string& input) {
      EXPECT_EQ(input, "/dev/null");
      started.push_back(argv);
      for (std::size_t i = 1; i < argv.size(); ++i) seen[argv[i]] = text_of(argv[i]);
      return std::string();
    };
    row(1, "lys.dat", 1, 2.5, 5, 200);
    row(2, "con", 3, 1.0, 1, 9999);  // completed to con.dat
  }
  void TearDown() override {
    fs::current_path(start);
    if (had_pelmo) {
      setenv("PELMO", saved_pelmo.c_str(), 1);
    } else {
      unsetenv("PELMO");
    }
  }
  void row(int r, const std::string& name, int units, double multiplier, int nbeg, int nend) {
    SlotRow& slot = state.row(r);
    slot.file_name = name;
    slot.path = (fs::current_path() / "old.dat").string();
    slot.active = true;
    slot.units = units;
    slot.multiplier = multiplier;
    slot.nbeg = nbeg;
    slot.nend = nend;
  }
};

TEST_F(ExportRun, PlotterFilesReadBackAndOnlyTheyAreDeleted) {
  std::ofstream("curveplot9x.dat") << "not the desk's\n";
  saxsanalysis(state, windows);  // the button reads the dialog back
  saxsplot(state, windows);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"/desk/curveplot", "curveplot1.dat", "curveplot2.dat"}));
  EXPECT_FALSE(fs::exists("curveplot1.dat"));
  EXPECT_FALSE(fs::exists("curveplot2.dat"));
  EXPECT_TRUE(fs::exists("curveplot9x.dat"));
  EXPECT_EQ(state.row(2).file_name, "con.dat");
  EXPECT_EQ(state.row(2).nend, 395);
  EXPECT_EQ(state.row(2).npts, 395);
  const std::string first = seen["curveplot1.dat"];
  EXPECT_EQ(first.substr(0, first.find('\n')),
            "  lys.dat  con.dat" + std::string(256 - 18, ' '));
  std::ofstream("plot1.txt") << first;
  std::ofstream("plot2.txt") << seen["curveplot2.dat"];
  // r02r2c3 writes four significant digits.
  expect_numpy_agrees("plot1.txt", "lys.dat", 5, 200, 1.0, 2.5, 2, 5e-4);
  expect_numpy_agrees("plot2.txt", "con.dat", 1, 395, 6.2831852, 1.0, 2, 5e-4);
  EXPECT_EQ(plotter_file_name(9), "curveplot9.dat");
  EXPECT_EQ(plotter_file_name(10), "curveplot10.da");
}

TEST_F(ExportRun, FactorViewerListAndSaveFiles) {
  // Row 2 first holds lysozyme's points from 1 on: paired by s with row 1's 5 to 200.
  const SlotRow conalbumin = state.row(2);
  fs::copy_file("lys.dat", "lys2.dat");
  row(2, "lys2.dat", 1, 1.0, 1, 9999);
  factorview(state, windows);
  const std::string list = (fs::absolute("suite") / "factorview.dat").string();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"/desk/factorview", list}));
  // The list: s of the first curve, then I of each; E12.5 holds five digits.
  const std::string script =
      "import numpy as np, sys\n"
      "lys = np.loadtxt('lys.dat', skiprows=2)[4:200]\n"
      "got = np.loadtxt('" + list + "', skiprows=1)\n"
      "want = np.column_stack([lys[:, 0], 2.5 * lys[:, 1], lys[:, 1]])\n"
      "err = np.max(np.abs(got - want) / np.abs(want))\n"
      "sys.exit(0 if got.shape == want.shape and err <= 5e-5 else 'error %g' % err)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  // Conalbumin's grid is not lysozyme's: named, and neither list nor viewer.
  state.row(2) = conalbumin;
  state.row(2).nbeg = 5;
  state.row(2).nend = 200;
  state.row(2).units = 1;
  fs::remove(list);
  factorview(state, windows);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_FALSE(fs::exists(list));
  EXPECT_EQ(windows.with("box "),
            (std::vector<std::string>{"box \"CURVEDESK\" \"The s values of row 2 (con.dat) are not those of "
                                      "row 1 (lys.dat): Factorview takes curves on one s grid\""}));
  // Save files: σ·Multiplier as a third column.
  saveall(state, windows);
  EXPECT_EQ(text_of("dksave1.dat").substr(0, 40),
            "SAVED by CURVEDESK from file " + (fs::current_path() / "lys.dat").string().substr(0, 11));
  expect_numpy_agrees("dksave1.dat", "lys.dat", 5, 200, 1.0, 2.5, 3, 5e-5);
  expect_numpy_agrees("dksave2.dat", "con.dat", 5, 200, 1.0, 1.0, 3, 5e-5);
}

// A blank before every field: a negative value fills its E12.5 field and stays apart from
// the number before it, in the save file and in the factor viewer's list.
TEST_F(ExportRun, ASigmaOfZeroSavesTwoColumnsAndNegativeValuesStayApart) {
  std::ofstream("z.dat") << "t\n s\n0.01 5 0.1\n0.02 4 0\n0.03 -3 0.3\n0.04 -2 -0.1\n";
  state = DeskState{};
  state.runner = [](const std::vector<std::string>&, const std::string&) { return std::string(); };
  row(1, "z.dat", 1, 2.0, 1, 9999);
  saveall(state, windows);
  EXPECT_EQ(text_of("dksave1.dat"),
            "SAVED by CURVEDESK from file " + (fs::current_path() / "z.dat").string() + "\n" +
                "  0.10000E-01  0.10000E+02  0.20000E+00\n"
                "  0.20000E-01  0.80000E+01\n"
                "  0.30000E-01 -0.60000E+01  0.60000E+00\n"
                "  0.40000E-01 -0.40000E+01 -0.20000E+00\n");
  factorview(state, windows);
  const std::string list = text_of(fs::path("suite") / "factorview.dat");
  EXPECT_EQ(list.substr(list.find('\n') + 1),
            "  0.10000E-01  0.10000E+02 \n"
            "  0.20000E-01  0.80000E+01 \n"
            "  0.30000E-01 -0.60000E+01 \n"
            "  0.40000E-01 -0.40000E+01 \n");
}

TEST_F(ExportRun, NoActiveRowAndFilesThatCannotBeWritten) {
  state = DeskState{};
  state.runner = [this](const std::vector<std::string>& argv, const std::string&) {
    started.push_back(argv);
    return std::string();
  };
  state.desk_directory = "/desk";
  saxsplot(state, windows);
  factorview(state, windows);
  saveall(state, windows);
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"/desk/curveplot"}, {"/desk/factorview"}}));
  EXPECT_FALSE(fs::exists(fs::path("suite") / "factorview.dat"));
  EXPECT_FALSE(fs::exists("dksave1.dat"));
  // A directory in the way of each file.
  row(1, "lys.dat", 1, 1.0, 1, 9999);
  started.clear();
  for (const fs::path& in_the_way :
       {fs::path("curveplot1.dat"), fs::path("dksave1.dat"), fs::path("suite") / "factorview.dat"})
    fs::create_directories(in_the_way);
  saxsanalysis(state, windows);
  saxsplot(state, windows);
  factorview(state, windows);
  saveall(state, windows);
  EXPECT_TRUE(started.empty());
  const std::string here = fs::current_path().string();
  EXPECT_EQ(windows.with("box "),
            (std::vector<std::string>{
                "box \"CURVEDESK\" \"Cannot open file " + here + "/curveplot1.dat\"",
                "box \"CURVEDESK\" \"Cannot open file " + (fs::absolute("suite") / "factorview.dat").string() + "\"",
                "box \"CURVEDESK\" \"Cannot open file " + here + "/dksave1.dat\""}));
  // A missing file and one of 3001 rows.
  windows.calls.clear();
  row(1, "gone.dat", 1, 1.0, 1, 9999);
  saveall(state, windows);
  std::ofstream big("big.dat");
  big << "t\n s\n";
  for (int i = 1; i <= 3001; ++i) big << i * 0.001 << " 1 0.1\n";
  big.close();
  row(1, "big.dat", 1, 1.0, 1, 9999);
  saveall(state, windows);
  EXPECT_EQ(windows.with("box "),
            (std::vector<std::string>{"box \"CURVEDESK\" \"Cannot open file " + here + "/gone.dat\"",
                                      "box \"CURVEDESK\" \"Fatal Error reading data\""}));
}

// The pairing by s of the factor viewer's list: ranges that start and end elsewhere meet on
// the s values they share, values rounded to E12.5 still pair, and a curve on another grid,
// or whose range does not meet the others', is named.
TEST(FactorViewerPairing, CurvesPairBySValue) {
  const auto curve = [](std::vector<double> s, int nbeg, int nend) {
    ExportCurve c;
    c.s = std::move(s);
    c.intensity.assign(c.s.size(), 1.0);
    c.nbeg = nbeg;
    c.nend = nend;
    return c;
  };
  const std::vector<double> grid = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
  const std::vector<double> later = {0.03, 0.04, 0.05, 0.06, 0.07};
  const std::vector<double> rounded = {0.0100004, 0.0199996, 0.0300001, 0.04, 0.05, 0.06};
  const std::vector<double> between = {0.015, 0.025, 0.035, 0.045};
  const struct {
    const char* what;
    std::vector<ExportCurve> curves;
    std::vector<std::vector<int>> indices;
    std::optional<std::size_t> differing;
  } cases[] = {
      {"one curve, its range", {curve(grid, 2, 5)}, {{2, 3, 4, 5}}, {}},
      {"a later start and a longer end", {curve(grid, 1, 6), curve(later, 1, 5)},
       {{3, 4, 5, 6}, {1, 2, 3, 4}}, {}},
      {"the ranges cut the span", {curve(grid, 1, 6), curve(grid, 2, 4), curve(later, 1, 3)},
       {{3, 4}, {3, 4}, {1, 2}}, {}},
      {"rounded s values", {curve(grid, 1, 6), curve(rounded, 1, 6)},
       {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, {}},
      {"a grid between", {curve(grid, 1, 6), curve(grid, 1, 6), curve(between, 1, 4)}, {}, 2},
      {"ranges that do not meet", {curve(grid, 1, 2), curve(later, 3, 5)}, {}, 1},
      {"an empty range", {curve(grid, 1, 6), curve(grid, 4, 3)}, {}, 1},
  };
  for (const auto& c : cases) {
    const PairedPoints paired = pair_by_s(c.curves);
    EXPECT_EQ(paired.differing, c.differing) << c.what;
    if (!c.differing) {
      EXPECT_EQ(paired.indices, c.indices) << c.what;
    }
  }
}

// The files the desk hands to the programs it starts under their fixed names: while another
// desk holds one (its run in the same folder or suite directory goes on), the action starts
// nothing, its box names the other run, and the other run's file stays as it was.
TEST_F(ExportRun, ActionsWhileAnotherDeskHoldsTheirFile) {
  const fs::path suite = fs::absolute("suite");
  std::ofstream("user.cmd") << "the user's bodymix commands\n";
  row(2, "lys.dat", 1, 2.0, 5, 200);  // on the grid of row 1, for the factor viewer
  const auto dialog = [this](const ToolBehaviour& behaviour, int button) {
    return [this, &behaviour, button] {
      open_tool_dialog(state, windows, behaviour);
      windows.click(button);
    };
  };
  state.pdis.input1 = "lys.dat";
  state.pdis.rmax = 95.0;
  state.fracfit.form_factor_data = "ff.dat";
  state.fracfit.experimental_data = "lys.dat";
  state.bodymix.command_file = "user.cmd";
  state.frame_average.first_file = "m01000.sax";
  struct Case {
    std::string held;   // the file another desk holds
    std::string named;  // as the refusal names it
    std::function<void()> action;
  };
  const Case cases[] = {
      {"pdis.cfg", "pdis.cfg", dialog(pdis_behaviour(), pdis_run_button)},
      {(suite / "vofr.cmd").string(), (suite / "vofr.cmd").string(),
       dialog(fracfit_behaviour(), fracfit_apply_button)},
      {(suite / "bodymix.cmd").string(), (suite / "bodymix.cmd").string(),
       dialog(bodymix_behaviour(), bodymix_apply_button)},
      {(suite / "framestack.bat").string(), (suite / "framestack.bat").string(),
       dialog(framestack_behaviour(), framestack_apply_button)},
      {"curveplot2.dat", "curveplot2.dat",
       [this] {
         saxsanalysis(state, windows);  // the rows as the data dialog shows them
         saxsplot(state, windows);
       }},
      {(suite / "factorview.dat").string(), (suite / "factorview.dat").string(),
       [this] {
         saxsanalysis(state, windows);
         factorview(state, windows);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    std::ofstream(c.held) << "the other desk's\n";
    started.clear();
    windows.calls.clear();
    {
      const HeldName other(c.held, "curvedesk");
      ASSERT_TRUE(other.held());
      c.action();
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(windows.has("box \"CURVEDESK\" \"another curvedesk run is using " + c.named +
                            " in this folder: wait for it to end, or run in another folder\""));
    EXPECT_EQ(text_of(c.held), "the other desk's\n");
    EXPECT_FALSE(fs::exists("curveplot1.dat"));
    // Once the other run has ended, the same action starts its program.
    c.action();
    EXPECT_EQ(started.size(), 1u);
    fs::remove(c.held);
  }
}

}  // namespace
}  // namespace pelmo::curvedesk
