// The reconstruction skeleton: a known structure of dummy residues with loops (or a chain) of
// dummy residues added per asymmetric unit, a shell of dummy waters, annealed until the model's
// Debye scattering fits the curve of a distance-distribution file. The run state is one struct
// the steps take; what differs between the programs comes in a ReconstructionProgram.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "debye_sums.hpp"                   // for DebyeTables, ChangedDistance
#include "residue_penalties.hpp"            // for ChainGyration
#include "sasdata/chain_histogram.hpp"      // for ChainState
#include "sasdata/dummy_atom_model.hpp"     // for DummyAtomModel
#include "sasdata/geometry.hpp"             // for DirectionGrid
#include "sasdata/pdis_out_file.hpp"        // for PdisOutRun
#include "sasdata/search_volumes.hpp"       // for BeadEnvelope
#include "sys/batch_keys.hpp"               // for RunLog
#include "sys/clock.hpp"                    // for LocalClock

namespace pelmo::reconstruction {

inline constexpr int file_unit = 3;
inline constexpr int log_unit = 4;
inline constexpr int screen = 6;
inline constexpr int max_knots = 256;
inline constexpr double residue_radius = 1.9;  // r0, Å
inline constexpr double shell_offset = 5.0;    // a, Å
inline constexpr int move_grid_order = 18;      // 4182 directions
inline constexpr int max_digits = 5;

struct Run;

// A CA–CA link of a chain: two 0-based residues.
using ChainLink = std::array<int, 2>;
// The bounds of a sound CA–CA link around the 3.8 Å of a real chain, Å; no pair of residues that
// are not linked comes closer than the shorter one.
inline constexpr double shortest_sound_link = 3.3, longest_sound_link = 4.3;

// One trial move: the moved beads (chain residues first, their mates, then the waters whose
// shell radius changed) with their new positions, and everything computed from them.
struct Trial {
  std::vector<int> moved;         // 0-based beads
  std::vector<double> xyz;        // 3 per moved entry
  int chosen = 0;                 // the residues the move generator chose (the first entries)
  std::vector<double> residue_xyz;  // all residues with the moved ones at their new places
  std::vector<double> extent;       // trial shell radii
  std::vector<int> direction_count;
  std::vector<std::array<int, max_bead_directions>> direction_list;
  std::vector<ChangedDistance> changed;
  std::vector<double> intensity;
  ChainState chain;
  std::vector<double> slots;  // the program's per-residue local terms (tailgrow's springs)
  double scale = 0, r2 = 0, his = 0, bnd = 0, dis = 0, loc = 0, per = 0, f = 0;
};

// What differs between the reconstruction programs: texts, limits, defaults, and the steps
// that are their own (loop set-up, local penalty, move, schedule of weights).
struct ReconstructionProgram {
  std::string tag;                      // "UNITRECON06"
  std::vector<std::string> banner;      // the box lines
  int max_beads = 2900;                 // residues read, and residues plus waters
  int max_moved = 1450;                 // entries of one trial move
  double discontiguity_weight = 0.01;
  std::string local_prompt;             // question 17
  double local_weight = 0.01;
  double peripheral_weight = 0.001;
  std::string local_status_label;       // " Loc :" of status line 2 (F7.4)
  std::string local_fit_label;          // " Loc :" of the fit header (F7.4)
  // Steps 5 and 6 of the set-up: the loop (or chain) questions, the start positions and the
  // fixed flags of the first asymmetric unit.
  std::function<void(Run&)> place_loops;
  // The local penalty of the current model (Loc or Spr), at set-up and after recentring.
  std::function<double(Run&)> local_full;
  // The local penalty of a trial (after histupd and the discontiguity).
  std::function<double(Run&, Trial&)> local_trial;
  // The checks before the annealing (free residues for the moves); a refusal stops the run.
  std::function<void(const Run&)> check_moves;
  // The move: the chosen residues and their new positions into the trial; false when no
  // valid move was found in the bounded draws.
  std::function<bool(Run&, Trial&)> move;
  // Whether residue i passes the program's part of the fixing test.
  std::function<bool(const Run&, int, double)> local_fixable;
  // The weights' changes at the end of a temperature step.
  std::function<void(Run&)> end_of_step;
  // The CA–CA links of the chains the run moves, checked in the returned model (empty: the
  // moved residues form no chain, only their contacts are checked).
  std::function<std::vector<ChainLink>(const Run&)> chain_links;
};

// The outside values a run takes: the clock (its time of day is the seed, its stamps the logs')
// and the processor-time stopwatch.
struct Options {
  std::function<LocalClock()> clock = [] { return local_clock_now(); };
  std::function<double(int)> cpu_seconds;  // empty: s_cpulap
};

// Penalty weights.
struct Weights {
  double his = 0.001, bnd = 0.01, dis = 0.01, loc = 0.01, per = 0.001;
};

// The annealing parameters.
struct Schedule {
  double pen_loc = 0, rf = 0, pen_cha = 0, pen_len = 0;
  double temperature = 0.001, factor = 0.9;
  int moved = 1, iterations = 0, successes = 0, min_successes = 0, steps = 100;
};

// The best model so far.
struct Best {
  double f = 0, scale = 0, r2 = 0, his = 0, bnd = 0, dis = 0, loc = 0, per = 0;
  std::vector<double> fit;  // scale·Ic on the grid
  std::vector<double> xyz;  // all beads
};

// The run state.
struct Run {
  const ReconstructionProgram* program = nullptr;
  Options options;
  RunLog log{log_unit};
  double eps = 0, big_log = 0, floor_c = 0, grid_margin = 0;
  bool expert = false;
  std::string mode_word, log_name, identificator, description, input, known;
  std::int32_t random_state = 0;
  // The curve: the table in 1/Å, the grid and the regularised intensity on it.
  PdisOutRun out;
  int rows = 0, used = 0, knots = 0, unit_code = 1;
  double dmax = 0, rg = 0, shannon = 0;
  std::vector<double> grid_s, ireg;
  // The model.
  int n_read = 0, nsym = 1, na = 0, nloop = 0, residues = 0, nfixed = 0, waters = 0;
  std::string symmetry = "P1";
  std::vector<double> xyz;     // 3 per bead, residues then waters
  std::vector<double> radius;  // polar r per bead
  std::vector<int> type;
  DummyAtomModel flags;        // per residue: fixed flag (core), graph flag (current), digits
  DirectionGrid moves;
  std::vector<std::array<double, 3>> water_directions;
  BeadEnvelope shell;
  double rsv = 0, model_size = 0;
  std::vector<double> ff_water, ff_residue, ff_norm, target;  // on the grid; target = I_reg/F
  DebyeTables tables;
  std::vector<double> distances, intensity;
  // Penalties and goal.
  Weights weights;
  double rg0 = 1;
  ChainState chain;
  ChainGyration gyration;
  std::vector<double> slots;  // the program's per-residue local terms
  double his = 0, bnd = 0, dis = 0, loc = 0, per = 0;
  int iwei = 2;
  bool log_mode = false, scale_fixed = false;
  std::vector<double> weight, log_target;
  double sw = 0, scale = 0, r2 = 0, f = 0;
  Schedule schedule;
  Best best;
  bool fixing_done = false, reduction_done = false;
  long long evaluations = 0;
  // Per residue: free (1) when the annealing started, so moved by it.
  std::vector<char> annealed;
  // The program's own values (tailgrow: contact residues and the spring scale).
  int contact1 = 0, contact2 = 0;
  double spring_scale = 1;
  // Window builds: plots drawn so far (the last one waits for its key at the finish).
  int plots_drawn = 0;
};

// The banner box with the program's first line and version line (60 characters each) and the
// skeleton's method, date, reference and maker lines.
std::vector<std::string> reconstruction_banner(std::string_view first_line,
                                               std::string_view version_line);
// The bound of the draws of one move or start position: 1000·n + 1000.
inline long long draw_limit(int n) { return 1000LL * n + 1000; }
// A random point: direction index trunc(ran1·count) (drawn first), distance ran1·radius.
void random_grid_point(double radius, const DirectionGrid& grid, std::int32_t& random_state,
                       double* xyz);
// The stop of a move generator that found no valid move within the bound.
inline constexpr const char* nothing_to_mutate_text = " All atoms are fixed. Nothing to mutate";

// Runs the whole program: banner, dialogue, set-up, annealing, output files, finish.
void run_reconstruction(const ReconstructionProgram& program, const Options& options = {});
// The run up to the annealing: banner, dialogue, curve, model, goal and schedule (log closed).
void set_up_run(const ReconstructionProgram& program, const Options& options, Run& run);
// The geometry of a returned chain: its longest and shortest link, its closest pair of residues
// that are not linked (at least one of them moved), and the links and pairs out of bounds.
struct ChainGeometry {
  double longest_link = 0, shortest_link = std::numeric_limits<double>::infinity();
  double closest_pair = std::numeric_limits<double>::infinity();
  ChainLink longest_at{}, shortest_at{}, closest_at{};
  std::vector<std::pair<ChainLink, double>> bad_links, close_pairs;
};
// The geometry of the links and of the pairs with a moved residue (moved: per residue) of the
// first `residues` residues of xyz.
ChainGeometry chain_geometry(std::span<const double> xyz, int residues,
                             std::span<const ChainLink> links, std::span<const char> moved);
// The same, with the longest and shortest link and the closest pair in the log and every link
// outside 3.3–4.3 Å and every pair closer than 3.3 Å named on the screen and in the log.
ChainGeometry report_chain_geometry(std::span<const double> xyz, int residues,
                                    std::span<const ChainLink> links,
                                    std::span<const char> moved);
// The program's chain links of the run (none when the program has no chain).
std::vector<ChainLink> chain_links_of(const Run& run);
// The goal values of the current and the best model under the current weights, after the
// weights changed; the current model becomes the best when it is now the better one.
void rescore_under_current_weights(Run& run);

// The end of the run: the raw-data fit, its file and the finished lines.
void finish(Run& run);

// The start-up steps the programs put together in their own orders.
// The machine constants and the program into a new run.
void start_run(const ReconstructionProgram& program, const Options& options, Run& run);
// The banner box and the started line.
void write_banner(const Run& run);
// The mode question and the log name (a file that is not a log of the program is refused).
void ask_mode_and_log(Run& run);
// The input file (window dialog, else the question), open on the data unit.
void ask_input_file(Run& run);
// The log from its beginning, its started line, the mode and the project identificator.
void start_log(Run& run);
// The project description from one plain line of the input.
void ask_description(Run& run);
// The random sequence seeded from the clock's time of day, logged.
void start_random(Run& run);
// Stops before the annealing when one of the outputs or the log would replace an input, or
// when an output's name is another user's link in a shared folder.
void refuse_outputs_over(const Run& run, const std::vector<std::string>& outputs,
                         const std::vector<std::string>& inputs);
// The data weighting, the scale factor (least squares, or fixed in Expert mode) and the
// initial R² and R of the current intensity.
void ask_weighting_and_scale(Run& run);
// The fit against the raw experimental points: the best fit on the grid times the normalising
// curve, interpolated onto the points first..last (0-based, inclusive) with nonzero intensity
// and s within the grid; usable false when they leave no range.
struct RawFit {
  bool usable = false;
  int first = 0, last = 0;
  std::vector<double> fit;  // at every point up to last
  double chi = 0;
};
RawFit raw_data_fit(const Run& run);
// The message of a raw-data fit without a range.
inline constexpr const char* raw_fit_error_text = " ** Error computing raw data fit **";
// A line of the fit files: s and up to twenty values.
inline constexpr const char* fit_line_format = "( F8.5, 20E15.6 )";
// Opens a result file on the data unit, to be written whole (it takes its name at its close);
// stops when it cannot be opened or written.
void open_for_writing(const std::string& name);

// Steps of the run that the tests and the programs' own parts call.
// Screen and log lines, and captions on both.
void to_screen(std::string_view text);
void int_to_both(std::string_view caption, int value);
void real_to_both(std::string_view caption, double value);
// Opens an existing file for reading on the data unit; false when it cannot be opened.
bool open_for_reading(const std::string& name);
// The significant part of an answer in upper case.
std::string upper_word(std::string_view text);
void to_log(std::string_view text);
void to_both(std::string_view text);
// Asks an integer or a real in Expert mode, shows it as a caption in User mode; logs it with
// the prompt as caption unless told not to.
void expert_int(const Run& run, std::string_view prompt, int& value, bool logged = true);
void expert_real(const Run& run, std::string_view prompt, double& value, bool logged = true);
// The processor seconds of the run's stopwatch (mode as s_cpulap).
double cpu_seconds(const Run& run, int mode);

// Phases (each in its own file).
// Reads the distance-distribution file open on the data unit; false (after its message) sends
// the run back to the file question.
bool read_distance_distribution(Run& run);
// The known structure, symmetry, loops, waters, form factors and first intensity.
void set_up_model(Run& run);
// The initial penalties, the weighting, the scale and the first goal value.
void set_up_goal(Run& run);
// Asks the fixing thresholds and the annealing parameters; logs them.
void ask_schedule(Run& run);
// Anneals; writes the files after every step.
void anneal(Run& run);
// How a trial move ended: evaluated, no valid move in the bounded draws, or a move list past
// its limit (rejected after the warning).
enum class TrialOutcome { evaluated, no_move, too_many_moved };
// One trial: the program's move, the mates, the changed waters and the goal of the result.
TrialOutcome propose_trial(Run& run, Trial& trial);
// Leaves the model as it was before an evaluated trial (the waters' radii).
void reject_trial(Run& run, const Trial& trial);
// The model file and the fit file of the best model, at temperature T.
void write_step_files(Run& run, double temperature, int step, int successes);
// The raw-data fit and its file; the final chi.
void write_raw_fit(Run& run);
// The header line of the fit file at temperature T.
std::string fit_header_line(const Run& run, double temperature);

// The window plot of the set-up and of every temperature step (window builds; console builds
// draw nothing): on the left lg I against s, the measured points from the first non-zero one
// as markers, the regularised curve and the fit of the best model times the normalising curve
// as lines, the fit file's header as title and the input file at the bottom; on the right the
// residues of the best model seen along z, the nearest last, in a world reaching half (the
// search radius plus the residue radius) from the origin.
struct StepPlot {
  std::string title;                // the fit file's header line
  std::span<const double> fit;      // on the grid, before the normalising curve
  std::span<const double> xyz;      // the best model, residues first
  int residues = 0;
  double half = 0, residue_radius = 0;
};
void draw_step_plot(Run& run, const StepPlot& plot);
// The skeleton's plot of the best model at temperature T.
void plot_best_model(Run& run, double temperature);
// At the finish of a window build that drew plots: the last one waits for its key.
void end_step_plots(Run& run);

// Pieces of the set-up and the goal that the programs and the tests use.
// Asks for the initial DAM (a pdb file) until a name opens on the data unit; that name.
std::string ask_initial_dam();
// The dummy residues of a model read from the initial DAM: the beads before its first water
// (graph flag 1).
int residues_before_water(const DummyAtomModel& model);
// Equivalent positions of a symmetry answer (upper-cased); 0 when it is not valid.
int equivalent_positions_of(std::string_view answer);
// The centre of the n known residues, shown and logged, and moved to the origin unless the
// Expert answers N to the shift question.
void centre_known(const Run& run, std::span<double> xyz, int n);
// The model's residue beads as a span of their coordinates.
BeadSet beads_of(const Run& run);
// Full intensity, distances and largest distance of the current model.
void full_intensity(Run& run);
// The discontiguity of the residues' neighbour graph (graph count in graphs) and the local
// discontiguity of the loop residues of the first unit.
double discontiguity(Run& run, const ChainState& chain, int& graphs);
double local_discontiguity(Run& run, const ChainState& chain);
// Weights of the grid points by scheme iwei; false for a scheme outside 0..6.
bool knot_weights(Run& run, int iwei);
// The least-squares scale for an intensity, and R² at a scale.
double least_squares_scale(const Run& run, std::span<const double> intensity);
double r_squared(const Run& run, double scale, std::span<const double> intensity);
// P of the given penalty values.
double penalty_sum(const Run& run, double his, double bnd, double dis, double loc, double per);
// The shell, the waters and their positions from the current residues.
void place_waters(Run& run);

}  // namespace pelmo::reconstruction
