// The small value types of fastshape: an integer code with a blank-padded name, compared by the
// code alone. Angular unit, configuration mode, anisometry, weighting function, dummy-atom
// phase, log kind; and the symmetry, whose code packs four bytes (main order n, secondary
// order k, a byte that is 1, flags) with its 8-character name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo::fastshape {

// A code and a name of `Stored` characters, shown as `Shown` characters (the name and blanks).
template <class Tag, std::size_t Stored, std::size_t Shown = Stored>
struct coded_name {
  std::int32_t code = 0;
  std::array<char, Stored> chars{};

  constexpr coded_name() { chars.fill(' '); }
  constexpr coded_name(std::int32_t c, std::string_view label) : code(c) {
    for (std::size_t i = 0; i < Stored; ++i) chars[i] = i < label.size() ? label[i] : ' ';
  }
  // The name as the logs show it, blank-padded to its width.
  std::string name() const {
    std::string text(chars.begin(), chars.end());
    text.resize(Shown, ' ');
    return text;
  }
  friend constexpr bool operator==(const coded_name& a, const coded_name& b) {
    return a.code == b.code;
  }
};

using angular_unit = coded_name<struct angular_unit_tag, 16>;
using configuration_mode = coded_name<struct configuration_mode_tag, 16>;
using anisometry = coded_name<struct anisometry_tag, 8, 10>;
using weighting_function = coded_name<struct weighting_function_tag, 16>;
using phase = coded_name<struct phase_tag, 8>;
using log_kind = coded_name<struct log_kind_tag, 8>;

inline constexpr angular_unit unit_undefined{0, "undefined"};
inline constexpr angular_unit unit_angstrom{1, "angstrom"};
inline constexpr angular_unit unit_nanometer{2, "nanometer"};

inline constexpr configuration_mode mode_interactive{1, "interactive"};
inline constexpr configuration_mode mode_fast{2, "fast"};
inline constexpr configuration_mode mode_slow{3, "slow"};

inline constexpr anisometry anisometry_unknown{1, "unknown"};
inline constexpr anisometry anisometry_prolate{2, "prolate"};
inline constexpr anisometry anisometry_oblate{3, "oblate"};

inline constexpr weighting_function weighting_none{1, "none"};
inline constexpr weighting_function weighting_log{2, "log"};
inline constexpr weighting_function weighting_porod{3, "porod"};
inline constexpr weighting_function weighting_emphasised_porod{4, "emphasised porod"};

inline constexpr phase phase_solvent{0, "solvent"};
inline constexpr phase phase_particle{1, "particle"};

inline constexpr log_kind log_plain{1, "plain"};
inline constexpr log_kind log_xml{2, "xml"};

// A phase of that code and name (the name cut or padded to 8 characters).
inline phase phase_make(std::int32_t code, std::string_view name) { return phase(code, name); }

// 1 for angstrom, 0.1 for nanometer, 0 for any other unit.
double angular_unit_factor(const angular_unit& unit);

// A point group with its main n-fold axis along z and, for k = 2, two-fold axes along y.
struct symmetry {
  std::uint32_t code = 0;  // byte 3 n, byte 2 k, byte 1 one, byte 0 flags
  std::array<char, 8> chars{};

  std::string name() const;  // the 8-character name and two blanks
  friend bool operator==(const symmetry& a, const symmetry& b) { return a.code == b.code; }
};

// The group Pn (k = 1, n = 1..19) or Pn2 (k = 2, n = 2..12); named "P<n>" or "P<n>2".
symmetry symmetry_make(int main_order, int secondary_order);
// The order n of the main axis (byte 3).
int symmetry_main_order(const symmetry& s);
// The order k of the secondary axes (byte 2): 1 for Pn, 2 for Pn2.
int symmetry_secondary_order(const symmetry& s);
// Byte 1 (1 for every group).
int symmetry_byte1(const symmetry& s);
// Bit 1 of the flags byte.
bool symmetry_flag1(const symmetry& s);
// Bit 0 of the flags byte.
bool symmetry_flag0(const symmetry& s);
// The group named by a lower-case word "p1" .. "p19", "p22" .. "p122" ("p222" is P22).
std::optional<symmetry> symmetry_from_word(std::string_view word);

}  // namespace pelmo::fastshape
