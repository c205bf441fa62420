// Presets of the start-up and the reader of quarn.ini, one key at a time from the file's
// beginning (token search), in the order of the start-up's key table.
#include "quarn/configuration.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "quarn/token_search.hpp"  // for i05rs2, i05rin2
#include "sys/environment.hpp"     // for envget
#include "sys/fixed_text.hpp"      // for assign_fixed, trimmed_text
#include "sys/sysinf.hpp"          // for sysinf
#include "sys/units.hpp"           // for open_unit, close_unit
#include "sys/window_services.hpp"  // for suite_file

namespace pelmo::quarn {

namespace {

constexpr std::string_view not_found_warning =
    " E4MAIN -W- Initialization file quarn.ini not found!";
// Comment characters of the key lines.
constexpr std::string_view key_comments = "!#~";
// Widths of the text settings.
constexpr std::size_t word_setting_width = 16;
constexpr std::size_t comment_setting_width = 4;
// Text settings are taken from the first 80 characters of their line.
constexpr std::size_t help_setting_width = 80;

// The places where quarn.ini is looked for, in order.
std::vector<std::string> configuration_places() {
  std::vector<std::string> places = {std::string(configuration_file),
                                     "c:\\quarn\\" + std::string(configuration_file)};
  const std::string home = envget("HOME", 1024);
  if (!home.empty()) places.push_back(home + "/Quarn/" + std::string(configuration_file));
  return places;
}

bool open_configuration() {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  for (const std::string& place : configuration_places())
    if (open_unit(configuration_unit, place, spec) == io_success) return true;
  return false;
}

// One text setting into a fixed text of the given width.
void text_setting(std::string_view key, std::string& value, std::size_t width,
                  std::string_view comments) {
  std::string field = padded_text(value, width);
  int status = 0;
  i05rs2(configuration_unit, key, field, comments, status);
  value = field;
}

void integer_setting(std::string_view key, int& value) {
  int status = 0;
  i05rin2(configuration_unit, key, value, key_comments, status);
}

// The help file of the working directory, else the suite's (beside the programs), else the
// name as it is.
std::string help_file_in_reach(const std::string& name) {
  std::error_code error;
  if (std::filesystem::exists(name, error)) return name;
  const std::string beside = suite_file(name);
  return std::filesystem::exists(beside, error) ? beside : name;
}

}  // namespace

void preset_system_block() {
  SystemBlock& block = sysinf();
  assign_fixed(block.osName, "UNIX");
  assign_fixed(block.fsName, "UNIX");
  assign_fixed(block.cpuName, "x86");
  block.inUnit = console_input_unit;
  block.outUnit = console_output_unit;
  block.screenW = 128;
  block.screenH = 50;
  block.sysInt5 = PackageSettings{}.answer_column;
}

void preset_package(DataSet& data) {
  data.crUnit = console_input_unit;
  data.drUnit = console_input_unit;
  data.dwUnit = console_output_unit;
  data.MODEE4 = interactive_mode;
  data.command_file = "quarn.cmd";
  data.source_file = "quarn.inp";
  data.output_file = "quarn.out";
  data.storage_file = "quarn.sav";
  data.help_file = help_file_in_reach("quarn.hlp");
}

bool read_configuration(DataSet& data) {
  if (!open_configuration()) {
    write_line(console_output_unit, not_found_warning);
    return false;
  }
  SystemBlock& block = sysinf();
  PackageSettings& settings = data.settings;
  text_setting("CPUtype", block.cpuName, word_setting_width, key_comments);
  text_setting("OStype", block.osName, word_setting_width, key_comments);
  text_setting("FileSystemType", block.fsName, word_setting_width, key_comments);
  std::string help = data.help_file;
  text_setting("HelpFile", help, help_setting_width, key_comments);
  data.help_file = std::string(trimmed_text(help));
  integer_setting("ScreenWidth", block.screenW);
  integer_setting("ScreenHight", block.screenH);
  integer_setting("CursorPosition", settings.answer_column);
  block.sysInt5 = settings.answer_column;
  integer_setting("SaveFileUnit", settings.storage_unit);
  integer_setting("CommandFileUnit", settings.command_unit);
  integer_setting("QUARNdataUnit", settings.source_unit);
  integer_setting("QUARNoutputUnit", settings.output_unit);
  integer_setting("QUARNAuxIOUnit1", settings.aux_unit1);
  integer_setting("QUARNAuxIOUnit2", settings.aux_unit2);
  // The commentChars line is never taken for a commented-out line.
  std::string comments = settings.comment_chars;
  text_setting("commentChars", comments, comment_setting_width, "");
  settings.comment_chars = trimmed_text(comments).empty() ? std::string(default_comment_chars)
                                                          : padded_text(comments, comment_setting_width);
  close_unit(configuration_unit);
  return true;
}

}  // namespace pelmo::quarn
