// The header reader and writer of the moved atomic models.
#include "header_lines.hpp"

#include "sys/failure.hpp"  // for fail
#include "sys/units.hpp"    // for read_line, write_line

namespace pelmo::modelclust {
namespace {

// Trailing blanks are dropped before the comparison; a blank or empty action does not match and
// therefore writes.
bool is_read_action(std::string_view action) {
  const std::size_t end = action.find_last_not_of(' ');
  return action.substr(0, end == std::string_view::npos ? 0 : end + 1) == "READ";
}

bool is_header_record(std::string_view record) {
  const std::string_view key = record.substr(0, 6);
  return key == "AUTHOR" || key == "COMPND" || key == "SOURCE";
}

}  // namespace

void loahea(std::string_view action, int unit, int& nlines, std::vector<std::string>& lines,
            int capacity) {
  if (!is_read_action(action)) {
    for (int j = 0; j < nlines && j < static_cast<int>(lines.size()); ++j) {
      std::string record = lines[j];
      record.resize(80, ' ');
      write_line(unit, record);
    }
    return;
  }
  nlines = 0;
  lines.clear();
  for (;;) {
    std::string record;
    const int status = read_line(unit, record);
    // End of file is a normal end: the records gathered so far stay in lines.
    if (status == io_end_of_file) return;
    // Padded before the status test so that a failed read also prints 80 characters, and so that
    // is_header_record has six characters to compare.
    record.resize(80, ' ');
    if (status != io_success) {
      write_line(console_output_unit,
                 " LOAHEA -E- : Error " + std::string(action.substr(0, 4)) + "ing string :");
      write_line(console_output_unit, record);
      fail("");
    }
    if (!is_header_record(record)) return;
    // Counting only what is stored keeps nlines equal to the size of lines.
    if (nlines < capacity) {
      lines.push_back(record);
      ++nlines;
    }
  }
}

}  // namespace pelmo::modelclust
