// helplaunch: opens the suite's help collection in the Qt help browser and waits for it.
#include <filesystem>
#include <string>
#include <vector>

#include "browser.hpp"
#include "collection_search.hpp"
#include "qw/layer.hpp"

namespace {

// The directory of the running program (the suite directory when PELMO is not set).
std::string own_directory(const char* command_name) {
  std::error_code error;
  std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) own = std::filesystem::absolute(command_name ? command_name : "", error);
  return own.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string own = own_directory(argc > 0 ? argv[0] : nullptr);
  return qw::main_entry(argc, argv, [&] {
    const auto collection =
        pelmo::helplaunch::find_collection(arguments, own);
    if (!collection) {
      qw::message_box(pelmo::helplaunch::missing_collection_message(),
                      pelmo::helplaunch::collection_name);
      return 1;
    }
    return pelmo::helplaunch::run_browser(*collection);
  });
}
