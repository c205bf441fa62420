// The values of the system-information block in the Windows builds, chosen by the
// operating-system word from the table the Windows include carries.
#include <array>

#include "sys/fixed_text.hpp"
#include "sys/sysinf.hpp"

namespace pelmo {

namespace {

struct OsRow {
  std::string_view os_word;  // empty: any other word
  std::string_view fs_word;
  int screen_w, screen_h, sys_int5, max_spec_len, max_name_len;
};

// First matching row wins; the last row takes any other word.
constexpr std::array<OsRow, 7> os_rows{{
    {"MS_DOS", "FAT32", 80, 25, 60, 12, 8},
    {"OS_2", "FAT", 80, 25, 60, 128, 128},
    {"WIN_NT", "FAT32", 80, 48, 60, 255, 255},
    {"WIN_9X", "FAT32", 80, 48, 60, 125, 125},
    {"UNIX", "UNIX", 128, 50, 60, 255, 255},
    {"VMS", "VMS", 80, 25, 60, 127, 127},
    {"", "FAT32", 80, 50, 60, 255, 255},
}};

constexpr std::string_view suite_title = ". PELMO TOOLS";

}  // namespace

void fill_sysinf_by_os_word(SystemBlock& block) {
  const OsRow* chosen = &os_rows.back();
  for (const OsRow& row : os_rows) {
    if (!row.os_word.empty() && block.osName == padded_text(row.os_word, sysinf_word_length)) {
      chosen = &row;
      break;
    }
  }
  assign_fixed(block.fsName, chosen->fs_word);
  block.inUnit = 5;
  block.outUnit = 6;
  block.screenW = chosen->screen_w;
  block.screenH = chosen->screen_h;
  block.sysInt5 = chosen->sys_int5;
  block.maxSpecLen = chosen->max_spec_len;
  block.maxNameLen = chosen->max_name_len;
}

void fill_sysinf_windows(SystemBlock& block) {
  assign_fixed(block.cpuName, "x86");
  assign_fixed(block.osName, "WIN_NT");
  block.sysInt6 = 33;
  block.sysInt7 = 34;
  fill_sysinf_by_os_word(block);
  assign_fixed(block.suiteTitle, suite_title);
}

}  // namespace pelmo
