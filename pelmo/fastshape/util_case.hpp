// Case conversion of fastshape: byte by byte through two 32-byte tables that hold the Latin
// letters and the UTF-8 bytes of the three umlauts (Ä Ö Ü and ä ö ü).
#pragma once

#include <string>
#include <string_view>

namespace pelmo::fastshape {

// A copy in which every byte up to the last non-blank found in the upper table is replaced by
// its partner of the lower table (the first occurrence decides, so 0xC3 stays 0xC3).
std::string to_lower(std::string_view text);
// The same from the lower table to the upper one.
std::string to_upper(std::string_view text);

}  // namespace pelmo::fastshape
