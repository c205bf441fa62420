// pdis_file: what fastshape takes from the last run of a distance-distribution (.out) file:
// title, input curve name, maximum diameter, radius of gyration, the reciprocal-space table
// (s, J exp, error, J reg, I reg) and the real-space table (r, p(r), error), in ångström.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "util_value_types.hpp"  // for angular_unit

namespace pelmo::fastshape {

class log;

struct pdis_file {
  std::string title = std::string(78, ' ');
  std::string input_file = std::string(78, ' ');
  double dmax = 0;  // ångström after conversion
  double rg = 0;    // ångström after conversion
  std::vector<std::array<double, 5>> curve;  // s (1/Å), J exp, error, J reg, I reg
  std::vector<std::array<double, 3>> pr;     // r (Å), p(r), error
  angular_unit unit = unit_undefined;        // the unit the numbers were read in
};

// Reads the last run of the file; unit "undefined" asks for the automatic choice (nanometre
// when dmax < 30 and the largest s > 1). Stops when the file cannot be opened, the header
// cannot be read, or either table of the run is empty.
void pdis_read(pdis_file& file, std::string_view name, const angular_unit& unit);
// Converts distances to ångström and s to 1/Å with the unit's factor (1 or 0.1).
void pdis_convert_units(pdis_file& file, double factor);
// The smallest s of the curve table (the largest double when it is empty).
double pdis_min_s(const pdis_file& file);
// The largest s of the curve table (the most negative double when it is empty).
double pdis_max_s(const pdis_file& file);
// Writes the "PDIS file:" block to the log.
void pdis_log(const pdis_file& file, const log& to);
// Releases both tables.
void pdis_destroy(pdis_file& file);

}  // namespace pelmo::fastshape
