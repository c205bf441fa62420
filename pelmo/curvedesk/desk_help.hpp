// The desk's help topics (sixteen sections of the help file in the help window, paged every
// 250 lines, and Quit Help) and the log view of the two-dimensional detector dialog, which
// shows the reduction program's log in the help window.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "desk_windows.hpp"  // for DeskWindows, ScreenRecord

namespace pelmo::curvedesk {

// The help file, a file of the suite directory.
inline constexpr std::string_view help_file_name = "C:\\PELMO\\curvedesk.txt";
inline constexpr int help_page_lines = 250;
inline constexpr std::string_view continue_prompt = " Press ENTER to continue";
inline constexpr std::string_view missing_help_text = "Cannot find help file";
inline constexpr std::string_view help_box_caption = " DIALOG ";
inline constexpr std::string_view missing_log_text = "Cannot find mar.log file";
inline constexpr std::string_view log_box_caption = " CURVEDESK ";

// A topic of the Help menu: its item and its section key.
struct HelpTopic {
  std::string_view item;
  std::string_view key;
};

// The sixteen topics in the order of the Help menu.
std::span<const HelpTopic> help_topics();

// Shows the section of a key of the help file (the file's path on this system) in the help
// window, pausing for a key after every 250 lines; a missing file or section closes the window
// and shows "Cannot find help file".
void show_help_topic(DeskWindows& windows, ScreenRecord& screen, const std::string& help_path,
                     std::string_view key);
// Quit Help: closes the help window.
void hquit(DeskWindows& windows);

// The log file's path: the raw data directory and the output subdirectory glued together,
// then "\" and the log name, each without trailing blanks; never cut.
std::string log_file_path(std::string_view raw_directory, std::string_view subdirectory,
                          std::string_view log_name);
// Shows the log of the file at path in the help window up to a key: Enter closes it and makes
// the graphics window active, any other key leaves it open; a log that cannot be read gives
// the box "Cannot find mar.log file".
void show_log_file(DeskWindows& windows, ScreenRecord& screen, const std::string& path);
// The log view of the log_file_path of the three names, on this system's form of that path.
void logfileshow(DeskWindows& windows, ScreenRecord& screen, std::string_view raw_directory,
                 std::string_view subdirectory, std::string_view log_name);

}  // namespace pelmo::curvedesk
