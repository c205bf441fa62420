// peak: one detector frame or curve in a graphics window, fitting ranges marked with the
// mouse, a Gaussian on a line fitted to each, and the parameter and fit files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "peak_fit.hpp"
#include "plot/plot.hpp"
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "qw/layer.hpp"
#include "sasdata/curve_files.hpp"        // for loadatf
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sasdata/legacy_frames.hpp"       // for kalread
#include "suite/window_program.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo::peak {
namespace {

inline constexpr std::string_view no_data_text = " PEAK -E- No data found";
inline constexpr std::string_view program_caption = "PEAK";
inline constexpr std::string_view raw_axis_name = "rawaxis.dat";
inline constexpr std::string_view first_point_hint = "Select First Point  - Left Button";
inline constexpr std::string_view second_point_hint = "Select Second Point - Left Button ";
inline constexpr std::string_view evaluate_hint = "Evaluate Fitting  - Right Button";
inline constexpr int graphics_unit = 15;
inline constexpr unsigned white = 0xFFFFFF;

// The state of one run of peak.
struct PeakRun {
  std::vector<double> xdat, ydat, ysave;
  std::string fname, fpath, title;
  int iscale = 1;
  int izoom = 0;
  double wavel = 1.54;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double vxmin = 0, vxmax = 0, vymin = 0, vymax = 0;
  // The world window of the view and the graphics window's size in pixels.
  double wleft = 0, wright = 1, wbottom = 0, wtop = 1;
  int nxpix = 0, nypix = 0;
  int chh = 14, chw = 10;
  std::vector<PeakRange> ranges;
  int nclick = 0, ipick = 0, iclick = 0;
  double clickx = 0, clicky = 0, first_x = 0;
  RangeIndices indices;
  int options_menu = -1;
};

PeakRun& run_state() {
  static PeakRun run;
  return run;
}

std::pair<double, double> world_of(const PeakRun& r, int px, int py) {
  // The inverse of the plot window's mapping of the world onto the whole window.
  const double x = r.wleft + (r.wright - r.wleft) * px / std::max(r.nxpix, 1);
  const double y = r.wtop - (r.wtop - r.wbottom) * py / std::max(r.nypix, 1);
  return {x, y};
}

void text_at(int x, int y, std::string_view text, unsigned rgb) {
  qw::draw_text(graphics_unit, {0, 0, run_state().nxpix - 1, run_state().nypix - 1}, x, y, text,
                {10, 14}, rgb);
}

void set_scale_marks(PeakRun& r) {
  qw::set_menu_state(r.options_menu, 0, true, r.iscale == 1);
  qw::set_menu_state(r.options_menu, 1, true, r.iscale != 1);
}

// The view drawing sequence: extent widened when flat, margins for the labels, the axes, the
// header lines and the curve in colour 13.
void draw_view(PeakRun& r, const std::string& line1, const std::string& line2, bool full) {
  if (full) {
    const std::size_t n = r.xdat.size();
    r.xmin = r.xmax = n ? r.xdat[0] : 0;
    r.ymin = r.ymax = n ? r.ydat[0] : 0;
    for (std::size_t i = 1; i < n; ++i) {
      r.xmin = std::min(r.xmin, r.xdat[i]);
      r.xmax = std::max(r.xmax, r.xdat[i]);
      r.ymin = std::min(r.ymin, r.ydat[i]);
      r.ymax = std::max(r.ymax, r.ydat[i]);
    }
    for (auto [lo, hi] : {std::pair{&r.xmin, &r.xmax}, std::pair{&r.ymin, &r.ymax}}) {
      if (*lo == *hi) {
        *lo -= (std::abs(*lo) + 1e-16) / 10;
        *hi += (std::abs(*hi) + 1e-16) / 10;
      }
    }
    r.vxmin = r.xmin, r.vxmax = r.xmax, r.vymin = r.ymin, r.vymax = r.ymax;
  }
  qw::clear_window(graphics_unit, white);
  const double dx = 14.0 * r.chw * (r.vxmax - r.vxmin) / (r.nxpix - 9.0 * r.chw);
  const double dy = 7.0 * r.chh * (r.vymax - r.vymin) / (r.nypix - 6.0 * r.chh);
  r.wleft = r.vxmin - dx, r.wright = r.vxmax + dx, r.wbottom = r.vymin - dy, r.wtop = r.vymax + dy;
  qw::trace_line(format_text("(A,4(1X,G17.10))", {"view world", r.wleft, r.wright, r.wbottom, r.wtop}));
  reglim(0, 0, 1, 1, frame_without_margins, r.wleft, r.wright, r.wbottom, r.wtop);
  attrib(1, 0);
  axes("X", 0, r.vymin, axis_mirrored, r.iscale == 1 ? "LOG Y" : "Y", 0, r.vxmin, axis_mirrored);
  const int columns = r.nxpix / 8;
  for (const auto& [row, text] : {std::pair{0, line1}, std::pair{1, line2}}) {
    const int column = std::max((columns - static_cast<int>(text.size())) / 2, 1);
    text_at(column * 8, row * 16, text, 0);
  }
  attrib(1, 13);
  curve(static_cast<int>(r.xdat.size()), r.xdat, r.ydat, "+", 1);
  attrib(1, 0);
  mkplot();
}

void redraw(PeakRun& r) {
  r.izoom = 0;
  set_scale_marks(r);
  r.ranges.clear();
  r.nclick = r.ipick = 0;
  draw_view(r, "Rawaxis.dat", "Data file   " + r.fname.substr(0, 100), true);
}

void rescale(PeakRun& r, int scale) {
  r.iscale = scale;
  set_scale_marks(r);
  for (std::size_t i = 0; i < r.ydat.size(); ++i)
    r.ydat[i] = scale == 1 ? std::log10(std::abs(r.ysave[i] + 1e-16)) : r.ysave[i];
  r.ranges.clear();
  r.nclick = 0;
  draw_view(r, "Rawaxis.dat", "Data file   " + r.fname.substr(0, 100), true);
}

// The common ending of both loaders: the box when nothing was read, else the curve drawn.
void show_loaded(PeakRun& r) {
  if (r.xdat.empty()) {
    qw::ok_cancel_box(no_data_text, program_caption);
    return;
  }
  set_scale_marks(r);
  r.ysave = r.ydat;
  if (r.iscale == 1)
    for (double& y : r.ydat) y = std::log10(std::abs(y + 1e-16));
  r.ranges.clear();
  r.nclick = r.ipick = 0;
  draw_view(r, r.title, "Data file   " + r.fpath, true);
}

// Reads a curve file twice: plain (count wanted) and SAS (count 0); the SAS pass is the curve.
void read_curve(PeakRun& r, const std::string& name) {
  std::vector<double> x(most_points), y(most_points), e(most_points);
  int count = loader_capacity, columns = 0, status = 0;
  std::string title(80, ' ');
  loadatf("READ", 2, name, title, x, y, e, loader_capacity, count, columns, 2, status);
  int points = 0;
  loadatf("READ SAS", 2, name, title, x, y, e, loader_capacity, points, columns, 2, status);
  points = std::max(points, 0);
  if (columns < 3 && points > 0) errest(points, x, y, e);
  r.xdat.assign(x.begin(), x.begin() + points);
  r.ydat.assign(y.begin(), y.begin() + points);
  r.title = title.substr(0, title.find_last_not_of(' ') + 1);
}

// A frame set named on the command line, through the temporary listing "rawaxis.dat".
void load_frame(PeakRun& r) {
  std::vector<double> raw(1024), errors(1024);
  std::string header = r.fname, text(256, ' ');
  int frame = 0, count = 2;
  double factor = 0;
  kalread(3, header, 1, 1024, raw, errors, text, frame, count, factor);
  r.fpath = (std::filesystem::current_path() / r.fname).string();
  {
    std::ofstream out{std::string(raw_axis_name)};
    for (int ch = 1; ch <= 1024; ++ch)
      out << list_directed_text({static_cast<double>(ch), raw[ch - 1], errors[ch - 1]}) << '\n';
  }
  r.fname = raw_axis_name;
  read_curve(r, std::string(raw_axis_name));
  std::filesystem::remove(raw_axis_name);
  show_loaded(r);
}

// The range selection: mouse moves show the read-out and consume clicks, left presses mark
// them, the right press ends it.
void select_ranges(PeakRun& r) {
  const auto click = [&r](const qw::MouseEvent& e) {
    const auto [x, y] = world_of(r, e.x, e.y);
    r.clickx = x, r.clicky = y;
    r.iclick = 1;
    ++r.nclick;
    const auto [cx, cy] = std::pair{e.x, e.y};
    const unsigned green = palette_colour(10);
    const qw::Rect all{0, 0, r.nxpix - 1, r.nypix - 1};
    qw::draw_line(graphics_unit, all, cx - 10, cy, cx + 10, cy, green, 0xFFFF);
    qw::draw_line(graphics_unit, all, cx, cy - 10, cx, cy + 10, green, 0xFFFF);
  };
  const auto pick = [&r, click](const qw::MouseEvent& e) {
    if (r.nclick % 2 == 1) {
      text_at(300, 100, first_point_hint, white);
      text_at(300, 120, evaluate_hint, white);
      text_at(300, 100, second_point_hint, 0);
    } else {
      text_at(300, 100, second_point_hint, white);
      text_at(300, 100, first_point_hint, 0);
      if (r.nclick != 0) text_at(300, 120, evaluate_hint, 0);
    }
    const auto [x, y] = world_of(r, e.x, e.y);
    const std::string xs = format_text("(F8.2)", {x}), ys = format_text("(F9.4)", {y});
    text_at(200, 50, "Xpos =  ", 0);
    text_at(300, 50, xs, 0);
    text_at(400, 50, "Ypos =  ", 0);
    text_at(500, 50, ys, 0);
    qw::sleep_hundredths(15);
    text_at(300, 50, xs, white);
    text_at(500, 50, ys, white);
    qw::register_mouse_event(graphics_unit, qw::mouse_left_down, click);
    if (r.iclick == 1) {
      r.iclick = 0;
      ++r.ipick;
    }
    if (r.ipick == 1) {
      r.first_x = r.clickx;
    } else if (r.ipick == 2) {
      r.ipick = 0;
      if (static_cast<int>(r.ranges.size()) >= most_ranges) {
        say(" PEAK -W- At most " + std::to_string(most_ranges) + " ranges; the range is refused");
        return;
      }
      r.indices = pick_range(r.xdat, r.first_x, r.clickx, r.indices);
      PeakRange range;
      const int first = r.indices.first, last = std::max(r.indices.last, first - 1);
      range.s.assign(r.xdat.begin() + first - 1, r.xdat.begin() + last);
      range.y.assign(r.ydat.begin() + first - 1, r.ydat.begin() + last);
      r.ranges.push_back(range);
    }
  };
  qw::register_mouse_event(graphics_unit, qw::mouse_move, pick);
  qw::activate_window(graphics_unit);
  qw::wait_on_mouse_event(graphics_unit, qw::mouse_right_down);
  qw::unregister_mouse_event(graphics_unit, qw::mouse_left_down | qw::mouse_move);
}

void menu_select(PeakRun& r) {
  select_ranges(r);
  for (std::size_t a = 0; a < r.ranges.size(); ++a) {
    PeakRange& range = r.ranges[a];
    const int n = static_cast<int>(range.s.size());
    if (n < fewest_fit_points || n > most_fit_points) {
      text_at(300, 120, n < fewest_fit_points ? "You selected less than 5 points, please reselect"
                                               : "You selected more than 2000 points, please reselect",
              0);
      text_at(300, 140, " Press Left Mouse Button ", 0);
      r.ranges.clear();
      r.nclick = r.ipick = 0;
      qw::wait_on_mouse_event(graphics_unit, qw::mouse_left_down);
      draw_view(r, "", "", r.izoom == 0);
      return;
    }
    text_at(300, 100, "Minimizing -  Please  Wait", 0);
    const int code = fit_range(range, r.iscale == 1);
    text_at(300, 100, "Minimizing -  Please  Wait", white);
    if (!converged(code))
      say(" PEAK -W- Fit of range " + std::to_string(a + 1) + " ended with solver code " +
          std::to_string(code));
    attrib(1, 10);
    curve(n, range.s, range.y, "+", 1);
    attrib(1, 0);
  }
}

void save_parameters(PeakRun& r) {
  std::ofstream out(output_file_name(r.fname, 20, "out"), std::ios::app);
  for (const std::string& line : parameter_table(r.fname, r.iscale, r.ranges, r.wavel))
    out << line << '\n';
}

void save_fit(PeakRun& r) {
  std::ofstream out(output_file_name(r.fname, 12, "fit"));
  for (const std::string& line : fit_file_records(r.xdat, r.ydat, r.ranges, r.iscale))
    out << line << '\n';
}

void show_parameters(PeakRun& r) {
  qw::open_text_window(19, " - HELP - ", 25, 0, 97, 20);
  for (const std::string& line : parameter_table(r.fname, r.iscale, r.ranges, r.wavel))
    qw::write_text(19, line + "\n");
  qw::write_text(19, " Type [ENTER] to go back to the graphic      ");
  int key = qw::wait_key(19);
  if (key == 224) key = qw::wait_key(19);
  if (key == 13) {
    qw::close_window(19);
    qw::activate_window(graphics_unit);
  }
}

bool build_menus() {
  PeakRun& r = run_state();
  qw::add_menu("File", {{"Load file", [] {}}, {"Copy", {}}, {"Save screen", {}},
                        {"Select all", {}}, {"Select graphics", {}}, {"Select text", {}},
                        {"Print", {}}, {"Exit", [] { qw::end_program(0); }}});
  r.options_menu = qw::add_menu("Options", {{"Log Scale", [&r] { rescale(r, 1); }},
                                            {"Abs Scale", [&r] { rescale(r, 2); }},
                                            {"Zoom", [] {}}});
  qw::add_menu_action("Select", [&r] { menu_select(r); });
  qw::add_menu_action("Reset", [&r] { redraw(r); });
  qw::add_menu("Parameters", {{"Save Par", [&r] { save_parameters(r); }},
                              {"Show Par", [&r] { show_parameters(r); }},
                              {"Save Fit", [&r] { save_fit(r); }}});
  qw::add_menu_action("MakeAxis", [] {});
  qw::add_menu_action("Help", [] {});
  return true;
}

int peak_main(int argc, char** argv) {
  PeakRun& r = run_state();
  std::error_code ignored;
  std::filesystem::remove("calibration.dat", ignored);
  const qw::Size frame = qw::largest_frame_size();
  qw::set_frame_geometry(0, 0, frame.width * 12 / 13, frame.height * 12 / 13);
  // The plot library's window fills the frame; its size is the window block's.
  opengr("FULL", "UPLEFT");
  const PixelSize got = window_plot() ? window_plot()->window_size() : PixelSize{};
  r.nxpix = got.width, r.nypix = got.height;
  if (const auto cell = qw::select_font(graphics_unit, "h14w10f")) {
    r.chh = cell->height, r.chw = cell->average_width;
  }
  qw::activate_window(graphics_unit);
  if (argc > 1) {
    r.fname = argv[1];
    if (!std::filesystem::exists(r.fname)) {
      // A missing file leaves the empty window, with the box, instead of a run-time stop.
      qw::ok_cancel_box(no_data_text, program_caption);
    } else {
      const std::size_t dot = r.fname.find('.');
      if (dot != std::string::npos && dot > 0) r.fname[dot - 1] = '0';
      load_frame(r);
    }
  }
  for (;;) {
    if (qw::wait_key(graphics_unit) == 27) redraw(r);
  }
}

}  // namespace
}  // namespace pelmo::peak

int main(int argc, char** argv) {
  return pelmo::window_main(
      argc, argv, [&] { return pelmo::peak::peak_main(argc, argv); },
      [] { return pelmo::peak::build_menus(); });
}
