// The help routines: the help window opened and cleared, the section copied into it.
#include "bench_help.hpp"

#include <fstream>

#include "bench_windows.hpp"        // for openhelpwindow, help_unit
#include "pdb_bodies.hpp"           // for bench_box
#include "sys/help_sections.hpp"    // for find_help_section, copy_help_section
#include "sys/window_services.hpp"  // for mapped_path, missing_file_text

namespace pelmo::modelbench {

void show_help_section(Bench& bench, std::string_view title) {
  WindowServices& services = bench.graphics.services();
  openhelpwindow(bench);
  services.clear_window(help_unit, 0xFFFFFF);
  const std::string path = mapped_path(help_file_name);
  std::ifstream in(path);
  if (!in || !find_help_section(in, title)) {
    services.close_window(help_unit);
    // A file that is not there is named with its directory, so that it can be put there.
    bench_box(bench, in.is_open() ? std::string(help_missing_text)
                                  : missing_file_text(help_missing_text, path));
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
