// Moving the non-blank part of a substring to the left or the right end of its range, in
// place, as the optimisation package and bodymix line up their table columns.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Messages of r02just, written by i05mes (which puts one blank first; the first message has
// a blank of its own).
inline constexpr std::string_view just_no_string_message = " R02JUST --E- No string specified.";
inline constexpr std::string_view just_offsets_message = "R02JUST --E- Wrong substring offsets: (";
inline constexpr std::string_view just_mode_message = "R02JUST --E- Wrong justification mode ";

// Statuses of r02just.
inline constexpr int just_no_string = -1;
inline constexpr int just_wrong_offsets = -2;
inline constexpr int just_wrong_mode = -3;

// Justifies the non-blank part of positions first..last (1-based) of the text: mode "L"/"l"
// moves it to start at first, "R"/"r" to end at last, the rest of the range blanked. Status 0;
// a blank text -1, offsets outside the text or last < first -2, another mode -3, each with its
// message through i05mes. first = last changes nothing.
void r02just(std::string& text, int first, int last, std::string_view mode, int& status);

}  // namespace pelmo
