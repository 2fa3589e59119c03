// Single-precision vector, quaternion and 4x4 matrix operations.
//
// Every operation computes in single precision. Square roots and the
// trigonometric functions are taken in double precision on the widened float
// argument and rounded back, except where a comment says "single-precision".
// A length is the square root of the sum of the squared components; the root
// is skipped when that sum is exactly 0.
//
// The model's tolerance is kModelTolerance; a tolerance test widens the float
// difference to double and compares it strictly.
//
// Results go through an output argument. Every operation reads all of its
// inputs before it writes its output, so the output may be one of the inputs.
#pragma once

#include "maths/math_types.h"

// The model's tolerance, 1e-4 as a float (9.999999747378752e-05).
inline constexpr float kModelTolerance = 1e-4f;

// A pair of floats, used by the two-dimensional operations only.
struct Vec2f {
  float x, y;
};

// ---------------------------------------------------------------------------
// Vectors

// out = v times 1/length (the reciprocal taken once) when the length is
// strictly above the tolerance, else (0, 0, 0).
void Vec3Normalize(const Vec3f& v, Vec3f& out);

// True when |a.x - b.x|, |a.y - b.y| and |a.z - b.z| are each strictly below
// the tolerance.
bool Vec3NearlyEqual(const Vec3f& a, const Vec3f& b);

// Square root of the sum of the squared component differences.
float Vec3Distance(const Vec3f& a, const Vec3f& b);

// out = (b - a) t + a per component; t is not clamped. Returns out.
Vec3f& Vec3Lerp(Vec3f& out, const Vec3f& a, const Vec3f& b, float t);

// out = rows 0 to 2 of m applied to (p, 1); no division by a fourth
// coordinate.
void TransformPoint(Vec3f& out, const Vec3f& p, const Mat4f& m);

// out = transposed upper 3x3 of m times (p - translation of m): the exact
// inverse of TransformPoint only when the 3x3 part is orthonormal.
void InverseTransformPoint(Vec3f& out, const Vec3f& p, const Mat4f& m);

// Tolerance tests on floats. FloatNearlyLess: |a - b| is not below the
// tolerance and a < b; FloatNearlyGreater likewise with a > b.
bool FloatNearlyLess(float a, float b);
bool FloatNearlyGreater(float a, float b);
bool FloatNearlyEqual(float a, float b);
bool FloatNearlyZero(float a);

// Every component's absolute value is below the tolerance.
bool Vec3NearlyZero(const Vec3f& v);

float Vec3Dot(const Vec3f& a, const Vec3f& b);
// out = a x b.
void Vec3Cross(Vec3f& out, const Vec3f& a, const Vec3f& b);
float Vec3Length(const Vec3f& v);
float Vec3LengthSquared(const Vec3f& v);

// acos(a.b / (|a| |b|)) when |a| |b| is above the tolerance, else 0. The
// cosine is not clamped, so rounding past +-1 gives NaN.
float Vec3Angle(const Vec3f& a, const Vec3f& b);

float Vec2Length(const Vec2f& v);
float Vec2LengthSquared(const Vec2f& v);
float Vec2Distance(const Vec2f& a, const Vec2f& b);

// The largest of |a.x - b.x|, |a.y - b.y|, |a.z - b.z|.
float Vec3MaxAbsDifference(const Vec3f& a, const Vec3f& b);

// ---------------------------------------------------------------------------
// Quaternions

// a.x b.x + a.y b.y + a.z b.z + a.w b.w.
float QuatDot(const Quatf& a, const Quatf& b);

// Spherical interpolation from a (t = 0) to b (t = 1), taking b or -b,
// whichever lies nearer to a. The result is not normalised.
void QuatSlerp(const Quatf& a, const Quatf& b, Quatf& out, float t);

// out = a b (Hamilton product): the rotation of b followed by that of a.
void QuatMultiply(const Quatf& a, const Quatf& b, Quatf& out);

// The conjugate divided by the length (not its square), so the inverse
// rotation as a unit quaternion; the identity for a zero quaternion.
void QuatInverse(const Quatf& q, Quatf& out);

float QuatLength(const Quatf& q);
float QuatLengthSquared(const Quatf& q);
// q times the reciprocal of its length; all four components zero when the
// length is not above the tolerance.
void QuatNormalize(const Quatf& q, Quatf& out);

// The rotation matrix of q, which is not normalised first.
void QuatToMat4(const Quatf& q, Mat4f& out);

// The quaternion of the transposed rotation part of m: of QuatToMat4(q) it
// gives the conjugate of q, of its transpose q (both up to sign).
// Single-precision square roots.
void Mat4ToQuat(const Mat4f& m, Quatf& out);

// Angles (x, y, z) with QuatToMat4(q) = Rz(z) Ry(y) Rx(x). Returns 1.
int QuatToEulerXYZ(const Quatf& q, Vec3f& out);

// The quaternion of Rz(z) Ry(y) Rx(x) for angles (x, y, z); the inverse of
// QuatToEulerXYZ.
void EulerXYZToQuat(const Vec3f& angles, Quatf& out);

// Three angles of q read straight from its components, without a matrix
// (single-precision arc functions). A first angle below zero is mapped to
// -(2 a0 + 3.14).
void QuatToAnglesDirect(const Quatf& q, Vec3f& out);

// ---------------------------------------------------------------------------
// Matrices

// out = a b for affine a and b: rows 0 to 2 of the product with both last
// rows taken as 0, 0, 0, 1 (elements 12 to 15 are not read); out's last row
// becomes 0, 0, 0, 1.
void Mat4MultiplyAffine(Mat4f& out, const Mat4f& a, const Mat4f& b);

// out = a b over all sixteen elements.
void Mat4Multiply(Mat4f& out, const Mat4f& a, const Mat4f& b);

// General inverse of all sixteen elements (adjugate times the reciprocal of
// the determinant); the identity when the determinant is exactly 0.
void Mat4Inverse(const Mat4f& m, Mat4f& out);

// dst = transpose of src. Returns dst.
Mat4f& Mat4Transpose(Mat4f& dst, const Mat4f& src);
// out = transpose of m.
void Mat4Transposed(const Mat4f& m, Mat4f& out);

// Rebuilds columns 0 and 1 of m perpendicular to column 2 and normalises
// them; column 2, column 3 and the last row are copied. Returns out.
Mat4f& Mat4BasisFromAxis(Mat4f& out, const Mat4f& m);

// Column 0 = normalised (column 1 x column 2), column 1 = normalised
// (column 2 x new column 0), column 2 normalised; translation and last row
// kept.
void Mat4OrthonormalizeKeepZ(Mat4f& out, const Mat4f& m);

// Columns 0, 1, 2 = side, up and forward of a viewer at eye looking at
// target; translation 0.
void Mat4LookAt(Mat4f& out, const Vec3f& eye, const Vec3f& target, const Vec3f& up);

// Rotations about one axis for column vectors (single-precision sine and
// cosine), and their transposes.
void Mat4RotationX(Mat4f& out, float angle);
void Mat4RotationY(Mat4f& out, float angle);
void Mat4RotationZ(Mat4f& out, float angle);
void Mat4RotationXTransposed(Mat4f& out, float angle);
void Mat4RotationYTransposed(Mat4f& out, float angle);
void Mat4RotationZTransposed(Mat4f& out, float angle);

// Rz(az) Ry(ay) Rx(ax) and Rx(ax) Ry(ay) Rz(az), built as the identity times
// the three factors; the Transposed forms are the transposes of these.
void Mat4EulerXYZ(Mat4f& out, float ax, float ay, float az);
void Mat4EulerZYX(Mat4f& out, float ax, float ay, float az);
void Mat4EulerXYZTransposed(Mat4f& out, float ax, float ay, float az);
void Mat4EulerZYXTransposed(Mat4f& out, float ax, float ay, float az);

// The transpose of the rotation by angle about axis (not normalised first);
// translation 0.
void Mat4AxisAngleTransposed(Mat4f& out, const Vec3f& axis, float angle);

// out = (p, 1) times m, for matrices that hold their translation in the last
// row.
void TransformPointRowVector(Vec3f& out, const Vec3f& p, const Mat4f& m);

// Inverse of an affine matrix whose translation lies in the last row; the
// identity when the 3x3 determinant is exactly 0.
void Mat4InverseAffineRowVector(const Mat4f& m, Mat4f& out);
