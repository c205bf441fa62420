// The state of a curve desk run: the thirteen rows of the slot table (twelve inputs and the
// result row), the Data processing and Range dialogs' state, and the settings of the eight
// tool dialogs, all with their start values; and the current data row the tools work on by
// default. One object for the run, made before the menus and handed to them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmo::curvedesk {

// Rows of the slot table; the last is the result row.
inline constexpr int slot_rows = 13;
inline constexpr int result_row = 13;

// A dialog's place record: left, top, width, height in screen pixels (all 0 at start).
struct DialogPlaceRecord {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A dialog's settings back to their start values, the dialog's place kept (a Clear).
template <class Settings>
void reset_keeping_place(Settings& settings) {
  const DialogPlaceRecord place = settings.place;
  settings = Settings{};
  settings.place = place;
}

// One row of the slot table. Texts are kept without their blank padding: a blank field is
// an empty text.
struct SlotRow {
  std::string file_name;  // 40 characters in the dialog
  std::string path;       // the file's full path as chosen for the row
  // Text copies of the edit fields.
  std::string units_text, nbeg_text, nend_text, conc_text, multiplier_text;
  int nbeg = 1;
  int nend = 9999;
  int npts = 9999;
  int units = 1;  // angular unit code 1 to 4
  double conc = 1.0;
  double multiplier = 1.0;
  bool active = false;
};

// Range parameters dialog (105): the numbered series loading.
struct RangeSettings {
  std::string first_file = "i01";
  std::string last_file;
  int first_row = 1;
  int units = 1;
  int nbeg = 1;
  int nend = 9999;
  int increment = 1;
  std::string increment_text;
  DialogPlaceRecord place;  // where dialog 105 stood when a handler last closed it
};

// Distance distribution dialog (106).
struct PdisSettings {
  std::string input1;
  std::string input2 = "none";
  std::string output = "pdis.out";
  int job = 0;
  double rmin = 0.0;
  double rmax = 0.0;
  bool zero_at_rmin = true;
  bool zero_at_rmax = true;
  bool display_search = false;
  bool compute_errors = false;
  int nbeg = 1;
  int nend = 9999;
  int units = 1;
  std::string job_text, rmin_text, rmax_text, nbeg_text, nend_text, units_text;
  DialogPlaceRecord place;
};

// Two-dimensional detector processing dialog (107).
struct Mar2dSettings {
  std::string log_file = "mar.log";
  std::string cmd_file;
  std::string detector_response = "none";
  std::string mask_file = "fit2d.msk";
  std::string shielded_mask_file = "zero.msk";
  int calibration_channel = 3;
  int spinner_step = 1;  // the further integer of the dialog's spinner handling
  double beam_centre_x = 1000.0;
  double beam_centre_y = 1000.0;
  double scale_factor = 10000000.0;
  double offset_value = 1000.0;
  int average_frames = 1;
  int absolute_values = 0;
  int packing_factor = 1;
  int experimental_errors = 0;
  std::string range_from, range_to;
  int first_channel = 1;
  int last_channel = 3450;
  std::string angular_axis_file;
  bool ascii_conversion = true;
  bool overwrite_kalep = false;
  bool only_new_files = false;
  std::string output_subdirectory;
  std::string raw_data_directory;
  // Where the log's file dialog starts after an Apply: the directory a numbered range last
  // ended in (blank before any).
  std::string log_base_directory;
  std::string calibration_channel_text, beam_centre_x_text, beam_centre_y_text, scale_factor_text,
      offset_value_text, average_frames_text, absolute_values_text, packing_factor_text,
      experimental_errors_text, first_channel_text, last_channel_text;
  DialogPlaceRecord place;
};

// Frame averaging dialog (108).
struct FrameAverageSettings {
  std::string angular_axis;
  int first_channel = 1;
  int last_channel = 1024;
  std::string first_file, last_file;
  std::string first_channel_text, last_channel_text;
  DialogPlaceRecord place;
};

// Detector response dialog (109).
struct DetectorSettings {
  std::array<std::string, 3> input_files;
  std::array<int, 3> nstart{1, 1, 1};
  std::array<int, 3> nend{15, 15, 15};
  int nfirst = 1;
  int nlast = 1024;
  std::string output_file = "m01000.det";
  std::array<std::string, 3> nstart_text, nend_text;
  std::string nfirst_text, nlast_text;
  DialogPlaceRecord place;
};

// Volume fractions dialog (110).
inline constexpr int fracfit_components = 10;
struct FracfitSettings {
  std::string form_factor_data;
  std::string experimental_data;
  std::string output_file = "fracfit.fit";
  int units = 1;
  int nbeg = 1;
  int nend = 9999;
  int components = 1;
  double molecular_weight = 100.0;  // kDa
  std::array<double, fracfit_components> component_weights{100.0, 100.0, 100.0, 100.0, 100.0,
                                                           100.0, 100.0, 100.0, 100.0, 100.0};
  double factor = 1.0;  // the further real factor
  bool plot_data = true;
  bool default_values = true;
  std::string units_text, nbeg_text, nend_text, components_text, molecular_weight_text,
      factor_text;
  std::array<std::string, fracfit_components> component_weight_texts;
  DialogPlaceRecord place;
};

// Bodymix dialog (112).
struct BodymixSettings {
  std::string command_file;
  std::string experimental_data;
  int units = 1;
  double fraction = 1.0;
  std::string units_text, fraction_text;
  DialogPlaceRecord place;
};

// Bodyfit dialog (113).
struct BodyfitSettings {
  std::string experimental_data;
  int units = 1;
  int nbeg = 1;
  int nend = 9999;
  int body_type = 0;  // 0: all types
  std::string units_text, nbeg_text, nend_text, body_type_text;
  DialogPlaceRecord place;
};

// Starts a program and waits; its exit status is not looked at. The runner takes the argument
// vector and standard input's file and returns the reason when the program could not start
// (naming the program), empty when it ran.
using ProgramRunner =
    std::function<std::string(const std::vector<std::string>& argv, const std::string& input)>;
// As ProgramRunner, with what the program wrote to its standard output given back in output.
using AnsweringRunner = std::function<std::string(const std::vector<std::string>& argv,
                                                  const std::string& input, std::string& output)>;

struct DeskState {
  std::array<SlotRow, slot_rows> rows{};  // rows 1 to 13 at indices 0 to 12
  // Data processing dialog (101).
  bool sync = false;
  bool full_range = false;
  std::string range_from_text, range_to_text;
  int range_from = 1;
  int range_to = 9999;
  // The plot range logic's capture flags (true, stored as -1 by the original) and values.
  bool sync_beg_armed = true;
  bool sync_end_armed = true;
  int sync_beg_value = 1;
  int sync_end_value = 1;
  int plot_mode = 0;
  std::string plot_title1, plot_title2;
  DialogPlaceRecord data_dialog_place;
  // Shared by the file dialog and the two-dimensional detector dialog.
  std::string last_directory;
  int last_directory_flag = 0;
  RangeSettings range;
  PdisSettings pdis;
  Mar2dSettings mar2d;
  FrameAverageSettings frame_average;
  DetectorSettings detector;
  FracfitSettings fracfit;
  BodymixSettings bodymix;
  BodyfitSettings bodyfit;
  // The last key the wait loop read.
  int last_key = 0;
  // Where the desk's own executable lies (the programs it starts lie beside it), and how it
  // starts them.
  std::string desk_directory;
  ProgramRunner runner;
  // How it starts a program whose answer it shows (none: started by runner, nothing shown).
  AnsweringRunner answering_runner;

  SlotRow& row(int number) { return rows[static_cast<std::size_t>(number - 1)]; }
  const SlotRow& row(int number) const { return rows[static_cast<std::size_t>(number - 1)]; }
};

// Which text of a row names its file for a command: the file name for the dialog commands
// (Pdis, Fracfit, Bodymix, Bodyfit), the path for the program commands (Peak, Guinfit).
enum class RowKey { file_name, path };

// The current data row (1 to 13): row 13 when its key text is not blank and it is active,
// else the first of rows 1 to 12 that is; nothing when none is.
std::optional<int> current_data_row(const DeskState& state, RowKey key);

}  // namespace pelmo::curvedesk
