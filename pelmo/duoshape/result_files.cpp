// The result files of duoshape: the shape-coefficient file of the best envelope with the run's
// report appended, the fits of the raw curves, the ellipsoid fits, and the Expert mode's
// working, reference and test-body files. Every derived name is the output name without its
// last three characters followed by a three-letter suffix.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "sasdata/curve_conditioning.hpp"  // for regrid
#include "stages.hpp"
#include "sys/fixed_text.hpp"  // for padded_text
#include "sys/format.hpp"      // for format_text
#include "sys/messages.hpp"    // for i05mes
#include "sys/result_text.hpp"  // for write_whole_text
#include "sys/run_scratch.hpp"  // for run_scratch_file
#include "sys/units.hpp"       // for open_unit, write_line, close_unit

namespace pelmo::duoshape {
namespace {

// The writers below share this one unit number, so a file has to be closed before the next is
// opened. write_text_file closes it even after a failed record, and the coefficient writers close
// their trial open before passing the number on to loflms.
constexpr int file_unit = 12;

// " " + a 51-character label + the value text.
std::string labelled(std::string_view label, std::string_view value) {
  // One blank plus 51 label columns put the value at column 53. The continuation lines for the
  // second and third ellipsoid axes rely on this by starting with 52 blanks.
  std::string line(1, ' ');
  line.append(padded_text(label, 51));
  line.append(value);
  return line;
}
std::string g114(double value) { return format_text("( G11.4 )", {value}); }
std::string g92(double value) { return format_text("( G9.2 )", {value}); }
std::string i5(int value) { return format_text("( I5 )", {value}); }
const char* adjusted(char flag) { return flag == 'Y' ? "ADJUSTED" : "CONSTANT"; }
const char* applied(char flag) { return flag == 'Y' ? "APPLIED" : "skipped"; }

// Rows "G14.6, E14.5 ..." of a table whose first column is s.
std::string row(std::initializer_list<double> values) {
  // Columns are 14 wide with no separator between them; the first value gets the G format and the
  // later ones the E format.
  std::string out;
  bool first = true;
  for (double v : values) {
    out += format_text(first ? "( G14.6 )" : "( E14.5 )", {v});
    first = false;
  }
  return out;
}

// Stops at the first record that cannot be written and returns false. The unit stays open in
// either case, so closing it is the caller's task.
bool write_records(int unit, const std::vector<std::string>& records) {
  for (const std::string& record : records)
    if (write_line(unit, record) != 0) return false;
  return true;
}

// Tells the user and sets write_failed, but does not end the run: the files that follow are still
// attempted.
void report_write_failure(RunState& run, const std::string& name) {
  i05mes(" DUOSHAPE -E- Cannot write file " + name);
  run.write_failed = true;
}

// The calculated curve of one curve on its raw grid, clipped to [1e-7·I_c(1), I_c(1)].
std::vector<double> raw_grid_curve(RunState& run, const CurveState& curve, bool dimer) {
  const int n = static_cast<int>(curve.s.size());
  const int nw = curve.points();
  std::vector<double> out(n);
  // With the whole raw range fitted, the curve of the last evaluation already covers it. Equal
  // point counts mean a plain copy; otherwise the shorter working curve is interpolated onto the
  // raw grid.
  if (curve.fitted == n) {
    if (nw == n) {
      out = curve.calculated;
    } else {
      std::vector<double> x = curve.ws;
      // The end points move outwards by eps so that the first and last raw points do not fall
      // outside the interpolation grid through rounding.
      x.front() -= run.eps;
      x.back() += run.eps;
      regrid(nw, x, curve.calculated, n, curve.s, out);
    }
  } else if (n <= max_working_points) {
    // Part of the raw range was not fitted, so the stored curve does not reach its end. The
    // intensity is computed anew from the envelope, directly at the raw points while there are at
    // most 256 of them.
    envelope_intensity(run, dimer, curve.s, out);
  } else {
    // Longer curves are computed on 256 evenly spaced points from the first to the last raw s and
    // then interpolated, which keeps the call within the working size. The spacing is the range
    // divided by 255, so both ends are hit.
    std::vector<double> grid(max_working_points), values(max_working_points);
    for (int i = 0; i < max_working_points; ++i)
      grid[i] = curve.s[0] + (curve.s[n - 1] - curve.s[0]) * i / (max_working_points - 1);
    envelope_intensity(run, dimer, grid, values);
    // Both ends moved outwards by 1e-4 so that the raw end points stay inside the grid.
    grid.front() -= 1e-4;
    grid.back() += 1e-4;
    regrid(max_working_points, grid, values, n, curve.s, out);
  }
  // When the fit ended early, the last fitted point is lifted by one percent of its distance to
  // the first value, which leaves a small step there. With a first value of 100 and 10 at that
  // point it becomes 10.9. The index is fitted - 1 because fitted is a count.
  if (curve.fitted < n) {
    const int last = curve.fitted - 1;
    out[last] += 0.01 * (out[0] - out[last]);
  }
  // The limits come from the first value, so it must not be negative: std::clamp needs its lower
  // limit to be no greater than its upper one. Taking top by copy keeps the limits fixed while out
  // is overwritten.
  const double top = out[0];
  for (double& v : out) v = std::clamp(v, 1e-7 * top, top);
  return out;
}

// Writes s, the measured and the scaled calculated intensity for the full raw curve, including
// points beyond the fitted range, preceded by calculated rows down to s = 0 when the data start
// later.
void write_fit_file(RunState& run, const CurveState& curve, bool monomer) {
  std::vector<std::string> rows;
  rows.push_back(std::string(monomer ? " MONOMER I(s)exp and I(s)calc for " : " DIMER I(s)exp and I(s)calc for ") +
                 run.output_name + " " + run_date(run));
  const std::vector<double> calc = raw_grid_curve(run, curve, !monomer);
  const double c = curve.scale;
  const int n = static_cast<int>(curve.s.size());
  if (curve.s[0] > run.eps && n >= 2) {
    // The gap below the first point is divided at about the spacing of the data, with at least one
    // step. For s of 0.0105 and 0.0125 the ratio is 5.25, so nx is 5 and the added rows lie at 0,
    // 0.0021, 0.0042, 0.0063 and 0.0084. The first raw point itself comes from the main loop. The
    // first two s values must differ.
    const int nx = std::max(1, static_cast<int>(curve.s[0] / (curve.s[1] - curve.s[0])));
    std::vector<double> t(nx), it(nx);
    for (int k = 0; k < nx; ++k) t[k] = k * curve.s[0] / nx;
    envelope_intensity(run, !monomer, t, it);
    // Nothing was measured here, so the first measured intensity is repeated to fill the
    // experimental column.
    for (int k = 0; k < nx; ++k) rows.push_back(row({t[k], curve.i[0], c * it[k]}));
  }
  for (int i = 0; i < n; ++i) rows.push_back(row({curve.s[i], curve.i[i], c * calc[i]}));
  write_text_file(run, derived_name(run, monomer ? "fim" : "fid"), rows);
}

// Formats the run state as it stands and computes no new fit, so it belongs after the last
// evaluation. Lines about a curve depend on its present flag. The desired volume, the obtained
// volume, shape.r0 and stri are divisors and must not be zero.
std::vector<std::string> report_lines(const RunState& run) {
  const CurveState& m = run.mono;
  const CurveState& d = run.dimer;
  std::vector<std::string> out;
  out.push_back("");
  out.push_back(padded_text(version_field, 32) + ", time: " + run_time(run));
  out.push_back("");
  out.push_back("");
  if (m.present) out.push_back(labelled("File with experimental intensities (MONOMER) ----- ", m.file_name));
  if (d.present) out.push_back(labelled("File with experimental intensities (DIMER) ------- ", d.file_name));
  out.push_back(labelled("Starting monomer shape --------------------------- ", run.start_shape));
  if (m.present) out.push_back(labelled("Angular unit identifier (MONOMER) ---------------- ", i5(m.unit_code)));
  if (d.present) out.push_back(labelled("Angular unit identifier (DIMER) ------------------ ", i5(d.unit_code)));
  for (auto [curve, label] : {std::pair{&m, "Smax supplied / Smax taken to fit (MONOMER) ------ "},
                              std::pair{&d, "Smax supplied / Smax taken to fit (DIMER) -------- "}}) {
    if (!curve->present) continue;
    // fitted must be at least 1 for this index to be valid.
    const double s_last = curve->s.back(), s_fit = curve->s[curve->fitted - 1];
    out.push_back(labelled(label, format_text("( F7.3, A, F7.3 )", {s_last, " /", s_fit})));
    // Dividing s by the channel width gives the number of channels. With Rg = 20 the width is π/60
    // = 0.0524, so a curve given to 0.3 and fitted to 0.2 shows 5.7 / 3.8.
    out.push_back(labelled("Number of Shannon channels given / taken --------- ",
                           format_text("( F7.1, A, F7.1 )",
                                       {s_last / curve->channel, " /", s_fit / curve->channel})));
  }
  if (m.present) {
    out.push_back(labelled("MONOMER inhomogeneities filter ------------------- ", applied(m.inhomogeneity_filter)));
    out.push_back(labelled("MONOMER Flm truncation effect filter ------------- ", applied(m.truncation_filter)));
  }
  if (d.present) {
    out.push_back(labelled("DIMER inhomogeneities filter --------------------- ", applied(d.inhomogeneity_filter)));
    out.push_back(labelled("DIMER Flm truncation effect filter --------------- ", applied(d.truncation_filter)));
  }
  out.push_back("");
  out.push_back(labelled("Maximum L-value for the shape representation ----- ", i5(run.order)));
  out.push_back(labelled("Maximum L-value for the intensity calculation ---- ", i5(run.li)));
  out.push_back(labelled("Total number of model parameters ----------------- ", i5(run.parameters)));
  out.push_back(labelled("Interface layer, in angstroms -------------------- ", g114(run.layer)));
  out.push_back("");
  out.push_back(labelled("Number of search iterations / funct. eval. made -- ",
                         i5(run.iteration) + " /" + i5(run.evaluations)));
  out.push_back(labelled("Final target function value 0.5*<r,r> ------------ ", g114(run.f)));
  if (m.present) out.push_back(labelled("MONOMER weigted residuals (sum of squares) ------- ", g114(m.sum_squares)));
  if (d.present) out.push_back(labelled("DIMER weigted residuals (sum of squares) --------- ", g114(d.sum_squares)));
  out.push_back(labelled("Penalty part (sum of squares) -------------------- ", g114(run.penalty)));
  out.push_back("");
  out.push_back(labelled("I(s) working scale ------------------------------- ",
                         run.weighting == 2 ? "LOGARITHMIC" : "ABSOLUTE"));
  if (m.present) {
    out.push_back(labelled("MONOMER Chi-square ------------------------------- ", g114(m.chi)));
    out.push_back(labelled("        Chi-square relative in % ----------------- ", g114(m.chi_relative)));
  }
  if (d.present) {
    out.push_back(labelled("DIMER   Chi-square ------------------------------- ", g114(d.chi)));
    out.push_back(labelled("        Chi-square relative in % ----------------- ", g114(d.chi_relative)));
  }
  out.push_back("");
  // The fit scales the calculated curve by c, while the report states the factor for the
  // experimental one, hence the reciprocal. A zero scale is shown as 0 instead of being divided
  // by.
  auto inverse = [](const CurveState& c) { return c.scale != 0.0 ? 1.0 / c.scale : 0.0; };
  if (m.present) {
    out.push_back(labelled("Working LS multiplier for I(s)exp (MONOMER) ------ ", g114(inverse(m))));
    out.push_back(labelled("Allowed relative multiplier deviation in % ------- ", "UNLIMITED"));
  }
  if (d.present) {
    out.push_back(labelled("Working LS multiplier for I(s)exp (DIMER) -------- ", g114(inverse(d))));
    out.push_back(labelled("Allowed relative multiplier deviation in % ------- ", "UNLIMITED"));
  }
  out.push_back("");
  for (auto [curve, label] : {std::pair{&m, "Main axes of the best ellipsoid found (MONOMER) -- "},
                              std::pair{&d, "Main axes of the best ellipsoid found (DIMER) ---- "}}) {
    if (!curve->present) continue;
    // a, b and c are half axes; the report gives full lengths.
    out.push_back(labelled(label, g114(2.0 * curve->a)));
    out.push_back(std::string(52, ' ') + g114(2.0 * curve->b));
    out.push_back(std::string(52, ' ') + g114(2.0 * curve->c));
  }
  out.push_back("");
  if (m.present) {
    out.push_back(labelled("Porod volume (MONOMER) --------------------------- ", g114(m.porod_volume)));
    out.push_back(labelled("Ellipsoid volume (MONOMER) ----------------------- ", g114(m.v_ell)));
  }
  if (d.present) {
    out.push_back(labelled("Porod volume (DIMER ) ---------------------------- ", g114(d.porod_volume)));
    out.push_back(labelled("Ellipsoid volume (DIMER) ------------------------- ", g114(d.v_ell)));
  }
  const std::string volume_flag = adjusted(run.adjust_volume);
  out.push_back(labelled("Envelope volume EXPECTED volUsr ------------------ ", g114(run.v_des)));
  out.push_back(labelled("Envelope volume OBTAINED (" + volume_flag + ") -------------- ", g114(run.volume)));
  // The relative shortfall is positive when the envelope is too small: a volume of 90 against 100
  // expected gives 0.1.
  out.push_back(labelled("Penalty for volume deflection | weight ----------- ",
                         g114(1.0 - run.volume / run.v_des) + " |" + g92(run.lambda_v)));
  out.push_back("");
  out.push_back(" Integral parameters");
  out.push_back(" -------------------");
  out.push_back(labelled("Radius of equivalent sphere Bsc (" + volume_flag + ") ------- ", g114(run.shape.r0)));
  out.push_back(labelled("Envelope volume obtained (" + volume_flag + ") -------------- ", g114(run.volume)));
  out.push_back(labelled("Triangulated envelope surface Stri --------------- ", g114(run.stri)));
  out.push_back(labelled("Estimated surface curvature ---------------------- ", g114(run.scur)));
  out.push_back(labelled("Orthogonalized envelope surface Sort ------------- ", g114(run.sort)));
  out.push_back(labelled("Envelope enthropy -------------------------------- ", g114(run.entropy)));
  out.push_back(labelled("Envelope negativity               | penalty weight ",
                         g114(run.negativity) + " |" + g92(run.lambda_n)));
  const double shift = std::sqrt(run.xc * run.xc + run.yc * run.yc + run.zc * run.zc);
  out.push_back(labelled("Center of mass shifted by         | penalty weight ",
                         g114(shift) + " |" + g92(run.lambda_d)));
  out.push_back(labelled("Center of mass shifted along Z-axis by ----------- ", g114(run.zc)));
  out.push_back(labelled("Rg ----------------------------------------------- ", g114(run.rg)));
  // For a sphere, S·Rg/V is 3·sqrt(3/5) = 2.324, so this measure starts near 0.02 and grows for
  // less compact bodies. The blank alternative to USED has the same width.
  out.push_back(labelled("\"Complexity\" Stri * Rg / V  -  2.3 --------------- ",
                         g114(run.rg * run.stri / run.volume - 2.3) + " |" +
                             (run.complexity_type == 0 ? " USED" : "     ")));
  if (run.complexity_type == 0)
    out.push_back(labelled("Used MolWeight and Rg for complexity penalty ----- ",
                           format_text("( G10.3, A, G10.3 )", {run.mw, ",", run.rg_des})));
  out.push_back(labelled("\"Complexity\" Scur / Bsc * 3.0 -------------------- ",
                         g114(3.0 * run.scur / run.shape.r0) + " |" +
                             (run.complexity_type == 1 ? " USED" : "     ")));
  if (run.complexity_usage == 1)
    out.push_back(labelled("Desired \"complexity\" value ----------------------- ", g114(run.c_des)));
  // With complexity_usage 1 the penalty concerns the distance from the desired value, so the
  // signed difference is shown; otherwise the complexity itself is.
  out.push_back(labelled("Penalty for surface \"complexity\"  | penalty weight ",
                         g114(run.complexity_usage == 1 ? run.complexity - run.c_des : run.complexity) +
                             " |" + g92(run.lambda_c)));
  out.push_back(labelled("( Stri - Sort ) / Stri --------------------------- ",
                         g114((run.stri - run.sort) / run.stri)));
  // The state holds half the distance between the centres, so it is doubled here.
  if (d.present)
    out.push_back(labelled("Distance between monomer centers ----------------- ", g114(2.0 * run.half_distance)));
  out.push_back(labelled("Monomer fraction in dimer sample (" + std::string(adjusted(run.adjust_fraction)) +
                             ") ------ ",
                         g114(run.fraction)));
  // Prints the entries at index 1 to order, so the vector needs order + 1 elements; index 0 is
  // skipped. A full line is flushed after five values and the rest after the loop: order 7 gives
  // lines of 5 and 2, order 5 a single line.
  auto five_per_line = [&](const std::vector<double>& values) {
    std::string line;
    int k = 0;
    for (int l = 1; l <= run.order; ++l) {
      line += format_text("( E14.5 )", {values[l]});
      if (++k == 5) {
        out.push_back(line);
        line.clear();
        k = 0;
      }
    }
    if (!line.empty()) out.push_back(line);
  };
  out.push_back(" Model harmonic weights, starting from 1:");
  five_per_line(run.harmonic_power);
  // w_ref is empty by default and is read just here, so a harmonic weight above the threshold
  // requires that the reference values have been filled in.
  if (run.lambda_h > 1e-7) {
    out.push_back(" Reference harmonic weights:");
    five_per_line(run.w_ref);
    out.push_back(labelled("Penalty for harmonic weight       | penalty weight ",
                           g114(run.harmonic_deviation) + " |" + g92(run.lambda_h)));
  }
  out.push_back("");
  out.push_back(" ====================End=of=file===================");
  return out;
}

}  // namespace

// base keeps the dot, so the output name out.flm with the suffix fim gives out.fim.
std::string derived_name(const RunState& run, std::string_view suffix) {
  return run.base + std::string(suffix);
}

// Replaces an existing file of that name. A failure to open, write or close is reported once
// through report_write_failure, and the caller goes on.
void write_text_file(RunState& run, const std::string& name,
                     const std::vector<std::string>& records) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(file_unit, name, spec) != 0) {
    report_write_failure(run, name);
    return;
  }
  const bool written = write_records(file_unit, records);
  // The close is evaluated first so that the unit is released even when a record failed; with the
  // two conditions swapped, a failed write would skip it. A failing close also counts, since data
  // may reach the disk only then.
  if (close_unit(file_unit) != 0 || !written) report_write_failure(run, name);
}

void write_working_curve_file(RunState& run, const CurveState& curve, bool monomer) {
  std::vector<std::string> rows = {monomer ? " monomer IsExpM; erExpM" : " dimer IsExpD, erExpD"};
  for (int i = 0; i < curve.points(); ++i) rows.push_back(row({curve.ws[i], curve.wi[i], curve.wsigma[i]}));
  write_text_file(run, derived_name(run, monomer ? "mon" : "dim"), rows);
}

// Covers the first n_ell working points, the region of the ellipsoid fit, so ell_intensity must
// hold at least that many values.
void write_ellipsoid_fit_file(RunState& run, const CurveState& curve, bool monomer) {
  std::vector<std::string> rows = {monomer ? " IsExpM; IsEllM" : " IsExpD; IsEllD"};
  for (int i = 0; i < curve.n_ell; ++i)
    rows.push_back(row({curve.ws[i], curve.wi[i], curve.ell_intensity[i]}));
  write_text_file(run, derived_name(run, monomer ? "em1" : "ed1"), rows);
}

void write_reference_file(RunState& run, const CurveState& curve, bool monomer) {
  // Works on a copy, so the recount below leaves the coefficients in the run state unchanged.
  ShapeCoefficients ref = curve.ell_flm;
  std::string name = derived_name(run, monomer ? "em2" : "ed2");
  OpenSpec spec;
  spec.status = FileStatus::replace;
  // A trial open and close finds out whether the name can be written, so that a failure is
  // reported in the usual way before loflms is given the name.
  if (open_unit(file_unit, name, spec) != 0) {
    report_write_failure(run, name);
    return;
  }
  close_unit(file_unit);
  ref.count = 0;
  // count is set to the number of active (l, m) pairs, taken from the flags instead of the stored
  // value.
  for (int j = 0; j < block_size; ++j) ref.count += ref.active[j] == 1;
  loflms("WRITE", file_unit, name, ref);
}

// Writes the main result first, then a fit file for each curve present. A failure of the main file
// does not hold back the fits.
void write_result_and_fits(RunState& run) {
  std::string title = "  " + run_date(run) + " I(s):";
  for (const CurveState* curve : {&run.mono, &run.dimer})
    if (curve->present) title += " " + curve->file_name;
  title += format_text("( A, I2, A, I2 )", {" LM:", run.order, "/", run.li});
  // The title is stored in run.shape because loflms writes it from there. It is cut at 80
  // characters, so long curve file names can push the order figures at its end out.
  run.shape.title = padded_text(title.substr(0, std::min<std::size_t>(title.size(), 80)), 80);
  // The coefficients go to a scratch file of the run first; with the report lines after them
  // they reach the output name as one whole file, so that a full disk leaves the earlier file
  // as it was, never one cut or without its report.
  std::string scratch = run_scratch_file("duoshape.flm");
  loflms("WRITE", file_unit, scratch, run.shape);
  // Binary mode takes the coefficient text over byte for byte, so its line ends are not translated
  // before the report is added.
  std::ifstream written(scratch, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  written.close();
  for (const std::string& line : report_lines(run)) (bytes += line) += '\n';
  if (!write_whole_text(run.output_name, bytes)) report_write_failure(run, run.output_name);
  if (run.mono.present) write_fit_file(run, run.mono, true);
  if (run.dimer.present) write_fit_file(run, run.dimer, false);
}

// Writes two tables per curve present: the plain intensities with an s⁴ column, and the weighted
// ones with residuals. Both need the calculated curve, weights and residuals on the current
// working grid.
void write_working_files(RunState& run) {
  for (auto [curve, monomer] : {std::pair{&run.mono, true}, std::pair{&run.dimer, false}}) {
    if (!curve->present) continue;
    const CurveState& c = *curve;
    std::vector<std::string> wr = {monomer ? " Working IsExp, IsCal, and IsExp*s^4 (MONOMER)"
                                           : " Working IsExp, IsCal, and IsExp*s^4 (DIMER)"};
    std::vector<std::string> we = {monomer ? " Working weighted IsExp, IsCal, and residuals (MONOMER)"
                                           : " Working weighted IsExp, IsCal, and residuals (DIMER)"};
    for (int i = 0; i < c.points(); ++i) {
      // ws2 holds s², so its square supplies the s⁴ factor.
      wr.push_back(row({c.ws[i], c.wi[i], c.scale * c.calculated[i], c.ws2[i] * c.ws2[i] * c.wi[i]}));
      // A first point at s = 0 is left out of the weighted table alone, so 100 working points can
      // give 100 rows in the first file and 99 in the second.
      if (i == 0 && c.ws[0] < 1e-7) continue;
      we.push_back(row({c.ws[i], c.weight[i] * c.wi[i], c.weight[i] * c.scale * c.calculated[i],
                        c.residual[i]}));
    }
    write_text_file(run, derived_name(run, monomer ? "wrm" : "wrd"), wr);
    write_text_file(run, derived_name(run, monomer ? "wem" : "wed"), we);
  }
}

// Saves the current envelope and its calculated curves as artificial data under fixed names, not
// derived from the output name, so a later run in the same directory replaces them.
void write_test_body_files(RunState& run) {
  ShapeCoefficients body = run.shape;
  body.title = padded_text("Test body", 80);
  std::string name = "s20strt.flm";
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(file_unit, name, spec) != 0) {
    report_write_failure(run, name);
  } else {
    close_unit(file_unit);
    loflms("WRITE", file_unit, name, body);
  }
  for (auto [curve, monomer] : {std::pair{&run.mono, true}, std::pair{&run.dimer, false}}) {
    std::vector<std::string> rows = {monomer ? " MONOMER IsCalM, erExpM" : " DIMER IsCalD, erExpD"};
    // The loop alone depends on the curve being present; an absent one still gets a file holding
    // just the heading.
    if (curve->present)
      for (int i = 0; i < curve->points(); ++i)
        rows.push_back(format_text("( 3D24.16 )", {curve->ws[i], curve->calculated[i],
                                                   0.03 * curve->calculated[i]}));
    write_text_file(run, monomer ? "s20strtm.dat" : "s20strtd.dat", rows);
  }
}

}  // namespace pelmo::duoshape
