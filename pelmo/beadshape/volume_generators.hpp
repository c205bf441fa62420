// The search-volume generators of beadshape besides the library's sphere and ellipsoid: the
// cylinder and the parallelepiped on the square-layer lattice, the ring generators for a main
// axis of order 5 or more, and the nested icosahedral shells. Each writes its points to xyz
// (3 per atom), sets n and returns 0, or 1 after its message (r ≤ 0, more than capacity).
#pragma once

#include <string>
#include <vector>

namespace pelmo::beadshape {

// Cylinder of outer radius ro, inner radius ri and height h along z, main-axis order 1 to 4.
int damcyl(double r, int& n, int capacity, std::vector<double>& xyz, double ro, double ri,
           double h, std::string& symbol);
// Parallelepiped a × b × c along x, y, z; P3 and P32, or P4 and P42 with a ≠ b, become P1.
int damprl(double r, int& n, int capacity, std::vector<double>& xyz, double a, double b, double c,
           std::string& symbol);
// Sphere of radius big_r on rings about z invariant under turns by 2π/order.
int damspz(double big_r, double r, int order, int& n, int capacity, std::vector<double>& xyz);
// Ellipsoid of semi-axes a (x and y) and c (z) on rings about z.
int damelz(double r, int& n, int capacity, std::vector<double>& xyz, double a, double c,
           int order);
// Cylinder on rings about z.
int damcyz(double r, int& n, int capacity, std::vector<double>& xyz, double ro, double ri,
           double h, int order);
// Nested icosahedral shells between the distances r_in and r_out from the origin.
int damicos(double r_out, double r_in, double r, int& n, int capacity, std::vector<double>& xyz);

// Points of damicos before the duplicates are removed, at most.
inline constexpr int icosahedral_store = 50000;

}  // namespace pelmo::beadshape
