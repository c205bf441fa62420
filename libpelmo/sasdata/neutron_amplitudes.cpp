// The neutron amplitude engine: the atom pass of atfalmx with the neutron typing (deuterium,
// the histidine ring NH, chains) and one length table per chain in place of the form factors.
// The tables are built once per chain before the pass; an atom takes the table of its chain,
// which gives the same sums as rebuilding the table at every change of chain.
#include <cmath>

#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/neutron_lengths.hpp"   // for ffactnr
#include "sasdata/pdb_io.hpp"            // for center
#include "sasdata/scattering_types.hpp"  // for type_volume

namespace pelmo {

void prepare_neutron_tables(int lmax, std::span<const double> s, double rmax,
                            const NeutronContrast& contrast, bool envelope_only,
                            AccumulationSetup& t) {
  const int n = static_cast<int>(s.size());
  t.radiation = Radiation::neutron;
  t.lmax = lmax;
  t.s = s;
  t.form_factors.assign(contrast.chains.size() + 1, TypeFormFactors(neutron_type_count));
  for (std::size_t c = 0; c <= contrast.chains.size(); ++c) {
    const double p = c == 0 ? 0.0 : contrast.deuteration[c - 1];
    ffactnr(p, contrast.solvent_d2o, contrast.nonexchanged_nh, s, n, t.form_factors[c]);
  }
  t.volume_weight.resize(neutron_type_count);
  for (int type = 1; type <= neutron_type_count; ++type) {
    const double v = type_volume(type);
    t.volume_weight[type - 1] =
        v * std::exp(-std::pow(v, 2.0 / 3.0) * s[0] * s[0] / (4 * 3.141592653589793));
  }
  if (!envelope_only) fill_bessel_table(lmax, rmax, s[n - 1], t.bessel);
}

AtomModelSummary atfalmn(int model_unit, int log_unit, const AtomAmplitudeRequest& request,
                         HydrogenMode& mode, const NeutronContrast& contrast,
                         std::vector<double>& envelope, AmplitudeSet& a, AmplitudeSet& c) {
  if (request.request_explicit_hydrogens) mode.explicit_hydrogens = true;
  const PdbCentre centre = detail::centre_of_request(model_unit, log_unit, request, mode);
  AccumulationSetup setup;
  prepare_neutron_tables(request.lmax, request.s, centre.extent, contrast, request.envelope_only,
                         setup);
  if (!request.envelope_only && request.volume_weight_per_point) {
    fill_point_volume_weights(neutron_type_count, request.s, setup);
  }
  setup.envelope_only = request.envelope_only;
  setup.atom_count = centre.count;
  detail::apply_request_options(request, setup);
  AtomReadingSetup reading =
      detail::reading_of_request(Radiation::neutron, request, mode, centre, log_unit);
  reading.chains = contrast.chains;
  AtomModelSummary summary = detail::run_atom_pass(model_unit, log_unit, reading, setup, a, c);
  envelope = std::move(summary.envelope);
  summary.envelope.clear();
  return summary;
}

}  // namespace pelmo
