// Output files of a model. The save file holds four unformatted records (32-bit integers,
// 64-bit reals): the grids with the PDB name, the structural parameters, the shell, and the s
// grid with A, C and B (C before its normalisation per atom).
#include "output_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

constexpr double pi = 3.141592653589793;

std::string stamp() {
  std::string text(24, ' ');
  f_date(text);
  return text;
}

// A record being packed or unpacked.
class Record {
 public:
  Record() = default;
  explicit Record(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}
  void put_int(std::int32_t v) { put(&v, 4); }
  void put_real(double v) { put(&v, 8); }
  void put_text(const std::string& text, std::size_t length) {
    const std::string padded = padded_text(text, length);
    put(padded.data(), length);
  }
  bool get_int(int& v) {
    std::int32_t x = 0;
    if (!get(&x, 4)) return false;
    v = x;
    return true;
  }
  bool get_real(double& v) { return get(&v, 8); }
  bool get_text(std::string& text, std::size_t length) {
    text.assign(length, ' ');
    return get(text.data(), length);
  }
  std::size_t remaining() const { return bytes_.size() - at_; }
  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  void put(const void* p, std::size_t n) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n);
    std::memcpy(bytes_.data() + at, p, n);
  }
  bool get(void* p, std::size_t n) {
    if (remaining() < n) return false;
    std::memcpy(p, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  std::vector<std::byte> bytes_;
  std::size_t at_ = 0;
};

void put_set(Record& r, const AmplitudeSet& a, int lmax, int n) {
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= packed_count(lmax); ++j) {
      r.put_real(a(j, k).real());
      r.put_real(a(j, k).imag());
    }
  }
}

bool get_set(Record& r, AmplitudeSet& a, int lmax, int n) {
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= packed_count(lmax); ++j) {
      double re = 0, im = 0;
      if (!r.get_real(re) || !r.get_real(im)) return false;
      a(j, k) = Complex(re, im);
    }
  }
  return true;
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

bool write_save_file(const std::string& path, const ModelData& m) {
  OpenSpec spec;
  spec.form = FileForm::unformatted;
  if (open_unit(work_unit, path, spec) != 0) return false;
  Record first, second, third, fourth;
  first.put_int(m.lmax);
  first.put_int(m.grid_order);
  first.put_int(m.directions);
  first.put_real(m.s_max);
  first.put_int(m.points);
  first.put_text(m.pdb_name, 255);
  first.put_int(m.atom_count);
  const EnvelopeGeometry& g = m.geometry;
  for (double v : {m.electron_rg, m.mass, g.envelope_rg, g.volume, g.surface, m.envelope_radius,
                   g.diameter}) {
    second.put_real(v);
  }
  for (double v : {g.shell_rg, g.shell_volume, m.shape_rg}) third.put_real(v);
  for (double v : m.s) fourth.put_real(v);
  put_set(fourth, m.a, m.lmax, m.points);
  put_set(fourth, m.c, m.lmax, m.points);
  put_set(fourth, m.b, m.lmax, m.points);
  bool ok = true;
  for (const Record* r : {&first, &second, &third, &fourth}) {
    ok = ok && write_unformatted(work_unit, r->bytes()) == 0;
  }
  ok = close_unit(work_unit) == 0 && ok;
  return ok;
}

bool read_save_file(const std::string& path, ModelData& m) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.form = FileForm::unformatted;
  spec.read_only = true;
  if (open_unit(work_unit, path, spec) != 0) return false;
  std::vector<std::byte> bytes[4];
  bool ok = true;
  for (auto& b : bytes) ok = ok && read_unformatted(work_unit, b) == 0;
  close_unit(work_unit);
  if (!ok) return false;
  Record first(bytes[0]), second(bytes[1]), third(bytes[2]), fourth(bytes[3]);
  if (!first.get_int(m.lmax) || !first.get_int(m.grid_order) || !first.get_int(m.directions) ||
      !first.get_real(m.s_max) || !first.get_int(m.points) || !first.get_text(m.pdb_name, 255) ||
      !first.get_int(m.atom_count)) {
    return false;
  }
  m.pdb_name = std::string(significant_part(m.pdb_name));
  // Sizes first: they decide every allocation and index below.
  if (m.lmax < 0 || m.lmax > 50 || m.points < 2 || m.points > 256 || m.grid_order < 10 ||
      m.grid_order > 18 || m.atom_count < 1) {
    return false;
  }
  agrid(m.lmax, m.grid_order);
  if (angular_tables().count != m.directions) return false;
  EnvelopeGeometry& g = m.geometry;
  for (double* v : {&m.electron_rg, &m.mass, &g.envelope_rg, &g.volume, &g.surface,
                    &m.envelope_radius, &g.diameter}) {
    if (!second.get_real(*v)) return false;
  }
  for (double* v : {&g.shell_rg, &g.shell_volume, &m.shape_rg}) {
    if (!third.get_real(*v)) return false;
  }
  const std::size_t expected = 8u * (m.points + 6u * packed_count(m.lmax) * m.points);
  if (fourth.remaining() != expected) return false;
  m.s.resize(m.points);
  for (double& v : m.s) fourth.get_real(v);
  m.a = AmplitudeSet(m.lmax, m.points);
  m.c = AmplitudeSet(m.lmax, m.points);
  m.b = AmplitudeSet(m.lmax, m.points);
  if (!get_set(fourth, m.a, m.lmax, m.points) || !get_set(fourth, m.c, m.lmax, m.points) ||
      !get_set(fourth, m.b, m.lmax, m.points)) {
    return false;
  }
  m.displaced_volume = std::sqrt(2.0) * pi * m.c.lm(0, 0, 1).real();
  m.residues = ResidueCounts{};
  return true;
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
