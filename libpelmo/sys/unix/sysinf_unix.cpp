// The values of the system-information block in the Linux builds.
#include "sys/fixed_text.hpp"
#include "sys/sysinf.hpp"

namespace pelmo {

namespace {
constexpr std::string_view suite_title = ". PELMO TOOLS";

std::string_view processor_word() { return sizeof(void*) == 8 ? "x86_64" : "i686"; }
}  // namespace

void fill_sysinf_unix(SystemBlock& block) {
  block.inUnit = 5;
  block.outUnit = 6;
  block.screenW = 80;
  block.screenH = 25;
  block.sysInt5 = 60;
  assign_fixed(block.osName, "UNIX");
  assign_fixed(block.fsName, "UNIX");
  assign_fixed(block.cpuName, processor_word());
  block.maxSpecLen = 250;
  block.maxNameLen = 250;
  assign_fixed(block.suiteTitle, suite_title);
  // sysInt6 and sysInt7 keep what they hold.
}

}  // namespace pelmo
