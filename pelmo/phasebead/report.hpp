// Report lines of phasebead: a line or a caption on the screen, in the log, or both.
#pragma once

#include <string_view>

namespace pelmo::phasebead {

void to_screen(std::string_view text);
void to_log(std::string_view text);
void to_both(std::string_view text);
void real_to_both(std::string_view caption, double value);
void real_to_log(std::string_view caption, double value);
void int_to_log(std::string_view caption, int value);
void int_to_both(std::string_view caption, int value);
void text_to_both(std::string_view caption, std::string_view value);
void text_to_log(std::string_view caption, std::string_view value);

}  // namespace pelmo::phasebead
