// A window program of the tests: the command window with a question, the file dialog, a curve
// with error bars, a cloud of beads and the closing prompt, as a window program of the suite
// runs them. Argument 1 is the curve file; without one the file dialog chooses it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot/plot.hpp"
#include "sasdata/curve_files.hpp"
#include "suite/window_program.hpp"
#include "sys/dialogue.hpp"
#include "sys/file_dialog.hpp"
#include "sys/fixed_text.hpp"
#include "sys/program_frame.hpp"

namespace {

constexpr int capacity = 2000;

void plot_curve(const std::string& file) {
  std::vector<double> s(capacity), intensity(capacity), sigma(capacity);
  std::string title(80, ' ');
  int count = 0, columns = 0, status = 0;
  pelmo::loadatf("READ", 11, file, title, s, intensity, sigma, capacity, count, columns, 0,
                 status);
  if (status < 0 || count < 1) return;
  const auto [s_low, s_high] = std::minmax_element(s.begin(), s.begin() + count);
  const auto [i_low, i_high] = std::minmax_element(intensity.begin(), intensity.begin() + count);
  pelmo::opengr("", "");
  pelmo::reglim(0.0, 0.0, 1.0, 1.0, 0, *s_low, *s_high, *i_low, *i_high);
  pelmo::axes("s, 1/A", 0.0, *i_low, 0, "I(s)", 0.0, *s_low, 0);
  pelmo::attrib(1, 4);
  pelmo::curer(count, s, intensity, sigma, -1);
  pelmo::gtitle(pelmo::trimmed_text(title), 1);
  pelmo::mkplot();
  pelmo::endgr();
}

void draw_beads() {
  pelmo::opengr("HALF", "UPRIGHT");
  pelmo::reglim(0.0, 0.0, 1.0, 1.0, -2, -10.0, 10.0, -10.0, 10.0);
  for (int scheme = 1; scheme <= 9; ++scheme) {
    const double angle = scheme * 0.698;
    pelmo::drawball(6.0 * std::cos(angle), 6.0 * std::sin(angle), 0.6, scheme);
  }
  pelmo::endgr();
}

}  // namespace

int main(int argc, char** argv) {
  return pelmo::window_main(argc, argv, [&] {
    return pelmo::run_program("qwdemo", [&] {
      pelmo::stapro();
      int points = 100;
      pelmo::askinum("Number of points", points);
      std::string file = argc > 1 ? argv[1] : "";
      if (file.empty()) {
        std::string directory(256, ' '), name(128, ' ');
        pelmo::asknamqw(1, "qwdemo", "Choose the curve", "DATA files(*.dat),*.dat;", "OLD",
                        directory, name);
        file = std::string(pelmo::trimmed_text(name));
      }
      if (!file.empty()) plot_curve(file);
      draw_beads();
      pelmo::endpro();
    });
  });
}
