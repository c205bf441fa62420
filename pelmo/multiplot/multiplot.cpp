// The control-file plotter: loading, common grid, scale factors, title and scales lines, plot
// and joined table, and the passes of a run.
#include "multiplot.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "num/sorting.hpp"                 // for locate, minmax
#include "plot/plot.hpp"                   // for opengr, reglim, axes, attrib, curve, gtitle, endgr
#include "sasdata/curve_conditioning.hpp"  // for regrid
#include "sys/captions.hpp"                // for outinum
#include "sys/command_line.hpp"            // for s_iargc, s_getarg
#include "sys/dialogue.hpp"                // for askans, askyon, asknam, askinum, askdnum, askdnum2
#include "sys/failure.hpp"                 // for fail
#include "sys/file_dialog.hpp"             // for asknamqw
#include "sys/file_identity.hpp"           // for input_replaced_*, unopened_input_text
#include "sys/file_question.hpp"           // for i05rra5, RealTable
#include "sys/fixed_text.hpp"              // for significant_text, trimmed_text
#include "sys/format.hpp"                  // for format_text, read_list_directed
#include "sys/line_input.hpp"              // for note_refused_answer, say_refused_answer
#include "sys/number_format.hpp"           // for r02r2c1
#include "sys/program_frame.hpp"           // for stapro, endpro
#include "sys/strings.hpp"                 // for upcase
#include "sys/units.hpp"                   // for open_unit, close_unit, write_line, say
#include "table_words.hpp"                 // for plotter_table_routines

namespace pelmo::multiplot {

namespace {

// The word handed to the file dialogue in load_in_dialogue as the program's name.
inline constexpr std::string_view program_word = "multiplot4";
inline constexpr int control_unit = 10;
inline constexpr int data_unit = 11;
inline constexpr int output_unit = 12;
// Width in characters of both the title line and the scales line. title_line and scales_line fill
// or cut to it, and scales_line caps the length it reports at 99 so that graph never asks for more
// text than there is.
inline constexpr std::size_t line_length = 99;
inline constexpr std::size_t label_length = 10;
// Each curve name starts 13 characters after the one before it, behind the 10-character label: at
// offsets 10, 23, 36 and so on.
inline constexpr std::size_t name_slot = 13;
// The seventh name starts at offset 10 + 6 * 13 = 88 and has 11 characters left of the 99; an
// eighth would start at 101, past the end of the line, so further curves are left out of the
// title.
inline constexpr int named_curves = 7;
// The joined table keeps only this much of the 99-character title. The sixth name starts at offset
// 75, so five of its characters survive and the seventh name drops out.
inline constexpr std::size_t title_file_length = 80;
inline constexpr std::size_t output_name_length = 40;
inline constexpr std::size_t answer_length = 15;

inline constexpr std::string_view banner_head[] = {
    " ***  Scaling, plotting and joining one or more         *** ",
    " ***  data sets and optionally writing an output file   *** ",
};
inline constexpr std::string_view console_revision_line =
    " ***     Last revised  ---  16/05/06 16:00              *** ";
inline constexpr std::string_view window_revision_line =
    " ***     Last revised  ---  20/04/01 19:16              *** ";
inline constexpr std::string_view banner_tail[] = {
    " ***     Usage: multiplot confile.con                   *** ",
    " ***     ---------------------------------------        *** ",
    " ***  Format of a control file:                         *** ",
    " ***  Filename1   nX1 ScaleX1 nY1 ScaleY1               *** ",
    " ***  Filename2   nX2 ScaleX2 nY2 ScaleY2               *** ",
    " ***  Filename3 ...                                     *** ",
    " ***  Here, Filename is the file name (in quotes)       *** ",
    " ***        containing data in format X, Y1, Y2...      *** ",
    " ***        nX is the column to take as X               *** ",
    " ***        ScaleX is the multiplier for X column       *** ",
    " ***        nY is the column to take as Y               *** ",
};
inline constexpr std::string_view banner_dashes =
    " ***     ---------------------------------------        *** ";

inline constexpr std::string_view wrong_operation_text =
    " Wrong type of operation in the command line\n"
    " Ex; multiplot2 + Comannd file + operation (number) + A or L (letter)";
inline constexpr std::string_view no_control_file_text = " Error: Cannot open Command File";
// The row number is printed between this caption and control_row_tail.
inline constexpr std::string_view control_row_caption = " Error: Reading the ";
inline constexpr std::string_view control_row_tail = "th line in the command File";
inline constexpr std::string_view cannot_open_caption = " Error: Can not open file : ";
inline constexpr std::string_view named_file_failure = " Fatal error reading data from  ";
inline constexpr std::string_view chosen_file_failure = " I05RRA5: Fatal error reading data ";
inline constexpr std::string_view no_overlap_text = " Abscissae do not overlap in the input files";
inline constexpr std::string_view no_bracket_text = " The program failed to find ns1 or ns2";
inline constexpr std::string_view no_start_text = " The program failed to find ns1";
inline constexpr std::string_view zero_first_point_text = " I(1) = 0.0";
// A run without any curve has nothing to bring onto a grid.
inline constexpr std::string_view no_curves_text = " Error: No curves were loaded";
// The store holds 101 curves; a longer list is cut there.
inline constexpr std::string_view too_many_curves_text =
    " Warning: more than 101 curves, the first 101 are taken";

inline constexpr std::string_view select_title =
    "             ***  PLEASE SELECT DATA FILE TO PLOT  ***";
inline constexpr std::string_view select_filter =
    "DATA files (*.dat),*.dat;FIT files (*.fit),*.fit;";
// The position of each entry is its operation number, so the order must stay in step with the
// numbers menu_choice accepts and with labels.
inline constexpr std::string_view menu_lines[] = {
    " 0 - Reset files", " 1 - No Scale", " 2 - I(1) = 1.0",
    " 3 - Minimize the Sum of Square Diferences"};
// Indexed by the operation number and each exactly 10 characters long, as title_line overwrites
// label_length characters with one. The blank entry 0 keeps the index aligned; a reset chosen in
// the menu goes back to the menu before a title is made.
inline constexpr std::string_view labels[] = {"          ", "No  scale ", "I(1) = 1.0",
                                              "Root Sq M "};
inline constexpr std::string_view symbols[] = {"s", "c", "d", "r"};  // by i modulo 4
inline constexpr int colours[] = {9, 12, 5, 3, 10, 1, 4, 2, 6, 3};

// The reader's table of one file.
struct ReaderTable {
  // Sized for the largest table the reader may fill. It is a vector because most_points by
  // most_curves doubles are better kept on the heap than in the stack frame of the caller.
  std::vector<double> values =
      std::vector<double>(static_cast<std::size_t>(most_points) * most_curves);
  // The reader fills the table through one view and curve_of reads it through another, so both
  // have to reach this same storage; the ReaderTable must outlive its views.
  RealTable view() { return {values, most_points, most_curves}; }
};

// The five values of a control row.
struct CurveColumns {
  // The initial values serve files named on the command line, which give only a name: column 1
  // against column 2, both unscaled. In the dialogue the factors 1.0 are the defaults offered.
  std::string name;
  int x_column = 1;
  double x_factor = 1.0;
  int y_column = 2;
  double y_factor = 1.0;
};

std::string argument(int n) { return significant_text(s_getarg(n)); }

// The curve of two columns of a table already read.
Curve curve_of(ReaderTable& table, int rows, const CurveColumns& c) {
  // Rows and columns are counted from 1 in the view. With a negative x factor a rising column
  // comes out falling, and common_grid then stops the run as having no overlap. No rows give an
  // empty curve, which common_grid also refuses.
  Curve out;
  out.name = c.name;
  const RealTable view = table.view();
  for (int j = 1; j <= rows; ++j) {
    out.x.push_back(c.x_factor * view.at(j, c.x_column));
    out.y.push_back(c.y_factor * view.at(j, c.y_column));
  }
  return out;
}

// A named file (control file or command line) read into a curve; stops on any failure.
Curve named_curve(const CurveColumns& c) {
  // Opened read-only and required to exist, so a mistyped name stops the run instead of creating a
  // file.
  if (open_unit(data_unit, c.name, {.status = FileStatus::existing, .read_only = true}) != 0) {
    fail(cannot_open_caption, c.name.substr(0, 40));
  }
  ReaderTable table;
  // The higher of the two wanted columns is handed to the reader: x from column 1 and y from
  // column 3 give 3. The dialogue passes 0 instead, because there the columns are chosen only
  // after reading.
  int rows = 0, columns = std::max(c.x_column, c.y_column), status = 0;
  std::string header;
  // A column outside the table would be read out of its bounds: the reader's failure.
  if (std::min(c.x_column, c.y_column) >= 1 && columns <= most_curves) {
    i05rra5("READ 2D", data_unit, table.view(), rows, columns, header, status,
            plotter_table_routines());
  } else {
    status = rra_over_capacity;
  }
  // Closed before the status is tested, so that the unit is free for the next file on every path
  // that goes on.
  close_unit(data_unit);
  if (status < 0) fail(named_file_failure, c.name);
  return curve_of(table, rows, c);
}

// Adds a curve at the end of the store. The order matters: the first curve supplies the common
// grid and is the reference of the least-squares scaling. A curve beyond most_curves is dropped
// with a warning and the run goes on.
void take_curve(CurveStore& store, Curve curve) {
  if (static_cast<int>(store.size()) == most_curves) {
    say(too_many_curves_text);
    return;
  }
  store.push_back(std::move(curve));
}

// Reads one curve per row of the control file named by the first command word. The rows are read
// on their own unit, which stays open while named_curve opens and closes the data unit for each of
// them.
void load_control_file(CurveStore& store) {
  const std::string name = argument(1);
  if (open_unit(control_unit, name, {.status = FileStatus::existing, .read_only = true}) != 0) {
    fail(no_control_file_text);
  }
  for (int row = 1;; ++row) {
    CurveColumns c;
    const int status =
        read_list_directed(control_unit, {&c.name, &c.x_column, &c.x_factor, &c.y_column,
                                          &c.y_factor});
    // The end of the file is the normal end of the list; any other status stops the run with the
    // row number, counted from 1.
    if (status == io_end_of_file) break;
    if (status != 0) fail(control_row_caption, format_text("(I2)", {row}), control_row_tail);
    // Tested before named_curve is called, so a file past the limit is neither opened nor read and
    // cannot stop the run by a fault of its own.
    if (static_cast<int>(store.size()) == most_curves) {
      say(too_many_curves_text);
      break;
    }
    c.name = significant_text(c.name);
    take_curve(store, named_curve(c));
  }
  close_unit(control_unit);
}

// Loads every command word as a data file until the first short one. With the words a.dat b.dat 2
// L two files are loaded and the word 2 ends the list.
void load_command_line_files(CurveStore& store) {
  const int count = s_iargc();
  for (int r = 1; r <= count; ++r) {
    CurveColumns c;
    c.name = argument(r);
    // A word under five characters is taken for the operation or the scale letter that
    // command_request reads from the end of the line. A data file therefore needs a name of at
    // least five characters to be loaded this way, and files after a short word are not reached.
    if (c.name.size() < 5) break;
    if (static_cast<int>(store.size()) == most_curves) {
      say(too_many_curves_text);
      break;
    }
    take_curve(store, named_curve(c));
  }
}

// Asks for a column until it lies in 1 to the number of columns.
int column_answer(std::string_view question, int default_column, int columns) {
  int column = default_column;
  do {
    // Set back on each round so that the question offers the default again and not the refused
    // answer. In a file with a single column the default 2 for Y is itself refused and 1 has to be
    // typed.
    column = default_column;
    askinum(question, column);
  } while (column < 1 || column > columns);
  return column;
}

// Replaces the store by files asked for one at a time. The whole table is read before the column
// questions, because their upper limit is the number of columns the reader returns.
void load_in_dialogue(CurveStore& store) {
  store.clear();
  while (true) {
    CurveColumns c;
    std::string directory(256, ' '), chosen(256, ' ');
    while (true) {
      asknamqw(0, program_word, select_title, select_filter, "OLD", directory, chosen);
      std::string name = chosen;
      // When the file dialogue leaves the name blank, it is asked for as text instead.
      if (significant_text(name).empty()) asknam("Input file name", "dat", name);
      // The open is part of the test: on success the loop ends with the data unit open, ready for
      // the reader below. A blank name is asked again without a message, a name that does not open
      // with one.
      if (!name.empty() && name[0] != ' ' &&
          open_unit(data_unit, significant_text(name),
                    {.status = FileStatus::existing, .read_only = true}) == 0) {
        c.name = significant_text(name);
        break;
      }
      if (!significant_text(name).empty()) {
        note_refused_answer(unopened_input_text(significant_text(name)));
      }
    }
    ReaderTable table;
    int rows = 0, columns = 0, status = 0;
    std::string header;
    i05rra5("READ 2D", data_unit, table.view(), rows, columns, header, status,
            plotter_table_routines());
    close_unit(data_unit);
    if (status < 0) fail(chosen_file_failure);
    outinum(console_output_unit, "Number of Columms in input file", columns);
    c.x_column = column_answer("Columm for X axis", 1, columns);
    askdnum("Scale Factor for X axis", c.x_factor);
    c.y_column = column_answer("Columm for Y axis", 2, columns);
    askdnum("Scale Factor for Y axis", c.y_factor);
    store.push_back(curve_of(table, rows, c));
    char another = 'Y';
    askyon("Another File ", "Y", another);
    // The test comes after the curve is stored, so the 101st is kept and the list ends there
    // whatever was answered.
    if (another != 'Y' || static_cast<int>(store.size()) > 100) break;
  }
}

// The operation of the menu (0 to 3) and, unless 0, the ordinate scale letter.
int menu_choice(char& scale_letter) {
  say("");
  say(" Choose the operation :");
  say("");
  for (std::string_view line : menu_lines) say(line);
  say("");
  int choice = 1;
  do {
    choice = 1;
    askinum("Enter your choice", choice);
  } while (choice < 0 || choice > 3);
  // A reset returns before the scale question and leaves scale_letter as it was.
  if (choice == operation_reset) return choice;
  std::string answer(answer_length, ' '), upper;
  do {
    askans("Ordinate scale  (A)bs / (L)og :", "L", answer);
    // Trimmed and upper-cased before the comparison, so that a lower-case a or l is accepted and
    // the caller receives only A or L.
    upper = significant_text(answer);
    upcase(upper, upper);
  } while (upper != "A" && upper != "L");
  scale_letter = upper[0];
  return choice;
}

void print_banner(const BuildTexts& build) {
  say("");
  for (std::string_view line : banner_head) say(line);
  say(build.window ? window_revision_line : console_revision_line);
  for (std::string_view line : banner_tail) say(line);
  say(banner_dashes);
  say("");
}

// The files the run reads: the control file when there is one, and every curve.
std::vector<std::string> run_inputs(bool control_file, const CurveStore& store) {
  std::vector<std::string> inputs;
  if (control_file) inputs.push_back(argument(1));
  for (const Curve& c : store) inputs.push_back(c.name);
  return inputs;
}

// The output question and the joined table, asked again until the file opens. A name that
// leads to an input is refused: asked again in the dialogue, a stop in a run without plot.
// The table takes its name only once it is written whole.
void write_output(const std::string& title, const CommonGrid& grid,
                  const std::vector<double>& scales, bool no_plot,
                  const std::vector<std::string>& inputs) {
  // A run without plot writes its table without this question; with a plot the default is not to
  // write.
  char write = 'Y';
  if (!no_plot) {
    write = 'N';
    askyon("Write output file", "N", write);
  }
  if (write != 'Y') return;
  while (true) {
    std::string name(output_name_length, ' ');
    asknam("Output File Name", "dat", name);
    name = significant_text(name);
    // Stays Y in a run without plot, so its table holds the scaled ordinates. Only the answer N
    // writes them unscaled.
    std::string scaled = "Y";
    scaled.resize(answer_length, ' ');
    if (!no_plot) askans("Scaled Intensity", "Y", scaled);
    if (name.empty()) continue;
    // Checked before the open below, which would replace the file of that name.
    if (const std::string input = input_replaced_by(name, inputs); !input.empty()) {
      if (no_plot) fail(input_replaced_text(name, input));
      say_refused_answer(input_replaced_text(name, input));
      continue;
    }
    // A table that cannot be made (a folder where nothing may be written) stops the run with
    // the reason, as a table that cannot be written whole does.
    if (const int status =
            open_unit(output_unit, name, {.status = FileStatus::replace, .role = FileRole::result});
        status != 0) {
      fail(cannot_write_caption, name, ": ", std::strerror(status));
    }
    for (const std::string& line :
         joined_table(title, grid, scales, significant_text(scaled) != "N")) {
      write_line(output_unit, line);
    }
    close_unit(output_unit);
    return;
  }
}

}  // namespace

// Reads the command words from the end: an optional A or L, before it the operation number. The
// words run.con -2 L give a control file, operation 2, a logarithmic scale and no plot. Called
// only when there is at least one word.
CommandRequest command_request() {
  CommandRequest request;
  const int count = s_iargc();
  const std::string first = argument(1);
  // The ending is compared as typed, in lower case; a name ending in .CON is treated as a data
  // file.
  request.control_file = first.size() >= 4 && first.substr(first.size() - 4) == ".con";
  const std::string last = argument(count);
  // A last word of three or more characters is taken for a file name, and the request keeps its
  // default operation and scale.
  if (last.size() >= 3) return request;
  std::string upper(1, ' ');
  upcase(last.substr(0, 1), upper);
  // When the number comes last, this holds its first character instead of a letter. graph treats
  // everything but A or a as logarithmic, so a number alone gives a logarithmic scale.
  request.scale_letter = upper[0];
  const bool letter = request.scale_letter == 'A' || request.scale_letter == 'L';
  const std::string word = letter ? argument(count - 1) : last;
  int operation = 0;
  if (word.empty() || read_list_directed(word, {&operation}) != 0) fail(wrong_operation_text);
  // The sign carries the request for no plot and the size the operation: -3 is a least-squares run
  // that only writes the table.
  if (operation < 0) {
    request.no_plot = true;
    operation = -operation;
  }
  // A number outside 1 to 3, including 0, becomes the operation without scaling; the reset exists
  // only in the menu.
  if (operation < 1 || operation > 3) operation = operation_no_scale;
  request.operation = operation;
  return request;
}

// Fills the store from one of three sources, dropping what it held. The dialogue goes before the
// control file, so a reset asks for files even when the run began with a control file.
void readint(bool dialogue, bool control_file, CurveStore& store) {
  store.clear();
  if (dialogue) {
    load_in_dialogue(store);
  } else if (control_file) {
    load_control_file(store);
  } else {
    load_command_line_files(store);
  }
}

// Cuts the first curve to the range shared by all curves and brings the others onto its points.
// The points and the ordinates of curve 1 are its own; only the other curves pass through regrid.
CommonGrid common_grid(const CurveStore& store) {
  if (store.empty() || std::any_of(store.begin(), store.end(),
                                   [](const Curve& c) { return c.x.empty(); })) {
    fail(no_curves_text);
  }
  // The first and last abscissae stand for the ends of each range, so every curve must have rising
  // abscissae. The shared range runs from the largest start to the smallest end.
  double xlo = store[0].x.front(), xhi = store[0].x.back();
  for (const Curve& c : store) {
    xlo = std::max(xlo, c.x.front());
    xhi = std::min(xhi, c.x.back());
  }
  if (xhi <= xlo) fail(no_overlap_text);
  const std::vector<double>& x = store[0].x;
  const int n = static_cast<int>(x.size());
  CommonGrid grid;
  // 1-based as the points are counted: x(j) is x[j - 1].
  for (int j = 2; j <= n - 1; ++j) {
    // ns1 is the last point not above xlo and ns2 the first not below xhi. With points 1, 2, 3, 4,
    // 5, 6 and a shared range of 2.5 to 4.5, j = 3 gives ns1 = 2 and j = 4 gives ns2 = 5, so the
    // grid takes the points 2, 3, 4 and 5.
    if (x[j - 2] <= xlo && xlo < x[j - 1]) grid.ns1 = j - 1;
    if (x[j - 1] < xhi && xhi <= x[j]) grid.ns2 = j + 1;
  }
  if (grid.ns2 <= grid.ns1) fail(no_bracket_text);
  if (grid.ns1 < 1) fail(no_start_text);
  // Both ends count: ns1 = 2 and ns2 = 5 make 4 points.
  const int m = grid.ns2 - grid.ns1 + 1;
  grid.x.assign(x.begin() + grid.ns1 - 1, x.begin() + grid.ns2);
  // Inward by a small fraction of the end intervals, whatever the sign of the abscissae, so
  // that the ends lie inside the other curves' ranges.
  grid.x.front() += 1e-5 * (x[grid.ns1] - x[grid.ns1 - 1]);
  grid.x.back() -= 1e-5 * (x[grid.ns2 - 1] - x[grid.ns2 - 2]);
  // Copied as read; the small shift of the two end abscissae is not carried into these ordinates.
  grid.y.emplace_back(store[0].y.begin() + grid.ns1 - 1, store[0].y.begin() + grid.ns2);
  for (std::size_t i = 1; i < store.size(); ++i) {
    std::vector<double> values(static_cast<std::size_t>(m));
    regrid(static_cast<int>(store[i].x.size()), store[i].x, store[i].y, m, grid.x, values);
    grid.y.push_back(std::move(values));
  }
  return grid;
}

// Turns the limits of the evaluation range into the first and last grid rows of the sums, counted
// from 1.
SumRows least_squares_rows(const CommonGrid& grid, double low, double high) {
  SumRows rows;
  locate(grid.x, low, rows.first);
  locate(grid.x, high, rows.last);
  // scale_factors reads element k - 1 for every row from first to last, so a row below 1 or above
  // the grid size would reach outside the vectors.
  rows.first = std::max(rows.first, 1);
  rows.last = std::min(rows.last, static_cast<int>(grid.x.size()));
  return rows;
}

std::string sum_rows_line(const CommonGrid& grid, SumRows rows) {
  // Shown as point numbers of the first curve, not of the grid: with ns1 = 3, grid row 1 is
  // printed as 3.
  return " First point  =  " + format_text("(I3)", {rows.first + grid.ns1 - 1}) +
         " ;   Second point  = " + format_text("(I3)", {rows.last + grid.ns1 - 1});
}

// One factor per curve, in store order; they stay 1 for the operation without scaling. The rows
// are used only by the least-squares operation.
std::vector<double> scale_factors(const CommonGrid& grid, int operation, SumRows rows) {
  const std::size_t curves = grid.y.size();
  std::vector<double> scales(curves, 1.0);
  if (operation == operation_first_point) {
    for (std::size_t i = 0; i < curves; ++i) {
      // The reciprocal of the first grid ordinate brings that point to 1, for example 4 gives
      // 0.25. A zero has no reciprocal and stops the run.
      if (grid.y[i][0] == 0.0) fail(zero_first_point_text);
      scales[i] = 1.0 / grid.y[i][0];
    }
  } else if (operation == operation_least_squares) {
    // Starts at the second curve because the first is the reference and keeps the factor 1. The
    // factor minimising the sum of (y1 - s * yi)^2 is sum(y1 * yi) / sum(yi^2): for y1 = 2, 4 and
    // yi = 1, 2 it is 10 / 5 = 2.
    for (std::size_t i = 1; i < curves; ++i) {
      double cross = 0.0, square = 0.0;
      for (int k = rows.first; k <= rows.last; ++k) {
        cross += grid.y[0][k - 1] * grid.y[i][k - 1];
        square += grid.y[i][k - 1] * grid.y[i][k - 1];
      }
      // The lower bound avoids dividing by zero: a curve that is zero over all the rows gets the
      // factor 0.
      scales[i] = cross / std::max(square, 1e-30);
    }
  }
  return scales;
}

std::string title_line(int operation, const CurveStore& store) {
  std::string title(line_length, ' ');
  title.replace(0, label_length, labels[operation]);
  const int shown = std::min(named_curves, static_cast<int>(store.size()));
  for (int k = 0; k < shown; ++k) {
    const std::size_t start = label_length + name_slot * static_cast<std::size_t>(k);
    std::string slot = store[static_cast<std::size_t>(k)].name;
    // Each name is padded to the end of the line and the next one then overwrites it from its own
    // start. Every name but the last shown is thus cut to 13 characters, and the last may use all
    // that remains.
    slot.resize(line_length - start, ' ');
    title.replace(start, slot.size(), slot);
  }
  return title;
}

// The factors as text behind a 10-character caption, with used_length telling graph how much of
// the padded line to draw.
std::string scales_line(const std::vector<double>& scales, int& used_length) {
  std::string line = " Scales : ";
  // One more than the caption's 10 characters, and each factor adds its length and a blank. Two
  // factors of four characters give 11 + 5 + 5 = 21.
  used_length = 11;
  for (double s : scales) {
    std::string text(15, ' ');
    int length = 0, status = 0;
    r02r2c1(s, text, 1, 2, length, 1, 1, status);
    line += text.substr(0, static_cast<std::size_t>(std::max(length, 0))) + " ";
    used_length += std::max(length, 0) + 1;
  }
  // Pads a short line and cuts a long one, so with many curves the last factors may be missing
  // here; the scaling itself uses them all.
  line.resize(line_length, ' ');
  used_length = std::min(used_length, static_cast<int>(line_length));
  return line;
}

// The table as lines: the title, then one line per grid point with the abscissa and one ordinate
// per curve. Each number takes 14 characters, so two curves make lines of 42.
std::vector<std::string> joined_table(const std::string& title, const CommonGrid& grid,
                                      const std::vector<double>& scales, bool scaled) {
  std::vector<std::string> lines{title.substr(0, title_file_length)};
  for (std::size_t k = 0; k < grid.x.size(); ++k) {
    std::string line = format_text("(1X,E13.6)", {grid.x[k]});
    for (std::size_t i = 0; i < grid.y.size(); ++i) {
      line += format_text("(1X,E13.6)", {scaled ? grid.y[i][k] * scales[i] : grid.y[i][k]});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Draws the curves as loaded, over their full ranges and at their own abscissae, multiplied by the
// factors found on the common grid. It reads the first point of the first curve at once, so
// common_grid must have refused an empty store or curve before.
void graph(const CurveStore& store, const std::vector<double>& scales, const std::string& title,
           const std::string& scales_text, int scales_length, char scale_letter) {
  const bool linear = scale_letter == 'A' || scale_letter == 'a';
  std::vector<std::vector<double>> plotted;
  double xmin = store[0].x[0], xmax = xmin, ymin = 0.0, ymax = 0.0;
  for (std::size_t i = 0; i < store.size(); ++i) {
    std::vector<double> p;
    for (double y : store[i].y) {
      const double v = y * scales[i];
      // The logarithm takes the absolute value, so negative ordinates appear at their size. The
      // small addend keeps zero finite: it is drawn at -35.
      p.push_back(linear ? v : std::log10(std::abs(v) + 1e-35));
    }
    double lo = 0, hi = 0, plo = 0, phi = 0;
    minmax(store[i].x, lo, hi);
    minmax(p, plo, phi);
    // The ordinate limits start from the first curve; starting from 0 would force zero into the
    // range. On a logarithmic scale these limits, and those asked for below, are logarithms.
    if (i == 0) ymin = plo, ymax = phi;
    xmin = std::min(xmin, lo), xmax = std::max(xmax, hi);
    ymin = std::min(ymin, plo), ymax = std::max(ymax, phi);
    plotted.push_back(std::move(p));
  }
  askdnum2(" Enter Xmin, Xmax", xmin, xmax);
  askdnum2(" Enter Ymin, Ymax", ymin, ymax);
  opengr("", "");
  reglim(0.04, 0.04, 0.9, 0.9, frame_axes_only, xmin, xmax, ymin, ymax);
  axes("X", 0.0, ymin, axis_plain, "Y", 0.0, xmin, axis_plain);
  std::string code;
  gratyp(code);
  for (std::size_t i = 0; i < store.size(); ++i) {
    // Curves past the tenth take the colours again from the start.
    const int colour = colours[i % std::size(colours)];
    attrib(1, colour);
    const int number = static_cast<int>(i) + 1;
    curve(static_cast<int>(store[i].x.size()), store[i].x, plotted[i], symbols[number % 4],
          curve_lines_and_symbols);
    // Only this plot type gets the curve numbers written beside the plot, each in the colour of
    // its curve.
    if (code == window_plot_code) {
      std::string mark = "(";
      mark.append(std::to_string(number)).append(")");
      wrtext(mark, number + 4, 65, colour);
    }
  }
  gtitle(title, 1);
  gtitle(scales_text.substr(0, static_cast<std::size_t>(scales_length)), 0);
  mkplot();
  endgr();
}

// The first pass takes its operation from the command words, if there are any; every later pass
// asks in the menu. Each pass goes from grid to factors to plot to table, and the curves stay
// loaded until a reset.
void multiplot4(const BuildTexts& build) {
  stapro();
  print_banner(build);
  bool dialogue = s_iargc() == 0;
  CommandRequest request;
  // Read before the files, as it decides whether the first word is a control file.
  if (!dialogue) request = command_request();
  CurveStore store;
  readint(dialogue, request.control_file, store);
  int operation = request.operation;
  char scale_letter = request.scale_letter;
  while (true) {
    if (dialogue) {
      operation = menu_choice(scale_letter);
      if (operation == operation_reset) {
        // Goes back to the menu with the new curves, since 0 is no operation to scale by.
        readint(true, false, store);
        continue;
      }
    }
    // Made anew on each pass because a reset may have changed the curves. It must come before
    // graph, which relies on its checks for empty curves.
    const CommonGrid grid = common_grid(store);
    // The whole common grid is the default range of the sums, and the range used without asking
    // when the operation came from the command words.
    double low = grid.x.front(), high = grid.x.back();
    if (operation == operation_least_squares && dialogue) {
      askdnum2("Range for evaluation of SC", low, high);
    }
    SumRows rows;
    if (operation == operation_least_squares) {
      rows = least_squares_rows(grid, low, high);
      say(sum_rows_line(grid, rows));
    }
    const std::vector<double> scales = scale_factors(grid, operation, rows);
    const std::string title = title_line(operation, store);
    int scales_length = 0;
    const std::string scales_text = scales_line(scales, scales_length);
    say(scales_text);
    if (!request.no_plot) {
      graph(store, scales, title, scales_text, scales_length, scale_letter);
    }
    write_output(title, grid, scales, request.no_plot, run_inputs(request.control_file, store));
    // A run without plot keeps this Y and ends after one pass, without a question.
    char finish = 'Y';
    if (!request.no_plot) askyon("Finish ", "Y", finish);
    // Set after the first pass, so a run started from command words goes on with the menu when the
    // answer is N.
    dialogue = true;
    if (finish != 'N') break;
  }
  endpro();
}

}  // namespace pelmo::multiplot
