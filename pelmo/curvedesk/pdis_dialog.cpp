// The distance-distribution dialog and pdis.cfg. pdis takes each line's value from between its
// brackets, so a line's field may grow past its 40 columns to keep the closing bracket.
#include "pdis_dialog.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "slot_files.hpp"         // for load_row_curve, desk_caption, remove_file
#include "sys/fixed_text.hpp"     // for significant_text, trimmed_text
#include "sys/format.hpp"         // for format_text

namespace pelmo::curvedesk {

namespace {

// Ties each control of the dialog to a member of state.pdis and serves both pdis_table and the
// behaviour's table hook. A number field carries two members, the value and its text.
// pdis_configuration_lines writes job, units, Rmin and Rmax from the texts but works out the
// skipped points from the values, so both forms have to agree.
ToolDialog make_table(DeskState& state) {
  PdisSettings& s = state.pdis;
  ToolDialog dialog = tool_dialog_head(pdis_dialog, pdis_dialog_caption, s.place);
  dialog.text_width = pdis_text_width;
  constexpr std::size_t w = pdis_text_width;
  constexpr SpinForm form = SpinForm::right4_blank;
  // The Job range 0 to 6 and the iUnits range 1 to 4 match the choices listed in the JOBTYP and
  // ISCALE lines of pdis.cfg; change them together.
  dialog.fields = {
      name_field(pdis_input1_box, "Input1", s.input1, w, pdis_input1_select, pdis_file_filter),
      name_field(pdis_input2_box, "Input2", s.input2, w, pdis_input2_select, pdis_file_filter),
      name_field(pdis_output_box, "Output", s.output, w),
      integer_field(pdis_job_box, "Job", s.job, s.job_text, w, pdis_job_spinner, 0, 6, form),
      real_field(pdis_rmin_box, "Rmin", s.rmin, s.rmin_text, w),
      real_field(pdis_rmax_box, "Rmax", s.rmax, s.rmax_text, w, pdis_rmax_spinner, 0, 9999,
                 SpinForm::fixed4, 2),
      integer_field(pdis_nbeg_box, "nBeg", s.nbeg, s.nbeg_text, w, pdis_nbeg_spinner, 0, 9999, form),
      integer_field(pdis_nend_box, "nEnd", s.nend, s.nend_text, w, pdis_nend_spinner, 0, 9999, form),
      integer_field(pdis_units_box, "iUnits", s.units, s.units_text, w, pdis_units_spinner, 1, 4, form),
      flag_field(pdis_zero_rmin_box, "P(Rmin)=0", s.zero_at_rmin),
      flag_field(pdis_zero_rmax_box, "P(Rmax)=0", s.zero_at_rmax),
      flag_field(pdis_search_box, "Display Search", s.display_search),
      flag_field(pdis_errors_box, "Compute Errors", s.compute_errors),
  };
  // The ids of the two Select buttons are also given to the Input1 and Input2 fields above, so a
  // button and its field must keep the same id.
  dialog.buttons = {{pdis_input1_select, "Select", ToolButtonRole::select},
                    {pdis_input2_select, "Select", ToolButtonRole::select},
                    {pdis_reset_button, "Reset", ToolButtonRole::clear},
                    {pdis_run_button, "Run", ToolButtonRole::action},
                    {pdis_cancel_button, "Cancel", ToolButtonRole::cancel}};
  return dialog;
}

void restore_defaults(DeskState& state) {
  reset_keeping_place(state.pdis);
}

// The unit code of the first data slot, at every opening.
void units_from_first_slot(DeskState& state, DeskWindows&, const ToolDialog&) {
  // Row 1 counts here whichever row pdisdialog took Input1 from.
  state.pdis.units = state.row(1).units;
}

// The path follows the current directory at the moment of the call. The slash is added only where
// it is missing: "/data" becomes "/data/", while "/" stays as it is.
std::string removal_path() {
  std::string directory = std::filesystem::current_path().string();
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory + std::string(pdis_configuration_file);
}

// Runs in a fixed order: check Rmax, hold pdis.cfg, write it, launch pdis, remove the file. A
// failure in one of the first three steps returns before the launch.
void run_pdis(DeskState& state, DeskWindows& windows) {
  // The test stands before the hold, so a refused run leaves pdis.cfg untouched. Only a value
  // equal to 0 is refused.
  if (state.pdis.rmax == 0.0) {
    windows.ok_cancel_box(proper_rmax_text, desk_caption);
    return;
  }
  // pdis reads its settings from pdis.cfg of its working directory: held until pdis ends.
  std::vector<HeldName> held;
  // The vector must stay in scope over the write, the launch and the removal; it is destroyed when
  // run_pdis returns, on the early returns too.
  if (!hold_tool_file(windows, held, std::string(pdis_configuration_file))) return;
  if (!preparecfgfile(state.pdis)) {
    tool_file_failure(windows, std::string(pdis_configuration_file));
    return;
  }
  launch_tool(state, windows, tool_vector(state, pdis_program, {}));
  // The removal has to follow the launch, since pdis takes its settings from this file.
  remove_file(removal_path());
}

// The value of a setting as it stands in a line: its text without trailing blanks.
std::string shown(std::string_view text) { return significant_text(text); }
// The blank after "No" makes both answers three characters long, so the closing bracket keeps its
// column.
std::string yes_no(bool on) { return on ? "Yes" : "No "; }
std::string left_integer(int value) { return std::to_string(value); }

// One line of pdis.cfg before it is laid out. The three views point at string literals, which live
// as long as the program; head owns its text because it may be joined from settings. Keywords are
// padded to seven characters and types to two, so the value field starts at column 10.
struct CfgLine {
  std::string_view keyword;
  std::string_view type;
  std::string head;  // up to the closing bracket
  std::string_view comment;
};

}  // namespace

ToolDialog pdis_table(DeskState& state) { return make_table(state); }

const ToolBehaviour& pdis_behaviour() {
  // Built at the first call and shared by later ones. The hooks receive the desk state as an
  // argument, so the object itself holds none.
  static const ToolBehaviour behaviour{.table = make_table,
                                       .act = run_pdis,
                                       .clear = restore_defaults,
                                       .before_fill = units_from_first_slot};
  return behaviour;
}

// Fits bracket and comment into the field. Shorter text is moved right: the PRINTER text has 30
// characters and gets ten blanks in front. Longer text is cut at the field width, which costs only
// comment text while the first closing bracket lies inside it. A bracket beyond the width moves
// the cut to just behind itself, and the comment is dropped.
std::string cfg_value_field(std::string_view text) {
  const std::size_t bracket = text.find(']');
  if (text.size() <= cfg_field_width) return std::string(cfg_field_width - text.size(), ' ') + std::string(text);
  if (bracket != std::string_view::npos && bracket >= cfg_field_width) return std::string(text.substr(0, bracket + 1));
  return std::string(text.substr(0, cfg_field_width));
}

std::vector<std::string> pdis_configuration_lines(PdisSettings& s, int points) {
  const bool loaded = !trimmed_text(s.input1).empty();
  const int n = loaded ? points : 0;
  // The limit is stored in the settings themselves, so it outlasts this file: with 100 points, an
  // nEnd of 9999 becomes 100. Without an Input1 name nend stays as it was.
  if (loaded && s.nend >= n) s.nend = n;
  // pdis.cfg wants counts of points to skip, not positions. With 100 points, nBeg 5 and nEnd 90
  // give 4 and 10. An nBeg of 0 or 1 skips nothing, and an nEnd of 0 means up to the last point.
  const int skip_first = s.nbeg == 0 ? 0 : s.nbeg - 1;
  const int skip_last = (s.nend > n || s.nend == 0) ? 0 : n - s.nend;
  // The list order is the order of the lines in the file. EVAERR and PLOERR both follow
  // compute_errors. The two ALPHA texts are seven characters each, so the switch moves no bracket.
  const std::vector<CfgLine> lines = {
      {"PRINTER", " C", " [  postscript  ]", " PRINTER TYPE"},
      {"FORFAC ", " C", " [              ]", " FORM FACTOR   (valid for JOB=2)"},
      {"EXPERT ", " C", " [    none      ]", " FILE CONTAINING USER PARAMETERS"},
      {"INPUT1 ", " C", " [ " + shown(s.input1) + "  ]", " Input file name (first file)"},
      {"INPUT2 ", " C", " [ " + shown(s.input2) + "  ]", " Input file name (second file)"},
      {"OUTPUT ", " C", " [ " + shown(s.output) + "  ]", " Output file"},
      {"PLOINP ", " C", " [  n  ]", " Plotting flag:  input data (Y/N)"},
      {"PLORES ", " C", " [  y  ]", " Plotting flag:  results    (Y/N)"},
      {"EVAERR ", " C", " [ " + yes_no(s.compute_errors) + " ]", " Error flags: calculate errors   (Y/N)"},
      {"PLOERR ", " C", " [  " + yes_no(s.compute_errors) + " ]", " Plotting flag: p(r) with errors (Y/N)"},
      {"LKERN  ", " C", " [  n ]", " Kernel file status (Y/N)"},
      {"JOBTYP ", " I", " [  " + shown(s.job_text) + " ]", " Type of system (0/1/2/3/4/5/6)"},
      {"NSKIP1 ", " I", " [  " + left_integer(skip_first) + " ]", "  No of start points to skip "},
      {"NSKIP2 ", " I", " [  " + left_integer(skip_last) + " ]", "  No of end points to skip "},
      {"ISCALE ", " C", " [  " + shown(s.units_text) + " ]", "  Angular scale (1/2/3/4)  "},
      {"RMIN   ", " R", " [  " + shown(s.rmin_text) + " ]", " Rmin for evaluating p(r)"},
      {"RMAX   ", " R", " [  " + shown(s.rmax_text) + " ]", " Rmax for evaluating p(r)"},
      {"LZRMIN ", " C", " [  " + yes_no(s.zero_at_rmin) + " ]", " Zero condition at r=rmin (Y/N)"},
      {"LZRMAX ", " C", " [  " + yes_no(s.zero_at_rmax) + " ]", " Zero condition at r=rmax (Y/N)"},
      {"KERNEL ", " C", " [ kern.bin ]", " Kernel-storage file"},
      {"DEVIAT ", " R", " [ 0.0  ]", " Default input errors level"},
      {"IDET   ", " I", " [ 0 ]", " Experimental set up (0/1/2)"},
      {"FWHM1  ", " R", " [  ]", " FWHM for 1st run"},
      {"FWHM2  ", " R", " [  ]", " FWHM for 2nd run"},
      {"AH1    ", " R", " [  ]", " Slit-height parameter AH (first  run)"},
      {"LH1    ", " R", " [  ]", " Slit-height parameter LH (first  run)"},
      {"AW1    ", " R", " [  ]", " Slit-width parameter AH (first  run)"},
      {"LW1    ", " R", " [  ]", " Slit-width parameter LH (first  run)"},
      {"AH2    ", " R", " [  ]", " Slit-height parameter AH (second  run)"},
      {"LH2    ", " R", " [  ]", " Slit-height parameter LH (second  run)"},
      {"AW2    ", " R", " [  ]", " Slit-width parameter AH (second  run)"},
      {"LW2    ", " R", " [  ]", " Slit-width parameter LH (second  run)"},
      {"SPOT1  ", " C", " [  ]", "  Beam profile file (first run)"},
      {"SPOT2  ", " C", " [  ]", "  Beam profile file (second run)"},
      {"ALPHA  ", " R", std::string(" [ ") + (s.display_search ? "0      " : "1.0e-20") + "  ]", "  Initial ALPHA"},
      {"NREAL  ", " I", " [  0  ]", "  Number of points in real space"},
      {"COEF   ", " R", " [     ]", "  "},
      {"RAD56  ", " R", " [     ]", "   Radius/thickness (valid for JOB=5,6)"},
      {"NEXTJOB", " C", " [  N   ]", "  "},
  };
  std::vector<std::string> text{std::string(pdis_configuration_title)};
  // Keyword and type take nine characters ahead of the value field.
  for (const CfgLine& line : lines)
    text.push_back(std::string(line.keyword) + std::string(line.type) +
                   cfg_value_field(line.head + std::string(line.comment)));
  return text;
}

// Loads Input1 again only for its point count, as the name may have changed since the dialog
// opened. The settings are not const because building the lines can lower nend. The result is that
// of the write, which run_pdis reports on failure.
bool preparecfgfile(PdisSettings& settings) {
  int points = 0;
  if (!trimmed_text(settings.input1).empty())
    points = load_row_curve(significant_text(settings.input1)).count;
  return write_tool_file(std::string(pdis_configuration_file), pdis_configuration_lines(settings, points));
}

void pdisdialog(DeskState& state, DeskWindows& windows) {
  windows.activate_window(graphics_unit);
  // Without a current data row the input name and range of the earlier settings stay.
  if (const std::optional<int> row = current_data_row(state, RowKey::file_name)) {
    const SlotRow& slot = state.row(*row);
    state.pdis.input1 = significant_text(slot.file_name);
    // A negative count is raised to 0, so nend never gets a negative limit. A slot's nEnd of 9999
    // with 250 points becomes 250.
    const int points = std::max(0, load_row_curve(state.pdis.input1).count);
    state.pdis.nbeg = slot.nbeg;
    state.pdis.nend = std::min(slot.nend, points);
  }
  open_tool_dialog(state, windows, pdis_behaviour());
}

}  // namespace pelmo::curvedesk
