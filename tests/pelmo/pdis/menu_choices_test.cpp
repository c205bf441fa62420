// The menu after a solution, replayed through the program: a choice above 0 and below 0.999
// shows the two help pages, and choice 8 redraws the plots as answered (here none) without a
// question, both returning to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "subprocess.hpp"

namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(PdisProgram, MenuHelpBelowTheFirstCriterionAndRedrawChoice) {
  const fs::path dir = fs::current_path() / "program-menu";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat", dir / "conalbumin.dat");
  const std::string answers =
      "\nconalbumin.dat\n\n\n\n\n"  // PRINTER, INPUT1, OUTPUT, NSKIP1, INPUT2, NSKIP2
      "\nn\n\n"                   // ISCALE, PLOINP, EXPERT
      "\n\n\n\n95\n\n\n\n"        // LKERN, JOBTYP, LZRMIN, LZRMAX, RMAX, NREAL, KERNEL, IDET
      "\nn\n"                     // ALPHA 0: the search, PLOALPH
      "n\n"                       // PLORES
      "0.5\n\n\n"                 // above 0, below 0.999: the two help pages
      "8\n"                       // the plots again, as PLORES answered: none
      "\n"                        // accept
      "n\n\n";                    // EVAERR, NEXTJOB
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const auto run =
      pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {answers});
  fs::current_path(previous);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  const std::string& t = run.output;
  EXPECT_EQ(count_of(t, "1                              ***    H E L P   ***\n"), 1u) << t;
  // The menu after the solution, after the help pages and after the redraw.
  EXPECT_EQ(count_of(t, "                 ===   Select one of the following options  ===\n"), 3u)
      << t;
  EXPECT_EQ(count_of(t, " Your choice : "), 3u);
  EXPECT_EQ(count_of(t, "Enter weight/width of"), 0u);
  EXPECT_EQ(count_of(t, "Type     S min,     S max"), 0u);
  fs::remove_all(dir);
}

}  // namespace
