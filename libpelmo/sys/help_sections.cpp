// Help sections, read as the window programs' help routines read them.
#include "sys/help_sections.hpp"

#include "sys/fixed_text.hpp"  // for significant_part

namespace pelmo {

namespace {

// Finds a titled section in a help stream and hands it out line by line. find_help_section leaves
// the stream just past the marker line, and copy_help_section must then be called on the same
// stream to read on from there.
constexpr std::size_t help_record_columns = 80;

}  // namespace

bool next_help_record(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > help_record_columns) line.resize(help_record_columns);
  return true;
}

bool find_help_section(std::istream& in, std::string_view title) {
  const std::string marker = std::string(help_section_marker) + std::string(title);
  std::string line;
  while (next_help_record(in, line))
    if (line.starts_with(marker)) return true;
  return false;
}

void copy_help_section(std::istream& in, int page_lines,
                       const std::function<void(const std::string&)>& show,
                       const std::function<void()>& pause) {
  std::string line;
  // The closing marker is consumed by this read, so a later search on the stream starts after it.
  for (int count = 0; next_help_record(in, line) && !line.starts_with(help_section_marker);) {
    std::string shown(1, ' ');
    shown += significant_part(line);
    show(shown);
    // page_lines must not be zero; a section of exactly page_lines lines still pauses after its
    // last one.
    if (++count % page_lines == 0) pause();
  }
}

}  // namespace pelmo
