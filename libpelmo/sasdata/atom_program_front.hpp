// The front end the atomic-model scattering programs (X-ray and neutron) share: the words of a
// program, banner and option menu, the dialogue that chooses the option, the model and the
// real-space grid, the output names of a model with their run number, the log's opening lines
// (also of a model restored from its save file) and the checks of the grid answers.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sasdata/atom_amplitudes.hpp"  // for AtomModelSummary
#include "sasdata/atom_model_data.hpp"  // for ModelData

namespace pelmo {

// The program options of a model: 0 amplitudes and envelope, 1 envelope only, 2 a save file.
enum class ProgramOption { amplitudes = 0, envelope = 1, restore = 2 };

// What one program shows of itself.
struct AtomProgramWords {
  std::string_view word;          // "atomscat": files, hints and usage
  std::string_view capitals;      // "ATOMSCAT": captions and messages
  std::string_view spaced;        // "A T O M S C A T": banner
  std::string_view version_line;  // the log's opening and closing line
  std::string_view parser_error;  // the message of a command line the parser refuses
  std::span<const std::string_view> usage;  // the batch usage text, one line each
};

// What a run leaves for its exit status: an output file that could not be written or a model
// that was skipped ends the run with status 1.
struct RunStatus {
  bool failed = false;
};

// The grid parameters of a run; batch keys and dialogue answers write them.
struct GridParameters {
  int lmax = 15;
  int grid_order = 17;
  double s_max = 0.5;
  int points = 51;
};

// Units of the files of a model, the same in both programs.
inline constexpr int atom_log_unit = 10;
inline constexpr int atom_model_unit = 11;
inline constexpr int atom_work_unit = 12;
inline constexpr int atom_summary_unit = 13;

// The kinds of file the dialogue asks for.
enum class AtomFileKind { pdb, save, data };

// A file question of the dialogue: on the window build the file-open dialog first, with the
// title and filter of the kind (the save files' filter named after the program), the typed
// question (prompt, default extension) only when the dialog gives no name. The name's length
// is kept; the console build asks the question alone.
void ask_atom_file(const AtomProgramWords& words, AtomFileKind kind, std::string_view prompt,
                   std::string_view extension, std::string& name);

// The banner, printed once before the first model.
void print_atom_program_banner(const AtomProgramWords& words);
// The option menu, printed before every model.
void print_atom_option_menu(const AtomProgramWords& words);
// The usage text, every line led by a blank and padded to a common width.
void print_atom_program_usage(const AtomProgramWords& words);

// True when the file is a regular file that can be opened for reading; a pipe or a device is
// refused with its name (the model is read twice), unopened.
bool can_read_model(const std::string& path);

// The dialogue before a model: the option (asked until 0..2; the factorial tables then
// filled), the PDB or save file name (a PDB file must exist, else a stop; one that exists but
// cannot be opened is asked again), and for options 0 and 1 the order of harmonics and the
// grid order (proposing 18 and s_max 1.0 when L ≥ 21). Returns the input name.
std::string run_atom_dialogue_front(const AtomProgramWords& words, ProgramOption& option,
                                    GridParameters& grid);
// The start of a dialogue run: the banner, then the dialogue before its one model. Returns
// the input name.
std::string start_atom_dialogue(const AtomProgramWords& words, ProgramOption& option,
                                GridParameters& grid);

// The NAME element of a file name: the name without directory and extension (after the last
// "."), taken whole, blanks included.
std::string atom_file_name_element(const std::string& path);

// The stem of the output names: options 0 and 1 the file name without directory and
// extension, option 2 the name up to its first "." (directory included); three leading "pdb"
// or "PDB" removed.
std::string atom_output_stem(const std::string& input, ProgramOption option);
// The output base name: the stem and the run number after the highest one whose log exists
// (00 when none does); a stop when 99 is used up, or when the system refuses the names (the
// log's name and the reason).
std::string atom_output_base(const std::string& stem);
// Lists the output names of a model on the screen.
void list_atom_output_names(const AtomProgramWords& words, const std::string& base,
                            ProgramOption option);
// Opens the model's log (base + ".log"); a stop when it cannot be opened.
void open_atom_model_log(const std::string& base);
// The log's opening lines of options 0 and 1.
void write_atom_log_header(const AtomProgramWords& words);

// The grid answers, checked: L at most 50, grid order 10..18, 2..256 points.
void check_atom_grid(GridParameters& grid);
// The real-space grid: its log lines, the checks, agrid and the model's grid fields.
void set_up_real_space_grid(GridParameters& grid, ModelData& m);
// The reciprocal-space grid of option 0: the headings, in the dialogue the questions of s_max
// and the number of points, the checks, the log lines and the model's s grid.
void set_up_reciprocal_grid(bool dialogue, GridParameters& grid, ModelData& m);

// The log's structural heading with the PDB caption; the model keeps the name and gets its
// amplitude sets sized for its grid.
void start_structural_parameters(const std::string& input, ModelData& m);
// The model's fields from the amplitude engine's summary (the envelope geometry excepted).
void take_engine_summary(const AtomModelSummary& summary, ModelData& m);

// Whether the model is fitted: in the dialogue " Fit the experimental curve" (default Y), in
// batch mode the fit flag of the command line.
bool atom_fit_wanted(bool dialogue, bool batch_fit);

// The screen report and the log of a restored model up to its structural lines; `after_atoms`
// writes what a program adds below the number of atoms (on the screen, then in the log), and
// `first_rg_label` is the envelope report's first label of the screen and the log.
struct RestoredModelReport {
  std::function<void(int unit)> after_atoms;
  std::string_view screen_rg_label = " Electron   rg   : ";
  std::string_view log_rg_label = " Electron   Rg   : ";
};
void log_restored_atom_model(const AtomProgramWords& words, const std::string& save_file,
                             const ModelData& m, const RestoredModelReport& report);

// The 24-character date-time stamp of the log lines.
std::string atom_log_stamp();

}  // namespace pelmo
