// The console form of the file-name dialog: no dialog, no work-directory file; blank names
// tell the caller to ask for the file by a typed answer.
#include <algorithm>

#include "sys/file_dialog.hpp"

namespace pelmo {

void asknamqw(int /*unit*/, std::string_view /*program_word*/, std::string_view /*prompt*/,
              std::string_view /*filter*/, std::string_view /*status_word*/, std::string& directory,
              std::string& file_name) {
  std::fill(directory.begin(), directory.end(), ' ');
  std::fill(file_name.begin(), file_name.end(), ' ');
}

}  // namespace pelmo
