// The start-up's picture of the platform and its configuration file quarn.ini: the system
// block preset for this build, the settings read key by key, and the package's file names.
#pragma once

#include <string_view>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// The configuration file's name and the unit it is read on.
inline constexpr std::string_view configuration_file = "quarn.ini";
inline constexpr int configuration_unit = 10;

// Presets the system block for the package: the Linux builds take the operating-system word
// "UNIX" and its row of the start-up's table (file system "UNIX", 128 x 50), processor "x86",
// console units 5 and 6, answer column 60.
void preset_system_block();

// The start-up's channels, mode and file names ("quarn.cmd", "quarn.inp", "quarn.out",
// "quarn.sav", "quarn.hlp").
void preset_package(DataSet& data);

// Finds quarn.ini (current folder, "c:\quarn\", $HOME/Quarn/) and reads its settings into the
// system block and the data set's settings; without a file it writes the warning and keeps the
// defaults. Returns true when a file was read.
bool read_configuration(DataSet& data);

}  // namespace pelmo::quarn
