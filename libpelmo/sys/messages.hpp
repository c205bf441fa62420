// Message lines of the library: one leading blank, the routine's name in capitals, a severity
// tag ("---E-", "--E-", "-E-" for errors, the same with W for warnings) and the text; also the
// input/output error line and the text of a status code.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Prints " " + text (cut to 255 characters, trailing blanks dropped) on unit 6.
void i05mes(std::string_view text);
// Prints " " + text (cut to 79 characters, trailing blanks dropped) on unit 6; returns the
// write status (0 on success).
int i05mes2(std::string_view text);
// The error line of z01err1 without its leading blank: the name over ten dashes, a blank, then
// "-E- " + the status text + "." from column max(name length + 2, 10), 80 characters at most.
std::string io_error_line(std::string_view routine, int status);
// Prints the input/output error line of a routine for a status code (through i05mes2).
void z01err1(std::string_view routine, int status);
// "Error code: {code}" into the fixed-length text (cut or padded); returns its significant
// length, also stored in length.
int s_error(int code, std::string& text, int& length);
// "Error code: {code}" as a plain string.
std::string status_code_text(int code);

}  // namespace pelmo
