// The optimisation package's one data set: the integer status vector iStat (105 elements,
// 1-based as every dialogue and file counts them), the named items of the problem, method,
// tolerances and results, the channels and the operation mode. It is owned by the start-up and
// passed by reference to every routine of the package; there is no global copy.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::quarn {

// The most problem variables; every vector item has room for this many entries and every
// matrix item is max_variables x max_variables, stored column by column.
inline constexpr int max_variables = 128;
// The number of status elements.
inline constexpr int status_elements = 105;
// Room of Hdiag: the diagonal and the n + 1 entries carried after it.
inline constexpr int hdiag_room = 2 * max_variables + 1;

// Status elements the package names (numbers as in every listing and file).
namespace st {
inline constexpr int problem = 1;
inline constexpr int method = 2;
inline constexpr int method_executed = 3;
inline constexpr int operation_mode = 4;
inline constexpr int computation_mode = 5;
inline constexpr int terminal_stopping = 6;
inline constexpr int message_level = 7;
inline constexpr int derivative_scheme = 8;
inline constexpr int local_termination = 9;
inline constexpr int overall_termination = 10;
inline constexpr int tolerance_switch = 11;
inline constexpr int condition_switch = 12;
inline constexpr int storage_unit = 20;
inline constexpr int command_file_open = 21;
inline constexpr int source_file_open = 22;
inline constexpr int output_file_open = 23;
inline constexpr int evaluations = 30;
inline constexpr int iterations = 31;
inline constexpr int gradient_estimations = 32;
inline constexpr int max_evaluations = 33;   // maxNFE
inline constexpr int max_iterations = 34;    // maxITR
inline constexpr int variables = 35;         // nVar
inline constexpr int free_variables = 36;
inline constexpr int f_start_defined = 37;
inline constexpr int x_start_defined = 38;
inline constexpr int hdiag_defined = 49;
inline constexpr int lower_bounds_defined = 51;
inline constexpr int upper_bounds_defined = 52;
inline constexpr int tries_per_temperature = 66;  // NtriesT
inline constexpr int first_seed = 97;
inline constexpr int second_seed = 98;
}  // namespace st

// Operation modes (MODEE4).
inline constexpr int interactive_mode = 0;
inline constexpr int automatic_mode = 1;

// Default unit numbers of the package's files (the configuration may change them).
inline constexpr int default_storage_unit = 2;
inline constexpr int default_command_unit = 3;
inline constexpr int default_source_unit = 4;
inline constexpr int default_output_unit = 7;

// Default names of the files when the start-up left them blank.
inline constexpr std::string_view default_command_file = "qrncom.txt";
inline constexpr std::string_view default_source_file = "qrninp.txt";
inline constexpr std::string_view default_output_file = "qrnout.txt";
inline constexpr std::string_view default_storage_file = "qrnsav.txt";
inline constexpr std::string_view default_help_directory = "C:\\Quarn\\";
inline constexpr std::string_view help_file_stem = "quarn.hlp";

// One vector item: room for max_variables entries, the leading nVar meaningful.
using Vector = std::array<double, max_variables>;
using IntVector = std::array<int, max_variables>;
// One matrix item: max_variables x max_variables, column by column (leading dimension 128).
using Matrix = std::vector<double>;
// Columns of Hesse: one more than a matrix, since the simplex minimisers keep the m + 1
// vertices of m free variables there (128 free variables need 129 columns).
inline constexpr int hesse_columns = max_variables + 1;

// The comment characters of answers and command lines unless the configuration sets others.
inline constexpr std::string_view default_comment_chars = "!#~ ";

// What the start-up takes from its configuration and the command line: the units of the
// package's files, the answer column of prompts, the comment characters, and the switch and
// argument words of the command line.
struct PackageSettings {
  int storage_unit = default_storage_unit;  // SaveFileUnit
  int command_unit = default_command_unit;  // CommandFileUnit
  int source_unit = default_source_unit;    // QUARNdataUnit
  int output_unit = default_output_unit;    // QUARNoutputUnit
  int aux_unit1 = 8;                        // QUARNAuxIOUnit1, kept only
  int aux_unit2 = 9;                        // QUARNAuxIOUnit2, kept only
  int answer_column = 60;                   // CursorPosition
  std::string comment_chars = std::string(default_comment_chars);
  std::vector<std::string> switches;   // words beginning with "/" or "-", kept with it
  std::vector<std::string> arguments;  // the other words
};

// The data set. Items keep the package's names; matrices have max_variables² entries.
struct DataSet {
  std::array<int, status_elements> iStat{};
  int MODEE4 = interactive_mode;
  int crUnit = 5;  // command read unit
  int drUnit = 5;  // data read unit
  int dwUnit = 6;  // data write unit

  IntVector iFixer{};
  IntVector iAux1{};
  Vector xStart{}, gStart{}, xStep{}, rXTol{}, deviat{}, finDif{}, BL{}, BU{}, stpMax{},
      xScale{}, direct{}, R_eigen{}, xEnd{}, gEnd{}, deltaX{}, deltaG{}, aux1{}, aux2{}, aux3{},
      aux4{};
  std::array<double, hdiag_room> Hdiag{};
  Matrix Hesse = Matrix(max_variables * hesse_columns, 0.0);
  Matrix V_eigen = Matrix(max_variables * max_variables, 0.0);
  double fStart = 0, rFTol = 0, tolScl = 0, hCond = 0, FrlErr = 0, temper = 0, Tsced = 0;
  double fEnd = 0, deltaF = 0, deltaXn = 0;
  // The current condition number of Hesse (the second value beside the bound hCond).
  double hCondNow = 0;
  std::array<int, 10> iSaved{};
  std::array<double, 10> rSaved{};
  int iFlag = 0;

  PackageSettings settings;

  // File names, held whole (a name cut to a fixed width would open another file).
  std::string command_file, source_file, output_file, storage_file, help_file;

  // Status element k (1-based).
  int& stat(int k) { return iStat[static_cast<std::size_t>(k - 1)]; }
  int stat(int k) const { return iStat[static_cast<std::size_t>(k - 1)]; }
  // True while commands come from the terminal.
  bool commands_from_terminal() const { return crUnit == 5; }
  // nVar, the total number of problem variables (0: not defined).
  int nVar() const { return stat(st::variables); }
};

// The printed comment of status element k (1..105), at most 50 characters.
std::string_view status_comment(int k);

// The monitor's start state: every status element 0, then the message level 1, the first seed
// 123, the second seed 0 and the interactive mode.
void start_state(DataSet& data);

// Gives the file names still blank their defaults; a blank help file becomes the help
// directory followed by "quarn.hlp".
void apply_default_file_names(DataSet& data);

// Sets nVar when it lies in 1..128 and returns true; any other count is refused (false) and
// nVar keeps its value.
bool set_variable_count(DataSet& data, int n);

// Counts the variables 1..nVar whose iFixer entry is not 0 into status element 36; returns it.
int count_free_variables(DataSet& data);

// The number of Hdiag entries of an n-variable problem: the diagonal and n + 1 more.
constexpr int hdiag_length(int n) { return 2 * n + 1; }

// Sets the message level; from level 3 on it also turns on the terminal stopping mode
// (element 6); below 3 element 6 keeps its value.
void set_message_level(DataSet& data, int level);

}  // namespace pelmo::quarn
