// The panels, each titled by what it does. Labels (spelled as the resources spell them),
// places and spin ranges are the resources' (dialog units); the active-group panel's resource
// gives only its size, 200 × 130, so its controls are laid out here in rows in the order of its
// table. Every button's handler only posts its action: the action reads the panel's fields on
// the program thread, which owns the scene.
#include "bench_panels.hpp"

#include <functional>
#include <string>
#include <vector>

#include "bench_menus.hpp"               // for set_menu_bar, set_fit_panel_menus
#include "bench_windows.hpp"             // for fit_unit
#include "body_commands.hpp"             // for bench_dialog_style, dialog_unit
#include "cluster_drivers.hpp"           // for runclusterfitcompute, runclusterfitrefine, ...
#include "key_loop.hpp"                  // for corner_font, scene_font, draw_every_body
#include "panel_fields.hpp"              // for fitdialogedit, colourapply, spinchange
#include "pdb_bodies.hpp"                // for bench_box
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "qw/dialog.hpp"                 // for the dialog module
#include "qw/layer.hpp"                  // for on_program_thread
#include "sys/file_dialog.hpp"           // for asknamqw
#include "sys/fixed_text.hpp"            // for padded_text, significant_part
#include "sys/format.hpp"                // for write_list_directed
#include "sys/units.hpp"                 // for say, console_output_unit
#include "transform_panel.hpp"           // for shiftrelative, shiftabsolute, setcentre
#include "two_body_drivers.hpp"          // for runampcompute, runduorefine
#include "two_body_files.hpp"            // for offer_written_amplitudes

namespace pelmo::modelbench {

namespace {

using qw::ControlKind;
using qw::ControlTemplate;

// Describes five panels as templates, fills them from the scene when they open, and binds their
// buttons to actions that read the fields back into the scene before a driver or a redraw uses
// them. add_panel_resources has to register the templates before a panel is opened. rundialog
// serves three panels and picks one by scene.dlgkind, so the caller sets that first; the
// multi-body and group panels have runners of their own. Finish, Cancel and a close through the
// frame end in panel_closed, which works out from the panels still open which menus may be enabled
// again.
constexpr std::size_t path_length = 256;
// One id shared by all the static texts; they are not addressed later, so they need no number of
// their own.
constexpr int label = -1;

ControlTemplate edit(int id, int x, int y, int w, int h) { return {id, ControlKind::edit, "", {x, y, w, h}}; }
ControlTemplate text(const char* t, int x, int y, int w, int h) { return {label, ControlKind::label, t, {x, y, w, h}}; }
ControlTemplate button(int id, const char* t, int x, int y, int w, int h) {
  return {id, ControlKind::button, t, {x, y, w, h}};
}
ControlTemplate spin(int id, int x, int y, int w, int h) { return {id, ControlKind::spinner, "", {x, y, w, h}}; }

// Control numbers hold within one panel and are reused with other meanings in the next. 1007 is
// Finish here, Apply in the parameter panel and Relative shift in the transformation panel; 1014
// is Select here, then Finish, then Absolute shift. Always pair a number with its dialog.
qw::DialogTemplate fit_resource() {
  return {fit_dialog, "Two-body fit", {265, 10, 268, 100},
          {text("Experimental data", 7, 1, 55, 8), edit(1000, 98, 0, 43, 12),
           text("Scale for s-vector (1,2,3,4)", 17, 17, 78, 8), edit(1001, 98, 16, 43, 12),
           text("Fitting range, relative", 19, 33, 74, 8), edit(1002, 98, 32, 43, 12),
           text("1 body (*.alm)", 155, 2, 53, 8), edit(1003, 215, 1, 42, 12),
           text("Amplitude factor 1", 149, 18, 65, 8), edit(1004, 215, 16, 42, 12),
           text("2 body (*.alm)", 154, 34, 54, 8), edit(1005, 215, 31, 42, 12),
           text("Amplitude factor 2", 150, 50, 54, 8), edit(1012, 215, 46, 42, 12),
           text("Output  fit  file", 39, 49, 44, 8), edit(1013, 98, 48, 43, 12),
           button(1020, "Compute", 83, 82, 45, 11), button(1014, "Select", 63, 0, 33, 11),
           button(1015, "Hide Plot", 23, 82, 45, 11), button(1016, "Refine", 143, 82, 45, 11),
           button(1007, "Finish", 203, 82, 45, 11)}};
}

// The spinners 1025 to 1028 stand beside the edits for Thickness, Rmax(CA), Rmax(P) and Active
// body. The template does not link them: the spin handlers copy a new position into the edit. 1017
// is the colour list.
qw::DialogTemplate parameter_resource() {
  return {parameter_dialog, "Parameters", {265, 10, 239, 142},
          {text("Angle increment", 20, 17, 49, 8), edit(1000, 81, 14, 40, 14),
           text("Space increment", 18, 40, 52, 8), edit(1001, 81, 37, 40, 14),
           text("Grid length", 140, 17, 33, 8), edit(1002, 180, 14, 40, 14),
           text("Active body", 136, 40, 37, 8), edit(1003, 180, 37, 40, 14),
           text("Dummy atom radius", 14, 64, 61, 8), edit(1004, 81, 60, 40, 14),
           text("Brightness(0-1)", 131, 63, 46, 8), edit(1005, 180, 60, 40, 14),
           text("Rmax(CA)", 13, 91, 32, 8), edit(1022, 48, 88, 22, 14),
           text("Rmax(P)", 83, 91, 27, 8), edit(1023, 113, 87, 22, 14),
           text("Thickness", 152, 90, 32, 8), edit(1024, 190, 87, 22, 14),
           spin(1025, 212, 86, 8, 14), spin(1026, 71, 88, 10, 14), spin(1027, 135, 87, 10, 14),
           spin(1028, 219, 37, 10, 14), text("Color", 145, 117, 17, 8),
           {1017, ControlKind::list, "", {172, 115, 48, 30}},
           button(1007, "Apply", 30, 117, 31, 14), button(1014, "Finish", 89, 116, 31, 14)}};
}

qw::DialogTemplate transform_resource() {
  return {transform_dialog, "Transformation", {265, 10, 277, 98},
          {text("X0-center", 8, 7, 29, 8), edit(1000, 46, 7, 37, 12),
           text("Y0-center", 7, 30, 30, 8), edit(1001, 46, 29, 37, 12),
           text("Z0-center", 8, 53, 29, 8), edit(1002, 46, 51, 37, 12),
           text("Alpha", 120, 7, 19, 8), edit(1003, 158, 7, 36, 13),
           text("Beta", 122, 29, 15, 8), edit(1004, 158, 28, 36, 13),
           text("Gamma", 117, 51, 25, 8), edit(1005, 158, 49, 36, 13),
           text("Active Body", 111, 73, 37, 8), edit(1013, 158, 70, 36, 13),
           text("Residue ", 7, 76, 28, 8), edit(1018, 46, 73, 37, 12),
           button(1014, "Absolute shift", 209, 7, 50, 14), button(1007, "Relative shift", 209, 28, 50, 14),
           button(1016, "Apply", 209, 49, 50, 14), button(1015, "Finish", 210, 70, 50, 14)}};
}

// Eighteen fields: four for the data, scale, range and fit file, then a file and an amplitude
// factor for each of seven bodies. The numbers do not run on by body: bodies 1 and 2 use 1039 to
// 1042, bodies 3 to 7 use 1048 to 1057, and buttons lie between.
qw::DialogTemplate multi_resource() {
  return {multi_dialog, "Multi-body fit", {265, 10, 379, 119},
          {text("Experimental data", 7, 1, 55, 8), edit(1035, 98, 0, 43, 12),
           text("Scale for s-vector (1,2,3,4)", 17, 17, 78, 8), edit(1036, 98, 16, 43, 12),
           text("Fitting range, relative", 19, 33, 74, 8), edit(1037, 98, 32, 43, 12),
           text("Output  fit  file", 39, 49, 44, 8), edit(1038, 98, 48, 43, 12),
           text("1 body (*.alm)", 159, 4, 44, 8), edit(1039, 212, 1, 49, 12),
           text("Amplitude factor 1", 267, 1, 55, 8), edit(1040, 323, 0, 49, 12),
           text("2 body (*.alm)", 160, 18, 45, 8), edit(1041, 212, 17, 49, 12),
           text("Amplitude factor 2", 268, 17, 54, 8), edit(1042, 323, 16, 49, 12),
           text("3 body (*.alm)", 160, 34, 42, 8), edit(1048, 212, 33, 49, 12),
           text("Amplitude factor 3 ", 267, 33, 56, 8), edit(1049, 323, 32, 49, 12),
           text("4 body (*.alm)", 160, 50, 42, 8), edit(1050, 213, 49, 49, 12),
           text("Amplitude factor 4", 268, 49, 54, 8), edit(1051, 323, 48, 49, 12),
           text("5 body (*.alm)", 160, 66, 42, 8), edit(1052, 213, 65, 49, 12),
           text("Amplitude factor 5", 268, 65, 54, 8), edit(1053, 323, 64, 49, 12),
           text("6 body (*.alm)", 160, 82, 42, 8), edit(1054, 213, 81, 49, 12),
           text("Amplitude factor 6", 268, 81, 54, 8), edit(1055, 323, 80, 49, 12),
           text("7 body (*.alm)", 160, 98, 42, 8), edit(1056, 213, 97, 49, 12),
           text("Amplitude factor 7 ", 267, 97, 56, 8), edit(1057, 323, 96, 49, 12),
           button(1043, "Select", 63, 0, 33, 11), button(1044, "Hide Plot", 24, 72, 46, 11),
           button(1045, "Compute", 98, 85, 46, 11), button(1046, "Refine", 99, 101, 46, 11),
           button(1047, "Finish", 25, 91, 46, 11), button(1058, "Load previous", 99, 68, 46, 11)}};
}

qw::DialogTemplate group_resource() {
  return {group_dialog, "Active group", {265, 10, 200, 130},
          {text("Enter sequence of active bodies (e.g.: 1;2;5;12)", 10, 8, 180, 8),
           edit(group_list_field, 10, 20, 180, 12), text("Center of selected group", 10, 44, 180, 8),
           text("Body", 10, 60, 30, 8), edit(group_body_field, 45, 58, 40, 12),
           text("Residue", 100, 60, 35, 8), edit(group_residue_field, 140, 58, 40, 12),
           button(1030, "Apply", 10, 100, 50, 14), button(1031, "Clear", 75, 100, 50, 14),
           button(1032, "Cancel", 140, 100, 50, 14)}};
}

// A kind that is neither the fit nor the parameter panel gives the transformation panel. The
// multi-body and group panels have no kind here.
int dialog_of(int dlgkind) {
  return dlgkind == fit_panel ? fit_dialog : dlgkind == parameter_panel ? parameter_dialog : transform_dialog;
}

// A button whose action runs on the program thread.
void bind(int dialog, int control, std::function<void()> action) {
  // The handler drops the callback's arguments and posts the action for every callback kind, which
  // suits buttons; the spinners need a filter and are bound separately. The actions bound in this
  // way hold the bench by reference, so it must outlive the panels.
  auto posted = qw::on_program_thread(std::move(action));
  qw::dialog_set_handler(dialog, control, [posted](int, int, qw::CallbackKind) { posted(); });
}

void unfill_all(Scene& scene) {
  // Slots count from 1, and all of them are visited, not just the bodies now loaded.
  for (int b = 1; b <= body_slots; ++b)
    if (scene.drawmode[b] == sphere_drawing) scene.drawmode[b] = circle_drawing;
}

// Reads the fields of the running panel in the order given; a refused field shows its
// previous value again, and a refused number other than the Active body is told in a box
// (once); false then.
bool read_panel(Bench& bench, const std::vector<int>& order) {
  Scene& scene = bench.scene;
  const int dialog = dialog_of(scene.dlgkind);
  bool unfinite = false;
  // Raised while the fields are taken over and lowered after the loop. The loop has no early
  // return, which would leave the flag up.
  scene.editread = true;
  for (int control : order) {
    // A refused field does not end the loop, so the later ones are still read. If 1000 and 1002
    // are refused in the parameter panel, both get their old text back, the other fields are
    // taken, and one box appears.
    if (fitdialogedit(scene, control, qw::dialog_text(dialog, control))) continue;
    qw::dialog_set_text(dialog, control, scene.fieldtext[scene.dlgkind][control]);
    // A refused Active body is put back silently and does not make the read fail: with that as the
    // one refusal the result is true and the caller goes on.
    if (control != active_body_field(scene.dlgkind)) unfinite = true;
  }
  // The colour comes from a list and not from an edit, so it is read outside the order lists. It
  // is applied even when a number was refused.
  if (scene.dlgkind == parameter_panel) colourapply(scene, qw::dialog_text(dialog, 1017));
  scene.editread = false;
  if (unfinite) bench_box(bench, unfinite_value_text);
  return !unfinite;
}

// Active body (1003) comes first, ahead of the numbers. The spinners are missing because their
// values arrive through the edits they are copied to.
const std::vector<int> parameter_order = {1003, 1000, 1001, 1002, 1004, 1005, 1022, 1023, 1024};
const std::vector<int> shift_order = {1000, 1001, 1002, 1003, 1004, 1005, 1013, 1018};
// The same eight fields as in shift_order, with Active body (1013) moved to the front: here the
// body is read before the centre and the angles, for a shift after them. The two lists are not
// interchangeable.
const std::vector<int> centre_order = {1013, 1000, 1001, 1002, 1003, 1004, 1005, 1018};
// In this panel 1013 is the output fit file, not the Active body.
const std::vector<int> fit_order = {1000, 1001, 1002, 1003, 1004, 1005, 1012, 1013};

void parameter_apply(Bench& bench) {
  Scene& scene = bench.scene;
  // The fields are read while the scene still stands on the parameter panel; for another kind the
  // values already in the scene are applied. A refused number stops the action before anything is
  // applied.
  if (scene.dlgkind == parameter_panel && !read_panel(bench, parameter_order)) return;
  paramdialogapply(bench);
}

void shift_action(Bench& bench, bool absolute) {
  Scene& scene = bench.scene;
  // Done before the fields are read, so filled spheres become circles even if a refused number
  // then ends the action without a shift.
  unfill_all(scene);
  if (scene.dlgkind == transform_panel && !read_panel(bench, shift_order)) return;
  if (absolute) {
    shiftabsolute(bench);
  } else {
    shiftrelative(bench);
  }
}

void centre_action(Bench& bench) {
  Scene& scene = bench.scene;
  unfill_all(scene);
  if (scene.dlgkind == transform_panel && !read_panel(bench, centre_order)) return;
  setcentre(bench);
}

bool is_fit_panel(int dialog) { return dialog == fit_dialog || dialog == multi_dialog; }

// The end of a panel: the menus it greyed enabled again, less those that a fit panel still
// open keeps greyed (the two fit panels may be open together, and the active-group panel
// may be opened beside either).
void panel_closed(Bench& bench, int dialog) {
  // Asks which dialogs exist, so a panel closed from its own button must be gone by now, or it
  // would count itself as still open.
  const bool fit_panel_open = qw::dialog_exists(fit_dialog) || qw::dialog_exists(multi_dialog);
  if (is_fit_panel(dialog)) {
    // With both fit panels open, closing the first enables nothing; the close of the second one
    // does.
    if (!fit_panel_open) set_fit_panel_menus(bench, true);
  } else {
    // The order matters: the whole bar is enabled first, then the fit panel's titles and items are
    // greyed again. The other way round, "Add body" and the rest would be open beside a running
    // fit panel.
    set_menu_bar(bench, true);
    if (fit_panel_open) set_fit_panel_menus(bench, false);
  }
  bench.graphics.activate();
}

// A panel's close through its window's frame: the end of the panel as its own closing
// button makes it.
void on_frame_close(Bench& bench, int dialog) {
  // The dialog number is copied into the posted action, which runs later on the program thread,
  // after the callback's own arguments may be gone.
  qw::dialog_set_close_handler(dialog, [&bench](int number, int, qw::CallbackKind) {
    qw::on_program_thread([&bench, number] { panel_closed(bench, number); })();
  });
}

void dialogfinish(Bench& bench, int dialog) {
  bench.scene.matemode = 1;
  qw::dialog_close(dialog);
  panel_closed(bench, dialog);
}

// Select of both fit panels: the data file asked for in the directory given (both come back
// as the dialog leaves them, the name blank after a cancel) and the fit file named after it.
void choose_data_file(std::string& directory, std::string& datafile, std::string& fitfile) {
  // The file dialog gets both strings as text padded to a fixed length, 256 for the directory.
  // Afterwards the padding is taken off, and the name is cut to field_length, the length it is
  // handed over with next time.
  std::string path = padded_text(directory, path_length);
  std::string name = padded_text(datafile, field_length);
  asknamqw(dialog_unit, "modelbench", " ", data_file_filter, "UNKNOWN", path, name,
           WorkDirectoryRule::program, bench_dialog_style());
  directory = std::string(significant_part(path));
  datafile = std::string(significant_part(name)).substr(0, field_length);
  fitfile = fit_file_name(datafile);
}

// The end of Select: the panel built anew from the scene with the three-dimensional window
// active before and after.
void reopen_panel(Bench& bench, int dialog, void (*runner)(Bench&)) {
  // The old panel must be closed first: runmultidialog merely raises a panel that exists, and the
  // new file names would not appear. panel_closed is left out on purpose of the sequence, since
  // the runner greys the same menus again at once.
  qw::dialog_close(dialog);
  bench.graphics.activate();
  runner(bench);
  bench.graphics.activate();
}

void fitselect(Bench& bench) {
  Scene& scene = bench.scene;
  // Takes over what was typed, because the panel is rebuilt from the scene and unread text would
  // be lost. Select goes on even if a field was refused.
  read_panel(bench, fit_order);
  choose_data_file(scene.datapath, scene.datafile, scene.fitfile);
  // rundialog picks the panel by this kind, so it is set before the reopening.
  scene.dlgkind = fit_panel;
  reopen_panel(bench, fit_dialog, rundialog);
}

void hideplot(Bench& bench) {
  bench.graphics.services().close_window(fit_unit);
  bench.scene.plotshown = 0;
}

// The texts are chosen by scene.dlgkind, so the dialog passed must be the one that dialog_of gives
// for that kind.
void show_field_texts(Scene& scene, int dialog) {
  for (const FieldText& f : panel_field_texts(scene, scene.dlgkind)) qw::dialog_set_text(dialog, f.control, f.text);
}

void bind_fit_panel(Bench& bench) {
  bind(fit_dialog, 1020, [&bench] {
    // The result is not tested, unlike in parameter_apply: after a refusal the box is shown, the
    // field has its previous text back, and the computation still runs. Refine does the same.
    read_panel(bench, fit_order);
    runampcompute(bench);
  });
  bind(fit_dialog, 1016, [&bench] {
    read_panel(bench, fit_order);
    runduorefine(bench);
  });
  bind(fit_dialog, 1014, [&bench] { fitselect(bench); });
  bind(fit_dialog, 1015, [&bench] { hideplot(bench); });
  bind(fit_dialog, 1007, [&bench] { dialogfinish(bench, fit_dialog); });
}

void bind_parameter_panel(Bench& bench) {
  bind(parameter_dialog, 1007, [&bench] { parameter_apply(bench); });
  bind(parameter_dialog, 1014, [&bench] { dialogfinish(bench, parameter_dialog); });
  for (int control : {1025, 1026, 1027, 1028}) {
    auto posted = qw::on_program_thread([&bench, control] {
      Scene& scene = bench.scene;
      // The position is asked for when the posted action runs, not when the spinner moved, so
      // quick clicks may all see the latest value.
      const auto mirrored = spinchange(scene, control, qw::dialog_position(parameter_dialog, control));
      // The edit has to be updated before parameter_apply, which reads the edits again and would
      // otherwise take the old number. An empty result means there is no text to copy.
      if (mirrored) qw::dialog_set_text(parameter_dialog, mirrored->control, mirrored->text);
      parameter_apply(bench);
    });
    qw::dialog_set_handler(parameter_dialog, control, [posted](int, int, qw::CallbackKind kind) {
      // Other callback kinds are ignored, so the apply and its work run on a change of position
      // alone.
      if (kind == qw::CallbackKind::change) posted();
    });
  }
}

void bind_transform_panel(Bench& bench) {
  bind(transform_dialog, 1007, [&bench] { shift_action(bench, false); });
  bind(transform_dialog, 1014, [&bench] { shift_action(bench, true); });
  bind(transform_dialog, 1016, [&bench] { centre_action(bench); });
  bind(transform_dialog, 1015, [&bench] { dialogfinish(bench, transform_dialog); });
}

// The multi-body panel's 18 fields read as every one of its buttons reads them first.
void read_multi_panel(Scene& scene) {
  scene.editread = true;
  // Unlike read_panel, this looks at no result: no text is put back and no box is shown, and the
  // driver that follows runs in any case.
  for (int control : multi_field_order)
    multidialogedit(scene, control, qw::dialog_text(multi_dialog, control));
  scene.editread = false;
}

void multiselect(Bench& bench) {
  Scene& scene = bench.scene;
  read_multi_panel(scene);
  // Directory, data file and fit file are separate from those of the two-body panel, so the two
  // panels can work on different data at the same time.
  choose_data_file(scene.multidir, scene.mdatafile, scene.mfitfile);
  reopen_panel(bench, multi_dialog, runmultidialog);
}

void multifinish(Bench& bench) {
  qw::dialog_close(multi_dialog);
  panel_closed(bench, multi_dialog);
}

// A button of the multi-body panel that reads the fields before its driver runs.
void bind_multi_driver(Bench& bench, int control, void (*driver)(Bench&)) {
  bind(multi_dialog, control, [&bench, driver] {
    read_multi_panel(bench.scene);
    driver(bench);
  });
}

// The controls the opening enables (the last amplitude row is enabled by the resource).
constexpr int multi_enabled_controls[] = {1035, 1036, 1037, 1039, 1040, 1041, 1042, 1038,
                                          1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055,
                                          1047, 1043, 1044, 1046, 1045, 1058};

void bind_multi_panel(Bench& bench) {
  bind(multi_dialog, 1047, [&bench] { multifinish(bench); });
  bind(multi_dialog, 1043, [&bench] { multiselect(bench); });
  // Hide Plot closes the one curve-fit window of both fit panels.
  bind(multi_dialog, 1044, [&bench] { hideplot(bench); });
  bind_multi_driver(bench, 1046, runclusterfitrefine);
  bind_multi_driver(bench, 1045, runclusterfitcompute);
  bind_multi_driver(bench, 1058, loadprevious);
  // Bound here together with the buttons; the other runners bind the frame close themselves.
  on_frame_close(bench, multi_dialog);
}

void set_up_parameter_panel(Scene& scene) {
  for (const FieldText& p : parameter_spin_positions(scene)) {
    // Thickness (1025) and Active body (1028) run from 0 to 10, the two Rmax spinners from 0 to
    // 100.
    const int high = p.control == 1025 || p.control == 1028 ? 10 : 100;
    qw::dialog_set_range(parameter_dialog, p.control, 0, high);
    // The text must begin with a whole number: std::stoi throws on anything else and drops a
    // fraction, so "2.5" would give 2.
    qw::dialog_set_position(parameter_dialog, p.control, std::stoi(p.text));
  }
  qw::dialog_set_items(parameter_dialog, 1017, {std::begin(colour_items), std::end(colour_items)});
}

// The group panel's placement when it closes.
void remember_group_place(Scene& scene) {
  // Must be called before the dialog is closed; without a place the old one is kept. The four
  // numbers are stored as left, top, width and height, the order in which rungroupdialog takes
  // them.
  if (const auto place = qw::dialog_place(group_dialog)) {
    scene.groupplace[0] = place->left, scene.groupplace[1] = place->top;
    scene.groupplace[2] = place->width, scene.groupplace[3] = place->height;
  }
}

void read_group_fields(Scene& scene) {
  for (int control : {group_list_field, group_body_field, group_residue_field})
    groupdialogedit(scene, control, qw::dialog_text(group_dialog, control));
}

// The redraw of the group's Apply: the corner label ("G" for a proper group) and every body,
// the group's members solid.
void group_redraw(Bench& bench) {
  Scene& scene = bench.scene;
  Graphics& g = bench.graphics;
  g.activate();
  clearall(g);
  g.select_font(corner_font);
  // With a panel body between 1 and nbody the label takes the active body's colour; otherwise it
  // takes one that stands out from the background.
  if (scene.ibodypanel >= 1 && scene.ibodypanel <= scene.nbody) {
    setcolourcode(g, scene.bodycolour[scene.iactive]);
  } else {
    // The mode is brought into line with the real background first. Index 15 sets white, and the
    // label is then drawn with palette index 0; index 0 sets black and gives index 15. Any other
    // index leaves the mode as it was.
    if (g.background_index() == 0) scene.bkmode = black_background;
    if (g.background_index() == 15) scene.bkmode = white_background;
    g.set_colour(palette_colour(scene.bkmode == white_background ? 0 : 15));
  }
  g.move_to_pixel(0, 0);
  g.text(corner_label(scene, true));
  // The label has its own font, so the scene's font is selected again before the bodies are drawn.
  g.select_font(scene_font);
  draw_every_body(bench, true, false);
  g.activate();
}

void groupdialogapply(Bench& bench) {
  // The three steps depend on each other: the fields go into the scene, the group is formed from
  // the scene's list, and the redraw shows that group.
  read_group_fields(bench.scene);
  group_from_list(bench.scene);
  group_redraw(bench);
}

void groupdialogclear(Bench& bench) {
  Scene& scene = bench.scene;
  // The fields are not read, so text typed since the last Apply is dropped. The group marks are
  // not rebuilt and nothing is redrawn here; that waits for the next Apply.
  scene.grouplist.clear();
  scene.groupcentrebody = scene.groupcentreres = 0;
  // Stored before the close so that the panel built next stands in the same spot. The menu bar
  // stays greyed in between, as panel_closed is not called.
  remember_group_place(scene);
  qw::dialog_close(group_dialog);
  rungroupdialog(bench);
}

void groupdialogcancel(Bench& bench) {
  Scene& scene = bench.scene;
  // Cancel still takes the field texts into the scene, but it neither forms the group from them
  // nor redraws.
  read_group_fields(scene);
  remember_group_place(scene);
  qw::dialog_close(group_dialog);
  panel_closed(bench, group_dialog);
}

}  // namespace

void add_panel_resources() {
  // The loop variable is a copy because the elements of a braced list are constant; the copy can
  // then be moved into the register.
  for (qw::DialogTemplate t :
       {fit_resource(), parameter_resource(), transform_resource(), multi_resource(), group_resource()})
    qw::add_dialog_template(std::move(t));
}

void group_from_list(Scene& scene) {
  mark_group(scene);
  set_group_centre(scene);
}

void rundialog(Bench& bench) {
  Scene& scene = bench.scene;
  const int dialog = dialog_of(scene.dlgkind);
  if (scene.dlgkind == fit_panel) set_fit_panel_menus(bench, false);
  if (!qw::dialog_init(dialog)) {
    say(missing_panel_text);
    return;
  }
  if (scene.dlgkind == parameter_panel) set_up_parameter_panel(scene);
  // Comes before the texts are shown, so that whatever it changes in the scene already appears in
  // the fields.
  if (scene.dlgkind == fit_panel) offer_written_amplitudes(scene);
  show_field_texts(scene, dialog);
  switch (scene.dlgkind) {
    case fit_panel: bind_fit_panel(bench); break;
    case parameter_panel: bind_parameter_panel(bench); break;
    default: bind_transform_panel(bench); break;
  }
  on_frame_close(bench, dialog);
  // The parameter and transformation panels block the whole bar while open. The fit panel greyed
  // just its own few entries above, which leaves the active-group panel within reach beside it.
  if (scene.dlgkind != fit_panel) set_menu_bar(bench, false);
  qw::dialog_show_modeless(dialog, qw::DialogOwner::frame);
}

void runmultidialog(Bench& bench) {
  // An open panel is brought forward as it is: its fields are not filled again, so typed text
  // stays.
  if (qw::dialog_exists(multi_dialog)) {
    qw::dialog_raise(multi_dialog);
    return;
  }
  if (!qw::dialog_init(multi_dialog)) {
    write_list_directed(console_output_unit, {missing_panel_text});
    return;
  }
  set_fit_panel_menus(bench, false);
  for (int control : multi_enabled_controls) qw::dialog_set_enabled(multi_dialog, control, true);
  for (const FieldText& f : multi_field_texts(bench.scene))
    qw::dialog_set_text(multi_dialog, f.control, f.text);
  bind_multi_panel(bench);
  qw::dialog_show_modeless(multi_dialog, qw::DialogOwner::frame);
}

void rungroupdialog(Bench& bench) {
  Scene& scene = bench.scene;
  if (!qw::dialog_init(group_dialog)) {
    say(missing_group_panel_text);
    return;
  }
  // The two texts are made from the stored numbers, so after Clear they both show "0" beside an
  // empty list.
  scene.groupcentrebodytxt = std::to_string(scene.groupcentrebody);
  scene.groupcentrerestxt = std::to_string(scene.groupcentreres);
  qw::dialog_set_text(group_dialog, group_list_field, scene.grouplist);
  qw::dialog_set_text(group_dialog, group_body_field, scene.groupcentrebodytxt);
  qw::dialog_set_text(group_dialog, group_residue_field, scene.groupcentrerestxt);
  bind(group_dialog, 1030, [&bench] { groupdialogapply(bench); });
  bind(group_dialog, 1031, [&bench] { groupdialogclear(bench); });
  bind(group_dialog, 1032, [&bench] { groupdialogcancel(bench); });
  // groupdialogplace: where the panel stood when it was last closed.
  const qw::ScreenPlace place{scene.groupplace[0], scene.groupplace[1], scene.groupplace[2], scene.groupplace[3]};
  // A width and height of zero mean that no place has been stored yet, and the panel then opens
  // where its template puts it.
  if (place.width != 0 || place.height != 0) qw::dialog_move(group_dialog, place);
  on_frame_close(bench, group_dialog);
  set_menu_bar(bench, false);
  qw::dialog_show_modeless(group_dialog, qw::DialogOwner::frame);
}

}  // namespace pelmo::modelbench
