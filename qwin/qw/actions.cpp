// The window library's standard actions of the frame's menus: selections that mark the active
// window's text or picture, the clipboard's Copy and Paste, Print through Qt's print support
// (a PDF file where no printer is at hand), Save screen as PNG or BMP, and the view and window
// arrangements. Qt's clipboard and widgets are used on the GUI thread only; the file dialog
// waits on whichever thread runs the action. A picture or a page to save is made in memory
// first and written whole by the file writer (set_file_writer).
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <array>
#include <cstdio>
#include <mutex>

#include "qw/layer.hpp"
#include "qw/session.hpp"
#include "qw/views.hpp"  // for unit_picture

namespace qw {

namespace {

struct NamedAction {
  std::string_view text;
  StandardAction action;
  bool whole_text;  // false: the text only starts so ("Exit   Ctrl+C")
};

constexpr std::array<NamedAction, 14> named_actions = {{
    {"Select text", StandardAction::select_text, true},
    {"Select graphics", StandardAction::select_graphics, true},
    {"Select all", StandardAction::select_all, true},
    {"Copy", StandardAction::copy, true},
    {"Paste", StandardAction::paste, true},
    {"Print", StandardAction::print, true},
    {"Print ...", StandardAction::print, true},
    {"Save screen", StandardAction::save_screen, true},
    {"Save ...", StandardAction::save_screen, true},
    {"Size To Fit", StandardAction::size_to_fit, true},
    {"Full Screen", StandardAction::full_screen, false},
    {"Cascade", StandardAction::cascade, true},
    {"Tile", StandardAction::tile, true},
    {"Exit", StandardAction::exit, false},
}};

// The unit a shown window of the frame holds.
Unit* unit_of(Session& s, const QMdiSubWindow* window) {
  if (!window) return nullptr;
  std::lock_guard<std::mutex> guard(s.units_lock);
  for (auto& [number, unit] : s.units)
    if (unit->window == window && unit->shown) return unit.get();
  return nullptr;
}

// The first shown unit of a kind, by number.
Unit* first_shown(Session& s, Unit::Kind kind) {
  std::lock_guard<std::mutex> guard(s.units_lock);
  for (auto& [number, unit] : s.units)
    if (unit->kind == kind && unit->shown) return unit.get();
  return nullptr;
}

// The active window: the frame's active child, else the one the program made active last,
// else the first graphics window, else the first text window (GUI thread).
Unit* active_unit(Session& s) {
  if (Unit* unit = unit_of(s, s.area->activeSubWindow())) return unit;
  if (Unit* unit = s.find_unit(s.active_unit); unit && unit->shown) return unit;
  if (Unit* unit = first_shown(s, Unit::Kind::graphics)) return unit;
  return first_shown(s, Unit::Kind::text);
}

// The active window when it is of the kind, else the first shown window of that kind.
Unit* active_of_kind(Session& s, Unit::Kind kind) {
  Unit* active = active_unit(s);
  return active && active->kind == kind ? active : first_shown(s, kind);
}

Unit* shown_unit(Session& s, int number) {
  Unit* unit = number >= 0 ? s.find_unit(number) : nullptr;
  return unit && unit->shown ? unit : nullptr;
}

void repaint_mark(Unit* unit, bool marked) {
  if (!unit) return;
  unit->marked = marked;
  if (unit->view) unit->view->update();
}

// Marks the text of one unit and the picture of another (nullptr: none); the marks before go.
void mark(Session& s, Unit* text, Unit* picture, bool traced = true) {
  repaint_mark(shown_unit(s, s.marked_text_unit), false);
  repaint_mark(shown_unit(s, s.marked_picture_unit), false);
  s.marked_text_unit = text ? text->number : -1;
  s.marked_picture_unit = picture ? picture->number : -1;
  repaint_mark(text, true);
  repaint_mark(picture, true);
  if (!traced) return;
  std::string line = "select";
  if (text) line += " text " + std::to_string(text->number);
  if (picture) line += " picture " + std::to_string(picture->number);
  s.trace(text || picture ? line : "select nothing");
}

void select(Session& s, StandardAction action) {
  const bool text = action != StandardAction::select_graphics;
  const bool picture = action != StandardAction::select_text;
  mark(s, text ? active_of_kind(s, Unit::Kind::text) : nullptr,
       picture ? active_of_kind(s, Unit::Kind::graphics) : nullptr);
}

// Puts the marked text as plain text and the marked picture as an image on the clipboard,
// both of one copy; with nothing marked, the active window whole (a text window's text and
// picture, a graphics window's picture). The marks go.
void copy(Session& s) {
  if (!shown_unit(s, s.marked_text_unit) && !shown_unit(s, s.marked_picture_unit)) {
    Unit* active = active_unit(s);
    mark(s, active && active->kind == Unit::Kind::text ? active : nullptr, active);
  }
  Unit* text = shown_unit(s, s.marked_text_unit);
  Unit* picture = shown_unit(s, s.marked_picture_unit);
  if (!text && !picture) {
    s.trace("copy nothing");
    return;
  }
  auto* data = new QMimeData;
  std::string line = "copy";
  if (text) {
    const std::string words = unit_text(text->number);
    data->setText(QString::fromLatin1(words.data(), static_cast<qsizetype>(words.size())));
    line += " text " + std::to_string(text->number) + " " + std::to_string(words.size()) +
            " characters";
  }
  if (picture) {
    const QImage image = unit_picture(*picture);
    data->setImageData(image);
    line += " picture " + std::to_string(picture->number) + " " +
            std::to_string(image.width()) + "x" + std::to_string(image.height());
  }
  QGuiApplication::clipboard()->setMimeData(data);
  mark(s, nullptr, nullptr, false);
  s.trace(line);
}

void paste(Session& s) {
  const QString text = QGuiApplication::clipboard()->text();
  const QByteArray bytes = text.toLatin1();
  s.trace("paste " + std::to_string(bytes.size()) + " characters");
  if (!bytes.isEmpty()) s.paste(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The picture Print and Save screen take: the active window's, or the frame's inside without
// a window.
QImage active_picture(Session& s, std::string& what) {
  if (Unit* unit = active_unit(s)) {
    what = "unit " + std::to_string(unit->number);
    return unit_picture(*unit);
  }
  what = "frame";
  return s.area->grab().toImage();
}

// The name Print and Save screen propose: the program's name and the day, as
// curvedesk_05-Mar-2025.png.
std::string proposed_name(std::string_view extension) {
  static constexpr std::array<const char*, 12> months = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDate today = QDate::currentDate();
  std::string program = QCoreApplication::applicationName().toStdString();
  if (program.empty()) program = "window";
  char day[16];
  std::snprintf(day, sizeof day, "%02d-%s-%04d", today.day(), months[static_cast<std::size_t>(today.month() - 1)],
                today.year());
  return program + "_" + day + "." + std::string(extension);
}

// Asks for the name of a file to write, proposing the program's name and the day.
std::optional<std::string> ask_output_name(std::string_view title, std::vector<std::string> filters,
                                           std::string_view extension) {
  FileRequest request;
  request.title = std::string(title);
  request.filters = std::move(filters);
  request.initial_selection = proposed_name(extension);
  request.default_extension = std::string(extension);
  request.path_must_exist = false;
  request.for_saving = true;
  const std::optional<FileAnswer> answer = open_file_dialog(request);
  if (!answer || answer->path.empty()) return std::nullopt;
  return answer->path;
}

bool ends_with_extension(const std::string& path, std::string_view extension) {
  const std::string suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower().toStdString();
  return suffix == extension;
}

// The program's writer of saved files, set on the program thread and used on the thread that
// runs the action.
struct InstalledWriter {
  std::mutex lock;
  FileWriter writer;
};

InstalledWriter& installed_writer() {
  static InstalledWriter installed;
  return installed;
}

// The layer's own whole write: Qt's file that is written beside its name and takes the name at
// the commit, which fails, leaving the old file, when a byte did not reach the disk.
bool write_beside_and_rename(const std::string& path, std::string_view bytes) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size) return false;  // the file goes unsaved
  return file.commit();
}

bool write_saved_file(const std::string& path, const QByteArray& bytes) {
  FileWriter writer;
  {
    InstalledWriter& installed = installed_writer();
    std::lock_guard guard(installed.lock);
    writer = installed.writer;
  }
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return writer ? writer(path, view) : write_beside_and_rename(path, view);
}

// The picture as the bytes Qt writes for a file of the format (PNG, BMP); empty when it cannot.
QByteArray picture_bytes(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format)) return {};
  return bytes;
}

void report_unwritten(const std::string& path) {
  message_box("The file could not be written: " + path,
              QCoreApplication::applicationName().toStdString());
}

void save_screen(Session& s) {
  const std::optional<std::string> chosen =
      ask_output_name("Save screen", {"PNG image", "*.png", "BMP image", "*.bmp"}, "png");
  if (!chosen) {
    s.trace("save-screen cancelled");
    return;
  }
  std::string path = *chosen;
  if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".png";
  const char* format = ends_with_extension(path, "bmp") ? "BMP" : "PNG";
  QImage image;
  std::string what;
  QByteArray bytes;
  s.gui_call([&] {
    image = active_picture(s, what);
    bytes = picture_bytes(image, format);
  });
  const bool saved = !bytes.isEmpty() && write_saved_file(path, bytes);
  s.trace("save-screen " + what + " " + trace_quoted(path) + " " + format + " " +
          std::to_string(image.width()) + "x" + std::to_string(image.height()) +
          (saved ? " saved" : " failed"));
  if (!saved) report_unwritten(path);
}

// Paints a picture on one page of a printer or a PDF file, as large as the page takes it, its
// sides kept in proportion; false when the device refuses.
bool print_picture(QPagedPaintDevice& printer, const QImage& image) {
  printer.setPageOrientation(image.width() > image.height() ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  QSize size = image.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.setViewport(page.x() + (page.width() - size.width()) / 2, page.y(), size.width(),
                      size.height());
  painter.setWindow(image.rect());
  painter.drawImage(0, 0, image);
  return painter.end();
}

// The picture on one page of a PDF file, as the bytes Qt's printer makes of it: its page and
// resolution, the program's name as the title; empty when it cannot.
QByteArray pdf_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly)) return {};
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  QPdfWriter pdf(&buffer);
  pdf.setResolution(printer.resolution());
  pdf.setPageLayout(printer.pageLayout());
  pdf.setTitle(QCoreApplication::applicationName());
  // The painter's end writes the file's last part.
  if (!print_picture(pdf, image)) return {};
  return bytes;
}

// A printer to print on when a user runs the program and one is configured.
bool printer_at_hand(Session& s) {
  if (s.scripted() || QGuiApplication::platformName() == "offscreen") return false;
  return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

void print(Session& s) {
  bool printed_on_printer = false;
  bool asked_printer = false;
  s.gui_call([&] {
    if (!printer_at_hand(s)) return;
    asked_printer = true;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, s.frame);
    if (dialog.exec() != QDialog::Accepted) return;
    std::string what;
    printed_on_printer = print_picture(printer, active_picture(s, what));
    s.trace("print " + what + " on " + trace_quoted(printer.printerName().toStdString()) +
            (printed_on_printer ? " printed" : " failed"));
  });
  if (asked_printer) return;
  const std::optional<std::string> chosen = ask_output_name("Print", {"PDF file", "*.pdf"}, "pdf");
  if (!chosen) {
    s.trace("print cancelled");
    return;
  }
  std::string path = *chosen;
  if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".pdf";
  std::string what;
  QByteArray bytes;
  s.gui_call([&] { bytes = pdf_bytes(active_picture(s, what)); });
  const bool printed = !bytes.isEmpty() && write_saved_file(path, bytes);
  s.trace("print " + what + " " + trace_quoted(path) + " PDF 1 page" + (printed ? " printed" : " failed"));
  if (!printed) report_unwritten(path);
}

void size_to_fit(Session& s) {
  if (QMdiSubWindow* window = s.area->activeSubWindow()) window->adjustSize();
  s.frame->adjustSize();
  s.trace("size-to-fit");
}

void full_screen(Session& s) {
  const bool full = !s.frame->isFullScreen();
  if (full) {
    s.frame->showFullScreen();
  } else {
    s.frame->showNormal();
  }
  s.trace(std::string("full-screen ") + (full ? "on" : "off"));
}

}  // namespace

StandardAction standard_action_of(std::string_view item_text) {
  for (const NamedAction& named : named_actions) {
    if (named.whole_text ? item_text == named.text : item_text.starts_with(named.text))
      return named.action;
  }
  return StandardAction::none;
}

void set_file_writer(FileWriter writer) {
  InstalledWriter& installed = installed_writer();
  std::lock_guard guard(installed.lock);
  installed.writer = std::move(writer);
}

void run_standard_action(StandardAction action) {
  Session& s = session();
  switch (action) {
    case StandardAction::none: return;
    case StandardAction::select_text:
    case StandardAction::select_graphics:
    case StandardAction::select_all: s.gui_call([&] { select(s, action); }); return;
    case StandardAction::copy: s.gui_call([&] { copy(s); }); return;
    case StandardAction::paste: s.gui_call([&] { paste(s); }); return;
    case StandardAction::print: print(s); return;
    case StandardAction::save_screen: save_screen(s); return;
    case StandardAction::size_to_fit: s.gui_call([&] { size_to_fit(s); }); return;
    case StandardAction::full_screen: s.gui_call([&] { full_screen(s); }); return;
    case StandardAction::cascade: s.gui_call([&] { s.area->cascadeSubWindows(); }); return;
    case StandardAction::tile: s.gui_call([&] { s.area->tileSubWindows(); }); return;
    case StandardAction::exit: s.request_exit(); return;
  }
}

}  // namespace qw
