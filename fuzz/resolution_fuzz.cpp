// resol on an arbitrary resolution file: the first byte chooses the data set. Whatever the
// file holds, the nodes and weights are finite numbers (point collimation when the file does
// not describe a camera), or a set number above five stops the program.
#include <cmath>
#include <vector>

#include "fuzz_support.hpp"
#include "sasdata/resolution.hpp"
#include "sys/failure.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmo;
  using namespace pelmo::fuzz;
  if (size == 0) return 0;
  QuietConsole console;
  const int set = data[0] % 7;
  const std::string path = write_scratch("camera.res", as_text(data + 1, size - 1));
  const std::vector<double> s = {0.0, 0.001, 0.02, 0.1, 0.5};
  constexpr int nfold = 6;
  std::vector<double> nodes(s.size() * nfold, -1.0), weights(s.size() * nfold, -1.0);
  int fold = nfold;
  try {
    resol(36, s, static_cast<int>(s.size()), path, set, fold, 0, nfold, nodes, weights);
  } catch (const Failure&) {
    PELMO_FUZZ_CHECK(set > resolution_max_sets);
    return 0;
  }
  PELMO_FUZZ_CHECK(fold == nfold || fold == 1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    for (int j = 0; j < fold; ++j) {
      PELMO_FUZZ_CHECK(std::isfinite(nodes[i * nfold + j]));
      PELMO_FUZZ_CHECK(std::isfinite(weights[i * nfold + j]) && weights[i * nfold + j] >= 0);
    }
  }
  return 0;
}
