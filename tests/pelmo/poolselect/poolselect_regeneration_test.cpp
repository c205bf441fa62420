// A job on a pool that chainpool made keeping its models ("/t"): with chainpool's run log
// present, poolselect has chainpool rebuild the best set's models one by one from the log's
// seeds, and the rebuilt files equal the ones chainpool kept, byte for byte. Skipped while the
// chainpool program is not built beside poolselect.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pool_file.hpp"              // for read_pool_file
#include "pool_fixtures.hpp"          // for write_curve
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "sys/format.hpp"             // for format_text
#include "text_files.hpp"             // for file_contents, write_text

namespace pelmo::poolselect {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::write_text;

const std::string chainpool = std::string(PELMO_PROGRAM_DIR) + "/chainpool";

class PoolselectRegeneration : public pelmo::testing::ProgramRunDirectory {
 protected:
  PoolselectRegeneration() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/poolselect") {}
};

TEST_F(PoolselectRegeneration, RebuiltModelsEqualTheKeptOnes) {
  if (!fs::exists(chainpool)) GTEST_SKIP() << "no chainpool program beside poolselect";
  write_text("chain.seq", "MKVLAAGIVGLLLAAGCSSSKEETPAASGSNGEKLVWSGEGKTLKIHVSNNTGKE\n");
  // Random coil, the sequence, no domain, six structures, then the defaults of the first
  // model's questions (order 15, s to 0.5 on 51 points, the extension a.pdb) and the data name.
  const pelmo::testing::ProcessRun pool_run =
      pelmo::testing::run_process(chainpool, {"/t"}, {"\nchain.seq\n0\n6\n\n\n\na.pdb\ndata.dat\n"});
  ASSERT_EQ(pool_run.exit_status, 0) << pool_run.output;
  ASSERT_TRUE(fs::exists("juna00.int"));
  ASSERT_TRUE(fs::exists("Chainpoola.log"));
  // The kept models leave the folder, so that only a rebuild can bring them back.
  fs::create_directory("kept");
  for (int m = 1; m <= 6; ++m) {
    const std::string name = format_text("(I5.5,A)", {m, "a.pdb"});
    ASSERT_TRUE(fs::exists(name)) << name;
    fs::rename(name, "kept/" + name);
  }
  // Data: the mean of the first three pool curves on the pool's grid, σ 2 %.
  const pool::Pool pool = pool::read_pool_file("juna00.int");
  std::vector<double> intensity, sigma;
  for (std::size_t k = 0; k < pool.s.size(); ++k) {
    intensity.push_back((pool.curves[0][k] + pool.curves[1][k] + pool.curves[2][k]) / 3.0);
    sigma.push_back(0.02 * intensity.back());
  }
  testing::write_curve("data.dat", pool.s, intensity, sigma);
  const pelmo::testing::ProcessRun job =
      run({}, "0\ndata.dat\n\na00.int\ny\n5\n4\n3\n10\n2\n1\n\n\n\n\n");
  ASSERT_EQ(job.exit_status, 0) << job.output;
  int rebuilt = 0;
  for (const auto& entry : fs::directory_iterator("GA001/pdbs")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(file_contents(entry.path().string()), file_contents("kept/" + name)) << name;
    EXPECT_FALSE(fs::exists(name)) << name << " was moved, not copied";
    ++rebuilt;
  }
  EXPECT_GE(rebuilt, 1);
  EXPECT_EQ(job.output.find("--W-"), std::string::npos) << job.output;
}

}  // namespace
}  // namespace pelmo::poolselect
