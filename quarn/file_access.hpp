// Opening the package's files: one named file on a unit (z1opn1, which lets an interactive user
// give another name when an open for writing fails), and the monitor's OPEN and CLOSE of the
// data source file, the output data file and the command file (z1acs1).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// Results of z1opn1 besides 0 and an input/output status.
inline constexpr int open_no_name = -2;
// Statuses of z1acs1.
inline constexpr int access_done = 0;
inline constexpr int access_no_type = 2;
inline constexpr int access_no_access = 3;
inline constexpr int access_no_name = 4;
inline constexpr int access_open_failed = 5;

// What the package's files are for, as open failures name them.
inline constexpr std::string_view command_file_purpose = "command file";
inline constexpr std::string_view data_source_purpose = "data source file";
inline constexpr std::string_view output_data_purpose = "output data file";
inline constexpr std::string_view storage_file_purpose = "storage file";
inline constexpr std::string_view help_file_purpose = "help file";

// Opens the named file on the unit: access word R(ead) or W(rite), status word OLD, NEW or
// UNKNOWN (blank or read access: OLD); a double quote in the name makes it NEW; blanks of the
// name are dropped. An output file opened with append_at_end gets new lines after its old ones.
// Result 0, -2 no name, or the open's input/output status. A failure names the file and its
// purpose ("command file", "storage file", ...). After a failed write open at an interactive
// terminal the user may give another name (returned in `name`).
int z1opn1(const DataSet& data, int unit, std::string& name, std::string_view access_word,
           std::string_view status_word, std::string_view purpose, bool append_at_end = false);

// The same without a dialogue (a failed open only reports), for callers outside the monitor.
int z1opn1(int unit, std::string& name, std::string_view access_word, std::string_view status_word,
           std::string_view purpose);

// The monitor's OPEN and CLOSE: levels (32 characters each) OPEN|CLOSE, DATA|COMMAND|HELP,
// READ|WRITE, file name. Keeps the channels, file names and status elements 21 to 23.
// Status 0, 2 type missing, 3 access missing, 4 name missing, 5 open failed (with the
// two-line diagnostic).
int z1acs1(DataSet& data, std::span<std::string> words);

// OPEN COMMAND READ of a name given whole (the command line's switch), however long: the
// command levels hold 32 characters. Status 0, or 5 when it could not be opened (reported).
int open_command_file(DataSet& data, std::string name);

}  // namespace pelmo::quarn
