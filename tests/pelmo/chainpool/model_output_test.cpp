// The model file and the per-model lines: the record layouts column by column, and lysozyme
// models with residues 1-40 and 60-129 as domains read back through their F8.3 columns (domain
// distances kept to the rounding, 1.8e-3 Å; side chains move with their Cα; chain letters A,
// B, C), a construct without domains and one whose single domain covers the sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lysozyme_construct.hpp"  // for write_lysozyme_construct
#include "model_building.hpp"
#include "model_output.hpp"
#include "text_files.hpp"  // for write_text

namespace pelmo::chainpool {
namespace {

// Two points rounded to 3 decimals per axis are at most √3 × 1e-3 Å off their distance.
constexpr double f83_distance_tolerance = 1.8e-3;

// One record of a written model, read back by its columns.
struct ReadRecord {
  std::string line;
  std::string atom;  // columns 13-16
  char chain = ' ';  // column 22
  int residue = 0;   // columns 23-26
  double x[3] = {};
};

std::vector<ReadRecord> read_model(const std::vector<std::string>& records) {
  std::vector<ReadRecord> read;
  for (const std::string& line : records) {
    ReadRecord r;
    r.line = line;
    r.atom = line.substr(12, 4);
    r.chain = line[21];
    r.residue = std::stoi(line.substr(22, 4));
    for (int a = 0; a < 3; ++a) r.x[a] = std::stod(line.substr(30 + 8 * a, 8));
    read.push_back(r);
  }
  return read;
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ModelRecords, LayoutsColumnByColumn) {
  const double xyz[3] = {1.5, -22.25, 1000.0};
  const double far[3] = {-1000.0, 0.0004, 10000.0};
  const std::string input =
      "ATOM     17  CB  LYS A   3      11.000  12.000  13.000  1.00 22.28           C  ";
  const double moved[3] = {-3.25, 4.5, 0.0};
  struct Case {
    std::string actual, expected;
    const char* source;
  };
  char size_line[40], seed_text[40];
  std::snprintf(size_line, sizeof size_line, " %5d  %6.2f  %6.2f", 12, 21.789, 72.994);
  std::snprintf(seed_text, sizeof seed_text, "   %5d     %20d", 15000, 235959990);
  const Case cases[] = {
      {flexible_ca_record(7, 8, xyz),
       "ATOM      7  CA  GLY A   7       1.500 -22.2501000.000 0", "Cα line, columns 1-56"},
      {flexible_ca_record(12345, 20, far),
       "ATOM  12345  CA  VAL A****    ********   0.000******** 0",
       "values past their fields fill them with asterisks"},
      {moved_atom_record(input, 2, moved),
       "ATOM     17  CB  LYS C   3      -3.250   4.500   0.000  1.00 22.28           C  ",
       "domain 2's line: column 22 C, columns 31-54 moved, the rest copied"},
      {moved_atom_record(input.substr(0, 54), 10, moved),
       "ATOM     17  CB  LYS K   3      -3.250   4.500   0.000" + std::string(26, ' '),
       "a short input line is written with all 80 columns; domain 10 is K"},
      {size_list_line(12, 21.789, 72.994), size_line, "size-list line"},
      {size_list_line(3, 1000.0, -5.0), "     3  ******   -5.00", "Rg of 1000 Å"},
      {seed_line(15000, 235959990), seed_text, "seed line, columns 4-8 and 14-33"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.source;
}

class LysozymeModelFile : public ::testing::Test {
 protected:
  void SetUp() override { pelmo::testing::write_lysozyme_construct(); }
};

TEST_F(LysozymeModelFile, DomainsKeepTheirShapeThroughTheColumns) {
  ChainResidues residues = read_sequence("lysozyme.seq");
  std::vector<RigidDomain> domains;
  domains.push_back(read_domain("first.pdb", 1, 0, residues));
  domains.push_back(read_domain("second.pdb", 2, domains[0].end, residues));
  // The input atoms of a residue by name, to compare side chains with their Cα.
  std::map<std::pair<int, std::string>, std::array<double, 3>> input;
  for (const RigidDomain& domain : domains) {
    for (std::size_t a = 0; a < domain.atom_lines.size(); ++a) {
      const std::string& line = domain.atom_lines[a];
      input[{std::stoi(line.substr(22, 4)), line.substr(12, 4)}] = {
          domain.atom_xyz[3 * a], domain.atom_xyz[3 * a + 1], domain.atom_xyz[3 * a + 2]};
    }
  }
  ModelBuilder builder(ChainType::native_like);
  std::vector<DomainPlacement> placements;
  std::int32_t seed = -134530250;
  for (int structure = 1; structure <= 2; ++structure) {
    builder.build(residues, domains, placements, seed, structure);
    const auto records = read_model(model_records(residues, domains, placements));
    // Flexible Cα lines and all atom lines of both domains, in sequence order.
    ASSERT_EQ(records.size(), 19 + domains[0].atom_lines.size() + domains[1].atom_lines.size());
    std::vector<const ReadRecord*> ca(130, nullptr);
    for (const ReadRecord& r : records) {
      const char expected_chain = r.residue <= 40 ? 'B' : r.residue >= 60 ? 'C' : 'A';
      EXPECT_EQ(r.chain, expected_chain) << r.line;
      if (r.chain == 'A') {
        EXPECT_EQ(r.line.size(), 56u);
        EXPECT_EQ(r.line.substr(54), " 0");
      } else {
        EXPECT_EQ(r.line.size(), 80u);
      }
      if (r.atom == " CA ") ca[r.residue] = &r;
    }
    for (int i = 1; i <= 129; ++i) ASSERT_NE(ca[i], nullptr) << i;
    for (int i = 1; i <= 129; ++i) {
      for (int j = i + 1; j <= 129; ++j) {
        const double d = distance(ca[i]->x, ca[j]->x);
        const bool one_domain = ca[i]->chain != 'A' && ca[i]->chain == ca[j]->chain;
        if (one_domain) {
          const double d0 = distance(input[{i, " CA "}].data(), input[{j, " CA "}].data());
          EXPECT_NEAR(d, d0, f83_distance_tolerance) << i << ' ' << j;
        } else if (j > i + 1) {
          EXPECT_GE(d, 3.8 - f83_distance_tolerance) << i << ' ' << j;
        }
      }
    }
    // Every atom of a domain keeps its distance to its residue's Cα.
    for (const ReadRecord& r : records) {
      if (r.chain == 'A') continue;
      const double d0 = distance(input[{r.residue, r.atom}].data(), input[{r.residue, " CA "}].data());
      EXPECT_NEAR(distance(r.x, ca[r.residue]->x), d0, f83_distance_tolerance) << r.line;
    }
  }
}

TEST(ModelFile, ConstructsWithoutDomainsAndWithOneWholeDomain) {
  pelmo::testing::write_text("chain.seq", std::string(30, 'G') + "\n");
  ChainResidues residues = read_sequence("chain.seq");
  std::vector<RigidDomain> none(1);
  none[0].start = 1;
  ModelBuilder builder(ChainType::random_coil);
  std::vector<DomainPlacement> placements;
  std::int32_t seed = -5;
  builder.build(residues, none, placements, seed, 1);
  const auto flexible = read_model(model_records(residues, none, placements));
  ASSERT_EQ(flexible.size(), 30u);
  const double origin[3] = {0.0, 0.0, 0.0};
  EXPECT_NEAR(distance(flexible[0].x, origin), 3.8, 0.9e-3);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(flexible[i].residue, i + 1);
    EXPECT_EQ(flexible[i].chain, 'A');
  }
  // The whole of lysozyme as its only domain: its atom lines, all with B.
  pelmo::testing::write_lysozyme_construct();
  ChainResidues lysozyme = read_sequence("lysozyme.seq");
  const std::vector<RigidDomain> whole = {
      read_domain(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", 1, 0, lysozyme)};
  ModelBuilder whole_builder(ChainType::random_coil);
  whole_builder.build(lysozyme, whole, placements, seed, 1);
  const auto records = read_model(model_records(lysozyme, whole, placements));
  EXPECT_EQ(records.size(), whole[0].atom_lines.size());
  for (const ReadRecord& r : records) EXPECT_EQ(r.chain, 'B') << r.line;
}

}  // namespace
}  // namespace pelmo::chainpool
