// The dialog module, top-level menu items, extended keys, scrolled text buffers and fonts of
// the window layer, run in-process offscreen with scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "qw/dialog.hpp"
#include "qw/keys.hpp"
#include "qw/layer.hpp"
#include "qw/script.hpp"
#include "qw/session.hpp"  // for key_wait_pending
#include "window_session.hpp"

namespace pelmo {
namespace {

using qw::CallbackKind;
using qw::ControlKind;
using testing::run_session;

constexpr int test_dialog = 900;

// A dialog of every control kind at the slot dialog's resource place.
qw::DialogTemplate every_kind_dialog(int number = test_dialog) {
  return {number,
          "Test dialog",
          {250, 130, 337, 321},
          {{1001, ControlKind::edit, "start", {10, 10, 100, 12}},
           {1002, ControlKind::check, "Sync", {10, 30, 60, 12}},
           {1003, ControlKind::spinner, "", {10, 50, 30, 12}},
           {1004, ControlKind::button, "Run", {10, 70, 40, 14}},
           {1005, ControlKind::button, "OUT", {60, 70, 40, 14}},
           {1006, ControlKind::label, "Label", {10, 90, 60, 10}}}};
}

TEST(WindowDialogScript, NewStepsParseAndBadOnesAreRefused) {
  const auto steps = qw::parse_script(
      "menu \"Tools\"\nkey Up\nkey Ctrl+Right\nkey F11\nspin \"14099\" up\nspin \"14099\" -3\n"
      "move-dialog \"106\" 300 200\nclick \"13018\"\n");
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].texts, std::vector<std::string>{"Tools"});
  // Extended keys: prefix and code, as the PC keyboard's getch gives them.
  EXPECT_EQ(std::make_pair(steps[1].key, steps[1].second_key), std::make_pair(224, 72));
  EXPECT_EQ(std::make_pair(steps[2].key, steps[2].second_key), std::make_pair(224, 116));
  EXPECT_EQ(std::make_pair(steps[3].key, steps[3].second_key), std::make_pair(0, 133));
  EXPECT_EQ(steps[4].texts[1], "up");
  EXPECT_EQ(steps[5].numbers, std::vector<int>{-3});
  EXPECT_EQ(steps[6].numbers, (std::vector<int>{300, 200}));
  for (const char* bad : {"spin \"1\" sideways\n", "move-dialog \"106\" 300\n",
                          "move-dialog \"106\" x 2\n", "key Ctrl+F1\n", "menu\n"}) {
    EXPECT_THROW(qw::parse_script(bad), qw::ScriptError) << bad;
  }
}

TEST(WindowKeys, TableOfExtendedKeys) {
  struct Case {
    const char* name;
    int prefix, code;
  } cases[] = {
      // getch codes of the PC keyboard (IBM PC AT extended codes); F keys with prefix 0.
      {"Up", 224, 72},        {"Down", 224, 80},       {"Left", 224, 75},
      {"Right", 224, 77},     {"Ctrl+Up", 224, 141},   {"Ctrl+Down", 224, 145},
      {"Ctrl+Left", 224, 115}, {"Ctrl+Right", 224, 116}, {"Home", 224, 71},
      {"End", 224, 79},       {"PageUp", 224, 73},     {"PageDown", 224, 81},
      {"F1", 0, 59},          {"F10", 0, 68},          {"F11", 0, 133},
      {"F12", 0, 134},
  };
  for (const Case& c : cases) {
    const auto key = qw::extended_key(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->prefix, c.prefix) << c.name;
    EXPECT_EQ(key->code, c.code) << c.name;
  }
  EXPECT_EQ(qw::extended_keys().size(), 24u);
  EXPECT_FALSE(qw::extended_key("Insert"));
}

TEST(WindowKeys, ExtendedKeysReachAKeyWaitAsTwoCodes) {
  std::vector<int> codes;
  std::string line;
  const auto run = run_session("key Up\nkey F11\nkey Ctrl+Right\nline \"typed\"\n", [&] {
    for (int i = 0; i < 6; ++i) codes.push_back(qw::wait_key(17));
    qw::read_line(6, line);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(codes, (std::vector<int>{224, 72, 0, 133, 224, 116}));
  EXPECT_EQ(line, "typed");
  EXPECT_TRUE(run.has("key Up 224 72 -> unit 17")) << run.trace;
  EXPECT_TRUE(run.has("key 72 -> unit 17 kept"));
  EXPECT_TRUE(run.has("key F11 0 133 -> unit 17"));
  EXPECT_TRUE(run.has("key Ctrl+Right 224 116 -> unit 17"));
}

// Keys typed into a text window with QTest, as a user types them.
TEST(WindowKeys, TypedExtendedKeysComeAsTwoCodes) {
  testing::ensure_application();
  std::vector<int> codes;
  qw::Options options;
  options.interactive = true;
  options.idle_timeout_ms = 20000;
  const auto run = run_session("", [&] {
    qw::open_text_window(17, "Help Window", 0, 0, 40, 10);
    // One key each time a key wait waits, as a user types at the prompt.
    QMetaObject::invokeMethod(qApp, [] {
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        static int sent = 0;
        if (!qw::session().key_wait_pending()) return;
        QWidget* view = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* found = top->findChild<QWidget*>("unit-17")) view = found;
        if (!view) return;
        if (sent == 0) QTest::keyClick(view, Qt::Key_F12);
        if (sent == 1) QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        if (sent == 2) {
          QTest::keyClick(view, Qt::Key_Return);
          timer->stop();
          timer->deleteLater();
        }
        ++sent;
      });
      timer->start(5);
    }, Qt::QueuedConnection);
    // F12 and Ctrl+Left give two codes each, of which the second is kept for the next wait.
    for (int i = 0; i < 5; ++i) {
      codes.push_back(qw::wait_key(17));
    }
  }, options);
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(codes, (std::vector<int>{0, 134, 224, 115, 13}));
}

TEST(WindowMenus, TopLevelItemsActAndWholeMenusGrey) {
  int tools = 0;
  const auto run = run_session("menu \"Tools\"\nmenu \"Peak\"\nkey Enter\nmenu \"Peak\"\n", [&] {
    const int tools_menu = qw::add_menu_action("Tools", [&] { ++tools; });
    const int peak_menu = qw::add_menu_action("Peak", [&] { qw::set_menu_enabled(tools_menu, false); });
    qw::add_menu("Help", {{"About", {}}});
    qw::wait_key(15);
    qw::set_menu_enabled(peak_menu, false);
    qw::wait_key(15);
  });
  EXPECT_EQ(tools, 1);
  EXPECT_TRUE(run.has("menu \"Tools\" acts itself"));
  EXPECT_TRUE(run.has("menu-set \"Tools\" grey"));
  EXPECT_TRUE(run.has("menu-state \"Tools\" grey"));
  EXPECT_TRUE(run.has("menu-state \"Peak\" grey"));
  EXPECT_TRUE(run.has("menu-state \"Help\" enabled"));
  EXPECT_TRUE(run.has("give-up: Window script line 4 (menu \"Peak\"): the menu is grey")) << run.trace;
  EXPECT_EQ(run.status, 1);
}

// Commands posted to the program thread run inside its key wait, on that thread, and the
// wait returns command_key; one chosen while the program was busy runs at its next key wait.
TEST(WindowMenus, CommandsPostedToTheProgramThreadRunInItsKeyWait) {
  std::vector<int> keys;
  std::vector<bool> on_program_thread;
  std::thread::id program;
  const auto run = run_session("menu \"Add\"\nkey a\nmenu \"Bench\" \"Item\"\nkey 255\n", [&] {
    program = std::this_thread::get_id();
    auto note = [&] { on_program_thread.push_back(std::this_thread::get_id() == program); };
    qw::add_menu_action("Add", qw::on_program_thread(note));
    qw::add_menu("Bench", {{"Item", qw::on_program_thread(note)}});
    for (int key = 0; key != 255;) keys.push_back(key = qw::wait_key(12));
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(keys, (std::vector<int>{qw::command_key, 'a', qw::command_key, 255}));
  EXPECT_EQ(on_program_thread, (std::vector<bool>{true, true}));
  EXPECT_EQ(run.lines("command on the program thread, unit 12").size(), 2u);
}

TEST(WindowMenus, ClosingTheFrameEndsWithStatusZero) {
  const auto run = run_session("close \"frame\"\n", [] {
    qw::add_menu_action("Tools", [] {});
    for (;;) qw::wait_key(15);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_TRUE(run.has("frame closed"));
}

TEST(WindowTextBuffer, ScrolledForRealInsideItsBuffer) {
  std::vector<int> tops;
  std::string kept;
  const auto run = run_session("", [&] {
    qw::open_text_window(17, "Help Window", 0, 0, 40, 10);
    qw::set_text_buffer(17, 82, 300);
    for (int i = 1; i <= 5; ++i) qw::write_text(17, "line " + std::to_string(i) + "\n");
    tops.push_back(qw::text_window_top(17));  // the place holds the cursor: top 0
    qw::scroll_window(17);
    tops.push_back(qw::text_window_top(17));  // the buffer's 300 rows go on below
    for (int i = 6; i <= 320; ++i) qw::write_text(17, "line " + std::to_string(i) + "\n");
    // 321 lines written into 300 rows: the oldest went, the cursor's line is the last shown.
    tops.push_back(qw::text_window_top(17));
    qw::scroll_window(17);  // at the buffer's end: stays
    tops.push_back(qw::text_window_top(17));
    kept = qw::unit_text(17);
    qw::clear_window(17, 0xFFFFFF);
    tops.push_back(qw::text_window_top(17));
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(tops, (std::vector<int>{0, 1, 290, 290, 0}));
  EXPECT_TRUE(run.has("scroll 17 top 1"));
  // 320 lines and the cursor's empty line in 300 rows: lines 1 to 21 went.
  EXPECT_EQ(kept.substr(0, 8), "line 22\n");
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 299);
}

TEST(WindowTextBuffer, TheWheelScrollsThroughTheBuffer) {
  std::vector<int> tops;
  const auto run = run_session("", [&] {
    qw::open_text_window(17, "Help Window", 0, 0, 40, 10);
    for (int i = 1; i <= 50; ++i) qw::write_text(17, "line " + std::to_string(i) + "\n");
    tops.push_back(qw::text_window_top(17));  // the cursor's empty line 51 is the last shown
    auto wheel = [](int notches) {
      QMetaObject::invokeMethod(qApp, [notches] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (auto* view = top->findChild<QWidget*>("unit-17")) {
            QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &event);
          }
        }
      }, Qt::BlockingQueuedConnection);
    };
    wheel(1);
    tops.push_back(qw::text_window_top(17));
    wheel(-5);  // not past the end
    tops.push_back(qw::text_window_top(17));
    wheel(30);  // not before the first line
    tops.push_back(qw::text_window_top(17));
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(tops, (std::vector<int>{41, 38, 41, 0}));
}

TEST(WindowFonts, OptionStringsWithFallbacksGiveTheCell) {
  std::optional<qw::FontCell> fixed, raster_fallback, missing_face, proportional, nothing;
  int registered = 0;
  const auto run = run_session("", [&] {
    registered = qw::register_fonts("c:\\f32\\lib\\*.fon");
    fixed = qw::select_font(15, "h14w10f");
    raster_fallback = qw::select_font(15, "h14w10r");
    missing_face = qw::select_font(15, "t'No Such Face'h14w10f");
    proportional = qw::select_font(15, "h10w5p");
    nothing = qw::select_font(15, "w10f");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(registered, 0);
  ASSERT_TRUE(fixed && raster_fallback && missing_face && proportional);
  // A 14-pixel font is at least 14 pixels high; a missing face gives the fixed font's cell.
  EXPECT_GE(fixed->height, 14);
  EXPECT_GT(fixed->average_width, 0);
  EXPECT_EQ(raster_fallback->height, fixed->height);
  EXPECT_EQ(missing_face->height, fixed->height);
  EXPECT_EQ(missing_face->average_width, fixed->average_width);
  EXPECT_LT(proportional->height, fixed->height);
  EXPECT_FALSE(nothing);
  EXPECT_TRUE(run.has("font 15 \"w10f\" -> none"));
}

// Set and read every control kind from the program thread, before and after showing.
TEST(WindowDialog, ControlsSetAndReadByNumber) {
  struct Read {
    std::string what, got, expected;
  };
  std::vector<Read> reads;
  bool refused = true;
  const auto run = run_session("key Enter\n", [&] {
    qw::add_dialog_template(every_kind_dialog());
    refused = !qw::dialog_init(999);
    ASSERT_TRUE(qw::dialog_init(test_dialog));
    auto note = [&](std::string what, auto got, auto expected) {
      reads.push_back({std::move(what), std::to_string(got), std::to_string(expected)});
    };
    reads.push_back({"start text", qw::dialog_text(test_dialog, 1001), "start"});
    qw::dialog_set_text(test_dialog, 1001, std::string(300, 'x'));
    note("text cut at 256", qw::dialog_text(test_dialog, 1001).size(), 256u);
    qw::dialog_set_range(test_dialog, 1003, 1, 9999);
    qw::dialog_set_position(test_dialog, 1003, 10000);
    note("position kept in range", qw::dialog_position(test_dialog, 1003), 9999);
    qw::dialog_set_checked(test_dialog, 1002, true);
    note("checked", qw::dialog_checked(test_dialog, 1002), true);
    qw::dialog_set_enabled(test_dialog, 1004, false);
    note("disabled", qw::dialog_enabled(test_dialog, 1004), false);
    note("unknown control", qw::dialog_position(test_dialog, 4711), 0);
    qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
    qw::dialog_set_text(test_dialog, 1006, "shown label");
    reads.push_back({"label after show", qw::dialog_text(test_dialog, 1006), "shown label"});
    qw::wait_key(15);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_TRUE(refused);
  EXPECT_TRUE(run.has("dialog-refused 999"));
  for (const Read& r : reads) EXPECT_EQ(r.got, r.expected) << r.what;
  // Resource place 250,130 by 337x321 units: 375,211 by 505x521 pixels (base units 6 by 13)
  // in the frame's inside, which begins at 2,21 on the screen (the frame at 0,0, its border
  // and its menu bar).
  EXPECT_TRUE(run.has("dialog-open 900 \"Test dialog\" modeless at 377,232 size 505x521")) << run.trace;
  EXPECT_TRUE(run.has("control 900 1002 check \"Sync\" on"));
  EXPECT_TRUE(run.has("control 900 1003 spinner 9999 range 1..9999"));
  EXPECT_TRUE(run.has("control 900 1004 button \"Run\" disabled"));
  EXPECT_TRUE(run.has("menu-state \"File\" enabled"));
}

// Handlers of every kind from script steps; a push button without a handler closes.
TEST(WindowDialog, HandlerKindsAndTheClosingDefault) {
  std::vector<std::pair<int, CallbackKind>> calls;
  std::string typed;
  bool checked = false;
  int position = 0;
  const auto run = run_session(
      "set \"1001\" \"typed\"\ncheck \"1002\" on\nspin \"1003\" up\nspin \"1003\" 9\n"
      "click \"1004\"\nclick \"1005\"\nkey Enter\n",
      [&] {
        qw::add_dialog_template(every_kind_dialog());
        qw::dialog_init(test_dialog);
        qw::dialog_set_range(test_dialog, 1003, 1, 10);
        qw::dialog_set_position(test_dialog, 1003, 5);
        auto record = [&](int, int control, CallbackKind kind) {
          calls.emplace_back(control, kind);
          if (control == 1004) {
            typed = qw::dialog_text(test_dialog, 1001);
            checked = qw::dialog_checked(test_dialog, 1002);
            position = qw::dialog_position(test_dialog, 1003);
          }
        };
        for (int control : {test_dialog, 1001, 1002, 1003, 1004})
          qw::dialog_set_handler(test_dialog, control, record);
        qw::dialog_show_modeless(test_dialog, qw::DialogOwner::none);
        qw::wait_key(15);
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  const std::vector<std::pair<int, CallbackKind>> expected = {
      {test_dialog, CallbackKind::init}, {1001, CallbackKind::change},
      {1002, CallbackKind::change},      {1003, CallbackKind::change},
      {1003, CallbackKind::change},      {1004, CallbackKind::clicked}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(typed, "typed");
  EXPECT_TRUE(checked);
  EXPECT_EQ(position, 9);
  EXPECT_EQ(run.lines("dialog-close 900 at 375,211 size 505x521 by 1005").size(), 1u)
      << run.trace;
  EXPECT_TRUE(run.has("control 900 1001 edit \"typed\""));
}

// A drop-down list set by a script step by item or by text; controls reached by their names
// "p<dialog>_<control>" on a dialog that is not the innermost; the close handler of a dialog
// closed by its window; a beep in the trace.
TEST(WindowDialog, ListsNamedControlsCloseHandlerAndBeep) {
  std::vector<std::string> texts;
  std::vector<std::pair<int, CallbackKind>> calls;
  const auto run = run_session(
      "set \"p901_1007\" \"cyan\"\nset \"p901_1007\" \"Magenta\"\nset \"p900_1001\" \"named\"\n"
      "click \"p901_1004\"\nclose \"p900_900\"\nkey Enter\n",
      [&] {
        qw::add_dialog_template(every_kind_dialog());
        qw::DialogTemplate lists = every_kind_dialog(901);
        lists.controls.push_back({1007, ControlKind::list, "", {10, 110, 60, 40}});
        qw::add_dialog_template(lists);
        qw::dialog_init(test_dialog);
        qw::dialog_init(901);
        qw::dialog_set_items(901, 1007, {"violet", "cyan", "black"});
        qw::dialog_set_text(901, 1007, "black");
        auto record = [&](int dialog, int control, CallbackKind kind) {
          calls.emplace_back(control, kind);
          if (dialog == 901 && control == 1007) texts.push_back(qw::dialog_text(901, 1007));
        };
        qw::dialog_set_handler(901, 1007, record);
        qw::dialog_set_handler(901, 1004, record);
        qw::dialog_set_handler(test_dialog, 1001, record);
        qw::dialog_set_close_handler(test_dialog, record);
        qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
        qw::dialog_show_modeless(901, qw::DialogOwner::frame);
        qw::beep(4000, 500);
        qw::wait_key(15);
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(texts, (std::vector<std::string>{"cyan", "Magenta"}));
  const std::vector<std::pair<int, CallbackKind>> expected = {
      {1007, CallbackKind::change}, {1007, CallbackKind::change}, {1001, CallbackKind::change},
      {1004, CallbackKind::clicked}, {test_dialog, CallbackKind::closed}};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(run.has("control 901 1007 list \"black\" items 3")) << run.trace;
  EXPECT_TRUE(run.has("control 900 1001 edit \"named\""));
  EXPECT_TRUE(run.has("handler 900 900 closed"));
  EXPECT_TRUE(run.has("beep 4000 500"));
}

// A dialog closed by its window's close box runs its close handler while its controls still
// read as the window left them (a typed text, a checked box), so that the handler can keep
// them; a dialog closed by the program runs no such handler.
TEST(WindowDialog, CloseHandlerReadsTheControlsAsLeft) {
  std::string text;
  bool checked = false;
  bool exists = false;
  int closings = 0;
  const auto run = run_session(
      "set \"p900_1001\" \"typed\"\ncheck \"p900_1002\" on\nclose \"p900_900\"\nkey Enter\n", [&] {
        qw::add_dialog_template(every_kind_dialog());
        for (int round = 0; round < 2; ++round) {
          qw::dialog_init(test_dialog);
          qw::dialog_set_close_handler(test_dialog, [&](int, int, CallbackKind) {
            ++closings;
            text = qw::dialog_text(test_dialog, 1001);
            checked = qw::dialog_checked(test_dialog, 1002);
            exists = qw::dialog_exists(test_dialog);
          });
          qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
          if (round == 0) qw::wait_key(15);
        }
        qw::dialog_close(test_dialog);
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(text, "typed");
  EXPECT_TRUE(checked);
  EXPECT_TRUE(exists);
}

// Captions laid out for a narrower font than the system's show whole: a label grows into the
// free room beside it, a button's caption (and a label with no room) takes a smaller font. The
// labels and buttons of the model bench's transformation panel, which were cut to "X0-cen",
// "Alph" and "bsolute shif".
TEST(WindowDialog, CaptionsFitTheirControls) {
  struct Shown {
    std::string text;
    int needed = 0, width = 0;
  };
  std::vector<Shown> shown;
  const auto run = run_session("key Enter\n", [&] {
    qw::add_dialog_template({test_dialog, "Transformation", {265, 10, 277, 98},
                             {{-1, ControlKind::label, "X0-center", {8, 7, 29, 8}},
                              {1000, ControlKind::edit, "", {46, 7, 37, 12}},
                              {-1, ControlKind::label, "Alpha", {120, 7, 19, 8}},
                              {1003, ControlKind::edit, "", {158, 7, 36, 13}},
                              {-1, ControlKind::label, "Active Body", {111, 73, 37, 8}},
                              {1013, ControlKind::edit, "", {158, 70, 36, 13}},
                              {-1, ControlKind::label, "Angle", {8, 30, 18, 8}},
                              {1001, ControlKind::edit, "", {26, 29, 37, 12}},
                              {1014, ControlKind::button, "Absolute shift", {209, 7, 50, 14}},
                              {1007, ControlKind::button, "Relative shift", {209, 28, 50, 14}}}});
    qw::dialog_init(test_dialog);
    qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
    qw::session().gui_call([&] {
      for (QWidget* widget : QApplication::allWidgets()) {
        QString caption;
        int margin = 1;
        if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
          caption = button->text();
          margin = 8;
        }
        if (caption.isEmpty() || !widget->objectName().startsWith("p900_")) continue;
        shown.push_back({caption.toStdString(), widget->fontMetrics().horizontalAdvance(caption) + margin,
                         widget->width()});
      }
    });
    qw::wait_key(15);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(shown.size(), 6u);
  for (const Shown& s : shown) EXPECT_LE(s.needed, s.width) << s.text;
}

// A text window's place grows with its window: more rows show, the cursor's line in sight.
TEST(WindowTextBuffer, PlaceGrowsWithItsWindow) {
  int rows_before = 0, rows_after = 0;
  std::string shown_last;
  const auto run = run_session("key Enter\n", [&] {
    qw::open_text_window(6, "Command Window", 0, 0, 40, 5);
    for (int k = 1; k <= 30; ++k) qw::write_text(6, "line " + std::to_string(k) + "\n");
    qw::session().gui_call([&] {
      qw::Unit* unit = qw::session().find_unit(6);
      rows_before = unit->rows;
      unit->window->resize(unit->window->width(), unit->window->height() + 10 * 16);
    });
    qw::session().gui_call([&] {
      qw::Unit* unit = qw::session().find_unit(6);
      rows_after = unit->rows;
      shown_last = unit->lines[static_cast<std::size_t>(unit->top + unit->rows - 2)];
    });
    qw::wait_key(6);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(rows_before, 5);
  EXPECT_EQ(rows_after, 15);
  EXPECT_EQ(shown_last, "line 30");  // the line above the cursor's empty line
}

// The text windows grow with the frame, as rigidfitqw's command window does when its frame is
// enlarged: by as many rows and columns as the frame grows, the cursor's line in sight, and
// back when the frame shrinks again; a graphics window keeps its size.
TEST(WindowTextBuffer, PlaceGrowsWithTheFrame) {
  struct Seen {
    int rows = 0;
    QSize text, graphics;
    std::string last;  // the line above the cursor's empty line, at the foot of the place
  };
  std::vector<Seen> seen;
  const auto run = run_session("key Enter\n", [&] {
    qw::open_text_window(6, "Command Window", 0, 0, 40, 5);
    for (int k = 1; k <= 30; ++k) qw::write_text(6, "line " + std::to_string(k) + "\n");
    qw::open_graphics_window(15, "Graphics Window", 64, 48, 400, 0);
    auto look = [&] {
      qw::session().gui_call([&] {
        qw::Unit* text = qw::session().find_unit(6);
        qw::Unit* graphics = qw::session().find_unit(15);
        seen.push_back({text->rows, text->view->size(), graphics->view->size(),
                        text->lines[static_cast<std::size_t>(text->top + text->rows - 2)]});
      });
    };
    auto grow_frame = [&](int width, int height) {
      qw::session().gui_call([&] {
        QMainWindow* frame = qw::session().frame;
        frame->resize(frame->width() + width, frame->height() + height);
      });
    };
    look();
    grow_frame(80, 10 * 16);
    look();
    grow_frame(-80, -10 * 16);
    look();
    qw::wait_key(15);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].rows, 5);
  EXPECT_EQ(seen[0].text, QSize(40 * 8, 5 * 16));
  EXPECT_EQ(seen[1].rows, 15);
  EXPECT_EQ(seen[1].text, QSize(40 * 8 + 80, 15 * 16));
  EXPECT_EQ(seen[2].rows, 5);
  EXPECT_EQ(seen[2].text, seen[0].text);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.last, "line 30");
    EXPECT_EQ(s.graphics, QSize(64, 48));
  }
}

// A raised dialog is the innermost open one: a step by control number reaches it, not the
// dialog shown after it; raising a dialog that is not shown does nothing.
TEST(WindowDialog, RaisedDialogTakesTheSteps) {
  std::string first, second;
  const auto run = run_session("set \"1001\" \"raised\"\nkey Enter\n", [&] {
    qw::add_dialog_template(every_kind_dialog());
    qw::add_dialog_template(every_kind_dialog(901));
    qw::dialog_init(test_dialog);
    qw::dialog_init(901);
    qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
    qw::dialog_show_modeless(901, qw::DialogOwner::frame);
    qw::dialog_raise(test_dialog);
    qw::dialog_raise(902);
    qw::wait_key(15);
    first = qw::dialog_text(test_dialog, 1001);
    second = qw::dialog_text(901, 1001);
  });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(first, "raised");
  EXPECT_EQ(second, "start");
  EXPECT_EQ(run.lines("dialog-raise ").size(), 1u) << run.trace;
  EXPECT_TRUE(run.has("dialog-raise 900")) << run.trace;
}

// A handler closes its dialog and builds it anew at the place the old one stood; the new one
// comes from the event loop, so 1000 cycles run at one stack depth.
TEST(WindowDialog, CloseAndReopenKeepsPlaceAndStackDepth) {
  constexpr int cycles = 1000;
  std::vector<std::uintptr_t> depths;
  qw::ScreenPlace stored;
  std::function<void()> open_dialog;
  open_dialog = [&] {
    qw::dialog_init(test_dialog);
    qw::dialog_set_handler(test_dialog, test_dialog, [&](int, int, CallbackKind) {
      char probe = 0;
      depths.push_back(reinterpret_cast<std::uintptr_t>(&probe));
      if (stored.width != 0) qw::dialog_move(test_dialog, stored);
    });
    qw::dialog_set_handler(test_dialog, 1004, [&](int, int, CallbackKind) {
      stored = *qw::dialog_place(test_dialog);
      qw::dialog_close(test_dialog);
      open_dialog();
    });
    qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
  };
  std::string script = "move-dialog \"900\" 300 200\n";
  for (int i = 0; i < cycles; ++i) script += "click \"1004\"\n";
  script += "key Enter\n";
  const auto run = run_session(script, [&] {
    qw::add_dialog_template(every_kind_dialog());
    open_dialog();
    qw::wait_key(15);
  });
  EXPECT_EQ(run.status, 0) << run.trace.substr(0, 2000);
  ASSERT_EQ(depths.size(), static_cast<std::size_t>(cycles + 1));
  // Every init handler after the first runs from the event loop at the same depth.
  for (std::size_t i = 2; i < depths.size(); ++i) ASSERT_EQ(depths[i], depths[1]) << i;
  EXPECT_EQ(run.lines("dialog-open 900 \"Test dialog\" modeless at 300,200 size 505x521").size(),
            static_cast<std::size_t>(cycles));
  EXPECT_TRUE(run.has("dialog-move 900 at 300,200 size 505x521"));
}

// A modal dialog from the program thread and one from a menu callback (GUI thread) each wait
// until closed and return the control that closed them.
TEST(WindowDialog, ModalDialogsReturnTheirClosingControl) {
  int from_program = -1, from_menu = -1;
  std::string typed;
  const auto run = run_session(
      "click \"1005\"\nmenu \"Range\"\nset \"1001\" \"range text\"\nclick \"1005\"\nkey Enter\n", [&] {
        qw::add_dialog_template(every_kind_dialog());
        qw::add_menu_action("Range", [&] {
          qw::dialog_init(test_dialog);
          from_menu = qw::dialog_show_modal(test_dialog);
          typed = qw::dialog_text(test_dialog, 1001);  // closed: nothing to read
        });
        qw::dialog_init(test_dialog);
        from_program = qw::dialog_show_modal(test_dialog);
        qw::wait_key(15);
      });
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(from_program, 1005);
  EXPECT_EQ(from_menu, 1005);
  EXPECT_EQ(typed, "");
  EXPECT_EQ(run.lines("dialog-open 900 \"Test dialog\" modal").size(), 2u);
  EXPECT_TRUE(run.has("control 900 1001 edit \"range text\""));
}

TEST(WindowDialog, StepsThatCannotActEndTheRun) {
  struct Case {
    std::string script, give_up;
  } cases[] = {
      {"click \"4711\"\n",
       "give-up: Window script line 1 (click \"4711\"): no control 4711 in dialog 900"},
      {"click \"1001\"\n", "give-up: Window script line 1 (click \"1001\"): the control cannot be clicked"},
      {"spin \"1002\" up\n", "give-up: Window script line 1 (spin \"1002\" up): the control is no spinner"},
      {"click \"1004\"\n", "give-up: Window script line 1 (click \"1004\"): the control is disabled"},
      {"move-dialog \"901\" 1 1\n",
       "give-up: Window script line 1 (move-dialog \"901\" 1 1): no dialog of that number is open"},
  };
  for (const Case& c : cases) {
    const auto run = run_session(c.script, [] {
      qw::add_dialog_template(every_kind_dialog());
      qw::dialog_init(test_dialog);
      qw::dialog_set_enabled(test_dialog, 1004, false);
      qw::dialog_show_modeless(test_dialog, qw::DialogOwner::frame);
      qw::wait_key(15);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.has(c.give_up)) << run.trace;
  }
}

}  // namespace
}  // namespace pelmo
