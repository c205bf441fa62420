// The system-information block: the library's only picture of the platform (console units,
// screen size, operating-system, file-system and processor words, help-file path, suite title).
// Filled with fixed per-platform values at the top of every main routine and by a few routines
// that refill it; nothing asks the operating system for these values.
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// Length of the three words and of the two texts of the block.
inline constexpr std::size_t sysinf_word_length = 16;
inline constexpr std::size_t sysinf_text_length = 256;

// The block's fields in the suite's order: nine integers, three words, two texts.
struct SystemBlock {
  // Integers, in the block's order.
  int inUnit = 0;      // console input unit
  int outUnit = 0;     // console output unit
  int screenW = 0;     // screen width in columns (below 4: the block was never filled)
  int screenH = 0;     // screen height in lines
  int sysInt5 = 0;     // reserved
  int sysInt6 = 0;     // reserved
  int sysInt7 = 0;     // reserved
  int maxSpecLen = 0;  // longest file specification (name with extension)
  int maxNameLen = 0;  // longest file name (name part)
  // Words, 16 characters, blank-padded.
  std::string osName = std::string(sysinf_word_length, ' ');
  std::string fsName = std::string(sysinf_word_length, ' ');
  std::string cpuName = std::string(sysinf_word_length, ' ');
  // Texts, 256 characters, blank-padded.
  std::string helpFile = std::string(sysinf_text_length, ' ');
  std::string suiteTitle = std::string(sysinf_text_length, ' ');
};

// The process-wide block (zero and blank until a fill).
SystemBlock& sysinf();

// Fills the block with the values of the Linux builds.
void fill_sysinf_unix(SystemBlock& block);
// Fills the block with the values of the Windows builds: "WIN_NT" and the row of its table that
// the operating-system word selects.
void fill_sysinf_windows(SystemBlock& block);
// Chooses the fields of the Windows table by the operating-system word already in the block.
void fill_sysinf_by_os_word(SystemBlock& block);
// Fills the process-wide block with this build's values (the unix values on Linux).
void fill_sysinf();
// Fills the process-wide block as the mixture programs always did: units 5 and 6, a screen of
// 80 by 25 and the words "MS_DOS", "FAT32" and "x86" (which, with no shell run, choose nothing).
void fill_sysinf_dos();

// The help-file path of a program: PELMO (trimmed, at most 200 characters) + "\Doc\" + the
// program word with a capital initial + "\", or "c:\Pelmo\" when PELMO is blank; then the
// program word in lower case + ".txt"; cut to 256 characters.
std::string help_file_path(std::string_view program_word, std::string_view pelmo_variable);
// Sets sysinf().helpFile from the environment variable PELMO.
void set_help_file(std::string_view program_word);

}  // namespace pelmo
