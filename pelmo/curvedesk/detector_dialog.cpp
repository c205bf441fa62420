// The Detector response dialog and its plots on the plotting library. The buttons read the
// dialog back, work while it stays on the screen, then close and reopen it at its place.
#include "detector_dialog.hpp"

#include <algorithm>

#include "desk_plot.hpp"        // for widen_if_equal, curve_colours, curve_markers
#include "frame_dialogs.hpp"    // for header_name_of, read_header_counts, cannot_read_header_text
#include "plot/plot.hpp"        // for opengr, reglim, axes, gtitle, attrib, curve, wrtext, mkplot
#include "slot_files.hpp"       // for desk_caption, current_directory
#include "sys/fixed_text.hpp"   // for significant_text, padded_text

namespace pelmo::curvedesk {

namespace {

// Describes the detector dialog as a table of fields and buttons over the settings in DeskState,
// and turns the buttons into summing, fitting, plotting and saving. A button of the dialog's own
// first has the boxes read back into the settings, then does its work, and the dialog is closed
// and opened anew. Sums, fit curve and model pass between the steps in the one DetectorWork from
// detector_work(), where the drawing functions find their curves. A fit sums the frames afresh
// before it starts, and so does the refit after a spinner step.
constexpr int frame_fields = 3;
// Places the ratio curve below the data: with a lowest value of 100, a channel where sum and fit
// agree is drawn at 85, and the axis starts at 75 to leave room for it.
constexpr double ratio_level = 0.85;
constexpr double lower_margin = 0.75;

ToolDialog make_table(DeskState& state) {
  DetectorSettings& s = state.detector;
  ToolDialog dialog = tool_dialog_head(detector_dialog, detector_dialog_caption, s.place);
  static constexpr std::string_view file_labels[] = {"Input File 1", "Input File 2", "Input File 3"};
  static constexpr std::string_view start_labels[] = {"Nstart 1 ", "Nstart 2 ", "Nstart 3"};
  static constexpr std::string_view end_labels[] = {"Nend 1", "Nend 2", "Nend 3"};
  // The control numbers of a group are consecutive, so k picks box, button and setting together: k
  // = 1 is box 14066, Select button 14086 and input_files[1].
  for (int k = 0; k < frame_fields; ++k)
    dialog.fields.push_back(name_field(detector_file_box + k, file_labels[k], s.input_files[static_cast<std::size_t>(k)],
                                       256, detector_select_button + k, detector_file_filter));
  for (int k = 0; k < frame_fields; ++k)
    dialog.fields.push_back(integer_field(detector_nstart_box + k, start_labels[k], s.nstart[static_cast<std::size_t>(k)],
                                          s.nstart_text[static_cast<std::size_t>(k)], 256, detector_nstart_spinner + k,
                                          1, 100, SpinForm::right4_blank));
  for (int k = 0; k < frame_fields; ++k)
    dialog.fields.push_back(integer_field(detector_nend_box + k, end_labels[k], s.nend[static_cast<std::size_t>(k)],
                                          s.nend_text[static_cast<std::size_t>(k)], 256, detector_nend_spinner + k, 1,
                                          100, SpinForm::right4_blank));
  dialog.fields.push_back(integer_field(detector_nfirst_box, "NFirst", s.nfirst, s.nfirst_text, 256,
                                        detector_nfirst_spinner, 1, 1024, SpinForm::right4_blank));
  dialog.fields.push_back(integer_field(detector_nlast_box, "NLast", s.nlast, s.nlast_text, 256,
                                        detector_nlast_spinner, 1, 1024, SpinForm::right4_blank));
  dialog.fields.push_back(name_field(detector_output_box, "Output File", s.output_file, 256));
  // The seven buttons with the role own are the ones own_button tells apart: the sum, the save and
  // the five that model_of_button maps to a model.
  dialog.buttons = {{detector_select_button, "Select", ToolButtonRole::select},
                    {detector_select_button + 1, "Select", ToolButtonRole::select},
                    {detector_select_button + 2, "Select", ToolButtonRole::select},
                    {detector_sum_button, "Sum and Display", ToolButtonRole::own},
                    {detector_lorentzian_button, "Fit with Lorenzian", ToolButtonRole::own},
                    {detector_parabola_button, "Fit with Parabola", ToolButtonRole::own},
                    {detector_exponent_button, "Fit with Exponenta", ToolButtonRole::own},
                    {detector_line_button, "Fit   with   Line", ToolButtonRole::own},
                    {detector_constant_button, "Fit with constant", ToolButtonRole::own},
                    {detector_clear_button, "Clear", ToolButtonRole::clear},
                    {detector_cancel_button, "Cancel", ToolButtonRole::cancel},
                    {detector_save_button, "Save", ToolButtonRole::own}};
  dialog.labels = {{"Frames to be taken"}, {"Channels to be fitted:"}};
  return dialog;
}

// Turns the chosen name into the name of the set's header and takes the end of the channel and
// frame ranges from that header. The starts of both ranges stay as they are, and a header that
// cannot be read changes neither range.
void chosen(DeskState& state, DeskWindows& windows, const ToolField& field, std::string& name,
            const std::string& directory) {
  DetectorSettings& s = state.detector;
  // Used as an index below, so the field has to be one of the three file boxes; the output box has
  // no Select button.
  const int k = field.control - detector_file_box;
  name = header_name_of(name);
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "dat") == 0) return;
  // Directory and name are joined without a separator, so the directory has to bring its closing
  // slash with it.
  const std::optional<HeaderCounts> counts = read_header_counts(significant_text(directory) + name);
  if (!counts) {
    windows.ok_cancel_box(std::string(cannot_read_header_text) + name, desk_caption);
    return;
  }
  // Settings and boxes are changed together, since the next button reads the boxes back and would
  // otherwise bring the old numbers in again.
  s.nlast = counts->channels;
  s.nend[static_cast<std::size_t>(k)] = counts->frames;
  windows.dialog_set_text(detector_dialog, detector_nlast_box, std::to_string(s.nlast));
  windows.dialog_set_text(detector_dialog, detector_nend_box + k, std::to_string(counts->frames));
}

// Leaves detector_work() alone, so the last model survives a Clear and a later spinner step still
// refits with it.
void restore_defaults(DeskState& state) {
  reset_keeping_place(state.detector);
}

void after_spin(DeskState& state, DeskWindows& windows, const ToolDialog&, const ToolField&) {
  fitdetector2(state, windows);
}

// The summation with its messages; false when nothing was summed.
bool summed(DeskState& state, DeskWindows& windows) {
  // A refusal is the one outcome that ends the work. Without input files the sums are zeros and
  // are still drawn or fitted, and unreadable files are listed while the other sets stay in the
  // sum.
  const SumReport report = sum_detector_frames(state.detector, detector_work());
  if (report.refusal) {
    windows.ok_cancel_box(*report.refusal, desk_caption);
    return false;
  }
  if (report.no_input) windows.ok_cancel_box(no_input_files_text, desk_caption);
  for (const std::string& line : report.unreadable) windows.write_text(command_unit, " " + line + "\n");
  return true;
}

// Curve numbers start at 1 and the ten colours repeat, so 11 looks like 1. A number of 0 would
// give index -1 before the cast.
void style(int number) {
  attrib(-1, curve_colours[static_cast<std::size_t>((number - 1) % 10)]);
}

void draw_curve(const std::vector<double>& x, const std::vector<double>& y, int number) {
  style(number);
  // Markers repeat after four curves: curve 7 takes marker index 2 but colour index 6.
  curve(static_cast<int>(x.size()), x, y, std::string(1, curve_markers[static_cast<std::size_t>((number - 1) % 4)]), 1);
}

// Needs at least one channel, because front() and the found extremes are read without a test;
// summed() returning true guarantees it.
void draw_sum(const DetectorWork& work) {
  double xmin = work.x.front(), xmax = work.x.back();
  auto [ylow, yhigh] = std::minmax_element(work.y.begin(), work.y.end());
  double ymin = *ylow, ymax = *yhigh;
  // A range of one channel gives equal x limits and a sum of zeros gives equal y limits; both
  // pairs are widened before they become the scale.
  widen_if_equal(xmin, xmax);
  widen_if_equal(ymin, ymax);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, xmin, xmax, ymin, ymax);
  axes("S", 0.0, ymin, -1, "I", 0.0, xmin, -1);
  gtitle(" ", 1);
  gtitle(" ", 2);
  draw_curve(work.x, work.y, 1);
  gtitle(current_directory(), 0);
  wrtext("PLOT", 2, 75, 2);
  mkplot();
  mkplot();
}

void draw_fit(DeskWindows& windows, const DetectorWork& work) {
  double xmin = work.x.front(), xmax = work.x.back();
  // The limits span the sum and the fit, so neither curve leaves the frame.
  double lo = std::min(*std::min_element(work.y.begin(), work.y.end()), *std::min_element(work.f.begin(), work.f.end()));
  double hi = std::max(*std::max_element(work.y.begin(), work.y.end()), *std::max_element(work.f.begin(), work.f.end()));
  std::vector<double> ratio(work.y.size(), 0.0);
  // Scales y/f to the low end of the plot: with lo = 100, y = 110 and f = 100 the point is 93.5.
  // This uses lo before widen_if_equal can move it. Channels where f is 0 keep 0.
  for (std::size_t j = 0; j < ratio.size(); ++j)
    if (work.f[j] != 0.0) ratio[j] = ratio_level * lo * work.y[j] / work.f[j];
  widen_if_equal(xmin, xmax);
  widen_if_equal(lo, hi);
  // fitdetector arrives here with the old plot still on the screen; fitdetector2 has cleared it
  // before.
  clear_graphics(windows);
  opengr(" ", " ");
  reglim(0.05, 0.05, 0.85, 0.85, 0, xmin, xmax, lower_margin * lo, hi);
  axes("S", 0.0, lower_margin * lo, -1, "I", 0.0, xmin, -1);
  gtitle(padded_text(detector_fit_title, 80), 1);
  gtitle(padded_text(model_texts(work.model).title, 80), 2);
  draw_curve(work.x, work.y, 1);
  // The models count from 1 to 5, so the fit takes curve numbers 2 to 6, between the sum's 1 and
  // the ratio's 7.
  draw_curve(work.x, work.f, static_cast<int>(work.model) + 1);
  draw_curve(work.x, ratio, 7);
  mkplot();
}

void fit_and_draw(DeskState& state, DeskWindows& windows, DetectorModel model) {
  if (!summed(state, windows)) return;
  DetectorWork& work = detector_work();
  fit_detector_sum(model, state.detector, work);
  if (!work.f.empty()) draw_fit(windows, work);
}

void save(DeskState& state, DeskWindows& windows, const ToolDialog& dialog) {
  // Runs before the dialog is reopened, because it stores the written file's name in the settings
  // that the new table shows.
  const std::string message = save_detector_response(state.detector, detector_work(), current_directory());
  store_tool_place(windows, dialog);
  windows.dialog_close(detector_dialog);
  windows.ok_cancel_box(message, desk_caption);
  open_tool_dialog(state, windows, detector_behaviour());
}

void own_button(DeskState& state, DeskWindows& windows, int button) {
  const ToolBehaviour& behaviour = detector_behaviour();
  const ToolDialog dialog = make_table(state);
  // The sum, the fit and the save look at the settings and not at the boxes, so the reading back
  // has to come first.
  read_back_all(state, windows, behaviour, dialog);
  if (button == detector_save_button) {
    save(state, windows, dialog);
    return;
  }
  if (button == detector_sum_button) {
    sumdetector(state, windows);
  } else if (const DetectorModel model = model_of_button(button); model != DetectorModel::none) {
    fitdetector(state, windows, model);
  } else {
    return;
  }
  // The place is stored while the dialog is still open; open_tool_dialog then puts it back there.
  store_tool_place(windows, dialog);
  windows.dialog_close(detector_dialog);
  windows.activate_window(graphics_unit);
  open_tool_dialog(state, windows, behaviour);
}

}  // namespace

ToolDialog detector_table(DeskState& state) { return make_table(state); }

const ToolBehaviour& detector_behaviour() {
  static const ToolBehaviour behaviour{.table = make_table,
                                       .clear = restore_defaults,
                                       .chosen = chosen,
                                       .after_spin = after_spin,
                                       .own_button = own_button};
  return behaviour;
}

DetectorModel model_of_button(int button) {
  // The constant button is 14096, apart from the other four at 14089 to 14092, so the model cannot
  // be computed from the button number.
  switch (button) {
    case detector_lorentzian_button: return DetectorModel::lorentzian;
    case detector_parabola_button: return DetectorModel::parabola;
    case detector_exponent_button: return DetectorModel::exponent;
    case detector_line_button: return DetectorModel::line;
    case detector_constant_button: return DetectorModel::constant;
    default: return DetectorModel::none;
  }
}

void sumdetector(DeskState& state, DeskWindows& windows) {
  // Clears before summing, so a refused range leaves an empty window. fitdetector clears later, in
  // draw_fit, and a refusal there keeps the earlier plot.
  clear_graphics(windows);
  if (summed(state, windows)) draw_sum(detector_work());
}

void fitdetector(DeskState& state, DeskWindows& windows, DetectorModel model) {
  fit_and_draw(state, windows, model);
}

void fitdetector2(DeskState& state, DeskWindows& windows) {
  const DetectorModel model = detector_work().model;
  if (model == DetectorModel::none) return;
  clear_graphics(windows);
  fit_and_draw(state, windows, model);
}

void detector_menu(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  open_tool_dialog(state, windows, detector_behaviour());
}

}  // namespace pelmo::curvedesk
