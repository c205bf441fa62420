// The environment of a window program run offscreen by a test: a folder of its own with the
// suite directory (PELMO) and a private runtime directory, the offscreen platform, a fixed
// screen, the trace file and the console on standard input and output; entered for the run,
// and the previous folder and variables restored at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "subprocess.hpp"  // for detail::text_of_file

namespace pelmo::testing {

class WindowEnvironment {
 public:
  // folder: the run's folder (emptied first); remove: delete it at the end.
  explicit WindowEnvironment(const std::filesystem::path& folder, bool remove = false)
      : dir_(std::filesystem::absolute(folder)), remove_(remove) {
    namespace fs = std::filesystem;
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "suite");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    set("PELMO", (dir_ / "suite").string());
    set("QT_QPA_PLATFORM", "offscreen");
    set("XDG_RUNTIME_DIR", (dir_ / "runtime").string());
    set("PELMO_WINDOW_SCREEN", "1024x768");
    set("PELMO_WINDOW_TRACE", (dir_ / "trace.txt").string());
    set("PELMO_WINDOW_CONSOLE", "stdio");
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~WindowEnvironment() {
    std::filesystem::current_path(previous_);
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
    if (remove_) std::filesystem::remove_all(dir_);
  }
  WindowEnvironment(const WindowEnvironment&) = delete;
  WindowEnvironment& operator=(const WindowEnvironment&) = delete;

  // Sets a variable for the run, keeping its first value for the end.
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Removes a variable for the run, keeping its first value for the end.
  void unset(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    unsetenv(name.c_str());
  }
  // Writes the window script and names it in PELMO_WINDOW_SCRIPT.
  void script(const std::string& text) {
    std::ofstream(dir_ / "script.txt") << text;
    set("PELMO_WINDOW_SCRIPT", (dir_ / "script.txt").string());
  }
  // What the run showed, as its trace file holds it.
  std::string trace() const { return detail::text_of_file((dir_ / "trace.txt").string()); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_, previous_;
  bool remove_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace pelmo::testing
