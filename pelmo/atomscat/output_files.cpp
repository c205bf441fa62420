// Output files of a model: the log's fixed parts, the fit, intensity and net-amplitude files,
// the summary line and the deletions (the save file is the library's, sasdata/atom_model_data).
#include "output_files.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/amplitude_files.hpp"    // for loalms
#include "sasdata/envelope_shell.hpp"     // for report_envelope
#include "sasdata/geometry.hpp"           // for agrid, angular_tables
#include "sasdata/multipole_tables.hpp"   // for packed_count
#include "sys/captions.hpp"               // for outinum, outdnum, outcstr
#include "sys/clock.hpp"                  // for f_date
#include "sys/directory.hpp"              // for delete_files
#include "sys/fixed_text.hpp"             // for padded_text
#include "sys/format.hpp"                 // for write_formatted, format_text
#include "sys/units.hpp"                  // for write_unformatted

namespace pelmo::atomscat {

namespace {

std::string stamp() {
  std::string text(24, ' ');
  f_date(text);
  return text;
}

void both(std::string_view text) {
  write_line(console_output_unit, text);
  write_line(log_unit, text);
}

// The warning of an output file that could not be written.
void report_unwritten(const std::string& name, RunStatus& status) {
  const std::string text =
      format_text("(' Warning: error saving data to the file ', A)", {name});
  both(text);
  status.failed = true;
}

// The model's log10 curve at x, spline interpolated as in the fit.
std::vector<double> model_at(const ModelData& m, std::span<const double> intensity,
                             std::span<const double> x) {
  LogSpline spline;
  spline.prepare(m.s, 1, m.points, x);
  std::vector<double> out(x.size());
  spline.evaluate(intensity, out);
  return out;
}

bool write_fit_file(const OutputSet& o) {
  const std::string name = o.base + ".fit";
  OpenSpec spec;
  if (open_unit(work_unit, name, spec) != 0) return false;
  bool ok = write_line(work_unit, significant_part(o.fit_title)) == 0;
  const ExperimentalCurve& c = *o.curve;
  const FitResult& f = *o.fit;
  const double s1 = c.s[0];
  if (s1 != 0.0 && c.s.size() >= 2) {
    double h = std::max(c.s[1] - s1, 0.002);
    int nx = static_cast<int>(s1 / h + 1);
    if (nx >= 256) {
      nx = 256;
      h = s1 / 256;
    }
    std::vector<double> x(nx);
    x[0] = 1e-8;
    for (int k = 2; k <= nx; ++k) x[k - 1] = (k - 1) * h;
    const std::vector<double> model = model_at(o.model, f.intensity, x);
    for (int k = 1; k <= nx; ++k) {
      ok = ok && write_formatted(work_unit, "(5E14.6)",
                                 {k == 1 ? 0.0 : x[k - 1], 0.1 * f.data[0], f.scale * model[k - 1]}) == 0;
    }
  }
  for (std::size_t i = 0; i < c.s.size(); ++i) {
    ok = ok && write_formatted(work_unit, "(5E14.6)", {c.s[i], f.data[i], f.model[i]}) == 0;
  }
  close_unit(work_unit);
  return ok;
}

bool write_intensity_file(const OutputSet& o) {
  const ModelData& m = o.model;
  const SolventParameters& q = o.parameters;
  OpenSpec spec;
  if (open_unit(work_unit, o.base + ".int", spec) != 0) return false;
  const double rg_s = slope_rg(std::span<const double>(m.s), o.intensity);
  const double volume = o.fit ? o.fit->volume_shown : m.geometry.volume;
  bool ok = write_formatted(work_unit,
                            "( ' Dif/Atom/Shape/Bord ',A12, ' Dro:', F7.3,                     "
                            "' Ra:', F7.4,' Rg:',F5.2, ' Vtot:',F8.0)",
                            {padded_text(m.pdb_name, 12), q.shell_contrast, q.atomic_radius, rg_s,
                             volume}) == 0;
  const PartialIntensities& p = o.partials;
  for (int j = 0; j < m.points; ++j) {
    ok = ok && write_formatted(work_unit, "(5E14.6)",
                               {m.s[j], o.intensity[j], p.atoms[j], o.g[j] * o.g[j] * p.excluded[j],
                                q.shell_contrast * q.shell_contrast * p.border[j]}) == 0;
  }
  close_unit(work_unit);
  return ok;
}

bool write_amplitude_file(const OutputSet& o) {
  const ModelData& m = o.model;
  AmplitudeSet net(m.lmax, m.points);
  for (int k = 1; k <= m.points; ++k) {
    for (int j = 1; j <= packed_count(m.lmax); ++j) {
      net(j, k) = m.a(j, k) - o.g[k - 1] * m.c(j, k) + o.parameters.shell_contrast * m.b(j, k);
    }
  }
  std::string title = m.pdb_name;
  int order = m.lmax, n = m.points, status = 0;
  std::vector<double> s = m.s;
  loalms("WRITE", work_unit, padded_text(o.base + ".alm", 80), title, order, n, s, net, status);
  return status == 0;
}

}  // namespace

void write_log_header() {
  write_line(log_unit, log_version_line);
  write_line(log_unit, " ");
  write_line(log_unit, " ");
  write_line(log_unit, " -- Program  started  at " + stamp() + "--");
  write_line(log_unit, " ");
}

void log_restored_model(const std::string& save_file, const ModelData& m) {
  for (int unit : {console_output_unit}) {
    outinum(unit, " Maximum order of harmonic ", m.lmax);
    outinum(unit, " Order of Fibonacci grid   ", m.grid_order);
    outinum(unit, " Total number of directions", m.directions);
    outdnum(unit, " Maximum scattering angle  ", m.s_max);
    outinum(unit, " Number of angular points  ", m.points);
    outcstr(unit, " PDB file name             ", m.pdb_name);
    outinum(unit, " Number of atoms           ", m.atom_count);
    write_line(unit, " --- Structural parameters (sizes in angstroms) --- ");
    report_envelope(unit, false, m.electron_rg, m.shape_rg, m.geometry, m.envelope_radius,
                    shell_width);
  }
  write_line(log_unit, log_version_line);
  write_line(log_unit, " ");
  write_line(log_unit, " Amplitudes and structural parameters restored from a save file");
  write_line(log_unit, " ");
  write_line(log_unit, " --  Program  started  at " + stamp() + " --");
  write_line(log_unit, " ");
  outcstr(log_unit, " Information read from file", save_file);
  write_line(log_unit, " ");
  write_line(log_unit, " --------  Real space resolution and grid  -------- ");
  write_line(log_unit, " ");
  outinum(log_unit, " Maximum order of harmonic ", m.lmax);
  outinum(log_unit, " Order of Fibonacci grid   ", m.grid_order);
  outinum(log_unit, " Total number of directions", m.directions);
  write_line(log_unit, " ");
  write_line(log_unit, " ------------  Reciprocal space grid  -------------");
  write_line(log_unit, " ");
  outdnum(log_unit, " Maximum scattering angle  ", m.s_max);
  outinum(log_unit, " Number of angular points  ", m.points);
  write_line(log_unit, " ");
  write_line(log_unit, " --- Structural parameters (sizes in angstroms) --- ");
  write_line(log_unit, " ");
  outcstr(log_unit, " PDB file name             ", m.pdb_name);
  outinum(log_unit, " Number of atoms           ", m.atom_count);
  report_envelope(log_unit, true, m.electron_rg, m.shape_rg, m.geometry, m.envelope_radius,
                  shell_width);
}

void write_model_outputs(const OutputSet& o, ProgramOption option, RunStatus& status) {
  write_line(log_unit, "  ");
  write_line(log_unit, " ----------------  Output files  ------------------");
  write_line(log_unit, "  ");
  if (o.fit) {
    if (write_fit_file(o)) {
      write_line(console_output_unit, " Data fit       saved to file " + o.base + ".fit");
    } else {
      report_unwritten(o.base + ".fit", status);
    }
  }
  if (option == ProgramOption::amplitudes) {
    write_line(log_unit, " Coefficients   saved to file " + o.base + ".flm");
    write_line(log_unit, " ATOMSCAT data    saved to file " + o.base + ".sav");
  }
  if (o.fit) write_line(log_unit, " Data fit       saved to file " + o.base + ".fit");
  if (write_intensity_file(o)) {
    write_line(console_output_unit, " Intensities    saved to file " + o.base + ".int");
    write_line(log_unit, " Intensities    saved to file " + o.base + ".int");
  } else {
    report_unwritten(o.base + ".int", status);
  }
  if (write_amplitude_file(o)) {
    write_line(console_output_unit, " Net amplitudes saved to file " + o.base + ".alm");
    write_line(log_unit, " Net amplitudes saved to file " + o.base + ".alm");
  } else {
    report_unwritten(o.base + ".alm", status);
  }
  write_line(log_unit, " ");
  write_line(log_unit, std::string(log_version_line) + " ----  terminated at " + stamp() + "--");
}

void write_summary_line(int summary, const std::string& input, double rg, const double* chi) {
  const std::string name = padded_text(input, 20);
  if (chi) {
    write_formatted(summary, "(A,A,A,f7.2,A,F7.3)",
                    {" PDB file: ", name, "  Theoretical Rg:", rg, "     Chi:", *chi});
  } else {
    write_formatted(summary, "(A,A,A,f7.2)", {" PDB file: ", name, "  Theoretical Rg:", rg});
  }
}

void delete_extra_files(const std::string& base, ProgramOption option, bool fitted) {
  std::vector<std::string> names;
  const bool computed = option == ProgramOption::amplitudes;
  if (computed) names = {base + ".sav", base + ".flm"};
  if (fitted) {
    names.push_back(base + ".alm");
    names.push_back(base + ".int");
  }
  if (!names.empty()) delete_files(names);
}

}  // namespace pelmo::atomscat
