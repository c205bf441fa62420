// framered's start-up (control file or dialogue, log file with its date line and title), the
// order of the phases and the end of run.
#include "framered.hpp"

#include <filesystem>
#include <iostream>

#include "kalep_sets.hpp"      // for with_file_number
#include "reduced_curves.hpp"  // for frameconvsub
#include "sys/clock.hpp"       // for local_clock_now
#include "sys/failure.hpp"     // for InputEnded
#include "sys/fixed_text.hpp"  // for padded_text, trimmed_text
#include "sys/format.hpp"      // for format_text, read_formatted, write_list_directed
#include "sys/units.hpp"       // for open_unit, read_line, write_line, ConsoleRedirect
#include "sys/program_frame.hpp"  // for exit_status_of

namespace pelmo::framered {

namespace {

inline constexpr std::string_view banner_manual = " If you need a manual go to DOS and type:";
inline constexpr std::string_view banner_print = " PRINT C:\\KALEP\\FRAMERED.TXT ";
inline constexpr std::string_view response_question = " Enter DETECTOR RESPONSE, <return> if none ";
inline constexpr std::string_view mask_question = " Enter MASK file, <return> if none ";
inline constexpr std::string_view data_question = "  DATA files ";
inline constexpr std::string_view calibration_question =
    " Calibration channnel for normalization [0], frame time [0] and offset [0.0]: ";
inline constexpr std::string_view reference_question = " Enter number of reference frame [1]";
inline constexpr std::string_view average_question = " Output average only Y/N [Y]: ";
inline constexpr std::string_view packing_question = " Enter packing factor [1]: ";
inline constexpr std::string_view channel_question = "First and last channels to process";
inline constexpr std::string_view invalid_range_again = " Invalid range - reenter ";
inline constexpr std::string_view wrong_points = " Wrong number of points!";
inline constexpr std::string_view fidelity_question =
    " Enter FIDELITY TRESHOLD, MIN. ERROR and Rejection level";
inline constexpr std::string_view fidelity_defaults = " [0.01,0.0,0.0]: ";
inline constexpr std::string_view scale_question = " Enter scale factor [1.0]: ";
inline constexpr std::string_view errors_question = " Output ERRORS [Y]? ";
inline constexpr std::string_view no_normalisation = " NO NORMALIZATION ON ION CHAMBER ";

// The part of a typed path after its last separator ("\" as the suite's systems write it,
// "/" here), at most 13 characters; the directory part up to and including the separator.
std::pair<std::string, std::string> split_path(const std::string& typed) {
  // "C:\DATA\RUN1.CTL" splits into "C:\DATA\" and "RUN1.CTL". Without a separator the directory is
  // empty, and a path ending in one gives an empty name. The cut to 13 comes after the split, so a
  // long directory costs the name nothing.
  const std::size_t cut = typed.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? "" : typed.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? typed : typed.substr(cut + 1);
  if (name.size() > 13) name.resize(13);
  return {dir, name};
}

// One line of the terminal; end of input throws InputEnded.
std::string answer_line() {
  std::string line;
  // InputEnded leads framered_body to status 0, whereas the opening questions for the control
  // file, log and title throw FileErrorStop at the end of input and give status 1.
  if (read_line(console_input_unit, line) != io_success) throw InputEnded();
  return line;
}

// A stop that needs " File error " first.
struct FileErrorStop {};

// Asks for the control file until it opens; false when none is named.
bool open_control_file(RunState& run) {
  while (true) {
    write_line(console_output_unit, control_prompt, false);
    std::string typed;
    if (read_line(console_input_unit, typed) != io_success) throw FileErrorStop{};
    if (typed.size() > 256) typed.resize(256);
    auto [dir, name] = split_path(typed);
    if (!dir.empty()) {
      std::string folder = dir;
      // The trailing separator is dropped, but a lone "/" is kept, since removing it would leave
      // an empty path instead of the root.
      if (folder.size() > 1) folder.pop_back();
      std::error_code ec;
      std::filesystem::current_path(folder, ec);  // a failure is ignored
    }
    // Tested after the directory change, so typing only a directory moves there and then goes on
    // with the dialogue. A name that does not open is asked for again, with the new directory
    // still in force.
    if (name.empty() || name[0] == ' ') return false;
    OpenSpec spec;
    spec.status = FileStatus::existing;
    spec.read_only = true;
    if (open_unit(control_unit, std::string(trimmed_text(name)), spec) == io_success) {
      // Stored without its directory, which is now the current one; the log file check and the
      // batch conversion use this bare name.
      run.control_name = name;
      run.control = true;
      return true;
    }
  }
}

// " DATE: dd-mm-yyyy  TIME: hh:mm".
std::string date_line() {
  const LocalClock c = local_clock_now();
  return format_text("(' DATE: ',i2.2,'-',i2.2,'-',i4,'  TIME: ',i2.2,':',i2.2)",
                     {c.day, c.month, c.year, c.hour, c.minute});
}

// Asks for the log file; a name opens it with its date line and the title block.
void open_log_file(RunState& run) {
  while (true) {
    write_line(console_output_unit, log_prompt, false);
    std::string typed;
    if (read_line(console_input_unit, typed) != io_success) throw FileErrorStop{};
    if (typed.size() > 256) typed.resize(256);
    // A directory typed here is dropped, so the log lands in the current directory, which the
    // control file's path may have set.
    const std::string name = split_path(typed).second;
    if (trimmed_text(name).empty()) return;
    // Guards the control file, which is open for reading, against being opened as the log. Padding
    // both names to 13 makes trailing blanks irrelevant.
    if (run.control && padded_text(name, 13) == padded_text(run.control_name, 13)) {
      terminal(same_names_error);
      continue;
    }
    OpenSpec spec;
    spec.role = FileRole::log;
    if (open_unit(log_unit, std::string(trimmed_text(name)), spec) != io_success) {
      terminal(std::string(open_warning) + name);
      continue;
    }
    // Set only once the open has succeeded: from here report() writes to the log, and warn()
    // repeats its text on the terminal.
    run.log = true;
    run.report = log_unit;
    write_line(log_unit, date_line());
    write_line(console_output_unit, title_prompt, false);
    std::string title;
    if (read_line(console_input_unit, title) != io_success) throw FileErrorStop{};
    run.title = padded_text(title, 80);
    write_line(log_unit, " " + run.title);
    for (int i = 0; i < 3; ++i) write_line(log_unit, "");
    return;
  }
}

// The fixed width of 12 lets several values be joined without separators, as the dialogue does
// with its three fidelity values.
std::string e12_text(float v) { return format_text("(e12.5)", {v}); }

// Lines 1 to 4 of the control file with their derivations and log lines.
PhaseEnd control_parameters(RunState& run) {
  frames::UnreadValue unread;
  if (!frames::read_control_lines(control_unit, run.p, &unread)) throw FileErrorStop{};
  // A value that could not be read only causes a warning and the run goes on; a failure of
  // read_control_lines itself stops it.
  if (unread.line != 0) warn(run, frames::unread_value_warning(unread));
  frames::ControlParameters& p = run.p;
  // Kept before the division below changes p.offset.
  run.offset_as_read = p.offset;
  // Both a time channel and a positive offset are needed. An offset of 5 per second then becomes
  // 0.005; in the other cases it stays as read.
  if (p.time_channel != 0 && p.offset > 0) {
    run.time_correction = true;
    write_list_directed(console_output_unit, {" OFFSET value per second is:", p.offset, " CHECK!"});
    p.offset /= 1000.0f;
  }
  // Zero or negative means no value given. The defaults go in before the log line below, so a
  // scale is logged only when it differs from 1.
  if (p.scale <= 0) p.scale = 1.0f;
  if (p.packing <= 0) p.packing = 1;
  if (p.scale != 1.0f) log_only(run, " Scale factor: " + e12_text(p.scale));
  if (p.abs_negatives > 0) report(run, " -ve values will be replaced by absolute value ");
  if (run.skip_reduction()) log_only(run, "Skipping data reduction ");
  if (run.skip_background()) log_only(run, "Skipping BG subtraction ");
  // Channels count from 1. A bad range ends a control file run with the file error and status 1,
  // while the dialogue asks again.
  if (p.first_channel <= 0 || p.last_channel > channel_limit) {
    terminal(invalid_range_stop);
    throw FileErrorStop{};
  }
  run.flags = frames::output_flags(p.output_mode);
  run.subdir = frames::working_subdirectory(p.subdir);
  log_only(run, " Fidelity treshold: " + e12_text(p.fidelity_threshold) + " Min. rel. error " +
                    e12_text(p.min_rel_error) + " Rejection level:" + e12_text(p.rejection_level));
  run.response_as_typed = p.response_name;
  if (trimmed_text(p.response_name).empty()) {
    log_only(run, " No detector response correction ");
    // phases() decides by empty(), so a name of blanks has to be cleared here or it would be
    // loaded as a set.
    p.response_name.clear();
  } else {
    p.response_name = frames::with_file_number(p.response_name, "000");
  }
  if (trimmed_text(p.mask_name).empty()) {
    log_only(run, " No mask file ");
    p.mask_name.clear();
  } else {
    p.mask_name = frames::with_file_number(p.mask_name, "000");
  }
  std::string line5;
  read_line(control_unit, line5);
  return PhaseEnd::next;
}

// Asks until the answer reads by the format.
void ask_formatted(std::string_view prompt, bool line_feed, std::string_view format,
                   std::initializer_list<FormatTarget> targets) {
  while (true) {
    write_line(console_output_unit, prompt, line_feed);
    // Padding to 40 columns covers the widest format used, three fields of 12, so a short or empty
    // answer is read as blank fields. These give zero, which the callers then turn into their
    // defaults.
    const std::string answer = answer_line();
    if (read_formatted(padded_text(answer, 40), format, targets) == io_success) return;
  }
}

// The dialogue's name of a response or mask set; empty for none.
std::string asked_set_name(std::string_view question) {
  terminal(question);
  const FileSeries s = getfn(console_output_unit);
  // getfn pads the name to 13 characters; the first ten hold the header name without the "/" that
  // may follow it.
  return s.none ? "" : s.name.substr(0, 10);
}

// The parameters of a dialogue run; no data files named end the run.
PhaseEnd dialogue_parameters(RunState& run) {
  frames::ControlParameters& p = run.p;
  // The full range is set before the sets are loaded and also supplies the defaults shown when the
  // channels are asked for.
  p.first_channel = 1;
  p.last_channel = channel_limit;
  p.response_name = asked_set_name(response_question);
  run.response_as_typed = p.response_name;
  // Response and mask are loaded as soon as they are named; phases() loads them for control file
  // runs only, so neither is loaded twice.
  if (!p.response_name.empty() && load_response(run, p.response_name) == PhaseEnd::stop) {
    return PhaseEnd::stop;
  }
  p.mask_name = asked_set_name(mask_question);
  if (!p.mask_name.empty() && load_mask(run, p.mask_name) == PhaseEnd::stop) {
    return PhaseEnd::stop;
  }
  terminal(data_question);
  run.series = getfn(console_output_unit);
  if (run.series.none) throw InputEnded();  // no data files: the run ends here
  p.ion_channel = p.time_channel = 0;
  p.offset = 0;
  ask_formatted(calibration_question, true, "(2i5,f12.0)",
                {&p.ion_channel, &p.time_channel, &p.offset});
  run.offset_as_read = p.offset;
  // The division is unconditional here: 2 becomes 0.002, while offset_as_read keeps the 2 for the
  // log.
  p.offset /= 1000.0f;
  run.time_correction = p.time_channel != 0 && p.offset > 0;
  if (p.ion_channel == 0) {
    report(run, no_normalisation);
  } else if (run.log) {
    write_list_directed(log_unit, {" Ion chamber in cal. chan. ", p.ion_channel});
    write_list_directed(log_unit, {" Frame time in cal. chan. ", p.time_channel});
    write_list_directed(log_unit, {" offset/s: ", run.offset_as_read});
  }
  p.reference_frame = 0;
  ask_formatted(reference_question, false, "(i5)", {&p.reference_frame});
  if (p.reference_frame < 1) p.reference_frame = 1;
  if (run.log) write_list_directed(log_unit, {" Reference frame ", p.reference_frame});
  write_line(console_output_unit, average_question, false);
  bool yes = true, ended = false;
  // At the end of input askyes returns yes. The ended flag needs no test here because the packing
  // question that follows throws InputEnded.
  askyes(console_output_unit, yes, ended);
  p.average_switch = yes ? 1 : 0;
  p.packing = 1;
  ask_formatted(packing_question, false, "(i5)", {&p.packing});
  if (p.packing < 1) p.packing = 1;
  if (trimmed_text(p.mask_name).empty()) {
    while (true) {
      // The numbers are stored before they are checked, so a refused pair comes back as the
      // defaults of the next question.
      if (!intwo(channel_question, p.first_channel, p.last_channel)) throw InputEnded();
      if (p.first_channel <= 0 || p.last_channel > channel_limit) {
        report(run, invalid_range_again);
      } else if (p.last_channel - p.first_channel + 1 < 2) {
        // The range is inclusive: 5 to 5 is one point and refused, 5 to 6 is two and accepted.
        // Reversed ranges end here too.
        report(run, wrong_points);
      } else {
        break;
      }
    }
  }
  p.fidelity_threshold = p.min_rel_error = p.rejection_level = 0;
  terminal(fidelity_question);
  ask_formatted(fidelity_defaults, true, "(3f12.0)",
                {&p.fidelity_threshold, &p.min_rel_error, &p.rejection_level});
  // The order of these two lines matters: an empty answer gives 0 and becomes 0.01, while a
  // negative one becomes 0. The other way round, no answer could yield a threshold of zero.
  if (p.fidelity_threshold == 0) p.fidelity_threshold = 0.01f;
  if (p.fidelity_threshold < 0) p.fidelity_threshold = 0.0f;
  // An empty, zero or negative level becomes the single value -1, so later code meets either that
  // or a positive level.
  if (p.rejection_level <= 0) p.rejection_level = -1.0f;
  terminal(" TRESHOLD, MIN. ERROR and Reject: " + e12_text(p.fidelity_threshold) +
           e12_text(p.min_rel_error) + e12_text(p.rejection_level));
  p.scale = 0;
  ask_formatted(scale_question, false, "(f12.0)", {&p.scale});
  if (p.scale <= 0) p.scale = 1.0f;
  write_list_directed(console_output_unit, {" SCALE FACTOR: ", p.scale});
  write_line(console_output_unit, errors_question, false);
  askyes(console_output_unit, yes, ended);
  // This is the last question, so no later one would notice the end of input. askyes reports yes
  // in that case, and the test of ended turns it into no errors.
  p.no_errors_switch = (yes && !ended) ? 0 : 1;
  return PhaseEnd::next;
}

// The phases after the parameters, in their order.
PhaseEnd phases(RunState& run) {
  if (!run.skip_reduction()) {
    if (run.control) {
      if (!run.p.response_name.empty() &&
          load_response(run, run.p.response_name) == PhaseEnd::stop) {
        return PhaseEnd::stop;
      }
      if (!run.p.mask_name.empty() && load_mask(run, run.p.mask_name) == PhaseEnd::stop) {
        return PhaseEnd::stop;
      }
    }
    // Runs after response and mask are in, whichever way they were loaded, and before the
    // reduction that uses the range.
    settle_channel_range(run);
    if (reduction_phase(run) == PhaseEnd::stop) return PhaseEnd::stop;
  }
  // A dialogue run ends with the reduction; background and rg phases belong to control file runs.
  if (!run.control) return PhaseEnd::next;
  // The background must have been reduced in this run, unless the reduction was skipped
  // altogether; skip_background() overrules both cases.
  if ((run.skip_reduction() || run.background_reduced) && !run.skip_background()) {
    if (background_phase(run) == PhaseEnd::stop) return PhaseEnd::stop;
  }
  if (run.rg_wanted() && rg_phase(run) == PhaseEnd::stop) return PhaseEnd::stop;
  return PhaseEnd::next;
}

// The end of run: the control file closed, the batch conversion, the wait for Enter.
void end_of_run(RunState& run) {
  // Reached on normal ends, stops and ended input alike, even before a control file was opened, so
  // nothing here may assume that the earlier steps were completed.
  close_unit(control_unit);
  close_unit(set_unit);
  if (run.flags.kalep_out && run.flags.ascii_out) {
    frames::frameconvsub(run.report, std::string(trimmed_text(run.control_name)),
                         run.flags.new_only, run.subdir);
  }
  if (run.flags.kalep_out) {
    write_list_directed(run.report, {press_enter});
    // With a log the first prompt goes into the file, so it is repeated on the terminal, where the
    // user would otherwise wait without knowing why.
    if (run.log) write_list_directed(console_output_unit, {press_enter});
    std::string line;
    read_line(console_input_unit, line);  // the end of input goes on
  }
  if (run.log) close_unit(log_unit);
}

}  // namespace

bool RunState::in_subdir() const {
  // Only the first five characters of the mode count, so text after "KALEP" does not matter; a
  // shorter mode simply fails to match.
  return !subdir.empty() && trimmed_text(p.output_mode).substr(0, 5) == "KALEP";
}

std::string RunState::set_path(std::string_view name) const {
  const std::string bare(trimmed_text(name));
  // With the subdirectory "red", "A12000.XYZ" becomes "red/A12000.XYZ"; otherwise the trimmed name
  // is returned alone.
  return in_subdir() ? subdir + "/" + bare : bare;
}

void report(const RunState& run, std::string_view text) { write_line(run.report, text); }

void warn(const RunState& run, std::string_view text) {
  report(run, text);
  // Without a log this line would show the text twice, as report() has then not been switched to
  // the log file.
  if (run.log) terminal(text);
}

void log_only(const RunState& run, std::string_view text) {
  if (run.log) write_line(log_unit, text);
}

void terminal(std::string_view text) { write_line(console_output_unit, text); }

std::string shown(std::string_view name) { return padded_text(name, 10); }

int framered_body() {
  for (int i = 0; i < 3; ++i) terminal("");
  terminal(banner_manual);
  terminal(banner_print);
  for (int i = 0; i < 4; ++i) terminal("");
  RunState run;
  PhaseEnd end = PhaseEnd::next;
  bool input_ended = false;
  try {
    const bool control = open_control_file(run);
    open_log_file(run);
    (void)control;
    end = run.control ? control_parameters(run) : dialogue_parameters(run);
    if (end == PhaseEnd::next) end = phases(run);
  } catch (const FileErrorStop&) {
    // The warning has to come before end_of_run, which closes the log.
    warn(run, file_error);
    end = PhaseEnd::stop;
  } catch (const InputEnded&) {
    input_ended = true;
  }
  // Placed after the handlers so that both caught exceptions pass through it; any other exception
  // skips it and goes up to the caller.
  end_of_run(run);
  if (input_ended) return 0;
  return end == PhaseEnd::stop ? 1 : 0;
}

int run_framered(std::istream& in, std::ostream& out) {
  const ConsoleRedirect redirect(in, out);
  int status = 0;
  // The body's own status arrives through the captured variable. If the body is left by an
  // exception, status is still 0, which is why a nonzero frame status takes precedence below.
  const int frame_status = exit_status_of([&] { status = framered_body(); });
  // Clears units still open when the body was left without reaching end_of_run, so that they do
  // not carry over into another run in the same process.
  discard_open_units();
  return frame_status != 0 ? frame_status : status;
}

}  // namespace pelmo::framered
