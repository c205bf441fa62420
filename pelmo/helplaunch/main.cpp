// helplaunch: opens the suite's help collection in the Qt help browser and waits for it.
#include <string>
#include <vector>

#include "browser.hpp"
#include "collection_search.hpp"
#include "qw/layer.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return qw::main_entry(argc, argv, [&] {
    const auto collection =
        pelmo::helplaunch::find_collection(arguments, PELMO_HELP_DIRECTORY);
    if (!collection) {
      qw::message_box(pelmo::helplaunch::missing_collection_message(),
                      pelmo::helplaunch::collection_name);
      return 1;
    }
    return pelmo::helplaunch::run_browser(*collection);
  });
}
