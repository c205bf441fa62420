// The data operations behind the Data processing dialog's buttons, each a function on the
// desk state that writes its result file and returns its messages and the replot it asks for;
// and the dialog front that reads the dialog back, forwards and shows what they return.
#pragma once

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "result_files.hpp"  // for OperationOutcome

namespace pelmo::curvedesk {

inline constexpr std::string_view no_active_data_text = "No active data";
inline constexpr std::string_view incorrect_points_text =
    " ERROR -- incorrect # points in the   file!";
inline constexpr std::string_view different_axes_text =
    " WARNING -- different sample and buffer axes!";
inline constexpr std::string_view not_enough_for_average_text =
    "Not enough active data for averaging";
inline constexpr std::string_view average_line = " Average: manipulation with data";
inline constexpr std::string_view average_caption = "Averaged data";

inline constexpr std::string_view no_data_for_subtracting_text = "No active data for subtracting";
inline constexpr std::string_view wrong_sample_format_text = "Wrong format of sample data file";
inline constexpr std::string_view different_points_text =
    " ERROR -- different # points of sample and buffer!";
inline constexpr std::string_view subtract_axes_text = "WARNING -- different sample and buffer axes!";
inline constexpr std::string_view too_many_negative_text =
    " WARNING -- subtracted file contains too many negative values";
inline constexpr std::string_view zero_concentration_text =
    "Concentration (divide constant) must not be equal to zero";
inline constexpr std::string_view subtract_line = " Subtract: manipulation with data";
inline constexpr std::string_view subtract_caption = "Subtracted data";

// The mean of the active rows 1 to 12, each times its Multiplier, errors in quadrature over N.
OperationOutcome average(DeskState& state);

// (sample − f·buffer) / c of the first two active rows (f the buffer's Multiplier, c the
// sample's Conc), errors in quadrature; afterwards only the two and the result are active.
OperationOutcome subtract(DeskState& state);

inline constexpr std::string_view no_data_for_dividing_text = "No active data for dividing";
inline constexpr std::string_view divide_line = " Divide: manipulation with data";
inline constexpr std::string_view divide_caption = "Divided data";

// The first active row of 1 to 12 divided by the next one times its Multiplier, errors
// propagated; afterwards only the result is active and the ratio is drawn alone.
OperationOutcome divide(DeskState& state);

inline constexpr std::string_view adjust_line = " Adjust: First curve fitted by second";
inline constexpr std::string_view adjust_caption = "First Curve fitted by second";
inline constexpr std::string_view reference_load_text = " Error loading reference curve";
inline constexpr std::string_view second_load_text = " Error loading second curve";
inline constexpr std::string_view adjust_no_data_text = " Adjust -E- No data found";
inline constexpr std::string_view no_second_curve_text = "No active second curve data";
inline constexpr std::string_view adjust_points_text = " Different number of points in files";
inline constexpr std::string_view zero_first_error_text = " Adjust -E- Zero error in the first curve";
inline constexpr std::string_view constant_second_text = " Adjust -E- Second curve is constant";

// The second active curve fitted to the first, I1 ≈ a·I2 + b by weighted least squares, and
// written as a·I2 + b on the first curve's abscissae.
OperationOutcome adjust(DeskState& state);

// The first active row's curve minus its Conc (σ unchanged), or divided by it (σ too).
OperationOutcome subcst(DeskState& state);
OperationOutcome divcst(DeskState& state);

// A button of an operation: the read-back, the operation's line in the command window, the
// operation, its messages, and on success the output row in unit code 1, the replot, its
// warnings and a fresh dialog.
void run_data_operation(DeskState& state, DeskWindows& windows, std::string_view line,
                        OperationOutcome (*operation)(DeskState&));

// The dialog's "Average" button: the read-back, the operation, its messages, and on success
// the replot of the active curves and a fresh dialog.
void average_button(DeskState& state, DeskWindows& windows);
// The dialog's "Subtract" button.
void subtract_button(DeskState& state, DeskWindows& windows);
// The dialog's "Divide" button.
void divide_button(DeskState& state, DeskWindows& windows);
// The dialog's "Adjust" button.
void adjust_button(DeskState& state, DeskWindows& windows);
// The dialog's "Subcst" and "Divcst" buttons.
void subcst_button(DeskState& state, DeskWindows& windows);
void divcst_button(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
