// clusterfit against exact truth: lysozyme fixed at its place and a second copy, touching it,
// to be found by the search from a start one step off in x and turned back by the grid's
// first X-turn; amplitudes computed from the atoms, data from the Debye sum of both copies.
// Then the single evaluation, the model's chains, the contact test, short and bad command
// files.
#include "clusterfit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "amplitude_fixtures.hpp"
#include "command_faults.hpp"
#include "console_capture.hpp"
#include "set_clocks.hpp"
#include "group_contacts.hpp"
#include "num/dense.hpp"
#include "sasdata/multipole_tables.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo::clusterfit {
namespace {

using testing::PointAtoms;

std::string number(double v) { return testing::fixed_number(v, 10); }

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/clusterfit";
constexpr double degree = std::numbers::pi / 180;

// The flags in is_ca run parallel to the atoms, so the list needs at least all.count() entries in
// the same order. The result is packed as x, y, z triples, the form group_contact is given.
std::vector<double> ca_atoms(const PointAtoms& all, const std::vector<bool>& is_ca) {
  std::vector<double> list;
  for (int i = 0; i < all.count(); ++i) {
    if (is_ca[i]) list.insert(list.end(), &all.xyz[3 * i], &all.xyz[3 * i] + 3);
  }
  return list;
}

// Angles are kept in degrees because the command file and the status lines both carry degrees,
// while eulrot and eulget work in radians.
struct Truth {
  std::array<double, 3> centre{}, second{};             // the two centres
  std::array<double, 3> start_angles{}, true_angles{};  // degrees
};

// The static local is built once per process, and building it also writes lyso15.alm, lyso.pdb and
// pair.dat into the working directory. Tests that start clusterfit therefore call truth() first
// even where they ignore its value.
const Truth& truth() {
  static const Truth t = [] {
    cfact(MaxOrder::order20);
    Truth t;
    const PointAtoms atoms = testing::lysozyme_atoms();
    std::vector<bool> is_ca;
    for (const std::string& line :
         testing::file_lines(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb")) {
      // One flag is added per ATOM record, not per line, so that flag i belongs to atom i of
      // lysozyme_atoms(). Counting other records here would shift every later flag against its
      // atom.
      if (line.rfind("ATOM", 0) == 0) is_ca.push_back(line.substr(12, 4) == " CA ");
    }
    t.centre = testing::mean_position(atoms);
    std::vector<double> s;
    for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
    // The amplitudes are taken with the molecule's centre at the origin. A subunit's shift in the
    // command file is then the position of its centre, which is why the unmoved copy is entered
    // with zero angles and t.centre.
    const PointAtoms centred = testing::placed(atoms, 0, 0, 0, t.centre, {0, 0, 0});
    testing::write_amplitude_file("lyso15.alm", "lyso.pdb", 15, s,
                                  testing::direct_amplitudes(centred, s, 15));
    // The amplitude file records lyso.pdb as its model, so the coordinates must exist under that
    // name for clusterfit to write cluster.pdb. Overwriting lets the test run again in a directory
    // that still holds the copy.
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "lyso.pdb",
                               std::filesystem::copy_options::overwrite_existing);
    // The second copy turned by (20°, 40°, 60°), moved out along (1, 0.3, 0.2) until the two
    // touch without overlap.
    const double a = 20 * degree, b = 40 * degree, c = 60 * degree;
    // Dividing by the length of (1, 0.3, 0.2), about 1.063, makes d the distance between the two
    // centres: d = 15 moves the copy by about 14.1, 4.2 and 2.8 Å along the axes.
    const double norm = std::sqrt(1 + 0.09 + 0.04);
    const std::vector<double> fixed_ca = ca_atoms(atoms, is_ca);
    PointAtoms second;
    // Moving outwards, the copies first overlap, then touch, then separate. Both contact terms are
    // zero only while they touch, and that is the only way out of the loop, so the 0.25 Å step has
    // to be finer than that window.
    for (double d = 15;; d += 0.25) {
      t.second = {t.centre[0] + d / norm, t.centre[1] + 0.3 * d / norm,
                  t.centre[2] + 0.2 * d / norm};
      second = testing::placed(atoms, a, b, c, t.centre, t.second);
      const amptools::GroupContact contact =
          amptools::group_contact(ca_atoms(second, is_ca), fixed_ca);
      if (contact.overlap == 0 && contact.connectivity == 0) break;
    }
    Matrix3 r_true{}, r_back{}, r_start{};
    eulrot(a, b, c, r_true);
    // The expected angles are read back from the matrix instead of being taken as 20, 40 and 60,
    // so they follow eulget's own choice among equivalent triples.
    eulget(r_true, t.true_angles[0], t.true_angles[1], t.true_angles[2]);
    // The start: the turn of the grid's first X-turn (j1 = 1, 5°) undone.
    eulrot(-std::numbers::pi / 2, 5 * degree, std::numbers::pi / 2, r_back);
    // A rotation matrix is orthogonal, so its transpose is its inverse; the loops only swap rows
    // and columns.
    Matrix3 inverse{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) inverse[3 * j + i] = r_back[3 * i + j];
    // Taking the 5° turn off the true orientation means that a single angular step of the search,
    // applied to this start, lands exactly on the truth.
    matmat(3, 3, inverse, r_true, r_start);
    eulget(r_start, t.start_angles[0], t.start_angles[1], t.start_angles[2]);
    for (int k = 0; k < 3; ++k) t.true_angles[k] /= degree, t.start_angles[k] /= degree;
    const PointAtoms both = testing::joined(atoms, second);
    // Element k of the curve belongs to s = 0.003 k. The loop below drops k = 0 and keeps 150
    // points from 0.003 to 0.45, inside the 0 to 0.5 range covered by the amplitudes.
    const std::vector<double> fine = testing::debye_on_steps(both, 0.003, 151);
    std::vector<double> s_data, i_data;
    for (int k = 1; k <= 150; ++k) s_data.push_back(0.003 * k), i_data.push_back(fine[k]);
    testing::write_noisy_curve("pair.dat", s_data, i_data, 2718);
    return t;
  }();
  return t;
}

// Returns 30 answers in the order clusterfit reads them: 8 general ones, 9 for each of the two
// subunits and 4 for the search grid. The fault tests address them by index, for example 4 for the
// number of subunits, 17 for the second amplitude file and 27 for the spatial steps, so inserting
// a line shifts those indices. The first copy answers y and stays fixed; the second answers N and
// starts 1 Å short in x.
std::vector<std::string> command_lines(int steps, int angle_steps) {
  const Truth& t = truth();
  const std::array<double, 3> start{t.second[0] - 1, t.second[1], t.second[2]};
  return {"cluster.fit",
          "pair.dat",
          "1",
          "1.0",
          "2",
          number(start[0]),
          number(start[1]),
          number(start[2]),
          "lyso15.alm",
          "1.0",
          "0",
          "0",
          "0",
          number(t.centre[0]),
          number(t.centre[1]),
          number(t.centre[2]),
          "y",
          "lyso15.alm",
          "1.0",
          number(t.start_angles[0]),
          number(t.start_angles[1]),
          number(t.start_angles[2]),
          number(start[0]),
          number(start[1]),
          number(start[2]),
          "N",
          "1.0",
          std::to_string(steps),
          "5.0",
          std::to_string(angle_steps)};
}

// Three angles in degrees come first, then the position. Both are compared as F8.3 text, so a
// result has to agree with the truth to the third decimal.
std::string status_line(const std::array<double, 3>& angles, const std::array<double, 3>& p) {
  return format_text("(6F8.3)", {angles[0], angles[1], angles[2], p[0], p[1], p[2]});
}

// One step in space and one in angle are enough, because the start was built exactly one grid step
// away from the truth in each.
TEST(ClusterfitProgram, SearchFindsTheSecondCopy) {
  const Truth& t = truth();
  testing::write_lines("clusterfit.cmd", command_lines(1, 1));
  const testing::ProcessRun run = testing::run_process(program, {"clusterfit.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(testing::file_lines("clusterfit.err"),
            (std::vector<std::string>{" Normal termination", status_line({0, 0, 0}, t.centre),
                                      status_line(t.true_angles, t.second), ""}));
  const std::vector<std::string> fit = testing::file_lines("cluster.fit");
  // One header line and one line for each of the 150 data points.
  ASSERT_EQ(fit.size(), 151u);
  // The header gives the move found relative to the start, not the final placement. The turn of
  // (-90°, 5°, 90°) appears with -90 written as 270, and the shift of 1.0 in x makes up for the 1
  // Å taken off in command_lines.
  EXPECT_EQ(fit[0].substr(0, 58), " Angles:  270.   5.  90.  Shift:    1.0   0.0   0.0  Chi: ");
  EXPECT_EQ(fit[1].size(), 53u);
  // The model: chain A, then chain B, 1001 atoms each.
  int chain_a = 0, chain_b = 0;
  for (const std::string& line : testing::file_lines("cluster.pdb")) {
    if (line.rfind("ATOM", 0) != 0) continue;
    (line[21] == 'A' ? chain_a : chain_b) += 1;
    // Checked at every B atom, this shows that chain A is complete before chain B begins; the
    // totals at the end could not tell interleaved chains apart.
    if (line[21] == 'B') {
      EXPECT_EQ(chain_a, 1001);
    }
  }
  EXPECT_EQ(chain_a, 1001);
  EXPECT_EQ(chain_b, 1001);
}

// With no steps in either grid the start is the only placement left to evaluate, so the status
// file must repeat the start angles and position unchanged.
TEST(ClusterfitProgram, ZeroStepsReturnTheStart) {
  const Truth& t = truth();
  testing::write_lines("clusterfit.cmd", command_lines(0, 0));
  const testing::ProcessRun run = testing::run_process(program, {"clusterfit.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::array<double, 3> start{t.second[0] - 1, t.second[1], t.second[2]};
  EXPECT_EQ(testing::file_lines("clusterfit.err"),
            (std::vector<std::string>{" Normal termination", status_line({0, 0, 0}, t.centre),
                                      status_line(t.start_angles, start), ""}));
  EXPECT_NE(run.output.find(" 100% done, Chi ="), std::string::npos);
}

TEST(ClusterfitProgram, StampsAndProcessorTimeComeFromTheRunsClocks) {
  truth();
  testing::write_lines("clusterfit.cmd", command_lines(0, 0));
  // The program runs inside the test process here, since fixed clocks can be handed to
  // run_clusterfit but not to a separate executable. The processor time of 2.5 is expected on
  // screen as 2 sec.
  const amptools::ToolClocks clocks = testing::set_clocks("  19-Dec-2026   10:00:00", 2.5);
  const testing::ConsoleRun run =
      testing::run_with_answers("", [&] { run_clusterfit({"clusterfit.cmd"}, clocks); });
  EXPECT_EQ(run.status, 0);
  const std::string& screen = run.screen;
  EXPECT_NE(screen.find("\n  ====== CLUSTERFIT01  started on           19-Dec-2026   10:00:00\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(", CPU =    2 sec\n    ===== CLUSTERFIT01  finished at   19-Dec-2026   "
                        "10:00:00\n"),
            std::string::npos)
      << screen;
}

TEST(ClusterfitProgram, SubunitCountsOutsideOneToTenAreAskedAgain) {
  truth();
  // The answers follow the order of the command file up to the number of subunits, where 11 and
  // then 0 are refused. The input then runs out at the repeated question.
  std::istringstream in("c.fit\npair.dat\n1\n1.0\n11\n0\n");
  std::ostringstream out;
  int status = -1;
  {
    // The redirect lives only in this block, so the console is restored before the expectations
    // below report anything.
    ConsoleRedirect redirect(in, out);
    status = exit_status_of([] { run_clusterfit({}, amptools::ToolClocks::system()); });
  }
  EXPECT_EQ(status, 0);  // the answers end at the next question
  const std::string screen = out.str();
  const std::string limit = " Number of subunits should not exceed          10\n";
  const std::size_t first = screen.find(limit);
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_NE(screen.find(limit, first + 1), std::string::npos) << screen;
}

TEST(GroupContact, ListsBeyondOneSlotAndEmptyGroups) {
  // Two parallel sheets 5 Å apart, 6000 atoms each: they touch and do not overlap; one atom
  // 1 Å from the other sheet adds its overlap once.
  std::vector<double> a, b;
  // Each sheet is a grid of 100 by 60 atoms spaced 4 Å apart. The last index, 5999, gives x = 396
  // and y = 236.
  for (int i = 0; i < 6000; ++i) {
    const double x = 4.0 * (i % 100), y = 4.0 * (i / 100);
    a.insert(a.end(), {x, y, 0.0});
    b.insert(b.end(), {x, y, 5.0});
  }
  amptools::GroupContact c = amptools::group_contact(a, b);
  EXPECT_EQ(c.overlap, 0);
  EXPECT_EQ(c.connectivity, 0);
  b.insert(b.end(), {396.0, 236.0, 1.0});  // above the last atom of a
  c = amptools::group_contact(a, b);
  // Only the pair 1 Å apart counts: the next atoms of the sheet are √17, about 4.12 Å away, beyond
  // the 3.8 Å limit. The expected overlap is (1 - 0.263) / 2, about 0.368.
  EXPECT_NEAR(c.overlap, (1 / 1.0 - 1 / 3.8) / 2, 1e-12);
  c = amptools::group_contact(a, {});
  EXPECT_EQ(c.overlap, 0);
  // An empty group cannot overlap, yet it does not count as touching either: its connectivity is
  // log 2 instead of the 0 of groups in contact.
  EXPECT_NEAR(c.connectivity, std::log(2.0), 1e-15);
}

TEST(ClusterfitProgram, ShortAndBadCommandFilesAreFatalWithTheirMessages) {
  truth();
  const std::vector<std::string> head = {
      " Error reading output file name in command file clusterfit.cmd",
      " Error reading data file name in command file clusterfit.cmd",
      " Error reading angular units in command file",
      " Error reading fitting range in command file",
      " Error reading number of subunits in command file clusterfit.cmd",
      " Error reading X-center in command file",
      " Error reading Y-center in command file",
      " Error reading Z-center in command file"};
  const std::vector<std::string> subunit = {" Error reading amplitudes file name in command file",
                                            " Error reading multiplier in command file",
                                            " Error reading Alpha in command file",
                                            " Error reading Beta in command file",
                                            " Error reading Gamma in command file",
                                            " Error reading X in command file",
                                            " Error reading Y in command file",
                                            " Error reading Z in command file",
                                            " Error reading answer in command file"};
  const std::vector<std::string> tail = {" Error reading spatial increment in command file",
                                         " Error reading no of spatial steps in command file",
                                         " Error reading angular increment in command file",
                                         " Error reading no of angular steps in command file"};
  // The messages are lined up with the answers, so messages[kept] belongs to the first answer left
  // out of a file cut after kept lines. With 17 lines kept, for instance, the next read is the
  // second subunit's amplitude file name.
  std::vector<std::string> messages = head;
  for (int i = 0; i < 2; ++i) messages.insert(messages.end(), subunit.begin(), subunit.end());
  messages.insert(messages.end(), tail.begin(), tail.end());
  const std::vector<std::string> all = command_lines(0, 0);
  // Guards that pairing: an answer added to command_lines without its message would otherwise
  // shift the expectations.
  ASSERT_EQ(all.size(), 8u + 9 * 2 + 4);
  for (std::size_t kept = 0; kept < messages.size(); ++kept) {
    testing::write_lines("clusterfit.cmd", {all.begin(), all.begin() + kept});
    const testing::ProcessRun run = testing::run_process(program, {"clusterfit.cmd"});
    EXPECT_EQ(run.exit_status, 1) << kept;
    EXPECT_EQ(testing::file_text("clusterfit.err"),
              testing::fatal_status("CLUSTERFIT", messages[kept], false))
        << kept;
  }
  // This file serves two checks. As the second subunit its 2 points disagree with the 51 of
  // lyso15.alm, and that stop comes before its missing model matters. As the first subunit,
  // further down, it has nothing to disagree with yet, so the missing model is what stops the run.
  testing::write_amplitude_file("nomodel.alm", "gone/dom.v2.pdb", 2, {0.0, 0.1},
                                AmplitudeSet(2, 2));
  // Each case names the index of the answer to replace, the replacement and the expected message.
  // Zero steps are valid, as the tests above use them, so the step counts are tried with negative
  // values.
  const std::vector<testing::CommandFault> cases = {
      {4, "11", " Number of subunits should not exceed          10"},
      {4, "0", " Number of subunits should not exceed          10"},
      {9, "0", " Error reading multiplier in command file"},
      {8, "missing.alm", " Error reading amplitudes file missing.alm"},
      {17, "nomodel.alm", " Different number of angular points"},
      {27, "-1", " Error reading no of spatial steps in command file"},
      {29, "-3", " Error reading no of angular steps in command file"},
      {0, "nodir/cluster.fit", " Error opening output file nodir/cluster.fit: No such file or directory"},
  };
  for (const testing::CommandFault& c : cases) {
    testing::expect_command_fault({program, "clusterfit", "CLUSTERFIT", false}, all, c);
  }
  // An order-15 set at 256 points needs more translation coefficients than the table holds
  // (at the working order 14): the stop leaves the status file too.
  std::vector<double> s256(256);
  for (int k = 0; k < 256; ++k) s256[k] = 0.002 * k;
  testing::write_amplitude_file("wide.alm", "lyso.pdb", 15, s256, AmplitudeSet(15, 256));
  // A single subunit needs 8 + 9 + 4 = 21 answers. Its amplitude file names the existing lyso.pdb,
  // so a missing model cannot be the cause of the stop.
  const std::vector<std::string> one = {"c.fit", "pair.dat", "1",   "1.0", "1", "0",   "0",
                                        "0",     "wide.alm", "1.0", "0",   "0", "0",   "0",
                                        "0",     "0",        "N",   "1.0", "0", "5.0", "0"};
  testing::write_lines("clusterfit.cmd", one);
  const testing::ProcessRun wide = testing::run_process(program, {"clusterfit.cmd"});
  EXPECT_EQ(wide.exit_status, 1);
  EXPECT_EQ(testing::file_text("clusterfit.err"),
            testing::fatal_status("CLUSTERFIT", " Error: recompute amplitudes with lower LM or NS",
                                  false));
  EXPECT_NE(wide.output.find(" Error: recompute amplitudes with lower LM or NS"),
            std::string::npos);
  // A first subunit whose model is missing: the PDB name keeps the path and the dots.
  std::vector<std::string> lines = all;
  lines[8] = "nomodel.alm";
  testing::write_lines("clusterfit.cmd", lines);
  EXPECT_EQ(testing::run_process(program, {"clusterfit.cmd"}).exit_status, 1);
  EXPECT_EQ(testing::file_text("clusterfit.err"),
            testing::fatal_status("CLUSTERFIT", " Error reading pdb file gone/dom.v2.pdb", false));
}

}  // namespace
}  // namespace pelmo::clusterfit
