// The layer's standard menu actions: the selections and Copy onto the clipboard, Paste into
// line reads, Save screen as PNG and BMP and Print into a PDF file, each output read back by a
// tool of its own (Python's zlib, poppler's pdfinfo).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <regex>

#include "qw/layer.hpp"
#include "window_output_files.hpp"
#include "window_session.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::run_session;

std::string file_text(const fs::path& path) { return testing::detail::text_of_file(path.string()); }

// A frame of the window library's menus (items without actions of their own), a command
// window with two lines and a graphics window of 64 by 48 pixels with a red diagonal.
void open_two_windows() {
  qw::add_menu("File", {{"Print ...", {}}, {"Save ...", {}}, {"Save screen", {}}, {"Print", {}}});
  qw::add_menu("Edit", {{"Select text", {}}, {"Select graphics", {}}, {"Select all", {}},
                        {"Copy", {}}, {"Paste", {}}});
  qw::open_text_window(6, "Command Window", 0, 0, 30, 5);
  qw::write_text(6, " Rg ....: 21.5\n I(0) ..: 1.03e+02\n");
  qw::open_graphics_window(15, "Graphics Window", 64, 48, 40, 0);
  qw::draw_line(15, {0, 0, 63, 47}, 0, 0, 63, 47, 0xFF0000, 0xFFFF);
}

TEST(StandardActions, MenuTextsNameTheirActions) {
  using qw::StandardAction;
  const std::pair<const char*, StandardAction> cases[] = {
      {"Select text", StandardAction::select_text}, {"Select graphics", StandardAction::select_graphics},
      {"Select all", StandardAction::select_all},   {"Copy", StandardAction::copy},
      {"Paste", StandardAction::paste},             {"Print", StandardAction::print},
      {"Print ...", StandardAction::print},         {"Save screen", StandardAction::save_screen},
      {"Save ...", StandardAction::save_screen},    {"Size To Fit", StandardAction::size_to_fit},
      {"Full Screen  Alt+Enter", StandardAction::full_screen},
      {"Exit   Ctrl+C", StandardAction::exit},      {"Cascade", StandardAction::cascade},
      {"Copy ", StandardAction::none},              {"Clear ", StandardAction::none},
      {"Load file", StandardAction::none},
  };
  for (const auto& [text, action] : cases) EXPECT_EQ(qw::standard_action_of(text), action) << text;
}

// Select text, Select graphics and Select all mark what Copy puts on the clipboard: the text
// as written, the picture pixel for pixel; Copy with nothing marked copies the active window.
TEST(StandardActions, SelectionsAndCopy) {
  const std::string steps =
      "menu \"Edit\" \"Select text\"\nmenu \"Edit\" \"Copy\"\nclipboard text text.txt\n"
      "clipboard image none.png\n"
      "menu \"Edit\" \"Select graphics\"\nmenu \"Edit\" \"Copy\"\nclipboard image picture.png\n"
      "clipboard text empty.txt\n"
      "menu \"Edit\" \"Select all\"\nmenu \"Edit\" \"Copy\"\nclipboard text all.txt\n"
      "clipboard image all.png\n"
      "activate 6\nmenu \"Edit\" \"Copy\"\nclipboard text active.txt\nclipboard image active.png\n"
      "key Enter\n";
  const auto run = run_session(steps, [] {
    open_two_windows();
    qw::wait_key(15);
  });
  ASSERT_EQ(run.status, 0) << run.trace;
  const std::string written = " Rg ....: 21.5\n I(0) ..: 1.03e+02\n";
  EXPECT_EQ(file_text("text.txt"), written);
  EXPECT_TRUE(run.has("clipboard image \"none.png\" failed"));
  EXPECT_EQ(file_text("empty.txt"), "");
  const QImage picture("picture.png");
  ASSERT_EQ(picture.size(), QSize(64, 48));
  EXPECT_EQ(picture.pixel(10, 7) & 0xFFFFFFu, 0xFF0000u);  // on the diagonal
  EXPECT_EQ(picture.pixel(10, 30) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(file_text("all.txt"), written);
  EXPECT_EQ(QImage("all.png").size(), QSize(64, 48));
  // The active command window whole: its text, and its picture at the size of its place.
  EXPECT_EQ(file_text("active.txt"), written);
  EXPECT_EQ(QImage("active.png").size(), QSize(30 * 8, 5 * 16));
  EXPECT_TRUE(run.has("select text 6 picture 15"));
  EXPECT_TRUE(run.has("copy text 6 34 characters picture 15 64x48")) << run.trace;
  EXPECT_TRUE(run.has("copy text 6 34 characters picture 6 240x80")) << run.trace;
  for (const char* file : {"text.txt", "empty.txt", "picture.png", "all.txt", "all.png",
                           "active.txt", "active.png"})
    fs::remove(file);
}

// Paste types the clipboard's text into the waiting line read, a line each; the unfinished
// last line stays typed until Enter.
TEST(StandardActions, PasteAnswersLineReads) {
  std::string first, second, third;
  const auto run = run_session(
      "clipboard set \"12.5\\n\\tshape.dat\\nabc\"\nmenu \"Edit\" \"Paste\"\nkey Enter\n", [&] {
        open_two_windows();
        qw::write_text(6, " Value? ");
        qw::read_line(6, first);
        qw::read_line(6, second);
        qw::read_line(6, third);
      });
  ASSERT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(first, "12.5");
  EXPECT_EQ(second, " shape.dat");
  EXPECT_EQ(third, "abc");  // typed, and ended by the key
  EXPECT_TRUE(run.has("paste \"abc\" -> unit 6")) << run.trace;
  EXPECT_TRUE(run.has("|  Value? 12.5"));
}

// Save screen writes the active window's picture, PNG or BMP by the name's end, at the
// window's size; the dialog proposes the program's name and the day.
TEST(StandardActions, SaveScreenAsPngAndBmp) {
  const auto run = run_session(
      "menu \"File\" \"Save screen\"\nfile -> graphics.png\n"
      "menu \"File\" \"Save ...\"\nfile -> graphics.BMP\n"
      "activate 6\nmenu \"File\" \"Save screen\"\nfile -> text\n"
      "menu \"File\" \"Save screen\"\nfile -> cancel\nkey Enter\n",
      [] {
        open_two_windows();
        qw::activate_window(15);
        qw::wait_key(15);
      });
  ASSERT_EQ(run.status, 0) << run.trace;
  const struct {
    const char* file;
    const char* format;
    int width, height;
  } cases[] = {{"graphics.png", "PNG", 64, 48}, {"graphics.BMP", "BMP", 64, 48},
               {"text.png", "PNG", 240, 80}};
  for (const auto& c : cases) {
    const auto facts = testing::picture_facts(c.file);
    ASSERT_TRUE(facts) << c.file;
    EXPECT_EQ(facts->format, c.format) << c.file;
    EXPECT_EQ(facts->width, c.width) << c.file;
    EXPECT_EQ(facts->height, c.height) << c.file;
    EXPECT_GE(facts->colours, 2) << c.file;
    fs::remove(c.file);
  }
  EXPECT_TRUE(run.has("save-screen cancelled"));
  const auto dialogs = run.lines("file-dialog filters \"PNG image\" \"*.png\" \"BMP image\" \"*.bmp\"");
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_TRUE(std::regex_search(dialogs[0], std::regex(
      "selection \"qwin_tests_[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}\\.png\" extension \"png\" save title \"Save screen\"")))
      << dialogs[0];
}

// Print without a printer writes one PDF page, landscape for a wide picture; a file that
// cannot be written is told in a box.
TEST(StandardActions, PrintWritesOnePdfPage) {
  if (!fs::exists(testing::pdfinfo_program)) GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
  const auto run = run_session(
      "menu \"File\" \"Print ...\"\nfile -> picture.pdf\n"
      "activate 6\nmenu \"File\" \"Print\"\nfile -> text\n"
      "menu \"File\" \"Print\"\nfile -> missing/x.pdf\nbox -> ok\nkey Enter\n",
      [] {
        open_two_windows();
        qw::activate_window(15);
        qw::wait_key(15);
      });
  ASSERT_EQ(run.status, 0) << run.trace;
  for (const char* file : {"picture.pdf", "text.pdf"}) {
    const auto facts = testing::pdf_facts(file);
    ASSERT_TRUE(facts) << file;
    EXPECT_EQ(facts->pages, 1) << file;
    EXPECT_GT(facts->width_pt, facts->height_pt) << file;  // both pictures are wider than high
    fs::remove(file);
  }
  EXPECT_TRUE(run.has("print unit 15 \"picture.pdf\" PDF 1 page printed")) << run.trace;
  EXPECT_EQ(run.lines("box \"qwin_tests\" \"The file could not be written: missing/x.pdf\"").size(), 1u)
      << run.trace;
}

// Without a script a user answers the real save dialog: it proposes the program's name and the
// day, and the name typed there is written; the program thread asks for the action here.
TEST(StandardActions, RealSaveDialogAnsweredWithQTest) {
  testing::ensure_application();
  const std::string chosen = (fs::current_path() / "typed.png").string();
  std::string proposed;
  bool saving = false;
  qw::Options options;
  options.interactive = true;
  options.idle_timeout_ms = 20000;
  const auto run = run_session("", [&] {
    open_two_windows();
    QMetaObject::invokeMethod(qApp, [&] {
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* dialog = qobject_cast<QFileDialog*>(widget);
          if (!dialog || !dialog->isVisible()) continue;
          auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
          auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
          if (!name || !buttons) return;
          if (proposed.empty()) {
            proposed = name->text().toStdString();
            saving = dialog->acceptMode() == QFileDialog::AcceptSave;
            name->setText(QString::fromStdString(chosen));
          }
          QPushButton* save = buttons->button(QDialogButtonBox::Save);
          if (save && save->isEnabled()) QTest::mouseClick(save, Qt::LeftButton);
          return;
        }
        if (!proposed.empty()) {
          timer->stop();
          timer->deleteLater();
        }
      });
      timer->start(20);
    }, Qt::BlockingQueuedConnection);
    qw::activate_window(15);
    qw::run_standard_action(qw::StandardAction::save_screen);
  }, options);
  EXPECT_EQ(run.status, 0) << run.trace;
  EXPECT_TRUE(saving);
  EXPECT_TRUE(std::regex_match(proposed, std::regex("qwin_tests_[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}\\.png")))
      << proposed;
  EXPECT_EQ(QImage(QString::fromStdString(chosen)).size(), QSize(64, 48)) << run.trace;
  fs::remove(chosen);
}

}  // namespace
}  // namespace pelmo
