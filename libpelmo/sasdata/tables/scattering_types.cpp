// The scattering types of atomic models: radius (Å), electron count and mass (Da) of each
// element and united group. The groups (CH, CH2, CH3, NH, NH2, NH3, OH, SH and the two NH
// variants 20 and 21 that differ only for neutrons) include their bound hydrogens. Radii and
// masses are the suite's single-precision constants; the displaced volume of a type is
// (4π/3) r³ of its radius.
#include <array>
#include <cassert>

#include "sasdata/scattering_types.hpp"

namespace pelmo {

namespace {

constexpr std::array<ScatteringType, neutron_type_count> rows = {{
    {"C", 1.577f, 6, 12.01f},          // 1
    {"CH", 1.73f, 7, 13.02f},          // 2
    {"CH2", 1.85f, 8, 14.03f},         // 3
    {"CH3", 1.97f, 9, 15.03f},         // 4
    {"N", 0.84f, 7, 14.01f},           // 5
    {"NH", 1.22f, 8, 15.01f},          // 6
    {"NH2", 1.45f, 9, 16.02f},         // 7
    {"NH3", 1.62f, 10, 17.03f},        // 8
    {"O", 1.3f, 8, 16.0f},             // 9
    {"OH", 1.5f, 9, 17.01f},           // 10
    {"S", 1.68f, 16, 32.06f},          // 11
    {"SH", 1.81f, 17, 33.07f},         // 12
    {"P", 1.11f, 15, 30.97f},          // 13
    {"FE", 1.24f, 26, 55.84f},         // 14
    {"CU", 1.28f, 29, 63.54f},         // 15
    {"CA", 1.97f, 20, 40.08f},         // 16 calcium
    {"MG", 1.6f, 12, 24.3f},           // 17
    {"MN", 1.3f, 25, 54.94f},          // 18
    {"ZN", 1.33f, 30, 65.38f},         // 19
    {"N+H/2", 1.22f, 8, 15.01f},       // 20 ring NH of histidine (neutrons)
    {"NH first", 1.22f, 8, 15.01f},    // 21 NH that starts a residue
    {"MO", 2.01f, 42, 95.94f},         // 22
    {"BR", 1.85f, 35, 79.9f},          // 23
    {"RB", 2.98f, 37, 85.47f},         // 24
    {"AR", 1.88f, 18, 39.95f},         // 25
    {"K", 2.75f, 19, 39.1f},           // 26
    {"XE", 2.16f, 54, 131.3f},         // 27
    {"NI", 1.63f, 28, 58.71f},         // 28
    {"CO", 1.67f, 27, 58.93f},         // 29
    {"KR", 2.02f, 36, 83.8f},          // 30
    {"NA", 2.27f, 11, 22.99f},         // 31
    {"HG", 1.75f, 80, 200.6f},         // 32
    {"AG", 1.75f, 47, 107.9f},         // 33
    {"AU", 1.79f, 79, 197.0f},         // 34
    {"U", 1.86f, 92, 238.0f},          // 35
    {"SE", 1.9f, 34, 78.96f},          // 36
    {"CL", 1.75f, 17, 35.45f},         // 37
    {"F", 1.47f, 9, 19.0f},            // 38
    {"AL", 1.82f, 13, 26.98f},         // 39
    {"SI", 2.1f, 14, 28.09f},          // 40
    {"CR", 1.85f, 24, 52.0f},          // 41
    {"SR", 2.45f, 38, 87.62f},         // 42
    {"PD", 1.63f, 46, 106.4f},         // 43
    {"I", 1.98f, 53, 126.9f},          // 44
    {"CS", 3.34f, 55, 132.9f},         // 45
    {"BA", 2.78f, 56, 137.3f},         // 46
    {"PT", 1.75f, 78, 195.1f},         // 47
    {"GA", 1.87f, 31, 69.74f},         // 48
    {"GE", 1.52f, 32, 72.59f},         // 49
    {"CD", 1.58f, 48, 112.4f},         // 50
    {"H", 1.07f, 1, 1.008f},           // 51
    {"D", 1.07f, 0, 2.0f},             // 52 deuterium (neutrons only)
}};

static_assert(rows.size() == 52);
static_assert(rows[31].electrons == 80 && rows[31].radius == 1.75f);  // HG

}  // namespace

const ScatteringType& scattering_type(int type) {
  assert(type >= 1 && type <= neutron_type_count);
  return rows[type - 1];
}

double type_volume(int type) {
  const double r = scattering_type(type).radius;
  return 4.1887902047863905 * r * r * r;
}

}  // namespace pelmo
