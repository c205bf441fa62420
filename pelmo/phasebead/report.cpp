// Report lines through the caption writers and the format layer.
#include "report.hpp"

#include "phase_run.hpp"     // for log_unit, screen
#include "sys/captions.hpp"  // for outdnum, outinum, outcstr
#include "sys/format.hpp"    // for write_formatted
#include "sys/units.hpp"     // for unit_is_open

namespace pelmo::phasebead {

// Sends plain lines and captioned values to the screen, to the log, or to both. Each log writer
// checks for itself that the log unit is open and otherwise does nothing, so a call made before
// the log exists loses only the log copy. The screen has no such check.
void to_screen(std::string_view text) { write_formatted(screen, "(A)", {text}); }
void to_log(std::string_view text) {
  if (unit_is_open(log_unit)) write_formatted(log_unit, "(A)", {text});
}
void to_both(std::string_view text) {
  to_screen(text);
  to_log(text);
}
void real_to_log(std::string_view caption, double value) {
  if (unit_is_open(log_unit)) outdnum(log_unit, caption, value);
}
// Writes to the screen first and leaves the log to real_to_log, which keeps the open-unit test in
// one place.
void real_to_both(std::string_view caption, double value) {
  outdnum(screen, caption, value);
  real_to_log(caption, value);
}
void int_to_log(std::string_view caption, int value) {
  if (unit_is_open(log_unit)) outinum(log_unit, caption, value);
}
void int_to_both(std::string_view caption, int value) {
  outinum(screen, caption, value);
  int_to_log(caption, value);
}
void text_to_log(std::string_view caption, std::string_view value) {
  if (unit_is_open(log_unit)) outcstr(log_unit, caption, value);
}
void text_to_both(std::string_view caption, std::string_view value) {
  outcstr(screen, caption, value);
  text_to_log(caption, value);
}

}  // namespace pelmo::phasebead
