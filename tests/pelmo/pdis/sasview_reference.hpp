// Reference figures of SasView's P(r) inversion (Debian python3-sasview 5.0.5, Invertor with 10
// terms, d_max 95 Å, at the alpha of its estimate_alpha) on the measured conalbumin curve, written
// by tools/explore/sasview_pr_compare.py: Rg 31.54 Å, I(0) 0.2519 (31.88 Å and 0.2534 at alpha 0),
// and its unit-area p(r) on 61 knots from 0 to 95 Å (median 38.14 Å).
#pragma once

#include <array>

namespace pelmo::pdis::testing {

inline constexpr int sasview_knots = 61;
inline constexpr double sasview_dmax = 95;
inline constexpr std::array<double, sasview_knots> sasview_unit_area_pr = {
    0, 0.000430565, 0.00165641, 0.00349351, 0.00567711, 0.00791456,
    0.0099417, 0.0115703, 0.0127164, 0.013405, 0.0137506, 0.0139206,
    0.0140901, 0.0144003, 0.0149294, 0.0156805, 0.01659, 0.0175505,
    0.0184414, 0.0191591, 0.0196396, 0.019867, 0.0198691, 0.0197021,
    0.0194293, 0.0191016, 0.0187443, 0.018354, 0.017905, 0.0173627,
    0.016699, 0.0159053, 0.0149985, 0.0140185, 0.0130192, 0.0120541,
    0.0111637, 0.0103665, 0.0096567, 0.00900969, 0.00839302, 0.00777895,
    0.00715508, 0.00652951, 0.00592903, 0.00539089, 0.00495084, 0.004631,
    0.00443133, 0.0043273, 0.00427431, 0.00421762, 0.00410464, 0.00389612,
    0.00357301, 0.00313732, 0.00260726, 0.00200859, 0.00136552, 0.000694024,
    5.68646e-17,
};

}  // namespace pelmo::pdis::testing
