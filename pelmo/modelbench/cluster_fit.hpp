// The multi-body fit through clusterfit: the answer file the bench writes from its bodies and
// the multi-body panel's fields, the program started by its argument vector, the status file
// and the model file it leaves read back, the refined placements applied to the group bodies,
// and the previous positions of the group kept in "previous.pdb" and loaded back as a body.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"

namespace pelmo::modelbench {

// The program's word, its answer file and status file.
inline constexpr const char* cluster_program = "clusterfit";
inline constexpr const char* cluster_answer_file = "clusterfit.cmd";
inline constexpr const char* cluster_status_file = "clusterfit.err";
// The first line of the status file after a fatal stop begins with it.
inline constexpr const char* cluster_error_marker = "  CLUSTERFIT --E-";
// The boxes of the multi-body drivers (a run that fails gives the two-body drivers'
// compute_run_error and refine_run_error).
inline constexpr const char* missing_amplitudes_text = "Missing *.alm files from ";
inline constexpr const char* missing_amplitudes_tail = " loaded body";
inline constexpr const char* all_bodies_active_text =
    "Warning: all bodies are active, select active group";
// The previous positions of the group bodies.
inline constexpr const char* previous_file = "previous.pdb";

// Compute evaluates the arrangement shown (no search); Refine searches one spatial and two
// angular steps around it.
enum class ClusterRun { compute, refine };

// The box that refuses a run, empty when the answers can be written: a body among 1..nbody
// without an amplitude file (so an eighth body is refused, the panel naming seven), or no
// fixed part (the whole scene active) or no moving part (no body in the group).
std::string cluster_refusal(const Scene& scene);

// The lines of "clusterfit.cmd" in the order of the program's questions: fit file, data file,
// unit code (I5), range (F11.4), body count (I5), the group's rotation centre (the centre of its
// lowest-numbered body), then per body its amplitude file (its box, with ".alm" unless typed
// with it), factor, Euler angles in degrees and its centre (F11.4 each) and "N" (moves) or "Y"
// (fixed); then the spatial
// increment and steps, the angular increment and steps (0 0 for Compute, 1 2 for Refine).
// A surface body, which owns no centre entry, gives its own bodycen.
std::vector<std::string> cluster_answers(const Scene& scene, ClusterRun run);

// Writes the answer lines as a file (created or replaced); false when it cannot be written.
bool write_cluster_answers(const std::vector<std::string>& lines, const std::string& path);

// The program's argument vector: the suite's clusterfit and the answer file, nothing for a
// shell to read.
std::vector<std::string> cluster_command(const std::string& suite_directory);

// One body's refined placement: Euler angles of the body against its loaded orientation,
// degrees, and the position of its centre, Å.
struct RefinedPlacement {
  std::array<double, 3> angles{};
  std::array<double, 3> centre{};
};

// What the status file says.
enum class ClusterOutcome {
  normal,      // " Normal termination" (any first line without the marker)
  tool_error,  // the marker and the message line
  unreadable,  // missing, empty, or the marker without its message
};

struct ClusterStatus {
  ClusterOutcome outcome = ClusterOutcome::unreadable;
  std::string message;  // the tool's message, trailing blanks removed
  // One entry per body 1..nbody of the answer file: its line read as six F8.3 fields, or
  // nothing when the line is missing or not six numbers.
  std::vector<std::optional<RefinedPlacement>> placements;
};

// Reads the status text of a run for `bodies` bodies; any bytes give an outcome.
ClusterStatus parse_cluster_status(std::string_view text, int bodies);
// Reads the status file (at most its first 64 KiB: far more than 19 result lines).
ClusterStatus read_cluster_status(const std::string& path, int bodies);

// Whether the status holds a result line for every group body of the scene: otherwise a
// Refine moves no body and reports "Error running program Refine ".
bool placements_complete(const Scene& scene, const ClusterStatus& status);

// Moves every atomic group body to its refined placement from its loaded coordinates:
// atoms R·(p0 − loaded centre) + S (R the eulrot matrix in single precision, the product in
// double), its centre entry and bodycen S, its matrix R with S in column 4. Bodies outside the
// group, and surface bodies (whose vertices the result does not place), stay where they are.
// Applying the same result twice gives the same coordinates.
void apply_refined_placements(Scene& scene,
                              const std::vector<std::optional<RefinedPlacement>>& placements);

// One subunit of clusterfit's model file: its header's centres and angles and its trace atoms
// (CA, or P of nucleic acids) at their final places.
struct ModelSubunit {
  std::string amplitudes;
  std::array<double, 3> old_centre{}, angles{}, new_centre{};
  std::vector<std::array<double, 3>> trace;
};

// Reads the model file's text (at most 19 subunits, each starting at its row of 39 "*");
// nothing, with the reason in `message`, when it holds no subunit, a header line that is not
// three numbers, or more subunits than the bench has slots.
std::optional<std::vector<ModelSubunit>> parse_cluster_model(std::string_view text,
                                                             std::string& message);
// Reads the model file (at most 16 MiB: the program's 10 subunits of 50000 atoms fit).
std::optional<std::vector<ModelSubunit>> read_cluster_model(const std::string& path,
                                                            std::string& message);

// Writes "previous.pdb" anew from the group bodies, in body order, with Save pdb's records of
// each body's source in its current placement (no header, no TER or END); a problem gives its
// lines on the text output and ends the writing, the records written so far kept.
void appendprevious(Bench& bench);
// Loads "previous.pdb" as one more PDB body (the loader shows its own failures).
void load_previous_body(Bench& bench);

}  // namespace pelmo::modelbench
