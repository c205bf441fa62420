// The frame of the window programs over the window services, and the console forms of its
// entries (stapro and endpro do nothing without services).
#include "sys/window_frame.hpp"

#include <fstream>

#include "sys/command_line.hpp"  // for getargstr
#include "sys/fixed_text.hpp"    // for trimmed_text
#include "sys/output_check.hpp"  // for output_written
#include "sys/program_frame.hpp"
#include "sys/run_scratch.hpp"   // for remove_run_scratch
#include "sys/sysinf.hpp"  // for sysinf (the help file)
#include "sys/units.hpp"   // for write_line, console_out

namespace pelmo {

namespace {

constexpr int command_window_columns = 82;
constexpr int help_window_unit = 17;
constexpr unsigned white_rgb = 0xFFFFFF;

FrameGeometry& run_frame() {
  static FrameGeometry frame;
  return frame;
}

// Help text lines: 80-character records without their trailing blanks.
class HelpFile {
 public:
  explicit HelpFile(const std::string& path) : in_(mapped_path(trimmed_text(path))) {}
  bool is_open() const { return static_cast<bool>(in_); }
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > help_record_length) line.resize(help_record_length);
    line = std::string(significant_part(line));
    return true;
  }
  // Reads up to the header line of a section; false at the end of the file.
  bool find_section(std::string_view name) {
    std::string line;
    while (next(line)) {
      if (is_section_header(line) && std::string_view(line).substr(3).starts_with(name))
        return true;
    }
    return false;
  }
  static bool is_section_header(std::string_view line) { return line.starts_with("%%%"); }

 private:
  std::ifstream in_;
};

void show_missing_help_box(WindowServices& services) {
  services.message_box(missing_help_text, program_caption(trimmed_text(getargstr(0))));
}

// Waits for a key in the help window; the extended-key prefix is skipped when asked.
void wait_help_key(WindowServices& services, bool skip_prefix) {
  int key = services.wait_key(help_window_unit);
  while (skip_prefix && key == extended_key_prefix) key = services.wait_key(help_window_unit);
}

}  // namespace

PixelSize frame_request(PixelSize largest) {
  const double factor = largest.width >= 900 ? 0.95 : 1.0;
  return {static_cast<int>(largest.width * factor), static_cast<int>(largest.height * factor)};
}

FrameGeometry frame_geometry(PixelSize frame) {
  return {frame.width, frame.height, frame.width / text_cell_width - 1,
          frame.height / text_cell_height - 2};
}

TextWindowPlace command_window_place(const FrameGeometry& frame) {
  const int left = frame.columns > 81 ? frame.columns - command_window_columns : 0;
  return {left, 0, command_window_columns, frame.rows};
}

TextWindowPlace help_window_place(int library_columns, int library_rows) {
  return {0, 0, library_columns / 2 - 8, library_rows - 4};
}

std::optional<std::string> about_text(const std::string& help_file) {
  HelpFile file(help_file);
  if (!file.is_open() || !file.find_section("ABOUT")) return std::nullopt;
  std::string text = " ";
  std::string line;
  bool first = true;
  bool closed = false;
  while (file.next(line)) {
    if (!first && HelpFile::is_section_header(line)) {
      closed = true;
      break;
    }
    first = false;
    text += line;
    text += "\n\r";
  }
  if (!closed) return std::nullopt;
  if (text.size() > longest_about_text) text.resize(longest_about_text);
  std::size_t end = text.size();
  while (end > 0 && is_blank_char(text[end - 1])) --end;
  text.resize(end);
  return text + " ";
}

std::string program_caption(std::string_view argument_zero) {
  const std::size_t slash = argument_zero.find_last_of("\\/");
  const std::size_t dot = argument_zero.rfind('.');
  if (slash == std::string_view::npos || dot == std::string_view::npos || dot < slash)
    return std::string(argument_zero);
  return std::string(argument_zero.substr(slash + 1, dot - slash - 1));
}

const FrameGeometry& frame_geometry_of_run() { return run_frame(); }

void stapro() {
  WindowServices* services = window_services();
  if (!services) return;
  const PixelSize request = frame_request(services->largest_frame_size());
  services->set_frame_geometry(0, 0, request.width, request.height);
  run_frame() = frame_geometry(services->frame_size());
  const TextWindowPlace place = command_window_place(run_frame());
  services->open_text_window(console_output_unit, "Command Window", place.left_column,
                             place.top_row, place.columns, place.rows);
  services->clear_window(console_output_unit, white_rgb);
}

void stapro19() {
  WindowServices* services = window_services();
  if (!services) return;
  run_frame() = frame_geometry(services->frame_size());
  // A window of the frame's pixel size holds width / 8 columns and height / 16 rows.
  const TextWindowPlace place = help_window_place(run_frame().width / text_cell_width,
                                                  run_frame().height / text_cell_height);
  services->open_text_window(help_window_unit, "Help Window", place.left_column, place.top_row,
                             place.columns, place.rows);
  services->activate_window(help_window_unit);
  services->clear_window(help_window_unit, white_rgb);
}

void endpro() {
  WindowServices* services = window_services();
  if (!services) return;
  write_line(console_output_unit, end_prompt_text);
  console_out().flush();
  services->activate_window(console_output_unit);
  services->wait_key(console_output_unit);
  // The end below leaves the program frame by another way than its return, so the checks that
  // frame makes at a normal end are made here: every file closed whole (a result that cannot
  // be written stops the run), and standard output written whole.
  close_all_units();
  remove_run_scratch();
  const bool output_whole = output_written(console_out(), "standard output", console_err());
  // The run time's abort would end with status 1 and an "abort: end" line; a finished program
  // ends normally.
  services->end_program(output_whole ? 0 : 1);
}

bool initialsettings() {
  WindowServices* services = window_services();
  if (!services) return true;
  const PixelSize largest = services->largest_frame_size();
  services->set_frame_geometry(0, 0, largest.width, largest.height);
  services->add_menu("File", {{"Print ...", {}}, {"Save ...", {}}, {"Exit   Ctrl+C", {}}});
  services->add_menu("Edit", {{"Select text", {}},
                              {"Select graphics", {}},
                              {"Select all", {}},
                              {"Copy", {}},
                              {"Paste", {}}});
  services->add_menu("View", {{"Size To Fit", {}}, {"Full Screen  Alt+Enter", {}}});
  services->add_menu("Window", {{"Cascade", {}}, {"Tile", {}}});
  services->add_menu("Help", {{"About", habout}, {"Instructions", hinstruct}});
  return true;
}

void habout() {
  WindowServices* services = window_services();
  if (!services) return;
  const std::optional<std::string> text = about_text(sysinf().helpFile);
  if (!text) {
    show_missing_help_box(*services);
    return;
  }
  services->message_box(*text, about_caption);
}

void hinstruct() {
  WindowServices* services = window_services();
  if (!services) return;
  stapro19();
  HelpFile file(sysinf().helpFile);
  if (!file.is_open() || !file.find_section("INSTRUCTIONS")) {
    services->close_window(help_window_unit);
    show_missing_help_box(*services);
    return;
  }
  std::string line;
  int written = 0;
  bool paused = false;
  bool closed = false;
  while (file.next(line)) {
    if (HelpFile::is_section_header(line)) {
      closed = true;
      break;
    }
    services->write_text(help_window_unit, " " + line + "\n");
    if (paused) services->scroll_window(help_window_unit);
    if (++written % instructions_page_lines == 0) {
      services->write_text(help_window_unit, std::string(continue_prompt_text) + "\n");
      wait_help_key(*services, false);
      paused = true;
    }
  }
  if (!closed) {  // a section without its closing line counts as an unreadable file
    services->close_window(help_window_unit);
    show_missing_help_box(*services);
    return;
  }
  services->write_text(help_window_unit, std::string(close_prompt_text) + "\n");
  wait_help_key(*services, true);
  services->close_window(help_window_unit);
}

}  // namespace pelmo
