// The process-wide system-information block and the help-file path of the program frame.
#include "sys/sysinf.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "sys/fixed_text.hpp"

namespace pelmo {

// Keeps one SystemBlock for the whole process, created on the first call and handed out by
// reference, so a fill or a new help path is seen by later readers. The fill for the platform is
// chosen at compile time, and the help path is built from the program word and PELMO.
SystemBlock& sysinf() {
  static SystemBlock block;
  return block;
}

void fill_sysinf() {
#ifdef _WIN32
  fill_sysinf_windows(sysinf());
#else
  fill_sysinf_unix(sysinf());
#endif
}

// Sets only seven fields; the others, such as maxSpecLen and helpFile, keep what they held.
void fill_sysinf_dos() {
  SystemBlock& block = sysinf();
  block.inUnit = 5;
  block.outUnit = 6;
  block.screenW = 80;
  block.screenH = 25;
  const auto word = [](const char* text) {
    std::string w(text);
    w.resize(sysinf_word_length, ' ');
    return w;
  };
  block.osName = word("MS_DOS");
  block.fsName = word("FAT32");
  block.cpuName = word("x86");
}

std::string help_file_path(std::string_view program_word, std::string_view pelmo_variable) {
  std::string word(trimmed_text(program_word));
  std::string lower = word;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string path;
  std::string_view suite_dir = trimmed_text(pelmo_variable.substr(0, 200));
  if (suite_dir.empty()) {
    path = "c:\\Pelmo\\";
  } else {
    // Program word "RIGIDFIT" with PELMO "D:\P" gives "D:\P\Doc\Rigidfit\rigidfit.txt".
    std::string capital = lower;
    if (!capital.empty()) capital[0] = static_cast<char>(std::toupper(capital[0]));
    path = std::string(suite_dir) + "\\Doc\\" + capital + "\\";
  }
  path += lower + ".txt";
  if (path.size() > sysinf_text_length) path.resize(sysinf_text_length);
  return path;
}

void set_help_file(std::string_view program_word) {
  const char* pelmo = std::getenv("PELMO");
  // getenv gives null for an unset variable, which a string_view cannot take; the empty text
  // selects the default directory.
  assign_fixed(sysinf().helpFile, help_file_path(program_word, pelmo ? pelmo : ""));
}

}  // namespace pelmo
