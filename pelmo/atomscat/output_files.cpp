// Output files of an X-ray model: the fit file with its extension rows below the first data
// point, the intensity file and the net amplitudes, written through the shared curve table
// and output section.
#include "output_files.hpp"

#include <algorithm>

#include "sasdata/atom_program_outputs.hpp"  // for write_curve_table, write_atom_output_section
#include "sasdata/multipole_tables.hpp"      // for packed_count
#include "sys/fixed_text.hpp"                // for padded_text, significant_part
#include "sys/format.hpp"                    // for format_text

namespace pelmo::atomscat {

namespace {

// The model's log10 curve at x, spline interpolated as in the fit.
std::vector<double> model_at(const ModelData& m, std::span<const double> intensity,
                             std::span<const double> x) {
  LogSpline spline;
  // The spline is prepared for one set of x values, and evaluate then fills one result for each of
  // them, so out must have the size of x.
  spline.prepare(m.s, 1, m.points, x);
  std::vector<double> out(x.size());
  spline.evaluate(intensity, out);
  return out;
}

bool write_fit_file(const OutputSet& o) {
  const ExperimentalCurve& c = *o.curve;
  const FitResult& f = *o.fit;
  std::vector<double> s, data, model;
  const double s1 = c.s[0];
  // Rows are added between zero and the first data point. Data that start at 0 need none, and a
  // single point gives no spacing to use.
  if (s1 != 0.0 && c.s.size() >= 2) {
    // The step is the first data spacing but at least 0.002. With s1 = 0.011 and a spacing of
    // 0.004, nx is 3 and the rows lie at 0, 0.004 and 0.008. At 256 rows the step is stretched
    // instead: s1 = 0.6 uses 0.6/256 and ends near 0.598.
    double h = std::max(c.s[1] - s1, 0.002);
    int nx = static_cast<int>(s1 / h + 1);
    if (nx >= 256) {
      nx = 256;
      h = s1 / 256;
    }
    std::vector<double> x(nx);
    // The model is evaluated just above zero, while the row itself is written with s = 0.
    x[0] = 1e-8;
    for (int k = 2; k <= nx; ++k) x[k - 1] = (k - 1) * h;
    const std::vector<double> extension = model_at(o.model, f.intensity, x);
    for (int k = 1; k <= nx; ++k) {
      s.push_back(k == 1 ? 0.0 : x[k - 1]);
      // No measurement exists here, so a tenth of the first data value fills the column. The model
      // values are multiplied by the scale to join f.model, which is appended as it stands.
      data.push_back(0.1 * f.data[0]);
      model.push_back(f.scale * extension[k - 1]);
    }
  }
  s.insert(s.end(), c.s.begin(), c.s.end());
  data.insert(data.end(), f.data.begin(), f.data.end());
  model.insert(model.end(), f.model.begin(), f.model.end());
  return write_curve_table(work_unit, o.base + ".fit", significant_part(o.fit_title), "(5E14.6)",
                           {s, data, model});
}

bool write_intensity_file(const OutputSet& o) {
  const ModelData& m = o.model;
  const SolventParameters& q = o.parameters;
  const double rg_s = slope_rg(std::span<const double>(m.s), o.intensity);
  const double volume = o.fit ? o.fit->volume_shown : m.geometry.volume;
  const std::string title = format_text(
      "( ' Dif/Atom/Shape/Bord ',A12, ' Dro:', F7.3,                     "
      "' Ra:', F7.4,' Rg:',F5.2, ' Vtot:',F8.0)",
      {padded_text(m.pdb_name, 12), q.shell_contrast, q.atomic_radius, rg_s, volume});
  const PartialIntensities& p = o.partials;
  std::vector<double> excluded(m.points), border(m.points);
  // Each partial intensity gets the square of its amplitude's factor, so a contrast of 0.03 enters
  // as 0.0009. The cross terms appear in no column, so the three parts do not add up to the total.
  for (int j = 0; j < m.points; ++j) {
    excluded[j] = o.g[j] * o.g[j] * p.excluded[j];
    border[j] = q.shell_contrast * q.shell_contrast * p.border[j];
  }
  return write_curve_table(work_unit, o.base + ".int", title, "(5E14.6)",
                           {m.s, o.intensity.first(m.points),
                            std::span<const double>(p.atoms).first(m.points), excluded, border});
}

bool write_amplitude_file(const OutputSet& o) {
  const ModelData& m = o.model;
  AmplitudeSet net(m.lmax, m.points);
  for (int k = 1; k <= m.points; ++k) {
    for (int j = 1; j <= packed_count(m.lmax); ++j) {
      // Amplitudes count s points from 1 and g counts from 0, hence k - 1. C must already be
      // normalised per atom, as run_model leaves it, to match g.
      net(j, k) = m.a(j, k) - o.g[k - 1] * m.c(j, k) + o.parameters.shell_contrast * m.b(j, k);
    }
  }
  return write_net_amplitude_file(o.base, m, net);
}

}  // namespace

void write_model_outputs(const OutputSet& o, ProgramOption option, RunStatus& status) {
  AtomOutputWriters writers;
  // Without a fit this writer stays empty, because write_fit_file dereferences both the curve and
  // the fit pointer. The lambdas hold o by reference and are meant to run within this call.
  if (o.fit) writers.fit = [&] { return write_fit_file(o); };
  writers.intensity = [&] { return write_intensity_file(o); };
  writers.amplitudes = [&] { return write_amplitude_file(o); };
  write_atom_output_section(program_words, o.base, option, writers, status);
}

}  // namespace pelmo::atomscat
