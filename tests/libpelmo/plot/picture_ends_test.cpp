// The end marks of gnuplot's pictures: each file terminal's picture as the installed gnuplot
// writes it is whole, the same bytes cut short (by their last byte, to half, none) are not,
// and a terminal whose format has no known mark takes its bytes as they are. An EMF file's
// header that tells another size or count than its records is not whole either.
#include "plot/gnuplot/picture_ends.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plot_test_support.hpp"
#include "subprocess.hpp"  // for run_process

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::file_text;

// A picture of sin(x) that the installed gnuplot writes with the terminal; "" without gnuplot.
std::string gnuplot_picture(const std::string& terminal) {
  const std::string name = "picture." + terminal;
  const testing::ProcessRun run = testing::run_process(
      "/usr/bin/gnuplot", {"-e", "set term " + terminal + "; set output '" + name +
                                     "'; plot sin(x) title 'sin'; set output"});
  if (run.exit_status != 0) return {};
  return file_text(name);
}

TEST(PictureEnds, GnuplotsWholePicturesPassAndCutOnesNameTheirMissingEnd) {
  if (!fs::exists("/usr/bin/gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
  testing::ScratchDirectory scratch;
  struct Case {
    const char* terminal;
    const char* missing;  // the mark a cut picture lacks, as the reason names it
  } cases[] = {
      {"png", "PNG end chunk IEND"},       {"pngcairo", "PNG end chunk IEND"},
      {"pdfcairo", "PDF end line %%EOF"},  {"epscairo", "EPS end line %%EOF"},
      {"svg", "SVG end tag </svg>"},       {"postscript", "PostScript trailer"},
      {"jpeg", "JPEG end marker"},         {"gif", "GIF trailer"},
      {"emf", "EMF end record"},
  };
  for (const Case& c : cases) {
    const std::string whole = gnuplot_picture(c.terminal);
    ASSERT_GT(whole.size(), 100u) << c.terminal;
    EXPECT_EQ(cut_picture_reason(c.terminal, whole), "") << c.terminal;
    const std::string cut_reason =
        std::string("the picture gnuplot wrote was cut short (its ") + c.missing + " is missing)";
    // Cut by its last byte that is no line end or blank (a line end more or less is no cut),
    // at half and at 4 kB.
    const std::size_t last_mark_byte = whole.find_last_not_of(" \r\n");
    for (const std::size_t kept : {last_mark_byte, whole.size() / 2, std::size_t{4096}}) {
      if (kept >= whole.size()) continue;
      EXPECT_EQ(cut_picture_reason(c.terminal, whole.substr(0, kept)), cut_reason)
          << c.terminal << " cut to " << kept << " bytes";
    }
    EXPECT_EQ(cut_picture_reason(c.terminal, ""), "the picture gnuplot wrote is empty")
        << c.terminal;
  }
  // gnuplot writes an EMF header's size and record count last, going back in the file: a
  // file whose writing stopped early has them, but not the records they count.
  const std::string emf = gnuplot_picture("emf");
  const auto with_word = [&emf](std::size_t at, std::uint32_t word) {
    std::string changed = emf;
    for (int i = 0; i < 4; ++i) changed[at + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    return changed;
  };
  const std::string cut_emf =
      "the picture gnuplot wrote was cut short (its EMF end record is missing)";
  EXPECT_EQ(cut_picture_reason("emf", with_word(48, emf.size() + 4096)), cut_emf);
  EXPECT_EQ(cut_picture_reason("emf", with_word(52, 1)), cut_emf);
  EXPECT_EQ(cut_picture_reason("emf", emf + std::string(8, '\0')), cut_emf);
  // Formats without a known end (text terminals, a canvas script) are taken as they are.
  for (const char* terminal : {"cgm", "tikz", "dumb", "canvas"})
    EXPECT_EQ(cut_picture_reason(terminal, "\x89PNG\r\n"), "") << terminal;
}

}  // namespace
}  // namespace pelmo
