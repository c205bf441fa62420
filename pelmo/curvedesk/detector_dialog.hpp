// The Detector response dialog (109): three KALEP sets with their frame ranges, the channel
// range and the response file's name; Sum and Display, five Fit buttons and Save work inside
// the desk (no program is started), and every spinner step refits with the last model.
#pragma once

#include <string_view>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "detector_response.hpp"  // for DetectorModel
#include "tool_dialog.hpp"   // for ToolBehaviour

namespace pelmo::curvedesk {

inline constexpr int detector_dialog = 109;
inline constexpr std::string_view detector_dialog_caption = "Detector response";
// Boxes 14065 to 14076: files 1 to 3, Nstart 1 to 3, Nend 1 to 3, NFirst, NLast, output.
inline constexpr int detector_file_box = 14065, detector_nstart_box = 14068, detector_nend_box = 14071,
                     detector_nfirst_box = 14074, detector_nlast_box = 14075, detector_output_box = 14076;
// Spinners 14077 to 14084 in the boxes' order; Select 14085 to 14087.
inline constexpr int detector_nstart_spinner = 14077, detector_nend_spinner = 14080,
                     detector_nfirst_spinner = 14083, detector_nlast_spinner = 14084,
                     detector_select_button = 14085;
inline constexpr int detector_sum_button = 14088, detector_lorentzian_button = 14089,
                     detector_parabola_button = 14090, detector_exponent_button = 14091,
                     detector_line_button = 14092, detector_constant_button = 14096,
                     detector_clear_button = 14093, detector_cancel_button = 14094,
                     detector_save_button = 14095;
inline constexpr std::string_view detector_file_filter =
    "ALL files (*.*),*.*;Dat files (*.dat),*.dat;Txt files (*.txt),*.txt";
inline constexpr std::string_view detector_fit_title = " Sum of detector response signal";

ToolDialog detector_table(DeskState& state);
const ToolBehaviour& detector_behaviour();

// The model of a Fit button (none for another control).
DetectorModel model_of_button(int button);
// Sums with the settings as they stand and draws the sum.
void sumdetector(DeskState& state, DeskWindows& windows);
// Sums, fits the model and draws sum, fit and ratio curves.
void fitdetector(DeskState& state, DeskWindows& windows, DetectorModel model);
// The refit of a spinner step: the last model again (nothing before any fit).
void fitdetector2(DeskState& state, DeskWindows& windows);

// The Detector menu.
void detector_menu(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
