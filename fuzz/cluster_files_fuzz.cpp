// The model bench's readers of clusterfit's status and model files on arbitrary bytes (the
// first byte gives the body count, from −1 to 20, so counts past the table are tried too): a
// normal status holds one entry per body and only finite numbers, a tool error a message, and
// a model file read whole at most as many subunits as the bench has bodies.
#include <cmath>
#include <string>

#include "cluster_fit.hpp"
#include "fuzz_support.hpp"

using namespace pelmo::modelbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int bodies = static_cast<int>(data[0] % 22) - 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const ClusterStatus status = parse_cluster_status(text, bodies);
  if (status.outcome == ClusterOutcome::normal)
    PELMO_FUZZ_CHECK(static_cast<int>(status.placements.size()) == bodies);
  for (const auto& placement : status.placements) {
    if (!placement) continue;
    for (std::size_t k = 0; k < 3; ++k)
      PELMO_FUZZ_CHECK(std::isfinite(placement->angles[k]) && std::isfinite(placement->centre[k]));
  }
  std::string message;
  const auto model = parse_cluster_model(text, message);
  if (model)
    PELMO_FUZZ_CHECK(!model->empty() && model->size() <= static_cast<std::size_t>(most_bodies));
  else
    PELMO_FUZZ_CHECK(!message.empty());
  return 0;
}
