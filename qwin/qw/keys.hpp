// The keys a key wait gets beside the character keys: the direction and function keys of the
// PC keyboard, each as two codes, a prefix (224 for the grey keys, 0 for F1 to F12) and the
// key's scan code as the keyboard BIOS and the C run time's getch report it. The script names
// them as the trace shows them ("Up", "Ctrl+Right", "F11").
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace qw {

// Prefix of the grey direction keys and of the function keys.
inline constexpr int direction_key_prefix = 224;
inline constexpr int function_key_prefix = 0;

// A key that reaches a key wait as two codes.
struct ExtendedKey {
  std::string_view name;
  int prefix = direction_key_prefix;
  int code = 0;
};

// The table of the extended keys: arrows, Ctrl+arrows, Home, End, Page Up and Down, F1 to F12.
std::span<const ExtendedKey> extended_keys();
// The extended key of a name ("Up", "Ctrl+Left", "PageDown", "F12"); nothing for another name.
std::optional<ExtendedKey> extended_key(std::string_view name);

}  // namespace qw
