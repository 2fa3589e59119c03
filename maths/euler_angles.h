// Three rotation angles and the matrices and quaternions they stand for, in
// any of the 24 Euler conventions, each named by an order code 0 to 23.
//
// An order code packs: bit 0 the frame (0 static axes, 1 rotating axes),
// bit 1 the repetition (1 when the third axis is the first again), bit 2 the
// parity (1 odd) and bits 3 and 4 the initial axis (X, Y, Z). With (a, b, c)
// the three angles, axes i, j, h taken from the code and Rx, Ry, Rz the
// single-axis rotations for column vectors: static frame M = Rh(c) Rj(b) Ri(a),
// rotating frame M = Rh(a) Rj(b) Ri(c). Angles are radians.
//
// Trigonometric functions and square roots are taken in double precision on
// float values; results are stored as floats.
#pragma once

#include "maths/math_types.h"

// The order codes this module names. Static X, Y, Z: M = Rz(c) Ry(b) Rx(a).
inline constexpr int kEulerStaticXYZ = 0;
// Static Z, X, Y: M = Ry(c) Rx(b) Rz(a).
inline constexpr int kEulerStaticZXY = 16;
// Static Z, Y, X: M = Rx(c) Ry(b) Rz(a).
inline constexpr int kEulerStaticZYX = 20;
// Rotating Y, X, Z: M = Ry(a) Rx(b) Rz(c).
inline constexpr int kEulerRotatingYXZ = 17;
// Rotating X, Y, Z: M = Rx(a) Ry(b) Rz(c).
inline constexpr int kEulerRotatingXYZ = 21;

// Angles x, y, z (a, b, c above) and the order code w, stored as a float.
struct EulerAngles {
  float x, y, z, w;
};

// The angles of the rotation in m's upper 3x3 in the convention of order.
// Returns 1.
int MatrixToEuler(const Mat4f& m, Vec3f& out, int order);
int MatrixToEulerXYZ(const Mat4f& m, Vec3f& out);
int MatrixToEulerZXY(const Mat4f& m, Vec3f& out);
int MatrixToEulerZYX(const Mat4f& m, Vec3f& out);

// Angles x, y, z with the order code stored in w.
EulerAngles MakeEulerAngles(float x, float y, float z, int order);

// The rotation matrix of the angles; row 3 and column 3 are those of the
// identity. The code in angles.w is read by truncation; a w that is NaN or
// outside the int range counts as code 0.
void EulerToMatrix(const EulerAngles& angles, Mat4f& out);

// The rotation quaternion of the angles (same reading of angles.w).
void EulerToQuat(const EulerAngles& angles, Quatf& out);

// As MatrixToEuler, with the code also stored in out.w.
void MatrixToEulerWithOrder(const Mat4f& m, int order, EulerAngles& out);

// The angles of the rotation q stands for; a quaternion of any non-zero
// length gives the angles of its direction, the zero quaternion those of the
// identity.
void QuatToEuler(const Quatf& q, int order, EulerAngles& out);

// Conversions of the host's rotation vectors (three doubles, angles x, y, z).
// HostRotationYXZToQuat: the quaternion of v (rounded to floats) read as
// rotating Y, X, Z angles.
void HostRotationYXZToQuat(const double v[3], Quatf& out);
// Rotating Y, X, Z angles to static X, Y, Z angles of the same rotation.
void HostRotationYXZToStaticXYZ(const double v[3], double out[3]);
// Rotating X, Y, Z angles to rotating Y, X, Z angles of the same rotation.
void HostRotationXYZToYXZ(const double v[3], double out[3]);
