// What the package's tests share about its files: a file read byte for byte, and the separator
// block that OPEN writes to an output data file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace pelmo::quarn::testing_files {

// The whole file as it stands, byte for byte.
inline std::string whole_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The separator block of an output data file, written out here as the expected text.
inline constexpr std::string_view separator_block_text =
    " \n"
    "                    HH      HH     HHHH    HH      HH      HH\n"
    "                  HHHH    HH     HH    HH   HH    HHH    HH\n"
    "                 HH HH   HH     HH     HH   HH   HHHH   HH\n"
    "                HH  HH  HH     HH     HH    HH  HH HH  HH\n"
    "               HH   HH HH      HHHHHHH      HH HH  HH HH\n"
    "              HH    HHHH       HH           HHH    HHHH\n"
    "            HH      HH          HHHHHHH     HH     HH\n"
    "\n";

}  // namespace pelmo::quarn::testing_files
