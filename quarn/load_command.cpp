// The LOAD command: the source of the values (the line, the terminal or the data source file),
// the item or the whole sequence of items, each read by the array readers and editors with its
// definition flag, and the resets that a new dimension, fixing or starting point calls for.
#include <array>
#include <cmath>
#include <string>

#include "num/machine_constants.hpp"   // for x02rmdc
#include "quarn/array_editor.hpp"      // for i5lra2, i5lia2, i5lel
#include "quarn/array_io.hpp"          // for i5lia1
#include "quarn/command_input.hpp"     // for r02cls2
#include "quarn/data_set_reset.hpp"    // for e4reset
#include "quarn/method_table.hpp"      // for method_name
#include "quarn/monitor_commands.hpp"
#include "quarn/noise_estimation.hpp"  // for st::x_step_defined
#include "quarn/routine_support.hpp"   // for at
#include "sys/fixed_text.hpp"          // for trimmed_text, padded_text
#include "sys/number_text.hpp"         // for r02c2i1
#include "sys/units.hpp"               // for write_line

namespace pelmo::quarn::detail {

namespace {

constexpr std::string_view source_question = "Data source? [ Terminal / File ]";
constexpr std::string_view again_question = "Please enter the last command once again";
constexpr std::string_view variable_question = "Number of the variable? [ \"CR\" to quit ]";
constexpr std::string_view fix_question = "Fix this variable? [ Y / N / Exit ]";
constexpr std::string_view fixer_title = "problem variables fixative vector (0 to fix)";
constexpr std::string_view fixer_changed = " iFixer CHANGED";
constexpr std::string_view not_used_tail = " is not used in this context (min. method, etc.)";
constexpr std::string_view value_separators = " ,;";
constexpr std::string_view sequential = "SEQUENTIAL";

enum class Item {
  maxNFE, maxITR, nVar, iFixer, xStart, xStep, rXTol, rFTol, tolScl, deviat, hCond, FrlErr,
  finDif, bounds, stpMax, xScale, direct, temper, NtriesT, Tsced, all, unchanged, exit, none
};

// The keywords in the order of recognition (ALL and UN first, EXIT last).
struct Keyword {
  std::string_view letters;
  Item item;
};
// The first match wins, so longer forms stand before the shorter ones they contain: XSTE and XSC
// must precede XS, or XSTEP and XSCALE would be read as xStart. A bare XS means xStart, and BL and
// BU both mean bounds.
constexpr std::array<Keyword, 26> keywords = {{
    {"AL", Item::all},     {"UN", Item::unchanged}, {"MAXN", Item::maxNFE}, {"MAXI", Item::maxITR},
    {"NV", Item::nVar},    {"IF", Item::iFixer},    {"STE", Item::xStep},   {"XSTE", Item::xStep},
    {"XSC", Item::xScale}, {"XST", Item::xStart},   {"XS", Item::xStart},   {"RX", Item::rXTol},
    {"RF", Item::rFTol},   {"TO", Item::tolScl},    {"DE", Item::deviat},   {"HC", Item::hCond},
    {"FR", Item::FrlErr},  {"FIN", Item::finDif},   {"BL", Item::bounds},   {"BU", Item::bounds},
    {"STPM", Item::stpMax}, {"DIR", Item::direct},  {"TE", Item::temper},   {"NT", Item::NtriesT},
    {"TS", Item::Tsced},   {"EX", Item::exit},
}};

// The order carries dependencies. nVar comes before the arrays that need a dimension, maxNFE
// before maxITR, which may overwrite it, iFixer before xStart, because a change of fixing rewrites
// xStart, and temper before NtriesT and Tsced, which it can load itself.
constexpr std::array<Item, 20> load_sequence = {
    Item::maxNFE, Item::maxITR, Item::nVar,   Item::iFixer, Item::xStart, Item::xStep, Item::rXTol,
    Item::rFTol,  Item::tolScl, Item::deviat, Item::hCond,  Item::FrlErr, Item::finDif, Item::bounds,
    Item::stpMax, Item::xScale, Item::direct, Item::temper, Item::NtriesT, Item::Tsced};

Item recognised_item(std::string_view word) {
  if (trimmed_text(word).empty()) return Item::none;
  for (const Keyword& k : keywords)
    if (begins_with(word, k.letters)) return k.item;
  return Item::none;
}

bool needs_variables(Item item) {
  switch (item) {
    case Item::iFixer: case Item::xStart: case Item::xStep: case Item::rXTol: case Item::deviat:
    case Item::finDif: case Item::bounds: case Item::stpMax: case Item::xScale: case Item::direct:
      return true;
    default:
      return false;
  }
}

bool blank(std::string_view level) { return trimmed_text(level).empty(); }

// One LOAD on its data channel.
class Loader {
 public:
  Loader(Command& c, int channel) : c_(c), d_(c.data), channel_(channel) {}

  // Loads one item; finished to go on with the sequence.
  Outcome load(Item item) {
    // With no dimension yet, a command that loads nVar is pushed and the item is left untouched.
    // The empty second level of that command keeps the current data channel.
    if (needs_variables(item) && d_.nVar() == 0) {
      c_.pushed = "LOAD,,NVAR";
      return Outcome::needs_command;
    }
    // An array or real scalar without a value in the fourth level gets ALL there, while integer
    // items keep the blank. fixing depends on this: it takes a word beginning with A as no values
    // given.
    if (needs_variables(item) || is_real_scalar(item))
      if (blank(c_.words[3])) c_.words[3] = padded_text("ALL", level_length);
    const int method = d_.stat(st::method);
    switch (item) {
      case Item::maxNFE: return integer(st::max_evaluations, {}, "maxNFE");
      case Item::maxITR: {
        const Outcome o = integer(st::max_iterations, {}, "maxITR");
        // maxNFE stands earlier in the load sequence, so for these methods the value just read for
        // it is replaced here.
        if (o == Outcome::finished && method >= 15 && method <= 18) {
          if (d_.stat(st::message_level) >= 1) {
            e04mes(d_, "The method \"" + std::string(method_name(method)) + "\"");
            e04mes(d_, "assumes the use of  maxNFE  rather than  maxITR.");
            e04mes(d_, "maxNFE  will now be set equal to  maxITR.");
          }
          d_.stat(st::max_evaluations) = d_.stat(st::max_iterations);
        }
        return o;
      }
      case Item::nVar: return variable_count();
      case Item::iFixer: return fixing();
      case Item::xStart: return start_point();
      case Item::xStep: return vector(d_.xStep, "xStep", st::x_step_defined);
      case Item::rXTol: return vector(d_.rXTol, "rXTol", 40);
      case Item::rFTol: return scalar(d_.rFTol, "rFTol", 41);
      case Item::tolScl:
        if (method < 1 || method > 11) return not_used("tolScl");
        return scalar(d_.tolScl, "tolScl", 42);
      case Item::deviat:
        if (method != 16 && method != 17) return not_used("deviat");
        return vector(d_.deviat, "deviat", 43);
      case Item::hCond:
        if (method < 6 || method > 11) return not_used("hCond");
        return scalar(d_.hCond, "hCond", 44);
      case Item::FrlErr: return scalar(d_.FrlErr, "FrlErr", 45);
      case Item::finDif:
        if (method < 1 || method > 11) return not_used("finDif");
        return vector(d_.finDif, "finDif", 47);
      case Item::bounds: return bounds();
      case Item::stpMax: return vector(d_.stpMax, "stpMax", 53);
      case Item::xScale: return scale();
      case Item::direct: {
        const Outcome o = vector(d_.direct, "direct", 59);
        // vector sets the flag only on success, so an unsuccessful read must also withdraw a flag
        // left from an earlier load.
        if (o != Outcome::finished) d_.stat(59) = 0;
        return o;
      }
      case Item::temper: return temperature_group();
      case Item::NtriesT:
        if (method != 17 && method != 18) return not_used("NtriesT");
        if (d_.stat(st::tries_per_temperature) != 0) return Outcome::finished;
        return integer(st::tries_per_temperature, {}, "NtriesT");
      case Item::Tsced:
        if (method != 17 && method != 18) return not_used("Tsced");
        return scalar(d_.Tsced, "Tsced", 67);
      default: return Outcome::finished;
    }
  }

 private:
  static bool is_real_scalar(Item item) {
    return item == Item::rFTol || item == Item::tolScl || item == Item::hCond ||
           item == Item::FrlErr || item == Item::temper || item == Item::Tsced;
  }
  EditSource source(std::string_view token) const {
    EditSource s;
    s.token = token;
    s.file_name = d_.source_file;
    s.search_mode = sequential;
    s.unit = channel_;
    s.operation_mode = d_.MODEE4;
    s.answer_column = d_.settings.answer_column;
    return s;
  }
  // An unused item counts as finished rather than failed, so a whole sequence goes on to the next
  // one.
  Outcome not_used(std::string_view name) {
    std::string text = "\"";
    text += name;
    text += '"';
    text += not_used_tail;
    e04mes(d_, text);
    return Outcome::finished;
  }
  // The status element is both the value and its definition flag, zero meaning undefined. An empty
  // value_word falls back on the fourth level. A status of either sign fails here, whereas
  // edit_reals fails only on a positive one.
  Outcome integer(int element, std::string_view value_word, std::string_view token) {
    const std::string word(value_word.empty() ? trimmed_text(c_.words[3]) : value_word);
    const std::string name(token);
    int changed = 0, status = 0;
    i5lel(d_.stat(element), status_comment(element), word, source(name), changed, status);
    last_changed_ = changed != 0;
    return status > 0 || status < 0 ? Outcome::failed : Outcome::finished;
  }
  Outcome variable_count() {
    // The loop repeats until nVar lies in 1..max_variables. A value outside is cleared to 0, so it
    // cannot pass as defined; automatic mode then fails at once, otherwise the fourth level is
    // blanked so that the same bad value is not taken again.
    for (;;) {
      const Outcome o = integer(st::variables, {}, "nVar");
      if (o != Outcome::finished) return o;
      const int n = d_.nVar();
      if (n >= 1 && n <= max_variables) break;
      e04mes(d_, "NUMBER OF VARIABLES = ( " + std::to_string(n) + " ) IS OUTSIDE OF PERMITTED RANGE!");
      d_.stat(st::variables) = 0;
      if (automatic(d_)) return Outcome::failed;
      c_.words[3] = padded_text("", level_length);
    }
    // Arrays loaded for the old dimension do not fit a new one and are reset. The free count
    // starts at nVar, so outside automatic mode a later iFixer without values asks nothing while
    // that count stands.
    if (last_changed_) {
      e4reset(d_, "ALL");
      d_.FrlErr = x02rmdc(precision_code);
      d_.stat(st::free_variables) = d_.nVar();
    }
    return Outcome::finished;
  }
  Outcome edit_reals(std::span<double> target, int rows, std::string_view token,
                     std::string_view prompt, int defined, bool& changed) {
    int edited = 0, status = 0;
    i5lra2(target, std::max(rows, 1), rows, 1, prompt, c_.words, level_count, 4, value_separators,
           defined, source(token), edited, status);
    changed = edited != 0;
    return status > 0 ? Outcome::failed : Outcome::finished;
  }
  // The flag is handed to the editor but does not skip the read, unlike in scalar, so an array
  // already defined still goes through the editor in a whole sequence.
  Outcome vector(std::span<double> target, std::string_view token, int flag) {
    bool changed = false;
    const Outcome o = edit_reals(target, d_.nVar(), token, status_comment(flag), d_.stat(flag), changed);
    if (o == Outcome::finished) d_.stat(flag) = 1;
    return o;
  }
  Outcome scalar(double& target, std::string_view token, int flag) {
    // Skips a value already defined, which lets UNCHANGED fill only what is lacking; a single LOAD
    // clears the flag first and so gets past this line.
    if (d_.stat(flag) != 0) return Outcome::finished;
    bool changed = false;
    const Outcome o = edit_reals(std::span<double>(&target, 1), 1, token, status_comment(flag),
                                 d_.stat(flag), changed);
    if (o == Outcome::finished) d_.stat(flag) = 1;
    return o;
  }
  Outcome start_point() {
    bool changed = false;
    const Outcome o = edit_reals(d_.xStart, d_.nVar(), "xStart", status_comment(st::x_start_defined),
                                 d_.stat(st::x_start_defined), changed);
    if (o != Outcome::finished) return o;
    // A new starting point voids the results of the old one: the final point is put back to the
    // start and both function values to 0. The flags are written after e4reset, so they hold
    // whatever the reset does to them.
    if (changed) {
      d_.fStart = 0;
      d_.xEnd = d_.xStart;
      d_.fEnd = 0;
      e4reset(d_, "");
      d_.stat(st::x_start_defined) = 1;
      d_.stat(st::f_start_defined) = 0;
    }
    return Outcome::finished;
  }
  Outcome scale() {
    const int n = d_.nVar();
    // A nonzero flag 57 means that xStart is held multiplied by xScale. The old factors must be
    // divided out before the editor changes them: a free variable held as 6 with factor 2 becomes
    // 3, and with a new factor of 5 it is stored as 15.
    const bool scaled = d_.stat(57) != 0;
    if (scaled)
      for (int i = 0; i < n; ++i) {
        d_.xStart[at(i)] /= d_.xScale[at(i)];
        d_.xEnd[at(i)] /= d_.xScale[at(i)];
      }
    bool changed = false;
    const Outcome o = edit_reals(d_.xScale, n, "xScale", status_comment(54), d_.stat(54), changed);
    if (o != Outcome::finished) {
      // Scaled points were already divided above, so clearing flag 57 records that they are now
      // unscaled.
      d_.stat(54) = d_.stat(57) = 0;
      return o;
    }
    d_.stat(54) = 1;
    if (d_.stat(57) != 0)
      for (int i = 0; i < n; ++i)
        if (d_.iFixer[at(i)] != 0) d_.xStart[at(i)] *= d_.xScale[at(i)];
    return Outcome::finished;
  }
  Outcome bounds() {
    if (d_.stat(st::method) != bounded_method) return not_used("ARGUMENT BOUND");
    bool changed = false;
    if (d_.stat(st::lower_bounds_defined) == 0) {
      const Outcome o = edit_reals(d_.BL, d_.nVar(), "bL", status_comment(51), 0, changed);
      if (o != Outcome::finished) return o;
      d_.stat(st::lower_bounds_defined) = 1;
    }
    if (d_.stat(st::upper_bounds_defined) == 0) {
      const Outcome o = edit_reals(d_.BU, d_.nVar(), "bU", status_comment(52), 0, changed);
      if (o != Outcome::finished) return o;
      d_.stat(st::upper_bounds_defined) = 1;
    }
    return Outcome::finished;
  }
  // temper, then NtriesT from the fifth level and Tsced from the sixth.
  Outcome temperature_group() {
    const int method = d_.stat(st::method);
    if (method != 17 && method != 18) return not_used("temper");
    if (d_.stat(65) != 0) return Outcome::finished;
    // The fifth and sixth levels are set aside and blanked before temper is read, so that the
    // editor does not meet them as further values of temper. With LOAD,,TEMPER,10,5,0.9 temper
    // becomes 10, NtriesT 5 and Tsced 0.9.
    const std::string tries(trimmed_text(c_.words[4])), factor(trimmed_text(c_.words[5]));
    c_.words[4] = c_.words[5] = padded_text("", level_length);
    Outcome o = scalar(d_.temper, "temper", 65);
    if (o != Outcome::finished) return o;
    o = integer(st::tries_per_temperature, tries, "NtriesT");
    if (o != Outcome::finished) return o;
    // scalar reads from the fourth level and skips a defined value, so the factor is moved there
    // and flag 67 cleared before the call.
    c_.words[3] = padded_text(factor.empty() ? "ALL" : factor, level_length);
    d_.stat(67) = 0;
    o = scalar(d_.Tsced, "Tsced", 67);
    if (o != Outcome::finished) return o;
    d_.stat(65) = d_.stat(67) = 1;
    return Outcome::finished;
  }
  Outcome fixing() {
    const int n = d_.nVar();
    // iFixer is edited in place, so the copy is needed later to tell which variables were free
    // before. Zero means fixed, anything else free.
    const IntVector old = d_.iFixer;
    bool changed = false;
    const bool values_given = !blank(c_.words[3]) && !begins_with(c_.words[3], "A");
    // Values on the line or automatic mode lead to the array editor. Otherwise the array is asked
    // for only when the free count is zero, from the console by dialogue and from another channel
    // by i5lia1; with a nonzero count iFixer stays as it is.
    if (automatic(d_) || values_given) {
      int edited = 0, status = 0;
      i5lia2(d_.iFixer, n, n, 1, fixer_title, c_.words, level_count, 4, value_separators,
             d_.stat(st::free_variables), source("iFixer"), edited, status);
      if (status > 0) return Outcome::failed;
      changed = edited != 0;
    } else if (d_.stat(st::free_variables) == 0) {
      if (channel_ == console_input_unit) {
        const Outcome o = fixing_dialogue(changed);
        if (o != Outcome::finished) return o;
      } else {
        int edited = 0, status = 0;
        i5lia1(std::string(fixer_title), "iFixer", "", sequential, d_.source_file, channel_,
               d_.iFixer, n, n, 1, edited, status, d_.settings.answer_column);
        if (status != 0) return Outcome::failed;
        changed = edited != 0;
      }
    }
    if (changed) fixing_changed(old);
    return Outcome::finished;
  }
  Outcome fixing_dialogue(bool& changed) {
    const int n = d_.nVar();
    for (;;) {
      const std::string answer = ask_answer(d_, variable_question, "");
      int status = 0;
      const int k = r02c2i1(answer, status);
      // An empty, unreadable or out-of-range number ends the dialogue normally and keeps the
      // entries made so far.
      if (answer.empty() || status != 0 || k < 1 || k > n) return Outcome::finished;
      const std::string fix = ask_answer(d_, fix_question, "Y");
      if (begins_with(fix, "E")) return Outcome::abandoned;
      // An answer beginning with N frees the variable; other answers that get here fix it.
      // Answering 3 and then Y sets the third entry to 0, and changed is raised only if it was not
      // 0 before.
      const int value = begins_with(fix, "N") ? 1 : 0;
      if (value != d_.iFixer[at(k - 1)]) changed = true;
      d_.iFixer[at(k - 1)] = value;
    }
  }
  void fixing_changed(const IntVector& old) {
    write_line(console_output_unit, fixer_changed);
    d_.xStart = d_.xEnd;
    d_.fStart = d_.fEnd;
    const double root = std::sqrt(x02rmdc(safe_large_code));
    d_.stat(st::free_variables) = 0;
    for (int i = 0; i < d_.nVar(); ++i) {
      if (d_.iFixer[at(i)] == 0) {
        d_.BL[at(i)] = d_.BU[at(i)] = d_.xStart[at(i)];
        continue;
      }
      ++d_.stat(st::free_variables);
      const bool was_free = old[at(i)] != 0;
      // Old bounds survive only for a variable that was free before and had them. One fixed until
      // now at 2 has BL = BU = 2 and would stay stuck there, so it gets -root and root instead.
      if (!(was_free && d_.stat(st::lower_bounds_defined) != 0)) d_.BL[at(i)] = -root;
      if (!(was_free && d_.stat(st::upper_bounds_defined) != 0)) d_.BU[at(i)] = root;
    }
    d_.stat(st::lower_bounds_defined) = d_.stat(st::upper_bounds_defined) = 1;
    e4reset(d_, "");
    d_.stat(st::x_start_defined) = 1;
    d_.stat(st::f_start_defined) = 0;
  }

  Command& c_;
  DataSet& d_;
  int channel_;
  bool last_changed_ = false;
};

// The item's definition flag, cleared so that a single LOAD asks again.
void clear_flag(DataSet& d, Item item) {
  switch (item) {
    // For the integer items the element is the value itself, so clearing erases the number, while
    // real items keep their value and lose only the flag.
    case Item::maxNFE: d.stat(st::max_evaluations) = 0; break;
    case Item::maxITR: d.stat(st::max_iterations) = 0; break;
    case Item::nVar: d.stat(st::variables) = 0; break;
    case Item::iFixer: d.stat(st::free_variables) = 0; break;
    case Item::xStart: d.stat(st::x_start_defined) = 0; break;
    case Item::xStep: d.stat(st::x_step_defined) = 0; break;
    case Item::rXTol: d.stat(40) = 0; break;
    case Item::rFTol: d.stat(41) = 0; break;
    case Item::tolScl: d.stat(42) = 0; break;
    case Item::deviat: d.stat(43) = 0; break;
    case Item::hCond: d.stat(44) = 0; break;
    case Item::FrlErr: d.stat(45) = 0; break;
    case Item::finDif: d.stat(47) = 0; break;
    // BL and BU share one item, so a LOAD of either clears and reads both.
    case Item::bounds: d.stat(51) = d.stat(52) = 0; break;
    case Item::stpMax: d.stat(53) = 0; break;
    case Item::xScale: d.stat(54) = 0; break;
    case Item::direct: d.stat(59) = 0; break;
    case Item::temper: d.stat(65) = 0; break;
    case Item::NtriesT: d.stat(st::tries_per_temperature) = 0; break;
    case Item::Tsced: d.stat(67) = 0; break;
    default: break;
  }
}

// Level 2: the data channel, or a rewritten line (nullopt with the outcome set).
std::optional<int> load_channel(Command& c, Outcome& outcome) {
  DataSet& d = c.data;
  const std::string_view source = trimmed_text(c.words[1]);
  const bool values_given = !blank(c.words[3]);
  if (source.empty()) return d.drUnit;
  // Three letters are needed to tell FILE from FINDIF here, and TERMINAL from TEMPER below,
  // because this level may hold an item name when the source is left out.
  if (begins_with(source, "FIL")) {
    if (values_given || d.drUnit != console_input_unit) return d.drUnit;
    std::string text(source), first(level_length, ' '), second(level_length, ' ');
    int count = 0, status = 0;
    r02cls2(text, first, second, count, status);
    std::string name(trimmed_text(second));
    // A level such as FILE NAME carries the file name inside it. The name goes into the OPEN
    // command, and LOAD is rewritten with plain FILE, so that once the data unit has left the
    // console the test above lets it through.
    Levels words = c.words;
    if (count >= 2 && !name.empty()) {
      words[1] = padded_text("FILE", level_length);
      c.rewritten = joined_levels(words);
    } else {
      name = d.source_file.empty() ? std::string(default_source_file) : d.source_file;
    }
    c.pushed = "OPEN DATA READ " + name;
    outcome = Outcome::needs_command;
    return std::nullopt;
  }
  if (begins_with(source, "TER")) return console_input_unit;
  // The second level names no source, so it is taken as the item and the later levels move one
  // place right, from the end so that none is overwritten before it is copied. LOAD NVAR 5 given
  // interactively becomes LOAD TERMINAL NVAR 5. The content of the last level is dropped.
  Levels words = c.words;
  for (int k = level_count - 1; k > 1; --k) words[at(k)] = words[at(k - 1)];
  std::string chosen = "FILE";
  if (!automatic(d)) {
    // After the shift the fourth level holds the first value. The source is asked for only when
    // that level is blank or ALL stands alone; values on the line mean the terminal.
    const bool none = blank(words[3]);
    const bool all_alone = begins_with(words[3], "A") && blank(words[4]);
    if (none || all_alone) {
      const std::string answer = ask_answer(d, source_question, "Terminal");
      chosen = answer.empty() ? "TERMINAL" : begins_with(answer, "F") ? "FILE" : answer;
    } else {
      chosen = "TERMINAL";
    }
  }
  words[1] = padded_text(chosen, level_length);
  c.pushed = joined_levels(words);
  outcome = Outcome::rerun;
  return std::nullopt;
}

}  // namespace

Outcome load_command(Command& c) {
  DataSet& d = c.data;
  // Help is looked for in the second to fourth levels before a channel is chosen; no item keyword
  // begins with HE.
  for (int k = 1; k <= 3; ++k)
    if (begins_with(c.words[at(k)], "HE")) {
      show_help(d, "LOAD");
      show_help(d, "NAMES");
      return Outcome::finished;
    }
  Outcome rewritten = Outcome::finished;
  const std::optional<int> channel = load_channel(c, rewritten);
  if (!channel) return rewritten;
  const Item item = recognised_item(c.words[2]);
  if (item == Item::exit) return Outcome::abandoned;
  // Automatic mode rejects an unknown word; otherwise the names are shown and the reply is pushed
  // as a new command.
  if (item == Item::none) {
    if (automatic(d)) return Outcome::illegal;
    show_help(d, "NAMES");
    c.pushed = ask_answer(d, again_question, "", command_length);
    return Outcome::rerun;
  }
  Loader loader(c, *channel);
  if (item != Item::all && item != Item::unchanged) {
    clear_flag(d, item);
    return loader.load(item);
  }
  if (item == Item::all) {
    // UNCHANGED skips this clearing, so scalars and bounds already defined are passed over. Flags
    // outside these ranges, such as 65 of temper, are not touched here.
    for (int k = 33; k <= 47; ++k) d.stat(k) = 0;
    d.stat(51) = d.stat(52) = 0;
  }
  // The first outcome other than finished stops the sequence, and there is no undoing of the items
  // loaded before it.
  for (Item next : load_sequence) {
    const Outcome o = loader.load(next);
    if (o != Outcome::finished) return o;
  }
  return Outcome::finished;
}

}  // namespace pelmo::quarn::detail
