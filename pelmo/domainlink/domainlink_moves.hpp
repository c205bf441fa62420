// The moves of the linker annealing: a chain end turned about a dummy residue (pivot move) or
// the stretch between two dummy residues turned about the line through them (crankshaft
// move), domains inside the turned segment riding along; the trial model they give, updated
// by differences from the current one, and the Metropolis step.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domainlink_state.hpp"  // for LinkModel
#include "sasdata/geometry.hpp"  // for Matrix3

namespace pelmo::domainlink {

// The Euler angles of the turn by ω about the axis of polar angles (θ, φ).
void axiseul(double theta, double phi, double omega, double& alpha, double& beta,
             double& gamma);

enum class MoveKind { pivot, crankshaft };

struct Move {
  MoveKind kind = MoveKind::pivot;
  int pivot = 0;  // k of a pivot move, lo of a crankshaft move
  int hi = 0;     // the second residue of a crankshaft move
  Run segment;    // the residues turned
  std::array<double, 3> point{};  // on the axis, Å
  double alpha = 0, beta = 0, gamma = 0;
};

// The axis directions of pivot moves (the Fibonacci grid of order 18).
struct AxisGrid {
  int count = 0;
  std::vector<double> theta, phi;
};
AxisGrid pivot_axes();

// Draws a move as the annealing does (ω = ran1·Δω, then residue, kind, segment and axis); the
// kind is a pivot move on odd evaluation counts when the chain ends are not both fixed. After
// max_draws residue draws without a valid move, nullopt.
std::optional<Move> draw_move(const LinkModel& model, const AxisGrid& axes, double step,
                              long evaluations, std::int32_t& seed, long max_draws);
// The draw limit: 1000·N + 1000.
long draw_limit(int n);

// A trial model: the current model with the move applied and what it changed re-evaluated.
struct Trial {
  bool valid = true;  // false when a dummy residue leaves the reach of the Bessel table
  // false with valid when a residue or domain the order of the amplitudes holds would leave
  // the order's reach
  bool beyond_order = false;
  Move move;
  std::vector<double> xyz;  // all positions
  std::vector<int> moved_domains;  // 0-based
  std::vector<DomainPose> poses;
  std::vector<AmplitudeSet> domain_amplitudes;  // per moved domain
  std::vector<double> copies, theta, tau;
  std::array<double, 3> centre{};
  Penalties penalties;
  std::vector<rigidfit::ContactCondition> conditions;
  std::vector<int> changed_curves;
  std::vector<AmplitudeSet> curve_amplitudes;
  std::vector<CurveFit> fits;
  double penalty = 0, target = 0;
};
// Applies the move to a copy of the model's changeable parts and evaluates it by differences.
void make_trial(const LinkModel& model, const Move& move, Trial& trial);
// Makes the trial current.
void accept_trial(LinkModel& model, Trial& trial);

// The Metropolis test: a fall is accepted, a rise with probability exp(−min(ΔF/T, cap)); ΔF = 0
// at T = 0 takes the cap.
bool accept_change(double delta, double temperature, double cap, std::int32_t& seed);

}  // namespace pelmo::domainlink
