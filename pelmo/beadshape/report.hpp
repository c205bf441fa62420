// Report lines of beadshape: a line or a caption on the screen, in the log, or both.
#pragma once

#include <string_view>

namespace pelmo::beadshape {

// The whole text as one record (format (A)) on the screen, or on the screen and the log.
void to_screen(std::string_view text);
void to_log(std::string_view text);
void to_both(std::string_view text);
// Caption lines (caption, dots, value) on the screen, the log, or both.
void real_to_screen(std::string_view caption, double value);
void real_to_log(std::string_view caption, double value);
void real_to_both(std::string_view caption, double value);
void int_to_screen(std::string_view caption, int value);
void int_to_log(std::string_view caption, int value);
void int_to_both(std::string_view caption, int value);
void text_to_screen(std::string_view caption, std::string_view value);
void text_to_log(std::string_view caption, std::string_view value);
void text_to_both(std::string_view caption, std::string_view value);

}  // namespace pelmo::beadshape
