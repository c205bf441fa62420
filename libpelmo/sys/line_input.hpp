// The console layer under the dialogue: reading one answer line with its comment stripped and
// a default kept, writing a trimmed line, typing without ending the line, and the pause that
// waits for "go".
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Line-reader statuses of i05rsl and i05rsld.
inline constexpr int line_read = 0;         // a line was read (its length may be 0)
inline constexpr int line_end_of_file = 1;  // end of file: the line is blank or the default
inline constexpr int line_comment = 2;      // the comment character stands in column 1
inline constexpr int line_read_error = -1;  // read error, reported through z01err1
inline constexpr int line_no_room = -2;     // the line variable has length 0

// The unit a console writer uses for a unit code: 5, 6 and codes <= 0 mean the console output
// unit of the system block; other codes are file units.
int writer_unit(int unit);
// Reads one record of a unit into a plain string; an input/output status (io_success,
// io_end_of_file or a positive error code, the errno of a failed console read included).
int read_record(int unit, std::string& record);
// Blanks the line from the first character of the comment set on (case-blind). A comment in
// column 1 gives length 0 and status 2 (unless the status is 1); otherwise length is the
// significant length before the comment. Nothing happens for a blank set.
void strip_comment(std::string& line, std::string_view comment_set, int& length, int& status);

// The input layer's report of the end of standard input at a question that the run cannot
// leave without an answer (a dialogue whose end of input is an error, not the quiet end).
inline constexpr std::string_view end_of_input_text =
    " I05RSL ---E- End of file on the standard input";

// Holds the reason an answer was refused (the program says it and asks again) until the next answer
// line that is not blank is read from the console: when the input ends at the question asked again,
// the run ends with status 1 and this reason instead of the status 0 of an end of input (the
// program frame). An empty reason lets the hold go.
void note_refused_answer(std::string_view reason);
// The reason held for the last answer, empty when it was not refused.
const std::string& refused_answer_reason();
// Says on the console why an answer was refused (one line) and holds the reason as
// note_refused_answer does.
void say_refused_answer(std::string_view reason);

// Reads one line of a unit into the fixed-length line (blank-padded, cut to its length), with
// a comment stripped; length is the significant length and status one of the line statuses.
// A unit below 1 prints its message and stops the program (exit status 1).
void i05rsl(int unit, std::string& line, int& length, std::string_view comment_set, int& status);
// As i05rsl, with the line's content on entry as the default (up to 256 characters): an empty
// answer, a comment line, end of file or a read error keeps it. The status is i05rsl's.
void i05rsld(int unit, std::string& line, int& length, std::string_view comment_set, int& status);
// Writes " " followed by the text without trailing blanks; nothing for a text of length 0.
// status is the write status (0 on success).
void i05wsl(int unit, std::string_view text, int& status);
// Types the text on the console without ending the line ("+" first when the system word is
// "VAX"), then flushes; nothing for a blank text. Used for progress marks.
void tynocr(std::string_view text, std::string_view system_word);
// Writes "PAUSE" (with the text) and the resume hint, and reads an answer: "go" or a blank
// answer returns; any other answer stops the program with exit status 1, end of input with 0.
void pause(std::string_view text = {});

}  // namespace pelmo
