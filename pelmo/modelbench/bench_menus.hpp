// The bench's menu bar of twelve titles, built before the main routine runs. Every command is
// posted to the program thread, where the key loop's wait runs it; so the scene is changed by
// that one thread only.
#pragma once

#include "bench.hpp"

namespace pelmo::modelbench {

// The title of the symmetry menu (a symmetric complex of identical subunits).
inline constexpr const char* symmetry_title = "M&ultimer";
// The symmetry items and their symbols.
struct SymmetryItem {
  const char* text;
  const char* symbol;
};
inline constexpr SymmetryItem symmetry_items[] = {
    {"P2   Symmetry", "P2"},   {"P3   Symmetry", "P3"},   {"P4   Symmetry", "P4"},
    {"P5   Symmetry", "P5"},   {"P6   Symmetry", "P6"},   {"P32  Symmetry", "P32"},
    {"P42  Symmetry", "P42"},  {"P52  Symmetry", "P52"},  {"P62  Symmetry", "P62"},
    {"P222 Symmetry", "P222"},
};

// The start-up hook: the frame at its largest size in the corner and the twelve titles with
// their items, every title enabled; true.
bool initialsettings(Bench& bench);
// Greys (false) or enables again what a running two-body panel must not start: the titles
// "Add body", "Remove body" and the symmetry menu, and the items "Parameters" and
// "Transformations" of "Commands".
void set_fit_panel_menus(const Bench& bench, bool enabled);
// Greys or enables every title of the bar (a modal panel is open).
void set_menu_bar(const Bench& bench, bool enabled);

}  // namespace pelmo::modelbench
