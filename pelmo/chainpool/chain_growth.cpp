// Random growth of one flexible Cα segment. The bond-angle tables and the random-coil dihedral
// counts are the program's statistics of Cα chains; the native dihedral test scores against the
// angle-dihedral map that domainlink's linkers share (chainpen, as a penalty over four points).
#include "chain_growth.hpp"

#include <algorithm>
#include <cmath>

#include "num/random.hpp"              // for ran1
#include "sasdata/chain_dihedrals.hpp"  // for chainpen, dihedral_at
#include "sasdata/geometry.hpp"        // for chain_directions, dist2, poldec

namespace pelmo::chainpool {
namespace {

// The bond length squared: the clash bound and the divisor of the bond-angle cosine.
constexpr double bond_squared = 14.44;
// 36/π: radians to 5° bins; 180/π: radians to degrees.
constexpr double bins_per_radian = 11.459155902616464;
constexpr double degrees_per_radian = 57.29577951308232;
// Bending bins 16..29 (75° to 145°) hold the only non-zero entries of either table.
constexpr int first_counted_bin = 16;
constexpr int counted_bins = 14;
// The largest count of the random-coil dihedral table (dihedral bin 11, bending bin 18).
constexpr float largest_count = 59966.0f;

// The tables are single-precision values held in double precision.
constexpr std::array<double, bending_bins> bending_table(const std::array<float, counted_bins>& v) {
  std::array<double, bending_bins> table{};
  for (int k = 0; k < counted_bins; ++k) table[first_counted_bin - 1 + k] = static_cast<double>(v[k]);
  return table;
}

constexpr std::array<double, bending_bins> random_coil_bending = bending_table(
    {0.0002208384f, 0.2522534f, 1.0f, 0.5002851f, 0.1991826f, 0.1531272f, 0.3982608f, 0.5937058f,
     0.6247457f, 0.5090264f, 0.3438015f, 0.3102492f, 0.2363092f, 0.1083152f});
constexpr std::array<double, bending_bins> native_bending = bending_table(
    {0.0f, 0.06967420f, 0.4180450f, 0.9986640f, 0.4180450f, 0.09289900f, 0.2090230f, 0.2322470f,
     0.1393480f, 0.09289900f, 0.1161240f, 0.06967420f, 0.06967420f, 0.02322470f});

// Random-coil counts by dihedral bin 1..36 (rows) and bending bin 16..29 (columns).
constexpr int random_coil_counts[chain_map_bins][counted_bins] = {
    {0, 1313, 10234, 5864, 3167, 10719, 24757, 24188, 16535, 12120, 6859, 4497, 1742, 249},  // dihedral bin 1
    {0, 1781, 12451, 6181, 4055, 9429, 19753, 17342, 11861, 8105, 4354, 2697, 958, 137},  // dihedral bin 2
    {0, 2287, 15124, 7603, 4836, 8395, 14135, 12060, 7800, 5164, 2598, 1498, 509, 107},  // dihedral bin 3
    {1, 3050, 18120, 9871, 5581, 6466, 9525, 7662, 4843, 3146, 1686, 758, 277, 91},  // dihedral bin 4
    {3, 3889, 21398, 12470, 6355, 4797, 6303, 4554, 2994, 2142, 1011, 467, 267, 113},  // dihedral bin 5
    {4, 5225, 26857, 15417, 7103, 3657, 4151, 2735, 1953, 1284, 683, 409, 293, 138},  // dihedral bin 6
    {9, 7672, 32006, 18191, 7734, 2854, 2648, 1511, 1260, 955, 591, 376, 358, 220},  // dihedral bin 7
    {11, 10660, 39505, 21232, 8537, 2240, 1496, 910, 822, 851, 705, 485, 429, 348},  // dihedral bin 8
    {16, 13127, 49220, 25118, 9266, 1996, 919, 654, 647, 768, 906, 551, 477, 514},  // dihedral bin 9
    {19, 15183, 56905, 28130, 9985, 1959, 734, 567, 606, 748, 1022, 660, 603, 821},  // dihedral bin 10
    {21, 17327, 59966, 28440, 9783, 2216, 767, 679, 790, 1027, 1298, 852, 815, 1102},  // dihedral bin 11
    {16, 17179, 57251, 25345, 8605, 2260, 889, 880, 1205, 1694, 1534, 1037, 1186, 1328},  // dihedral bin 12
    {11, 13052, 46531, 20320, 6923, 2025, 1032, 1300, 2278, 2813, 1814, 1435, 1952, 1449},  // dihedral bin 13
    {8, 10119, 35267, 15984, 5644, 2015, 1269, 2133, 4163, 4319, 2165, 2278, 2720, 1199},  // dihedral bin 14
    {4, 7583, 26941, 12104, 4547, 1822, 1731, 3872, 6299, 5093, 2495, 3144, 3182, 588},  // dihedral bin 15
    {6, 4909, 20434, 9578, 3284, 1620, 2268, 5330, 7138, 4047, 2735, 3548, 2378, 205},  // dihedral bin 16
    {3, 3153, 13945, 7103, 2507, 1390, 2718, 6388, 5528, 2966, 2534, 2999, 947, 87},  // dihedral bin 17
    {1, 2096, 9179, 4696, 1832, 1152, 2954, 5282, 3856, 2577, 2069, 1628, 442, 52},  // dihedral bin 18
    {0, 1366, 5785, 3131, 1295, 980, 2749, 3512, 2937, 2381, 1671, 836, 402, 77},  // dihedral bin 19
    {0, 690, 4001, 2044, 888, 837, 2241, 2557, 2278, 2069, 1308, 742, 513, 234},  // dihedral bin 20
    {0, 409, 2260, 1389, 614, 774, 1749, 1853, 1810, 1710, 1322, 830, 636, 552},  // dihedral bin 21
    {0, 298, 1540, 964, 540, 693, 1448, 1349, 1374, 1533, 1915, 1070, 977, 1106},  // dihedral bin 22
    {0, 335, 1767, 982, 498, 543, 1146, 1004, 1121, 1842, 2571, 1435, 1393, 2049},  // dihedral bin 23
    {0, 430, 2739, 1137, 536, 526, 1079, 728, 1104, 3092, 3640, 2128, 2465, 3878},  // dihedral bin 24
    {0, 803, 3250, 1265, 510, 515, 677, 456, 2692, 7603, 5657, 3701, 5644, 5707},  // dihedral bin 25
    {1, 1045, 3256, 1378, 617, 373, 272, 856, 10191, 14710, 9269, 7839, 10682, 6748},  // dihedral bin 26
    {1, 1049, 3466, 1756, 906, 243, 267, 5307, 21732, 19663, 13234, 13678, 14150, 7089},  // dihedral bin 27
    {1, 1088, 4293, 2612, 1123, 147, 1721, 14618, 27785, 22588, 16491, 18293, 15365, 7440},  // dihedral bin 28
    {2, 1357, 5782, 3485, 1215, 248, 6027, 21801, 30226, 26454, 19256, 19292, 16038, 7007},  // dihedral bin 29
    {1, 2353, 7934, 3985, 1137, 464, 10041, 25556, 34012, 28739, 20076, 19803, 15655, 6033},  // dihedral bin 30
    {2, 3634, 9537, 3575, 1143, 888, 12595, 31070, 36680, 29095, 19537, 19405, 13841, 5056},  // dihedral bin 31
    {3, 4336, 10080, 3726, 1305, 1757, 15989, 36377, 36714, 28437, 18527, 18102, 12484, 3889},  // dihedral bin 32
    {2, 3781, 9859, 5207, 1607, 2710, 20443, 38369, 35991, 26725, 17308, 16107, 10402, 2497},  // dihedral bin 33
    {0, 2033, 10829, 6200, 2208, 4245, 25608, 39324, 33870, 23996, 15117, 13938, 7736, 1533},  // dihedral bin 34
    {0, 940, 10452, 6695, 2689, 7507, 30825, 38228, 29047, 19831, 12612, 10853, 4935, 899},  // dihedral bin 35
    {0, 1003, 9459, 6047, 2822, 10646, 30101, 31173, 22383, 15397, 9733, 7198, 2963, 551},  // dihedral bin 36
};

}  // namespace

const std::array<double, bending_bins>& bending_acceptance(ChainType type) {
  return type == ChainType::native_like ? native_bending : random_coil_bending;
}

double random_coil_dihedral_acceptance(int dihedral_bin, int bending_bin) {
  const int column = bending_bin - first_counted_bin;
  if (column < 0 || column >= counted_bins) return 0.0;
  const float count = static_cast<float>(random_coil_counts[dihedral_bin - 1][column]);
  return static_cast<double>(count / largest_count);
}

double native_dihedral_acceptance(double bending_angle, double dihedral_angle) {
  // chainpen over four points has the single term of the middle pair: half the map's level.
  const double theta[4] = {0.0, bending_angle, 0.0, 0.0};
  const double tau[4] = {0.0, dihedral_angle, 0.0, 0.0};
  const double penalty = chainpen(theta, tau, 4);
  return (4.0 / (2.0 * penalty + 1.0)) / 3.0 - 1.0 / 3.0;
}

ChainGrowth::ChainGrowth(ChainType type)
    : type_(type), bending_(&bending_acceptance(type)), grid_(chain_directions()) {
  bonds_.resize(3 * static_cast<std::size_t>(grid_.count()));
  for (int k = 0; k < grid_.count(); ++k) poldec(virtual_bond, grid_.theta[k], grid_.phi[k], &bonds_[3 * k]);
}

int ChainGrowth::draw_bond(std::int32_t& seed) const {
  const int directions = static_cast<int>(bonds_.size() / 3);
  const int k = static_cast<int>(ran1(seed) * directions + 1);
  return 3 * (std::min(k, directions) - 1);
}

bool ChainGrowth::passes_tables(int j, std::span<const double> points, std::int32_t& seed,
                                double& theta) {
  const double* before = &points[3 * (j - 3)];  // x(j − 2)
  const double* last = &points[3 * (j - 2)];    // x(j − 1)
  const double* next = &points[3 * (j - 1)];    // the candidate x(j)
  double c = 0;
  for (int a = 0; a < 3; ++a) c += (next[a] - last[a]) * (before[a] - last[a]);
  c /= bond_squared;
  // A straight step and a fold back onto x(j − 2) both give π, in the empty bin 37.
  const double angle = std::abs(c) < 1.0 ? std::acos(c) : M_PI;
  const int bin = static_cast<int>(angle * bins_per_radian + 1);
  if ((*bending_)[std::min(bin, bending_bins) - 1] < ran1(seed)) return false;
  theta = angle * degrees_per_radian;
  if (j < 4) return true;
  const double phi = dihedral_at(points.subspan(3 * (j - 4), 12), 2);
  double acceptance;
  if (type_ == ChainType::native_like) {
    acceptance = native_dihedral_acceptance(previous_theta_, phi);
  } else {
    const int b = std::clamp(static_cast<int>(0.2 * previous_theta_) + 1, 1, chain_map_bins);
    const int h = std::clamp(static_cast<int>(18.0 - 0.1 * phi) + 1, 1, chain_map_bins);
    acceptance = random_coil_dihedral_acceptance(h, b);
  }
  return acceptance >= ran1(seed);
}

bool too_close(const double* p, const double* q) {
  return std::abs(p[0] - q[0]) < virtual_bond && std::abs(p[1] - q[1]) < virtual_bond &&
         std::abs(p[2] - q[2]) < virtual_bond && dist2(p, q) < bond_squared;
}

bool clashes_with_earlier(int j, std::span<const double> points) {
  const double* p = &points[3 * (j - 1)];
  for (int i = 1; i <= j - 2; ++i) {
    if (too_close(p, &points[3 * (i - 1)])) return true;
  }
  return false;
}

void ChainGrowth::s_dumloop1(int n, std::span<double> points, std::int32_t& seed) {
  std::fill_n(points.begin(), 3, 0.0);
  const double* first_bond = &bonds_[draw_bond(seed)];
  std::copy_n(first_bond, 3, points.begin() + 3);
  int attempts = 0;
  for (int j = 3; j <= n;) {
    ++attempts_;
    const double* bond = &bonds_[draw_bond(seed)];
    double* x = &points[3 * (j - 1)];
    for (int a = 0; a < 3; ++a) x[a] = x[a - 3] + bond[a];
    double theta = 0;
    if (passes_tables(j, points, seed, theta) && !clashes_with_earlier(j, points)) {
      previous_theta_ = theta;
      attempts = 0;
      ++j;
    } else if (++attempts >= attempts_per_point) {
      attempts = 0;
      j = 3;
    }
  }
}

}  // namespace pelmo::chainpool
