// curveplot's readers on arbitrary bytes: the ini file of curve colours, a CON control file's
// rows, and a data file loaded and drawn in every view mode into a recording canvas (the first
// byte chooses). A bad file gets defaults or a message, never a crash, a hang or an unbounded
// allocation; the colours kept are colour numbers.
#include "curve_drawing.hpp"
#include "curve_store.hpp"
#include "fuzz_support.hpp"
#include "plotter_settings.hpp"

namespace {

using namespace pelmo::fuzz;
namespace cp = pelmo::curveplot;

void read_ini(std::string_view text) {
  cp::PlotAppearance look;
  look.markers_on = true;
  cp::read_ini_text(text, look);
  PELMO_FUZZ_CHECK(!look.curve_colours.empty() &&
                   look.curve_colours.size() <= static_cast<std::size_t>(cp::most_ini_lines));
  for (int colour : look.curve_colours) PELMO_FUZZ_CHECK(colour >= 0 && colour <= 255);
  PELMO_FUZZ_CHECK(look.marker_chars.size() == cp::marker_positions);
}

void read_con(std::string_view text) {
  const std::string path = write_scratch("rows.con", text);
  cp::CurveStore store;
  store.show_message = [](const std::string&) {};
  cp::takeWord(store, path);
  PELMO_FUZZ_CHECK(store.n_files() <= cp::max_files);
  std::remove(path.c_str());
}

void load_and_draw(std::string_view text) {
  const std::string path = write_scratch("curve.dat", text);
  cp::CurveStore store;
  store.show_message = [](const std::string&) {};
  cp::takeWord(store, path);
  if (cp::loadFiles(store)) {
    for (int mode = 1; mode <= 8; ++mode) {
      cp::RecordingCanvas canvas;
      cp::PlotState state;
      state.view_mode = mode;
      cp::SelectionRect selection;
      cp::draw_graph(canvas, store, state, selection, cp::PlotAppearance{}, {});
    }
  }
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view text = as_text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: read_ini(text); break;
    case 1: read_con(text); break;
    default: load_and_draw(text); break;
  }
  return 0;
}
