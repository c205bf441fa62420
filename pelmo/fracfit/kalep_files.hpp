// fracfit's data files are ASCII curves or KALEP header files (the text file that describes a
// set of legacy detector frames): telling them apart from their first four lines, the channel
// count of a header, and reading one curve by the file type word.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo::fracfit {

// The file type words of kalaschk.
inline constexpr const char* type_ascii = "ASCII";
inline constexpr const char* type_kalep = "KALEP";
inline constexpr const char* type_unknown = "UNKNO";
inline constexpr const char* type_error = "ERROR";

// Statuses of kalaschk.
inline constexpr int check_decided = 0;
inline constexpr int check_cannot_open = -1;
inline constexpr int check_read_error = -2;
inline constexpr int check_end_at_line_4 = -3;

// Number of words of the line between delimiters (runs count once); 0 after a parser error.
int r02numw2(std::string_view line, std::string_view delimiters);
// Classifies a file by its first four lines: "ASCII" (line 3 is not ten I8 integers, or line 4
// holds several words), "KALEP" (line 4 one word XNNnnn.ext), "UNKNO" (neither, or the file
// cannot be opened) or "ERROR" (a read error or an end before line 4). type gets the word
// (cut or blank-padded to its length when it has one); statuses as above.
void kalaschk(const std::string& name, int unit, std::string& type, int& status);
// The header file of a data file: its first ten characters with characters 4 to 6 "000".
std::string kalep_header_name(std::string_view data_name);
// The channel count (first integer of line 3) of the header file of a data file; status 0,
// -1 the header cannot be opened, -2 it cannot be read (nchan then unchanged).
void kalnchan(int unit, const std::string& name, int& nchan, int& status);
// Reads channels first..last by the type word: "ASCII" through loaint (its status), "KALEP"
// frame through kalread (status 0, s untouched, frame the frame read), other words status -1.
void kalascrd(int unit, const std::string& name, std::string_view type, std::string& title,
              int first, int last, int& n, std::span<double> s, std::span<double> intensity,
              std::span<double> sigma, int& frame, int& status);

}  // namespace pelmo::fracfit
