// Coherent neutron scattering lengths of the elements in 10⁻¹² cm, as the suite tabulates them
// (an older tabulation: most agree with V. F. Sears, Neutron News 3 (1992) 26 to a few tenths
// of a per cent, e.g. C 0.6651 against 0.6646, N 0.94 against 0.936; some differ by a few per
// cent, e.g. Mn −0.39 and Mg 0.52; the programs' results follow this table). Explicit H and D
// records keep the protium and deuterium lengths whatever the deuteration.
#include <array>

#include "sasdata/neutron_lengths.hpp"

namespace pelmo {

namespace {

constexpr std::array<ElementLength, 42> rows = {{
    {1, 0.6651f},    // C
    {5, 0.94f},      // N
    {9, 0.5804f},    // O
    {11, 0.2847f},   // S
    {13, 0.517f},    // P
    {14, 0.95f},     // FE
    {15, 0.76f},     // CU
    {16, 0.47f},     // CA
    {17, 0.52f},     // MG
    {18, -0.39f},    // MN
    {19, 0.57f},     // ZN
    {22, 0.6715f},   // MO
    {23, 0.6795f},   // BR
    {24, 0.709f},    // RB
    {25, 0.1909f},   // AR
    {26, 0.367f},    // K
    {27, 0.492f},    // XE
    {28, 1.03f},     // NI
    {29, 0.249f},    // CO
    {30, 0.781f},    // KR
    {31, 0.363f},    // NA
    {32, 1.2692f},   // HG
    {33, 0.5922f},   // AG
    {34, 0.763f},    // AU
    {35, 0.8417f},   // U
    {36, 0.797f},    // SE
    {37, 0.9577f},   // CL
    {38, 0.5654f},   // F
    {39, 0.3449f},   // AL
    {40, 0.4149f},   // SI
    {41, 0.3635f},   // CR
    {42, 0.702f},    // SR
    {43, 0.591f},    // PD
    {44, 0.528f},    // I
    {45, 0.542f},    // CS
    {46, 0.507f},    // BA
    {47, 0.96f},     // PT
    {48, 0.7288f},   // GA
    {49, 0.8185f},   // GE
    {50, 0.487f},    // CD
    {51, -0.3742f},  // H
    {52, 0.6671f},   // D
}};

static_assert(rows.size() == 42);  // the 41 elements of the X-ray table and deuterium
static_assert(rows[9].type == 18 && rows[9].length == -0.39f);  // MN

}  // namespace

std::span<const ElementLength> neutron_element_lengths() {
  return rows;
}

}  // namespace pelmo
