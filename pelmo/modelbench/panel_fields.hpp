// The fields of the bench's panels and what they store: the field reader of the two-body fit,
// parameter and transformation panels, the colour list and the spins of the parameter panel,
// the texts the runner shows, the fit file named after the data file, the multi-body fit
// panel's fields, and the active-group panel's fields with the group its Apply (and the G key)
// makes. All of it works on the scene alone; the panels on the window layer call it with the
// texts their controls hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene.hpp"

namespace pelmo::modelbench {

// Values of dlgkind: the panel the runner opens and the field reader serves.
inline constexpr int fit_panel = 1;
inline constexpr int parameter_panel = 2;
inline constexpr int transform_panel = 3;
// The length of a field's text buffer.
inline constexpr std::size_t field_length = 40;

// The colour list of the parameter panel in its shown order, and the names in the order of
// their colour numbers 1 to 11.
inline constexpr const char* colour_items[] = {"violet", "brown",  "grey",    "blue",
                                               "red",    "yellow", "cyan",    "green",
                                               "magenta", "white", "black"};
inline constexpr const char* colour_by_number[] = {"magenta", "green", "cyan",   "yellow",
                                                   "red",     "blue",  "grey",   "brown",
                                                   "violet",  "white", "black"};

// The text a control shows or gets back.
struct FieldText {
  int control = 0;
  std::string text;
};

// The first item of a field's text read as free-format input (blanks skipped, a quoted item
// whole, any other ending at a blank, comma or slash), cut to 40 characters; nothing for a text
// without an item.
std::optional<std::string> first_field_item(std::string_view text);

// The box of a refused step, grid length, shift or angle.
inline constexpr const char* unfinite_value_text =
    " A value must be a finite number that keeps the coordinates finite!";
// The "Active body" field of a panel (0: none).
int active_body_field(int dlgkind);

// fitdialogedit: while editread is set, the text of a control of panel dlgkind read into its
// buffer and the scene. Refused, with buffer and scene keeping their values and false
// returned: an "Active body" number outside 0..nbody (the bench's tables have 22 slots only);
// an angle increment whose radians, a space increment, grid length or shift that single
// precision does not hold, or a space increment that one press would take a coordinate of the
// scene beyond it; an angle that is not finite. True otherwise, also for a control the panel
// lacks or a clear editread.
bool fitdialogedit(Scene& scene, int control, std::string_view text);
// colourapply: while editread is set, the colour of the list's text (case-sensitive) to the
// active body, or every body for the whole scene; a text that names no colour changes nothing.
void colourapply(Scene& scene, std::string_view text);
// spinchange: the value of a spin's position stored as its table gives, and the mirrored
// field's new text (thickness and body number as I4, the radii with 2 decimals in 5
// characters); nothing for a control that is no spin.
std::optional<FieldText> spinchange(Scene& scene, int spin, int position);

// The field texts the runner writes into panel dlgkind (the number fields' buffers take them).
std::vector<FieldText> panel_field_texts(Scene& scene, int dlgkind);
// The spins' positions of the parameter panel, as the runner sets them: thickness, twice the
// two radii truncated, the body number (a value beyond a spin's range at that end).
std::vector<FieldText> parameter_spin_positions(const Scene& scene);
// The fit file of a data file: its name less its last four characters (none for four or
// fewer), then ".fit".
std::string fit_file_name(std::string_view datafile);

// The multi-body fit panel's edit fields: data file, unit code, range, fit file, and each of
// bodies 1 to 7 its amplitude file (without ".alm") and factor.
inline constexpr int multi_data_field = 1035;
inline constexpr int multi_units_field = 1036;
inline constexpr int multi_range_field = 1037;
inline constexpr int multi_fit_field = 1038;
// The two fields of one body of the multi-body panel.
struct BodyFields {
  int amplitude = 0;
  int factor = 0;
};
// The bodies the multi-body panel shows (the amplitude tables hold all 22 slots).
inline constexpr int multi_panel_bodies = 7;
inline constexpr BodyFields multi_body_fields[multi_panel_bodies] = {
    {1039, 1040}, {1041, 1042}, {1048, 1049}, {1050, 1051}, {1052, 1053}, {1054, 1055}, {1056, 1057}};
// The order in which the panel's buttons read its 18 fields.
inline constexpr int multi_field_order[] = {1035, 1036, 1037, 1039, 1040, 1041, 1042, 1038, 1048,
                                            1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057};
// multidialogedit: the first item of a multi-body panel field (as fitdialogedit reads it) into
// its name, or into its number's text and the number (the unit code truncated towards zero);
// a field without an item, or a control the panel lacks, changes nothing. Reads whatever
// editread holds.
void multidialogedit(Scene& scene, int control, std::string_view text);
// The texts the multi-body panel opens with (the number fields' texts kept as last shown).
std::vector<FieldText> multi_field_texts(Scene& scene);

// The active-group panel's controls.
inline constexpr int group_list_field = 1029;
inline constexpr int group_body_field = 1033;
inline constexpr int group_residue_field = 1034;
// groupdialogedit: the first word of a field (up to a blank, comma or slash) into the list
// (cut to 40), or into the centre body or residue and its text; an empty field keeps them.
void groupdialogedit(Scene& scene, int control, std::string_view text);
// The group of the list: ingroup marks of the bodies named (other numbers ignored), iactive
// and ibodypanel the highest member; nothing moves.
void mark_group(Scene& scene);
// The group centre: every member turns about the centre body's residue, the centre body's own
// centre, or the mean of the members' centres. A centre body above nbody counts as 0, a residue
// outside 1..E(c) as 0.
void set_group_centre(Scene& scene);

}  // namespace pelmo::modelbench
