// The plotter's settings: the switches of its command line taken before any file (window
// place and size, axis titles, markers, the data-block minimum), the ini file of curve colours
// and markers, the window's place on the screen and the mouse protocol of the plot window.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve_drawing.hpp"  // for PlotAppearance
#include "plot_transforms.hpp"  // for PlotState

namespace pelmo::curveplot {

// Where the ini file is looked for, in this order (as the window programs name them).
inline const std::vector<std::string> ini_file_places = {
    "curveplot.ini", "C:\\PELMO\\curveplot.ini", "C:\\TOOLS\\curveplot.ini", "C:\\curveplot.ini"};
// At most this many ini lines are used; a colour above 255 becomes 223.
inline constexpr int most_ini_lines = 256;
inline constexpr int colour_for_out_of_range = 223;
// The markers of a bare "/M" without ini file.
inline constexpr std::string_view default_markers = "123456789O";
// An ini file that exists but gives no colours is named rather than passed over.
inline constexpr std::string_view bad_ini_file = "CURVEPLOT -W- Default colours, cannot read";
// The smallest window share in percent that "/WH=" and "/WW=" give.
inline constexpr int least_window_percent = 20;

// What the first pass over the command line sets besides the curve appearance.
struct FrameSwitches {
  int win_x = 0, win_y = 0, win_w = 0, win_h = 0;  // percent of the screen
  int n_sim = 5;
  std::string x_title, y_title;  // blank: the view mode's own
};

// The first pass: "/WX=", "/WY=", "/WH=", "/WW=", "/XT=", "/YT=", "/MS=", "/M=" and "/NSIM="
// (any case), the first match deciding; other words are left to the second pass.
void take_frame_switches(std::span<const std::string> words, FrameSwitches& switches,
                         PlotAppearance& appearance);

// Reads the colour and marker lines of an ini text into the appearance (the bare "/M" takes
// its markers from it); false, with the defaults set, when it gives no colour.
bool read_ini_text(std::string_view text, PlotAppearance& appearance);
// The default colours, and "123456789O" for a bare "/M".
void set_ini_defaults(PlotAppearance& appearance);
// The ini text of an appearance: one line per colour with its marker ("!" for a blank).
std::string ini_text(const PlotAppearance& appearance);
// Finds and reads the ini file; the defaults when there is none. A message names an ini file
// that exists but cannot be read or gives no colour.
void load_ini_file(PlotAppearance& appearance, const std::function<void(const std::string&)>& show);

// The window's left, top, width and height in pixels from the percent switches (−1 for all
// four when neither the X offset nor a size was given).
struct WindowPlace {
  int left = -1, top = -1, width = -1, height = -1;
};
WindowPlace window_place(const FrameSwitches& switches, int screen_width, int screen_height);

// The mouse events of the plot window the frame acts on.
enum class MouseInput { left_press, right_press, right_release, move, other };
// Applies one mouse event to the selection and its flags; the drawing runs where the
// protocol draws (a left press, a right press, a move while dragging).
void apply_mouse(MouseInput input, int x, int y, PlotState& state, bool& dragging,
                 const std::function<void()>& draw);

}  // namespace pelmo::curveplot
