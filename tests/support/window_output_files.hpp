// What the window layer's Save screen and Print wrote, read by tools of their own: a picture
// file by tests/support/picture_facts.py (Python's zlib, not Qt), a PDF file by poppler's
// pdfinfo; and the script that drives a window program's standard actions.
#pragma once

#include <optional>
#include <sstream>
#include <string>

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

// The steps that use a program's standard actions on the window of a unit: Select text and
// Copy into the clipboard's text file, Save screen into the PNG file, Print into the PDF file.
inline std::string standard_actions_script(const std::string& menu, int unit,
                                           const std::string& clipboard_file,
                                           const std::string& png_file, const std::string& pdf_file) {
  const std::string item = "menu \"" + menu + "\" ";
  return "activate " + std::to_string(unit) + "\n" + item + "\"Select text\"\n" + item +
         "\"Copy\"\nclipboard text " + clipboard_file + "\n" + item + "\"Save screen\"\nfile -> " +
         png_file + "\n" + item + "\"Print\"\nfile -> " + pdf_file + "\n";
}

}  // namespace pelmo::testing
