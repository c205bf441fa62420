// Caption lines of the programs' reports: a caption, a run of dots up to a colon, the value
// and an optional tail, so that the values of a report stand in one column; the writers for a
// text, an integer and a real, and the standard writers with the value in column 60.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Column of the value in the standard caption writers (the colon stands two columns before).
inline constexpr int caption_value_column = 60;

// Composes a caption line into the fixed text `line`: the caption from column 1, the fill up
// to the colon at |caption_column| - 2, the value after it and the tail at tail_column (or
// right-justified); used_length is the last column written. A negative caption column
// right-justifies the caption against the colon.
void r02acl3(std::string_view caption, std::string_view value, std::string_view tail,
             int caption_column, int tail_column, char fill, std::string& line,
             int& used_length);
// Writes a caption line of 128 characters with a text value; status of the write.
void i05wsc(int unit, std::string_view caption, std::string_view value, int column, char fill,
            int& status);
// Writes a caption line of 256 characters with an integer value.
void i05wic(int unit, std::string_view caption, int value, int column, char fill, int& status);
// Writes one caption line with an integer to the unit: the caption, the fill character up to
// the column, the integer (the caption layout of i05wic).
void r02ntoc(int unit, std::string_view caption, int value, int column, char fill);
// Writes a caption line with a real value converted with the given integer and fraction
// widths and layout code (1 and 3 when both widths add to 0 or less); an exact 0 shows "0.0".
void i05wdc(int unit, std::string_view caption, double value, int integer_width,
            int fraction_width, int format, int column, char fill, int& status);
// Writes a caption line for a pair of reals: the text of a (an exact 0 shows "0.0") with the
// separator sep right behind it from column col2 (the colon two columns before), the text of b
// from column col3 or one blank after the first part; widths and layout code as i05wdc.
void i05wdc2(int unit, std::string_view caption, std::string_view sep, double a, double b,
             int integer_width, int fraction_width, int format, int col2, int col3, char fill,
             int& status);
// The standard caption of a range: widths 1 and 3, layout code 1, a in column 48, b in column
// 60, dots as fill.
void outdnum2(int unit, std::string_view caption, double a, std::string_view sep, double b);
// The standard integer caption: value in column 60, dots as fill.
void outinum(int unit, std::string_view caption, int value);
// The standard real caption: widths 1 and 3, layout code 1, value in column 60, dots as fill.
void outdnum(int unit, std::string_view caption, double value);
// The standard single-precision caption: the value widened to double and written as outdnum.
void outrnum(int unit, std::string_view caption, float value);
// The standard text caption: value in column 60, dots as fill.
void outcstr(int unit, std::string_view caption, std::string_view value);

}  // namespace pelmo
