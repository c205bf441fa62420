// The window layer itself: script lines parsed or refused by number, waits that no step
// answers, keys to the innermost read, grey menu items, and the real box and file dialog
// clicked with QTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "qw/layer.hpp"
#include "qw/script.hpp"
#include "text_files.hpp"
#include "window_session.hpp"

namespace pelmo {
namespace {

using testing::run_session;

TEST(WindowScript, LinesThatParse) {
  const auto steps = qw::parse_script(
      "# a comment\n\nkey Enter\nkey a\nkey 224\nline \"say \\\"hi\\\"\"\nmenu \"Help\" \"About\"\n"
      "box -> ok\nbox -> cancel\nfile -> /tmp/a.dat readonly\nfile -> cancel\n"
      "expect-box \"Guinfit\" \"File could not be loaded\"\nsnapshot 15 a.png\n"
      "snapshot screen b.png\n");
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(steps[0].key, 13);
  EXPECT_EQ(steps[1].key, 'a');
  EXPECT_EQ(steps[2].key, 224);
  EXPECT_EQ(steps[3].texts[0], "say \"hi\"");
  EXPECT_EQ(steps[4].texts, (std::vector<std::string>{"Help", "About"}));
  EXPECT_FALSE(steps[6].accept);
  EXPECT_TRUE(steps[7].read_only);
  EXPECT_EQ(steps[7].texts[0], "/tmp/a.dat");
  EXPECT_FALSE(steps[8].accept);
  EXPECT_EQ(steps[9].texts[1], "File could not be loaded");
  EXPECT_EQ(steps[0].line_number, 3);
}

TEST(WindowScript, LinesThatAreRefusedByNumber) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"key Enter\nkey NoSuchKey\n", "Window script line 2 not understood: key NoSuchKey"},
      {"line \"open\n", "Window script line 1 not understood: line \"open"},
      {"\n\nbox -> maybe\n", "Window script line 3 not understood: box -> maybe"},
      {"snapshot x.png\n", "Window script line 1 not understood: snapshot x.png"},
      {"file -> a.dat b.dat\n", "Window script line 1 not understood: file -> a.dat b.dat"},
      {"drag \"Button1\"\n", "Window script line 1 not understood: drag \"Button1\""},
      {"check \"Box\" maybe\n", "Window script line 1 not understood: check \"Box\" maybe"},
  };
  for (const Case& c : cases) {
    try {
      qw::parse_script(c.script);
      ADD_FAILURE() << c.script;
    } catch (const qw::ScriptError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(WindowLayer, WaitsThatNoStepAnswersEndTheRun) {
  struct Case {
    std::string script;
    std::function<void()> body;
    std::string give_up;
  } cases[] = {
      {"", [] { qw::message_box("text", "Guinfit"); },
       "give-up: No window script step answers the box \"Guinfit\" \"text\""},
      {"key Enter\n", [] { qw::message_box("text", "Guinfit"); },
       "give-up: Window script line 1 (key Enter): no read waits; the program waits for the box "
       "\"Guinfit\" \"text\""},
      {"box -> ok\n", [] { qw::wait_key(15); },
       "give-up: Window script line 1 (box -> ok): no box waits; the program waits for the key "
       "wait of unit 15"},
      {"expect-box \"A\" \"b\"\n", [] { qw::message_box("c", "A"); },
       "give-up: Window script line 1 (expect-box \"A\" \"b\"): the program waits for the box "
       "\"A\" \"c\""},
      {"line \"x\"\n", [] { qw::open_file_dialog({}); },
       "give-up: Window script line 1 (line \"x\"): no line input waits; the program waits for "
       "the file dialog"},
  };
  for (const Case& c : cases) {
    const auto run = run_session(c.script, c.body);
    EXPECT_EQ(run.status, 1) << c.give_up;
    EXPECT_TRUE(run.has(c.give_up)) << run.trace;
    EXPECT_TRUE(run.has("exit 1"));
  }
}

TEST(WindowLayer, KeysGoToTheInnermostReadGuiThreadFirst) {
  std::string typed;
  int menu_key = 0;
  const auto run = run_session("menu \"Tools\" \"Peek\"\nkey a\nline \"typed line\"\n", [&] {
    qw::add_menu("Tools", {{"Peek", [&] { menu_key = qw::wait_key(17); }}});
    qw::open_text_window(6, "Command Window", 0, 0, 40, 10);
    qw::read_line(6, typed);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(menu_key, 'a');
  EXPECT_EQ(typed, "typed line");
  EXPECT_TRUE(run.has("key 97 -> unit 17"));
  EXPECT_TRUE(run.has("| typed line"));
}

TEST(WindowLayer, ReopenedTextWindowKeepsItsText) {
  std::string kept;
  const auto run = run_session("", [&] {
    qw::open_text_window(17, "Help Window", 0, 0, 40, 10);
    qw::write_text(17, "first line\nsecond");
    qw::close_window(17);
    qw::open_text_window(17, "Help Window", 2, 1, 40, 10);
    qw::write_text(17, " continued\n");
    kept = qw::unit_text(17);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(kept, "first line\nsecond continued\n");
  EXPECT_TRUE(run.has("open-text 17 \"Help Window\" at 2,1 size 40x10"));
}

// A text window paints its paper and text in the colours it was given.
TEST(WindowLayer, TextWindowColours) {
  const auto dir = std::filesystem::temp_directory_path() / ("pelmo-qw-colours-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string png = (dir / "text.png").string();
  const auto run = run_session("snapshot 17 " + png + "\nkey Enter\n", [] {
    qw::open_text_window(17, "Help Window", 0, 0, 20, 4);
    qw::set_text_colours(17, 0xFFFF00, 0x0000FF);
    qw::write_text(17, "##########\n");
    qw::wait_key(17);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_TRUE(run.has("text-colours 17 #FFFF00 on #0000FF")) << run.trace;
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // Below the text only paper; in the first row's cells some pixels of the text's colour.
  EXPECT_EQ(image.pixel(4, 40) & 0xFFFFFFu, 0x0000FFu);
  int yellow = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 80; ++x) yellow += (image.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u;
  EXPECT_GT(yellow, 20);
  std::filesystem::remove_all(dir);
}

// Text keeps the colour it was written in: the colour runs of each line (a repeated colour no
// new run, a typed answer in the colour of its time), the painted cells in those colours, Copy
// the text alone, and a clear and a smaller buffer keeping lines and runs in step.
TEST(WindowLayer, TextKeepsTheColourItWasWrittenIn) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pelmo-qw-runs-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string png = (dir / "text.png").string(), copied = (dir / "copied.txt").string();
  constexpr unsigned black = 0x000000, red = 0xFF0000, blue = 0x0000FF, green = 0x00C800;
  using Runs = std::vector<std::vector<qw::TextRun>>;
  Runs written, cleared, kept;
  std::string answer, kept_text;
  const auto run = run_session(
      "line \"typed\"\nsnapshot 17 " + png + "\nactivate 17\nmenu \"Edit\" \"Copy\"\n" +
          "clipboard text " + copied + "\nkey Enter\n",
      [&] {
        qw::add_menu("Edit", {{"Copy", {}}});
        qw::open_text_window(17, "Help Window", 0, 0, 20, 6);
        qw::write_text(17, "plain\n");
        qw::set_text_colours(17, red, 0xFFFFFF);
        qw::write_text(17, "ab");
        qw::set_text_colours(17, blue, 0xFFFFFF);
        qw::write_text(17, "cd\nef\n");
        qw::set_text_colours(17, blue, 0xFFFFFF);
        qw::write_text(17, "gh");
        qw::set_text_colours(17, red, 0xFFFFFF);
        qw::write_text(17, "Q? ");
        qw::set_text_colours(17, green, 0xFFFFFF);
        qw::read_line(17, answer);
        written = qw::unit_text_colours(17);
        qw::wait_key(17);
        qw::clear_window(17, 0xFFFFFF);
        cleared = qw::unit_text_colours(17);
        for (const auto& [text, rgb] : {std::pair{"r\n", red}, {"g\n", green}, {"b", blue}}) {
          qw::set_text_colours(17, rgb, 0xFFFFFF);
          qw::write_text(17, text);
        }
        qw::set_text_buffer(17, 20, 2);
        kept = qw::unit_text_colours(17);
        kept_text = qw::unit_text(17);
      });
  ASSERT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(answer, "typed");
  EXPECT_EQ(written, (Runs{{{0, black}}, {{0, red}, {2, blue}}, {{0, blue}},
                           {{0, blue}, {2, red}, {5, green}}, {}}));
  EXPECT_EQ(cleared, Runs{{}});
  EXPECT_EQ(kept, (Runs{{{0, green}}, {{0, blue}}}));
  EXPECT_EQ(kept_text, "g\nb");
  EXPECT_TRUE(run.has("unit 17 colours: 0:0 #00C800 1:0 #0000FF")) << run.trace;
  // Copy gives the text as written, without its colours.
  EXPECT_EQ(testing::file_contents(copied), "plain\nabcd\nef\nghQ? typed\n");
  // The picture: each cell's ink in the colour its character was written in.
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  auto ink = [&](int row, int column, unsigned rgb) {
    int count = 0;
    for (int y = row * 16; y < row * 16 + 16; ++y)
      for (int x = column * 8; x < column * 8 + 8; ++x) count += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return count;
  };
  struct Cell {
    int row, column;
    unsigned rgb;
  };
  for (const Cell& c : {Cell{0, 0, black}, Cell{1, 0, red}, Cell{1, 1, red}, Cell{1, 2, blue},
                        Cell{1, 3, blue}, Cell{2, 1, blue}, Cell{3, 3, red}, Cell{3, 6, green}}) {
    EXPECT_GT(ink(c.row, c.column, c.rgb), 3) << c.row << "," << c.column;
    for (unsigned other : {black, red, blue, green}) {
      if (other != c.rgb) {
        EXPECT_EQ(ink(c.row, c.column, other), 0) << c.row << "," << c.column;
      }
    }
  }
  fs::remove_all(dir);
}

TEST(WindowLayer, MenuStatesAndBoxes) {
  bool first = true, second = false;
  const auto run = run_session(
      "box -> cancel\nbox -> ok\nmenu \"Tools\" \"Off\"\n", [&] {
        const int tools = qw::add_menu("Tools", {{"On", [] {}}, {"Off", [] {}}});
        qw::set_menu_state(tools, 0, true, true);
        qw::set_menu_state(tools, 1, false, false);
        first = qw::ok_cancel_box("Overwrite?", "Guinfit");
        second = qw::ok_cancel_box("Overwrite?", "Guinfit");
        qw::message_box("end", "Guinfit");
      });
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_TRUE(run.has("box \"Guinfit\" \"Overwrite?\" [ok cancel]"));
  EXPECT_TRUE(run.has("menu-state \"Tools\" \"On\" enabled checked"));
  EXPECT_TRUE(run.has("menu-state \"Tools\" \"Off\" grey"));
  EXPECT_TRUE(run.has("give-up: Window script line 3 (menu \"Tools\" \"Off\"): the menu item is grey"))
      << run.trace;
  EXPECT_EQ(run.status, 1);
}

TEST(WindowLayer, SnapshotsOfUnitsAndFrame) {
  const auto dir = std::filesystem::temp_directory_path() / ("pelmo-qw-snap-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string unit_png = (dir / "unit.png").string(), frame_png = (dir / "frame.png").string();
  const auto run = run_session("snapshot 15 " + unit_png + "\nsnapshot frame " + frame_png +
                                   "\nkey Enter\n", [] {
    qw::open_graphics_window(15, "Graphics Window", 64, 48, 0, 0);
    qw::draw_line(15, {0, 0, 63, 47}, 0, 0, 63, 47, 0xFF0000, 0xFFFF);
    qw::wait_key(15);
  });
  EXPECT_EQ(run.status, 0);
  QImage image(QString::fromStdString(unit_png));
  ASSERT_EQ(image.size(), QSize(64, 48));
  EXPECT_EQ(image.pixel(10, 7) & 0xFFFFFFu, 0xFF0000u);  // on the line (Bresenham)
  EXPECT_EQ(image.pixel(10, 30) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_FALSE(QImage(QString::fromStdString(frame_png)).isNull());
  std::filesystem::remove_all(dir);
}

// The real widgets: with no script the layer shows a QMessageBox and a non-native
// QFileDialog; QTest clicks them as a user would.
TEST(WindowLayer, RealBoxAndFileDialogClickedWithQTest) {
  testing::ensure_application();
  const auto dir = std::filesystem::temp_directory_path() / ("pelmo-qw-click-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string chosen = (dir / "curve.dat").string();
  std::ofstream(chosen) << "1 2\n";

  // Polls for the top-level widget of a type and acts on it once.
  auto when_shown = [](auto* probe, auto act) {
    using Widget = std::remove_pointer_t<decltype(probe)>;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Widget*>(widget); found && found->isVisible()) {
          timer->stop();
          timer->deleteLater();
          act(found);
          return;
        }
      }
    });
    timer->start(10);
  };
  when_shown(static_cast<QMessageBox*>(nullptr), [](QMessageBox* box) {
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  std::optional<qw::FileAnswer> answer;
  qw::Options options;
  options.interactive = true;
  options.idle_timeout_ms = 20000;
  const auto run = run_session("", [&] {
    qw::message_box("Real box", "Guinfit");
    QMetaObject::invokeMethod(qApp, [&] {
      // The dialog fills its view asynchronously: the name is entered once, then its Open
      // button is clicked whenever it is enabled, until the dialog has gone.
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, timer, [timer, chosen] {
        static bool typed = false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* dialog = qobject_cast<QFileDialog*>(widget);
          if (!dialog || !dialog->isVisible()) continue;
          auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
          auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
          if (!name || !buttons) return;
          if (!typed) {
            // Set, not typed key by key: typing opens the completer's popup, which takes
            // the next click for itself.
            name->setText(QString::fromStdString(chosen));
            typed = true;
          }
          QPushButton* open = buttons->button(QDialogButtonBox::Open);
          if (open && open->isEnabled()) QTest::mouseClick(open, Qt::LeftButton);
          return;
        }
        if (typed) {
          timer->stop();
          timer->deleteLater();
        }
      });
      timer->start(20);
    }, Qt::BlockingQueuedConnection);
    qw::FileRequest request;
    request.filters = {"DATA files(*.dat)", "*.dat"};
    request.initial_directory = dir.string();
    answer = qw::open_file_dialog(request);
  }, options);
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_TRUE(run.has("box -> ok")) << run.trace;
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->path, chosen);
  std::filesystem::remove_all(dir);
}

// Mouse handlers run before the wait that the event answers returns, in the order of the
// events; an unregistered event runs nothing; a wait skips the events it does not wait for.
TEST(WindowMouse, HandlersRunBeforeWaitsInOrder) {
  std::vector<std::string> seen;
  qw::MouseEvent awaited;
  const auto run = run_session(
      "mouse 15 move 10 20\nmouse 15 left-down 11 21\nmouse 15 move 12 22\n"
      "mouse 15 left-double 13 23\nmouse 15 right-down 14 24\n",
      [&] {
        qw::open_graphics_window(15, "Graphics Window", 64, 48, 0, 0);
        qw::register_mouse_event(15, qw::mouse_move | qw::mouse_left_down,
                                 [&](const qw::MouseEvent& e) {
                                   seen.push_back(std::string(qw::mouse_event_name(e.event)) + " " +
                                                  std::to_string(e.x) + "," + std::to_string(e.y));
                                 });
        qw::wait_on_mouse_event(15, qw::mouse_left_down);
        seen.push_back("left wait returned");
        qw::unregister_mouse_event(15, qw::mouse_move);
        qw::wait_on_mouse_event(15, qw::mouse_left_double);
        awaited = qw::wait_on_mouse_event(15, qw::mouse_right_down);
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(seen, (std::vector<std::string>{"move 10,20", "left-down 11,21", "left wait returned"}));
  EXPECT_EQ(awaited.x, 14);
  EXPECT_EQ(awaited.y, 24);
  EXPECT_EQ(awaited.key_state, qw::mouse_state_right);
  EXPECT_TRUE(run.has("mouse 15 move 12,22"));
  EXPECT_TRUE(run.has("mouse-unregister 15 64"));
}

// A mouse step with no mouse wait ends the run like any unanswered step; mouse lines parse
// with a unit, one of the seven events and a pixel, and are refused otherwise.
TEST(WindowMouse, StepsParseAndNeedAWait) {
  const auto steps = qw::parse_script("mouse 15 right-up 3 4\n");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].numbers, (std::vector<int>{15, 3, 4}));
  for (const char* bad : {"mouse 15 middle-down 1 2\n", "mouse 15 move 1\n", "mouse x move 1 2\n"})
    EXPECT_THROW(qw::parse_script(bad), qw::ScriptError) << bad;
  const auto run = run_session("mouse 15 move 1 2\n", [] { qw::wait_key(15); });
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.has("give-up: Window script line 1 (mouse 15 move 1 2): no mouse wait; the "
                      "program waits for the key wait of unit 15"))
      << run.trace;
}

// A pause for a key ("Press CR to terminate the program") that no step answers is end of
// input: the run ends with status 0, after what the program did before it; the program's
// code after the pause does not run.
TEST(WindowLayer, KeyWaitAtTheEndOfTheScriptEndsNormally) {
  bool after = false;
  const auto run = run_session("", [&] {
    qw::open_text_window(6, "Command Window", 0, 0, 40, 10);
    qw::write_text(6, " Press CR to terminate the program");
    qw::wait_key(6);
    after = true;
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_FALSE(after);
  EXPECT_TRUE(run.has("end of input at the key wait of unit 6")) << run.trace;
  EXPECT_TRUE(run.has("exit 0"));
}

// A clock wait shows what was drawn and lasts at least its time.
TEST(WindowLayer, ClockWaitInHundredths) {
  const auto start = std::chrono::steady_clock::now();
  const auto run = run_session("", [] { qw::sleep_hundredths(15); });
  EXPECT_EQ(run.status, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
}  // namespace pelmo
