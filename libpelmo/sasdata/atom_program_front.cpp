// The shared front end of the atomic-model programs; every text that names the program is
// composed from its words.
#include "sasdata/atom_program_front.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include "plot/plot.hpp"                 // for window_build
#include "sasdata/envelope_shell.hpp"    // for report_envelope_as
#include "sasdata/geometry.hpp"          // for agrid, angular_tables
#include "sasdata/multipole_tables.hpp"  // for cfact
#include "sys/captions.hpp"              // for outinum, outdnum, outcstr
#include "sys/clock.hpp"                 // for f_date
#include "sys/dialogue.hpp"              // for askinum, askdnum, asknam
#include "sys/failure.hpp"               // for fail
#include "sys/file_dialog.hpp"           // for asknamqw
#include "sys/fixed_text.hpp"            // for significant_part
#include "sys/format.hpp"                // for write_formatted, format_text
#include "sys/units.hpp"                 // for write_line, open_unit, cannot_write_caption

namespace pelmo {

namespace {

// Carries a run from its first question to a prepared model: it prints the banner and menu, asks
// for option and file, finds free output names, opens the log and sets up the grids.
// GridParameters holds what was requested and is corrected in place; the checked values are then
// copied into ModelData. The order matters: the input name gives the stem, the stem gives the
// numbered base, and the base names the log that the grid steps write to. Both grids must be set
// before start_structural_parameters, which sizes the amplitudes from them. A restored model takes
// its grids from the save file and is just reported.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text(a);
  text += b;
  text += c;
  return text;
}

}  // namespace

// Tries the file dialog first and falls back on a typed answer. The caller passes name as a
// blank-padded buffer and trims the result itself.
void ask_atom_file(const AtomProgramWords& words, AtomFileKind kind, std::string_view prompt,
                   std::string_view extension, std::string& name) {
  std::string title, filter;
  switch (kind) {
    case AtomFileKind::pdb:
      title = "***  PLEASE SELECT THE PDB FILE NAME  ***";
      filter = "PDB files(*.pdb),*.pdb;PDB entries(*.ent),*.ent;";
      break;
    case AtomFileKind::save:
      title = "***  PLEASE SELECT THE SAVE FILE NAME  ***";
      filter = joined(words.capitals, " SAVE files(*.sav),*.sav;");
      break;
    case AtomFileKind::data:
      title = "***  PLEASE SELECT THE DATA FILE NAME  ***";
      filter = "DATA files(*.dat),*.dat;";
      break;
  }
  // Passed to satisfy the dialog call; its content is dropped on return.
  std::string directory(256, ' ');
  asknamqw(atom_model_unit, words.word, title, filter, "OLD", directory, name);
  // A blank name means that the dialog gave no choice, so the question is put as text.
  if (significant_part(name).empty()) asknam(prompt, extension, name);
}

std::string atom_log_stamp() {
  std::string text(24, ' ');
  f_date(text);
  return text;
}

void print_atom_program_banner(const AtomProgramWords& words) {
  const std::string rule = " ***  " + std::string(48, '-') + "  *** ";
  // Pads or cuts the text to 48 characters so that the right edge lines up with the rule: 6 + 48 +
  // 6 = 60 characters in both.
  auto framed = [](std::string_view text) {
    std::string line = " ***  " + std::string(text);
    line.resize(54, ' ');
    return line + "  *** ";
  };
  say("");
  say(rule);
  say(framed(joined(words.spaced, "   Wintel/UNIX/Linux version 2.7")));
  say(framed("Version (LMAX=50) for small and wide angles"));
  say(framed("Last revised  ---  05/11/09 12:00"));
  say(rule);
  say("");
}

void print_atom_option_menu(const AtomProgramWords& words) {
  const char* rule = " ------------------------------------------------ ";
  say(rule);
  say("                 Program options :       ");
  say(" 0 - evaluate scattering amplitudes and envelope ");
  say(" 1 - evaluate only envelope and Flms ");
  say(joined(" 2 - read ", words.capitals, " information from a .sav file "));
  // Window builds take no command line.
  if (!window_build()) say(joined("  Type ", words.word, " /help for batch mode use"));
  say(rule);
  say("");
}

void print_atom_program_usage(const AtomProgramWords& words) {
  // The extra 1 is for the leading blank that a line without one receives. With a longest line of
  // 60 characters, every printed line is 61 wide.
  std::size_t width = 0;
  for (std::string_view l : words.usage) width = std::max(width, l.size() + 1);
  for (std::string_view l : words.usage) {
    std::string line = l.empty() || l[0] != ' ' ? joined(" ", l) : std::string(l);
    line.resize(width, ' ');
    say(line);
  }
}

bool can_read_model(const std::string& path) {
  // A model is read twice, for its centre and then for its atoms: a pipe or a device gives its
  // bytes once, and an open of a pipe waits for a writer. Such a file is refused unopened.
  std::error_code error;
  const std::filesystem::file_status kind = std::filesystem::status(path, error);
  // A missing path passes this test and fails in the open below, so it returns false without the
  // message. status follows links, so a link to a regular file is accepted.
  if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
    say(joined(" Error -- ", printable_text(path),
               " is not a regular file (a pipe or a device): a model is read twice"));
    return false;
  }
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  // A trial open: the unit is closed again at once, so the caller has to open the model itself.
  if (open_unit(atom_model_unit, path, spec) != 0) return false;
  close_unit(atom_model_unit);
  return true;
}

std::string run_atom_dialogue_front(const AtomProgramWords& words, ProgramOption& option,
                                    GridParameters& grid) {
  int answer = 0;
  // Repeats until the answer is 0, 1 or 2, which keeps the cast below within the options the menu
  // offers.
  while (true) {
    print_atom_option_menu(words);
    askinum("Enter your option", answer);
    if (answer >= 0 && answer <= 2) break;
  }
  option = static_cast<ProgramOption>(answer);
  cfact();
  std::string name(255, ' ');
  // Returns before any grid question and leaves grid unchanged, because the save file brings its
  // own lmax, grid order and points.
  if (option == ProgramOption::restore) {
    ask_atom_file(words, AtomFileKind::save, "Save file name", "sav", name);
    return std::string(significant_part(name));
  }
  ask_atom_file(words, AtomFileKind::pdb, "Brookhaven file name", "pdb", name);
  std::string input(significant_part(name));
  while (true) {
    // A missing file ends the run, while one that exists but cannot be read leads to a new
    // question. The test is inside the loop so that each new answer is checked as well.
    if (!std::filesystem::exists(input)) fail(" Error -- File does not exist ", input);
    if (can_read_model(input)) break;
    // Blanks the buffer again so that the refused name does not remain as the answer.
    name.assign(255, ' ');
    // exists but cannot be opened: ask again
    ask_atom_file(words, AtomFileKind::pdb, "Brookhaven file name", "pdb", name);
    input = std::string(significant_part(name));
  }
  askinum(" Maximum order of  harmonics ", grid.lmax);
  // Higher orders get a finer angular grid and a wider s range as proposals. This has to come
  // before the next question, which offers grid_order as its default; s_max is offered later by
  // set_up_reciprocal_grid. An answer of 20 keeps the values passed in, 21 changes them.
  if (grid.lmax >= 21) {
    grid.grid_order = 18;
    grid.s_max = 1.0;
  }
  askinum(" Order of Fibonacci grid     ", grid.grid_order);
  return input;
}

std::string start_atom_dialogue(const AtomProgramWords& words, ProgramOption& option,
                                GridParameters& grid) {
  print_atom_program_banner(words);
  return run_atom_dialogue_front(words, option, grid);
}

// Drops the folder and the last extension: "dir/1abc.v2.pdb" gives "1abc.v2". A dot in first place
// is kept, so a name such as ".pdb" does not become empty.
std::string atom_file_name_element(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// A new model loses its folder, so its output goes to the current one: "data/pdb1abc.ent" gives
// "pdb1abc" and then "1abc". A restore cuts the input at its first dot and keeps the folder:
// "out/lyz00.sav" gives "out/lyz00". The prefix is removed only at the very start and only in all
// small or all capital letters.
std::string atom_output_stem(const std::string& input, ProgramOption option) {
  std::string stem = option == ProgramOption::restore ? input.substr(0, input.find('.'))
                                                      : atom_file_name_element(input);
  if (stem.rfind("pdb", 0) == 0 || stem.rfind("PDB", 0) == 0) stem.erase(0, 3);
  return stem;
}

std::string atom_output_base(const std::string& stem) {
  // A name the system cannot take (longer than its limit, say) is refused with its reason:
  // every output name is as long as the first log's.
  const std::string first_log = stem + "00.log";
  std::error_code error;
  // For a file that is merely absent, exists returns false and leaves error clear; a set error
  // therefore means that the name itself could not be looked up.
  if (!std::filesystem::exists(first_log, error) && error)
    fail(cannot_write_caption, first_log, ": ", error.message());
  // Counts down to find the highest number in use and returns the next one, so gaps are not
  // filled: logs 00, 01 and 05 give 06. With no log the base ends in 00, and an existing 99 stops
  // the run. Only .log files are looked at, so a deleted log frees its number even if other
  // outputs remain.
  for (int number = 99; number >= 0; --number) {
    const std::string log = stem + format_text("(I2.2)", {number}) + ".log";
    if (!std::filesystem::exists(log, error)) continue;
    if (number == 99) fail(" Error -- No free run number: ", stem, "99.log exists ");
    return stem + format_text("(I2.2)", {number + 1});
  }
  return stem + "00";
}

// Prints names only and creates nothing. A restore lists no .sav and no .flm file.
void list_atom_output_names(const AtomProgramWords& words, const std::string& base,
                            ProgramOption option) {
  const std::string rule = " " + std::string(52, '-');
  const std::string w(words.capitals);
  say(rule);
  if (option == ProgramOption::restore) {
    say("       Following file names will be used: ");
    say(" " + base + ".log -- " + "      " + w + " log-file    (ASCII) ");
  } else {
    say("         Following file names will be used: ");
    say(" " + base + ".log -- " + w + " log-file          (ASCII) ");
    say(" " + base + ".sav -- " + "save " + w + " information  (binary)");
    say(" " + base + ".flm -- " + "  multipole coefficients (ASCII)");
  }
  say(" " + base + ".int -- " + "  scattering intensities (ASCII)");
  say(" " + base + ".fit -- " + "fit to experimental data (ASCII)");
  say(" " + base + ".alm -- " + "  net partial amplitudes (binary)");
  say(rule);
}

void open_atom_model_log(const std::string& base) {
  OpenSpec spec;
  spec.status = FileStatus::unknown;
  spec.role = FileRole::log;
  if (open_unit(atom_log_unit, base + ".log", spec) != 0) {
    fail(" Fatal error: cannot open logfile ", base, ".log");
  }
}

void write_atom_log_header(const AtomProgramWords& words) {
  write_line(atom_log_unit, words.version_line);
  write_line(atom_log_unit, " ");
  write_line(atom_log_unit, " ");
  write_line(atom_log_unit, " -- Program  started  at " + atom_log_stamp() + "--");
  write_line(atom_log_unit, " ");
}

// Brings the request into the limits that read_model_save_file also enforces: lmax up to 50, order
// 10 to 18, 2 to 256 points. It changes grid itself, so callers must copy values out after the
// call.
void check_atom_grid(GridParameters& grid) {
  if (grid.lmax >= 51) {
    write_formatted(console_output_unit, "(A,I4)", {" Warning: LM reduced to ", 50});
    grid.lmax = 50;
  }
  if (grid.grid_order < 10 || grid.grid_order > 18) {
    // An order of 7 becomes 10 and one of 25 becomes 18.
    grid.grid_order = std::clamp(grid.grid_order, 10, 18);
    write_formatted(console_output_unit, "(A,I4)",
                    {" Warning: IORD increased to ", grid.grid_order});
  }
  if (grid.points > 256) {
    write_formatted(console_output_unit, "(A,I4)", {" Warning: Max number of points", 256});
    grid.points = 256;
  }
  // Raised without a warning. Two points are the least that keep the divisor points - 1 in
  // set_up_reciprocal_grid from being zero.
  grid.points = std::max(grid.points, 2);
}

void set_up_real_space_grid(GridParameters& grid, ModelData& m) {
  write_line(atom_log_unit, " --------  Real space resolution and grid  -------- ");
  write_line(atom_log_unit, " ");
  // Must precede agrid, so that the tables are built for the corrected order and the log shows the
  // values really used.
  check_atom_grid(grid);
  outinum(atom_log_unit, " Maximum order of harmonics  ", grid.lmax);
  outinum(atom_log_unit, " Order of Fibonacci grid     ", grid.grid_order);
  agrid(grid.lmax, grid.grid_order);
  m.lmax = grid.lmax;
  m.grid_order = grid.grid_order;
  // Known only after agrid has built the tables; the save file keeps it as a check on the grid.
  m.directions = angular_tables().count;
  outinum(atom_log_unit, " Total number of directions  ", m.directions);
}

void set_up_reciprocal_grid(bool dialogue, GridParameters& grid, ModelData& m) {
  say(" ----------  Reciprocal space grid  -------------");
  say("  ( in s = 4*pi*sin(theta)/lambda [1/angstrom] ) ");
  write_line(atom_log_unit, " ");
  write_line(atom_log_unit, " ------------  Reciprocal space grid  -------------");
  write_line(atom_log_unit, " ");
  write_line(atom_log_unit, "   in s = 4*pi*sin(theta)/lambda [1/angstrom] ");
  if (dialogue) {
    askdnum("Maximum s value ", grid.s_max);
    // Proposes a spacing of about 0.01. The factor lies slightly above 100 so that a product just
    // below a whole number is not truncated downwards: 0.29 * 100 is 28.999999999999996 in
    // doubles, but here it gives 29. An s_max of 0.5 gives 50 and so 51 points.
    const int proposed = static_cast<int>(100.00000223517424 * grid.s_max);
    grid.points = proposed >= 255 ? 256 : proposed + 1;
    askinum(" Number of points ", grid.points);
  }
  // A second check is needed because the number of points may just have been typed in.
  check_atom_grid(grid);
  outdnum(atom_log_unit, " Maximum scattering angle", grid.s_max);
  outinum(atom_log_unit, " Number of angular points", grid.points);
  m.s_max = grid.s_max;
  m.points = grid.points;
  m.s.resize(m.points);
  // Evenly spaced from 0 to s_max with both ends included: 51 points up to 0.5 give 0, 0.01, 0.02
  // and so on.
  for (int j = 0; j < m.points; ++j) m.s[j] = (j * grid.s_max) / (m.points - 1);
}

// Call it after both grid steps: the three amplitude sets are created anew with m.lmax and
// m.points, so earlier amplitudes in m are lost.
void start_structural_parameters(const std::string& input, ModelData& m) {
  write_line(atom_log_unit, " ");
  write_line(atom_log_unit, " --- Structural parameters (sizes in angstroms) --- ");
  write_line(atom_log_unit, " ");
  outcstr(atom_log_unit, "PDB file name", input);
  m.pdb_name = input;
  m.a = AmplitudeSet(m.lmax, m.points);
  m.c = AmplitudeSet(m.lmax, m.points);
  m.b = AmplitudeSet(m.lmax, m.points);
}

// Copies what the amplitude computation reports; rms_radius becomes shape_rg. The envelope
// geometry and displaced_volume are not touched here and must come from elsewhere.
void take_engine_summary(const AtomModelSummary& summary, ModelData& m) {
  m.atom_count = summary.atom_count;
  m.unknown_atoms = summary.unknown_atoms;
  m.electron_rg = summary.electron_rg;
  m.shape_rg = summary.rms_radius;
  m.mass = summary.mass;
  m.residues = summary.residues;
  m.envelope_radius = summary.envelope_radius;
}

bool atom_fit_wanted(bool dialogue, bool batch_fit) {
  // A batch run never asks; its answer was settled by the keys and words of the command line.
  if (!dialogue) return batch_fit;
  char answer = 'Y';
  askyon(" Fit the experimental curve", "Y", answer);
  return answer == 'Y';
}

// Writes the same values twice, briefly on the screen and with header and section titles in the
// log. The log must be open already and m fully restored, as nothing is computed here.
void log_restored_atom_model(const AtomProgramWords& words, const std::string& save_file,
                             const ModelData& m, const RestoredModelReport& report) {
  const int screen = console_output_unit, log = atom_log_unit;
  outinum(screen, " Maximum order of harmonic ", m.lmax);
  outinum(screen, " Order of Fibonacci grid   ", m.grid_order);
  outinum(screen, " Total number of directions", m.directions);
  outdnum(screen, " Maximum scattering angle  ", m.s_max);
  outinum(screen, " Number of angular points  ", m.points);
  outcstr(screen, " PDB file name             ", m.pdb_name);
  outinum(screen, " Number of atoms           ", m.atom_count);
  // An optional hook for lines that belong to one program. It runs once per destination and
  // receives the unit to write to.
  if (report.after_atoms) report.after_atoms(screen);
  write_line(screen, " --- Structural parameters (sizes in angstroms) --- ");
  report_envelope_as(screen, report.screen_rg_label, m.electron_rg, m.shape_rg, m.geometry,
                     m.envelope_radius, shell_width);
  write_line(log, words.version_line);
  write_line(log, " ");
  write_line(log, " Amplitudes and structural parameters restored from a save file");
  write_line(log, " ");
  write_line(log, " --  Program  started  at " + atom_log_stamp() + " --");
  write_line(log, " ");
  outcstr(log, " Information read from file", save_file);
  write_line(log, " ");
  write_line(log, " --------  Real space resolution and grid  -------- ");
  write_line(log, " ");
  outinum(log, " Maximum order of harmonic ", m.lmax);
  outinum(log, " Order of Fibonacci grid   ", m.grid_order);
  outinum(log, " Total number of directions", m.directions);
  write_line(log, " ");
  write_line(log, " ------------  Reciprocal space grid  -------------");
  write_line(log, " ");
  outdnum(log, " Maximum scattering angle  ", m.s_max);
  outinum(log, " Number of angular points  ", m.points);
  write_line(log, " ");
  write_line(log, " --- Structural parameters (sizes in angstroms) --- ");
  write_line(log, " ");
  outcstr(log, " PDB file name             ", m.pdb_name);
  outinum(log, " Number of atoms           ", m.atom_count);
  if (report.after_atoms) report.after_atoms(log);
  // The same report as on the screen, except that the radius of gyration has its own label for the
  // log.
  report_envelope_as(log, report.log_rg_label, m.electron_rg, m.shape_rg, m.geometry,
                     m.envelope_radius, shell_width);
}

}  // namespace pelmo
