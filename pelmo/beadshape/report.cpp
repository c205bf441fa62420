// Report lines through the caption writers and the format layer.
#include "report.hpp"

#include "bead_run.hpp"      // for log_unit, screen
#include "sys/captions.hpp"  // for outdnum, outinum, outcstr
#include "sys/format.hpp"    // for write_formatted

namespace pelmo::beadshape {

// Sends report lines to the screen unit, the log unit or both: whole texts go through
// write_formatted, captioned values through outdnum, outinum or outcstr according to the type of
// the value. The variants for both destinations call the screen function first and the log
// function second, so the two records carry the same text. No state is kept here and neither unit
// is opened or closed here.
void to_screen(std::string_view text) { write_formatted(screen, "(A)", {text}); }
void to_log(std::string_view text) { write_formatted(log_unit, "(A)", {text}); }
void to_both(std::string_view text) {
  to_screen(text);
  to_log(text);
}
void real_to_screen(std::string_view caption, double value) { outdnum(screen, caption, value); }
void real_to_log(std::string_view caption, double value) { outdnum(log_unit, caption, value); }
void real_to_both(std::string_view caption, double value) {
  real_to_screen(caption, value);
  real_to_log(caption, value);
}
void int_to_screen(std::string_view caption, int value) { outinum(screen, caption, value); }
void int_to_log(std::string_view caption, int value) { outinum(log_unit, caption, value); }
void int_to_both(std::string_view caption, int value) {
  int_to_screen(caption, value);
  int_to_log(caption, value);
}
void text_to_screen(std::string_view caption, std::string_view value) {
  outcstr(screen, caption, value);
}
void text_to_log(std::string_view caption, std::string_view value) {
  outcstr(log_unit, caption, value);
}
void text_to_both(std::string_view caption, std::string_view value) {
  text_to_screen(caption, value);
  text_to_log(caption, value);
}

}  // namespace pelmo::beadshape
