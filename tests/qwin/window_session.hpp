// Runs a piece of a window program in-process in a layer session on the offscreen platform,
// with a script, and gives back its exit status and trace.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "qw/layer.hpp"
#include "suite/window_program.hpp"
#include "sys/program_frame.hpp"

namespace pelmo::testing {

// The one QApplication of the test process, on the offscreen platform with a private
// runtime directory.
inline void ensure_application() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string runtime = (std::filesystem::temp_directory_path() /
                           ("pelmo-qw-runtime-" + std::to_string(getpid())))
                              .string();
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    static int argc = 1;
    static char name[] = "qwin_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)application;
}

struct SessionRun {
  int status = -1;
  std::string trace;
  // The trace lines that start with a prefix.
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> found;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
  bool has(const std::string& line) const {
    std::istringstream in(trace);
    for (std::string l; std::getline(in, l);)
      if (l == line) return true;
    return false;
  }
};

// Runs the body as a window program's main routine (command window as console, menus built)
// with the script; the screen is 1024 by 768 unless the options say otherwise.
inline SessionRun run_session(const std::string& script, const std::function<void()>& body,
                              qw::Options options = {}) {
  ensure_application();
  static int serial = 0;
  const std::string trace_path = (std::filesystem::temp_directory_path() /
                                  ("pelmo-qw-trace-" + std::to_string(getpid()) + "-" +
                                   std::to_string(++serial) + ".txt"))
                                     .string();
  options.script_text = script;
  options.trace_path = trace_path;
  if (!options.screen) options.screen = qw::Size{1024, 768};
  SessionRun run;
  run.status = qw::run(options, [&] {
    return run_window_body(false, [&] { return exit_status_of(body); });
  });
  std::ifstream in(trace_path);
  std::stringstream text;
  text << in.rdbuf();
  run.trace = text.str();
  std::filesystem::remove(trace_path);
  return run;
}

}  // namespace pelmo::testing
