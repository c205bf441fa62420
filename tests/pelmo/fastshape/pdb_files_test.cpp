// Model PDB files: the REMARK 265 header, ATOM and TER lines byte for byte, chain cycling,
// pseudo-chains, a written file read back, and the reader's stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <sstream>

#include "class_pdb_impl.hpp"
#include "model_growth.hpp"
#include "scratch_path.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::fastshape {
namespace {

namespace fs = std::filesystem;

// Checks the writing of dummy-atom models as PDB text and the reading of such files. The tests
// work from the inside out: single lines first, then a whole phase, the chain counter, a grown
// model sent through a file, and last the reader's refusals. A stop is a thrown Failure; this
// helper turns it into its message, or into "(no stop)", so that stops compare as plain strings.
// An exception of another type passes through and fails the test.
std::string failure_text(auto&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no stop)";
}

TEST(FastshapePdb, HeaderAtomAndTerLines) {
  pdb_header_values values;
  values.radius = 2.5;
  // The volume is that of one sphere, 4/3 pi 2.5^3 = 65.450. The header prints it divided by 0.74,
  // which gives 88.446, and the total is the phase's atom count times that: 673 x 88.446 = 59524,
  // shown as 0.595E+05.
  values.volume = 65.44984694978736;
  values.center = vector3{0.25, -1.5, 3.0};
  values.rg = 23.247;
  values.dmax = 61.4;
  EXPECT_EQ(pdb_header_text("fastshape 1.1.0 (r490)", 2609, 673, "particle", values),
            "REMARK 265 \n"
            "REMARK 265 EXPERIMENT TYPE: THEORETICAL MODELLING\n"
            "REMARK 265  METHOD USED TO DETERMINE THE STRUCTURE: AB INITIO SHAPE\n"
            "REMARK 265                                          DETERMINATION\n"
            "REMARK 265 \n"
            "REMARK 265  SOFTWARE USED    : fastshape 1.1.0 (r490)\n"
            "REMARK 265  SOFTWARE AUTHORS : Veltrana\n"
            "REMARK 265 \n"
            "REMARK 265 EXPERIMENTAL DETAILS :\n"
            "REMARK 265  Overall number of dummy atoms : 2609\n"
            "REMARK 265  Output phase                  : particle\n"
            "REMARK 265  Dummy atoms in output phase   : 673\n"
            "REMARK 265  Dummy atom radius             :      2.500\n"
            "REMARK 265  Dummy atom volume             :     88.446\n"
            "REMARK 265  Total excluded DAM volume     :  0.595E+05\n"
            "REMARK 265  Phase center                  :      0.250    -1.500     3.000\n"
            "REMARK 265  Phase radius of gyration      :     23.247\n"
            "REMARK 265  Maximum phase diameter        :  0.614E+02\n"
            "REMARK 265 \n");
  // For the solvent phase the block ends right after the atom count, so the default values passed
  // here must leave no trace in the text.
  const std::string solvent = pdb_header_text("fastshape 1.1.0 (r490)", 10, 4, "solvent", {});
  EXPECT_NE(solvent.find("REMARK 265  Dummy atoms in output phase   : 4\nREMARK 265 \n"),
            std::string::npos);
  EXPECT_EQ(solvent.find("radius"), std::string::npos);

  // The fourth decimal of x checks the rounding to three places: -12.3456 becomes -12.346.
  const pdb_atom atom{17, -12.3456, 0.5, 100.25, 'C', phase_particle};
  const std::string line = pdb_atom_line(17, atom, 'C', 8);
  EXPECT_EQ(line, "ATOM     17  CA  ASP C   8     -12.346   0.500 100.250   1.0  20.0 0 2 201");
  // The coordinates end at offset 54, the 1.0 and 20.0 fields at 66, and the last 8 characters
  // carry the phase, which makes 74. The reader tests below cut lines at these same offsets.
  EXPECT_EQ(line.size(), 74u);
  const pdb_atom water{3, 1, 2, 3, 'A', phase_solvent};
  // The tail from offset 66 is where the two phases differ: 2 201 for particle, 1 201 for solvent.
  EXPECT_EQ(pdb_atom_line(3, water, 'A', 4).substr(66), " 0 1 201");
  const std::string ter = pdb_ter_line(18, 'C', 9);
  EXPECT_EQ(ter, "TER      18      ASP C   9");
  EXPECT_EQ(ter.size(), 26u);
  // A phase with a code that is neither particle nor solvent must stop the writer instead of
  // yielding a line with a made-up phase field.
  const pdb_atom odd{1, 0, 0, 0, 'A', phase_make(5, "odd")};
  EXPECT_EQ(failure_text([&] { pdb_atom_line(1, odd, 'A', 2); }),
            " internal error: pdb_write_records: unknown particle phase");
}

TEST(FastshapePdb, PhaseRecordsChainsAndResidueNumbers) {
  pdb_model pm;
  // Ten atoms in chain B and two in C force one chain change inside the phase, and twelve atoms
  // take the residue number past its wrap.
  for (int i = 0; i < 12; ++i) pm.atoms.push_back({i + 1, 1.0 * i, 0, 0, i < 10 ? 'B' : 'C', phase_particle});
  // This atom belongs to the other phase and must not show up in the particle text; with it the
  // line count below would be wrong.
  pm.atoms.push_back({13, 0, 0, 0, 'A', phase_solvent});
  const std::string text = pdb_phase_text(pm, phase_particle);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 14u);  // 12 atoms and two TER lines
  EXPECT_EQ(lines[0].substr(0, 26), "ATOM      1  CA  ASP B   2");
  // The residue number is the serial modulo 10, plus 1: serial 9 gives 10, and serial 10 on the
  // next line gives 1.
  EXPECT_EQ(lines[8].substr(22, 4), "  10");
  EXPECT_EQ(lines[9].substr(22, 4), "   1");
  // A TER line uses up a serial of its own. Chain B ends with TER 11, so the eleventh atom is
  // written with serial 12 and residue 12 mod 10 + 1 = 3, and the closing TER gets 14.
  EXPECT_EQ(lines[10], "TER      11      ASP B   2");
  EXPECT_EQ(lines[11].substr(0, 26), "ATOM     12  CA  ASP C   3");
  EXPECT_EQ(lines[13], "TER      14      ASP C   5");
  pdb_model empty;
  // A phase without atoms still yields its closing TER line, with serial 1, residue 2 and a blank
  // chain.
  EXPECT_EQ(pdb_phase_text(empty, phase_particle), "TER       1      ASP     2\n");
}

TEST(FastshapePdb, ChainsCycleThroughSixtyOneIdentifiers) {
  dummy_atom_model model;
  model.init(testing::model_configuration(1.0, 1, 1));
  pdb_model pm;
  pm.radius = 1.0;
  // The group is empty on purpose: an append moves on to the next chain even when it adds no
  // atoms, so the counter can be tested without growing a model.
  std::vector<dummy_atom*> none;
  for (int i = 0; i < 60; ++i) pdb_model_append(pm, none, model, false);
  EXPECT_EQ(chain_alphabet[pm.chain_index], '8');
  // The 61st append wraps the index back to 0. Code that stores chains must therefore allow two
  // separate groups to share a letter in a large model.
  pdb_model_append(pm, none, model, false);
  EXPECT_EQ(pm.chain_index, 0);
}

TEST(FastshapePdb, WrittenModelReadsBack) {
  for (const bool chained : {false, true}) {
    dummy_atom_model model;
    model.init(testing::model_configuration(1.6, 3, 1));
    testing::grow_particle(model, 150);
    pdb_model pm;
    pdb_model_build(pm, model, chained);
    // The model holds the atoms of both phases, one per entry of the tree, not just the 150 grown
    // ones.
    EXPECT_EQ(static_cast<int>(pm.atoms.size()), model.tree().count());
    const fs::path path = testing::scratch_path(chained ? "chained.pdb" : "plain.pdb");
    {
      // The stream lives in its own block so that it is flushed and closed before the reader opens
      // the file.
      std::ofstream out(path);
      pdb_header_values values;
      values.radius = 1.6;
      out << pdb_header_text("fastshape 1.1.0 (r490)", model.tree().count(),
                             model.particle_count(), "particle", values)
          << pdb_phase_text(pm, phase_particle) << pdb_phase_text(pm, phase_solvent);
    }
    pdb_model back;
    pdb_read_model(back, path.string());
    EXPECT_EQ(back.radius, 1.6);
    // The loop below indexes the atoms read back by the expected ones, so a difference in size has
    // to end the test here.
    ASSERT_EQ(back.atoms.size(), pm.atoms.size());
    // Written particle first, then solvent: the serials are the line numbers.
    std::vector<pdb_atom> expected;
    // Two passes in the original order rebuild the order of the file, since the atoms in the model
    // need not be sorted by phase.
    for (const auto& a : pm.atoms) {
      if (a.phase == phase_particle) expected.push_back(a);
    }
    for (const auto& a : pm.atoms) {
      if (a.phase == phase_solvent) expected.push_back(a);
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Three decimals are written, so rounding can move a coordinate by at most half of the last
      // digit, 0.0005.
      EXPECT_NEAR(back.atoms[i].x, expected[i].x, 5e-4);
      EXPECT_NEAR(back.atoms[i].y, expected[i].y, 5e-4);
      EXPECT_NEAR(back.atoms[i].z, expected[i].z, 5e-4);
      EXPECT_TRUE(back.atoms[i].phase == expected[i].phase);
    }
    if (chained) {
      // Pseudo-chains: consecutive particle atoms of one chain touch more often than not.
      int close = 0, pairs = 0;
      for (std::size_t i = 0; i + 1 < pm.atoms.size(); ++i) {
        // A pair counts when its first atom is particle and both share a chain letter; the step
        // from one chain to the next is no neighbour pair.
        if (!(pm.atoms[i].phase == phase_particle) || pm.atoms[i].chain != pm.atoms[i + 1].chain) continue;
        ++pairs;
        const double d = std::hypot(pm.atoms[i].x - pm.atoms[i + 1].x, pm.atoms[i].y - pm.atoms[i + 1].y,
                                    pm.atoms[i].z - pm.atoms[i + 1].z);
        // Two touching atoms of radius 1.6 have centres 3.2 apart, so 4.1 leaves some room above
        // contact.
        close += d <= 4.1;
      }
      EXPECT_EQ(close, pairs);  // a chain breaks wherever consecutive atoms lie apart
      // Guards against an empty success: with no pairs the equality above would hold as 0 == 0.
      EXPECT_GT(pairs, 50);
    }
    fs::remove(path);
  }
}

TEST(FastshapePdb, ReaderStops) {
  const fs::path path = testing::scratch_path("bad.pdb");
  auto read_text = [&](const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is read. Each call replaces the text of the one before.
    std::ofstream(path) << text;
    return failure_text([&] {
      pdb_model pm;
      pdb_read_model(pm, path.string());
    });
  };
  const std::string good = "ATOM      1  CA  ASP B   2       0.000   0.000   0.000   1.0  20.0 0 2 201\n";
  EXPECT_EQ(read_text("REMARK 265  Dummy atom radius : 2.0\n" + good), "(no stop)");
  // Without an atom line the search through the header runs into the end of the file; a lower-case
  // "atom" does not count as one and ends the same way.
  EXPECT_EQ(read_text("REMARK only\n"), " parse PDB header: read error");
  EXPECT_EQ(read_text("atom in lower case\n"), " parse PDB header: read error");
  // Offset 69 is where the last two fields start. These texts have no REMARK line, yet the stops
  // come from the atom line, so a missing radius is not what is refused here. The same index 3
  // gives two different stops: 301 is refused for its number of phases, 201 because the index
  // exceeds it.
  EXPECT_EQ(read_text(good.substr(0, 69) + "3 301\n"), " error loading PDB file: too many phases");
  EXPECT_EQ(read_text(good.substr(0, 69) + "3 201\n"),
            " error loading PDB file: phase index larger than number of allowed phases");
  // Cut at offset 66, the line has lost its phase fields altogether and must not fall back to a
  // default phase.
  EXPECT_EQ(read_text(good.substr(0, 66) + "\n"), " error loading PDB file: unknown phase index");
  EXPECT_EQ(read_text(good.substr(0, 69) + "2 217\n"), " error loading PDB file: unknown phase index");
  EXPECT_EQ(failure_text([&] {
              pdb_model pm;
              pdb_read_model(pm, path.string() + ".none");
            }),
            std::string(" ").append(path.string()).append(".none: open to read failed"));
  fs::remove(path);
}

}  // namespace
}  // namespace pelmo::fastshape
