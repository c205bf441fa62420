// The help routines: the help window opened and cleared, the section copied into it.
#include "bench_help.hpp"

#include <fstream>

#include "bench_windows.hpp"        // for openhelpwindow, help_unit
#include "pdb_bodies.hpp"           // for bench_box
#include "sys/help_sections.hpp"    // for find_help_section, copy_help_section
#include "sys/window_services.hpp"  // for mapped_path

namespace pelmo::modelbench {

void show_help_section(Bench& bench, std::string_view title) {
  WindowServices& services = bench.graphics.services();
  openhelpwindow(bench);
  services.clear_window(help_unit, 0xFFFFFF);
  std::ifstream in(mapped_path(help_file_name));
  if (!in || !find_help_section(in, title)) {
    services.close_window(help_unit);
    bench_box(bench, help_missing_text);
    return;
  }
  copy_help_section(
      in, help_page_lines, [&](const std::string& line) { services.write_text(help_unit, line + "\n"); },
      [&] {
        services.write_text(help_unit, std::string(help_continue_text) + "\n");
        services.wait_key(help_unit);
      });
}

}  // namespace pelmo::modelbench
