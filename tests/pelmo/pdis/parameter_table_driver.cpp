// A small program that runs a row of parameter-table operations named on its command line, in
// the directory given first, and prints each result; tests feed it answer files on standard
// input and compare the transcript byte for byte.
//   t       tabini with the system word "UNIXGNU"     c:KEY   ctable      ci:KEY  ctable, invalid
//   s       each row's status and configured value    r:KEY   rtable      ri:KEY  rtable, invalid
//   g:KEY   ask_new_kernel on N points s = 0.01·k (KEY is N); its result-file lines follow,
//           each after "file|"
#include <unistd.h>

#include <string>
#include <string_view>

#include "grid_questions.hpp"
#include "parameter_table.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::pdis;

void show_statuses(const ParameterTable& table) {
  write_formatted(console_output_unit, "(1X,'mode',I3)", {table.mode()});
  for (const ParameterRow& row : table.rows()) {
    if (row.status != RowStatus::configured && row.keyword != "NEXTJOB") continue;
    write_formatted(console_output_unit, "(1X,A,1X,A1,' [',A,'] {',A,'}')",
                    {row.keyword, std::string(1, static_cast<char>(row.status)), row.value,
                     row.configured_value});
  }
}

void run_grid(ParameterTable& table, int n) {
  std::vector<double> s(n);
  for (int k = 0; k < n; ++k) s[k] = 0.01 * (k + 1);
  // The result-file lines go to a file of their own, shown after the dialogue.
  constexpr int result_unit = 20;
  open_unit(result_unit, "grid-result.txt", {});
  const KernelSettings settings = ask_new_kernel(table, s, result_unit);
  close_unit(result_unit);
  open_unit(result_unit, "grid-result.txt", {});
  std::string line;
  while (read_line(result_unit, line) == io_success) {
    write_formatted(console_output_unit, "('file|',A)", {line});
  }
  close_unit(result_unit, true);
  const RealSpaceGrid& g = settings.grid;
  write_formatted(console_output_unit, "(1X,'job',I2,' nreal',I4,' rmin',F8.3,' rmax',F8.3,"
                  "' flags',2I2,' rad56',F6.3)",
                  {settings.job_type, g.nreal, g.rmin, g.rmax, g.fmin, g.fmax, settings.rad56});
}

void run_step(ParameterTable& table, std::string_view step) {
  const std::size_t colon = step.find(':');
  const std::string_view op = step.substr(0, colon);
  const std::string key(colon == std::string_view::npos ? "" : step.substr(colon + 1));
  int invalid = op.size() == 2 && op[1] == 'i' ? 1 : 0;
  if (op == "t") {
    table.tabini("UNIXGNU");
  } else if (op == "s") {
    show_statuses(table);
  } else if (op == "g") {
    run_grid(table, std::stoi(key));
  } else if (op[0] == 'c') {
    const std::string value = table.ctable(key, invalid);
    write_formatted(console_output_unit, "(1X,A,' -> [',A,']')", {key, value});
  } else if (op[0] == 'r') {
    const double value = table.rtable(key, invalid);
    write_formatted(console_output_unit, "(1X,A,' -> ',1PE14.6)", {key, value});
  }
}

}  // namespace

int main(int argc, char** argv) {
  return pelmo::run_program("pdis", [&] {
    if (argc < 2 || chdir(argv[1]) != 0) return;
    ParameterTable table;
    for (int i = 2; i < argc; ++i) run_step(table, argv[i]);
  });
}
