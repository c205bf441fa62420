// The plotter's dialogue texts: the filter lists of its file dialog as string resources
// 50001 to 50007 (the type of the last file chosen listed first), the type of a chosen file,
// the text of the file list box and the quick guide, and the captions of its boxes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::curveplot {

inline constexpr std::string_view message_caption = " CURVEPLOT message";
inline constexpr std::string_view file_list_caption = "File list";
inline constexpr std::string_view guide_caption = "CURVEPLOT quick quide";
inline constexpr std::string_view file_dialog_title = "Load Data";
// Boxes hold at most this many characters.
inline constexpr std::size_t longest_box_text = 4096;
inline constexpr char box_line_end = '\r';

// String resources of the filter lists, by file type 1 (dat) to 7 (any other extension).
inline constexpr int first_filter_id = 50001;
inline constexpr int file_types = 7;
extern const std::array<std::string_view, file_types> filter_strings;

// The type of a chosen file by its extension (FAT32 rules, any case): 1 dat, 2 int, 3 fit,
// 4 fim, 5 fiz, 6 con, 7 any other or none.
int file_type_of(std::string_view spec);

// The file list box: "i: name" for each file (the first 128 characters of the name trimmed),
// lines ended by carriage returns except the last, at most 4096 characters.
std::string file_list_text(const std::vector<std::string>& names);

// The quick guide's 29 lines joined by carriage returns.
std::string quick_guide_text();

}  // namespace pelmo::curveplot
