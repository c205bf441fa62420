// The plotter's dialogue texts.
#include "plotter_dialogs.hpp"

#include <cctype>

#include "curve_store.hpp"     // for max_files, max_columns, max_rows
#include "sys/file_spec.hpp"   // for r02fse
#include "sys/fixed_text.hpp"  // for significant_part, trimmed_text

namespace pelmo::curveplot {
namespace {

// The name is cut to this length before it is trimmed, so blanks that the trimming removes still
// count towards the 128.
constexpr std::size_t longest_listed_name = 128;

// The separator goes in front of each line but the first, so the text never ends in an added
// carriage return, and an empty list gives an empty text.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += box_line_end;
    text += significant_part(lines[i]);
  }
  // The cut counts separators as characters and may fall in the middle of a line.
  return text.substr(0, longest_box_text);
}

}  // namespace

// Entry t − 1 belongs to type t and resource first_filter_id + t − 1. Each filter is a label and a
// pattern, both ended by a bar. The lists are rotations of one order: type 2 starts with int and
// wraps round to dat, with all files last, while type 7 puts all files first. A filter's place in
// a list is therefore not its type number.
const std::array<std::string_view, file_types> filter_strings = {
    "Files     *.dat|*.dat|Files     *.int|*.int|Files     *.fit|*.fit|Files     *.fim|*.fim|"
    "Files     *.fiz|*.fiz|Files     *.con|*.con|All files *.*|*.*|",
    "Files     *.int|*.int|Files     *.fit|*.fit|Files     *.fim|*.fim|Files     *.fiz|*.fiz|"
    "Files     *.con|*.con|Files     *.dat|*.dat|All files *.*|*.*|",
    "Files     *.fit|*.fit|Files     *.fim|*.fim|Files     *.fiz|*.fiz|Files     *.con|*.con|"
    "Files     *.dat|*.dat|Files     *.int|*.int|All files *.*|*.*|",
    "Files     *.fim|*.fim|Files     *.fiz|*.fiz|Files     *.con|*.con|Files     *.dat|*.dat|"
    "Files     *.int|*.int|Files     *.fit|*.fit|All files *.*|*.*|",
    "Files     *.fiz|*.fiz|Files     *.con|*.con|Files     *.dat|*.dat|Files     *.int|*.int|"
    "Files     *.fit|*.fit|Files     *.fim|*.fim|All files *.*|*.*|",
    "Files     *.con|*.con|Files     *.dat|*.dat|Files     *.int|*.int|Files     *.fit|*.fit|"
    "Files     *.fim|*.fim|Files     *.fiz|*.fiz|All files *.*|*.*|",
    "All files     *.*|*.*|Files     *.dat|*.dat|Files     *.int|*.int|Files     *.fit|*.fit|"
    "Files     *.fim|*.fim|Files     *.fiz|*.fiz|Files     *.con|*.con|",
};

// Only the extension decides, so "run.Fit" gives 3, and a name with an unknown extension or none
// falls through to 7.
int file_type_of(std::string_view spec) {
  int length = 0, status = 0;
  std::string extension(trimmed_text(r02fse(spec, "EXTENSION", "FAT32", length, status)));
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The position in this table is the type number less one, so its order must stay that of the
  // leading filters in filter_strings.
  const std::string_view known[] = {"DAT", "INT", "FIT", "FIM", "FIZ", "CON"};
  for (int type = 1; type <= 6; ++type)
    if (extension == known[type - 1]) return type;
  // The number of types serves as the last type, any other, so a new extension needs its own
  // number before it.
  return file_types;
}

// Numbers follow the order of the names, from 1: the names a.dat and b.int give "1: a.dat" and "2:
// b.int" with one carriage return between them. A long list loses its end in joined_lines.
std::string file_list_text(const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < names.size(); ++i)
    lines.push_back(std::to_string(i + 1) + ": " +
                    std::string(trimmed_text(names[i].substr(0, longest_listed_name))));
  return joined_lines(lines);
}

// The three limits come from the curve store's constants, so the guide follows when they change.
// The text also passes the length cut of joined_lines, so lines added beyond 4096 characters would
// vanish from the end.
std::string quick_guide_text() {
  return joined_lines({
      " CURVEPLOT  v.3.7  build  20-Feb-2003",
      "       PLOT   X-Y   DATA  FROM  MULTIPLE  FILES,   CON-FILES  AVAILABLE",
      " Attention: all abscissae must be arranged in an ascending order.",
      " Maximum number of data files:" + std::to_string(max_files),
      " Maximum number of data columns (both X and Y):" + std::to_string(max_columns),
      " Maximum number of data points per curve:" + std::to_string(max_rows),
      "    Usage:",
      "        curveplot  [ / A | L | LL | 2 | 4 ]  [ file1.dat [, file2.con,... ] ]",
      " where  /A /L /LL /2 /4  are optional keys for plotting data in an absolute,",
      " logarithmic, double logarithmic,  Y*s^2, or Y*s^4  scale, correspondingly.",
      " Use also the \"View\" menu to change the scale.",
      " Other switches available:",
      " /WX=int /WY=int --- X,Y shifts of the left upper window corner from the",
      "    screen corner in percent from the screen size.",
      " /WH=int /WW=int --- relative height and width of the window, in percents.",
      " /YT=char /XT=char --- specify X and Y axes title strings.",
      " /M=char --- dot marker character sequence (uppercase), e.g. /M=OXZN+S",
      " /MS=real --- dot marker size, default 1.0.",
      " /NSIM=int --- min. # of data lines to be recognized in the file (default 5).",
      "        Structure of a CON-file: each row contains",
      " 'file.name'   #_of_X_column   X_multiplier   #_of_Y_column   Y_multiplier",
      " An example:",
      "       'file name 1.dat'  1  1.0  2  1e+5   ! File 1, columns 1/2",
      "       'file name 2.dat'  1  1.0  2  1.0    ! File 2, columns 1/2",
      " To plot the desired portion of the current graph, mark a rectangle by the",
      " right mouse button  and click once by the left button.  To go back, click",
      " once by the left button once again. In the following you may alternate",
      " between selected and original plots by double clicking:",
      "       right button  - selected region,  left button  - full graph.",
  });
}

}  // namespace pelmo::curveplot
