// Help topics and the log view. Lines of both files are read as 80-character records: a
// longer line is cut and the rest of it skipped; each is shown with one blank in front.
#include "desk_help.hpp"

#include <array>
#include <fstream>

#include "sys/fixed_text.hpp"       // for significant_text
#include "sys/help_sections.hpp"    // for find_help_section, copy_help_section, next_help_record
#include "sys/window_services.hpp"  // for mapped_path, missing_file_text

namespace pelmo::curvedesk {

namespace {

constexpr std::array<HelpTopic, 16> topic_table = {{
    {"About", "ABOUT"},
    {"Loading data files", "LOAD"},
    {"Data manipulations", "MANIPULATIONS"},
    {"Extrapolations", "EXTRAPOLATIONS"},
    {"Invariants", "INVARIANTS"},
    {"Curveplot", "CURVEPLOT"},
    {"File Options", "FILES"},
    {"Tools Options", "TOOLS"},
    {"Guinfit Options", "GUINFIT"},
    {"PDIS Options", "PDIS"},
    {"Making Axis file", "AXIS"},
    {"Detector Response", "DETECTOR"},
    {"Fracfit", "FRACFIT"},
    {"Bodymix", "BODYMIX"},
    {"Factorview", "FACTORVIEW"},
    {"Bodyfit", "BODYFIT"},
}};

constexpr int enter_key = 13;
constexpr int extended_prefix = 224;

// A record as the window shows it: one blank in front, the line end after.
std::string shown_line(std::string_view record) {
  std::string text(1, ' ');
  text += record;
  text += '\n';
  return text;
}

// The help window opened as the topics and the log view open it: twice, then made active.
void open_help_window(DeskWindows& windows, ScreenRecord& screen) {
  staprods(windows, screen);
  staprods(windows, screen);
  windows.activate_window(help_unit);
}

}  // namespace

std::span<const HelpTopic> help_topics() { return topic_table; }

void show_help_topic(DeskWindows& windows, ScreenRecord& screen, const std::string& help_path,
                     std::string_view key) {
  open_help_window(windows, screen);
  std::ifstream in(help_path);
  if (!in || !find_help_section(in, key)) {
    windows.close_window(help_unit);
    // A file that is not there is named with its directory, so that it can be put there.
    windows.ok_cancel_box(in.is_open() ? std::string(missing_help_text)
                             : missing_file_text(missing_help_text, help_path),
                          help_box_caption);
    return;
  }
  copy_help_section(
      in, help_page_lines,
      [&](const std::string& line) { windows.write_text(help_unit, line + "\n"); },
      [&] {
        windows.write_text(help_unit, std::string(continue_prompt) + "\n");
        windows.wait_key(help_unit);
      });
}

void hquit(DeskWindows& windows) { windows.close_window(help_unit); }

std::string log_file_path(std::string_view raw_directory, std::string_view subdirectory,
                          std::string_view log_name) {
  return significant_text(raw_directory) + significant_text(subdirectory) + "\\" +
         significant_text(log_name);
}

void show_log_file(DeskWindows& windows, ScreenRecord& screen, const std::string& path) {
  open_help_window(windows, screen);
  std::ifstream in(path);
  if (!in) {
    windows.close_window(help_unit);
    windows.ok_cancel_box(missing_log_text, log_box_caption);
    return;
  }
  std::string line;
  while (next_help_record(in, line)) windows.write_text(help_unit, shown_line(line));
  windows.write_text(help_unit, std::string(continue_prompt) + "\n");
  int key = windows.wait_key(help_unit);
  if (key == extended_prefix) key = windows.wait_key(help_unit);
  if (key == enter_key) {
    windows.close_window(help_unit);
    windows.activate_window(graphics_unit);
  }
}

void logfileshow(DeskWindows& windows, ScreenRecord& screen, std::string_view raw_directory,
                 std::string_view subdirectory, std::string_view log_name) {
  show_log_file(windows, screen, mapped_path(log_file_path(raw_directory, subdirectory, log_name)));
}

}  // namespace pelmo::curvedesk
