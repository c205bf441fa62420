// The scattering types of atomic models: 51 X-ray types (elements, and heavy atoms with their
// bound hydrogens as united groups) and a 52nd, deuterium, for neutrons; each with its radius,
// electron count and mass, and the symbol strings that the atom names are looked up in.
#pragma once

#include <string_view>

namespace pelmo {

// Number of X-ray scattering types, and of neutron types (the 52nd is deuterium).
inline constexpr int xray_type_count = 51;
inline constexpr int neutron_type_count = 52;

// Named types that the typing rules single out (1-based, as in the type table).
inline constexpr int type_carbon = 1;
inline constexpr int type_ch2 = 3;
inline constexpr int type_nh = 6;
inline constexpr int type_oxygen = 9;
inline constexpr int type_phosphorus = 13;
inline constexpr int type_iron = 14;
inline constexpr int type_half_hydrogen_nh = 20;
inline constexpr int type_peptide_nh = 21;
inline constexpr int type_sodium = 31;
inline constexpr int type_mercury = 32;
inline constexpr int type_fluorine = 38;
inline constexpr int type_palladium = 43;
inline constexpr int type_cadmium = 50;
inline constexpr int type_hydrogen = 51;
inline constexpr int type_deuterium = 52;

// One row of the type table; the values are the single-precision constants of the suite.
struct ScatteringType {
  const char* name;  // element symbol or group (for the reader of the table)
  float radius;      // Å; the displaced volume is (4π/3) r³
  float electrons;   // 0 for deuterium, which the X-ray typing never assigns
  float mass;        // Da
};

// Row t (1..52) of the type table (tables/scattering_types.cpp).
const ScatteringType& scattering_type(int type);

// Displaced volume (4π/3) r_t³ of type t in Å³, from the single-precision radius.
double type_volume(int type);

// Element symbols right-aligned in three-character fields, field t at characters 3t..3t+2
// (1-based); the group types have blank fields. The neutron string puts D in field 52.
inline constexpr std::string_view xray_type_symbols =
    "   C           N           O     S     P FE CU CA MG MN ZN       MO BR RB AR  K XE NI CO"
    " KR NA HG AG AU  U SE CL  F AL SI CR SR PD  I CS BA PT GA GE CD  H ";
inline constexpr std::string_view neutron_type_symbols =
    "   C           N           O     S     P FE CU CA MG MN ZN       MO BR RB AR  K XE NI CO"
    " KR NA HG AG AU  U SE CL  F AL SI CR SR PD  I CS BA PT GA GE CD  H  D ";

static_assert(xray_type_symbols.size() == 155);
static_assert(neutron_type_symbols.size() == 158);

}  // namespace pelmo
