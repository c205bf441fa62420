// The menu bar. Each panel's item opens it through its runner; MultiBody raises its panel when
// it is open already.
#include "bench_menus.hpp"

#include <functional>
#include <string>
#include <vector>

#include "bench_help.hpp"     // for show_help_section, help_items
#include "bench_panels.hpp"   // for rundialog, runmultidialog, rungroupdialog, add_panel_resources
#include "body_commands.hpp"  // for menuaddbody, menuclear, ...
#include "key_loop.hpp"       // for zoom_view, command_done_code
#include "qw/dialog.hpp"      // for dialog_exists
#include "qw/layer.hpp"       // for add_menu, add_menu_action, on_program_thread
#include "save_pdb.hpp"       // for menusavepdb, menualign

namespace pelmo::modelbench {

static_assert(command_done_code == qw::command_key);

namespace {

// A command of the bench, run on the program thread.
std::function<void()> command(Bench& bench, void (*routine)(Bench&)) {
  return qw::on_program_thread([&bench, routine] { routine(bench); });
}

std::function<void()> command(std::function<void()> routine) {
  return qw::on_program_thread(std::move(routine));
}

// Opens a panel of the runner (dlgkind 1 to 3), the two-body one in a fit mode.
void open_panel(Bench& bench, int dlgkind, int fitmode) {
  bench.scene.dlgkind = dlgkind;
  if (fitmode > 0) bench.scene.fitmode = fitmode;
  rundialog(bench);
}

// Homodimer and the symmetry items open the two-body panel after they drew the copies.
void then_fit_panel(Bench& bench) {
  bench.graphics.activate();
  rundialog(bench);
  bench.graphics.activate();
}

// MultiBody: the multi-body panel with the three-dimensional window active before and after,
// or the open panel raised (and left with the focus).
void menumultibody(Bench& bench) {
  bench.graphics.activate();
  const bool open = qw::dialog_exists(multi_dialog);
  runmultidialog(bench);
  if (!open) bench.graphics.activate();
}

}  // namespace

bool initialsettings(Bench& bench) {
  const qw::Size largest = qw::largest_frame_size();
  qw::set_frame_geometry(0, 0, largest.width, largest.height);
  add_panel_resources();
  MenuPositions& positions = bench.menus;
  positions.titles.clear();
  positions.titles.push_back(qw::add_menu("File", {{"Copy", {}},
                        {"Print", {}},
                        {"Save screen", {}},
                        {"Select all", {}},
                        {"Select graphics", {}},
                        {"Select text", {}},
                        {"Clear ", command(bench, menuclear)},
                        {"Exit", command([&bench] { bench.graphics.services().end_program(0); })}}));
  positions.add_body = qw::add_menu_action("Add body", command(bench, menuaddbody));
  positions.remove_body = qw::add_menu_action("Remove body", command(bench, menuremovebody));
  positions.titles.push_back(positions.add_body);
  positions.titles.push_back(positions.remove_body);
  positions.titles.push_back(qw::add_menu("Modelling", {{"Heterodimer", command([&bench] { open_panel(bench, 1, 1); })},
                             {"Homodimer", command([&bench] {
                                menuhomodimer(bench);
                                then_fit_panel(bench);
                              })},
                             {"MultiBody", command(bench, menumultibody)}}));
  std::vector<qw::MenuEntry> symmetry;
  for (const SymmetryItem& item : symmetry_items)
    symmetry.push_back({item.text, command([&bench, symbol = item.symbol] {
                        menusymmetry(bench, symbol);
                        then_fit_panel(bench);
                      })});
  positions.symmetry = qw::add_menu(symmetry_title, std::move(symmetry));
  positions.titles.push_back(positions.symmetry);
  positions.commands = qw::add_menu("Commands", {{"Parameters", command([&bench] { open_panel(bench, 2, 0); })},
                            {"Transformations", command([&bench] { open_panel(bench, 3, 0); })},
                            {"Save pdb", command(bench, menusavepdb)},
                            {"Align pdb", command(bench, menualign)},
                            {"Hide text", command(bench, menuhidetext)}});
  positions.titles.push_back(positions.commands);
  positions.titles.push_back(qw::add_menu_action("Zoom &In", command([&bench] { zoom_view(bench, true); })));
  positions.titles.push_back(qw::add_menu_action("Zoom &Out", command([&bench] { zoom_view(bench, false); })));
  positions.titles.push_back(qw::add_menu_action("Re&set", command(bench, menureset)));
  positions.titles.push_back(
      qw::add_menu_action("A&ctive body", command([&bench] {
        bench.scene.dlgkind = 1;
        bench.scene.fitmode = 1;
        rungroupdialog(bench);
      })));
  std::vector<qw::MenuEntry> help;
  for (const HelpItem& item : help_items)
    help.push_back({item.item, command([&bench, title = item.title] { show_help_section(bench, title); })});
  positions.titles.push_back(qw::add_menu("Help", std::move(help)));
  positions.titles.push_back(
      qw::add_menu_action("Version 2.3", command([&bench] { show_help_section(bench, "ABOUT"); })));
  set_menu_bar(bench, true);
  return true;
}

void set_fit_panel_menus(const Bench& bench, bool enabled) {
  const MenuPositions& positions = bench.menus;
  for (int title : {positions.add_body, positions.remove_body, positions.symmetry})
    qw::set_menu_enabled(title, enabled);
  for (int item : {0, 1}) qw::set_menu_state(positions.commands, item, enabled, false);
}

void set_menu_bar(const Bench& bench, bool enabled) {
  for (int title : bench.menus.titles) qw::set_menu_enabled(title, enabled);
}

}  // namespace pelmo::modelbench
