// The help sections: the markers (text after the title opens the section, a blank after "%%%"
// does not), 80 columns, the pauses after every 250 lines, a last section that runs to the end
// of the file, the missing file; and the shipped help text holds the nine sections.
#include "bench_help.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "bench_session.hpp"
#include "sys/help_sections.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;

// The lines copy_help_section shows and the lines after which it paused.
struct Copied {
  std::vector<std::string> lines;
  std::vector<std::size_t> pauses;
};
Copied copied(const std::string& text, std::string_view title) {
  std::istringstream in(text);
  Copied c;
  if (!find_help_section(in, title)) return c;
  copy_help_section(in, help_page_lines, [&](const std::string& l) { c.lines.push_back(l); },
                    [&] { c.pauses.push_back(c.lines.size()); });
  return c;
}

std::string numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(BenchHelp, MarkersColumnsAndPauses) {
  const std::string file = "intro\n%%% HOT KEYS\nnot this one\n%%%HOT KEYS and more\nfirst\n" +
                           std::string(90, 'x') + "\n%%%ZOOMING\n" + numbered(600) +
                           "%%%EXACT\n" + numbered(250) + "%%%LAST\nto the end\n";
  const Copied keys = copied(file, "HOT KEYS");
  EXPECT_EQ(keys.lines, (std::vector<std::string>{" first", " " + std::string(80, 'x')}));
  const Copied zoom = copied(file, "ZOOMING");
  EXPECT_EQ(zoom.lines.size(), 600u);
  EXPECT_EQ(zoom.pauses, (std::vector<std::size_t>{250, 500}));
  EXPECT_EQ(copied(file, "EXACT").pauses, (std::vector<std::size_t>{250}));
  EXPECT_EQ(copied(file, "LAST").lines, (std::vector<std::string>{" to the end"}));
  EXPECT_TRUE(copied(file, "ABOUT").lines.empty());
}

TEST(BenchHelp, ShippedTextHasEverySection) {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/pelmo/modelbench/modelbench.txt");
  std::stringstream text;
  text << in.rdbuf();
  for (const HelpItem& item : help_items) {
    const Copied c = copied(text.str(), item.title);
    EXPECT_FALSE(c.lines.empty()) << item.title;
    for (const std::string& line : c.lines) EXPECT_LE(line.size(), 81u) << item.title;
  }
}

TEST(BenchHelp, SectionInTheHelpWindowAndTheMissingFile) {
  const fs::path suite = fs::current_path() / "help_suite";
  fs::create_directories(suite / "Doc" / "Modelbench");
  std::optional<std::string> old;
  if (const char* p = std::getenv("PELMO")) old = p;
  setenv("PELMO", suite.c_str(), 1);
  std::ofstream(suite / "Doc" / "Modelbench" / "modelbench.txt")
      << "%%%ABOUT\nThe bench of the test.\n%%%ZOOMING\nzoom\n%%%\n";
  const auto run = testing::bench_session("box -> ok\n", [](Bench& bench) {
    show_help_section(bench, "TROUBLESHOOTING");  // not in the file: the box
    show_help_section(bench, "ABOUT");
  });
  if (old) {
    setenv("PELMO", old->c_str(), 1);
  } else {
    unsetenv("PELMO");
  }
  fs::remove_all(suite);
  ASSERT_EQ(run.status, 0) << run.trace;
  EXPECT_EQ(run.lines("box \" MODELBENCH \" \"Cannot find help file\"").size(), 1u) << run.trace;
  EXPECT_NE(run.trace.find("unit 17 text:\n|  The bench of the test.\n"), std::string::npos) << run.trace;
  // The help window is black text (colour 0) on white (colour 15) each time it opens.
  EXPECT_EQ(run.lines("text-colours 17 #000000 on #FFFFFF").size(), 2u) << run.trace;
}

}  // namespace
}  // namespace pelmo::modelbench
