// The file dialog of the window build for the first data file (INPUT1).
#pragma once

#include "parameter_table.hpp"  // for ParameterTable

namespace pelmo::pdis {

// On the window back end (gratyp "QW") offers the file-open dialog for INPUT1 until a name is
// chosen; the name becomes the row's configuration value and default, status "R", so the table
// does not ask it. Nothing with the gnuplot back end, or when INPUT1 comes from pdis.cfg.
void choose_first_data_file(ParameterTable& table);

}  // namespace pelmo::pdis
