// framered's small dialogue routines at the terminal: the header name of one KALEP data set or
// of a numbered series (getfn), a yes/no reply (askyes), a question answered by two integers
// in one reply (intwo), and the lengths of names and texts (qfrm, ilen).
#pragma once

#include <string>
#include <string_view>

namespace pelmo::framered {

inline constexpr std::string_view file_name_prompt =
    " Enter filename (X99999.XXX[/]) or <ctl-Z>: ";
inline constexpr std::string_view wrong_name_length = " **** ERROR **** wrong number of characters";
inline constexpr std::string_view series_prompt =
    " Enter last spectrum number, increment or <ctl-z>: ";
inline constexpr std::string_view reply_error = "Error: Reply Y or N, Please re-enter";
inline constexpr std::string_view conversion_error =
    " Input conversion error --- please type again.";

// A header name or a series of them as getfn returns it.
struct FileSeries {
  std::string name;  // 13 characters, characters 4 to 6 "000"
  bool none = true;  // no name given (or end of input)
  int first = 0, last = 0, increment = 1;
  int count = 0;  // names in the series
  int start = 0;  // first − increment: the caller adds the increment before each use
  // The k-th name of the series (k from 1): the number in characters 2 to 6, five digits.
  std::string name_of(int k) const;
};

// Position (from 1) of the last non-blank character of the first n characters; 0 when blank.
int qfrm(std::string_view name, int n);
// Length of the text without trailing blanks; 0 for a blank text.
int ilen(std::string_view text);
// Asks on the unit for a header name ("/" after it asks for the last number and the
// increment of a series).
FileSeries getfn(int unit);
// The reply to a yes/no question: answer (true for yes, also for an empty reply and at the end
// of input), end_of_input set when input ended; any other reply is refused and read again.
void askyes(int unit, bool& answer, bool& end_of_input);
// Asks the question with the two numbers as defaults and reads them from one reply; true
// when answered, false at the end of input (the numbers are then unchanged).
bool intwo(std::string_view question, int& first, int& second);

}  // namespace pelmo::framered
