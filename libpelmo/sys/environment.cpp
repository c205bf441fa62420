// The environment reader: getenv with the suite's blank and length rules.
#include "sys/environment.hpp"

#include <algorithm>
#include <cstdlib>

#include "sys/fixed_text.hpp"  // for significant_part, trimmed_text, assign_fixed

namespace pelmo {

namespace {
// The most characters of a variable's value that are looked at.
constexpr std::size_t longest_environment_value = 1024;
}  // namespace

std::string envget(std::string_view name, std::size_t length) {
  const std::string wanted(significant_part(name));
  if (wanted.empty()) return {};
  const char* value = std::getenv(wanted.c_str());
  if (value == nullptr) return {};
  std::string_view text(value);
  text = text.substr(0, std::min(text.size(), longest_environment_value));
  return std::string(significant_part(text.substr(0, std::min(length, text.size()))));
}

void s_getenv(std::string& value, std::string_view name) {
  assign_fixed(value, "");
  const std::string_view trimmed = trimmed_text(name);
  const std::string wanted(trimmed.substr(0, std::min(trimmed.find(' '), trimmed.size())));
  if (wanted.empty()) return;
  if (const char* text = std::getenv(wanted.c_str())) assign_fixed(value, text);
}

}  // namespace pelmo
