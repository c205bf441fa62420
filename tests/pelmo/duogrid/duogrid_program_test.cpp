// duogrid as a program: a batch run on a real heterodimer (lysozyme and its residues 1–80)
// whose true placement lies on the fast grid and comes out first, the log, the restoration of a
// logged solution, the dialogue replayed from standard input, and the fatal stops of batch and
// restoration with their status file.
#include "duogrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "heterodimer_fixture.hpp"
#include "subprocess.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo::duogrid {
namespace {

using pelmo::testing::PointAtoms;

constexpr double pi = std::numbers::pi;
// Multiplying by this turns degrees into radians: the log prints angles in degrees, while a
// Placement holds them in radians.
constexpr double degree = pi / 180;
// The built executable, for the tests that need a real process with its own standard input, exit
// status and status file; the others call run_duogrid through run_here.
const std::string program = std::string(PELMO_PROGRAM_DIR) + "/duogrid";
// The two leading blanks belong to the stamp: after "duogrid04 " they give the three blanks seen
// in the golden header.
const std::string stamp = "  19-Dec-2026   10:00:00";

// A fixed time stamp and a CPU time of zero make the log the same on each run, so it can be
// compared as text.
amptools::ToolClocks test_clocks() {
  amptools::ToolClocks clocks;
  clocks.stamp = [] { return stamp; };
  clocks.cpu_seconds = [](int) { return 0.0; };
  return clocks;
}

// Runs duogrid in this process with the console captured; the exit status.
int run_here(const std::vector<std::string>& arguments, std::string* console = nullptr) {
  std::istringstream in;
  std::ostringstream out;
  int status = -1;
  {
    // The redirection ends with this block, before the captured text is taken. The input stream is
    // empty, so a question asked here would meet the end of input instead of waiting.
    ConsoleRedirect redirect(in, out);
    status = exit_status_of([&] { run_duogrid(arguments, test_clocks()); });
  }
  if (console) *console = out.str();
  return status;
}

// One row of the log's solution table as printed: angles in degrees, and values carrying the
// rounding of their columns.
struct LoggedSolution {
  int number = 0;
  double alpha = 0, beta = 0, gamma = 0;
  std::array<double, 3> centre{};
  double chi = 0;
};

// Finds the table by its heading and reads rows until a line is shorter than 57 characters, the
// width of a full row: 2 for the number, 6 fields of 8 and 7 for Chi. The result is empty if there
// is no heading, so callers check the size before they index it.
std::vector<LoggedSolution> logged_solutions(const std::string& log) {
  const std::vector<std::string> lines = pelmo::testing::file_lines(log);
  std::vector<LoggedSolution> table;
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind(" #   Alpha", 0) != 0) ++at;
  // The first step skips the heading. If none was found, the index moves past the end and the loop
  // does not start.
  for (++at; at < lines.size() && lines[at].size() >= 57; ++at) {
    const std::string& l = lines[at];
    LoggedSolution s;
    // Fields are cut by column and not split at blanks, because a number that fills its width
    // leaves no blank before it.
    s.number = std::stoi(l.substr(0, 2));
    s.alpha = std::stod(l.substr(2, 8));
    s.beta = std::stod(l.substr(10, 8));
    s.gamma = std::stod(l.substr(18, 8));
    // The three coordinates start at columns 26, 34 and 42; the last ends at 50, where Chi begins.
    for (int c = 0; c < 3; ++c) s.centre[c] = std::stod(l.substr(26 + 8 * c, 8));
    s.chi = std::stod(l.substr(50, 7));
    table.push_back(s);
  }
  return table;
}

// The inverse of the log's printing, up to rounding: atoms placed with the result lie close to the
// program's own, not exactly on them, so tests compare them with a tolerance.
Placement placement_of_logged(const LoggedSolution& s) {
  Placement p;
  p.alpha = s.alpha * degree, p.beta = s.beta * degree, p.gamma = s.gamma * degree;
  p.centre = s.centre;
  return p;
}

// The true placement of the batch test: B's direction 20, A's direction 33, ψ = 60° on the
// fast grid (order 9, 30°).
struct FastTruth {
  Placement placement;
  // The moving subunit's atoms at the true placement, the reference for RMSD checks.
  PointAtoms placed;
};

// Built at the first call and then shared. It also writes dimer.dat to the working directory, so a
// test that gives this data file to the program has to call it first, directly or through
// fast_run_console.
const FastTruth& fast_truth() {
  static const FastTruth t = [] {
    FastTruth t;
    // Order 9 is the grid of the fast mode, so directions 20 and 33 are nodes the program itself
    // visits. The turn is on the grid too: from −180° in steps of 30°, the eighth step gives −180
    // + 240 = 60°.
    const SearchInput in = testing::geometry_input(9);
    // Contact distance between the centres: the radii of the two surfaces along the chosen
    // directions plus an offset of 3.
    const double d = 3.0 + in.fixed_surface.radius[20] + in.moving_surface.radius[33];
    t.placement = placement_of(in, 20, 33, pi / 3, d);
    t.placed = testing::placed_by(testing::heterodimer().moving.centred, t.placement);
    testing::write_dimer_curve("dimer.dat", t.placed, 7);
    return t;
  }();
  return t;
}

// One batch run of the fast mode, shared by the tests that read its files.
const std::string& fast_run_console() {
  // The static makes the search run once, in whichever test asks first, so each test can also run
  // alone. The files stay in the working directory for the later ones.
  static const std::string console = [] {
    // Writes dimer.dat, which the run below reads.
    fast_truth();
    std::string text;
    // The arguments are the output name, the data, the fixed and the moving subunit and the mode,
    // with no extensions: the log names dimer.dat, lyso.alm and frag.alm. EXPECT is used because
    // ASSERT returns without a value, which a lambda returning a string cannot do.
    EXPECT_EQ(run_here({"run", "dimer", "lyso", "frag", "fast"}, &text), 0);
    return text;
  }();
  return console;
}

TEST(DuogridBatch, TruthOnTheFastGridComesFirst) {
  const std::string& console = fast_run_console();
  const std::vector<LoggedSolution> table = logged_solutions("run.log");
  ASSERT_FALSE(table.empty()) << console;
  EXPECT_EQ(table[0].number, 1);
  // Atoms are compared, not angles, because different Euler angles can describe one orientation:
  // at Beta = 0 just the sum of Alpha and Gamma counts.
  const PointAtoms first =
      testing::placed_by(testing::heterodimer().moving.centred, placement_of_logged(table[0]));
  EXPECT_LE(testing::rmsd(first, fast_truth().placed), 0.01);
  // A correct model fitted to data whose noise matches the stated errors gives a Chi near 1.
  EXPECT_GT(table[0].chi, 0.8);
  EXPECT_LT(table[0].chi, 1.3);
  // Rows must come in order of rising Chi; equal values are allowed, as two solutions may print
  // alike.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_GE(table[i].chi, table[i - 1].chi);
  // The progress lines and the set-up report.
  EXPECT_NE(console.find("100% done, Chi ="), std::string::npos);
  EXPECT_NE(console.find(" Theoretical  points from "), std::string::npos);
  // The order cuts of the two order-15 files, free-format lines (one more blank in front).
  EXPECT_NE(console.find("\n  DUOGRID --W- LmFix reduced to compute cross term\n"),
            std::string::npos) << console;
  EXPECT_NE(console.find("\n  DUOGRID --W- LmMov reduced to compute cross term\n"),
            std::string::npos);
  EXPECT_NE(console.find(" Fixed subunit:   1001  atoms read, center at "), std::string::npos)
      << console;
}

TEST(DuogridBatch, TruthHalfwayBetweenTurnsComesNextToIt) {
  // The truth turned by Δ/2 = 15° about the line of centres from the grid's ψ = 60°: the best
  // grid placement is one turn of Δ/2 away, an RMSD of 2ρ·sin(Δ/4) with ρ the RMS distance
  // of A's atoms from the line.
  const SearchInput in = testing::geometry_input(9);
  const double d = 3.0 + in.fixed_surface.radius[20] + in.moving_surface.radius[33];
  // 60° + 15° = 75° lies midway between the grid's turns of 60° and 90°, as far from a grid point
  // as ψ can be.
  const Placement truth = placement_of(in, 20, 33, pi / 3 + pi / 12, d);
  const PointAtoms placed = testing::placed_by(testing::heterodimer().moving.centred, truth);
  testing::write_dimer_curve("turned.dat", placed, 11);
  ASSERT_EQ(run_here({"turned", "turned", "lyso", "frag", "F"}), 0);
  double axis[3];
  // Dividing by d makes this a unit vector, because placement_of puts the moving centre at
  // distance d from the fixed one.
  for (int c = 0; c < 3; ++c) axis[c] = (truth.centre[c] - in.fixed_centre[c]) / d;
  double rho = 0;
  for (int i = 0; i < placed.count(); ++i) {
    double v[3], along = 0;
    // The projection on the axis has to be summed over all three coordinates before the next loop
    // can subtract it.
    for (int c = 0; c < 3; ++c) v[c] = placed.xyz[3 * i + c] - in.fixed_centre[c], along += v[c] * axis[c];
    // Adds the squared distance of the atom from the line of centres: what is left of v without
    // its part along the axis.
    for (int c = 0; c < 3; ++c) rho += (v[c] - along * axis[c]) * (v[c] - along * axis[c]);
  }
  rho = std::sqrt(rho / placed.count());
  const std::vector<LoggedSolution> table = logged_solutions("turned.log");
  ASSERT_FALSE(table.empty());
  const PointAtoms first =
      testing::placed_by(testing::heterodimer().moving.centred, placement_of_logged(table[0]));
  // An atom at distance r from the axis moves by 2r·sin(θ/2) in a turn of θ, here 15°. With rho =
  // 10 the limit is 2·10·sin 7.5° = 2.61, plus 0.05 for the rounding in the log.
  EXPECT_LE(testing::rmsd(first, placed), 2 * rho * std::sin(7.5 * degree) + 0.05) << rho;
}

TEST(DuogridBatch, LogAndFilesOfTheBest) {
  fast_run_console();
  const std::vector<std::string> log = pelmo::testing::file_lines("run.log");
  // Guards the fixed indices below, which would otherwise read past the end of a short log.
  ASSERT_GT(log.size(), 40u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "  Created by duogrid04 " + stamp);
  EXPECT_EQ(log[3], " The position and orientation of the fixed subunit");
  // Gives the first line that starts with the head, or an empty string if there is none, so that a
  // missing line shows up as a failed comparison.
  const auto line_of = [&](const std::string& head) {
    for (const std::string& l : log)
      if (l.rfind(head, 0) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(line_of(" Data file"), " Data file                   :   dimer.dat");
  EXPECT_EQ(line_of(" Amplitudes file (fixed)"), " Amplitudes file (fixed)     :   lyso.alm");
  EXPECT_EQ(line_of(" Amplitudes file (rotated)"), " Amplitudes file (rotated)   :   frag.alm");
  EXPECT_EQ(line_of(" Evaluated from"), " Evaluated from  PDB file        lyso.pdb");
  EXPECT_EQ(line_of(" #   Alpha"), " #   Alpha    Beta   Gamma    X       Y       Z        Chi ");
  const std::string header = line_of(" Sol#");
  // Has to be an ASSERT: substr on the next line is meant for a header that was found.
  ASSERT_EQ(header.size(), 256u);
  EXPECT_EQ(header.substr(0, 17), " Sol#     1     2");
  // The fit file and the model of the best: angles and position as logged.
  const std::vector<LoggedSolution> table = logged_solutions("run.log");
  const std::vector<std::string> fit = pelmo::testing::file_lines("run.fit");
  ASSERT_EQ(fit.size(), 113u);
  EXPECT_EQ(fit[0].substr(0, 15), " Euler angles :");
  // The fit file prints two decimals, so rounding alone can shift a value by 0.005; the limit
  // leaves a little more.
  EXPECT_NEAR(std::stod(fit[0].substr(15, 7)), table[0].alpha, 0.006);
  const std::vector<std::string> model = pelmo::testing::file_lines("run.pdb");
  int atoms = 0;
  // The comparison adds 1 for a line that begins with ATOM and 0 otherwise. The total must cover
  // both subunits, since the model holds the whole complex.
  for (const std::string& l : model) atoms += l.rfind("ATOM", 0) == 0;
  EXPECT_EQ(atoms, testing::heterodimer().fixed.atoms.count() +
                       testing::heterodimer().moving.atoms.count());
  EXPECT_EQ(model[1], "  Created by duogrid04 " + stamp);
}

TEST(DuogridBatch, LogHeaderGolden) {
  fast_run_console();
  std::vector<std::string> log = pelmo::testing::file_lines("run.log");
  ASSERT_GT(log.size(), 43u);
  // Keeps the 42 header lines, 0 to 41, and the first solution row at index 42.
  log.resize(43);
  // The threshold is 0.2 Rg of the data: its value is masked.
  log[29] = log[29].substr(0, log[29].find(':') + 1);
  // The match is exact to the character: an empty line differs from one holding a single blank,
  // and trailing blanks count. The last entry is the log's own row, so its numbers are not tested
  // here; the check after the comparison looks at its solution number.
  const std::vector<std::string> golden = {
      "",
      "  Created by duogrid04   19-Dec-2026   10:00:00",
      "",
      " The position and orientation of the fixed subunit",
      " remain unchanged, moving subunit is rolled on",
      " the surface of the fixed one to minimize the",
      " discrepancy (Chi) between the scattering curve",
      " calculated from the complex and experimental data",
      " ",
      "  Chi = SUM {[(Iexp(i)-coef*Imod(i))^2]/Sigma(i)^2}",
      "       i=1,N",
      " ",
      "  where N is the number of data points",
      " ",
      " All movements are represented as three rotational",
      " and three translational parameters of the subunit",
      " The rotation of the moving subunit in respect to",
      " its reference (initial) orientation is described",
      " by three Euler angles (Alpha, Beta, Gamma) and",
      " the position of the moving subunit is given by",
      " new coordinates of its center (X, Y, Z)",
      " ",
      " Data file                   :   dimer.dat",
      " Angular units               :              1",
      " Fitting range               :      1.0000000000000000     ",
      " Amplitudes file (fixed)     :   lyso.alm",
      " Evaluated from  PDB file        lyso.pdb",
      " Amplitudes file (rotated)   :   frag.alm",
      " Evaluated from  PDB file        frag.pdb",
      " RMSD threshold ......................................... :",
      " Solution is skipped if root mean sqare deviation",
      " value (RMSD) between its coordinates and those of",
      " solution with lower chi is smaller than threshold",
      " ",
      "  RMSD = { 1/N * SUM [(X1(i)-X2(i))^2+(Y1(i)-Y2(i))^2+(Z1(i)-Z2(i))^2] }^(1/2) ",
      "                i=1,N",
      " ",
      "  (N is the number of atoms in the moving subunit) ",
      " ",
      " --------- *** Solutions parameters *** -----------",
      " ",
      " #   Alpha    Beta   Gamma    X       Y       Z        Chi ",
      log[42]};
  EXPECT_EQ(log, golden);
  EXPECT_EQ(log[42].substr(0, 2), " 1");
}

TEST(DuogridRestoration, SolutionThreeWithItsLoggedChiAndPosition) {
  fast_run_console();
  const std::vector<LoggedSolution> table = logged_solutions("run.log");
  ASSERT_GE(table.size(), 3u);
  // Old copies are removed so that the files read below can only come from this restoration.
  std::filesystem::remove("run-3.pdb");
  std::filesystem::remove("run-3.fit");
  // Two arguments select restoration: the log and the number of a solution in it. The outputs take
  // the log's name with "-3" added.
  ASSERT_EQ(run_here({"run.log", "3"}), 0);
  const std::vector<std::string> fit = pelmo::testing::file_lines("run-3.fit");
  ASSERT_EQ(fit.size(), 113u);
  // (' Euler angles :',3F7.2, '; X, Y, Z = ', 3F7.2,'; Rfac = ',E8.3)
  const LoggedSolution& s = table[2];
  // The offsets follow from the format: 15 characters of text, three fields of 7 up to 36, 12 of
  // text up to 48, three more fields up to 69, and 9 of text up to 78, where the 8 characters of
  // Rfac begin.
  const double values[] = {s.alpha, s.beta, s.gamma, s.centre[0], s.centre[1], s.centre[2]};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::stod(fit[0].substr(15 + 7 * c, 7)), values[c], 0.006);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(std::stod(fit[0].substr(48 + 7 * c, 7)), values[3 + c], 0.006);
  // A value from 1 to 10 is kept in steps of 0.01: 1.234 becomes .123E+01, off by 0.004. Rounding
  // can thus reach 0.005.
  EXPECT_NEAR(std::stod(fit[0].substr(78, 8)), s.chi, 0.0051);  // E8.3 keeps three digits
  const std::vector<std::string> model = pelmo::testing::file_lines("run-3.pdb");
  bool numbered = false;
  for (const std::string& l : model) numbered |= l == " Solution number             :           3";
  EXPECT_TRUE(numbered);
  // A stem of 16 characters must come through uncut, with the number added without padding.
  EXPECT_EQ(restored_names("abcdefghijklmnop.log", 12).model, "abcdefghijklmnop-12.pdb");
  EXPECT_EQ(restored_names("abcdefghijklmnop.log", 12).fit, "abcdefghijklmnop-12.fit");
}

// Fast pairs order 9 with 30° and slow order 13 with 10°; an empty or unknown word gives order 11
// with 15°. The choice sets the cost: by the counts in the contact search's test, 56·56·13 = 40768
// positions for fast against 378·378·37 = 5286708 for slow.
TEST(DuogridModes, LettersChooseTheGrid) {
  EXPECT_EQ(search_mode("F").grid_order, 9);
  EXPECT_EQ(search_mode("fast").increment, 30.0);
  EXPECT_EQ(search_mode("slow").grid_order, 13);
  EXPECT_EQ(search_mode("slow").increment, 10.0);
  EXPECT_EQ(search_mode("").grid_order, 11);
  EXPECT_EQ(search_mode("x").increment, 15.0);
}

}  // namespace
}  // namespace pelmo::duogrid

namespace pelmo::duogrid {
namespace {

TEST(DuogridDialogue, ReplayedFromStandardInput) {
  fast_truth();
  // The child process inherits this setting, so it must be made before the program starts. The
  // last argument replaces a value already set.
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  std::filesystem::remove("pick.pdb");
  std::filesystem::remove("pick.fit");
  // Δ = 0 and solution 31 are asked again; the threshold keeps its default.
  const std::string answers =
      "dlg.log\ndimer.dat\n1\n1.0\nlyso.alm\n9\nfrag.alm\n9\n3.0\n0\n30\n\n31\n1\nY\npick.pdb\nN\n";
  // The answers are read in order, so a question added or dropped in the dialogue shifts all that
  // follow. The empty line accepts the default threshold, Y asks for the model of solution 1 under
  // the name pick.pdb, and N declines another.
  const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, {}, {answers});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const auto count = [&](const std::string& text) {
    int n = 0;
    // Stepping one character past a hit lets the next search go on from there; npos ends the loop.
    for (std::size_t at = 0; (at = run.output.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // A refused answer shows as one more copy of its question: 0 and then 30 here, 31 and then 1
  // below.
  EXPECT_EQ(count("Angular increment in degrees"), 2);
  EXPECT_EQ(count("Enter solution number"), 2);
  EXPECT_EQ(count("Another solution"), 1);
  const std::vector<LoggedSolution> table = logged_solutions("dlg.log");
  ASSERT_FALSE(table.empty());
  const std::vector<std::string> model = pelmo::testing::file_lines("pick.pdb");
  bool numbered = false;
  for (const std::string& l : model) numbered |= l == " Solution number             :           1";
  EXPECT_TRUE(numbered);
  const std::vector<std::string> fit = pelmo::testing::file_lines("pick.fit");
  ASSERT_EQ(fit.size(), 113u);
  EXPECT_NEAR(std::stod(fit[0].substr(48, 7)), table[0].centre[0], 0.006);
  // The plot left none of its files behind.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind("plgnu", 0), std::string::npos);
  }
}

TEST(DuogridFatal, BadInputOfBatchAndRestorationLeavesTheStatusFile) {
  fast_run_console();
  // An amplitude file naming a model that does not exist, one without an envelope file, and
  // one on another s grid.
  const testing::Heterodimer& h = testing::heterodimer();
  // A low order is enough, since the rows using these amplitudes expect a stop and no fit.
  const AmplitudeSet a = pelmo::testing::direct_amplitudes(h.moving.centred, h.s, 4);
  pelmo::testing::write_amplitude_file("gone.alm", "gone.pdb", 4, h.s, a);
  // The envelope file is present, so the missing model is what stops the run.
  std::filesystem::copy_file("gone.alm", "gone.flm", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file("frag.alm", "noenv.alm", std::filesystem::copy_options::overwrite_existing);
  // A file left by an earlier run would hide the error this case is after.
  std::filesystem::remove("noenv.flm");
  std::vector<double> other = h.s;
  // Just the last point moves and the count stays the same, so the program has to compare the
  // values of s, not only their number.
  other.back() += 0.01;
  pelmo::testing::write_amplitude_file("other.alm", "frag.pdb", 4, other, a);
  std::filesystem::copy_file("frag.flm", "other.flm", std::filesystem::copy_options::overwrite_existing);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Rows with five arguments are batch runs, those with two are restorations. Each spoils one
  // input and keeps the others usable, so the expected message has a single cause.
  const Case cases[] = {
      {{"bad", "none", "lyso", "frag", "F"}, " Error opening data file none.dat"},
      {{"bad", "dimer", "none", "frag", "F"}, " Error reading amplitudes file none.alm"},
      {{"bad", "dimer", "gone", "frag", "F"}, " Error reading pdb file, fixed particlegone.pdb"},
      {{"bad", "dimer", "lyso", "gone", "F"}, " Error reading pdb file, moved particlegone.pdb"},
      {{"bad", "dimer", "lyso", "noenv", "F"}, " Error opening envelope file noenv.flm"},
      {{"bad", "dimer", "lyso", "other", "F"}, " Angular axes for the two amplitudes are different"},
      {{"nodir/run", "dimer", "lyso", "frag", "F"}, " Error opening output file nodir/run.fit"},
      {{"run", "99"}, "Error reading log file run.log"},
      {{"run", "x"}, "Error reading solution number"},
      {{"none.log", "1"}, "Error opening log file none.log"},
  };
  for (const Case& c : cases) {
    // Without this, the status file of the row before could satisfy the check.
    std::filesystem::remove("duogrid.err");
    const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_EQ(pelmo::testing::file_text("duogrid.err"),
              pelmo::testing::fatal_status("DUOGRID", c.message, true));
  }
}

// A count of arguments that the usage text does not show ends the run after that text with
// status 1: no question is asked and no status file written; the named files stay as they
// were. No arguments at all is the dialogue, which ends at the end of its input (status 0).
TEST(DuogridUsage, MistypedCommandLinesStopAfterTheUsageText) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    bool asks;  // the dialogue's first question comes
  };
  // Includes the line end that write_lines puts after the text, because the whole file is
  // compared.
  const std::string kept = "a log kept as it was\n";
  pelmo::testing::write_lines("kept.log", {"a log kept as it was"});
  const std::string usage_end = "     followed by interactive input\n \n";
  // The counts 1, 3 and 6 lie beside the valid 2 and 5. The log comes first, where a program that
  // went on would take it as its log or output name.
  for (const Row& row : {Row{{"kept.log"}, 1, false}, Row{{"kept.log", "2", "3"}, 1, false},
                         Row{{"kept.log", "b", "c", "d", "F", "extra"}, 1, false},
                         Row{{}, 0, true}}) {
    std::filesystem::remove("duogrid.err");
    const pelmo::testing::ProcessRun run = pelmo::testing::run_process(program, row.arguments);
    const std::string shown = row.arguments.empty() ? "none" : row.arguments[0];
    EXPECT_EQ(run.exit_status, row.status) << shown;
    ASSERT_NE(run.output.find(usage_end), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("Output file") != std::string::npos, row.asks) << run.output;
    if (!row.asks) {
      // The usage text must be the last thing printed. The ASSERT above has found it, so the
      // output is long enough for the subtraction.
      EXPECT_EQ(run.output.substr(run.output.size() - usage_end.size()), usage_end);
      EXPECT_FALSE(std::filesystem::exists("duogrid.err")) << shown;
    }
    EXPECT_EQ(pelmo::testing::file_text("kept.log"), kept);
  }
  std::filesystem::remove("kept.log");
}

TEST(DuogridFatal, TooManyAtomsIsPrintedAndFatal) {
  fast_truth();
  // 50 copies of lysozyme's 1001 atoms: more than the 50000 a subunit may hold.
  {
    // The inner block closes big.pdb, and so writes out its buffer, before the program reads it.
    // 50 · 1001 = 50050 atoms pass the limit, while 49 copies, 49049, would not.
    const std::vector<std::string> lines = pelmo::testing::file_lines("lyso.pdb");
    std::ofstream big("big.pdb");
    for (int copy = 0; copy < 50; ++copy)
      for (const std::string& l : lines)
        if (l.rfind("ATOM", 0) == 0) big << l << '\n';
  }
  const testing::Heterodimer& h = testing::heterodimer();
  // The program finds the model through the name stored in the amplitude file. Amplitudes of a
  // single copy will do, since the run must stop at the atom count.
  pelmo::testing::write_amplitude_file("big.alm", "big.pdb", 4, h.s,
                                       pelmo::testing::direct_amplitudes(h.fixed.centred, h.s, 4));
  std::filesystem::remove("duogrid.err");
  const pelmo::testing::ProcessRun run =
      pelmo::testing::run_process(program, {"bad", "dimer", "big", "frag", "F"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string text = " Number of atoms in file big.pdb exceeds 50000";
  // Printed by the free-format writer: one more blank, then the 80-character field.
  EXPECT_NE(run.output.find("\n " + text + std::string(80 - text.size(), ' ') + "\n"),
            std::string::npos)
      << run.output;
  // The status file holds the message without the padding that the console line has.
  EXPECT_EQ(pelmo::testing::file_text("duogrid.err"),
            pelmo::testing::fatal_status("DUOGRID", text, true));
}

}  // namespace
}  // namespace pelmo::duogrid
