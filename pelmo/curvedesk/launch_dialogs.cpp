// Fracfit, Bodymix and Bodyfit: their field tables, answer files and argument vectors. The
// programs get their settings as words of their own, never through a command interpreter.
#include "launch_dialogs.hpp"

#include <algorithm>
#include <fstream>
#include <initializer_list>

#include "desk_plot.hpp"              // for desk_unit_factors
#include "slot_files.hpp"             // for load_row_curve, desk_caption, fatal_reading_text
#include "sys/fixed_text.hpp"         // for significant_text, padded_text, trimmed_text
#include "sys/format.hpp"             // for format_text, list_directed_text
#include "sys/window_services.hpp"    // for mapped_path, mapped_work_path

namespace pelmo::curvedesk {

namespace {

// One limit serves the upper end of the count spinner, the slot index in weight_entry and the
// weight loop in vofr_lines, so component_weights must hold at least this many entries.
constexpr int most_components = fracfit_components;

// The first of the required file boxes of a dialog that is blank: its message shown, true;
// false when each names a file.
bool empty_file_box(DeskWindows& windows, const ToolDialog& dialog, std::initializer_list<int> required) {
  for (const ToolField& field : dialog.fields) {
    if (std::find(required.begin(), required.end(), field.control) == required.end() || !field.text) continue;
    if (!significant_text(*field.text).empty()) continue;
    windows.ok_cancel_box(std::string(empty_box_prefix) + std::string(field.label) +
                              std::string(empty_box_suffix),
                          desk_caption);
    return true;
  }
  return false;
}

// ---- Fracfit ----

std::string fixed4_text(double value) {
  // F12.4 gives four decimals, so 66.5 becomes 66.5000; the padding after the trim brings the text
  // back to 12 characters.
  return padded_text(trimmed_text(format_text("(F12.4)", {value})), 12);
}

// A count of 0 or less, as an empty or mistyped box may leave, becomes 1, and one above the limit
// becomes the limit. Callers can therefore subtract 1 and index the weights without a check of
// their own.
int clamped_count(int count) { return std::clamp(count, 1, most_components); }

// Components count from 1 and slots from 0: component 2 is slot 1. The result is a reference into
// the settings, so assigning to it stores the weight that vofr_lines writes later.
double& weight_entry(FracfitSettings& s, int component) {
  return s.component_weights[static_cast<std::size_t>(clamped_count(component) - 1)];
}

// Built anew from the settings at each call; run_fracfit calls it again just to check the file
// boxes. The count and the weight are made ahead of the list because their disabled flags have to
// be set before they are copied into it.
ToolDialog make_fracfit_table(DeskState& state) {
  FracfitSettings& s = state.fracfit;
  ToolDialog dialog = tool_dialog_head(fracfit_dialog, fracfit_dialog_caption, s.place);
  ToolField count = integer_field(fracfit_count_box, "Number of components", s.components, s.components_text, 256, fracfit_count_spinner, 1, most_components,
                                  SpinForm::right4_blank);
  // With default values on, vofr_lines ignores both the count and the weights, so the two boxes
  // are closed to entry. set_weight_boxes applies the same rule to the dialog's controls when the
  // flag changes; keep the two in step.
  count.disabled = s.default_values;
  ToolField weight = real_field(fracfit_weight_box, "Molecular weight (kDa)", s.molecular_weight,
                                s.molecular_weight_text, 256, fracfit_weight_spinner, 1, 5000,
                                SpinForm::fixed4);
  weight.disabled = s.default_values;
  dialog.fields = {
      name_field(fracfit_form_box, "FormFactor data", s.form_factor_data, 256, fracfit_form_select, fracfit_file_filter),
      name_field(fracfit_data_box, "Experimental data", s.experimental_data, 256, fracfit_data_select,
                 fracfit_file_filter),
      count,
      weight,
      name_field(fracfit_output_box, "Output file", s.output_file, 256),
      integer_field(fracfit_units_box, "Angular Units", s.units, s.units_text, 256, fracfit_units_spinner, 1, 4,
                    SpinForm::right4_blank),
      integer_field(fracfit_nbeg_box, "Nbeg", s.nbeg, s.nbeg_text, 256, fracfit_nbeg_spinner, 1, 3000, SpinForm::right5),
      integer_field(fracfit_nend_box, "Nend", s.nend, s.nend_text, 256, fracfit_nend_spinner, 1, 3000, SpinForm::right5),
      flag_field(fracfit_default_box, "Default values", s.default_values),
      flag_field(fracfit_plot_box, "Plot data", s.plot_data),
  };
  dialog.buttons = {{fracfit_form_select, "Select", ToolButtonRole::select},
                    {fracfit_data_select, "Select", ToolButtonRole::select},
                    {fracfit_apply_button, "Apply", ToolButtonRole::action},
                    {fracfit_clear_button, "Clear", ToolButtonRole::clear},
                    {fracfit_cancel_button, "Cancel", ToolButtonRole::cancel}};
  return dialog;
}

void set_weight_boxes(DeskWindows& windows, bool defaults) {
  windows.dialog_set_enabled(fracfit_dialog, fracfit_count_box, !defaults);
  windows.dialog_set_enabled(fracfit_dialog, fracfit_weight_box, !defaults);
}

// The weight box shows a single number, while the settings keep one per component. What is read
// from it goes to the slot of the component that the count box names at that moment; the count is
// clamped as soon as its own box is read.
void fracfit_read_back(DeskState& state, DeskWindows& windows, const ToolDialog&, const ToolField& field) {
  FracfitSettings& s = state.fracfit;
  if (field.control == fracfit_count_box) s.components = clamped_count(s.components);
  if (field.control == fracfit_weight_box) weight_entry(s, s.components) = s.molecular_weight;
  if (field.control == fracfit_default_box) set_weight_boxes(windows, s.default_values);
}

// After a step of the count, the new component takes the weight on show, and its stored weight is
// not brought back. With 66 in the box, going from 1 to 2 puts 66 into slot 1 as well as leaving
// it in slot 0. A step of the weight spinner changes the current component's slot only.
void fracfit_spun(DeskState& state, DeskWindows& windows, const ToolDialog&, const ToolField& field) {
  FracfitSettings& s = state.fracfit;
  if (field.spinner == fracfit_count_spinner) {
    s.components = clamped_count(s.components);
    weight_entry(s, s.components) = s.molecular_weight;
    windows.dialog_set_text(fracfit_dialog, fracfit_weight_box, fixed4_text(s.molecular_weight));
  } else if (field.spinner == fracfit_weight_spinner) {
    weight_entry(s, s.components) = s.molecular_weight;
  }
}

// Starts from fresh settings and copies back what Clear must keep: the stored weights, their texts
// and the dialog's place. Any other member returns to its default, so a new setting that should
// survive Clear has to be copied here too.
void fracfit_clear(DeskState& state) {
  FracfitSettings& s = state.fracfit;
  FracfitSettings defaults;
  defaults.component_weights = s.component_weights;
  // The line before has overwritten the default weights with the stored ones, so the first
  // component's default is fetched from another fresh object.
  defaults.component_weights[0] = FracfitSettings{}.component_weights[0];
  defaults.component_weight_texts = s.component_weight_texts;
  defaults.place = s.place;
  s = defaults;
}

// The steps run from check to launch: both input files named, the curve loaded, the range worked
// out, and only then the answer file held and written. A failure in any of these returns before
// the program is started.
void run_fracfit(DeskState& state, DeskWindows& windows) {
  if (empty_file_box(windows, make_fracfit_table(state), {fracfit_form_box, fracfit_data_box})) return;
  FracfitSettings& s = state.fracfit;
  const RowCurve curve = load_row_curve(significant_text(s.experimental_data), fracfit_point_limit);
  std::vector<double> points = curve.s;
  // Cuts the points to the count that was loaded and can only shorten the list: a count above the
  // vector's size is held to that size, and a negative one gives an empty list, which
  // fracfit_range refuses.
  points.resize(static_cast<std::size_t>(std::max(0, std::min(curve.count, static_cast<int>(points.size())))));
  // An unusable range, such as an empty curve or an Nbeg beyond the last point, gets the same
  // message as a failed reading.
  const std::optional<FracfitRange> range = fracfit_range(points, s.nbeg, s.nend, s.units);
  if (!range) {
    windows.ok_cancel_box(fatal_reading_text, desk_caption);
    return;
  }
  // The answer file keeps its fixed name in the suite directory, held until fracfit ends.
  std::vector<HeldName> held;
  const std::string answers = mapped_work_path(vofr_file);
  if (!hold_tool_file(windows, held, answers)) return;
  if (!tool_file_written(windows, answers, vofr_lines(s, curve.columns))) return;
  launch_tool(state, windows, tool_vector(state, fracfit_program, fracfit_words(s, *range)));
  // Removed while its name is still held, since the held list lives until this function returns.
  remove_file(answers);
}

// ---- Bodymix ----

ToolDialog make_bodymix_table(DeskState& state) {
  BodymixSettings& s = state.bodymix;
  ToolDialog dialog = tool_dialog_head(bodymix_dialog, bodymix_dialog_caption, s.place);
  dialog.fields = {
      name_field(bodymix_command_box, "Command file", s.command_file, 256, bodymix_command_select,
                 bodymix_command_filter),
      name_field(bodymix_data_box, "Experimental data", s.experimental_data, 256, bodymix_data_select,
                 bodymix_data_filter),
      integer_field(bodymix_units_box, "Angular units", s.units, s.units_text, 256, bodymix_units_spinner, 1, 4,
                    SpinForm::digit_four_blanks),
      real_field(bodymix_fraction_box, "Fraction data", s.fraction, s.fraction_text, 256),
  };
  dialog.buttons = {{bodymix_command_select, "Select", ToolButtonRole::select},
                    {bodymix_data_select, "Select", ToolButtonRole::select},
                    {bodymix_apply_button, "Apply", ToolButtonRole::action},
                    {bodymix_clear_button, "Clear", ToolButtonRole::clear},
                    {bodymix_cancel_button, "Cancel", ToolButtonRole::cancel}};
  dialog.disabled_while_choosing = {bodymix_command_select, bodymix_apply_button};
  return dialog;
}

// Clears the two file names only; the units, the fraction and the dialog's place stay as they
// were.
void bodymix_clear(DeskState& state) {
  state.bodymix.command_file.clear();
  state.bodymix.experimental_data.clear();
}

// A blank experimental data name does not stop the run: bodymix_answer_lines still writes a line
// for it, which keeps the later answers in their places.
void run_bodymix(DeskState& state, DeskWindows& windows) {
  // Without its command file bodymix has no model to fit.
  if (empty_file_box(windows, make_bodymix_table(state), {bodymix_command_box})) return;
  // bodymix's command line names the answer file by its fixed name: held until bodymix ends.
  std::vector<HeldName> held;
  const std::string answers = mapped_work_path(bodymix_answer_file);
  if (!hold_tool_file(windows, held, answers)) return;
  if (!tool_file_written(windows, answers, bodymix_answer_lines(state.bodymix))) return;
  launch_tool(state, windows, tool_vector(state, bodymix_program, bodymix_words()));
  remove_file(answers);
}

// ---- Bodyfit ----

ToolDialog make_bodyfit_table(DeskState& state) {
  BodyfitSettings& s = state.bodyfit;
  ToolDialog dialog = tool_dialog_head(bodyfit_dialog, bodyfit_dialog_caption, s.place);
  dialog.fields = {
      name_field(bodyfit_data_box, "Experimental data", s.experimental_data, 256, bodyfit_select_button,
                 bodyfit_file_filter),
      integer_field(bodyfit_units_box, "Angular units", s.units, s.units_text, 256, bodyfit_units_spinner, 1, 4,
                    SpinForm::digit_four_blanks),
      integer_field(bodyfit_nbeg_box, "Nbeg", s.nbeg, s.nbeg_text, 256, bodyfit_nbeg_spinner, 1, 1024, SpinForm::right5),
      integer_field(bodyfit_type_box, "", s.body_type, s.body_type_text, 256, bodyfit_type_spinner, 0, 7,
                    SpinForm::digit_four_blanks),
      integer_field(bodyfit_nend_box, "Nend", s.nend, s.nend_text, 256, bodyfit_nend_spinner, 1, 1024, SpinForm::right5),
  };
  dialog.buttons = {{bodyfit_select_button, "Select", ToolButtonRole::select},
                    {bodyfit_apply_button, "Apply", ToolButtonRole::action},
                    {bodyfit_clear_button, "Clear", ToolButtonRole::clear},
                    {bodyfit_cancel_button, "Cancel", ToolButtonRole::cancel}};
  dialog.labels = {{"Type of body:   1 - ellipsoid"}, {"2 - ellipsoid of rotation"}, {"3 - cylinder"},
                   {"4 - elliptic cylinder"}, {"5 - hollow cylinder"}, {"6 - rectangular prism"},
                   {"7 - hollow sphere"}, {"0 - all types "}};
  dialog.disabled_while_choosing = {bodyfit_apply_button};
  return dialog;
}

// The units and the body type are kept. The 9999 for Nend lies above the spinner's limit of 1024
// and is the same value that run_bodyfit puts in place of 0.
void bodyfit_clear(DeskState& state) {
  state.bodyfit.experimental_data.clear();
  state.bodyfit.nbeg = 1;
  state.bodyfit.nend = 9999;
}

void run_bodyfit(DeskState& state, DeskWindows& windows) {
  BodyfitSettings& s = state.bodyfit;
  // An Nend of 0 is replaced in both the number and the text, because bodyfit_words sends the
  // text. Changing the number alone would still pass the old text to the program.
  if (s.nend == 0) {
    s.nend = 9999;
    s.nend_text = "9999";
  }
  launch_tool(state, windows, tool_vector(state, bodyfit_program, bodyfit_words(s)));
}

}  // namespace

ToolDialog fracfit_table(DeskState& state) { return make_fracfit_table(state); }
ToolDialog bodymix_table(DeskState& state) { return make_bodymix_table(state); }
ToolDialog bodyfit_table(DeskState& state) { return make_bodyfit_table(state); }

// The static object is made at the first call and lives to the end of the program, so the returned
// reference can be kept. Designated initialisers must follow the order in which ToolBehaviour
// declares its members. Fracfit alone of the three sets the after_spin and after_read_back hooks,
// as it has a weight per component to keep up.
const ToolBehaviour& fracfit_behaviour() {
  static const ToolBehaviour behaviour{.table = make_fracfit_table,
                                       .act = run_fracfit,
                                       .clear = fracfit_clear,
                                       .after_spin = fracfit_spun,
                                       .after_read_back = fracfit_read_back};
  return behaviour;
}

const ToolBehaviour& bodymix_behaviour() {
  static const ToolBehaviour behaviour{.table = make_bodymix_table, .act = run_bodymix, .clear = bodymix_clear};
  return behaviour;
}

const ToolBehaviour& bodyfit_behaviour() {
  static const ToolBehaviour behaviour{.table = make_bodyfit_table, .act = run_bodyfit, .clear = bodyfit_clear};
  return behaviour;
}

// Turns point numbers, counted from 1, into s values scaled by the factor of the chosen units.
// With 100 points, first 5 and last 9999, the end is cut to 100 and the result is s[4] and s[99],
// each times the factor. A first point beyond the curve is refused, not cut, and so are units
// outside 1 to 4, which would index past the factors.
std::optional<FracfitRange> fracfit_range(const std::vector<double>& s, int first, int last, int units) {
  const int n = static_cast<int>(s.size());
  if (units < 1 || units > 4 || n < 1) return std::nullopt;
  if (first < 1 || first > n || last < 1) return std::nullopt;
  const int end = std::min(last, n);
  const double factor = desk_unit_factors[static_cast<std::size_t>(units - 1)];
  return FracfitRange{s[static_cast<std::size_t>(first - 1)] * factor, s[static_cast<std::size_t>(end - 1)] * factor};
}

// The answers are told apart by position alone, so no line may be dropped, even a blank one. Two
// lines come first, then the weights, then seven more: with two components that makes 11 lines.
std::vector<std::string> vofr_lines(const FracfitSettings& settings, int columns) {
  std::vector<std::string> lines{"1", padded_text(settings.form_factor_data, 256)};
  if (settings.default_values) {
    // One blank answer for each column after the first, so three columns give two blank lines. The
    // number comes from the curve here, not from the count box.
    for (int c = 1; c < columns; ++c) lines.emplace_back(" ");
  } else {
    for (int k = 1; k <= clamped_count(settings.components); ++k)
      lines.push_back(format_text("(E12.5)", {settings.component_weights[static_cast<std::size_t>(k - 1)]}));
  }
  lines.push_back(padded_text(settings.experimental_data, 256));
  lines.push_back(std::to_string(settings.units));
  lines.push_back(" ," + format_text("(E12.5)", {1.0}));
  lines.emplace_back("Y");
  lines.push_back(padded_text(settings.output_file, 256));
  lines.emplace_back(settings.plot_data ? "Y" : "N");
  lines.emplace_back("N");
  return lines;
}

// Drops the first character of free_item's text so that the word begins with the next one. That
// text must not be empty, since substr(1) throws on an empty string.
std::string exact_real_word(double value) { return free_item(value).substr(1); }

// A switch and its value are separate words, so a file name with blanks stays whole. The units go
// as their text, while fracfit_range worked with the number, so the two must agree. With no output
// name, an empty word still follows /out.
std::vector<std::string> fracfit_words(const FracfitSettings& s, const FracfitRange& range) {
  std::vector<std::string> words{significant_text(s.experimental_data), "/ff", significant_text(s.form_factor_data),
                                 "/un", significant_text(s.units_text), "/smin", exact_real_word(range.smin),
                                 "/smax", exact_real_word(range.smax), "/out", significant_text(s.output_file)};
  if (s.plot_data) words.emplace_back("/pl");
  return words;
}

// Copies the command file up to, but not including, the first line with the input type marker at
// its column, then adds four answers: the 2, the data file, the units and the fraction. Without a
// marker the whole file is copied; if the file cannot be opened, only the four answers remain.
std::vector<std::string> bodymix_answer_lines(const BodymixSettings& settings) {
  std::vector<std::string> lines;
  const std::string name = significant_text(settings.command_file);
  if (!name.empty()) {
    std::ifstream command(name, std::ios::binary);
    for (std::string line; command && std::getline(command, line);) {
      // The file is read in binary mode, so a line ended by CR LF still carries its CR. It has to
      // go before the padding, or it would end up in the middle of the answer.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The column counts from 1. A marker of 3 characters at column 5 needs a line of at least 4
      // + 3 = 7. The length is tested first because compare throws when its start lies past the
      // end of the line.
      if (line.size() >= input_type_column - 1 + input_type_marker.size() &&
          line.compare(input_type_column - 1, input_type_marker.size(), input_type_marker) == 0)
        break;
      // Short lines are filled with blanks to the answer width; longer ones are kept whole, not
      // cut.
      if (line.size() < answer_line_width) line.resize(answer_line_width, ' ');
      lines.push_back(std::move(line));
    }
  }
  lines.emplace_back("2");
  lines.push_back(significant_text(settings.experimental_data));
  lines.push_back(std::to_string(settings.units));
  lines.push_back(list_directed_text({settings.fraction}));
  return lines;
}

// The second word must name the very file that run_bodymix has written, so both get the path from
// the same mapped_work_path call on bodymix_answer_file.
std::vector<std::string> bodymix_words() {
  return {"/cmd=" + mapped_path(quarn_command_file), "/ucmd=" + mapped_work_path(bodymix_answer_file)};
}

// After /b the values have no switches and are known by their order alone: units, Nbeg, Nend, body
// type. This differs from the order of the boxes in the dialog, where the type stands before Nend.
// All settings go in these words, so bodyfit needs no answer file.
std::vector<std::string> bodyfit_words(const BodyfitSettings& s) {
  return {significant_text(s.experimental_data), "/b", significant_text(s.units_text), significant_text(s.nbeg_text),
          significant_text(s.nend_text), significant_text(s.body_type_text)};
}

// A current data row fills in the file, its point range and its units before the dialog opens,
// replacing what was entered last time. Without such a row the earlier settings stay.
void fracfit_menu(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  if (const std::optional<int> row = current_data_row(state, RowKey::file_name)) {
    const SlotRow& slot = state.row(*row);
    state.fracfit.experimental_data = significant_text(slot.file_name);
    state.fracfit.nbeg = slot.nbeg;
    state.fracfit.nend = slot.nend;
    state.fracfit.units = slot.units;
  }
  open_tool_dialog(state, windows, fracfit_behaviour());
}

// Takes only the file name from the current row; the units remain those of the last use.
void bodymix_menu(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  if (const std::optional<int> row = current_data_row(state, RowKey::file_name))
    state.bodymix.experimental_data = significant_text(state.row(*row).file_name);
  open_tool_dialog(state, windows, bodymix_behaviour());
}

// Takes the file and the point range from the current row but not its units, unlike fracfit_menu.
void bodyfit_menu(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  if (const std::optional<int> row = current_data_row(state, RowKey::file_name)) {
    const SlotRow& slot = state.row(*row);
    state.bodyfit.experimental_data = significant_text(slot.file_name);
    state.bodyfit.nbeg = slot.nbeg;
    state.bodyfit.nend = slot.nend;
  }
  open_tool_dialog(state, windows, bodyfit_behaviour());
}

}  // namespace pelmo::curvedesk
