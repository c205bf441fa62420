// Domains, linkers and constructs of a chain, and the residue names of a start model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "domainlink_model.hpp"
#include "sys/failure.hpp"

namespace pelmo::domainlink {
namespace {

// Runs are 1-based and include both ends: in the first case the 3s at residues 3 to 5 and 8 to 9
// give {3, 5} and {8, 9}, and the gaps between and around them are the linkers.
TEST(DomainsAndLinkers, RunsOfDomainCodes) {
  struct Case {
    std::vector<int> codes;
    std::vector<domainlink::Run> domains, linkers;
    const char* why;
  };
  const Case cases[] = {
      {{0, 0, 3, 3, 3, 0, 0, 3, 3, 0}, {{3, 5}, {8, 9}}, {{1, 2}, {6, 7}, {10, 10}},
       "two tails and a linker"},
      {{3, 3, 0, 0, 3, 3}, {{1, 2}, {5, 6}}, {{3, 4}}, "no tails"},
      {{0, 0, 0, 0}, {}, {{1, 4}}, "no domain: one linker over the chain"},
      {{3, 4, 3, 3, 0}, {{1, 1}, {3, 4}}, {{2, 2}, {5, 5}}, "a fixed residue splits domains"},
      {{3, 3, 3}, {{1, 3}}, {}, "one domain, no linker"},
  };
  for (const Case& c : cases) {
    const std::vector<domainlink::Run> domains = detsub(c.codes);
    EXPECT_EQ(domains, c.domains) << c.why;
    // find_linkers sees only the chain length and the domain runs, not the codes, so the fixed
    // residue 2 of the fourth case comes back as the linker {2, 2}.
    EXPECT_EQ(find_linkers(static_cast<int>(c.codes.size()), domains), c.linkers) << c.why;
  }
}

TEST(DomainsAndLinkers, AnEleventhDomainStops) {
  std::vector<int> codes;
  // The 0 after each 3 keeps neighbouring domains apart; without it the 3s would merge into one
  // run.
  for (int d = 0; d < 11; ++d) codes.insert(codes.end(), {3, 0});
  try {
    detsub(codes);
    FAIL() << "eleven domains accepted";
  } catch (const Failure& f) {
    // The comparison is exact, so the blanks before the 10 count too.
    EXPECT_EQ(std::string(f.what()), "  --- WARNING: DetSub: number of subunits exceeds          10");
  }
  // Cutting 22 codes to 20 drops the eleventh pair, which shows that the limit itself is still
  // accepted.
  codes.resize(20);  // ten domains are fine
  EXPECT_EQ(detsub(codes).size(), 10u);
}

TEST(DomainsAndLinkers, ConstructTakesWholeDomains) {
  const std::vector<int> codes = {0, 0, 3, 3, 3, 0, 0, 3, 3, 0};
  const Chain chain = make_chain(std::vector<double>(30, 0.0), codes, std::vector<int>(10, 1));
  // Residues 4 to 6 cut into domain 3–5, yet its flag is set for the whole domain; residue_flag
  // marks only residue 6, since 4 and 5 enter through their domain.
  const Construct c = make_construct(chain, 4, 6);
  EXPECT_EQ(c.domain_flag, (std::vector<char>{1, 0}));
  EXPECT_EQ(c.residue_flag, (std::vector<char>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  // Both arrays hold 1-based run numbers, with 0 where a residue belongs to the other kind.
  EXPECT_EQ(chain.domain, (std::vector<int>{0, 0, 1, 1, 1, 0, 0, 2, 2, 0}));
  EXPECT_EQ(chain.linker, (std::vector<int>{1, 1, 0, 0, 0, 2, 2, 0, 0, 3}));
}

// The tight tolerance matters: an exponent of 0.33 in double precision would shift the result by
// about 2e-7 and fail.
TEST(DomainsAndLinkers, ExpectedRadius) {
  // 3.0·n^0.33 with 0.33 in single precision: 10^0.33000001311302185.
  EXPECT_NEAR(expected_radius(10), 3.0 * std::pow(10.0, 0.33000001311302185), 1e-15);
  EXPECT_NEAR(expected_radius(10), 6.414, 1e-3);
  EXPECT_DOUBLE_EQ(expected_radius(1), 3.0);
}

TEST(StartModel, ResidueNamesOfAtomRecords) {
  const std::vector<std::string> records = {
      "REMARK a start model",
      "ATOM      1  CA  GLY     1       0.000   0.000   0.000  1.00 20.00 0 2 201",
      "ATOM      2  CA  TRP     2       3.800   0.000   0.000  1.00 20.00 3 2 201",
      "HETATM    3  CA  XYZ     3       3.800   0.000   0.000  1.00 20.00 3 2 201"};
  // The count of 2 covers ATOM records only; the HETATM line with its unknown name XYZ must
  // neither add a residue nor raise an error.
  EXPECT_EQ(residue_types_of(records, 2), (std::vector<int>{8, 18}));
  struct Case {
    std::vector<std::string> records;
    int expected;
    std::string message;
  };
  // The two ATOM residues miss the expected count from both sides, 1 and 3; the UNK case has a
  // matching count, so only its name can fail.
  const Case cases[] = {
      {records, 1, "Corrupted input file"},
      {records, 3, "Corrupted input file"},
      {{"ATOM      1  CA  UNK     1       0.000   0.000   0.000"}, 1, " Unknown residue UNK"},
  };
  for (const Case& c : cases) {
    try {
      residue_types_of(c.records, c.expected);
      // Unlike FAIL, this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace pelmo::domainlink
