// The commands that change the set of bodies (Add body, Remove body, Clear) and the other menu
// commands that act on the scene (Homodimer, the symmetry items, Reset, Hide text, the zooms).
// They run on the thread of the key loop: each changes the scene and redraws, and the loop then
// runs its loop start and reads on.
#pragma once

#include <string>
#include <string_view>

#include "bench.hpp"
#include "sys/file_dialog.hpp"  // for FileDialogStyle

namespace pelmo::modelbench {

// The file-dialog filter of Add body.
inline constexpr const char* body_file_filter =
    "PDB files (*.pdb),*.pdb;ENT files (*.ent),*.ent;SLD files (*.sld),*.sld;FLM files (*.flm),"
    "*.flm;All files (*.*),*.*;";
// The units of the information window and the dialog's work-directory file.
inline constexpr int info_unit = 6;
inline constexpr int dialog_unit = 2;

// The bench's differences from the suite's file dialog: default extension "pdb", joined
// descriptions, the read-only line as the bench words it.
FileDialogStyle bench_dialog_style();
// Loads curfile by its kind (nothing for a blank name or an unknown kind), the text colour 15
// first; a failed load simply returns.
void loadbody(Bench& bench);
// Add body: a file chosen with the bench's dialog loaded as body nbody + 1 and the scene
// redrawn; a cancelled dialog changes nothing more. A first body's text-window failure stops
// the program with "MONIT: Load error", file <name>.
void menuaddbody(Bench& bench);
// Remove body: the last body dropped, the active body kept where it still exists.
void menuremovebody(Bench& bench);
// Clear: the settings reset, the window re-opened and the table emptied.
void menuclear(Bench& bench);
// Homodimer: fit mode 2, every centre residue 0, the homodimer copy built and drawn.
void menuhomodimer(Bench& bench);
// A symmetry item: symgroup (blank-padded to 4), fit mode 3, the mates of bodies 1..nbody
// built and drawn.
void menusymmetry(Bench& bench, std::string_view symbol);
// Reset: the active body (or every body) back where it was loaded, and redrawn.
void menureset(Bench& bench);
// Hide text: the information and help windows closed; infoshown 0.
void menuhidetext(Bench& bench);
// The drawing of Add body and Remove body on the view of `size`.
void redraw_bodies(Bench& bench, float size, bool read_background);

}  // namespace pelmo::modelbench
