// Bodies written as PDB files in their current placement (Save pdb), and the alignment of body
// 2 on body 1 through the suite's superposition refinement program (Align pdb), which hands it
// both bodies in such files. Each file copies the kept atom records of the body's own source
// file, 54 characters a record, with the moved coordinates, after a header of captioned lines.
#pragma once

#include <string>
#include <string_view>

#include "bench.hpp"

namespace pelmo::modelbench {

// The lines of the text output on a failure, in their cascade.
inline constexpr const char* read_coordinates_problem = " Problems on read coordinates";
inline constexpr const char* read_input_problem = " Problems on read Input File";
inline constexpr const char* open_output_problem = " Problems on open Output File";
// Put before the path of each file Save pdb wrote, in the box that names them.
inline constexpr const char* saved_pdb_prefix = "Saved to file ";
// Align pdb's answer file, its program's word and its output.
inline constexpr const char* align_answer_file = "fitrefine.cmd";
inline constexpr const char* align_program = "fitrefine";
inline constexpr const char* aligned_file = "aligned.pdb";
// π of the headers' degrees, in single precision.
inline constexpr double header_pi = 3.1415925f;

// The save file of body n: "phsave" n ".pdb", lengthened when the body's source has that base
// name (one more "0" a save), so that a source is never overwritten while it is read.
std::string save_file_name(int n, std::string_view source);
// Whether a record (its first 54 characters) is written: ATOM or HETATM, no water, no hydrogen
// (column 13 or 14 "H").
bool kept_record(std::string_view record);
// Three coordinates in the form (3F8.3): eight asterisks for a value that does not fit.
std::string coordinate_fields(double x, double y, double z);

// The kept records of body b's source with its current coordinates, written on the open unit
// without a header; false, with the lines of the failure on the text output, when the source
// cannot be read whole (a missing source is not created).
bool write_current_records(const Scene& scene, int b, int unit);

// Save pdb: the body iactive, or every body (with the mates file in symmetry mode), written
// into the working directory; problems as lines on the text output, then the command ends.
void menusavepdb(Bench& bench);
// The whole-scene save of one body (the header of Align pdb): true when written whole.
bool save_body_file(Bench& bench, int b, const std::string& output);

// The lines of Align pdb's answer file: the two body files and the output under the work
// directory D (joined with "/" when D does not end in one), and mode 1.
std::string align_answers(std::string_view workdir, const std::string& first,
                          const std::string& second);
// Align pdb: bodies 1 and 2 written, the answer file, the program (suite directory +
// "fitrefine", its standard input the answer file), then its "aligned.pdb" loaded as body 2 and
// the scene redrawn; a failed write ends the command with its lines.
void menualign(Bench& bench);

}  // namespace pelmo::modelbench
