// The shared output files and output section of the atomic-model programs.
#include "sasdata/atom_program_outputs.hpp"

#include <filesystem>
#include <vector>

#include "sasdata/amplitude_files.hpp"  // for loalms
#include "sasdata/envelope_shell.hpp"   // for report_envelope_as, write_envelope_coefficients
#include "sys/captions.hpp"             // for outdnum
#include "sys/directory.hpp"            // for delete_files
#include "sys/fixed_text.hpp"           // for padded_text
#include "sys/format.hpp"               // for write_formatted, format_text
#include "sys/units.hpp"                // for open_unit, close_unit, write_line

namespace pelmo {

namespace {

// Sends one line to the screen and to the model's log, so the log unit has to be open before a
// caller gets here.
void both(std::string_view text) {
  write_line(console_output_unit, text);
  write_line(atom_log_unit, text);
}

}  // namespace

// The first column sets the number of rows, and the other columns are indexed without a check, so
// each must be at least as long as the first. Three columns of 51 points give the title and 51
// rows of three values; an empty list of columns gives the title alone.
bool write_curve_table(int unit, const std::string& path, std::string_view title_line,
                       std::string_view row_layout,
                       std::initializer_list<std::span<const double>> columns) {
  // A table cut short (a full disk) never stands under its name; the caller reports it.
  OpenSpec spec;
  spec.role = FileRole::whole_file;
  if (open_unit(unit, path, spec) != 0) return false;
  bool ok = write_line(unit, title_line) == 0;
  const std::size_t rows = columns.size() == 0 ? 0 : columns.begin()->size();
  std::vector<FormatValue> row;
  row.reserve(columns.size());
  // The first row that fails to write ends the loop, and `ok` carries that failure to the return
  // value.
  for (std::size_t i = 0; i < rows && ok; ++i) {
    row.clear();
    for (std::span<const double> c : columns) row.emplace_back(c[i]);
    ok = write_formatted(unit, row_layout, std::span<const FormatValue>(row)) == 0;
  }
  // The close comes first in the condition so that the unit is released even after a failed write;
  // with the operands swapped, a false `ok` would skip it. A failing close also makes the result
  // false.
  return close_unit(unit) == 0 && ok;
}

// The model is const, so loalms gets local copies of the title, order, point count and s grid, and
// nothing it does to them reaches the model. `net` is handed over directly. Success is read from
// `status` alone.
bool write_net_amplitude_file(const std::string& base, const ModelData& m, AmplitudeSet& net) {
  std::string title = m.pdb_name;
  int order = m.lmax, n = m.points, status = 0;
  std::vector<double> s = m.s;
  loalms("WRITE", atom_work_unit, padded_text(base + ".alm", 80), title, order, n, s, net,
         status);
  return status == 0;
}

// Sets the flag and returns, so the caller goes on with its remaining files. Nothing here clears
// the flag, so one failure stays marked for as long as the same `status` is passed on.
void report_unwritten_atom_file(const std::string& name, RunStatus& status) {
  both(format_text("(' Warning: error saving data to the file ', A)", {name}));
  status.failed = true;
}

// The radii and geometry go to the screen and the log with the same values; only the first label
// differs. The save file is merely announced here, while the coefficient file is written at the
// end.
double report_model_and_write_envelope(const AtomProgramWords& words, const std::string& base,
                                       ProgramOption option, const ModelData& m,
                                       std::span<const double> envelope,
                                       std::string_view screen_rg_label,
                                       std::string_view log_rg_label, RunStatus& status) {
  write_line(console_output_unit, " Coefficients   saved to file " + base + ".flm");
  if (option == ProgramOption::amplitudes) {
    std::string line = " ";
    line += words.capitals;
    write_line(console_output_unit, line + " data    saved to file " + base + ".sav");
  }
  if (m.unknown_atoms > 0) {
    write_formatted(console_output_unit, "(A,I5,A)",
                    {"   * Warning:", m.unknown_atoms, " atoms of unknown type were found *"});
  }
  report_envelope_as(console_output_unit, screen_rg_label, m.electron_rg, m.shape_rg, m.geometry,
                     m.envelope_radius, shell_width);
  report_envelope_as(atom_log_unit, log_rg_label, m.electron_rg, m.shape_rg, m.geometry,
                     m.envelope_radius, shell_width);
  // The shape-coefficient writer asks for another name when it cannot open its file; an
  // unwritable file is reported here instead, so that an unattended run goes on.
  // (The trial leaves no empty file of its own: the writer's file takes the name only whole.)
  std::error_code ec;
  // Has to be asked before the trial open, which may itself create the file. The error_code
  // overload keeps a failed query from throwing.
  const bool existed = std::filesystem::exists(base + ".flm", ec);
  OpenSpec trial;
  if (open_unit(atom_work_unit, base + ".flm", trial) != 0) {
    report_unwritten_atom_file(base + ".flm", status);
    return 0;
  }
  // A file that was there before the trial is kept, one that the trial created is dropped. The
  // unit must be closed here because the writer below uses the same one.
  close_unit(atom_work_unit, !existed);
  return write_envelope_coefficients(atom_work_unit, base + ".flm",
                                     envelope_title(m.pdb_name, atom_log_stamp()), envelope,
                                     m.lmax, m.geometry.r0);
}

// The two radii are judged independently, so one may be missing while the other is printed.
// `points`, `rg` and `rg_error` are used only when `measured_ok` is true, `rg_theory` only when
// `theory_ok` is true.
void log_guinier_radii(bool measured_ok, int points, double rg, double rg_error, bool theory_ok,
                       double rg_theory) {
  const int log = atom_log_unit;
  if (!measured_ok) {
    write_line(log, "It was not possible to evaluate Rg from the experimental curve");
  } else {
    write_formatted(log, "(' Guinier fits using the first', I4, ' data pts ')", {points});
    // A radius of 15.234 with an error of 0.126 prints as ": 15.23 +-  0.13".
    write_formatted(log,
                    "(' Experimental curve                                :'    ,F6.2,' +-',"
                    "F6.2)",
                    {rg, rg_error});
  }
  if (!theory_ok) {
    write_line(log, "It was not possible to evaluate Rg from the theoretical curve");
  } else {
    outdnum(log, "Theoretical  curve", rg_theory);
  }
}

// `fit` may be empty, but `intensity` and `amplitudes` are called unconditionally, and an empty
// std::function would throw. A writer that returns false does not keep the later ones from
// running.
void write_atom_output_section(const AtomProgramWords& words, const std::string& base,
                               ProgramOption option, const AtomOutputWriters& writers,
                               RunStatus& status) {
  const int log = atom_log_unit;
  write_line(log, "  ");
  write_line(log, " ----------------  Output files  ------------------");
  write_line(log, "  ");
  // The fit is written after the section heading, so a warning about it lands under that heading
  // in the log.
  if (writers.fit) {
    if (writers.fit()) {
      write_line(console_output_unit, " Data fit       saved to file " + base + ".fit");
    } else {
      report_unwritten_atom_file(base + ".fit", status);
    }
  }
  // These lines go to the log only, as report_model_and_write_envelope has already shown them on
  // the screen. A restored model skips them.
  if (option == ProgramOption::amplitudes) {
    write_line(log, " Coefficients   saved to file " + base + ".flm");
    std::string line = " ";
    line += words.capitals;
    write_line(log, line + " data    saved to file " + base + ".sav");
  }
  if (writers.fit) write_line(log, " Data fit       saved to file " + base + ".fit");
  if (writers.intensity()) {
    both(" Intensities    saved to file " + base + ".int");
  } else {
    report_unwritten_atom_file(base + ".int", status);
  }
  if (writers.amplitudes()) {
    both(" Net amplitudes saved to file " + base + ".alm");
  } else {
    report_unwritten_atom_file(base + ".alm", status);
  }
  write_line(log, " ");
  // Written after all writers have run, so the stamp marks the end of the output.
  write_line(log, std::string(words.version_line) + " ----  terminated at " + atom_log_stamp() +
                      "--");
}

// Runs no writers and only closes the log; the end line is built from `capitals`, not from
// `version_line` as in write_atom_output_section.
void write_atom_envelope_only_end(const AtomProgramWords& words, const std::string& base) {
  const int log = atom_log_unit;
  write_line(log, "  ");
  write_line(log, " ----------------  Output files  ------------------");
  write_line(log, "  ");
  write_line(log, " Coefficients   saved to file " + base + ".flm");
  write_line(log, " ");
  std::string line = " -- ";
  line += words.capitals;
  write_line(log, line + " terminated at " + atom_log_stamp() + "--");
}

// The summary unit must already be open. `chi` is dereferenced only when it is not null; an Rg of
// 15.234 prints as "  15.23".
void write_atom_summary_line(const std::string& name, double rg, const double* chi) {
  if (chi) {
    write_formatted(atom_summary_unit, "(A,A,A,f7.2,A,F7.3)",
                    {" PDB file: ", name, "  Theoretical Rg:", rg, "     Chi:", *chi});
  } else {
    write_formatted(atom_summary_unit, "(A,A,A,f7.2)",
                    {" PDB file: ", name, "  Theoretical Rg:", rg});
  }
}

// A computed and fitted model loses four files, a restored and fitted one only .alm and .int, and
// a restored one without a fit none. The .fit and .log files are never listed.
void delete_atom_extra_files(const std::string& base, ProgramOption option, bool fitted) {
  std::vector<std::string> names;
  // This assignment replaces the whole list, so it has to stay ahead of the push_back calls.
  if (option == ProgramOption::amplitudes) names = {base + ".sav", base + ".flm"};
  if (fitted) {
    names.push_back(base + ".alm");
    names.push_back(base + ".int");
  }
  if (!names.empty()) delete_files(names);
}

}  // namespace pelmo
