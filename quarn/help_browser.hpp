// The help browser: shows the blocks of the help file that belong to a key (the lines after a
// marker line whose rest begins with the key, blanks and case ignored), paged on the terminal.
#pragma once

#include <string_view>

namespace pelmo::quarn {

// The unit of the help file in every call of the package, and the two markers.
inline constexpr int help_unit = 40;
inline constexpr std::string_view command_marker = "==> USER-COMMAND: ";
inline constexpr std::string_view title_marker = "==>";

// Statuses of i05fcbd1.
inline constexpr int help_shown = 0;
inline constexpr int help_quit = 1;
inline constexpr int help_not_found = 2;
inline constexpr int help_no_file = -1;
inline constexpr int help_read_error = -2;

// Shows every block of the key on the output unit (paged when it is the terminal output: a
// prompt before each line whose number is a multiple of the screen height - 2; "E" or the end
// of input quits). Status 0 shown, 1 quit, 2 nothing for the key (with its line), -1 no file,
// -2 a read or write error.
void i05fcbd1(int file_unit, int output_unit, std::string_view file_name, std::string_view marker,
              std::string_view key, int& status);

}  // namespace pelmo::quarn
