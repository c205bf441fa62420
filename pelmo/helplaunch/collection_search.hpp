// Where helplaunch finds the suite's compiled help collection "pelmo.qhc": a command-line
// argument naming an existing ".qhc" file, the current directory, $PELMO, then the directory of
// the program itself, where the build and the install put the collection beside the programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmo::helplaunch {

inline constexpr const char* collection_name = "pelmo.qhc";
inline constexpr const char* missing_collection_text = "Could not find compiled help file '%1'.";

// The first argument (from the first on) naming an existing file whose suffix after the last
// dot is exactly "qhc".
std::optional<std::string> collectionfromargs(const std::vector<std::string>& arguments);
// "pelmo.qhc" when it exists in the current directory.
std::optional<std::string> collectionincwd();
// $PELMO + "/" + "pelmo.qhc" when PELMO is set, not empty, and the file exists.
std::optional<std::string> collectionfromenv();
// The collection of the given directory (the program's own), when it exists.
std::optional<std::string> collectiondefault(const std::string& help_directory);
// The first of the four that exists.
std::optional<std::string> find_collection(const std::vector<std::string>& arguments,
                                           const std::string& help_directory);
// The box text for a missing collection.
std::string missing_collection_message();

}  // namespace pelmo::helplaunch
