// The multipole amplitude engine of atomic models: in one pass over the typed atoms it sums the
// spherical-harmonics expansion of the atoms in vacuo (A) and of their excluded volume (C),
//   A_lm(s) = sqrt(2/π) i^l Σ_a f_a(s) j_l(s r_a) Y*_lm(ω_a),  C likewise with the volumes,
// builds the angular envelope of the particle on the grid directions and the overall
// parameters of the model. atfalmx reads and types a PDB model and runs the accumulation.
#pragma once

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sasdata/atom_records.hpp"       // for TypedAtom, ResidueCounts
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet
#include "sasdata/pdb_io.hpp"             // for PdbCentre
#include "sasdata/spherical_bessel.hpp"   // for BesselTable
#include "sasdata/xray_form_factors.hpp"  // for TypeFormFactors

namespace pelmo {

// Mass given to a dummy residue (Da).
inline constexpr double dummy_residue_mass = 110.0;
// Solvent electron density (e/Å³, single precision) of the excess-density centre.
inline constexpr double excess_centre_solvent_density = static_cast<double>(0.334f);

// The radius given to the grid directions that no atom reaches.
enum class EmptyDirectionRule {
  by_radiation,  // X-ray 0.1·Rg; neutron the smaller of 0.1·Rg and 0.05·the largest radius
  tenth_of_rg,   // 0.1·Rg for both radiations
};

// What one accumulation needs: orders, s grid, and the per-call tables of the engine.
struct AccumulationSetup {
  Radiation radiation = Radiation::xray;  // neutron: sums weighted by the lengths
  int lmax = 15;
  std::span<const double> s;  // Å⁻¹, n points
  bool envelope_only = false;
  int atom_count = 0;  // the model's atoms, for the progress marks
  // Form factors per type: table 0 for every atom (X-ray), or table `chain` when the
  // neutron reader gives chains (1..k; 0 for an atom of no listed chain).
  std::vector<TypeFormFactors> form_factors;
  std::vector<double> residue_form_factor;  // f_res(s_j) of a dummy residue
  std::vector<double> volume_weight;        // g_t(s_1) per type t = 1..types (index t − 1)
  // g_t(s_j) per type and point, index (t − 1)·n + j − 1; when empty the excluded volume of
  // every point is weighted by g_t(s_1).
  std::vector<double> point_volume_weight;
  BesselTable bessel;         // j_l(x) segments for x up to Rmax·s_n
  bool show_progress = true;  // the ">" marks, the progress header and the empty-direction line
  // The sums in the widest vectors the processor has; false: four values to a vector, as
  // without wider ones (the same sums either way).
  bool widest_vectors = true;
  EmptyDirectionRule empty_directions = EmptyDirectionRule::by_radiation;
};

// The overall parameters of a model.
struct AtomModelSummary {
  int atom_count = 0;
  int unknown_atoms = 0;
  double mass = 0;              // Da
  double displaced_volume = 0;  // Σ V_t, Å³
  double electron_rg = 0;       // about the geometric centre, Å (neutron: the Rg of the
                                // scattering-length distribution about its own centre)
  double rms_radius = 0;        // root-mean-square distance of the atoms from the centre, Å
  double envelope_radius = 0;   // largest envelope radius, Å
  int zero_directions = 0;      // directions no atom reached
  double empty_radius = 0;      // the radius they were given, Å
  ResidueCounts residues;
  std::array<double, 3> excess_centre{};  // centre of the excess electron density, Å
  std::vector<double> envelope;           // moved out by atfalmx and atfalmn
};

// The sums of one pass over the atoms: amplitudes, envelope and the overall parameters.
class AtomAmplitudeAccumulator {
 public:
  // a and c may be null for an envelope-only pass; both hold packed_count(lmax) × n entries.
  AtomAmplitudeAccumulator(const AccumulationSetup& setup, AmplitudeSet* a, AmplitudeSet* c);
  // Adds a block of at most atom_block_size atoms in file order.
  void add_block(std::span<const TypedAtom> atoms);
  // add_block in two steps: take_block takes the atoms (the parameters, the progress marks and
  // what the sums need); sum_taken_block adds the block taken last to the envelope and the
  // amplitudes while the calling thread runs `alongside` (which may take the next block; what
  // it throws is thrown once the sums are done).
  void take_block(std::span<const TypedAtom> atoms);
  void sum_taken_block(const std::function<void()>& alongside = {});
  // Applies the phase factor sqrt(2/π) i^l, smooths the envelope, fills the empty directions
  // with 0.1·electron Rg and returns the parameters (counts from the reader to be added by the
  // caller). The envelope is one radius per grid direction, Å.
  AtomModelSummary finish(std::vector<double>& envelope);

 private:
  void add_atom(const TypedAtom& atom);
  // Keeps the atom's place and the polar band of directions its envelope sphere can reach.
  void keep_for_envelope(const TypedAtom& atom, double r2, double r, double theta);
  // Raises the envelope by the kept atoms of the block, in file order per direction, the
  // directions shared among the threads of the enclosing parallel region (if any).
  void update_envelope();
  // The direction tests of the block's envelope pass.
  double envelope_tests() const;
  // Keeps the atom's position, radius and weights for the block's amplitude sums.
  void keep_for_amplitudes(const TypedAtom& atom, double r, double cos_theta, double phi);
  void keep_centre_atom(const TypedAtom& atom);
  // Adds the kept atoms of the block to A and C, the points shared among the threads; every
  // entry takes its atoms' terms in file order, whatever the number of threads.
  void add_kept_atoms(const std::function<void()>& alongside, std::exception_ptr& thrown);
  // Per thread: the factors j_l(s r)·f and j_l(s r)·g of a slice of atoms at a run of points.
  struct RunFactors;
  // Adds the terms of every kept atom at the runs of points first_run..last_run − 1.
  void add_runs(int first_run, int last_run, RunFactors& factors);
  void fill_run_factors(int k0, std::size_t first, std::size_t last, RunFactors& factors) const;
  void add_run_terms(int k0, std::size_t first, const RunFactors& factors);
  // The harmonics Y*_lm of kept atom i into its place in harmonics_.
  void fill_harmonics(std::size_t i);
  // The form factors (lengths) of the atom's chain; table 0 for X-rays.
  const TypeFormFactors& form_factors_of(const TypedAtom& atom) const {
    return setup_.form_factors[std::min<std::size_t>(atom.chain, setup_.form_factors.size() - 1)];
  }
  // The excluded-volume weight of the type at the first point; the weight of point j is
  // g[g_step_·(j − 1)] (a step of 0 when one weight serves every point).
  const double* volume_weights_of(int type) const {
    return setup_.point_volume_weight.empty()
               ? &setup_.volume_weight[type - 1]
               : &setup_.point_volume_weight[(type - 1) * setup_.s.size()];
  }

  const AccumulationSetup& setup_;
  AmplitudeSet* a_;
  AmplitudeSet* c_;
  int n_ = 0;
  std::size_t g_step_ = 0;
  // An atom of the current block: its harmonics start at harmonics_[index · packed count].
  struct KeptAtom {
    double r = 0, cos_theta = 0, phi = 0;
    const double* form_factor = nullptr;    // f(s_1) of the atom; f(s_j) at j − 1
    const double* volume_weight = nullptr;  // g(s_1); g(s_j) at g_step_·(j − 1); null: no C term
    bool centre = false;                    // at the centre: the l = 0 terms alone
  };
  std::vector<KeptAtom> kept_, incoming_kept_;  // the block summed and the block taken
  // Y*_lm of the kept atoms order by order: the order l of every atom side by side, each
  // atom's (re, im) of m = 0..l padded with zeros to a multiple of the vector's values.
  std::vector<double> harmonics_;
  int lanes_ = 4;                 // values of a vector of the sums (4 or 8)
  std::vector<int> order_start_;  // per order: its offset per kept atom in a row of all orders
  int padded_row_ = 0;            // the values of all orders of one atom
  std::vector<double> norm_;        // sqrt((2l+1)/4π · (l−m)!/(l+m)!) per packed index
  // An atom of the current block for the envelope: its place, r², type radius, number in the
  // model and the band of directions k_lo..k_hi (1-based) it is tested against.
  struct EnvelopeAtom {
    double x = 0, y = 0, z = 0, r2 = 0, radius = 0;
    int number = 0, k_lo = 1, k_hi = 0;
  };
  std::vector<EnvelopeAtom> envelope_atoms_, incoming_envelope_;
  // Envelope and its working values per direction.
  std::vector<double> env_, previous_env_, d2_, previous_d2_;
  std::vector<int> atom_, previous_atom_;
  double mass_ = 0, volume_ = 0, electrons_ = 0, z_r2_ = 0, r2_sum_ = 0, g_sum_ = 0;
  std::array<double, 3> z_moment_{}, g_moment_{};
};

// Builds the tables of a call: form factors of the types (X-ray), the dummy-residue form factor,
// the excluded-volume weights and the Bessel table for arguments up to rmax·s_n (a zero step
// stops with the anglin message).
void prepare_xray_tables(int lmax, std::span<const double> s, double rmax, AccumulationSetup& t);
// Fills the Bessel segment table for orders 0..lmax and the step 5.0005e-4·rmax·s_n.
void fill_bessel_table(int lmax, double rmax, double s_last, BesselTable& table);
// Fills the excluded-volume weights of every point, g_t(s_j) = V_t·exp(−V_t^(2/3)·s_j²/4π), for
// the types 1..types.
void fill_point_volume_weights(int types, std::span<const double> s, AccumulationSetup& t);

// The isotopic composition of a neutron model: per chain (identifiers of column 22, in the order
// of first appearance) the deuteration of the hydrogens bound to carbon, the D2O fraction of
// the solvent (exchangeable hydrogens) and the fraction of peptide NH that does not exchange.
struct NeutronContrast {
  std::string chains;
  std::vector<double> deuteration;  // p_c per chain, 0..1
  double solvent_d2o = 0;           // x, 0..1
  double nonexchanged_nh = 0;       // f, 0..1
};

// Builds the tables of a neutron call: the length table of each chain (table c for chain c,
// table 0 for an atom of no listed chain, undeuterated), the excluded-volume weights and,
// unless envelope only, the Bessel table.
void prepare_neutron_tables(int lmax, std::span<const double> s, double rmax,
                            const NeutronContrast& contrast, bool envelope_only,
                            AccumulationSetup& t);

// The explicit-hydrogen switch of a run: once requested, every later model of the run keeps
// its hydrogen records.
struct HydrogenMode {
  bool explicit_hydrogens = false;
};

// What the caller asks of atfalmx.
struct AtomAmplitudeRequest {
  int lmax = 15;
  std::span<const double> s;  // ascending, Å⁻¹, starting at 0 in both programs
  bool envelope_only = false;
  bool request_explicit_hydrogens = false;  // switches the run's mode on
  // Variants of the reading other programs use (the flags of AtomReadingSetup from
  // all_alternate_locations on; the centring takes every alternate location with the reader).
  // atfalmx and atfalmn set its radiation, hydrogens, nucleic flag, centre, chains and log unit.
  AtomReadingSetup reading;
  bool quiet = false;  // no centring, progress, empty-direction or excess-centre lines
  bool volume_weight_per_point = false;  // the excluded volume weighted by g_t(s_j), not g_t(s_1)
  EmptyDirectionRule empty_directions = EmptyDirectionRule::by_radiation;
};

// Reads the PDB model open on the unit (twice: centring, then the atoms; closed on return),
// and computes A and C (unless envelope only), the envelope on the agrid directions (radius in
// Å) and the model's parameters; progress and reports go to the console and the log unit.
// Bad records stop with the reader's messages; a zero Bessel step with the anglin message.
AtomModelSummary atfalmx(int model_unit, int log_unit, const AtomAmplitudeRequest& request,
                         HydrogenMode& mode, std::vector<double>& envelope, AmplitudeSet& a,
                         AmplitudeSet& c);

// The neutron twin of atfalmx: the atoms weighted by the scattering lengths of their chain
// (10⁻¹² cm), no dummy residues and no B-factor check; electron_rg of the result holds the
// Rg of the scattering-length distribution.
AtomModelSummary atfalmn(int model_unit, int log_unit, const AtomAmplitudeRequest& request,
                         HydrogenMode& mode, const NeutronContrast& contrast,
                         std::vector<double>& envelope, AmplitudeSet& a, AmplitudeSet& c);

namespace detail {
// The centring pass of a request (hydrogens by the run's mode, alternate locations by the
// request's reading, quiet by the request).
PdbCentre centre_of_request(int model_unit, int log_unit, const AtomAmplitudeRequest& request,
                            const HydrogenMode& mode);
// The reading of a request: its variant flags with the radiation, the run's hydrogen mode and
// the values of the centring pass.
AtomReadingSetup reading_of_request(Radiation radiation, const AtomAmplitudeRequest& request,
                                    const HydrogenMode& mode, const PdbCentre& centre,
                                    int log_unit);
// The progress and empty-direction variants of a request.
void apply_request_options(const AtomAmplitudeRequest& request, AccumulationSetup& setup);
// Reads and types the atoms of the open model unit (closed on return) and accumulates them in
// blocks; reports the empty directions.
AtomModelSummary run_atom_pass(int model_unit, int log_unit, const AtomReadingSetup& reading,
                               const AccumulationSetup& setup, AmplitudeSet& a, AmplitudeSet& c);
}  // namespace detail

// The progress header of the atom pass.
inline constexpr const char* atom_progress_header =
    " Percent processed      10  20  30  40  50  60  70  80  90 100";

}  // namespace pelmo
