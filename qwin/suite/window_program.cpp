// libpelmo's window services over qw, and the console units on the command window: unit 6
// writes into text window 6, unit 5 reads the lines typed there.
#include "suite/window_program.hpp"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "qw/layer.hpp"
#include "sys/result_text.hpp"   // for write_whole_text
#include "sys/units.hpp"         // for ConsoleRedirect, console_out, unwritten_file_text

namespace pelmo {

namespace {

qw::Rect rect_of(const PixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Output into the command window; a write without a line end (a prompt) shows at the flush
// that comes before every read.
class CommandWindowOutput : public std::streambuf {
 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) pending_ += static_cast<char>(c);
    if (c == '\n') flush_pending();
    return c == traits_type::eof() ? 0 : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.find('\n') != std::string::npos) flush_pending();
    return n;
  }
  int sync() override {
    flush_pending();
    return 0;
  }

 private:
  void flush_pending() {
    if (pending_.empty()) return;
    qw::write_text(console_output_unit, pending_);
    pending_.clear();
  }
  std::string pending_;
};

// Input from the command window: one typed line at a time.
class CommandWindowInput : public std::streambuf {
 public:
  explicit CommandWindowInput(std::ostream& output) : output_(&output) {}

 protected:
  int underflow() override {
    output_->flush();
    std::string line;
    if (!qw::read_line(console_output_unit, line)) return traits_type::eof();
    buffer_ = line + "\n";
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(buffer_.front());
  }

 private:
  std::ostream* output_;
  std::string buffer_;
};

}  // namespace

PixelSize QwServices::largest_frame_size() {
  const qw::Size size = qw::largest_frame_size();
  return {size.width, size.height};
}
void QwServices::set_frame_geometry(int left, int top, int width, int height) {
  qw::set_frame_geometry(left, top, width, height);
}
PixelSize QwServices::frame_size() {
  const qw::Size size = qw::frame_size();
  return {size.width, size.height};
}
void QwServices::add_menu(std::string_view title, std::vector<MenuItem> items) {
  std::vector<qw::MenuEntry> entries;
  for (MenuItem& item : items) entries.push_back({std::move(item.text), std::move(item.action)});
  qw::add_menu(title, std::move(entries));
}
void QwServices::open_text_window(int unit, std::string_view title, int left_column, int top_row,
                                  int columns, int rows) {
  qw::open_text_window(unit, title, left_column, top_row, columns, rows);
}
void QwServices::write_text(int unit, std::string_view text) {
  if (unit == console_output_unit) console_out().flush();
  qw::write_text(unit, text);
}
bool QwServices::read_line(int unit, std::string& line) { return qw::read_line(unit, line); }
void QwServices::scroll_window(int unit) { qw::scroll_window(unit); }
PixelSize QwServices::open_graphics_window(int unit, std::string_view title, int width,
                                           int height, int left_column, int top_row) {
  const qw::Size size = qw::open_graphics_window(unit, title, width, height, left_column, top_row);
  return {size.width, size.height};
}
void QwServices::draw_line(int unit, const PixelRect& clip, int x0, int y0, int x1, int y1,
                           unsigned rgb, unsigned mask) {
  qw::draw_line(unit, rect_of(clip), x0, y0, x1, y1, rgb, mask);
}
void QwServices::draw_rectangle(int unit, const PixelRect& clip, const PixelRect& box,
                                unsigned rgb, bool filled) {
  qw::draw_rectangle(unit, rect_of(clip), rect_of(box), rgb, filled);
}
void QwServices::draw_ellipse(int unit, const PixelRect& clip, const PixelRect& box, unsigned rgb,
                              bool filled) {
  qw::draw_ellipse(unit, rect_of(clip), rect_of(box), rgb, filled);
}
void QwServices::draw_text(int unit, const PixelRect& clip, int x, int y, std::string_view text,
                           PixelSize cell, unsigned rgb) {
  qw::draw_text(unit, rect_of(clip), x, y, text, {cell.width, cell.height}, rgb);
}
void QwServices::set_pixels(int unit, const PixelRect& clip,
                            std::span<const ColouredPixel> pixels) {
  // Copied into the layer's records through a buffer kept for the thread (no allocation
  // once it has grown to a bead's pattern).
  thread_local std::vector<qw::Pixel> buffer;
  buffer.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i)
    buffer[i] = {pixels[i].x, pixels[i].y, pixels[i].rgb};
  qw::set_pixels(unit, rect_of(clip), buffer);
}
int QwServices::register_fonts(std::string_view pattern) { return qw::register_fonts(pattern); }
std::optional<PixelSize> QwServices::select_font(int unit, std::string_view options) {
  const std::optional<qw::FontCell> cell = qw::select_font(unit, options);
  if (!cell) return std::nullopt;
  return PixelSize{cell->average_width, cell->height};
}
void QwServices::beep(int frequency, int milliseconds) { qw::beep(frequency, milliseconds); }

void QwServices::set_text_colours(int unit, unsigned text_rgb, unsigned paper_rgb) {
  qw::set_text_colours(unit, text_rgb, paper_rgb);
}

void QwServices::set_text_buffer(int unit, int columns, int rows) {
  qw::set_text_buffer(unit, columns, rows);
}
void QwServices::clear_window(int unit, unsigned rgb) { qw::clear_window(unit, rgb); }
void QwServices::activate_window(int unit) { qw::activate_window(unit); }
int QwServices::wait_key(int unit) {
  console_out().flush();
  return qw::wait_key(unit);
}
void QwServices::close_window(int unit) { qw::close_window(unit); }
void QwServices::message_box(std::string_view text, std::string_view caption) {
  qw::message_box(text, caption);
}
std::optional<FileChoice> QwServices::open_file_dialog(const FileDialogRequest& request) {
  qw::FileRequest qrequest{request.title, request.filters, request.initial_directory, request.initial_selection,
                           request.default_extension, request.path_must_exist};
  const std::optional<qw::FileAnswer> answer = qw::open_file_dialog(qrequest);
  if (!answer) return std::nullopt;
  return FileChoice{answer->path, answer->read_only};
}
void QwServices::end_program(int status) {
  console_out().flush();
  qw::end_program(status);
}

namespace {

// Runs the body of a window program. An end that the window makes (endpro's closing key, or
// the end of the input at a wait) leaves the program frame by another way than its return:
// a file the run could not write makes that end a failure too, with its message.
int run_ending_on_unwritten_files(const std::function<int()>& body) {
  try {
    return body();
  } catch (const qw::ProgramEnd& end) {
    const std::string text = end.status == 0 ? unwritten_file_text() : std::string();
    if (text.empty()) throw;
    write_line(console_output_unit, text);
    console_out().flush();
    throw qw::ProgramEnd{1};
  }
}

}  // namespace

int run_window_body(bool console_stdio, const std::function<int()>& body,
                    const MenuBarHook& menu_bar) {
  QwServices services;
  install_window_services(&services);
  // The pictures and pages a user saves from the frame are results of the run.
  qw::set_file_writer(
      [](const std::string& path, std::string_view bytes) { return write_whole_text(path, bytes); });
  struct Uninstall {
    ~Uninstall() {
      qw::set_file_writer({});
      install_window_services(nullptr);
    }
  } uninstall;
  if (console_stdio) {
    menu_bar();
    return run_ending_on_unwritten_files(body);
  }
  CommandWindowOutput output_buffer;
  std::ostream output(&output_buffer);
  CommandWindowInput input_buffer(output);
  std::istream input(&input_buffer);
  // A read the session gives up ends the program from inside the stream buffer; a stream
  // swallows what its buffer throws unless told otherwise, and the program would then take
  // the failed read for a bad answer and ask again for ever.
  input.exceptions(std::ios::badbit);
  ConsoleRedirect redirect(input, output);
  menu_bar();
  struct FlushAtEnd {
    std::ostream& out;
    ~FlushAtEnd() { out.flush(); }
  } flush_at_end{output};
  return run_ending_on_unwritten_files(body);
}

int window_main(int argc, char** argv, const std::function<int()>& body,
                const MenuBarHook& menu_bar) {
  const bool console_stdio = qw::options_from_environment().console_stdio;
  return qw::main_entry(argc, argv,
                        [&] { return run_window_body(console_stdio, body, menu_bar); });
}

}  // namespace pelmo
