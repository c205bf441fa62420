// The window build of rigidfit run offscreen on the lysozyme pair (two copies of lysozyme.pdb,
// their amplitudes and their Debye curve): the help panels before their questions, the curve,
// amplitude and conditions dialogs with their captions and filters, a chosen name used and a
// cancelled dialog falling back to the typed question, the plot after every temperature step
// (captions, curve points, fit and CA traces), the result files equal to the console
// program's on the same answers, a screenshot on an X server and a run that nothing answers
// ending at once. The directory warning is tested in the process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "rigid_fixtures.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "sys/units.hpp"
#include "window_build_runs.hpp"
#include "window_services.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_lines;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;
using pelmo::testing::WindowBuildRun;

std::string text_of(const fs::path& path) { return pelmo::testing::detail::text_of_file(path); }

using pelmo::testing::annealing_comparable;

std::string number(double value) {
  std::ostringstream text;
  text.precision(12);
  text << value << "\n";
  return text.str();
}

const char* const result_files[] = {"pair.pdb", "pair-1.fit", "pair.log"};

class RigidfitWindow : public WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    pelmo::cfact(pelmo::MaxOrder::order20);
    truth_ = pelmo::rigidfit::testing::write_pair_fixture(0);
    pelmo::cfact(pelmo::MaxOrder::order50);
  }
  // Expert answers: the pair, copy 1 fixed at its true pose, copy 2 free from its true pose,
  // three temperature steps of 200 iterations. The curve name and the first amplitude name
  // are left out when the dialogs give them.
  std::string answers(bool with_names) const {
    constexpr double degrees = 57.29577951308232;
    std::string pose1 = "0\n0\n0\n", pose2;
    for (double v : truth_.centre1) pose1 += number(v);
    pose2 = number(truth_.alpha * degrees) + number(truth_.beta * degrees) +
            number(truth_.gamma * degrees);
    for (double v : truth_.centre2) pose2 += number(v);
    const std::string name = with_names ? "dom.alm\n" : "";
    return std::string("E\npair.log\ntwo copies\n2\n\n\n\n\n") + (with_names ? "pair.dat\n" : "") +
           "\n\n" + name + pose1 + "F\n" + "dom.alm\n" + pose2 + "N\n\n\n" + "\n\n\n\n\n" +
           "10\n0.9\n200\n20\n0\n3\n";
  }
  // The window run and the console run on the same answers, both with one fixed seed in place
  // of the clock's, which differs from run to run.
  void run_both(const std::string& script_text) {
    fix_seed();
    script(script_text);
    window_ = run_process(program_path("rigidfitqw"), {}, {answers(false)});
    for (const char* file : result_files) fs::rename(file, std::string("window-") + file);
    console_ = run_process(program_path("rigidfit"), {}, {answers(true)});
    for (const char* log : {"pair.log", "window-pair.log"}) {
      const std::string line = seed(text_of(log));
      EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), fixed_seed) << log;
    }
  }
  static std::string seed(const std::string& log) {
    const std::size_t at = log.find("Random sequence initialized from");
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
  }
  std::string script_text() const {
    return "file -> " + (dir_ / "pair.dat").string() + "\nfile -> " + (dir_ / "dom.alm").string() +
           "\nfile -> cancel\nfile -> cancel\nkey Enter\n";
  }
  pelmo::rigidfit::testing::PairTruth truth_;
  ProcessRun window_, console_;
};

TEST_F(RigidfitWindow, DialogsPanelsPlotsAndTheConsoleFiles) {
  run_both(script_text());
  ASSERT_EQ(window_.exit_status, 0) << window_.output << window_.errors;
  ASSERT_EQ(console_.exit_status, 0) << console_.output;
  for (const char* file : result_files)
    EXPECT_EQ(annealing_comparable(std::string("window-") + file), annealing_comparable(file)) << file;
  const std::string t = trace();

  // The dialogs in the order of the questions, with their captions and filters.
  struct Dialog {
    std::string filters, title;
  } dialogs[] = {
      {"\"Experimental data files (*.dat)\" \"*.dat\" ",
       "          ***  Enter file name, 1st experimental data  ***"},
      {"\"Partial scattering amplitudes (*.alm)\" \"*.alm\" ",
       "          ***  Amplitudes, 1st subunit  ***"},
      {"\"Partial scattering amplitudes (*.alm)\" \"*.alm\" ",
       "          ***  Amplitudes, 2nd subunit  ***"},
      {"\"Contacts conditions files (*.cnd)\" \"*.cnd\" ",
       "          ***  PLEASE SELECT THE CONTACTS CONDITIONS FILE  ***"},
  };
  const std::vector<std::string> opened = trace_lines(t, "file-dialog filters ");
  ASSERT_EQ(opened.size(), 4u) << t;
  for (std::size_t d = 0; d < 4; ++d) {
    EXPECT_EQ(opened[d].rfind("file-dialog filters " + dialogs[d].filters, 0), 0u) << opened[d];
    EXPECT_NE(opened[d].find(" title \"" + dialogs[d].title + "\""), std::string::npos)
        << opened[d];
  }
  // Chosen names are used, cancelled ones asked at the console: the caption stands once in
  // the output (the dialog's), the question of a cancelled dialog a second time.
  const std::string& out = window_.output;
  const auto times = [&](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(times("Enter file name, 1st experimental data"), 1u);
  EXPECT_EQ(times("Amplitudes, 1st subunit"), 1u);
  EXPECT_EQ(times("Amplitudes, 2nd subunit"), 2u);
  EXPECT_EQ(times("File name, contacts conditions, CR for none"), 1u);
  // Each panel: its head, and its last line right before the question's prompt.
  pelmo::testing::expect_panels_before(out, {
      {"* questions are suppressed                      *\n", " Computation mode (User or Expert)"},
      {"* of experimental data sets)                    *\n", " Log file name"},
      {"* will be printed to the output files           *\n", " Enter project description"},
      {"* i.e not related by symmetry operations        *\n", " Input total number of subunits"},
      {"* P1-P12, P222 and P32-P62 are acceptable       *\n", " Symmetry: P1...19"},
      {"* corresponding to individual constructs        *\n", " Input total number of scattering"},
      {"* be specified for each exp. data set          *\n", " Input first & last subunits in 1st"},
      {"* section. It is possible to fix them here      *\n",
       "\n ***  Amplitudes, 1st subunit  ***"},
  });
  const std::size_t heads = times("* HELP:                                         *\n*");
  EXPECT_EQ(heads, 8u) << "one head per panel";
  for (const char* panel_part : {"* HELP:", "questions are suppressed", "Symmetry group common"})
    EXPECT_EQ(console_.output.find(panel_part), std::string::npos) << "console build";

  // One plot per temperature step, one closing wait.
  std::size_t steps = 0;
  for (const std::string& line : text_lines(text_of("pair.log"))) steps += line.rfind(" j: ", 0) == 0;
  ASSERT_EQ(steps, 3u) << text_of("pair.log");
  EXPECT_EQ(trace_lines(t, "open-graphics 15 ").size(), steps);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);
  const std::vector<std::string> all = text_lines(t);
  std::size_t last_open = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].rfind("open-graphics 15 ", 0) == 0) last_open = i;
  const std::vector<std::string> plot(all.begin() + static_cast<long>(last_open), all.end());
  const std::vector<std::string> fit = text_lines(text_of("pair-1.fit"));
  // The fit file's ChiExp (two decimals) is the caption's value.
  const double chi = std::stod(fit[0].substr(fit[0].find('=') + 2));
  for (const std::string& caption :
       {std::string("Log file : pair.log"), std::string("two copies"),
        std::string("Data file :  pair.dat"), std::string("s, 1/A"), std::string("lg I")})
    EXPECT_EQ(count_lines(plot, "draw 15 text ", "\"" + caption + "\""), 1u) << caption;
  const std::vector<std::string> chi_captions = [&] {
    std::vector<std::string> found;
    for (const std::string& l : plot)
      if (l.rfind("draw 15 text ", 0) == 0 && l.find("\"Best Chi value: ") != std::string::npos)
        found.push_back(l);
    return found;
  }();
  ASSERT_EQ(chi_captions.size(), 1u);
  const std::string& caption = chi_captions[0];
  EXPECT_NEAR(std::stod(caption.substr(caption.find("value: ") + 7)), chi, 0.005) << caption;
  // Points of the curve as circles, the fit as lines through them, the CA traces: one line
  // less than its CA atoms per copy, red for subunit A and dark blue for B.
  const std::size_t points = fit.size() - 1;  // below the header
  EXPECT_EQ(count_lines(plot, "draw 15 ellipse "), points);
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#008000"), points - 1) << "fit";
  std::size_t ca_a = 0, ca_b = 0;
  for (const std::string& line : text_lines(text_of("pair.pdb"))) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    (line[21] == 'A' ? ca_a : ca_b) += 1;
  }
  ASSERT_GT(ca_a, 100u);
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#FF0000"), ca_a - 1);
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#000080"), ca_b - 1);
}

TEST_F(RigidfitWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("rigidfitqw", 20,
                        "Computation mode (User or Expert) ...... <         User >:");
}

// On an X server: the last step's fit and CA traces at the closing wait.
TEST_F(RigidfitWindow, ScreenshotOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  std::string text = script_text();
  text.insert(text.find("key Enter"), "snapshot screen @shot\n");
  take_screenshot("rigidfitqw", 175, "rigidfitqw.png", text, answers(false));
}

// A directory that the dialog chose and that has gone: a warning line, the run goes on where
// it stands.
TEST(RigidfitDialogDirectory, VanishedDirectoryIsAWarning) {
  pelmo::rigidfit::RigidRun run;
  const fs::path here = fs::current_path();
  run.dialog_directory = (here / "gone_directory/").string();
  std::istringstream in;
  std::ostringstream out;
  {
    pelmo::ConsoleRedirect redirect(in, out);
    pelmo::rigidfit::return_to_dialog_directory(run);
  }
  EXPECT_EQ(out.str(), "Warning: cannot change directory to " + run.dialog_directory + "\n");
  EXPECT_EQ(fs::current_path(), here);
  fs::create_directories("gone_directory");
  {
    pelmo::ConsoleRedirect redirect(in, out);
    pelmo::rigidfit::return_to_dialog_directory(run);
  }
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(here / "gone_directory"));
  fs::current_path(here);
  fs::remove_all("gone_directory");
}

}  // namespace
