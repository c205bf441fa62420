// The run of formgen: the system block and help path, batch mode from the command line or the
// dialogue, the settings echo, one curve per component, the grid file, the placement on the
// master grid and the form-factor file.
#include "formgen.hpp"

#include <cstdlib>
#include <filesystem>

#include "sasdata/form_factor_file.hpp"  // for write_form_factor_file
#include "sys/clock.hpp"                 // for f_date
#include "sys/command_line.hpp"          // for s_iargc0, getargstr
#include "sys/dialogue.hpp"              // for askinum, asknam
#include "sys/failure.hpp"               // for Failure
#include "sys/file_identity.hpp"         // for input_replaced_by
#include "sys/fixed_text.hpp"            // for significant_text
#include "sys/format.hpp"                // for write_list_directed
#include "sys/line_input.hpp"            // for note_refused_answer
#include "sys/sysinf.hpp"                // for sysinf, fill_sysinf_dos
#include "sys/units.hpp"                 // for write_line

namespace pelmo::formgen {

namespace {

constexpr int screen = console_output_unit;
constexpr std::size_t name_field = 256;

constexpr const char* introduction[] = {
    "See Usage in the batch mode: formgen /help", "", " FOrmgen calculates formfactor file",
    " from pdb models or from scattering curves", " that can be further used in FRACFIT."};
constexpr const char* enter_name_hint = "Enter *.pdb or *.dat file name  (with extension)";
constexpr const char* no_such_file = "File does not exist, please reenter ";
constexpr const char* too_many_components = " Error -- More than 50 components ";
constexpr const char* no_components = " Error -- No components: no form-factor file is made ";
constexpr const char* cannot_write = " Error -- Cannot write the form-factor file ";
constexpr const char* output_is_input =
    " Error -- The form-factor file would replace an input of the run: ";

std::string trimmed(std::string_view text) { return significant_text(text); }

void say_list(const std::string& text) { write_list_directed(screen, {text}); }

// The block as the program has always filled it; with no shell run, its words choose nothing.
void fill_system_block() {
  fill_sysinf_dos();
  SystemBlock& block = sysinf();
  const char* pelmo = std::getenv("PELMO");
  const std::string suite = pelmo ? trimmed(pelmo) : std::string();
  std::string help = suite.empty() ? std::string("c:\\Pelmo\\formgen.txt")
                                   : suite + "\\Doc\\formgen\\formgen.txt";
  help.resize(sysinf_text_length, ' ');
  block.helpFile = help;
}

// The command-line arguments one by one, each whole and as given (a quote is part of a name).
std::vector<std::string> command_arguments() {
  std::vector<std::string> arguments;
  const int count = s_iargc0();
  for (int i = 1; i <= count; ++i) arguments.push_back(trimmed(getargstr(i, longest_joined_line)));
  return arguments;
}

void echo_settings(const RunSettings& settings) {
  const CurveSettings& curves = settings.curves;
  write_list_directed(screen, {"Nff=", static_cast<int>(settings.components.size())});
  if (settings.interactive) return;
  for (const std::string& name : settings.components)
    write_list_directed(screen, {"FFName=", trimmed(name)});
  write_list_directed(screen, {"Smax=", curves.smax});
  write_list_directed(screen, {"Smin=", curves.smin});
  write_list_directed(screen, {"Lmmax=", curves.lmmax});
  write_list_directed(screen, {"NS=", curves.ns});
  write_list_directed(screen, {"iUnits=", curves.curve_unit_code});
  write_list_directed(screen, {"fNameOut=", trimmed(settings.output)});
  write_list_directed(screen, {"fNameSgrid=", trimmed(settings.grid_file)});
}

// A run without components has nothing to write: it fails, and no file is made.
[[noreturn]] void refuse_no_components() {
  say_list(no_components);
  throw Failure("");
}

// The dialogue's count and output name.
void ask_count_and_output(RunSettings& settings) {
  int count = 0;
  askinum("Enter number of components", count);
  if (count > max_components) {
    say_list(too_many_components);
    throw Failure("");
  }
  if (count <= 0) refuse_no_components();
  settings.components.assign(std::max(count, 0), std::string());
  std::string name = settings.output;
  name.resize(std::max(name_field, name.size()), ' ');
  asknam("Enter output formfactor filename", "dat", name);
  if (!trimmed(name).empty()) settings.output = trimmed(name);
}

// Asks a component's file until it exists; the previous answer is the default.
std::string ask_component_file(int number, const std::string& previous) {
  say_list(enter_name_hint);
  std::string chosen = previous;
  while (true) {
    std::string name = previous;
    name.resize(std::max(name_field, previous.size()), ' ');
    asknam("Enter file name for component", "", name);
    chosen = trimmed(name).empty() ? previous : trimmed(name);
    std::error_code error;
    if (!chosen.empty() && std::filesystem::is_regular_file(chosen, error)) break;
    say_list(no_such_file);
    note_refused_answer(std::string(" ") + no_such_file);
  }
  write_list_directed(screen, {"Component N=", number, " was taken from ", chosen});
  return chosen;
}

void make_components(RunSettings& settings, std::vector<Component>& components,
                     MasterGrid& grid) {
  settings.curves.curve_factor = 1.0;
  const int count = static_cast<int>(settings.components.size());
  std::string previous;
  for (int k = 0; k < count; ++k) {
    if (settings.interactive) {
      previous = ask_component_file(k + 1, previous);
      settings.components[k] = previous;
    }
    Component& component = components[k];
    component.name = settings.components[k];
    make_component_curve(k + 1, count, component, settings.curves, grid);
  }
}

// The form-factor file is written last, over whatever stands under its name: a name that leads
// to a component or to the grid file (under any spelling or link) would destroy that input.
void refuse_output_over_an_input(const RunSettings& settings) {
  std::vector<std::string> inputs = settings.components;
  inputs.push_back(settings.grid_file);
  const std::string input = input_replaced_by(settings.output, inputs);
  if (input.empty()) return;
  say_list(output_is_input + input);
  throw Failure("");
}

void write_result(const RunSettings& settings, const std::vector<Component>& components,
                  const MasterGrid& grid) {
  std::vector<std::vector<double>> columns;
  for (const Component& component : components) columns.push_back(component.on_grid);
  const int status = write_form_factor_file(settings.output, settings.components, grid.s,
                                            columns, settings.curves.smin, settings.curves.smax);
  if (status != 0) {
    say_list(cannot_write + settings.output);
    throw Failure("");
  }
}

}  // namespace

void run_formgen() {
  fill_system_block();
  RunSettings settings;
  std::string date_text(24, ' ');
  f_date(date_text);
  const std::vector<std::string> arguments = command_arguments();
  settings.interactive = arguments.empty();
  settings.curves.interactive = settings.interactive;
  if (settings.interactive) {
    for (const char* line : introduction) say_list(line);
    ask_count_and_output(settings);
  } else {
    if (arguments.size() == 1 && (arguments[0].rfind("/h", 0) == 0 ||
                                  arguments[0].rfind("/H", 0) == 0)) {
      write_usage();
      return;
    }
    settings.components = component_arguments(arguments);
    if (!apply_command_line(arguments, date_text, settings)) return;
    if (settings.components.empty()) refuse_no_components();
  }
  echo_settings(settings);
  if (!settings.interactive) refuse_output_over_an_input(settings);
  std::vector<Component> components(settings.components.size());
  MasterGrid grid;
  make_components(settings, components, grid);
  if (!trimmed(settings.grid_file).empty()) read_grid_file(settings.grid_file, settings.curves, grid);
  place_on_master_grid(components, grid);
  refuse_output_over_an_input(settings);
  write_result(settings, components, grid);
}

}  // namespace pelmo::formgen
