// The output stem of a restored neutron model, from the PDB file name its save file keeps.
#include <gtest/gtest.h>

#include <string>

#include "neutscat.hpp"

namespace pelmo::neutscat {
namespace {

TEST(RestoredStem, FromTheStoredPdbName) {
  struct Case {
    std::string stored, stem;
  };
  for (const Case& c : {Case{"lysozyme.pdb", "lysozyme"}, Case{"models/pdb1abc.ent", "pdb1abc"},
                        Case{"my model.pdb", "my model"}, Case{"x.y.pdb", "x"},
                        Case{"dir/PDBab.c.pdb", "ab"}, Case{"pdbm.n.ent", "m"},
                        Case{"noext", "noext"}}) {
    EXPECT_EQ(restored_stem(c.stored), c.stem) << c.stored;
  }
}

}  // namespace
}  // namespace pelmo::neutscat
