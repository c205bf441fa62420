// The batch command line the atomic-model programs share: the command line split into keys
// and words, the summary file's batch header, the usage request, the keys matched in a
// program's order with the messages of an unknown key or a bad value, the data word, the model
// list file (wildcards expanded) and the loop over its models.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sasdata/atom_program_front.hpp"  // for AtomProgramWords, ProgramOption

namespace pelmo {

// The command line of a batch run: the line as typed, its keys with their values and its
// positional words.
struct AtomBatchLine {
  std::string line;
  std::vector<std::string> keys, values, words;
};

// Splits the command line, opens the summary file for appending and writes its batch header;
// a line the parser refuses stops with the program's parser message. Returns false after the
// usage text, when the first key asked for it (no summary file is then opened or written).
bool start_atom_batch(const AtomProgramWords& words, AtomBatchLine& batch);

// Writes a stop message on the screen and in the summary file, and stops.
[[noreturn]] void stop_atom_batch(const std::string& message);

// One key of the command line as a program's key table sees it.
class AtomBatchKey {
 public:
  AtomBatchKey(int number, std::string key, std::string value);
  // True when the key (after its "/" or "-", in capitals) begins with the first `length`
  // characters of `word`: a key /lmax is /lm.
  bool is(std::string_view word, std::size_t length) const;
  // The value as an integer or a real; a value that does not convert stops with the
  // illegal-value message.
  int integer() const;
  double real() const;
  // Stops with " Error: Illegal keyword value: " and the key line.
  [[noreturn]] void refuse_value() const;
  // Stops with " Error: unknown keyword: " and the key line.
  [[noreturn]] void refuse_key() const;
  const std::string& key() const { return key_; }      // in capitals, with its "/" or "-"
  const std::string& value() const { return value_; }  // as typed

 private:
  int number_;
  std::string key_, value_, name_;
};

// The keys of the line in order, each handed to the program's table.
void read_atom_batch_keys(const AtomBatchLine& batch,
                          const std::function<void(const AtomBatchKey&)>& table);

// What the keys both programs read alike set.
struct SharedAtomKeys {
  GridParameters& grid;
  bool& keep;
  bool& fit;
  std::string& data_file;
};
// Reads the key when it is one both programs read alike: LM, FB, NS (integers), SM (real), KP
// (a value not beginning with N keeps the files; N leaves the flag) and DAT (the data file,
// used whole, which sets the fit and goes to the summary file under "Data file name"). Their
// words share no prefix with the other keys, so where they stand in a program's order does not
// change what a key matches. True when the key was one of them.
bool read_shared_atom_key(const AtomBatchKey& key, SharedAtomKeys& target);

// When the extension (after the last ".", in capitals) of the last word is DAT, that word is
// the data file: it must exist (else a stop); it is written to the summary file under "Data
// file name", removed from the words and returned; otherwise the result is empty.
std::string take_atom_data_word(std::vector<std::string>& words);
// The same for a run: a data word found becomes the data file and turns the fit on.
void take_atom_data_file(std::vector<std::string>& words, std::string& data_file, bool& fit);

// The extension of a word after its last ".", in capitals (empty without one).
std::string atom_word_extension(std::string_view word);

// Expands the model words into the program's list file and returns the option of the list:
// no word or "all" lists every .pdb and then every .ent file; a first .sav word selects option
// 2, whose other words are checked for the .sav extension only when `check_save_words`;
// otherwise every word must end in .pdb or .ent. A word without wildcards must exist.
ProgramOption list_atom_models(const AtomProgramWords& words, std::vector<std::string> names,
                               bool check_save_words);

// The stops of a model list that holds no file.
inline constexpr const char* no_pdb_file_text = " Error -- No PDB file to process";
inline constexpr const char* no_save_file_text = " Error -- No save file to process";

// Prints the banner and processes every model of the list file in order (the option menu and
// the factorial tables before each; a PDB file that does not exist stops, and so does an empty
// list, with no_pdb_file_text or no_save_file_text); the list file is deleted at the end, also
// when a model stops the run. Closes the summary file.
void run_atom_model_list(const AtomProgramWords& words, ProgramOption option,
                         const std::function<void(const std::string&)>& process);

}  // namespace pelmo
