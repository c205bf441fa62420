// peak: one detector frame or curve in a graphics window, fitting ranges marked with the
// mouse, a Gaussian on a line fitted to each, and the parameter and fit files.
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "peak_fit.hpp"
#include "plot/plot.hpp"
#include "plot/windows/window_plot.hpp"  // for palette_colour
#include "qw/dialog.hpp"
#include "qw/layer.hpp"
#include "sasdata/curve_files.hpp"        // for loadatf
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sasdata/legacy_frames.hpp"       // for kalread
#include "suite/window_program.hpp"
#include "sys/window_services.hpp"  // for mapped_path
#include "sys/file_dialog.hpp"  // for asknamqw
#include "sys/fixed_text.hpp"   // for trimmed_text, significant_text
#include "sys/format.hpp"
#include "sys/number_format.hpp"  // for r02r2c3, r02i2c1
#include "sys/number_text.hpp"    // for r02c2r1, r02c2i1
#include "sys/result_text.hpp"    // for append_result_lines, write_whole_text
#include "sys/run_scratch.hpp"    // for run_scratch_file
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

std::string trimmed(std::string_view text) { return std::string(trimmed_text(text)); }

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
  // Raw points of the loaded data, the input of the axis calibration.
  int nchan = loader_capacity;
  std::vector<double> chanax, rawint;
  int ich1 = 1, ich2 = 1024;
  // The calibration state of the MakeAxis dialog.
  std::array<double, calibration_peaks> calpos{}, calcor{};
  std::array<int, calibration_peaks> calord{1, 2, 3, 4, 5};
  double userspac = 10.0;
  std::string axfile = "saxis.dat";
  std::optional<qw::ScreenPlace> dlgrect;
  // The text buffers of the dialog's seventeen fields, by control.
  std::map<int, std::string> field_text;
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

// The frame of the view: bottom and left axes with inward ticks and labels, the top and right
// lines with matching ticks, the titles with their power-of-ten suffix.
void plotdata(const PeakRun& r, std::string_view x_title, std::string_view y_title) {
  WindowPlot& plot = *window_plot();
  const auto pixel = [&plot](double x, double y) {
    const auto [vx, vy] = plot.viewport_pixel(x, y);
    return std::pair{plot.viewport().left + vx, plot.viewport().top + vy};
  };
  const double x0 = r.vxmin, x1 = r.vxmax, y0 = r.vymin, y1 = r.vymax;
  attrib(1, 0);
  const auto titled = [](std::string_view title, int e) {
    std::string text = trimmed(title).substr(0, 50);
    if (std::abs(e) > 2) text += "*E" + std::to_string(e);
    return text;
  };
  const auto label = [](const AxisTicks& t, double value) {
    return trimmed(format_text(t.format, {value}));
  };
  // x axis.
  const int ex = axis_exponent(x0, x1);
  move_w(0, x0, y0, 0);
  move_w(0, x1, y0, 1);
  {
    const auto [px, py] = pixel(x1, y0);
    text_at(px - 15 * r.chw, py + 2 * r.chh, titled(x_title, ex), 0);
  }
  move_w(0, x0, y1, 0);
  move_w(0, x1, y1, 1);
  double px10 = static_cast<float>(std::pow(10.0, ex));
  double a = x0 / px10, b = x1 / px10;
  const AxisTicks xt = axisscale(a, b, ex);
  for (double tick : xt.ticks) {
    const double t = tick * px10;
    move_w(0, t, y0, 0);
    move(1, 0, -r.chh, 1);
    const auto [px, py] = pixel(t, y0);
    text_at(px - r.chw * (xt.width - xt.decimals - 2), py + r.chh / 2,
            label(xt, std::abs(ex) > 2 ? t / px10 : t), 0);
    move_w(0, t, y1, 0);
    move(1, 0, r.chh, 1);
  }
  // y axis.
  const int ey = axis_exponent(y0, y1);
  move_w(0, x0, y0, 0);
  move_w(0, x0, y1, 1);
  {
    const auto [px, py] = pixel(x0, y1);
    text_at(px + r.chw, py - 2 * r.chh, titled(y_title, ey), 0);
  }
  move_w(0, x1, y0, 0);
  move_w(0, x1, y1, 1);
  const double py10 = static_cast<float>(std::pow(10.0, ey));
  a = y0 / py10, b = y1 / py10;
  const AxisTicks yt = axisscale(a, b, ey);
  for (double tick : yt.ticks) {
    const double t = tick * py10;
    move_w(0, x0, t, 0);
    move(1, r.chh, 0, 1);
    const auto [px, py] = pixel(x0, t);
    text_at(px - r.chw * yt.width, py, label(yt, std::abs(ey) > 2 ? t / py10 : t), 0);
    move_w(0, x1, t, 0);
    move(1, -r.chh, 0, 1);
  }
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
  plotdata(r, "X", r.iscale == 1 ? "LOG Y" : "Y");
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
  // The plain pass is given the capacity: the count of an earlier load would cut the raw points.
  loadatf("READ", 2, name, title, x, y, e, loader_capacity, count, columns, 2, status);
  r.nchan = std::max(count, 0);
  r.chanax.assign(x.begin(), x.begin() + r.nchan);
  r.rawint.assign(y.begin(), y.begin() + r.nchan);
  say(list_directed_text({r.nchan}));
  int points = 0;
  loadatf("READ SAS", 2, name, title, x, y, e, loader_capacity, points, columns, 2, status);
  points = std::max(points, 0);
  if (columns < 3 && points > 0) errest(points, x, y, e);
  r.xdat.assign(x.begin(), x.begin() + points);
  r.ydat.assign(y.begin(), y.begin() + points);
  r.title = significant_text(title);
}

// A frame set named on the command line, through the temporary listing "rawaxis.dat".
void load_frame(PeakRun& r) {
  std::vector<double> raw(1024), errors(1024);
  std::string header = r.fname, text(256, ' ');
  int frame = 0, count = 2;
  double factor = 0;
  kalread(3, header, 1, 1024, raw, errors, text, frame, count, factor);
  r.fpath = (std::filesystem::current_path() / r.fname).string();
  // The listing is the run's own, in its scratch folder, apart from another run's; the data
  // keeps the listing's name.
  const std::string listing = run_scratch_file(raw_axis_name);
  {
    std::vector<std::string> lines;
    for (int ch = 1; ch <= 1024; ++ch)
      lines.push_back(list_directed_text({static_cast<double>(ch), raw[ch - 1], errors[ch - 1]}));
    write_result_lines(listing, lines);
  }
  r.fname = raw_axis_name;
  read_curve(r, listing);
  r.ich1 = 1, r.ich2 = 1024;
  for (int ch = 1; ch <= r.nchan; ++ch) r.chanax[ch - 1] = ch;
  std::filesystem::remove(listing);
  show_loaded(r);
}

// The dotted rectangle from the first zoom corner to the pointer: every second pixel of its
// edges inside the window in colour 13, shown for a tenth of a second, then the saved colours
// put back.
void rubber_band(const PeakRun& r, int px1, int py1, int px2, int py2) {
  std::vector<qw::Pixel> saved, band;
  const unsigned colour = palette_colour(13);
  const auto take = [&](int x, int y) {
    if (const auto old = qw::pixel(graphics_unit, x, y)) {
      saved.push_back({x, y, *old});
      band.push_back({x, y, colour});
    }
  };
  if (px1 <= px2)
    for (int x = px1; x <= px2; x += 2) take(x, py1), take(x, py2);
  if (py1 <= py2)
    for (int y = py1; y <= py2; y += 2) take(px1, y), take(px2, y);
  const qw::Rect all{0, 0, r.nxpix - 1, r.nypix - 1};
  qw::set_pixels(graphics_unit, all, band);
  qw::sleep_hundredths(10);
  qw::set_pixels(graphics_unit, all, saved);
}

// Options/Zoom: a left double-click for the upper left corner, the rubber band while the mouse
// moves, a right press for the lower right one.
void menu_zoom(PeakRun& r) {
  r.izoom = 1;
  qw::activate_window(graphics_unit);
  const qw::MouseEvent first = qw::wait_on_mouse_event(graphics_unit, qw::mouse_left_double);
  const auto [zx1, zy1] = world_of(r, first.x, first.y);
  qw::register_mouse_event(graphics_unit, qw::mouse_move, [&r, first](const qw::MouseEvent& e) {
    rubber_band(r, first.x, first.y, e.x, e.y);
  });
  const qw::MouseEvent second = qw::wait_on_mouse_event(graphics_unit, qw::mouse_right_down);
  qw::unregister_mouse_event(graphics_unit, qw::mouse_move);
  const auto [zx2, zy2] = world_of(r, second.x, second.y);
  // Corners in any order make the same view; a side of zero width keeps the previous view.
  if (zx1 != zx2 && zy1 != zy2) {
    r.vxmin = std::min(zx1, zx2), r.vxmax = std::max(zx1, zx2);
    r.vymin = std::min(zy1, zy2), r.vymax = std::max(zy1, zy2);
  }
  draw_view(r, "", "Data file   " + r.fname, false);
  wrtext("+ ( 1)", 6, 5, 13);
}

inline constexpr std::string_view curve_filter =
    "ALL files (*.*),*.*;Dat files (*.dat),*.dat;Txt files (*.txt),*.txt";

// File/Load file: an ASCII curve chosen in the file dialog, in its own directory.
void menu_load_file(PeakRun& r) {
  qw::activate_window(graphics_unit);
  std::string directory(256, ' '), name(256, ' ');
  asknamqw(2, "PEAK", " ", curve_filter, "OLD", directory, name, WorkDirectoryRule::short_suite);
  const std::string chosen = significant_text(name);
  if (chosen.empty()) return;
  const std::string folder = significant_text(directory);
  std::error_code ignored;
  std::filesystem::current_path(folder, ignored);
  // The dialog's directory ends with its separator: the path is shown with one.
  r.fpath = (std::filesystem::path(folder) / chosen).string();
  // The parameter and fit files are named after the data file from now on.
  r.fname = chosen;
  read_curve(r, chosen);
  say(list_directed_text({r.nchan}));
  r.ich1 = 1;
  r.ich2 = static_cast<int>(r.xdat.size());
  show_loaded(r);
}

// The range selection: mouse moves show the read-out and consume clicks, left presses mark
// them, the right press ends it.
void select_ranges(PeakRun& r, int most) {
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
  const auto pick = [&r, click, most](const qw::MouseEvent& e) {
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
      if (static_cast<int>(r.ranges.size()) >= most) {
        say(" PEAK -W- At most " + std::to_string(most) + " ranges; the range is refused");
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

// Writes the start curve of a range to "aaa.dat" (the fit from the menu).
void write_start_curve(const PeakRange& range) {
  PeakParameters start = range.start;
  start[4] = std::abs(start[4]);
  std::vector<std::string> lines;
  for (double s : range.s) lines.push_back(list_directed_text({s, peak_model(start, s)}));
  write_result_lines("aaa.dat", lines);
}

// A number of a plot label: one digit before the point, three after, exponent form.
std::string label_number(double value) {
  int length = 200, status = 0;
  return r02r2c2(value, 1, 3, length, 1, 1, status, 256);
}

// Fits every range of the table (the earlier ones again, on their model values) and labels
// each; false when a range was too short or too long, after the message and the redraw.
bool fit_selected(PeakRun& r, bool for_axis) {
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
      return false;
    }
    if (!for_axis) {
      std::size_t u = 0;
      range.start = start_values(range.s, range.y, u);
      write_start_curve(range);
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
    if (for_axis && a < calibration_peaks) r.calpos[a] = range.parameters[3];
    const double width = std::abs(range.parameters[4]);
    double dx = (r.xmax - r.xmin) / 20, dy = (r.ymax - r.ymin) / 40;
    if (r.izoom == 1) dx = (r.vxmax - r.vxmin) / 70, dy = (r.vymax - r.vymin) / 70;
    const double su = range.s[range.maximum_index], iu = range.y[range.maximum_index];
    const auto label = [&](double x, double y, const std::string& text) {
      move_w(0, x, y, 0);
      const auto [px, py] = window_plot()->viewport_pixel(x, y);
      text_at(px, py, text.substr(0, 60), 0);
    };
    label(su - dx, iu + 2 * dy, "Spacing  = " + label_number(two_pi / std::abs(range.parameters[3])));
    label(su - dx, iu + dy, "Width  = " + label_number(width));
  }
  text_at(200, 50, "Xpos =              ", white);
  text_at(400, 50, "Ypos =              ", white);
  text_at(300, 100, first_point_hint, white);
  text_at(300, 120, evaluate_hint, white);
  return true;
}

void menu_select(PeakRun& r) {
  select_ranges(r, most_ranges);
  fit_selected(r, false);
}

void save_parameters(PeakRun& r) {
  append_result_lines(output_file_name(r.fname, 20, "out"),
                      parameter_table(r.fname, r.iscale, r.ranges, r.wavel));
}

void save_fit(PeakRun& r) {
  write_result_lines(output_file_name(r.fname, 12, "fit"),
                     fit_file_records(r.xdat, r.ydat, r.ranges, r.iscale));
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

// The MakeAxis dialog.
inline constexpr int axis_dialog = 101;
inline constexpr std::array<int, calibration_peaks> position_edits = {1001, 1006, 1007, 1008, 1009};
inline constexpr std::array<int, calibration_peaks> order_edits = {1011, 1012, 1013, 1014, 1015};
inline constexpr std::array<int, calibration_peaks> order_spins = {1016, 1017, 1018, 1019, 1020};
inline constexpr std::array<int, calibration_peaks> correction_edits = {1113, 1114, 1115, 1116, 1117};
inline constexpr std::array<int, calibration_peaks> select_buttons = {1000, 1002, 1003, 1004, 1005};
inline constexpr int spacing_edit = 1026, file_edit = 1112, cancel_button = 1027, clear_button = 1028;
inline constexpr std::string_view missing_resource_text = "error: resource no555555555555t found";

// A calibration standard: its button, label, spacing in nm and the ending of the report.
struct Standard {
  int button;
  const char* label;
  double spacing;  // 0: the user's spacing
  const char* ending;
};
inline constexpr std::array<Standard, 5> standards = {{
    {1021, "Collagen (65 nm)", 64.0, " was made from collagen data (spacing 64 nm)"},
    {1022, "Collagen (67 nm)", 67.0, " was made from collagen data (spacing 67 nm)"},
    {1023, "Tripalmitin (4.06 nm)", 4.05, " was made from tripalmitin data (spacing 4.05 nm)"},
    {1024, "Ag-behenate", 5.838, " was made from Ag-benehalte data (spacing 5.83 nm)"},
    {1025, "User defined", 0.0, " was made for data with user-defined spacing"},
}};

qw::DialogTemplate axis_dialog_template() {
  using qw::ControlKind;
  qw::DialogTemplate d{axis_dialog, "Dialog", {200, 100, 308, 219}, {}};
  auto add = [&d](int id, ControlKind kind, std::string text, qw::DialogPlace place) {
    d.controls.push_back({id, kind, std::move(text), place});
  };
  const int button_y[5] = {3, 26, 49, 73, 96}, edit_y[5] = {2, 24, 46, 72, 96};
  const int static1_y[5] = {5, 27, 50, 75, 98}, correction_y[5] = {2, 26, 48, 73, 96};
  const int static2_y[5] = {3, 26, 49, 72, 98}, order_y[5] = {0, 23, 48, 73, 96};
  const int spin_y[5] = {0, 22, 48, 72, 96};
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    add(select_buttons[i], ControlKind::button, "Select Peak " + n, {7, button_y[i], 50, 14});
    add(position_edits[i], ControlKind::edit, "", {73, edit_y[i], 40, 14});
    add(-1, ControlKind::label, "Correction peak" + n, {121, static1_y[i], 52, 8});
    add(correction_edits[i], ControlKind::edit, "", {176, correction_y[i], 30, 13});
    add(-1, ControlKind::label, "Order for peak " + n, {221, static2_y[i], 49, 8});
    add(order_edits[i], ControlKind::edit, "", {i == 0 ? 273 : 274, order_y[i], 19, 14});
    add(order_spins[i], ControlKind::spinner, "", {293, spin_y[i], 8, 14});
  }
  add(-1, ControlKind::label, "Output file name", {27, 123, 49, 8});
  add(file_edit, ControlKind::edit, "", {89, 121, 70, 14});
  const qw::DialogPlace standard_places[5] = {
      {7, 151, 58, 14}, {73, 150, 58, 14}, {7, 172, 58, 14}, {72, 172, 58, 14}, {251, 148, 50, 14}};
  for (int i = 0; i < 5; ++i)
    add(standards[i].button, ControlKind::button, standards[i].label, standard_places[i]);
  add(-1, ControlKind::label, "Spacing (nm)", {147, 174, 41, 8});
  add(spacing_edit, ControlKind::edit, "", {261, 170, 40, 14});
  add(cancel_button, ControlKind::button, "Cancel", {41, 198, 50, 14});
  add(clear_button, ControlKind::button, "Clear", {117, 198, 50, 14});
  return d;
}

// The first list-directed item of a text: a token up to a blank, comma or slash, or a quoted
// string; nothing when the text is blank or the item is empty.
std::optional<std::string> first_item(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  if (text[start] == '\'' || text[start] == '"') {
    const std::size_t close = text.find(text[start], start + 1);
    return std::string(text.substr(start + 1, close == std::string_view::npos ? std::string_view::npos
                                                                             : close - start - 1));
  }
  const std::size_t end = text.find_first_of(" ,/", start);
  std::string item(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  if (item.empty()) return std::nullopt;
  return item;
}

// Reads the seventeen fields back into the calibration state.
void read_fields(PeakRun& r) {
  const auto read = [&r](int id) -> const std::string& {
    if (auto item = first_item(qw::dialog_text(axis_dialog, id))) r.field_text[id] = *item;
    return r.field_text[id];
  };
  int status = 0;
  for (int i = 0; i < 5; ++i) r.calpos[i] = r02c2r1(read(position_edits[i]), status);
  for (int i = 0; i < 5; ++i) r.calord[i] = r02c2i1(read(order_edits[i]), status);
  r.userspac = r02c2r1(read(spacing_edit), status);
  r.axfile = read(file_edit);
  for (int i = 0; i < 5; ++i) r.calcor[i] = r02c2r1(read(correction_edits[i]), status);
}

std::string real_field(double value) {
  int length = 40, status = 1;
  return r02r2c3(value, length, 1, status, 40);
}

void run_axis_dialog(PeakRun& r);

void fit_peaks(PeakRun& r) {
  read_fields(r);
  r.dlgrect = qw::dialog_place(axis_dialog);
  qw::dialog_close(axis_dialog);
  select_ranges(r, calibration_peaks);
  if (!fit_selected(r, true)) return;
  run_axis_dialog(r);
}

void write_axis(PeakRun& r, const Standard& standard) {
  read_fields(r);
  const double spacing = standard.spacing > 0 ? standard.spacing : r.userspac;
  qw::dialog_close(axis_dialog);
  const std::string name = significant_text(r.axfile);
  if (name.empty()) {
    qw::ok_cancel_box(" PEAK -E- Cannot write the angular axis file " + name, "AXIS");
    return;
  }
  const int count = static_cast<int>(r.ranges.size());
  const auto line = calibration_line(r.calpos, r.calcor, r.calord, spacing, count);
  if (!line) {
    qw::ok_cancel_box(" PEAK -E- At least 2 fitted peaks are needed for the axis", "AXIS");
    return;
  }
  const int points = std::min<int>(r.nchan - r.ich1 + 1, static_cast<int>(r.chanax.size()));
  std::string text;
  for (int k = 0; k < points; ++k) text += axis_file_line(r.chanax[k], *line) + '\n';
  if (!write_whole_text(name, text)) {
    qw::ok_cancel_box(" PEAK -E- Cannot write the angular axis file " + name, "AXIS");
    return;
  }
  qw::ok_cancel_box(("The angulax axis file " + name + standard.ending).substr(0, 128), "AXIS");
}

void clear_axis(PeakRun& r) {
  r.axfile.clear();
  r.userspac = 0;
  r.calord = {1, 2, 3, 4, 5};
  r.calpos = {};
  r.calcor = {};
  r.dlgrect = qw::dialog_place(axis_dialog);
  qw::dialog_close(axis_dialog);
  run_axis_dialog(r);
}

void run_axis_dialog(PeakRun& r) {
  qw::add_dialog_template(axis_dialog_template());
  if (!qw::dialog_init(axis_dialog)) {
    say(list_directed_text({missing_resource_text}));
    return;
  }
  for (int i = 0; i < 5; ++i) {
    qw::dialog_set_range(axis_dialog, order_spins[i], 1, 50);
    qw::dialog_set_position(axis_dialog, order_spins[i], r.calord[i]);
  }
  say(list_directed_text({"PeakPos(1)", r.calpos[0]}));
  for (int i = 0; i < 5; ++i) {
    r.field_text[position_edits[i]] = real_field(r.calpos[i]);
    r.field_text[correction_edits[i]] = real_field(r.calcor[i]);
    std::string order(40, ' ');
    int length = 0, status = 0;
    r02i2c1(r.calord[i], order, length, status);
    r.field_text[order_edits[i]] = order;
  }
  r.field_text[spacing_edit] = real_field(r.userspac);
  r.field_text[file_edit] = r.axfile;
  // The edits show their texts without the blanks that fill the buffers.
  for (const auto& [id, text] : r.field_text) qw::dialog_set_text(axis_dialog, id, trimmed_text(text));
  for (int id : select_buttons)
    qw::dialog_set_handler(axis_dialog, id, [&r](int, int, qw::CallbackKind) { fit_peaks(r); });
  for (const Standard& standard : standards)
    qw::dialog_set_handler(axis_dialog, standard.button,
                           [&r, &standard](int, int, qw::CallbackKind) { write_axis(r, standard); });
  qw::dialog_set_handler(axis_dialog, cancel_button, [&r](int, int, qw::CallbackKind kind) {
    read_fields(r);
    if (kind == qw::CallbackKind::clicked) {
      r.dlgrect = qw::dialog_place(axis_dialog);
      qw::dialog_close(axis_dialog);
    }
  });
  qw::dialog_set_handler(axis_dialog, clear_button,
                         [&r](int, int, qw::CallbackKind) { clear_axis(r); });
  for (int i = 0; i < 5; ++i) {
    qw::dialog_set_handler(axis_dialog, order_spins[i], [&r, i](int, int control, qw::CallbackKind kind) {
      if (kind != qw::CallbackKind::change) return;
      const int v = qw::dialog_position(axis_dialog, control);
      r.calord[i] = v;
      qw::dialog_set_text(axis_dialog, order_edits[i], format_text("(I4)", {v}) + " ");
    });
  }
  qw::dialog_set_handler(axis_dialog, axis_dialog, [&r](int, int, qw::CallbackKind kind) {
    if (kind == qw::CallbackKind::init && r.dlgrect && (r.dlgrect->width != 0 || r.dlgrect->height != 0))
      qw::dialog_move(axis_dialog, *r.dlgrect);
  });
  qw::dialog_show_modeless(axis_dialog, qw::DialogOwner::frame);
}

// The help window: the section "HELP" of the suite's help text for the axis.
inline constexpr int help_unit = 17;
inline constexpr std::string_view help_marker = "%%%";
inline constexpr std::string_view help_section = "HELP";
inline constexpr std::string_view continue_prompt = " Press ENTER to continue";
inline constexpr std::string_view no_help_text = "Cannot find help file";
inline constexpr int help_page_lines = 250;

// "$PELMO" (trailing blanks dropped) followed by "Doc\axis\axis.txt", as a path here.
std::string help_file_name() {
  const char* suite = std::getenv("PELMO");
  return mapped_path(significant_text(suite ? suite : "") + "Doc\\axis\\axis.txt");
}

void open_help_window() {
  const qw::Size frame = qw::frame_size();
  const int c = frame.width / 8 - 1, rows = frame.height / 16 - 2;
  qw::open_text_window(help_unit, "Help Window", c / 2 - 15, 0, c / 2 + 15, rows);
  qw::set_text_buffer(help_unit, 82, 300);
  qw::activate_window(help_unit);
}

void menu_help() {
  open_help_window();
  std::ifstream in(help_file_name());
  std::string line;
  bool found = false;
  while (in && std::getline(in, line)) {
    if (line.compare(0, 3, help_marker) == 0 && line.compare(3, 4, help_section) == 0) {
      found = true;
      break;
    }
  }
  int written = 0;
  while (found && std::getline(in, line)) {
    if (line.compare(0, 3, help_marker) == 0) {
      qw::write_text(help_unit, std::string(continue_prompt) + "\n");
      int key = qw::wait_key(help_unit);
      if (key == 224) key = qw::wait_key(help_unit);
      if (key == 13) qw::activate_window(graphics_unit);
      return;
    }
    qw::write_text(help_unit, " " + line.substr(0, 80) + "\n");
    if (++written % help_page_lines == 0) {
      qw::write_text(help_unit, std::string(continue_prompt) + "\n");
      qw::wait_key(help_unit);
    }
  }
  // No file, no section or a section without its end: the window goes, the box says so.
  qw::close_window(help_unit);
  qw::ok_cancel_box(no_help_text, " PEAK ");
}

bool build_menus() {
  PeakRun& r = run_state();
  qw::add_menu("File", {{"Load file", [&r] { menu_load_file(r); }}, {"Copy", {}}, {"Save screen", {}},
                        {"Select all", {}}, {"Select graphics", {}}, {"Select text", {}},
                        {"Print", {}}, {"Exit", [] { qw::end_program(0); }}});
  r.options_menu = qw::add_menu("Options", {{"Log Scale", [&r] { rescale(r, 1); }},
                                            {"Abs Scale", [&r] { rescale(r, 2); }},
                                            {"Zoom", [&r] { menu_zoom(r); }}});
  qw::add_menu_action("Select", [&r] { menu_select(r); });
  qw::add_menu_action("Reset", [&r] { redraw(r); });
  qw::add_menu("Parameters", {{"Save Par", [&r] { save_parameters(r); }},
                              {"Show Par", [&r] { show_parameters(r); }},
                              {"Save Fit", [&r] { save_fit(r); }}});
  qw::add_menu_action("MakeAxis", [&r] {
    qw::activate_window(graphics_unit);
    run_axis_dialog(r);
  });
  qw::add_menu_action("Help", [] { menu_help(); });
  return true;
}

// The font files: the three places in order, else a directory the user types; the window
// layer draws with the system's fonts, which it has registered itself.
void register_font_files() {
  for (const char* pattern : {"c:\\f32\\lib\\*.fon", "c:\\*.fon", "*.fon"})
    if (qw::register_fonts(pattern) > 0) return;
  write_line(console_output_unit, " There are no .FON files either in current directory,", false);
  write_line(console_output_unit, "/or in the c:\\ or c:\\f32\\lib\\ directories.", false);
  write_line(console_output_unit, "/Enter directory for .FON files ([CR] for none):", false);
  std::string answer;
  if (read_line(console_input_unit, answer) != 0) answer.clear();
  answer = answer.substr(0, 40);
  answer = answer.substr(0, answer.find(' ')) + "*.FON";
  if (qw::register_fonts(answer) > 0) {
    say(" OK, font files have been found");
  } else {
    write_line(console_output_unit, " Warning: no font files found --- no text will appear", false);
  }
  qw::clear_window(graphics_unit, white);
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
  register_font_files();
  // "h14w10f", its raster and vector fall-backs; 12 by 9 when none can be measured.
  std::optional<qw::FontCell> cell;
  for (const char* font : {"h14w10f", "h14w10r", "h14w10v"})
    if ((cell = qw::select_font(graphics_unit, font))) break;
  r.chh = cell ? cell->height : 12, r.chw = cell ? cell->average_width : 9;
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
