// Date and time texts from the local clock, written through the format layer.
#include "util_date.hpp"

#include "sys/format.hpp"  // for format_text

namespace pelmo::fastshape {
namespace {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  return when;
}

}  // namespace

std::string date_text(const std::tm& when) {
  return format_text("(I4,'-',I2.2,'-',I2.2)",
                     {when.tm_year + 1900, when.tm_mon + 1, when.tm_mday});
}

std::string time_text(const std::tm& when) {
  return format_text("(I2.2,':',I2.2,':',I2.2)", {when.tm_hour, when.tm_min, when.tm_sec});
}

std::string util_date() { return date_text(local_now()); }

std::string util_time() { return time_text(local_now()); }

}  // namespace pelmo::fastshape
