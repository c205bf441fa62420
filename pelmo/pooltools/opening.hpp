// The rule by which the numbered files of a series are found: first the plain number and the
// suffix (1_x.int), then, while no plain name has been found in the run, the number padded to
// five digits (00001_x.int). curvejoin and poolselect find atomscat's files this way.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::pool {

// Highest number that has a name under the rule (five digits).
inline constexpr int max_numbered_file = 99999;

// The plain name: the number without leading zeros, then the suffix; empty beyond five digits.
std::string plain_numbered_name(int number, std::string_view suffix);
// The padded name: the number in five zero-padded digits, then the suffix; empty beyond them.
std::string padded_numbered_name(int number, std::string_view suffix);

// Opens file `number` under the suffix for reading on the channel: found becomes 1 when a file
// was opened (else it is left), plain_found 1 when that was the plain name; padded names are
// tried only while plain_found is not 1. The file is left open at its first line.
void opening(int number, int channel, std::string_view suffix, int& found, int& plain_found);

}  // namespace pelmo::pool
