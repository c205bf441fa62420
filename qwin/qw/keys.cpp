// The extended keys. Codes: the scan codes of the PC keyboard as getch returns them after
// the prefix (IBM PC AT technical reference, extended key codes); F11 and F12 carry the
// prefix 0 here as F1 to F10 do, so that a program tells the function keys apart from the
// direction keys by the prefix alone.
#include "qw/keys.hpp"

#include <array>

namespace qw {

namespace {

constexpr std::array<ExtendedKey, 24> key_table = {{
    {"Up", direction_key_prefix, 72},
    {"Down", direction_key_prefix, 80},
    {"Left", direction_key_prefix, 75},
    {"Right", direction_key_prefix, 77},
    {"Ctrl+Up", direction_key_prefix, 141},
    {"Ctrl+Down", direction_key_prefix, 145},
    {"Ctrl+Left", direction_key_prefix, 115},
    {"Ctrl+Right", direction_key_prefix, 116},
    {"Home", direction_key_prefix, 71},
    {"End", direction_key_prefix, 79},
    {"PageUp", direction_key_prefix, 73},
    {"PageDown", direction_key_prefix, 81},
    {"F1", function_key_prefix, 59},
    {"F2", function_key_prefix, 60},
    {"F3", function_key_prefix, 61},
    {"F4", function_key_prefix, 62},
    {"F5", function_key_prefix, 63},
    {"F6", function_key_prefix, 64},
    {"F7", function_key_prefix, 65},
    {"F8", function_key_prefix, 66},
    {"F9", function_key_prefix, 67},
    {"F10", function_key_prefix, 68},
    {"F11", function_key_prefix, 133},
    {"F12", function_key_prefix, 134},
}};
static_assert(key_table[11].code == 81 && key_table[23].code == 134);

}  // namespace

std::span<const ExtendedKey> extended_keys() { return key_table; }

std::optional<ExtendedKey> extended_key(std::string_view name) {
  for (const ExtendedKey& key : key_table)
    if (key.name == name) return key;
  return std::nullopt;
}

}  // namespace qw
