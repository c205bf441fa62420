// The files an earlier averaging chain left: its three results by name, and the moved models
// that its alignment log lists (not the reference, not a model of another name).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chain_outputs.hpp"
#include "text_files.hpp"  // for write_text

namespace pelmo::modelrun {
namespace {

namespace fs = std::filesystem;

class ChainOutputsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / "chain_outputs";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  fs::path home_, dir_;
};

TEST_F(ChainOutputsFolder, ResultsAndTheMovedModelsOfTheLog) {
  const std::vector<std::string> models = {"m1.pdb", "m2.pdb", "m2r.pdb", "m3r.pdb", "m4r.pdb",
                                           "modelavg.pdb", "modelseed.pdb", "other.pdb"};
  for (const std::string& name : models) testing::write_text(name, "ATOM\n");
  // No log: the moved models are not known as such, the results are.
  EXPECT_EQ(earlier_chain_outputs(models), (std::vector<std::string>{"modelavg.pdb", "modelseed.pdb"}));
  EXPECT_TRUE(moved_models_listed(alignment_log).empty());
  // The log as modelalign writes it: the reference, then each moved model with its NSD; m4r is
  // listed by no line, m5r by a line but missing from the folder.
  testing::write_text(alignment_log,
                      "m1.pdb                                 !! Reference file\n"
                      "m2r.pdb                                !! NSD =   0.512\n"
                      "m3r.pdb                                !! NSD =   0.610\r\n"
                      "m5r.pdb                                !! NSD =   0.700\n"
                      "\x01\xff garbage without the mark\n");
  EXPECT_EQ(moved_models_listed(alignment_log), (std::vector<std::string>{"m2r.pdb", "m3r.pdb", "m5r.pdb"}));
  EXPECT_EQ(earlier_chain_outputs(models),
            (std::vector<std::string>{"m2r.pdb", "m3r.pdb", "modelavg.pdb", "modelseed.pdb"}));
  EXPECT_EQ(joined_names({"a.pdb", "b.pdb"}), "a.pdb, b.pdb");
  // A folder where the log's name is a folder: nothing is read from it.
  fs::remove(alignment_log);
  fs::create_directory(alignment_log);
  EXPECT_TRUE(moved_models_listed(alignment_log).empty());
}

}  // namespace
}  // namespace pelmo::modelrun
