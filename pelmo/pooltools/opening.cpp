// Finding the numbered files of a series: plain numbers first, padded five-digit numbers only
// while no plain name has turned up in the run.
#include "opening.hpp"

#include "sys/format.hpp"  // for format_text
#include "sys/units.hpp"   // for open_unit

namespace pelmo::pool {
namespace {

// Opens the file for reading on the channel; true when it exists and opened.
bool open_for_reading(int channel, const std::string& name) {
  if (name.empty()) return false;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(channel, name, spec) == 0;
}

bool has_a_name(int number) { return number >= 1 && number <= max_numbered_file; }

}  // namespace

std::string plain_numbered_name(int number, std::string_view suffix) {
  if (!has_a_name(number)) return {};
  return format_text("(I0,A)", {number, suffix});
}

std::string padded_numbered_name(int number, std::string_view suffix) {
  if (!has_a_name(number)) return {};
  return format_text("(I5.5,A)", {number, suffix});
}

void opening(int number, int channel, std::string_view suffix, int& found, int& plain_found) {
  if (open_for_reading(channel, plain_numbered_name(number, suffix))) {
    found = 1;
    plain_found = 1;
    return;
  }
  if (plain_found == 1) return;
  if (open_for_reading(channel, padded_numbered_name(number, suffix))) found = 1;
}

}  // namespace pelmo::pool
