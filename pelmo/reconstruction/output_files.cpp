// The files of the reconstruction: the best model (id.pdb) and its fit on the grid (id.fit),
// rewritten after every temperature step, and the fit against the raw points (id.fir) at the end.
#include <algorithm>
#include <cmath>

#include "num/sorting.hpp"                 // for last_at_or_below
#include "reconstruction.hpp"
#include "sasdata/curve_conditioning.hpp"  // for regrid
#include "sasdata/dummy_atom_records.hpp"  // for dummy_atom_record_format, annealing_step_format
#include "sys/captions.hpp"                // for outdnum
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for write_formatted, format_text
#include "sys/units.hpp"                   // for open_unit, close_unit

namespace pelmo::reconstruction {
namespace {

// After the two I2 flags, the six I1 fields hold the digit count and then the digits, so a record
// has room for a count and at most five digits.
constexpr const char* water_record_format =
    "('ATOM  ',I5,'  ', A2,'  WAT ', I4, 5X, 3F8.3, 2F6.2, 2I2, 1X, 6I1 )";
constexpr const char* cannot_write = " ** ERROR: cannot write the file ";


// One bead record: serial and residue number k, the flags and digits as they stand.
void write_bead(const char* format, int k, const char* name, const double* x, int fixed,
                int graph, int count, const PhaseList& digits) {
  std::vector<FormatValue> values = {k, name, k, x[0], x[1], x[2], 1.0, 20.0, fixed, graph, count};
  // Only the first count digits are written, and count itself has gone out just before them. A
  // water with count 2 and digits 0, 1 therefore ends in 201.
  for (int c = 0; c < count; ++c) values.emplace_back(digits[c]);
  write_formatted(file_unit, format, values);
}

void write_model_file(const Run& run, double temperature, int step, int successes) {
  // The model and fit files share file_unit, so each must be closed before the next is opened.
  open_for_writing(run.identificator + ".pdb");
  std::string description = run.description;
  // Pads a short description with blanks and cuts a long one, so the field is 50 characters wide
  // whatever was answered.
  description.resize(50, ' ');
  write_formatted(file_unit, "(a)", {" Project description:   " + description});
  const Best& b = run.best;
  write_formatted(file_unit, annealing_step_format,
                  {step, temperature, successes, static_cast<int>(run.evaluations),
                   cpu_seconds(run, 1), std::sqrt(b.f)});
  // The program's label is spliced in between the apostrophes of a format literal, so it must not
  // contain an apostrophe itself.
  const std::string format = "( '  Rf:', F8.5,' Dst:', F6.2, ' Bnd:', F6.3, ' Dis:', F6.4, "
                             "' Gyr :', F6.4, '" + run.program->local_status_label + "', F7.4 )";
  // The values follow the order of the captions, so per is printed under Gyr and loc last, under
  // the program's own label. R² is stored squared, hence the root.
  write_formatted(file_unit, format, {std::sqrt(b.r2), b.his, b.bnd, b.dis, b.per, b.loc});
  outdnum(file_unit, "Scale factor", b.scale);
  std::array<double, 3> c{};
  for (int i = 0; i < run.residues; ++i) {
    // The division is done term by term, so with no residues the loop is skipped and the centre is
    // written as zeros. Waters are left out of it.
    for (int k = 0; k < 3; ++k) c[k] += b.xyz[3 * i + k] / run.residues;
  }
  write_formatted(file_unit, "( A, 3F9.4)", {" Current DRM center :  ", c[0], c[1], c[2]});
  const DummyAtomModel& f = run.flags;
  for (int i = 0; i < run.residues; ++i) {
    write_bead(dummy_atom_record_format, i + 1, "CA", &b.xyz[3 * i], f.core[i], f.current[i],
               f.allowed[i], f.phases[i]);
  }
  const PhaseList water_digits{0, 1};
  for (int j = 0; j < run.waters; ++j) {
    // Waters follow the residues in xyz and continue their numbering: with 100 residues the first
    // water has k = 100, reads its coordinates from index 300 and is written as number 101.
    const int k = run.residues + j;
    write_bead(water_record_format, k + 1, "H ", &b.xyz[3 * k], 0, 1, 2, water_digits);
  }
  close_unit(file_unit);
}

void write_fit_file(const Run& run, double temperature) {
  open_for_writing(run.identificator + ".fit");
  const Best& b = run.best;
  write_formatted(file_unit, "(A)", {fit_header_line(run, temperature)});
  for (int k = 0; k < run.knots; ++k) {
    // The target is the regularised intensity divided by the normalising curve, and the fit is on
    // that same scale; multiplying both by ff_norm brings them back to the scale of the input
    // curve.
    write_formatted(file_unit, fit_line_format,
                    {run.grid_s[k], run.ff_norm[k] * run.target[k], run.ff_norm[k] * b.fit[k]});
  }
  close_unit(file_unit);
}

}  // namespace

// The step plot uses this same line as its title, so a change here shows in both places.
std::string fit_header_line(const Run& run, double temperature) {
  const Best& b = run.best;
  const std::string format = "( ' T:', E10.3, ' Rf:', F7.5, ' Dst:', F6.2, ' Bnd:', F6.3, "
                             "' Dis:', F6.4, ' Gyr:', F6.3, '" + run.program->local_fit_label +
                             "', F7.4 )";
  return format_text(format, {temperature, std::sqrt(b.r2), b.his, b.bnd, b.dis, b.per, b.loc});
}

void open_for_writing(const std::string& name) {
  // A result of the service: the earlier whole file stays until this one is whole, and a
  // write that fails stops the run with the name and the reason.
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  spec.failure_caption = cannot_write;
  if (open_unit(file_unit, name, spec) != 0) fail(cannot_write, name);
}

void write_step_files(Run& run, double temperature, int step, int successes) {
  write_model_file(run, temperature, step, successes);
  write_fit_file(run, temperature);
}

RawFit raw_data_fit(const Run& run) {
  RawFit r;
  const int nk = run.knots, n = run.rows;
  std::vector<double> absolute(nk);
  // The normalising curve is multiplied back in before interpolation, because the raw points were
  // never divided by it.
  for (int k = 0; k < nk; ++k) absolute[k] = run.best.fit[k] * run.ff_norm[k];
  const std::vector<double>& s = run.out.s;
  // Only the leading run of zero intensities is skipped; a zero further on still counts as a
  // point.
  int first = 0;  // 0-based
  while (first < n && run.out.jexp[first] == 0.0) ++first;
  const int last = last_at_or_below(s, run.grid_s[nk - 1]);  // 1-based
  // At least two points are needed. With first = 3, last = 4 leaves one point and is refused,
  // while last = 5 leaves points 3 and 4. A curve of zeros ends with first = n and is refused here
  // too.
  if (first + 1 >= last) return r;
  // Sized from point 0 rather than from first, so that fit, s, jexp and error share one index.
  r.fit.assign(last, 0.0);
  regrid(nk, run.grid_s, absolute, last, s, r.fit);
  double sum = 0;
  for (int i = first; i < last; ++i) {
    // The floor keeps the divisor above zero when a point has no error, and the absolute value
    // makes the sign of an error irrelevant.
    const double d =
        (run.out.jexp[i] - r.fit[i]) / std::max(std::abs(run.out.error[i]), run.floor_c);
    sum += d * d;
  }
  r.usable = true;
  r.first = first;
  // Turns the 1-based last into the inclusive 0-based index that callers loop to.
  r.last = last - 1;
  // The mean is over the points used: deviations of 1 and 2 at two points give the root of 5/2,
  // about 1.58.
  r.chi = std::sqrt(sum / (last - first));
  return r;
}

void write_raw_fit(Run& run) {
  const RawFit r = raw_data_fit(run);
  // Returning before the file is opened leaves an existing .fir untouched.
  if (!r.usable) {
    to_both(raw_fit_error_text);
    return;
  }
  const std::vector<double>& s = run.out.s;
  open_for_writing(run.identificator + ".fir");
  write_formatted(file_unit, "( ' sExp iExp Err iFit // ChiExp = ', F6.2)", {r.chi});
  for (int i = r.first; i <= r.last; ++i) {
    write_formatted(file_unit, fit_line_format,
                    {s[i], run.out.jexp[i], run.out.error[i], r.fit[i]});
  }
  close_unit(file_unit);
  outdnum(screen, "Final Chi against raw data", r.chi);
  // Needs the log open; finish reopens it before calling this.
  outdnum(log_unit, "Final Chi against raw data", r.chi);
}

}  // namespace pelmo::reconstruction
