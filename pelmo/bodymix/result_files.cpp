// bodymix's log and result files (see the header).
#include "result_files.hpp"

#include "problem_setup.hpp"  // for BodymixRun
#include "sys/captions.hpp"   // for outdnum
#include "sys/clock.hpp"      // for stamp_text, local_clock_now
#include "sys/format.hpp"     // for write_formatted, write_list_directed
#include "sys/units.hpp"      // for open_unit, close_unit, write_line

namespace pelmo::bodymix {
namespace {

constexpr std::string_view dashed_line_format = "(1X,98('-'))";

void open_log() {
  OpenSpec spec;
  spec.position = FilePosition::append;
  spec.role = FileRole::log;
  open_unit(log_unit, std::string(log_file), spec);
}

}  // namespace

void write_log_header(const BodymixRun& run) {
  open_log();
  write_formatted(log_unit, dashed_line_format);
  write_list_directed(log_unit, {"  " + run.title});
  write_list_directed(log_unit, {"  " + run.comment});
  write_list_directed(log_unit, {std::string(started_caption) + stamp_text(local_clock_now())});
  outdnum(log_unit, concentration_caption, run.model.concentration);
  write_line(log_unit, log_phase_header);
  write_formatted(log_unit, dashed_line_format);
  close_unit(log_unit);
}

}  // namespace pelmo::bodymix
