// The theoretical solution curve of one model file in one call, with the fixed parameters of
// the atomic-model programs (grid order 17, solvent 0.334 e/Å³, shell contrast 0.03 e/Å³ and
// width 3 Å, implicit hydrogens): modelscat of the form-factor generator and of the chain-pool
// generator. Nothing is asked and no file is written.
#pragma once

#include <string>
#include <vector>

namespace pelmo {

// The two callers: the form-factor generator (L ≤ 50, 256 points, the engine as atomscat runs
// it, with its console lines) and the chain-pool generator (L ≤ 20, 101 points, silent, its
// own centring over every alternate location, Dmax from the outer directions only).
enum class ModelScatteringForm { form_factors, chain_pool };

// Computes the curve of the PDB model file (name used whole) on n points from 0 to s_max
// (1/Å): s and the intensity, Rg from the slope of the first two points, and the diameter of
// the envelope. n and lmax are capped (and raised to 2 and 0) in place. A missing file stops
// with " Error -- File does not exist ", a negative s_max with " Wrong Smax ", an unopenable
// file with "Error reading pdb file". The caller's system block is left as it is.
void modelscat(const std::string& model_file, double s_max, double& rg, double& diameter,
               std::vector<double>& s, std::vector<double>& intensity, int& n, int& lmax,
               ModelScatteringForm form = ModelScatteringForm::form_factors);

}  // namespace pelmo
