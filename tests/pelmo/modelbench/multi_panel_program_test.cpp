// The real modelbench driven through the multi-body fit panel from a script: the menus it
// greys while open and enables after Finish and after a close through its frame (and keeps
// greyed while the other panels open and close beside it), a second MultiBody raising the one
// panel, Select naming the fit file after the data file (and after a cancelled dialog), and
// the fields reopening with the values last read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "bench_program_run.hpp"
#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;

// The panel's openings, closings and raises and the states of the five menu entries it greys,
// in trace order; the five entries set together in their order make one word ("greyed",
// "enabled").
std::vector<std::string> panel_and_menu_events(const std::string& trace) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"menu-set \"Add body\" ", "add"},      {"menu-set \"Remove body\" ", "remove"},
      {"menu-set \"M&ultimer\" ", "symmetry"}, {"menu-set 5 0 ", "parameters"},
      {"menu-set 5 1 ", "transformations"}};
  std::vector<std::string> events;
  for (const std::string& line : text_lines(trace)) {
    for (const auto& [prefix, name] : entries)
      if (line.rfind(prefix, 0) == 0)
        events.push_back(name + (line.substr(prefix.size()) == "grey" ? " greyed" : " enabled"));
    if (line.rfind("dialog-open 113 ", 0) == 0) events.push_back("open");
    if (line.rfind("dialog-raise 113", 0) == 0) events.push_back("raise");
    if (line.rfind("dialog-close 113 ", 0) == 0)
      events.push_back("close by " + line.substr(line.rfind(' ') + 1));
  }
  // Does the run of the five entries in one state start at event i?
  auto five_at = [&](std::size_t i, const std::string& state) {
    if (i + entries.size() > events.size()) return false;
    for (std::size_t k = 0; k < entries.size(); ++k)
      if (events[i + k] != entries[k].second + " " + state) return false;
    return true;
  };
  std::vector<std::string> collapsed;
  for (std::size_t i = 0; i < events.size();) {
    if (five_at(i, "greyed") || five_at(i, "enabled")) {
      collapsed.push_back(five_at(i, "greyed") ? "greyed" : "enabled");
      i += entries.size();
    } else {
      collapsed.push_back(events[i++]);
    }
  }
  return collapsed;
}

// The edit fields' texts of each opening of the panel.
std::vector<std::map<int, std::string>> opened_fields(const std::string& trace) {
  std::vector<std::map<int, std::string>> openings;
  bool in_opening = false;
  for (const std::string& line : text_lines(trace)) {
    if (line.rfind("dialog-open 113 ", 0) == 0) {
      openings.emplace_back();
      in_opening = true;
      continue;
    }
    const std::string prefix = "control 113 ";
    if (!in_opening || line.rfind(prefix, 0) != 0) {
      in_opening = false;
      continue;
    }
    const std::size_t edit = line.find(" edit \"");
    if (edit == std::string::npos) continue;
    const int control = std::stoi(line.substr(prefix.size(), edit - prefix.size()));
    openings.back()[control] = line.substr(edit + 7, line.size() - edit - 8);
  }
  return openings;
}

using MultiPanelRun = testing::BenchProgramRun;

TEST_F(MultiPanelRun, MenusSelectRaiseAndReopenedFields) {
  write_bodies();
  std::ofstream(dir() / "run1.dat") << "0.01 1.0\n";
  script("menu \"Modelling\" \"MultiBody\"\nmenu \"Modelling\" \"MultiBody\"\n"
         "set \"p113_1037\" \"0.5\"\nset \"p113_1036\" \"3.7\"\nset \"p113_1039\" \"lyz\"\n"
         "set \"p113_1042\" \"2.5\"\nset \"p113_1057\" \"0.25\"\nclick \"p113_1043\"\n"
         "file -> " + (dir() / "run1.dat").string() + "\n"
         "click \"p113_1043\"\nfile -> cancel\n"
         // typed, but no button reads it before Finish
         "set \"p113_1037\" \"0.9\"\nclick \"p113_1047\"\n"
         "menu \"Modelling\" \"MultiBody\"\nclose \"p113_113\"\n"
         "menu \"Modelling\" \"MultiBody\"\nclick \"p113_1044\"\n"
         // the active-group panel and the two-body panel opened and closed beside it
         "menu \"A&ctive body\"\nclick \"p112_1032\"\nmenu \"Modelling\" \"Heterodimer\"\n"
         "click \"p101_1007\"\nclick \"p113_1047\"\nkey 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
  // Greyed before each opening, a second MultiBody raises the open panel, Select closes and
  // opens it again (the menus stay greyed), Finish and the frame's close enable them again.
  const std::vector<std::string> expected = {
      "add enabled", "remove enabled", "symmetry enabled",  // the bar as it is built
      "greyed", "open", "raise",                   // MultiBody twice
      "close by 0", "greyed", "open",              // Select with run1.dat
      "close by 0", "greyed", "open",              // Select cancelled
      "close by 0", "enabled",                  // Finish
      "greyed", "open", "close by 2", "enabled",   // the frame's close
      "greyed", "open",
      "add greyed", "remove greyed", "symmetry greyed",    // the group panel greys the bar
      "add enabled", "remove enabled", "symmetry enabled",  // and its Cancel enables it,
      "greyed",                                             // less what the open panel greys
      "greyed",                                             // the two-body panel's opening
      "close by 0", "enabled"};                             // its Finish leaves them; this one's

  EXPECT_EQ(panel_and_menu_events(text), expected) << text;
  // The resource's place in the frame's inside (from 27,46 on the screen: the frame at 25,25,
  // its menu bar), moved left to end at the frame's right edge.
  EXPECT_EQ(trace_lines(text, "dialog-open 113 \"Multi-body fit\" modeless at 406,62 size 568x193").size(), 5u)
      << text;
  const std::vector<std::map<int, std::string>> fields = opened_fields(text);
  ASSERT_EQ(fields.size(), 5u) << text;
  // The start values.
  EXPECT_EQ(fields[0].at(1035), "");
  EXPECT_EQ(fields[0].at(1036), "1");
  EXPECT_EQ(fields[0].at(1037), "1.000");
  EXPECT_EQ(fields[0].at(1038), "t.fit");
  EXPECT_EQ(fields[0].at(1040), "1.000");
  EXPECT_EQ(fields[0].size(), 18u);
  // Select read what was typed (3.7 as unit code 3) and named the fit file after run1.dat.
  const std::map<int, std::string> selected = {
      {1035, "run1.dat"}, {1036, "3"},      {1037, "0.5000"}, {1038, "run1.fit"},
      {1039, "lyz"},      {1042, "2.500"}, {1057, "0.2500"}};
  for (const auto& [control, shown] : selected) EXPECT_EQ(fields[1].at(control), shown) << control;
  // A cancelled dialog: no data file, ".fit"; then every reopening shows the values last read,
  // not the range typed before Finish.
  for (std::size_t opening : {2u, 3u, 4u}) {
    std::map<int, std::string> last = selected;
    last[1035] = "";
    last[1038] = ".fit";
    for (const auto& [control, shown] : last)
      EXPECT_EQ(fields[opening].at(control), shown) << "opening " << opening << " control " << control;
  }
  // Hide Plot with no curve-fit window open only resets the flag; no box, no message.
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u) << text;
  EXPECT_EQ(text.find("error: resource"), std::string::npos);
  // The labels as the resource spells them, blanks included, and the six buttons (at each of
  // the five openings and five closings).
  for (const char* label : {"Output  fit  file", "Amplitude factor 3 ", "Amplitude factor 7 ",
                            "Scale for s-vector (1,2,3,4)", "7 body (*.alm)"})
    EXPECT_EQ(trace_lines(text, std::string("control 113 -1 label \"") + label + "\"").size(), 10u)
        << label;
  EXPECT_EQ(trace_lines(text, "control 113 -1 label ").size(), 180u);
  for (const char* button : {"1043 button \"Select\"", "1044 button \"Hide Plot\"",
                             "1045 button \"Compute\"", "1046 button \"Refine\"",
                             "1047 button \"Finish\"", "1058 button \"Load previous\""})
    EXPECT_EQ(trace_lines(text, std::string("control 113 ") + button).size(), 10u) << button;
}

}  // namespace
}  // namespace pelmo::modelbench
