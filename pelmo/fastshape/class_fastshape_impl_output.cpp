// The output files of a run: the solvent and particle models with their headers, the fit on
// the experimental s values (.fit) and the fit against the measured data (.fir). Both fits are
// resampled from the grid by a cubic spline through log10 |I|.
#include <cmath>
#include <limits>

#include "class_commandline_arguments_impl.hpp"  // for fastshape_version_line
#include "class_configuration_impl.hpp"  // for configuration
#include "class_fastshape_impl.hpp"
#include "class_pdb_impl.hpp"            // for pdb_model_build, pdb_write_header, pdb_write_phase
#include "class_pdis_impl.hpp"           // for pdis_file
#include "num/machine_constants.hpp"     // for x02rmdc
#include "sasdata/curve_conditioning.hpp"  // for respline
#include "sys/format.hpp"                // for format_text
#include "sys/units.hpp"                 // for open_unit, write_line, close_unit
#include "util_die.hpp"                  // for util_die
#include "util_getunit.hpp"              // for util_getunit

namespace pelmo::fastshape {
namespace {

constexpr double four_thirds_pi = 4.1887902047863905;

// A result file written from the start on a free unit: close() gives it its name (a failed
// write stops the run); a file left unclosed by a stop goes with the scope.
class output_file {
 public:
  explicit output_file(const std::string& name) : unit_(util_getunit()) {
    OpenSpec spec;
    spec.status = FileStatus::replace;
    spec.role = FileRole::result;
    if (open_unit(unit_, name, spec) != 0) util_die(name, "cannot create the file");
  }
  ~output_file() { discard_unit(unit_); }
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  int unit() const { return unit_; }
  void line(std::string_view text) const { write_line(unit_, text); }
  void close() const { close_unit(unit_); }

 private:
  int unit_;
};

// The grid curve resampled at the points: 10^spline(log10 |I|).
std::vector<double> resampled(const std::vector<double>& grid, const std::vector<double>& values,
                              const std::vector<double>& at) {
  std::vector<double> logs(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) logs[i] = std::log10(std::fabs(values[i]));
  std::vector<double> result(at.size());
  respline(static_cast<int>(grid.size()), grid, logs, static_cast<int>(at.size()), at, result);
  for (double& v : result) v = std::pow(10.0, v);
  return result;
}

// The experimental s values at or below the last grid point.
std::vector<double> used_points(const fastshape_run& run) {
  const double s_top = run.s_grid.back();
  std::vector<double> used;
  for (double s : run.s_exp) {
    if (s <= s_top) used.push_back(s);
  }
  return used;
}

}  // namespace

void fastshape_write_step_model(fastshape_run& run) {
  pdb_model pm;
  pdb_model_build(pm, run.model, false);
  output_file file(run.prefix + "-1.pdb");
  pdb_write_phase(pm, file.unit(), phase_particle);
  file.close();
}

void fastshape_write_output(fastshape_run& run, const configuration& config,
                            const pdis_file& data) {
  run.log.write("Preparing output files", "pdb, fit, fir");
  fastshape_write_pdb(run, config);
  fastshape_write_fit(run, config);
  fastshape_write_fir(run, config, data);
}

void fastshape_write_pdb(fastshape_run& run, const configuration& config) {
  const int total = run.model.tree().count();
  const int particle = run.model.particle_count();
  const double r = run.model.atom_radius();
  pdb_model pm;
  pdb_model_build(pm, run.model, config.chained);
  {
    output_file file(run.prefix + "-0.pdb");
    pdb_write_header(file.unit(), fastshape_version_line, total, total - particle,
                     "solvent", {});
    pdb_write_phase(pm, file.unit(), phase_solvent);
    file.close();
  }
  pdb_header_values values;
  values.radius = r;
  values.volume = four_thirds_pi * r * r * r;
  if (particle > 0) {
    values.center = run.model.center(phase_particle);
    values.rg = run.model.rg(phase_particle);
  }
  values.dmax = dummy_atom_model_dmax(run.model.atoms(), phase_particle, r);
  output_file file(run.prefix + "-1.pdb");
  pdb_write_header(file.unit(), fastshape_version_line, total, particle, "particle",
                   values);
  pdb_write_phase(pm, file.unit(), phase_particle);
  file.close();
}

void fastshape_write_fit(fastshape_run& run, const configuration&) {
  intensity model;
  intensity_fit_scale(model, run.target, run.fitted, run.weights);
  const std::vector<double> used = used_points(run);
  const auto target = resampled(run.s_grid, run.target.values, used);
  const auto fit = resampled(run.s_grid, model.values, used);
  output_file file(run.prefix + ".fit");
  for (std::size_t i = 0; i < used.size(); ++i) {
    file.line(format_text("(3E14.4)", {used[i], target[i], fit[i]}));
  }
  file.close();
}

void fastshape_write_fir(fastshape_run& run, const configuration&, const pdis_file& data) {
  intensity model;
  intensity_fit_scale(model, run.target, run.fitted, run.weights);
  const std::size_t m = used_points(run).size();
  std::size_t z = 0;
  for (std::size_t k = 0; k < m; ++k) z += data.curve[k][1] == 0.0;
  if (m < z + 2) {
    run.log.write("Fit to the data", "not written (fewer than two measured points)");
    return;
  }
  std::vector<double> s;
  for (std::size_t k = z; k < m; ++k) s.push_back(data.curve[k][0]);
  auto fit = resampled(run.s_grid, model.values, s);
  // Zero errors or regularised intensities would divide by zero: they are floored, as the
  // suite's other .fir writers do, at the square root of the smallest normal number.
  const double floor = std::sqrt(x02rmdc(3));
  double chi2 = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& row = data.curve[z + i];
    fit[i] = (fit[i] + run.target.constant) * row[3] / std::max(std::fabs(row[4]), floor);
    const double d = (row[1] - fit[i]) / std::max(std::fabs(row[2]), floor);
    // A floored error can still make the square overflow: each term stays below
    // largest / rows, so the sum is finite (and the header shows stars, not infinity).
    chi2 += std::min(d * d, std::numeric_limits<double>::max() / static_cast<double>(s.size()));
  }
  const double chi = std::sqrt(chi2 / (static_cast<double>(s.size()) - 1));
  output_file file(run.prefix + ".fir");
  file.line(format_text("('   sExp  |  iExp |  Err | iFit(+Const) | SQRT(Chi)=', F8.3)", {chi}));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& row = data.curve[z + i];
    file.line(format_text("(4E14.4)", {row[0], row[1], row[2], fit[i]}));
  }
  file.close();
}

}  // namespace pelmo::fastshape
