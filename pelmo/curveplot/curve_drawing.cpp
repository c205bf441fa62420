// The plotter's curves, markers and legend, and the drawing that joins all phases.
#include "curve_drawing.hpp"

#include <cmath>
#include <span>

#include "plot_axes.hpp"
#include "plotter_library.hpp"  // for m01bsrc2
#include "sys/file_spec.hpp"    // for r02fse
#include "sys/fixed_text.hpp"   // for trimmed_text

namespace pelmo::curveplot {
namespace {

constexpr std::size_t longest_legend_name = 32;
constexpr std::size_t longest_legend_entry = 64;
// Below this many curves the legend keeps the step of 20 entries and its larger letters.
constexpr int legend_slots = 20;
constexpr int small_legend_above = 25;

// The visible rows of a file (from 1) and the step through them.
struct VisibleRows {
  int first = 1, last = 1, step = 1;
};

// The rows holding xmin and xmax, with one more row at the far end so the line reaches the
// edge; X falling runs backwards.
VisibleRows visible_rows(std::span<const double> x, int n, double low, double high) {
  VisibleRows v{1, n, 1};
  m01bsrc2(x, n, low, v.first);
  m01bsrc2(x, n, high, v.last);
  if (v.first < v.last) {
    if (v.last < n) ++v.last;
    v.first = std::max(v.first, 1);
  } else {
    v.step = -1;
    if (v.first < n) ++v.first;
    v.last = std::max(v.last, 1);
  }
  return v;
}

// The legend's name of a file: its name element, cut to 31 characters and "~" when longer
// than 32.
std::string legend_name(const std::string& spec) {
  int length = 0, status = 0;
  std::string name(trimmed_text(r02fse(spec, "NAME", host_file_system, length, status, 256)));
  if (name.size() > longest_legend_name) name = name.substr(0, longest_legend_name - 1) + "~";
  return name;
}

// The counters that run over all curves of all files of one drawing.
struct CurveCounters {
  std::size_t colour = 0;
  int marker = 0;
  char marker_char = ' ';
};

}  // namespace

void draw_curves(PlotCanvas& canvas, const CurveStore& store, const PlotFrame& f,
                 const PlotAppearance& look, WindowShare share) {
  if (f.ymin < 0 && 0 < f.ymax) {
    canvas.line_type(zero_line_type);
    canvas.colour(zero_line_colour);
    canvas.move_to(f.xmin, 0.0);
    canvas.line_to(f.xmax, 0.0);
  }
  const double dy = f.yr / (f.total_curves > legend_slots ? f.total_curves : legend_slots);
  double legend_y = f.ymax + 0.7 * dy;
  canvas.char_size(1.2, 1.0);
  canvas.line_type(solid_line);
  CurveCounters count;
  const bool markers = look.n_markers != 0 && look.markers_on;
  const int files = static_cast<int>(store.n_points.size());
  std::vector<double> x_plot, y_plot;
  for (int i = 0; i < files; ++i) {
    canvas.char_justify("C");
    const int n = store.n_points[i];
    const int x_col = store.first_column[i];
    if (x_col < 1 || n < 1) continue;
    const std::span<const double> x(&f.work[static_cast<std::size_t>(x_col - 1) * f.max_points],
                                    static_cast<std::size_t>(n));
    const VisibleRows rows = visible_rows(x, n, f.xmin + f.x_offset, f.xmax + f.x_offset);
    const double w = 1.4 * look.marker_size / (1 + share.width);
    const double h = 0.8 * look.marker_size / (1 + share.height);
    for (int k = 1; k < store.n_columns[i]; ++k) {
      if (count.colour == look.curve_colours.size()) count.colour = 0;
      const int colour = look.curve_colours[count.colour++];
      canvas.colour(colour);
      if (markers) {
        if (count.marker == look.n_markers) count.marker = 0;
        count.marker_char = look.marker_chars[static_cast<std::size_t>(count.marker++)];
      }
      const auto point = [&](int row) {
        return std::pair{f.work_at(row, x_col) - f.x_offset,
                         f.work_at(row, x_col + k) - f.y_offset};
      };
      // A point left out of the curve (NaN) breaks the line; the next point starts anew.
      bool pen_down = false;
      const auto [x0, y0] = point(rows.first);
      if (!std::isnan(y0)) canvas.move_to(x0, y0);
      canvas.char_size(w, h);
      canvas.char_justify("C");
      for (int row = rows.first;; row += rows.step) {
        const auto [px, py] = point(row);
        if (std::isnan(py)) {
          pen_down = false;
        } else {
          if (pen_down || row == rows.first) canvas.line_to(px, py);
          else canvas.move_to(px, py);
          pen_down = true;
          if (markers && count.marker_char != ' ') {
            canvas.char_out(px + (0.22 - 0.15 * w) * f.x_unit, py + (0.3 * h + 0.03) * f.y_unit,
                            std::string(1, count.marker_char));
            canvas.move_to(px, py);
          }
        }
        if (row == rows.last) break;
      }
      legend_y -= dy;
      std::string entry;
      double legend_x = 0;
      if (files == 1) {
        entry = std::to_string(k);
        if (look.markers_on) entry += std::string(" ") + count.marker_char;
        legend_x = f.xmax + 8 * f.x_unit;
      } else {
        entry = legend_name(store.file_names[i]) + "-" + std::to_string(k);
        legend_x = f.xmax + 9 * f.x_unit;
      }
      entry = std::string(trimmed_text(entry.substr(0, longest_legend_entry)));
      canvas.char_justify("Right");
      if (f.total_curves > small_legend_above) canvas.char_size(1.0, 0.8);
      else canvas.char_size(1.2, 1.2);
      canvas.char_out(legend_x, legend_y, entry);
    }
  }
}

PlotFrame draw_graph(PlotCanvas& canvas, const CurveStore& store, PlotState& state,
                     SelectionRect& selection, const PlotAppearance& appearance,
                     WindowShare share) {
  canvas.clear();
  PlotFrame f = plot_transforms(store, state, selection);
  canvas.units(f.left, f.bottom, f.right, f.top);
  if (f.draw_selection) {
    canvas.line_type(selection_line_type);
    canvas.colour(selection_colour);
    canvas.move_to(selection.sx0, selection.sy0);
    canvas.line_to(selection.sx1, selection.sy0);
    canvas.line_to(selection.sx1, selection.sy1);
    canvas.line_to(selection.sx0, selection.sy1);
    canvas.line_to(selection.sx0, selection.sy0);
  }
  draw_axes(canvas, f, f.plot_title, f.x_title, f.y_title, f.subtitle);
  draw_curves(canvas, store, f, appearance, share);
  return f;
}

}  // namespace pelmo::curveplot
