// The pdis program: the banner, the configuration file, the jobs and NEXTJOB.
#include "pdis.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "criteria.hpp"         // for write_expert_file
#include "job.hpp"              // for run_job
#include "parameter_table.hpp"  // for ParameterTable
#include "plot/plot.hpp"        // for window_build
#include "result_file.hpp"      // for version_text
#include "sys/clock.hpp"        // for local_clock_now
#include "sys/fixed_text.hpp"   // for padded_text
#include "sys/failure.hpp"      // for fail
#include "sys/format.hpp"       // for write_formatted
#include "sys/line_input.hpp"   // for read_record
#include "sys/units.hpp"        // for console_output_unit

namespace pelmo::pdis {

namespace {

constexpr int result_unit = 2;
constexpr std::string_view graphics_word = "UNIXGNU";
// The plot region of the window build: the window's first rows hold the caption and the Rg
// line and its last ones the ALPHA line and the stamp, so the plot keeps margins on every side
// (those of the PC graphics word) for the axis drawn at the top of the fit plot and the labels
// left of the y axis.
constexpr std::string_view window_region_word = "IBMMSC ";
constexpr std::string_view banner_separator =
    "                - - - - - - - - - - - - - - - - - - - - - - - - - ";

void write_banner() {
  write_formatted(console_output_unit, "(A)", {banner_separator});
  write_formatted(console_output_unit, "(10X,' P D I S  --- ',A)", {padded_text(version_text, 31)});
  write_formatted(console_output_unit, "(A)", {banner_separator});
}

// Offers to save changed control values in an expert file; a blank answer saves nothing, a
// file that cannot be written or that the job read or wrote is reported and the name asked
// again.
void save_expert_parameters(const ParameterTable& table, const ProgramState& state) {
  if (!state.controls_changed) return;
  while (true) {
    write_formatted(console_output_unit,
                    "(' File name to save expert parameters           [none] : ',$)");
    flush_unit(console_output_unit);
    std::string name;
    if (read_record(console_input_unit, name) != io_success) return;
    const std::string file(trimmed_text(name));
    if (file.empty() || file == "none") return;
    if (expert_save_replaces_job_file(file, table, state)) continue;
    if (write_expert_file(file, state.controls)) return;
    write_formatted(console_output_unit, "(' Cannot write the file ',A,': ',A)",
                    {file, std::string(std::strerror(errno))});
  }
}

// Prepares the table for the next job; false at the end of the program.
bool next_job(ParameterTable& table, const ProgramState& state, const std::string& input1) {
  int invalid = 0;
  const std::string answer = table.ctable("NEXTJOB", invalid);
  const char choice = answer.empty() ? 'N' : static_cast<char>(std::toupper(answer.front()));
  if (choice == 'N') return false;
  ParameterRow& input = table.row("INPUT1");
  input.status = RowStatus::default_;
  input.value = padded_text(input1, value_width);
  const bool same = choice == 'S';
  for (const char* keyword : {"LKERN", "KERNEL", "NSKIP1", "NSKIP2", "ISCALE"}) {
    ParameterRow& row = table.row(keyword);
    if (same) {
      const std::string_view word(keyword);
      row.status = RowStatus::configured;
      // The last value answered is the row's value; the kernel is the file just used.
      if (word == "LKERN") {
        row.configured_value.assign(1, 'Y');
      } else if (word == "KERNEL") {
        row.configured_value = state.kernel_name;
      } else {
        row.configured_value = row.value;
      }
    } else {
      row.status = RowStatus::default_;
    }
  }
  return true;
}

}  // namespace

void run_pdis() {
  write_banner();
  ParameterTable table;
  ProgramState state;
  table.tabini(graphics_word);
  // The plots: the library's back end, the region of the graphics word, the terminals.
  static PlotCalls library_plots;
  state.plots.calls = &library_plots;
  const PlotRegion region = gralim(window_build() ? window_region_word : graphics_word);
  state.plots.x0 = region.x_origin;
  state.plots.y0 = region.y_origin;
  state.plots.xl = region.x_length;
  state.plots.yl = region.y_length;
  state.plots.screen = "x11";
  int invalid = 0;
  state.plots.printer = printer_terminal(table.ctable("PRINTER", invalid));
  while (true) {
    run_job(table, state, result_unit, JobForm::program, local_clock_now());
    const std::string input1(trimmed_text(table.rows()[table.itable("INPUT1") - 1].value));
    if (!next_job(table, state, input1)) {
      save_expert_parameters(table, state);
      break;
    }
    if (table.mode() >= 1) table.tabini(graphics_word);
  }
  close_unit(result_unit);
}

}  // namespace pelmo::pdis
