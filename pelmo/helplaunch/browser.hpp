// Starting the Qt help browser on a collection and waiting until it is closed.
#pragma once

#include <string>

namespace pelmo::helplaunch {

inline constexpr const char* browser_failure_text = "helplaunch: the help browser did not run: ";

// The browser: "assistant" from the search path, else from Qt's binaries directory.
std::string browser_program();
// Starts the browser with "-enableRemoteControl", "-collectionFile" and the collection, waits
// without a time limit and returns its exit code; a browser that cannot start or that crashes
// gives 1 and one line on the standard error.
int run_browser(const std::string& collection);

}  // namespace pelmo::helplaunch
