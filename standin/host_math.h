// The stand-in host's matrix operations: products, inverses, rotations about
// the axes and the HPB angles of a rotation.
//
// A host matrix maps p to off + p.x v1 + p.y v2 + p.z v3. HX, HY and HZ turn
// by an angle (radians) about X, Y and Z, counter-clockwise when looking
// down the axis towards the origin. The HPB angles (h, p, b) of a rotation R
// satisfy R = HY(h) x HX(p) x HZ(b).
#pragma once

#include "hostsdk/host_types.h"

namespace standin {

inline constexpr Matrix kIdentityMatrix{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// a x b: applies b first.
Matrix Multiply(const Matrix& a, const Matrix& b);
// The inverse; the identity when m is singular (determinant 0 or not finite).
Matrix Invert(const Matrix& m);
Matrix RotationX(double angle);
Matrix RotationY(double angle);
Matrix RotationZ(double angle);
// The HPB angles of m's rotation (its axes normalised first). At p = +-90
// degrees, b is 0.
Vector MatrixToHpb(const Matrix& m);
Matrix HpbToMatrix(const Vector& hpb);

// A local matrix split into position, scale and HPB rotation, and put back
// together as T x R x S. A mirrored frame (negative determinant) gets a
// negative z scale.
struct Placement {
  Vector position, scale, rotation;
};
Placement Decompose(const Matrix& m);
Matrix Compose(const Placement& p);

}  // namespace standin
