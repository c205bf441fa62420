// The timer table: the processor time at each timer's start, or nothing while it is stopped.
#include "sys/cpu_timers.hpp"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "sys/clock.hpp"     // for s_cputime
#include "sys/messages.hpp"  // for i05mes

namespace pelmo {

namespace {

constexpr std::string_view timer_number_too_high = "Z02ECPU --E- Timer number exceeds 99.";

std::array<std::optional<double>, highest_cpu_timer + 1>& timer_starts() {
  static std::array<std::optional<double>, highest_cpu_timer + 1> starts;
  return starts;
}

}  // namespace

double z02ecpu(int timer) {
  if (timer > highest_cpu_timer || timer < -highest_cpu_timer) {
    i05mes(timer_number_too_high);
    return 0;
  }
  auto& starts = timer_starts();
  if (timer <= 0) {
    starts[timer == 0 ? 1 : -timer] = s_cputime();
    return 0;
  }
  if (!starts[timer]) {
    starts[timer] = s_cputime();
    return 0;
  }
  return s_cputime() - *starts[timer];
}

}  // namespace pelmo
