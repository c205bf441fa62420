// The component steps of formgen (model, curve file, pdis file), the grid-file step and the
// placement on the master grid. read_pdis is formgen's own reader of the pdis result file: it
// takes the first run's curve table, unlike the modelling programs' reader of the last run.
#include "component_curves.hpp"

#include <algorithm>
#include <string>

#include "sasdata/curve_files.hpp"        // for loadatf
#include "sasdata/curve_rebinning.hpp"    // for rebin, RebinRule
#include "sasdata/model_scattering.hpp"   // for modelscat
#include "sys/dialogue.hpp"               // for askinum, askdnum
#include "sys/failure.hpp"                // for Failure
#include "sys/fixed_text.hpp"             // for significant_part
#include "sys/format.hpp"                 // for read_list_directed, write_list_directed
#include "sys/units.hpp"                  // for open_unit, read_line, close_unit

namespace pelmo::formgen {

namespace {

constexpr int screen = console_output_unit;
constexpr int standard_input_unit = 5;
// The record length of the pdis lines as formgen reads them.
constexpr std::size_t pdis_line_length = 80;
constexpr std::string_view rg_marker = "Rg :";
constexpr std::size_t rg_field_length = 11;
constexpr std::string_view table_heading = "S          J EXP       ERROR       J REG";
// I REG before a row is read: a row that does not give it keeps this mark.
constexpr double no_ireg = -100000.0;

constexpr const char* pdis_error = "Error reading PDIS file, iErr= ";
constexpr const char* no_curve_data = " Error -- No data read from the curve file ";
constexpr const char* grid_too_long =
    " Error -- The master grid with its extension needs more than 2048 bins";

// One line of the file cut to the record length; false at the end or on a read error.
bool next_pdis_line(int unit, std::string& line) {
  if (read_line(unit, line) != io_success) return false;
  if (line.size() > pdis_line_length) line.resize(pdis_line_length);
  return true;
}

// Steps 2 to 4 of the reading, on an open unit; the status of the whole read.
int read_pdis_table(int unit, std::vector<double>& s, std::vector<double>& intensity,
                    double& rg) {
  std::string line;
  std::size_t at = std::string::npos;
  while (at == std::string::npos) {
    if (!next_pdis_line(unit, line)) return pdis_read_failed;
    at = line.find(rg_marker);
  }
  const std::string field = line.substr(at + rg_marker.size(), rg_field_length);
  if (read_list_directed(field, {&rg}) != io_success) return pdis_read_failed;
  do {
    if (!next_pdis_line(unit, line)) return pdis_read_failed;
  } while (line.find(table_heading) == std::string::npos);
  if (!next_pdis_line(unit, line)) return pdis_read_failed;
  while (true) {
    if (!next_pdis_line(unit, line)) return pdis_read_failed;
    if (line.size() < 4 || line.compare(2, 2, "0.") != 0) return pdis_table_read;
    double row_s = 0, jexp = 0, error = 0, jreg = 0, ireg = no_ireg;
    read_list_directed(line, {&row_s, &jexp, &error, &jreg, &ireg});
    double second = 0;
    if (read_list_directed(line, {&row_s, &second}) != io_success) return pdis_read_failed;
    s.push_back(row_s);
    intensity.push_back(ireg > no_ireg ? ireg : second);
  }
}

// Lowers smax to the curve's last s (in 1/Å) unless /SMAX was given, scales the curve and
// makes it the master grid unless a model set that.
void take_curve(Component& component, std::vector<double>& s, std::vector<double>& intensity,
                double factor, CurveSettings& settings, MasterGrid& grid) {
  if (!settings.smax_given && !s.empty() && factor * s.back() < settings.smax)
    settings.smax = factor * s.back();
  for (double& value : s) value *= factor;
  component.s = std::move(s);
  component.intensity = std::move(intensity);
  if (!grid.set_by_model) grid.s = component.s;
}

// The first two columns of a curve file, at most 5000 points. A file that cannot be read, or
// holds no data, stops the run naming it (the loader says why first): a form-factor file
// without its component would be no result.
void load_curve_columns(const std::string& name, std::vector<double>& s,
                        std::vector<double>& intensity) {
  std::vector<double> sigma(max_curve_points);
  s.assign(max_curve_points, 0.0);
  intensity.assign(max_curve_points, 0.0);
  std::string title;
  int count = 0, columns = 0, status = 0;
  loadatf("READ SAS", curve_unit, name, title, s, intensity, sigma, max_curve_points, count,
          columns, 0, status);
  count = std::clamp(count, 0, max_curve_points);
  if (status < 0 || count == 0) {
    write_list_directed(screen, {no_curve_data + std::string(significant_part(name))});
    throw Failure("");
  }
  // A form factor of fewer points gives the fit of the fractions (two or more) no more
  // points than unknowns (a data block cut short by an unreadable line).
  constexpr int fewest_curve_points = 3;
  if (count < fewest_curve_points) {
    write_list_directed(screen, {" Error -- " + std::string(significant_part(name)) + ": " +
                                 std::to_string(count) + (count == 1 ? " point" : " points") +
                                 " read; a form factor needs at least 3"});
    throw Failure("");
  }
  s.resize(count);
  intensity.resize(count);
}

void make_model_curve(int number, int count, Component& component, CurveSettings& settings,
                      MasterGrid& grid) {
  if (settings.interactive) {
    askinum("Enter number of points NS", settings.ns);
    askinum("Enter maximum number of harmonics (LmMax)", settings.lmmax);
    askdnum("Enter maximum S-vector", settings.smax);
  }
  write_list_directed(screen, {"Calculating component ", number, " from ", count});
  double rg = 0, diameter = 0;
  modelscat(component.name, settings.smax, rg, diameter, component.s, component.intensity,
            settings.ns, settings.lmmax);
  component.s.resize(settings.ns);
  component.intensity.resize(settings.ns);
  grid.s = component.s;
  grid.set_by_model = true;
}

void make_file_curve(Component& component, CurveSettings& settings, MasterGrid& grid) {
  std::vector<double> s, intensity;
  load_curve_columns(component.name, s, intensity);
  if (settings.interactive) askinum("Enter angular units", settings.curve_unit_code);
  settings.curve_factor = unit_factor(settings.curve_unit_code, settings.curve_factor);
  take_curve(component, s, intensity, settings.curve_factor, settings, grid);
}

void make_pdis_curve(Component& component, CurveSettings& settings, MasterGrid& grid) {
  std::vector<double> s, intensity;
  int n = 0, status = 0;
  double rg = 0;
  read_pdis(curve_unit, component.name, s, intensity, n, rg, status);
  if (status != pdis_table_read) {
    write_list_directed(screen, {pdis_error, status});
    throw Failure("");
  }
  if (settings.interactive) askinum("Enter angular units", settings.pdis_unit_code);
  settings.pdis_factor = unit_factor(settings.pdis_unit_code, settings.pdis_factor);
  take_curve(component, s, intensity, settings.pdis_factor, settings, grid);
}

bool ends_with_one_of(std::string_view name, std::initializer_list<std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) {
    return name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending;
  });
}

}  // namespace

ComponentType component_type(std::string_view name) {
  const std::string_view kept = significant_part(name);
  if (ends_with_one_of(kept, {"pdb", "PDB", "ent", "ENT"})) return ComponentType::model;
  if (ends_with_one_of(kept, {"dat", "DAT", "int", "INT", "txt", "TXT"}))
    return ComponentType::curve;
  if (ends_with_one_of(kept, {"out", "OUT"})) return ComponentType::distance_distribution;
  return ComponentType::none;
}

double unit_factor(int code, double previous) {
  // The library's angular_unit_factor turns other codes into 1 and holds 0.2π in single
  // precision; formgen keeps the factor of an unknown code and 0.2π in double.
  switch (code) {
    case 1: return 1.0;
    case 2: return static_cast<double>(0.1f);
    case 3: return 6.283185307179586;
    case 4: return 0.6283185307179586;
    default: return previous;
  }
}

void read_pdis(int unit, const std::string& name, std::vector<double>& s,
               std::vector<double>& intensity, int& n, double& rg, int& status) {
  status = pdis_read_failed;
  n = 0;
  s.clear();
  intensity.clear();
  const bool own_file = unit != standard_input_unit;
  if (own_file) {
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(unit, name, spec) != io_success) return;
  }
  status = read_pdis_table(unit, s, intensity, rg);
  n = static_cast<int>(s.size());
  if (own_file) close_unit(unit);
}

void make_component_curve(int number, int count, Component& component, CurveSettings& settings,
                          MasterGrid& grid) {
  switch (component_type(component.name)) {
    case ComponentType::model: return make_model_curve(number, count, component, settings, grid);
    case ComponentType::curve: return make_file_curve(component, settings, grid);
    case ComponentType::distance_distribution: return make_pdis_curve(component, settings, grid);
    case ComponentType::none: return;
  }
}

void read_grid_file(const std::string& name, const CurveSettings& settings, MasterGrid& grid) {
  std::vector<double> s, intensity;
  load_curve_columns(name, s, intensity);
  const double factor = unit_factor(settings.curve_unit_code, settings.curve_factor);
  for (double& value : s) value *= factor;
  grid.s = std::move(s);
}

void place_on_master_grid(std::vector<Component>& components, const MasterGrid& grid) {
  const std::vector<double>& u = grid.s;
  const int m = static_cast<int>(u.size());
  for (Component& component : components) {
    const int n = static_cast<int>(component.s.size());
    if (n == m && m > 0 && component.s.front() == u.front() && component.s.back() == u.back()) {
      component.on_grid = component.intensity;
      continue;
    }
    const std::vector<double> zero(n, 0.0);
    std::vector<double> errors(m);
    component.on_grid.assign(m, 0.0);
    if (!rebin(n, component.s, component.intensity, zero, m, u, component.on_grid, errors,
               RebinRule::master_grid)) {
      write_list_directed(screen, {grid_too_long});
      throw Failure("");
    }
  }
}

}  // namespace pelmo::formgen
