// Runs of the window builds of the programs (<program>qw) as subprocesses on the offscreen
// platform: a fixture that gives each test its own folder with a private suite directory and
// runtime directory, the trace file and a script, and restores the environment after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "subprocess.hpp"          // for run_process
#include "window_output_files.hpp"  // for expect_screen_picture
#include "window_environment.hpp"  // for WindowEnvironment

namespace pelmo::testing {

// The lines of a text.
inline std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The lines that start with a prefix and hold a part.
inline std::size_t count_lines(const std::vector<std::string>& lines, const std::string& prefix,
                               const std::string& part = "") {
  std::size_t n = 0;
  for (const std::string& line : lines)
    n += line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos;
  return n;
}

// The trace lines that start with a prefix.
inline std::vector<std::string> trace_lines(const std::string& trace, const std::string& prefix) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < trace.size();) {
    std::size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    if (trace.compare(at, prefix.size(), prefix) == 0) found.push_back(trace.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

// A result file of an annealing run with what differs between two runs on the same answers
// masked: the lines of the start and end stamps and those holding one of the extra texts
// (measured times), and the processor seconds of the step lines.
inline std::string annealing_comparable(const std::filesystem::path& path,
                                        const std::vector<std::string>& extra = {}) {
  std::string out;
  for (std::string line : text_lines(detail::text_of_file(path.string()))) {
    bool masked = line.find("started at") != std::string::npos ||
                  line.find("finished at") != std::string::npos;
    for (const std::string& e : extra) masked |= line.find(e) != std::string::npos;
    if (masked) line = "<time>";
    const std::size_t cpu = line.find(" CPU: ");
    if (cpu != std::string::npos) line.replace(cpu + 6, 10, "<seconds>");
    out += line + "\n";
  }
  return out;
}

// A help panel of a dialogue: its last line and the start of what follows it (the question).
struct PanelBefore {
  std::string last_line, question;
};

// Each panel's last line stands in the output right before its question.
inline void expect_panels_before(const std::string& output, const std::vector<PanelBefore>& panels) {
  for (const PanelBefore& p : panels) {
    const std::size_t at = output.find(p.last_line);
    ASSERT_NE(at, std::string::npos) << p.last_line;
    EXPECT_EQ(output.compare(at + p.last_line.size(), p.question.size(), p.question), 0)
        << output.substr(at, 200);
  }
}

class WindowBuildRun : public ::testing::Test {
 public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    environment_.emplace(std::string("window_") + info->name());
    environment_->set("OMP_NUM_THREADS", "1");
    environment_->unset("PELMO_WINDOW_SCRIPT");
    dir_ = environment_->dir();
  }
  void TearDown() override {
    environment_.reset();
    // A failed test keeps its folder to be looked at; the test program's own temporary folder
    // goes at its end all the same.
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  // The script of the next runs.
  void script(const std::string& text) { environment_->script(text); }
  // The seed that the next runs take in place of the one from the clock, which differs from
  // run to run: a window run and a console run on the same answers then draw one sequence.
  void fix_seed() { environment_->set("PELMO_SEED", fixed_seed); }
  static constexpr const char* fixed_seed = "134507";
  std::string trace() const { return environment_->trace(); }
  static std::string program_path(const std::string& program) {
    return std::string(PELMO_PROGRAM_DIR) + "/" + program;
  }
  // The script of a run on an X server, its "@shot" replaced by the path of screenshots/<shot>
  // in the test's own folder (no picture of that name left there), with the platform of X
  // and the X server's own screen; returns that path.
  std::filesystem::path script_for_x_server(const std::string& shot, const std::string& script_text) {
    namespace fs = std::filesystem;
    const fs::path shots = dir_ / "screenshots";
    fs::create_directories(shots);
    const fs::path path = shots / shot;
    fs::remove(path);
    std::string text = script_text;
    const std::size_t at = text.find("@shot");
    if (at != std::string::npos) text.replace(at, 5, path.string());
    script(text);
    environment_->set("QT_QPA_PLATFORM", "xcb");
    environment_->unset("PELMO_WINDOW_SCREEN");
    return path;
  }
  // A run on an X server of xvfb-run with a screen of 1280 by 1024 (display numbers from
  // `display`, so that tests started at once do not take the same one) whose script takes a
  // screenshot ("@shot" in the script) into screenshots/<shot> of the test's own folder, so
  // that a run writes nowhere else; checks that the run ends normally with the picture saved.
  // The program gets the arguments after its name.
  void take_screenshot(const std::string& program, int display, const std::string& shot,
                       const std::string& script_text, const std::string& input,
                       const std::vector<std::string>& arguments = {}) {
    namespace fs = std::filesystem;
    const fs::path path = script_for_x_server(shot, script_text);
    std::vector<std::string> words = {"-a", "-n", std::to_string(display), "-s",
                                      "-screen 0 1280x1024x24", program_path(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ProcessRun run = run_process("/usr/bin/xvfb-run", words, {input});
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(trace_lines(trace(), "snapshot screen \"" + path.string() + "\" saved").size(), 1u)
        << trace();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(fs::path(PELMO_BINARY_DIR) / "screenshots" / shot)) << shot;
    // The picture is of the X server's whole screen.
    expect_screen_picture(path.string(), 0);
  }
  // Whether runs under a window manager can be made: xvfb-run and openbox are installed.
  static bool window_manager_available() {
    namespace fs = std::filesystem;
    return fs::exists("/usr/bin/xvfb-run") && fs::exists("/usr/bin/openbox");
  }
  // A run on an X server of xvfb-run with a screen of 1600 by 1000 pixels and the openbox
  // window manager (started before the program, stopped after it), its display numbers from
  // `display`; the script's "@shot" becomes the path of screenshots/<shot> in the test's own
  // folder, which the run is checked to have saved. The program gets the arguments after its
  // name. Returns the picture's path.
  std::string run_under_window_manager(const std::string& program, int display, const std::string& shot,
                                       const std::string& script_text,
                                       const std::vector<std::string>& arguments = {}) {
    const std::string path = script_for_x_server(shot, script_text).string();
    // The manager is waited for while it has not yet named itself on the root window (at most
    // five seconds; one second without xprop to ask), so that it decorates the program's frame
    // from its first showing.
    const std::string wrapper =
        "openbox --sm-disable >/dev/null 2>&1 & manager=$!; "
        "if command -v xprop >/dev/null 2>&1; then tries=0; "
        "while [ $tries -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; "
        "do sleep 0.1; tries=$((tries + 1)); done; else sleep 1; fi; "
        "\"$@\"; status=$?; kill $manager; wait $manager 2>/dev/null; exit $status";
    std::vector<std::string> words = {"-a", "-n", std::to_string(display), "-s", "-screen 0 1600x1000x24",
                                      "/bin/sh", "-c", wrapper, "sh", program_path(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ProcessRun run = run_process("/usr/bin/xvfb-run", words, {""});
    EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
    EXPECT_EQ(trace_lines(trace(), "snapshot screen \"" + path + "\" saved").size(), 1u) << trace();
    return path;
  }
  // Whether a picture of a run under the window manager shows the screen's bottom rows bare
  // (the colour of its top left corner, where no frame stands): the frame with its
  // decoration ends inside the screen.
  static void expect_frame_inside_the_screen(const std::string& picture) {
    const auto corner = picture_colours_in(picture, 0, 0, 8, 8);
    const auto bottom = picture_colours_in(picture, 0, 994, 1600, 1000);
    ASSERT_TRUE(corner && bottom) << picture;
    ASSERT_FALSE(corner->empty());
    for (const std::string& colour : *corner) ASSERT_EQ(colour, corner->front()) << picture;
    std::size_t bare = 0;
    for (const std::string& colour : *bottom) bare += colour == corner->front();
    EXPECT_EQ(bare, bottom->size()) << picture;
  }
  // A run with the dialogue in the command window, no script and standard input closed ends
  // within the seconds given (timeout(1) stops it after them) with status 1 and one line that
  // names the question.
  void expect_unanswered_end(const std::string& program, int seconds, const std::string& question) {
    environment_->unset("PELMO_WINDOW_CONSOLE");
    environment_->unset("PELMO_WINDOW_SCRIPT");
    const ProcessRun run = run_process(
        "/usr/bin/timeout", {"-s", "KILL", std::to_string(seconds), program_path(program)});
    EXPECT_EQ(run.exit_status, 1) << program << "\n" << run.errors;
    EXPECT_EQ(run.errors, "No window script step answers the line input of unit 6 at \"" +
                              question + "\"\n")
        << program;
    EXPECT_EQ(trace_lines(trace(), "exit 1").size(), 1u) << program;
  }
  // The console program run on the answers in a folder of its own below the test's, with
  // the named files of the test's folder copied in (so that its run numbers start afresh).
  ProcessRun console_run(const std::string& program, const std::vector<std::string>& files,
                         const std::string& answers) {
    namespace fs = std::filesystem;
    const fs::path folder = dir_ / "console";
    fs::create_directories(folder);
    for (const std::string& file : files) fs::copy_file(dir_ / file, folder / file);
    fs::current_path(folder);
    ProcessRun run = run_process(program_path(program), {}, {answers});
    fs::current_path(dir_);
    return run;
  }
  // The files of the window run equal those of the console run, with the clock's date and
  // time stamps (as "19-Dec-2026   15:37:34" or "15:37:34   19-Dec-2026") replaced and the
  // lines that hold one of the masked texts left out.
  void expect_same_files(const std::vector<std::string>& files,
                         const std::vector<std::string>& masked = {}) {
    static const std::regex stamp(
        "[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} +[0-9]{2}:[0-9]{2}:[0-9]{2}|"
        "[0-9]{2}:[0-9]{2}:[0-9]{2} +[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}");
    auto kept = [&](const std::filesystem::path& path) {
      std::string out;
      for (const std::string& line : text_lines(detail::text_of_file(path.string()))) {
        bool masked_line = false;
        for (const std::string& m : masked) masked_line |= line.find(m) != std::string::npos;
        out += (masked_line ? std::string("<masked>") : std::regex_replace(line, stamp, "<stamp>")) +
               "\n";
      }
      return out;
    };
    for (const std::string& file : files) {
      ASSERT_TRUE(std::filesystem::exists(dir_ / file)) << file;
      EXPECT_EQ(kept(dir_ / file), kept(dir_ / "console" / file)) << file;
    }
  }
  const std::filesystem::path& dir() const { return dir_; }

 protected:
  std::optional<WindowEnvironment> environment_;
  std::filesystem::path dir_;
};

}  // namespace pelmo::testing
