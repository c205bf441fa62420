// The desk's menu bar and its commands: the programs' argument vectors, refusals and failures,
// the commands not yet there, Exit.
#include <gtest/gtest.h>

#include "desk_menus.hpp"
#include "recording_desk_windows.hpp"

namespace pelmo::curvedesk {
namespace {

using testing::ProgramEnded;
using testing::RecordingDeskWindows;

// The full title list is compared in one go, so a menu added, dropped or moved fails here. Tests
// further down pick menus by position, such as 0 for File and 15 for the version entry, and depend
// on this order.
TEST(DeskMenuBar, SixteenMenusInOrder) {
  std::vector<std::string> titles;
  for (const DeskMenu& menu : desk_menu_bar()) titles.emplace_back(menu.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Tools", "Guinfit", "Framestack", "Pdis",
                                              "Peak", "Axis", "Mar2D", "Detector", "Fracfit",
                                              "Bodymix", "Factorview", "Bodyfit", "Save_data",
                                              "Help", " Version 3.0"}));
  // The reference is used after this statement ends, so desk_menu_bar() has to hand out storage
  // that outlives the call.
  const DeskMenu& file = desk_menu_bar()[0];
  // ASSERT rather than EXPECT: items[6] is read below, and a shorter list has to stop the test
  // before that.
  ASSERT_EQ(file.items.size(), 7u);
  EXPECT_EQ(file.items[2].text, "Save screen");
  EXPECT_EQ(file.items[6].command, DeskCommand::exit);
  const DeskMenu& help = desk_menu_bar()[14];
  ASSERT_EQ(help.items.size(), 17u);
  EXPECT_EQ(help.items[16].text, "Quit Help");
  EXPECT_EQ(desk_menu_bar()[15].top.help_key, "ABOUT");
}

// Peak and Guinfit add the current row's path as their one argument, while Axis gets the program
// name alone, with or without a current row.
TEST(DeskPrograms, ArgumentVectorsFromTheDesksDirectory) {
  DeskState state;
  struct Case {
    const char* what;
    DeskCommand command;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{"Peak without a current row", DeskCommand::peak, {"/desk/peak"}},
                        Case{"Guinfit without one", DeskCommand::guinfit, {"/desk/guinfitpanel"}},
                        Case{"Axis", DeskCommand::axis, {"/desk/makeaxis"}}}) {
    EXPECT_EQ(program_vector(c.command, state, "/desk"), c.expected) << c.what;
  }
  // A path of 300 characters with blanks after it: taken whole, trailing blanks dropped.
  const std::string path = "/data/" + std::string(290, 'p') + ".dat";
  // The row needs more than a path to be taken: it is active and has a name as well.
  state.row(4).file_name = "curve.dat";
  state.row(4).path = path + "   ";
  state.row(4).active = true;
  // The directory ends in a slash here and not in the other calls, yet the result is still
  // /desk/peak with a single slash.
  EXPECT_EQ(program_vector(DeskCommand::peak, state, "/desk/"),
            (std::vector<std::string>{"/desk/peak", path}));
  EXPECT_EQ(program_vector(DeskCommand::guinfit, state, "/desk"),
            (std::vector<std::string>{"/desk/guinfitpanel", path}));
  EXPECT_EQ(program_vector(DeskCommand::axis, state, "/desk"),
            (std::vector<std::string>{"/desk/makeaxis"}));
}

// The runner is replaced by a recorder, so no process is started. The refusal has to come before
// the runner is called: with a path of 1100 characters the vector is over 1024 and nothing is
// recorded, while 900 plus the 10 of /desk/peak fits.
TEST(DeskPrograms, StartedRefusedOrFailing) {
  struct Case {
    const char* what;
    std::size_t path_length;
    // Empty means the program started; other text is the failure that start_program reports after
    // its error prefix.
    std::string reason;  // of the runner
    // Tells whether the runner is reached, not whether the start succeeds: the program that cannot
    // start has true here, because its failure comes from the runner itself.
    bool runs;
    std::string line;  // to the command window
  } cases[] = {
      {"a path that fits", 900, "", true, ""},
      {"a vector over 1024 characters is refused", 1100, "", false,
       " CURVEDESK --E- Command line is longer than 1024 characters: peak\n"},
      {"a program that cannot start", 10, "Cannot start /desk/peak: No such file or directory", true,
       " CURVEDESK --E- Cannot start /desk/peak: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // State, windows and records are new for each case, so the command window text and the start
    // count belong to that case alone.
    DeskState state;
    state.row(1).file_name = "a.dat";
    state.row(1).path = std::string(c.path_length, 'q');
    state.row(1).active = true;
    RecordingDeskWindows windows;
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> inputs;
    const ProgramRunner runner = [&](const std::vector<std::string>& argv, const std::string& input) {
      started.push_back(argv);
      inputs.push_back(input);
      return c.reason;
    };
    start_program(DeskCommand::peak, state, windows, "/desk", runner);
    EXPECT_EQ(started.size(), c.runs ? 1u : 0u) << c.what;
    if (c.runs) {
      EXPECT_EQ(started[0][1].size(), c.path_length) << c.what;
      EXPECT_EQ(inputs[0], "/dev/null");
      // A failed start ends the same way as a good one, with window 15, the graphics window,
      // activated last.
      EXPECT_EQ(windows.calls.back(), "activate 15") << c.what;
    }
    EXPECT_EQ(windows.text_of(command_unit), c.line) << c.what;
  }
}

TEST(DeskCommands, NotYetExitAndHelp) {
  DeskRun run;
  // An empty reason counts as a successful start, so a command that launches a program would go
  // through without launching one.
  run.state.runner = [](const std::vector<std::string>&, const std::string&) { return std::string(); };
  // No such file is expected in the working directory, which makes the About entry below show its
  // message box.
  run.help_path = "no-help-here.txt";
  RecordingDeskWindows windows;
  for (const DeskMenu& menu : desk_menu_bar())
    if (menu.items.empty() && menu.top.command != DeskCommand::peak &&
        menu.top.command != DeskCommand::guinfit && menu.top.command != DeskCommand::axis &&
        menu.top.command != DeskCommand::help_topic)
      run_command(run, windows, menu.top);
  // Every command of the bar is there: the tool menus open their dialogs, in the bar's order.
  EXPECT_TRUE(windows.with("note not yet: ").empty());
  // The prefix picks up every dialog whose number begins with 1, so an extra dialog of that kind
  // or a changed order fails as well.
  EXPECT_EQ(windows.with("dialog-init 1"),
            (std::vector<std::string>{"dialog-init 101", "dialog-init 108", "dialog-init 106",
                                      "dialog-init 107", "dialog-init 109", "dialog-init 110",
                                      "dialog-init 112", "dialog-init 113"}));
  run_command(run, windows, desk_menu_bar()[15].top);  // " Version 3.0": About
  EXPECT_TRUE(windows.has("box \" DIALOG \" \"Cannot find help file: no-help-here.txt\""));
  // Exit is not meant to return. In the test it surfaces as ProgramEnded carrying the exit status,
  // and the failure line is reached only if run_command comes back.
  try {
    run_command(run, windows, desk_menu_bar()[0].items[6]);
    ADD_FAILURE() << "Exit returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_TRUE(windows.with("write 6 abort").empty());
}

TEST(DeskStartUp, WindowsInOrderThenKeysForEver) {
  DeskRun run;
  RecordingDeskWindows windows;
  windows.keys = {'a', 224, 72};
  // The exception is swallowed because the checks below look only at what was recorded up to that
  // point.
  try {
    run_desk(run, windows);
  } catch (const ProgramEnded&) {
  }
  std::vector<std::string> order;
  // rfind with position 0 matches only at the start of the string. Calls other than opening and
  // activating are left out, so they may come in between without upsetting the expected order.
  for (const std::string& call : windows.calls)
    if (call.rfind("open", 0) == 0 || call.rfind("activate", 0) == 0) order.push_back(call);
  // The frame of 1024 by 768 becomes 945 by 708 (12/13): graphics 0.65 of it; C = 117, R = 42.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "open-graphics 15 \" 3D-GRAPHICS \" 614x460 at 0,0", "activate 15", "open-plot",
                       "open-text 6 \"Command Window\" at 0,31 size 83x7 buffer 200", "activate 6",
                       "activate 15"}));
  // 224 and 72 are taken as two separate keys: the last one is kept as 72, and the three scripted
  // keys leave three entries for window 15.
  EXPECT_EQ(run.state.last_key, 72);
  EXPECT_EQ(windows.with("key 15").size(), 3u);
}

}  // namespace
}  // namespace pelmo::curvedesk
