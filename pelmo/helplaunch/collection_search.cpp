// The search for the help collection.
#include "collection_search.hpp"

#include <cstdlib>
#include <filesystem>

namespace pelmo::helplaunch {

namespace {

// The overload with an error code does not throw: a path that cannot be examined counts as no
// file, and the search goes on.
bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The suffix is the part of the file name after its last dot, compared case-sensitively.
bool has_qhc_suffix(const std::string& path) {
  // Taking the file name first keeps dots in directory names out of the test. "a.qhc" passes,
  // "a.qhc.bak" and "a.QHC" do not.
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && name.substr(dot + 1) == "qhc";
}

std::optional<std::string> existing(const std::string& path) {
  if (is_file(path)) return path;
  return std::nullopt;
}

}  // namespace

// The first argument that passes both tests wins; others are skipped without a message.
std::optional<std::string> collectionfromargs(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (has_qhc_suffix(argument) && is_file(argument)) return argument;
  return std::nullopt;
}

std::optional<std::string> collectionincwd() { return existing(collection_name); }

std::optional<std::string> collectionfromenv() {
  const char* pelmo = std::getenv("PELMO");
  // An empty PELMO counts as unset; otherwise the path would start at the root directory.
  if (!pelmo || !*pelmo) return std::nullopt;
  return existing(std::string(pelmo) + "/" + collection_name);
}

std::optional<std::string> collectiondefault(const std::string& help_directory) {
  std::string directory = help_directory;
  // Drops one trailing slash so that the join does not double it; "/" becomes empty and still
  // joins to a path in the root.
  if (!directory.empty() && directory.back() == '/') directory.pop_back();
  return existing(directory + "/" + collection_name);
}

// Tries arguments, working directory, PELMO and help directory in that order, each only when those
// before found nothing. An empty result means that all four failed.
std::optional<std::string> find_collection(const std::vector<std::string>& arguments,
                                           const std::string& help_directory) {
  if (auto path = collectionfromargs(arguments)) return path;
  if (auto path = collectionincwd()) return path;
  if (auto path = collectionfromenv()) return path;
  return collectiondefault(help_directory);
}

std::string missing_collection_message() {
  std::string text = missing_collection_text;
  // The text must contain "%1": without it find() gives npos and replace() throws
  // std::out_of_range.
  text.replace(text.find("%1"), 2, collection_name);
  return text;
}

}  // namespace pelmo::helplaunch
