// Decomposition of an affine matrix into translation, rotation, stretch
// rotation, scale factors and the sign of the determinant: the polar
// decomposition of Shoemake and Duff (a scaled Newton iteration for the
// orthogonal factor, a Jacobi eigen-decomposition of the symmetric stretch
// and a canonical choice of the stretch axes).
//
// The steps of DecomposeAffine are declared here as well, so that each can be
// checked on its own; every one of them works on the upper 3x3 of its Mat4f
// arguments and pads its matrix results with a last row and column of the
// identity.
#pragma once

#include "maths/math_types.h"

// Four floats x, y, z, w.
struct Vec4f {
  float x, y, z, w;
};

// An affine matrix A split so that A = T F R(q) R(u) K R(u)^T, with T the
// translation by t, F = f I, R(.) the rotation matrix of a quaternion
// (QuatToMat4) and K = diag(k.x, k.y, k.z).
struct MatrixParts {
  Vec4f t;  // translation; t.w is 0
  Quatf q;  // rotation
  Quatf u;  // stretch rotation
  Vec4f k;  // scale factors; k.w is 1
  float f;  // sign of the determinant, +1 or -1
};

// Decomposes a. Rows 0 to 2 of a are read, its last row is not. A matrix whose
// 3x3 determinant comes out exactly 0 gives f = +1; a zero 3x3 gives
// q = u = (0, 0, 0, 1) and k = (0, 0, 0).
void DecomposeAffine(const Mat4f& a, MatrixParts& parts);

// The decomposition of the inverse matrix, computed from the parts. A zero
// scale factor stays 0.
void InvertMatrixParts(const MatrixParts& parts, MatrixParts& inverse);

// The longest the polar iteration runs. Every matrix that is not
// pathological converges in far fewer steps; the limit stops one whose
// iterates keep changing at rounding level.
inline constexpr int kMaxPolarIterations = 100;

// m = Q S with Q orthogonal and S symmetric. Returns the determinant of the
// last iterate, which is 0 when m's 3x3 is singular (Q then comes from the
// rank fallback). iterations, when not null, receives the number of passes
// of the iteration.
float PolarDecompose(const Mat4f& m, Mat4f& q, Mat4f& s, int* iterations = nullptr);

// Eigen-decomposition of the symmetric s: s = U diag(k) U^T. Returns k
// (k.w = 1) and writes U.
Vec4f SpectralDecompose(const Mat4f& s, Mat4f& u);

// The quaternion of a rotation matrix q (column vectors, as QuatToMat4).
Quatf QuatFromMatrix(const Mat4f& q);

// The rotation p, among the axis permutations and, for repeated scale
// factors, the turns in the plane of equal factors, for which u p is closest
// to the identity; permutes k.x, k.y, k.z to match u p. Scale factors are
// compared for exact equality.
Quatf CanonicalizeStretch(const Quatf& u, Vec4f& k);
