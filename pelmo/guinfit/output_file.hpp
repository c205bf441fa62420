// guinfit's result files, by the output service's rules without the rest of libpelmo: a result
// is written to a fresh file made exclusively beside its name, with the mode of the file it
// replaces, and takes the name only when every byte reached the disk; a name that leads to one
// of the run's inputs, or a link that another user planted in a shared folder, is refused.
#pragma once

#include <fstream>
#include <ostream>
#include <span>
#include <string>

namespace pelmo::guinfit {

// The refusals of an output name, after "Error: <name>: ".
inline constexpr const char* output_is_data = "the output file is one of the data files";
inline constexpr const char* output_is_foreign_link =
    "the output file is a link of another user in a shared folder";

// One result file. A name that is not a regular file (/dev/full, a terminal) is written in
// place, and so is a file in a folder where no new file may be made; a link of the running
// user keeps pointing at the file it names, which the result replaces.
class OutputFile {
 public:
  // Opens the result `name`; `inputs` are the files the run reads (their names).
  OutputFile(const std::string& name, std::span<const std::string> inputs);
  // A result that was not closed leaves no temporary behind, and the old file stays.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  // Why the file is not open: a refusal above, or the system's reason.
  const std::string& failure() const { return failure_; }
  std::ostream& stream() { return file_; }
  // Ends the file and gives it its name; false, with failure() set, when a byte did not reach
  // it or when the name now leads to an input.
  bool close();

 private:
  // The first refusal of the name, or empty.
  std::string refusal(const std::string& name) const;

  std::span<const std::string> inputs_;
  std::string name_, final_name_, temporary_, failure_;
  std::fstream file_;
};

}  // namespace pelmo::guinfit
