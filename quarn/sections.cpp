// Sections along a line: t(k) = (k0 + k - 1)·s, k0 = -(m div 2), s = w/(m - 1), so that an odd
// m runs from -w/2 to w/2 with the current point in the middle. The plotter, found by the
// suite rule, is started with an argument vector and waited for; when it is absent its status
// is ignored and the file stays.
#include "quarn/sections.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "num/machine_constants.hpp"   // for x02rmdc
#include "quarn/array_io.hpp"          // for i5wra1
#include "quarn/command_input.hpp"     // for i5rol2, r02cso
#include "quarn/free_vectors.hpp"      // for e4step
#include "quarn/level_text.hpp"        // for begins_with, first_letter
#include "quarn/monitor.hpp"           // for e04mes, split_levels
#include "quarn/monitor_commands.hpp"  // for level_integer, level_real
#include "quarn/objective.hpp"
#include "quarn/questions.hpp"         // for i05aski, i05askr, i05yesno, askprompt
#include "quarn/routine_support.hpp"   // for at
#include "sys/dialogue.hpp"            // for i05ask
#include "sys/failure.hpp"             // for InputEnded
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/format.hpp"              // for write_formatted
#include "sys/line_input.hpp"          // for i05rsl, note_refused_answer
#include "sys/messages.hpp"            // for i05mes
#include "sys/number_text.hpp"         // for r02c2i1, r02c2r1
#include "sys/shell.hpp"               // for find_suite_program, run_program_vector
#include "sys/units.hpp"               // for open_unit, write_line, close_unit

namespace pelmo::quarn {

namespace {

constexpr int section_unit = 41;
constexpr int default_points = 101;
constexpr int explorer_points = 71;
constexpr int default_frame = 17;
constexpr int least_frame = 3, most_frame = 50;
// Index into DataSet::stat. A nonzero entry means DataSet::direct holds a direction, which the
// explorer adopts at its start and the command form uses when its second word gives no variable
// number.
constexpr int direct_defined = 59;
// Index into DataSet::stat. While the entry is zero the explorer refuses Direct,Hessian, since it
// has no computed vector to copy out of V_eigen.
constexpr int eigenvectors_defined = 61;
constexpr std::string_view plotter = "curveplot";
constexpr std::string_view plot_key = "/A";
constexpr std::string_view narrow_format =
    "(12X,'Section width = ',A,' is too small.',/,12X,'No profile could be obtained.')";
constexpr std::string_view open_error = "E4SCT2 ---E- File open error.";
constexpr std::string_view fixed_variable = "E4SCT1 -E- Attempt to vary fixed variable No. ";
constexpr std::string_view value_line_format = "(1X,A,'-th variable value = ',A)";
constexpr std::string_view points_question = "What is the number of picture-points?";
constexpr std::string_view frame_question = "Load size of vertical frame in lines";
constexpr std::string_view full_width_question = "Enter full width of the section";
constexpr std::string_view width_question = "Load the section width, 0 to skip";
constexpr std::string_view direction_title = "along the specified direction";
constexpr std::string_view direction_name = "_section";
constexpr std::array<std::string_view, 7> descriptions = {
    "ordinal number of examined variable", "number of histogram points",
    "length of the section along the direction", "histogram function values", "output device",
    "direction vector", "--- UNDEFINED ---"};

bool blank(std::string_view word) { return trimmed_text(word).empty(); }

std::optional<int> as_integer(std::string_view word) { return detail::level_integer(word); }
std::optional<double> as_real(std::string_view word) { return detail::level_real(word); }

std::string real_text(double value) { return format_text("(1PE14.6)", {value}); }

// The next line of the command file or the terminal's answer (trimmed).
std::string next_line(const DataSet& d) {
  std::string line(command_length, ' ');
  int length = 0, status = 0;
  i05rsl(d.crUnit, line, length, d.settings.comment_chars, status);
  // The two kinds of input end differently: at the terminal the end is thrown as InputEnded, while
  // the end of a command file comes back as an empty line, which value_from_file reads as "keep
  // the value".
  if (status == line_end_of_file) {
    if (d.commands_from_terminal()) throw InputEnded();
    return {};
  }
  return std::string(trimmed_text(line));
}

// The next line of the command file as a value: an empty line keeps it; false when the line is
// not a number.
template <typename T, typename Convert>
bool value_from_file(const DataSet& d, T& value, Convert convert) {
  const std::string line = next_line(d);
  if (line.empty()) return true;
  const auto converted = convert(line);
  if (!converted) return false;
  value = *converted;
  return true;
}

// Here i counts from 0, so callers that hold a variable number counted from 1 subtract one. Only
// the first n entries are written.
void unit_vector(std::span<double> d, int n, int i) {
  for (int k = 0; k < n; ++k) d[at(k)] = k == i ? 1.0 : 0.0;
}

// The file must be closed before this call, because the plotter reads it as a separate program.
// When the suite rule finds nothing, the bare program name is tried instead.
void start_plotter(const std::string& file) {
  std::string error;
  // The suite's plotter, found by the suite rule. Its status is kept by nobody: a missing
  // plotter leaves the file for later.
  const std::string found = find_suite_program(std::string(plotter), {});
  (void)run_program_vector({found.empty() ? std::string(plotter) : found, std::string(plot_key),
                            file},
                           error);
}

}  // namespace

// Evaluates F at evenly spaced points along d, writes the pairs to name.sec and starts the
// plotter. The caller's points is clamped in place, so it sees the count really used. For example
// w = 2 and points = 5 give s = 0.5 and t = -1, -0.5, 0, 0.5, 1.
void e4sct2(Objective& objective, SectionState& state, double& F, std::span<double> x,
            std::span<const double> d, int n, double w, int& points, std::string_view name,
            std::string_view title, int& status) {
  DataSet& data = objective.data();
  status = section_done;
  // Makes sure F belongs to the starting x before any section point is evaluated. The flag keeps a
  // later call from repeating the evaluation.
  if (data.stat(st::evaluations) == 0 || data.stat(st::f_start_defined) == 0) {
    F = objective.e4fun1(x);
    data.stat(st::f_start_defined) = 1;
  }
  // At least 3 points keeps points - 1 from being zero in the division below, and the upper limit
  // keeps the loop inside state.t and state.f.
  points = std::clamp(points, 3, most_section_points);
  if (w == 0) {
    status = section_zero_width;
    return;
  }
  const double s = w / (points - 1);
  state.step = s;
  // The limit grows with the number of points, while the step shrinks with it, so a finer section
  // needs a wider w. The absolute value lets a negative w through; it runs the same section from
  // the positive end to the negative one.
  if (std::abs(s) <= points / x02rmdc(safe_large_code)) {
    write_formatted(data.dwUnit, narrow_format, {real_text(w)});
    status = section_too_narrow;
    return;
  }
  Vector point{};
  // With k counted from 0, t is zero at k = points / 2. For 71 points k0 is -35 and the ends are
  // -35s and 35s; an even count such as 4 gives -2s, -s, 0, s, which is not symmetric.
  const int k0 = -(points / 2);
  for (int k = 0; k < points; ++k) {
    const double t = (k0 + k) * s;
    int same = 0;
    // The shifted point goes into a separate vector, so each step is measured from the same x
    // rather than from the previous point. iFixer is passed along because it marks the fixed
    // variables.
    e4step(x, point, d, n, 1.0, t, same, data.iFixer);
    state.t[at(k)] = t;
    state.f[at(k)] = objective.e4fun1(point);
  }
  const std::string file = std::string(trimmed_text(name)) + ".sec";
  OpenSpec spec;
  spec.status = FileStatus::replace;
  // By now state.t, state.f and state.step already describe the new section, but points, width,
  // name and title are set only after the file is written. A failed open therefore leaves those
  // four as they were.
  if (open_unit(section_unit, file, spec) != io_success) {
    i05mes(open_error);
    i05mes("E4SCT2 ---E- Cannot open the section file \"" + printable_text(file) + "\".");
    status = section_open_failed;
    return;
  }
  write_line(section_unit, padded_text(" Surface section, " + std::string(title), 80));
  write_formatted(section_unit, "(12X,1PE25.16,1PE25.16)", {state.t[0], state.f[0]});
  for (int k = 1; k < points; ++k)
    write_formatted(section_unit, "(1PE25.16,1PE25.16)", {state.t[at(k)], state.f[at(k)]});
  close_unit(section_unit);
  state.points = points;
  state.width = w;
  state.name = std::string(trimmed_text(name));
  state.title = std::string(title);
  start_plotter(file);
}

namespace {

// The command form of SECTION.
class CommandForm {
 public:
  CommandForm(Objective& o, SectionState& s, double& F, std::span<double> x, int n,
              std::span<std::string> words)
      : o_(o), d_(o.data()), s_(s), F_(F), x_(x), n_(n), words_(words) {}

  // Words 2 to 5 are the variable, the width, the number of points and the frame size. All of them
  // are checked before the first section is computed. An integer in word 2 picks one variable;
  // otherwise the defined direction is used, and without one all variables are taken in turn.
  int run() {
    std::vector<int> variables;
    bool direction = false;
    if (const auto k = as_integer(word(2))) {
      // A variable number beyond the problem must not reach the data set.
      if (*k < 1 || *k > n_) {
        e04mes(d_, "E4SCT1 -E- No such variable: " + std::to_string(*k));
        return section_bad_arguments;
      }
      // The list holds indexes from 0, while the user types and reads numbers from 1.
      variables.push_back(*k - 1);
    } else if (d_.stat(direct_defined) != 0) {
      direction = true;
    } else {
      for (int i = 0; i < n_; ++i) variables.push_back(i);
    }
    double width = 0;
    // Remembers whether a width was typed at all, because a typed width serves every variable,
    // while a missing one is asked for before each of them.
    const bool width_given = !blank(word(3));
    if (width_given) {
      const auto w = as_real(word(3));
      if (!w) return section_bad_arguments;
      width = *w;
    }
    int points = default_points;
    if (const auto m = as_integer(word(4))) points = *m;
    // The question appears only for a count below 1, since a missing word leaves the default of
    // 101. Counts of 1 or 2 pass here and are raised to 3 by e4sct2.
    if (!ask_count(points, points_question)) return section_bad_arguments;
    int frame = default_frame;
    if (const auto f = as_integer(word(5))) frame = *f;
    if (!ask_count(frame, frame_question)) return section_bad_arguments;
    if (frame < least_frame || frame > most_frame) return section_bad_arguments;
    int status = 0;
    if (direction) {
      if (width == 0) i05askr(full_width_question, width, 0, d_.settings.comment_chars, d_.settings.answer_column);
      e4sct2(o_, s_, F_, x_, d_.direct, n_, width, points, direction_name, direction_title, status);
      return section_done;
    }
    // The status of one section is not examined here, so a section that is too narrow or whose
    // file cannot be opened does not stop the remaining variables.
    for (std::size_t v = 0; v < variables.size(); ++v) {
      const int i = variables[v];
      // Zero in iFixer marks a fixed variable. It is passed over before any question, so no width
      // is asked for it.
      if (d_.iFixer[at(i)] == 0) {
        i05mes(std::string(fixed_variable) + std::to_string(i + 1));
        continue;
      }
      write_formatted(console_output_unit, value_line_format,
                      {std::to_string(i + 1), std::string(trimmed_text(real_text(x_[at(i)])))});
      if (!width_given) {
        // The previous answer is offered again for the next variable, but a 0, which meant "skip",
        // is replaced by 1. Answers 2, 0 for the first two variables thus lead to offers of 1, 2,
        // 1.
        if (width == 0) width = 1.0;
        if (!ask_width(width)) return section_bad_arguments;
      }
      if (width != 0) {
        unit_vector(s_.direction, n_, i);
        const std::string number = std::to_string(i + 1);
        e4sct2(o_, s_, F_, x_, s_.direction, n_, width, points, "var" + number,
               "Coordinate section for " + number + " variable.", status);
      }
      // The question is put only when another variable follows, so a single section ends without
      // it.
      if (v + 1 < variables.size() &&
          i05yesno("Continue?", "Y", d_.settings.comment_chars, d_.settings.answer_column) == 'N')
        break;
    }
    return section_done;
  }

 private:
  // Words count from 1, so word(2) is words[1], the same word e4sct1 tests for EXP. A word beyond
  // the end reads as empty, which lets run() treat short commands like blank ones.
  std::string_view word(int k) const {
    return at(k - 1) < words_.size() ? std::string_view(words_[at(k - 1)]) : std::string_view();
  }
  // Repeats until the value is at least 1. False means that a line of the command file was not a
  // number.
  bool ask_count(int& value, std::string_view question) {
    while (value < 1) {
      if (d_.commands_from_terminal()) {
        i05aski(question, value, d_.settings.comment_chars, d_.settings.answer_column);
        continue;
      }
      const int before = value;
      if (!value_from_file(d_, value, as_integer)) return false;
      // An unchanged value ends the loop, otherwise an exhausted command file, which gives empty
      // lines, would be read forever. A points value of 0 followed by an empty line therefore
      // stays 0 and becomes 3 in e4sct2.
      if (value == before) return true;
    }
    return true;
  }
  // Zero is a valid answer and makes run() skip the variable. From a command file an empty line
  // keeps the width offered, and text that is no number gives false.
  bool ask_width(double& width) {
    if (d_.commands_from_terminal()) {
      i05askr(width_question, width, 0, d_.settings.comment_chars, d_.settings.answer_column);
      return true;
    }
    return value_from_file(d_, width, as_real);
  }

  Objective& o_;
  DataSet& d_;
  SectionState& s_;
  double& F_;
  std::span<double> x_;
  int n_;
  std::span<std::string> words_;
};

// The explorer's state and its local commands.
class Explorer {
 public:
  Explorer(Objective& o, SectionState& s, double& F, std::span<double> x, int n)
      : o_(o), d_(o.data()), s_(s), F_(F), x_(x), n_(n), stack_(5, std::string(command_length, ' ')) {}

  // Each line read becomes the bottom of a small command stack. A command that lacks something
  // pushes the command that supplies it and stays below, to be run again afterwards. On a fresh
  // explorer without a direction, Move pushes PLOT, which pushes VARIABLE, nPoint and SIZE one
  // after another; then PLOT and finally Move are carried out.
  int run() {
    reset();
    if (d_.stat(direct_defined) != 0) use_direct();
    for (;;) {
      std::string line(command_length, ' ');
      int status = 0;
      i5rol2(line, "E4SCT1", d_.crUnit, d_.dwUnit, d_.MODEE4, status);
      if (status == command_input_ended) return section_done;
      if (status != command_read) {
        if (const auto end = failure("COMMAND READING ERROR")) return *end;
        continue;
      }
      if (blank(line)) continue;
      act("CLEAR", line);
      act("PUSH", line);
      while (count_ > 0) {
        std::string top(command_length, ' ');
        act("READ", top);
        Levels words = split_levels(top);
        const Step step = execute(top, words);
        if (step == Step::leave) return section_done;
        if (step == Step::failed) {
          if (const auto end = failure(failed_text(top))) return *end;
          break;
        }
        // Nothing is popped here: the next pass must read the command just pushed, and the one
        // that asked for it waits underneath.
        if (step == Step::pushed) continue;
        if (step == Step::cleared) {
          // Drops the waiting commands too. Answering EX to a question raised on behalf of Plot
          // gives up the Plot as well, but the explorer goes on reading lines.
          count_ = 0;
          break;
        }
        // Only a finished command is removed, which uncovers the one that was waiting for it.
        act("POP", top);
      }
    }
  }

 private:
  // done pops the command, pushed runs a prerequisite first, failed goes through failure(),
  // cleared empties the stack without an error, and leave ends the explorer.
  enum class Step { done, pushed, failed, cleared, leave };

  static std::string failed_text(std::string_view line) {
    return "COMMAND \"" + std::string(significant_part(line)) + "\" WAS FAILED TO PERFORM";
  }
  // The 5 must agree with the size given to stack_ in the constructor. The longest chain the
  // commands build is three deep: Move, Plot and one of Plot's prerequisites.
  void act(std::string_view action, std::string& line) {
    int status = 0;
    r02cso(line, action, stack_, 5, count_, status);
  }
  void push(std::string_view command) {
    std::string line = padded_text(command, command_length);
    act("PUSH", line);
  }
  // The failure path: a status when the explorer ends, else nothing (the next line is read).
  std::optional<int> failure(const std::string& message) {
    e04mes(d_, message);
    // Outside interactive mode the first failure ends the explorer, and the command file is left
    // open as it stands. In interactive mode the file is given up and commands come from the
    // console again.
    if (d_.MODEE4 != interactive_mode) return section_failed_automatic;
    count_ = 0;
    if (!d_.commands_from_terminal()) {
      close_unit(d_.crUnit);
      d_.crUnit = console_input_unit;
      d_.stat(st::command_file_open) = 0;
    }
    return std::nullopt;
  }
  // Forgets the choices but not the numbers: the points and width in the section state stay,
  // though Plot will ask for both again.
  void reset() {
    variable_ = 0;
    points_set_ = width_set_ = plotted_ = false;
    direction_mode_ = false;
  }
  // Copies the direction into the section state, so a later Plot or Move works from s_.direction
  // whichever way it was chosen.
  void use_direct() {
    direction_mode_ = true;
    s_.direction = d_.direct;
    name_ = std::string(direction_name);
    title_ = std::string(direction_title);
  }
  std::string ask_word(std::string_view question, std::string_view default_text) {
    askprompt(question, default_text, d_.settings.answer_column);
    return next_line(d_).substr(0, level_length);
  }

  Step execute(const std::string& line, Levels& w) {
    const std::string_view first = trimmed_text(w[0]);
    // Tested on two letters ahead of the switch, which looks at the first letter only.
    if (begins_with(first, "EX")) return Step::leave;
    switch (first_letter(first)) {
      case 'H': menu(); return Step::done;
      case 'V': return variable(w[1]);
      case 'N': return points(w[1]);
      case 'S': return size(w[1]);
      case 'P': return plot();
      case 'M': return move(w[1]);
      case 'R': report(); return Step::done;
      case 'D': return direction(w[1], w[2]);
      default:
        e04mes(d_, "ILLEGAL COMMAND: \"" + std::string(significant_part(line)) + "\"");
        if (d_.MODEE4 != interactive_mode) return Step::failed;
        note_refused_answer(" ILLEGAL COMMAND: \"" + std::string(significant_part(line)) + "\"");
        return Step::cleared;
    }
  }

  void menu() {
    const std::array<std::string, 15> lines = {
        " Local menu:",
        " Help ------- to get this list",
        " Variable --- to select " + std::string(descriptions[0]),
        " Npoints ---- to set " + std::string(descriptions[1]),
        " Size ------- to set " + std::string(descriptions[2]),
        " Plot ------- to plot produced " + std::string(descriptions[3]),
        " Move ------- to change the current argument value",
        " Report ----- to report current information",
        " File=name -- to force output to a disk file",
        " Direct ----- to set the section direction",
        " Exit ------- to quit to QUARN menu",
        "",
        " The value of a parameter may follow the command as its second-level word;",
        " Move takes Min (jump to the minimum point) or the number of the section point,",
        " and the direction is set by    Direct,Hessian,#  (# the Hessian eigenvector)."};
    for (const std::string& l : lines) write_line(console_output_unit, l);
  }

  Step variable(std::string word) {
    // Resetting comes before the question, so an EX answer also loses the earlier variable,
    // points, width and direction.
    reset();
    for (;;) {
      const auto k = as_integer(word);
      if (k && *k >= 1 && *k <= n_) {
        variable_ = *k;
        break;
      }
      word = ask_word("Load " + std::string(descriptions[0]), "");
      if (begins_with(word, "EX")) return Step::cleared;
    }
    name_ = "var" + std::to_string(variable_);
    title_ = "Coordinate section for " + std::to_string(variable_) + " variable.";
    return Step::done;
  }

  Step points(std::string word) {
    for (;;) {
      if (const auto m = as_integer(word)) {
        int value = *m;
        // An odd count puts the current point in the middle, so an even one is raised: 100 becomes
        // 101. Counts below 2 are left alone and lead to the question.
        if (value >= 2 && value % 2 == 0) {
          value = std::min(value + 1, most_section_points - 1);
          e04mes(d_, "Number of points corrected to odd value = " + std::to_string(value));
        }
        if (value >= 3 && value <= most_section_points) {
          s_.points = value;
          // The middle point counted from 1, which Move offers as its default. For 71 points it is
          // 36, the point with t = 0 in e4sct2.
          centre_ = (value + 1) / 2;
          points_set_ = true;
          return Step::done;
        }
      }
      word = ask_word("Load " + std::string(descriptions[1]), "71");
      if (begins_with(word, "EX")) return Step::cleared;
      if (blank(word)) word = std::to_string(explorer_points);
    }
  }

  Step size(const std::string& word) {
    if (const auto w = as_real(word)) {
      s_.width = *w;
      // A width that is not positive is stored but does not count as set, so the next Plot asks
      // for it again.
      width_set_ = s_.width > 0;
      return Step::done;
    }
    if (s_.width == 0) s_.width = 1.0;
    if (!direction_mode_ && variable_ == 0) {
      push("VARIABLE");
      return Step::pushed;
    }
    if (!direction_mode_)
      write_formatted(console_output_unit, value_line_format,
                      {std::to_string(variable_),
                       std::string(trimmed_text(real_text(x_[at(variable_ - 1)])))});
    const std::string answer = ask_word("Load the section width", real_text(s_.width));
    if (begins_with(answer, "EX")) return Step::cleared;
    // An answer that is not a number, an empty one included, keeps the width that was offered.
    if (const auto w = as_real(answer)) s_.width = *w;
    width_set_ = s_.width > 0;
    return Step::done;
  }

  Step plot() {
    // The variable has to come first, because choosing one calls reset() and would discard points
    // and width set before it.
    if (!direction_mode_ && variable_ == 0) {
      push("VARIABLE");
      return Step::pushed;
    }
    if (!points_set_) {
      push("nPoint");
      return Step::pushed;
    }
    if (!width_set_) {
      push("SIZE");
      return Step::pushed;
    }
    // Rebuilt for each plot, since s_.direction may still hold an earlier direction or another
    // variable's unit vector.
    if (!direction_mode_) unit_vector(s_.direction, n_, variable_ - 1);
    // e4sct2 clamps its points argument in place, so it gets a copy rather than a reference into
    // the state it is also filling.
    int status = 0, m = s_.points;
    e4sct2(o_, s_, F_, x_, s_.direction, n_, s_.width, m, name_, title_, status);
    if (status != section_done) return Step::failed;
    plotted_ = true;
    return Step::done;
  }

  Step move(const std::string& word) {
    // Move needs the t and f of a plotted section, so without one it has Plot produce it first.
    if (!plotted_) {
      push("PLOT");
      return Step::pushed;
    }
    int target = 0;
    std::string choice = word;
    if (blank(choice)) {
      write_line(console_output_unit, " To update the argument value load the");
      write_line(console_output_unit, " corresponding ordinal number of");
      choice = ask_word("the chosen histogram point [ Min / value ]", std::to_string(centre_));
      // An empty answer leaves x alone, which agrees with the default offered: the centre point is
      // the current point.
      if (blank(choice)) return Step::done;
    }
    if (first_letter(choice) == 'M') {
      target = 1;
      // Points count from 1 here. The strict comparison keeps the first of several equal minima.
      for (int k = 2; k <= s_.points; ++k)
        if (s_.f[at(k - 1)] < s_.f[at(target - 1)]) target = k;
    } else if (const auto k = as_integer(choice); k && *k >= 1 && *k <= s_.points) {
      target = *k;
    } else {
      return Step::failed;
    }
    int same = 0;
    Vector moved{};
    // Repeats the step that produced the chosen point. With 71 points and width 7 the step is 0.1,
    // so target 41 gives t = (-35 + 40) * 0.1 = 0.5.
    e4step(x_, moved, s_.direction, n_, 1.0, s_.t[at(target - 1)], same, d_.iFixer);
    for (int i = 0; i < n_; ++i) x_[at(i)] = moved[at(i)];
    // F is evaluated again so that the caller's F and x agree after the move.
    F_ = o_.e4fun1(x_);
    // The stored t values are measured from the old x, so another Move must plot a new section
    // first.
    plotted_ = false;
    return Step::done;
  }

  void report() {
    write_formatted(console_output_unit, "(1X,/,1X,A40,I8,/,1X,A40,I8)",
                    {std::string(descriptions[0]), variable_, std::string(descriptions[1]), s_.points});
    write_formatted(console_output_unit, "(1X,A40,E16.7)", {std::string(descriptions[2]), s_.width});
    int status = 0;
    i5wra1(console_output_unit, x_, 1, 1, n_, " Coordinates of the original point:", status);
    write_line(console_output_unit, "");
  }

  // Hessian takes an eigenvector, Direct the defined direction, and a blank word returns to
  // coordinate sections. Points and width already set are kept, unlike in variable().
  Step direction(const std::string& second, const std::string& third) {
    if (first_letter(second) == 'H') {
      if (d_.stat(eigenvectors_defined) == 0) {
        i05mes("No eigenvectors computed. Use \"eva,hes\" to get them.");
        return Step::failed;
      }
      const auto k = as_integer(third);
      if (!k) {
        i05mes("Third-level command must be index of Hessian eigenvector");
        return Step::failed;
      }
      if (*k < 1 || *k > n_) return Step::failed;
      // Eigenvectors lie one after another with a stride of max_variables, not n_. Vector 2
      // therefore starts at index max_variables even when the problem has 3 variables.
      for (int i = 0; i < n_; ++i) s_.direction[at(i)] = d_.V_eigen[at(i + (*k - 1) * max_variables)];
      direction_mode_ = true;
      name_ = "eig" + std::to_string(*k);
      title_ = "eigenvector No. " + std::to_string(*k);
      return Step::done;
    }
    if (first_letter(second) == 'D') {
      if (d_.stat(direct_defined) != 0)
        use_direct();
      else
        direction_mode_ = false;
      return Step::done;
    }
    if (blank(second)) {
      direction_mode_ = false;
      return Step::done;
    }
    i05mes("Second-level command must be either \"[D]irection\" or \"[H]esse\"");
    return Step::cleared;
  }

  Objective& o_;
  DataSet& d_;
  SectionState& s_;
  double& F_;
  std::span<double> x_;
  int n_;
  std::vector<std::string> stack_;
  // Number of commands on stack_. The inner loop of run() works until it is zero, and setting it
  // to zero abandons whatever is waiting.
  int count_ = 0;
  // Both count from 1; variable_ is 0 while no variable has been chosen.
  int variable_ = 0, centre_ = 0;
  // The first two tell Plot which questions it can skip, plotted_ tells Move that t and f fit the
  // current x, and direction_mode_ makes s_.direction count instead of variable_.
  bool points_set_ = false, width_set_ = false, plotted_ = false, direction_mode_ = false;
  std::string name_, title_;
};

}  // namespace

// Entry for the SECTION command. A second word beginning with EXP opens the explorer; anything
// else, a missing word included, goes to the command form. Both work directly on the caller's F
// and x, and the explorer's Move changes them.
void e4sct1(Objective& objective, SectionState& state, double& F, std::span<double> x, int n,
            std::span<std::string> words, int& status) {
  DataSet& d = objective.data();
  status = section_done;
  if (d.stat(st::evaluations) == 0 || d.stat(st::f_start_defined) == 0) {
    F = objective.e4fun1(x);
    d.stat(st::f_start_defined) = 1;
  }
  if (words.size() >= 2 && begins_with(words[1], "EXP")) {
    Explorer explorer(objective, state, F, x, n);
    status = explorer.run();
    return;
  }
  CommandForm form(objective, state, F, x, n, words);
  status = form.run();
}

}  // namespace pelmo::quarn
