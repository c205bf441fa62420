// The bench's panels on the window layer's dialog module: the two-body fit panel (101), the
// parameter panel (102), the transformation panel (103), the multi-body fit panel (113) and the
// active-group panel (112), their resources as dialog tables, the runners that fill and show
// them, and their buttons. A button posts its action to the program thread, where the key
// loop's wait runs it and the loop then runs its loop start; the modal panels grey the menu bar
// while they are open, the fit panels only what would change the bodies, and all leave the
// three-dimensional window taking keys.
#pragma once

#include "bench.hpp"

namespace pelmo::modelbench {

// The dialogs' numbers.
inline constexpr int fit_dialog = 101;
inline constexpr int parameter_dialog = 102;
inline constexpr int transform_dialog = 103;
inline constexpr int multi_dialog = 113;
inline constexpr int group_dialog = 112;
// The lines of a panel whose resource is missing.
inline constexpr const char* missing_panel_text = "error: resource no555555555555t found";
inline constexpr const char* missing_group_panel_text = "error: resource no4444444444444t found";
// The data-file filter of Select.
inline constexpr const char* data_file_filter =
    "DAT files (*.dat),*.dat;TXT files (*.txt),*.txt;ALL files (*.*),*.*;";

// Adds the five panels' tables to the layer's dialogs.
void add_panel_resources();
// rundialog: the panel dlgkind names built, filled from the scene, bound and shown (the
// two-body panel greys the menus it must not start, the others the whole bar).
void rundialog(Bench& bench);
// runmultidialog: the multi-body fit panel built, filled from the scene, bound and shown, the
// menus that must not change the bodies greyed; an open one is raised instead, and a missing
// resource gives its line (with the free-format blank) and nothing else.
void runmultidialog(Bench& bench);
// rungroupdialog: the active-group panel built, filled, bound and shown where it last stood.
void rungroupdialog(Bench& bench);
// The group from the list (the G key and the group panel's Apply): members marked, their
// centres set.
void group_from_list(Scene& scene);

}  // namespace pelmo::modelbench
