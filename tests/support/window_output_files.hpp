// What the window layer's Save screen and Print wrote, read by tools of their own: a picture
// file by tests/support/picture_facts.py (Python's zlib, not Qt), a PDF file by poppler's
// pdfinfo; and the script that drives a window program's standard actions.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "subprocess.hpp"  // for run_process

namespace pelmo::testing {

struct PictureFacts {
  std::string format;  // "PNG" or "BMP"
  int width = 0;
  int height = 0;
  long colours = 0;  // distinct colours
};

// Nothing for a file that is no picture of the two formats.
inline std::optional<PictureFacts> picture_facts(const std::string& path) {
  const ProcessRun run = run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/support/picture_facts.py", path});
  std::istringstream in(run.output);
  PictureFacts facts;
  std::string word;
  if (run.exit_status != 0 || !(in >> facts.format >> facts.width >> facts.height >> word >> facts.colours))
    return std::nullopt;
  return facts;
}

// A screenshot of an X server's whole screen: a PNG of 1280 by 1024 pixels with more than
// `fewest_colours` distinct colours, so a blank or half-drawn screen fails.
inline void expect_screen_picture(const std::string& path, long fewest_colours) {
  const auto facts = picture_facts(path);
  ASSERT_TRUE(facts) << path;
  EXPECT_EQ(facts->format, "PNG") << path;
  EXPECT_EQ(facts->width, 1280) << path;
  EXPECT_EQ(facts->height, 1024) << path;
  EXPECT_GT(facts->colours, fewest_colours) << path;
}

// The colours ("#RRGGBB") of a picture's pixels inside a box (right and bottom not included);
// nothing for a file that is no picture of the two formats.
inline std::optional<std::vector<std::string>> picture_colours_in(const std::string& path, int left,
                                                                  int top, int right, int bottom) {
  const ProcessRun run = run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/support/picture_facts.py", path,
                           std::to_string(left), std::to_string(top), std::to_string(right),
                           std::to_string(bottom)});
  std::istringstream in(run.output);
  std::string facts_line, colour;
  if (run.exit_status != 0 || !std::getline(in, facts_line) || facts_line == "unknown")
    return std::nullopt;
  std::vector<std::string> colours;
  while (in >> colour) colours.push_back(colour);
  return colours;
}

// The MD5 of the pixels of a region of a PNG or BMP picture (left, top inclusive; right,
// bottom exclusive), row by row: two pictures show the same there when the digests agree.
inline std::optional<std::string> picture_digest_in(const std::string& path, int left, int top,
                                                    int right, int bottom) {
  const ProcessRun run = run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/support/picture_facts.py", path,
                           std::to_string(left), std::to_string(top), std::to_string(right),
                           std::to_string(bottom), "digest"});
  const std::size_t at = run.output.find("\ndigest ");
  if (run.exit_status != 0 || at == std::string::npos) return std::nullopt;
  return run.output.substr(at + 8, 32);
}

struct PdfFacts {
  int pages = 0;
  double width_pt = 0;  // the first page's size in points
  double height_pt = 0;
};

inline const std::string pdfinfo_program = "/usr/bin/pdfinfo";

// Nothing for a file that pdfinfo does not read as a PDF.
inline std::optional<PdfFacts> pdf_facts(const std::string& path) {
  const ProcessRun run = run_process(pdfinfo_program, {path});
  if (run.exit_status != 0) return std::nullopt;
  PdfFacts facts;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Pages:", 0) == 0) facts.pages = std::stoi(line.substr(6));
    if (line.rfind("Page size:", 0) == 0) {
      std::istringstream size(line.substr(10));
      std::string by;
      size >> facts.width_pt >> by >> facts.height_pt;
    }
  }
  return facts;
}

// A program's standard actions driven by a script: Select text of the text window and Copy
// (its text into clip.txt), Select graphics of the graphics window and Copy (its picture into
// clip.png), then on the text window (or the graphics window without one) Save screen into
// screen.png and Print into print.pdf, all in a folder.
struct StandardActionSteps {
  std::string file_menu = "File";
  std::string edit_menu = "File";
  std::string print_item = "Print";
  std::string save_item = "Save screen";
  int text_unit = -1;      // -1: the program shows none
  int graphics_unit = -1;  // -1: the program shows none
  std::string script(const std::filesystem::path& folder) const {
    const std::string edit = "menu \"" + edit_menu + "\" ", file = "menu \"" + file_menu + "\" ";
    std::string steps;
    if (text_unit >= 0)
      steps += "activate " + std::to_string(text_unit) + "\n" + edit + "\"Select text\"\n" + edit +
               "\"Copy\"\nclipboard text " + (folder / "clip.txt").string() + "\n";
    if (graphics_unit >= 0)
      steps += edit + "\"Select graphics\"\n" + edit + "\"Copy\"\nclipboard image " +
               (folder / "clip.png").string() + "\n";
    const int shown = text_unit >= 0 ? text_unit : graphics_unit;
    return steps + "activate " + std::to_string(shown) + "\n" + file + "\"" + save_item +
           "\"\nfile -> " + (folder / "screen.png").string() + "\n" + file + "\"" + print_item +
           "\"\nfile -> " + (folder / "print.pdf").string() + "\n";
  }
};

// What those steps wrote: the text window's text holds a part; the copied picture has the
// graphics window's size; the saved screen the size of the window saved and more than one
// colour; the printed file one page.
inline void expect_standard_action_files(const std::filesystem::path& folder,
                                         const StandardActionSteps& steps,
                                         const std::string& text_part, int copied_width,
                                         int copied_height, int saved_width, int saved_height) {
  if (steps.text_unit >= 0) {
    const std::string text = detail::text_of_file((folder / "clip.txt").string());
    EXPECT_NE(text.find(text_part), std::string::npos) << text;
  }
  if (steps.graphics_unit >= 0) {
    const auto copied = picture_facts((folder / "clip.png").string());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->width, copied_width);
    EXPECT_EQ(copied->height, copied_height);
  }
  const auto saved = picture_facts((folder / "screen.png").string());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->format, "PNG");
  EXPECT_EQ(saved->width, saved_width);
  EXPECT_EQ(saved->height, saved_height);
  EXPECT_GE(saved->colours, 2);
  const auto printed = pdf_facts((folder / "print.pdf").string());
  ASSERT_TRUE(printed);
  EXPECT_EQ(printed->pages, 1);
}

}  // namespace pelmo::testing
