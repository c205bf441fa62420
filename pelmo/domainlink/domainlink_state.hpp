// The state a domain-and-linker run evaluates and anneals: the chain with its symmetry copies,
// the domains with their reference and current amplitudes, the curves with their constructs
// and amplitude sets, and the penalties, the mean chi-square and the target F of the current
// model; and the evaluation of all of it from the positions alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sasdata/pdb_io.hpp"         // for AtomList
#include "contact_conditions.hpp"     // for ContactCondition
#include "domainlink_model.hpp"       // for Chain, Construct
#include "domainlink_penalties.hpp"   // for Penalties, PenaltyWeights
#include "domainlink_scattering.hpp"  // for Theory, Curve, CurveFit, DomainPose
#include "expansion_reach.hpp"        // for BodyExtent

namespace pelmo::domainlink {

// A rigid domain: its residues, its amplitudes about the CA centre and at its pose.
struct Domain {
  Run run;
  std::string amplitude_file, pdb_file;
  AtomList atoms;                     // relative to the CA centre, chain letter of the domain
  std::array<double, 3> centre_all{};  // all-atom centre in the PDB frame
  AmplitudeSet reference;
  DomainPose pose;
  AmplitudeSet current;  // reference at the pose, symmetry-selected, times neq
};

// A curve with its construct, its amplitude set and fit.
struct CurveState {
  Curve curve;
  Construct construct;
  AmplitudeSet amplitudes;
  CurveFit fit;
};

struct LinkModel {
  Chain chain;                  // current positions
  std::vector<int> form_type;   // per residue: the form-factor type 1..21
  // Per residue, written back with it: the second code, the neighbour count and digits.
  std::vector<int> code2, neighbour_count;
  std::vector<std::array<int, 5>> neighbours;
  Theory theory;
  int used_points = 0;          // Nth: ns, or half of it in Kratky geometry
  bool kratky_geometry = false;
  double weight_floor = 0;      // w0
  std::vector<Domain> domains;
  std::vector<CurveState> curves;
  // What the expansion must hold (set_reach): the curves' largest s (0 holds everything) and
  // each domain's extent (radius of gyration and outer radius).
  double reach_s = 0;
  std::vector<rigidfit::BodyExtent> domain_radii;
  PenaltyWeights weights;
  bool conditions_on = false;
  std::vector<rigidfit::ContactCondition> conditions;

  // Derived from the positions.
  std::vector<double> copies;   // the chain followed by its neq − 1 symmetry copies
  std::vector<double> theta, tau;  // pseudo-angles and dihedrals per residue (degrees)
  std::array<double, 3> centre{};
  Penalties penalties;
  double penalty = 0;  // P
  double target = 0;   // F
};

// A domain's amplitudes about its CA centre from those of its file, which are about its all-
// atom centre: the file's set shifted by c_all − c_CA.
AmplitudeSet reference_amplitudes(const Theory& theory, const AmplitudeSet& file_amplitudes,
                                  const std::array<double, 3>& centre_all,
                                  const std::array<double, 3>& centre_ca);

// Fills the copies of the chain (capacity 50000 points).
void make_copies(int n, std::span<const double> xyz, const HarmonicSymmetry& symmetry,
                 std::vector<double>& copies);

// Intensity of a construct's amplitudes on the points used (smeared in Kratky geometry).
void used_intensity(const LinkModel& model, const AmplitudeSet& a, std::vector<double>& out);

// The amplitudes of a construct from scratch: its dummy residues and its domains' current sets.
void construct_amplitudes(const LinkModel& model, const Construct& construct, AmplitudeSet& a);

// Recomputes everything derived from the positions and the domain poses: domain amplitudes,
// copies, angles, dihedrals, penalties, every curve and F.
void evaluate_model(LinkModel& model);

// Every curve's amplitudes and fit from the current domain sets and residue positions.
void fit_all_curves(LinkModel& model);
// The amplitudes expanded about `centre` (the expansion centre moved there, the domains placed
// anew) and every curve fitted again; the penalties and F are not looked at.
void fit_curves_about(LinkModel& model, const std::array<double, 3>& centre);

// The curves' largest s and the domains' extents, which the order must hold.
void set_reach(LinkModel& model);
// Whether the expansion about its centre holds a dummy residue (no extent) or a domain at
// `point` up to the curves' largest s.
bool within_reach(const LinkModel& model, const double* point,
                  const rigidfit::BodyExtent& extent = {});
// The warning lines of the dummy residues and domains (their centres, with the domains'
// extents) that the order of the amplitudes does not hold up to the curves' largest s
// about the expansion centre.
std::vector<std::string> reach_warnings(const LinkModel& model);

// Mean chi-square of the curves.
double mean_chi2(const LinkModel& model);

}  // namespace pelmo::domainlink
