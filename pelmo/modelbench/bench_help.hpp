// The bench's help: nine sections of its help text, each shown in the help window by the item
// of the Help menu (and the "Version 2.3" title, which shows About), pausing every 250 lines.
#pragma once

#include <string_view>

#include "bench.hpp"

namespace pelmo::modelbench {

// The help file of the suite directory, as the bench names it.
inline constexpr const char* help_file_name = "c:\\Pelmo\\Doc\\Modelbench\\modelbench.txt";
inline constexpr const char* help_missing_text = "Cannot find help file";
inline constexpr const char* help_continue_text = " Press ENTER to continue";
inline constexpr int help_page_lines = 250;

// A Help item and the title of its section.
struct HelpItem {
  const char* item;
  const char* title;
};
inline constexpr HelpItem help_items[] = {
    {"About", "ABOUT"},
    {"I/O Commands", "I/O COMMANDS"},
    {"Modelling", "MODELLING"},
    {"Hot keys", "HOT KEYS"},
    {"Information panel", "INFORMATION PANEL"},
    {"Parameter panel", "PARAMETER PANEL"},
    {"Tranformations", "TRANSFORMATIONS"},
    {"Zooming", "ZOOMING"},
    {"Troubleshooting", "TROUBLESHOOTING"},
};

// Shows the section of the title in the help window; a file or section that cannot be found
// closes the window and shows the box "Cannot find help file".
void show_help_section(Bench& bench, std::string_view title);

}  // namespace pelmo::modelbench
