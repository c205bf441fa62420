// The conversion steps frameconv and framestack share: reading the angular axis set, and
// converting one frame of a numbered set of a series into its ASCII curve (set and header
// names, the frame read, the scan, estimated errors where a point has none, the output file
// under its name or the next free one).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalep_sets.hpp"  // for ReakalnOptions

namespace pelmo::frames {

// An angular axis set as read: its name as given, its length (item 1 of its data entry) and
// the axis values of channels 1..length.
struct AngularAxis {
  std::string name;
  int length = 0;
  std::vector<double> values;
};

// The report of an axis set whose values are no angular axis (not finite, or not rising or
// falling steadily from channel to channel); the set's name and the first such channel follow.
inline constexpr std::string_view not_an_axis_error =
    " FRAMECONV -E- Not an angular axis (finite values rising or falling from channel to "
    "channel): ";

// Reads the axis set: its header's first entry gives the length (header_failed when the header
// or that entry cannot be read, or the length lies outside 1..1024), then the axis itself
// through reakaln in batch (its own messages), whose values must rise or fall steadily and be
// finite (else not_an_axis_error). nullopt on any failure.
std::optional<AngularAxis> read_angular_axis(const std::string& name, const ReakalnOptions& options,
                                             bool& header_failed);

// The five banner lines, the authors' line and the revision line of frameconv and framestack.
std::vector<std::string> conversion_banner();
// Writes the start of frameconv and framestack: an empty line, the banner, two empty lines,
// the name format line and an empty line.
void write_conversion_start();

// What stays the same for every frame of one conversion run.
struct ConversionJob {
  std::string axis_name;    // shown in line 1 (20 characters)
  std::string data_name;    // as typed, for the messages
  char letter = 'A';        // character 1 of the data name
  std::string extension;    // the three characters after its first "."
  int first = 1, last = 1;  // the channel range
  std::vector<double> k;    // momentum transfer of channels first..last
  ReakalnOptions reader;    // the program's reakaln variant
  bool stack = false;       // framestack: frames-averaged line, data name in the report
};

// The start of the report of a frame holding a value that is no finite number (NaN or an
// infinity); the place follows ("the file F, record r, channel c") and the frame is skipped.
inline constexpr std::string_view unfinite_frame_error =
    " FRAMECONV -E- Not a finite number, frame skipped: ";
// The start of the report of a data file that is empty or whose size is no whole number of
// records of its header's channel count (bytes that are no frames of the set); the file and the sizes follow,
// and the frame is skipped.
inline constexpr std::string_view frame_size_error =
    " FRAMECONV -E- Not a data file of this set, frame skipped: ";
// The end of a run that skipped frames: the count follows, then frames_skipped_tail; the run
// ends with status 1, as no curve was written for them.
inline constexpr std::string_view frames_skipped_head = " FRAMECONV -E- ";
inline constexpr std::string_view frames_skipped_tail =
    " frame(s) could not be read or held numbers that are no data: no curve was written for "
    "them";
// The number of frames skipped so far in this run (convert_numbered_frame).
int skipped_frames();
// Ends the run of frameconv or framestack: with status 1 and the count when frames were
// skipped, else normally (endpro).
void end_conversion_run();

// The largest number a set name holds in its characters 2 to 6.
inline constexpr int largest_set_number = 99999;

// Converts frame `frame` of the set numbered m; false when no output name was free (the
// caller ends the run). A frame that cannot be read, that holds a value that is no finite
// number, or whose data file is no whole number of records, is reported, counted and skipped
// (true). A curve that cannot be written whole stops the run
// naming its file.
bool convert_numbered_frame(const ConversionJob& job, int m, int frame);

// The number in characters 2 to 6 of a data name (0 when they are no number).
int data_name_number(const std::string& name);
// True when the name marks a series: a "/" right after the six-character stem or after the
// ten-character set name.
bool names_series(const std::string& name);

}  // namespace pelmo::frames
