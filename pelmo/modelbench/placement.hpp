// Placements of the bench's rigid bodies: 4 × 4 single-precision matrices stored column by
// column that act on column vectors (translation in column 4), composed as M := T·M; rotations
// about one axis; Euler angles of the suite's z-y-z convention (the eulrot matrix) to and from
// the rotation block; the relative placement of two bodies; and the two-stage motion of the
// key loop, which composes pending motions and draws the centres' trails, and moves the
// coordinates only when the scene is redrawn.
#pragma once

#include <array>

#include "bench.hpp"

namespace pelmo::modelbench {

// The stop of mrot for an axis other than 1, 2 or 3.
inline constexpr const char* mrot_ill_mode = "MROT: ILL MODE";

// C := A·B (C is neither A nor B).
void mat4mul(Mat4& c, const Mat4& a, const Mat4& b);
void mat4copy(Mat4& destination, const Mat4& source);
void mat4unit(Mat4& m);
// M := the counter-clockwise rotation by θ radians about axis 1 (x), 2 (y) or 3 (z); any other
// axis stops the program with "MROT: ILL MODE".
void mrot(Mat4& m, int axis, float theta);
// Writes the eulrot matrix of (α, β, γ), radians, rounded to single precision, into the
// rotation block of bodymat(iactive); u, v and w are accepted and not used.
void eulertomatrix(Scene& scene, double alpha, double beta, double gamma, double u, double v,
                   double w);
// The Euler angles of the rotation block of bodymat(b) (eulget on the block in double).
void matrixtoeuler(const Scene& scene, double& alpha, double& beta, double& gamma, int b);
// The same for a double-precision 4 × 4 matrix, with the two-body drivers' threshold 0.99995
// and full turn 6.2831853.
void matrixtoeulerd(const Mat4d& m, double& alpha, double& beta, double& gamma);
// The placement of B in the frame of A: R = Aᵀ·B, t = Aᵀ·(t_B − t_A), and the Euler angles of
// R (threshold 0.99999).
void relativetransform(const Mat4d& a, const Mat4d& b, double& alpha, double& beta,
                       double& gamma, std::array<double, 3>& t);

// The image T·p of a point (rows 1 to 3 of T).
Vec3 transform_point(const Mat4& t, const Vec3& p);

// Whether T moves every atom or vertex and the centre of body b (a slot, or the whole scene)
// to finite coordinates.
bool keeps_finite(const Scene& scene, int b, const Mat4& t);
// The largest size of a coordinate of the loaded bodies' atoms and vertices (Å).
float largest_coordinate(const Scene& scene);
// Moves the body iactive (or every body for the whole scene) by T now; a T that would leave a
// coordinate that is not finite moves nothing.
void applybody(Bench& bench, const Mat4& t);
// Moves every body with a pending motion and clears all pending motions.
void applyall(Bench& bench);
// Composes T into the pending motion of every body of the active group and draws the trail of
// each one's centre.
void pendmove(Bench& bench, const Mat4& t);
// pendmove of a shift by (dx, dy, dz) Å.
void shiftgroup(Bench& bench, float dx, float dy, float dz);
// pendmove of a rotation by θ radians about the axis through the active body's centre (the
// origin for the whole scene, or when the active body is not in the group).
void rotategroup(Bench& bench, int axis, float theta);

}  // namespace pelmo::modelbench
