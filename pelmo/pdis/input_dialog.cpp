// The INPUT1 dialog of pdis's window build.
#include "input_dialog.hpp"

#include <string>
#include <string_view>

#include "plot/plot.hpp"        // for window_build
#include "sys/file_dialog.hpp"  // for asknamqw
#include "sys/fixed_text.hpp"   // for padded_text, trimmed_text

namespace pelmo::pdis {

namespace {

constexpr std::string_view dialog_title =
    "             ***  PLEASE SELECT THE FIRST DATA FILE NAME  ***";
constexpr std::string_view dialog_filter = "DATA files(*.dat),*.dat;ALL files(*.*),*.*";
// The directory text of the dialog; the file name holds what a table value holds.
constexpr std::size_t directory_width = 256;

}  // namespace

void choose_first_data_file(ParameterTable& table) {
  if (!window_build()) return;
  ParameterRow& row = table.row("INPUT1");
  if (row.status == RowStatus::configured) return;
  std::string name;
  while (trimmed_text(name).empty()) {
    std::string directory(directory_width, ' ');
    name.assign(value_width, ' ');
    asknamqw(1, "pdis", dialog_title, dialog_filter, "OLD", directory, name);
  }
  row.configured_value = std::string(trimmed_text(name));
  row.value = padded_text(row.configured_value, value_width);
  row.status = RowStatus::configured;
}

}  // namespace pelmo::pdis
