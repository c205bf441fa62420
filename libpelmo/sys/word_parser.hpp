// The word parser: one state machine (r02gel) that cuts answer lines, command files, file
// specifications and command lines into words by three lists (delimiters, boundary pairs such
// as quotes and brackets, linkers such as "="), with the scan state kept by the caller; the
// word takers that keep that state in a 9-entry vector saveTTW; counters and splitters.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Parser states of r02gel.
inline constexpr int parser_start = 1;  // nothing read in this line
inline constexpr int parser_in_word = 2;
inline constexpr int parser_after_hard = 3;  // after a hard delimiter
inline constexpr int parser_after_word = 4;  // a word ended at a blank or a closed boundary
inline constexpr int parser_in_bounds = 5;   // inside a bounded part
inline constexpr int parser_after_linker = 6;
inline constexpr int parser_end_of_line = 7;
inline constexpr int parser_failed = 8;

// Result statuses of the parser and the word takers.
inline constexpr int word_more = 0;           // a word; more may follow
inline constexpr int word_last = 1;           // the last word of the line
inline constexpr int word_cut_more = 2;       // as 0, the word was cut to its variable
inline constexpr int word_cut_last = 3;       // as 1, the word was cut
inline constexpr int word_none = -1;          // no (further) word
inline constexpr int word_no_left_word = -2;  // a linker with no word on its left
inline constexpr int word_unmatched = -3;     // unmatched or crossed boundaries
inline constexpr int word_nonunique = -4;     // a character stands in two lists
inline constexpr int word_bad_state = -5;     // the state on entry is outside 1..8

// The most boundaries open at once (the stack is a 32-character text).
inline constexpr int max_open_boundaries = 32;

// The 9-entry state vector of the word takers (index 0 holds entry 1): state, word count,
// position, significant length of the line, restart position (r02gel1), start of the word,
// boundary depth, attach flag, code of the previous delimiter.
using SaveTTW = std::span<int, 9>;

// Takes the word with the wanted number (-1: the next one) from the line. A blank delimiter
// list means the blank alone; boundaries are opening/closing pairs; the caller keeps count,
// position, current character, state (1 for a new line), depth and the 32-character stack.
// Status as the word_* constants; the previous delimiter is the hard delimiter before the word.
// In the failed state every call only prints its message and leaves the status as it was.
void r02gel(std::string_view line, int wanted, std::string_view delimiters,
            std::string_view boundaries, std::string_view linkers, int attach, std::string& word,
            int& word_length, int& word_count, int& word_start, int& position, char& current,
            char& previous_delimiter, int& state, int& depth, std::string& stack, int& status);
// Appends a character to a word; beyond the word's length it warns, counts the character
// without storing it and sets the cut flag to 2 (otherwise clears it).
void r02gel_add_to_word(char c, std::string& word, int& word_length, int max_length, int& cut_flag);
// The next (-1) or numbered word with delimiters only; a cut word gives status -2. Returns the
// previous delimiter.
char r02tnw(std::string_view line, int wanted, std::string_view delimiters, std::string& word,
            int& word_length, SaveTTW save, int& status);
// As r02tnw (a cut word keeps status 2 or 3), also giving the current character.
char r02gel0(std::string_view line, int wanted, std::string_view delimiters, std::string& word,
             int& word_length, char& current, char& previous_delimiter, SaveTTW save, int& status);
// The full parser through saveTTW (depth in entry 7, attach flag in entry 8); a cut word
// gives status -2 instead of 2.
void r02tnw3(std::string_view line, int wanted, std::string_view delimiters,
             std::string_view boundaries, std::string_view linkers, std::string& word,
             int& word_length, SaveTTW save, std::string& stack, int& status);
// The next word of the line (delimiters up to 64 characters; the blank soft, others hard, an
// empty word between two hard delimiters). Status 0, 1 for the last word, -1 when nothing is
// left, -2 when characters were dropped; true when a word was found.
bool r02tnw1(std::string_view line, std::string_view delimiters, std::string& word,
             int& word_length, SaveTTW save, int& status);
// The word with the wanted number (negative: the next one), in the older form whose first
// state is 0; statuses as r02tnw1; true when a word was found.
bool r02gel1(std::string_view line, int wanted, std::string_view delimiters, std::string& word,
             int& word_length, SaveTTW save, int& status);
// Splits a line into the entries first..last (1-based) of a word list, "=" linking words
// unless it is a delimiter; a word that starts with a stop character ends the list. Status 1
// for a complete list, 0 when the list filled up first, -11 when last < first, -12 for words
// of length 0, the parser's status on a failure.
void r02cls(std::string_view line, std::span<std::string> words, int last, int first,
            std::string_view delimiters, std::string_view stop_characters, int& status);
// The length of the words that r02ttp1 takes and stores.
inline constexpr std::size_t key_list_word_length = 64;

// Sorts the words of a line (r02tnw3 with the given lists) into those that begin with a key
// character and the others, each left-justified in word_length characters (64 unless given); the
// lists are cleared and receive every word, the counts are their sizes. Status -1 when the line
// was used up, another negative value when it could not be split.
void r02ttp1(std::string_view line, std::string_view delimiters, std::string_view boundaries,
             std::string_view linkers, std::string_view key_characters,
             std::vector<std::string>& key_words, int& key_count,
             std::vector<std::string>& other_words, int& other_count, int& status,
             std::size_t word_length = key_list_word_length);
// Number of words separated by blanks or commas.
int nwords(std::string_view text);
// Number of words with the blank soft and the other delimiters hard (empty words count).
int r02numw1(std::string_view line, std::string_view delimiters);
// Number of words as r02gel counts them; 0 after a parser error.
int r02numw3(std::string_view line, std::string_view delimiters, std::string_view boundaries,
             std::string_view linkers);
// True when the first non-blank character of the text is in the set (case mode applied).
bool r02inset(std::string_view text, std::string_view set, int case_mode);
// Position of the trimmed substring in the text between from and to, only at the start of the
// range or right after an anchor character ("?" first: anywhere); 0 when not found.
int r02lps1(std::string_view substring, std::string_view text, int from, int to,
            std::string_view anchors, int case_mode);

}  // namespace pelmo
