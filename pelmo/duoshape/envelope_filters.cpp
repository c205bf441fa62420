// The two optional corrections of the working curves (Expert mode): the inhomogeneity filter
// subtracts a scaled estimate of the surface fluctuation scattering (three zonal orders around
// π·Rg/D, averaged over random orientations, scaled by porcon's tail fit), and the truncation
// filter multiplies the curve by I_ellFlm/I_ell of the reference ellipsoid.
#include <algorithm>
#include <cmath>

#include "dimer_scattering.hpp"       // for inhint
#include "sasdata/guinier_porod.hpp"  // for porcon
#include "stages.hpp"
#include "sys/captions.hpp"  // for outdnum
#include "sys/dialogue.hpp"  // for askyon, askinum, askdnum
#include "sys/format.hpp"    // for write_formatted, format_text
#include "sys/messages.hpp"  // for i05mes
#include "sys/units.hpp"     // for console_output_unit

namespace pelmo::duoshape {
namespace {

// Corrects the working intensities of the monomer and dimer curves in place, when the user asks
// for it. apply_filters takes the curves that are present one after the other and runs the
// inhomogeneity filter before the truncation filter, so the second works on what the first has
// left. Both filters write a text table of the old and new values before they change the curve.
// They rely on the envelope radius of gyration, the shape coefficients and the ellipsoid
// intensities already being in the CurveState.
void blank_line() { write_formatted(console_output_unit, "()"); }

void inhomogeneity_filter(RunState& run, CurveState& curve, bool monomer) {
  // Set before any return, so that the flag reads 'N' unless the user agrees.
  curve.inhomogeneity_filter = 'N';
  if (!run.expert) return;
  blank_line();
  askyon(monomer ? "Apply MONOMER inhomogeneities filter?" : "Apply DIMER inhomogeneities filter?",
         "N", curve.inhomogeneity_filter);
  if (curve.inhomogeneity_filter != 'Y') return;
  int nmc = 30;
  do {
    askinum("Number of Monte-Carlo simulations", nmc);
  } while (nmc < 0);
  const double rg = curve.rg_env;
  // The factor is π/18, which keeps x = π·Rg/size at 18 or less. For Rg = 30 the smallest size is
  // 5.24 and the default 5.29; for Rg = 20 the floor of 5 takes over.
  const double d_min = rg * 0.17453292519943295;
  const double default_size = std::max(1.0099999997764826 * d_min, 5.0);
  double size = default_size;
  for (;;) {
    size = default_size;
    askdnum("Typical size of density fluctuations, A", size);
    if (size >= d_min) break;
    i05mes(" Too small size specified.");
  }
  const double x = rg * M_PI / size;
  const int lc = static_cast<int>(x);
  // Orders below 1 carry no fluctuation pattern: they are skipped, the others renormalised.
  std::vector<std::pair<int, double>> orders;
  double total = 0.0;
  for (int l2 = lc - 1; l2 <= lc + 1; ++l2) {
    if (l2 < 1) continue;
    // Weights fall off linearly with the distance from x. For x = 12.4 the orders 11, 12 and 13
    // get 0.6, 1.6 and 1.4, which become 0.167, 0.444 and 0.389 after division by 3.6. For x below
    // 1 just order 1 remains, with full weight.
    const double w = 2.0 - std::abs(x - l2);
    orders.push_back({l2, w});
    total += w;
  }
  const int n = curve.points();
  std::vector<double> inh(n, 0.0), pass(n);
  blank_line();
  i05mes(" ESTIMATION OF INHOMOGENEITIES SCATTERING. WAIT, PLEASE.");
  PowerCoefficients fp(curve.ell_flm.series_count);
  // The shape fills the first power block, from which powflm builds the higher ones, so this order
  // is fixed. run.three_j must already have been built for the same run.li, which powflm asserts.
  fp.set_shape(curve.ell_flm);
  powflm(fp, run.order, run.li, curve.ell_flm.active, run.three_j);
  int p = 0;
  for (auto& [l2, w] : orders) {
    w /= total;
    ++p;
    write_formatted(console_output_unit, "( A, I3 )", {" l2  = ", l2});
    write_formatted(console_output_unit, "( A, G12.4 )", {" DEL = ", M_PI * rg / l2});
    write_formatted(console_output_unit, "( A, G12.4 )", {" W   = ", w});
    inhint(fp, run.li, curve.bsc_ell_flm, fp.powers(), curve.ws, n, l2, size, nmc, run_stamp(run),
           pass);
    // The normalised weights make this running sum a weighted mean of the passes.
    for (int i = 0; i < n; ++i) inh[i] += w * pass[i];
    write_formatted(console_output_unit, "( A, I1, A, I1, A )",
                    {" Pass ", p, " of ", static_cast<int>(orders.size()), " completed."});
  }
  double c = 0.0;
  int status = 0;
  porcon(curve.wi, inh, curve.ws, n, c, status);
  // When no scale is found, the flag goes back to 'N' and the curve stays as it was.
  if (status < 0) {
    curve.inhomogeneity_filter = 'N';
    return;
  }
  std::vector<std::string> rows;
  rows.push_back(monomer ? " Monomer inhom. filter: IsExpMIni; IsInhM; IsExpMRes; IsExpMRes*S^4, IsExpM*S^2"
                         : " Dimer inhom. filter: IsExpIniD; IsInhD; IsExpResD; IsExpResD*S^4; IsExpD*S^2");
  for (int i = 0; i < n; ++i) {
    const double rest = curve.wi[i] - c * inh[i];
    rows.push_back(format_text("( G14.6, 5E14.5 )",
                               {curve.ws[i], curve.wi[i], c * inh[i], rest,
                                std::pow(curve.ws[i], 4) * rest, curve.ws2[i] * curve.wi[i]}));
  }
  write_text_file(run, derived_name(run, monomer ? "inm" : "inz"), rows);
  // Done after the rows are built, because they list the uncorrected intensities.
  for (int i = 0; i < n; ++i) curve.wi[i] -= c * inh[i];
}

void truncation_filter(RunState& run, CurveState& curve, bool monomer) {
  curve.truncation_filter = 'N';
  if (!run.expert) return;
  askyon(monomer ? "Apply MONOMER Flm truncation filter?" : "Apply DIMER Flm truncation filter?",
         "N", curve.truncation_filter);
  if (curve.truncation_filter != 'Y') return;
  const int n = curve.points();
  std::vector<std::string> rows;
  rows.push_back(monomer ? " MONOMER Flm FILTER: IsExpM; IsEllM; IsEllFlmM; IsExpFiltered"
                         : " DIMER FLM FILTER: IsExpD; IsEllD; IsEllFlmD; IsExpFilteredD");
  std::vector<double> ratio(n);
  for (int i = 0; i < n; ++i) {
    // The least-squares factor would cancel in this ratio, so it is applied just to the file
    // columns. With 200 for the ellipsoid and 190 for its Flm envelope the ratio is 0.95, and an
    // intensity of 1000 becomes 950.
    ratio[i] = curve.i_ell_flm[i] / curve.i_ell[i];
    const double k = curve.ell_factor;
    rows.push_back(format_text("( G14.6, 4E14.5 )", {curve.ws[i], curve.wi[i], k * curve.i_ell[i],
                                                     k * curve.i_ell_flm[i], ratio[i] * curve.wi[i]}));
  }
  write_text_file(run, derived_name(run, monomer ? "em3" : "ed3"), rows);
  outdnum(console_output_unit, monomer ? " 3-axes ellipsoid volume" : " 3-axes ellipsoid volume (dimer)",
          curve.v_ell);
  outdnum(console_output_unit,
          monomer ? " Ellipsoid Flm envelope volume" : " Ellipsoid Flm envelope vol. (dimer)",
          curve.v_env);
  for (int i = 0; i < n; ++i) curve.wi[i] *= ratio[i];
  i05mes(monomer ? " Monomer Flm truncation filter APPLIED." : " Dimer Flm truncation filter APPLIED.");
}

}  // namespace

// The filters change the curves in place, so a second call would offer to correct curves that are
// already corrected.
void apply_filters(RunState& run) {
  if (run.mono.present) {
    inhomogeneity_filter(run, run.mono, true);
    truncation_filter(run, run.mono, true);
  }
  if (run.dimer.present) {
    inhomogeneity_filter(run, run.dimer, false);
    truncation_filter(run, run.dimer, false);
  }
}

}  // namespace pelmo::duoshape
