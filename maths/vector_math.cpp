// Single-precision vector, quaternion and matrix operations. Evaluation order
// follows the written formulas term by term (left to right), and the build
// keeps multiplies and adds unfused, so every result is reproducible to the
// bit on every target.
#include "maths/vector_math.h"

#include <cmath>

#include "maths/euler_angles.h"

namespace {

// Starting value of the products built below, and the result that Mat4Inverse and
// Mat4InverseAffineRowVector give when the determinant is exactly 0.
constexpr Mat4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Square root taken in double precision and rounded back.
float RootOf(float x) { return float(std::sqrt(double(x))); }

// A length from its sum of squares; the root is skipped for an exact 0.
float LengthFromSquares(float sum) { return sum == 0.0f ? 0.0f : RootOf(sum); }

// |difference| < tolerance, compared in double.
bool WithinTolerance(float difference) { return std::fabs(double(difference)) < double(kModelTolerance); }

// length > tolerance, compared in double.
bool AboveTolerance(float length) { return double(length) > double(kModelTolerance); }

// Sine and cosine are taken in double precision and rounded to float. AxisRotation uses the float
// overloads instead, so the two can differ in the last bit for the same angle.
float SinD(float x) { return float(std::sin(double(x))); }
float CosD(float x) { return float(std::cos(double(x))); }

// Column c of the upper 3x3 is m[c], m[4 + c], m[8 + c]; row 3 is not read. For a transform,
// column 2 is its Z axis.
Vec3f Column(const Mat4f& m, int c) { return {m.m[c], m.m[4 + c], m.m[8 + c]}; }

// Writes rows 0 to 2 only, so m[12 + c] keeps its value.
void SetColumn(Mat4f& m, int c, const Vec3f& v) {
  m.m[c] = v.x;
  m.m[4 + c] = v.y;
  m.m[8 + c] = v.z;
}

Vec3f Subtract(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Right-handed, so X x Y = Z: (1, 0, 0) x (0, 1, 0) = (0 - 0, 0 - 0, 1 - 0) = (0, 0, 1).
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector whose length is at most kModelTolerance comes back as (0, 0, 0), so the basis builders
// below yield zero columns for degenerate input.
Vec3f Normalized(const Vec3f& v) {
  Vec3f out;
  Vec3Normalize(v, out);
  return out;
}

// Sum of the squared components of a four-component value.
float SquaredSum4(float x, float y, float z, float w) { return x * x + y * y + z * z + w * w; }

// Single-axis rotations for column vectors; sign is +1 for the rotation and
// -1 for its transpose. Single-precision sine and cosine.
Mat4f AxisRotation(int axis, float angle, float sign) {
  // c and s go on the rows and columns a and b, and a sign of -1 flips s, which transposes the
  // block. For example, axis 2, angle pi/2 and sign +1 give a = 0, b = 1, m[1] = -1 and m[4] = 1,
  // so X is taken to Y.
  const float c = std::cos(angle);
  const float s = sign * std::sin(angle);
  Mat4f r = kIdentity;
  // (a, b): the two axes that the rotation turns into each other.
  const int a = axis == 0 ? 1 : (axis == 1 ? 2 : 0);
  // b follows a cyclically (Y then Z, Z then X, X then Y), which gives each rotation the same
  // right-handed sense as Cross.
  const int b = axis == 0 ? 2 : (axis == 1 ? 0 : 1);
  r.m[4 * a + a] = c;
  r.m[4 * a + b] = -s;
  r.m[4 * b + a] = s;
  r.m[4 * b + b] = c;
  return r;
}

// The identity times three factors, left to right.
void ProductOfThree(Mat4f& out, const Mat4f& f0, const Mat4f& f1, const Mat4f& f2) {
  Mat4f r = kIdentity;
  // Passing r as both out and the left factor works because Mat4Multiply builds its result in a
  // local before copying. The product is f0 f1 f2, so with column vectors f2 acts first.
  Mat4Multiply(r, r, f0);
  Mat4Multiply(r, r, f1);
  Mat4Multiply(r, r, f2);
  out = r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Vectors

void Vec3Normalize(const Vec3f& v, Vec3f& out) {
  const float length = Vec3Length(v);
  // A NaN length also fails this test, so it too gives the zero vector.
  if (!AboveTolerance(length)) {
    out = {0.0f, 0.0f, 0.0f};
    return;
  }
  const float inverse = 1.0f / length;
  out = {v.x * inverse, v.y * inverse, v.z * inverse};
}

// Components are compared strictly, so a difference exactly equal to kModelTolerance counts as
// unequal.
bool Vec3NearlyEqual(const Vec3f& a, const Vec3f& b) {
  return WithinTolerance(a.x - b.x) && WithinTolerance(a.y - b.y) && WithinTolerance(a.z - b.z);
}

float Vec3Distance(const Vec3f& a, const Vec3f& b) { return Vec3Length(Subtract(a, b)); }

Vec3f& Vec3Lerp(Vec3f& out, const Vec3f& a, const Vec3f& b, float t) {
  out = {(b.x - a.x) * t + a.x, (b.y - a.y) * t + a.y, (b.z - a.z) * t + a.z};
  return out;
}

// Computes out = M p with p's w taken as 1. Row 3 of m is not read, so there is no projective
// divide. All inputs are read before out is assigned, so out may be p.
void TransformPoint(Vec3f& out, const Vec3f& p, const Mat4f& m) {
  const float* e = m.m;
  out = {e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
         e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]};
}

// Subtracts the translation, then multiplies by the transpose of the upper 3x3. This undoes
// TransformPoint when that 3x3 is orthonormal.
void InverseTransformPoint(Vec3f& out, const Vec3f& p, const Mat4f& m) {
  const float* e = m.m;
  const Vec3f d = {p.x - e[3], p.y - e[7], p.z - e[11]};
  out = {e[0] * d.x + e[4] * d.y + e[8] * d.z, e[1] * d.x + e[5] * d.y + e[9] * d.z,
         e[2] * d.x + e[6] * d.y + e[10] * d.z};
}

// Less holds only when a is below b by more than the tolerance. When a - b is within tolerance,
// Less and Greater are both false and Equal is true.
bool FloatNearlyLess(float a, float b) { return !WithinTolerance(a - b) && a < b; }
bool FloatNearlyGreater(float a, float b) { return !WithinTolerance(a - b) && a > b; }
bool FloatNearlyEqual(float a, float b) { return WithinTolerance(a - b); }
bool FloatNearlyZero(float a) { return WithinTolerance(a); }

bool Vec3NearlyZero(const Vec3f& v) { return WithinTolerance(v.x) && WithinTolerance(v.y) && WithinTolerance(v.z); }

float Vec3Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void Vec3Cross(Vec3f& out, const Vec3f& a, const Vec3f& b) { out = Cross(a, b); }

float Vec3LengthSquared(const Vec3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Vec3Length(const Vec3f& v) { return LengthFromSquares(Vec3LengthSquared(v)); }

// The angle in radians, in [0, pi], comes from the cosine dot / (|a| |b|). It is 0 when the
// product of the lengths is at most kModelTolerance.
float Vec3Angle(const Vec3f& a, const Vec3f& b) {
  const float lengths = Vec3Length(a) * Vec3Length(b);
  if (!AboveTolerance(lengths)) return 0.0f;
  return float(std::acos(double(Vec3Dot(a, b) / lengths)));
}

float Vec2LengthSquared(const Vec2f& v) { return v.x * v.x + v.y * v.y; }
float Vec2Length(const Vec2f& v) { return LengthFromSquares(Vec2LengthSquared(v)); }
float Vec2Distance(const Vec2f& a, const Vec2f& b) { return Vec2Length({a.x - b.x, a.y - b.y}); }

// The largest per-component absolute difference: a = (1, 5, 2) and b = (0, 2, 4) give max(1, 3, 2)
// = 3.
float Vec3MaxAbsDifference(const Vec3f& a, const Vec3f& b) {
  float largest = std::fabs(a.x - b.x);
  const float dy = std::fabs(a.y - b.y);
  const float dz = std::fabs(a.z - b.z);
  if (dy > largest) largest = dy;
  if (dz > largest) largest = dz;
  return largest;
}

// ---------------------------------------------------------------------------
// Quaternions

float QuatDot(const Quatf& a, const Quatf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

void QuatSlerp(const Quatf& a, const Quatf& bIn, Quatf& out, float t) {
  constexpr double kNearlyOne = 1e-8;
  constexpr float kPi = 3.1415927f;
  Quatf b = bIn;
  // apart > together exactly when a.b is negative, since |a - b|^2 - |a + b|^2 = -4 a.b. b is then
  // replaced by -b, the same rotation, so the path takes the shorter arc.
  const float apart = SquaredSum4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
  const float together = SquaredSum4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
  if (apart > together) b = {-b.x, -b.y, -b.z, -b.w};
  const float c = QuatDot(a, b);
  float k0;
  float k1;
  if (!(double(1.0f + c) > kNearlyOne)) {
    // Opposite rotations: turn a towards a quaternion perpendicular to it.
    k0 = SinD((1.0f - t) * 0.5f * kPi);
    k1 = SinD(t * 0.5f * kPi);
    const Quatf p = {-a.y, a.x, -a.w, a.z};
    out = {k0 * a.x + k1 * p.x, k0 * a.y + k1 * p.y, k0 * a.z + k1 * p.z, k0 * a.w + k1 * p.w};
    return;
  }
  // These are the usual slerp weights: t = 0.5 and c = 0 (theta = pi/2) give k0 = k1 = sin(pi/4),
  // about 0.7071. When c is within 1e-8 of 1, the weights fall back to 1 - t and t, which avoids
  // dividing by sin(theta) near 0; that result is not renormalised.
  if (double(1.0f - c) > kNearlyOne) {
    const float theta = float(std::acos(double(c)));
    const float sinTheta = SinD(theta);
    k0 = SinD((1.0f - t) * theta) / sinTheta;
    k1 = SinD(t * theta) / sinTheta;
  } else {
    k0 = 1.0f - t;
    k1 = t;
  }
  out = {k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w};
}

// Hamilton product a b: (1, 0, 0, 0) (0, 1, 0, 0) = (0, 0, 1, 0), that is i j = k. The result goes
// to a local first, so out may alias a or b.
void QuatMultiply(const Quatf& a, const Quatf& b, Quatf& out) {
  const Quatf r = {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
                   a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  out = r;
}

// Divides the conjugate by the length, not its square. The result has unit length and undoes the
// rotation q stands for: (0, 0, 0, 2) gives (0, 0, 0, 1). A zero q gives the identity.
void QuatInverse(const Quatf& q, Quatf& out) {
  const float length = QuatLength(q);
  if (length > 0.0f) {
    out = {-q.x / length, -q.y / length, -q.z / length, q.w / length};
  } else {
    out = {0.0f, 0.0f, 0.0f, 1.0f};
  }
}

float QuatLengthSquared(const Quatf& q) { return SquaredSum4(q.x, q.y, q.z, q.w); }
float QuatLength(const Quatf& q) { return LengthFromSquares(QuatLengthSquared(q)); }

// Unlike QuatInverse, a length at most kModelTolerance gives the zero quaternion, not the
// identity.
void QuatNormalize(const Quatf& q, Quatf& out) {
  const float length = QuatLength(q);
  if (!AboveTolerance(length)) {
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  const float inverse = 1.0f / length;
  out = {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// The rotation matrix for column vectors; it is a rotation for unit q. For 90 degrees about Z, z =
// w = 0.7071 give m[0] = 0, m[1] = -1 and m[4] = 1, so X maps to Y, as with Mat4RotationZ.
void QuatToMat4(const Quatf& q, Mat4f& out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  out = {{1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y - 2.0f * w * z, 2.0f * x * z + 2.0f * w * y, 0.0f,
          2.0f * x * y + 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z - 2.0f * w * x, 0.0f,
          2.0f * x * z - 2.0f * w * y, 2.0f * y * z + 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f, 0.0f,
          0.0f, 0.0f, 1.0f}};
}

// Reads the off-diagonal differences the other way round from QuatToMat4, so for a matrix built
// there from unit q it returns the inverse rotation. Here e[6] - e[9] = -4wx gives an x component
// of -x: the conjugate of q, or its negative in the second branch.
void Mat4ToQuat(const Mat4f& m, Quatf& out) {
  const float* e = m.m;
  const float trace = e[0] + e[5] + e[10];
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    const float w = s / 2.0f;
    s = 0.5f / s;
    out = {(e[6] - e[9]) * s, (e[8] - e[2]) * s, (e[1] - e[4]) * s, w};
    return;
  }
  // Largest diagonal element i, then j and k in cyclic order.
  constexpr int kNext[3] = {1, 2, 0};
  // Starting from the largest diagonal element keeps the argument of the root as large as
  // possible.
  int i = 0;
  if (e[5] > e[0]) i = 1;
  if (e[10] > e[5 * i]) i = 2;
  const int j = kNext[i];
  const int k = kNext[j];
  float s = std::sqrt(e[5 * i] - (e[5 * j] + e[5 * k]) + 1.0f);
  float xyz[3];
  xyz[i] = s / 2.0f;
  // When the root is exactly 0, s stays 0 and the other three components come out 0 instead of
  // dividing by zero.
  if (s != 0.0f) s = 0.5f / s;
  xyz[j] = (e[4 * i + j] + e[4 * j + i]) * s;
  xyz[k] = (e[4 * i + k] + e[4 * k + i]) * s;
  const float w = (e[4 * j + k] - e[4 * k + j]) * s;
  out = {xyz[0], xyz[1], xyz[2], w};
}

// Goes through the column-vector matrix and returns MatrixToEulerXYZ's result.
int QuatToEulerXYZ(const Quatf& q, Vec3f& out) {
  Mat4f m;
  QuatToMat4(q, m);
  return MatrixToEulerXYZ(m, out);
}

// Computes q = qz qy qx with half-angle quaternions such as qx = (sin hx, 0, 0, cos hx). Expanding
// both Hamilton products gives these terms: the quaternion of Rz Ry Rx, the static X, Y, Z order.
void EulerXYZToQuat(const Vec3f& angles, Quatf& out) {
  const float hx = angles.x * 0.5f, hy = angles.y * 0.5f, hz = angles.z * 0.5f;
  const float sx = SinD(hx), cx = CosD(hx);
  const float sy = SinD(hy), cy = CosD(hy);
  const float sz = SinD(hz), cz = CosD(hz);
  out = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
         cx * cy * cz + sx * sy * sz};
}

void QuatToAnglesDirect(const Quatf& q, Vec3f& out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // s is the sine of the middle (Y) angle of the static X, Y, Z reading. At |s| >= 1 the Y angle
  // becomes plus or minus pi/2, the Z angle 0, and the combined X and Z turn goes into the X
  // angle. These are the float atan2 and asin, not the double versions.
  const float s = 2.0f * (w * y - z * x);
  float a0;
  float a1;
  float a2;
  if (s >= 1.0f || s <= -1.0f) {
    const float sign = s >= 1.0f ? 1.0f : -1.0f;
    a0 = sign * std::atan2(2.0f * (x * y - w * z), 1.0f - 2.0f * (z * z + x * x));
    a1 = sign * 1.5707964f;
    a2 = 0.0f;
  } else {
    a0 = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
    a1 = std::asin(s);
    a2 = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
  }
  if (a0 < 0.0f) a0 = -(2.0f * a0 + 3.14f);
  out = {a0, a1, a2};
}

// ---------------------------------------------------------------------------
// Matrices

void Mat4MultiplyAffine(Mat4f& out, const Mat4f& a, const Mat4f& b) {
  const float* x = a.m;
  const float* y = b.m;
  // r starts as the identity and the last rows of a and b are never read, so both are treated as
  // affine and the result's last row is 0, 0, 0, 1. The translation is a's 3x3 times b's
  // translation plus a's own: a moving by (1, 2, 3) without rotation and b by (4, 0, 0) give (5,
  // 2, 3).
  Mat4f r = kIdentity;
  for (int row = 0; row < 3; ++row) {
    const float* ar = x + 4 * row;
    for (int c = 0; c < 3; ++c) r.m[4 * row + c] = ar[0] * y[c] + ar[1] * y[4 + c] + ar[2] * y[8 + c];
    r.m[4 * row + 3] = ar[0] * y[3] + ar[1] * y[7] + ar[2] * y[11] + ar[3];
  }
  out = r;
}

void Mat4Multiply(Mat4f& out, const Mat4f& a, const Mat4f& b) {
  // Each entry is a row of a times a column of b. The result is built in a local, so out may alias
  // either input.
  Mat4f r;
  for (int row = 0; row < 4; ++row) {
    const float* ar = a.m + 4 * row;
    for (int c = 0; c < 4; ++c)
      r.m[4 * row + c] = ar[0] * b.m[c] + ar[1] * b.m[4 + c] + ar[2] * b.m[8 + c] + ar[3] * b.m[12 + c];
  }
  out = r;
}

void Mat4Inverse(const Mat4f& m, Mat4f& out) {
  const float* e = m.m;
  // 2x2 minors of columns 0 and 1 (s) and of columns 2 and 3 (c); the digits
  // name the two rows.
  const float s01 = e[0] * e[5] - e[4] * e[1];
  const float s02 = e[0] * e[9] - e[8] * e[1];
  const float s03 = e[0] * e[13] - e[12] * e[1];
  const float s12 = e[4] * e[9] - e[8] * e[5];
  const float s13 = e[4] * e[13] - e[12] * e[5];
  const float s23 = e[8] * e[13] - e[12] * e[9];
  const float c01 = e[2] * e[7] - e[6] * e[3];
  const float c02 = e[2] * e[11] - e[10] * e[3];
  const float c03 = e[2] * e[15] - e[14] * e[3];
  const float c12 = e[6] * e[11] - e[10] * e[7];
  const float c13 = e[6] * e[15] - e[14] * e[7];
  const float c23 = e[10] * e[15] - e[14] * e[11];
  // Laplace expansion over complementary pairs of the minors above. The identity gives s01 = c23 =
  // 1 and every other product 0, so det = 1.
  const float det = s01 * c23 - s02 * c13 + s03 * c12 + s12 * c03 - s13 * c02 + s23 * c01;
  // Only an exactly zero determinant is caught, and it yields the identity.
  if (det == 0.0f) {
    out = kIdentity;
    return;
  }
  const float inv = 1.0f / det;
  const Mat4f r = {{
      (e[5] * c23 - e[9] * c13 + e[13] * c12) * inv,
      (-e[1] * c23 + e[9] * c03 - e[13] * c02) * inv,
      (e[1] * c13 - e[5] * c03 + e[13] * c01) * inv,
      (-e[1] * c12 + e[5] * c02 - e[9] * c01) * inv,
      (-e[4] * c23 + e[8] * c13 - e[12] * c12) * inv,
      (e[0] * c23 - e[8] * c03 + e[12] * c02) * inv,
      (-e[0] * c13 + e[4] * c03 - e[12] * c01) * inv,
      (e[0] * c12 - e[4] * c02 + e[8] * c01) * inv,
      (e[7] * s23 - e[11] * s13 + e[15] * s12) * inv,
      (-e[3] * s23 + e[11] * s03 - e[15] * s02) * inv,
      (e[3] * s13 - e[7] * s03 + e[15] * s01) * inv,
      (-e[3] * s12 + e[7] * s02 - e[11] * s01) * inv,
      (-e[6] * s23 + e[10] * s13 - e[14] * s12) * inv,
      (e[2] * s23 - e[10] * s03 + e[14] * s02) * inv,
      (-e[2] * s13 + e[6] * s03 - e[14] * s01) * inv,
      (e[2] * s12 - e[6] * s02 + e[10] * s01) * inv,
  }};
  out = r;
}

Mat4f& Mat4Transpose(Mat4f& dst, const Mat4f& src) {
  // Through a copy, so that a call with dst and src the same matrix also
  // transposes it.
  const Mat4f s = src;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) dst.m[4 * r + c] = s.m[4 * c + r];
  return dst;
}

void Mat4Transposed(const Mat4f& m, Mat4f& out) { Mat4Transpose(out, m); }

Mat4f& Mat4BasisFromAxis(Mat4f& out, const Mat4f& m) {
  // Columns 2 and 3 of m are kept as given. X = h x v and Y = v x X are then normalised: v = (0,
  // 0, 1) with h = Y gives X = (1, 0, 0) and Y = (0, 1, 0).
  const Vec3f v = Column(m, 2);
  // An auxiliary axis that is not parallel to v.
  Vec3f h = {0.0f, 1.0f, 0.0f};
  // When v is nearly the unit +Y or -Y, h becomes -Z or +Z: v = (0, 1, 0) gives X = (1, 0, 0) and
  // Y = (0, 0, -1).
  if (Vec3NearlyEqual({0.0f, 1.0f, 0.0f}, v)) {
    h = {0.0f, 0.0f, -1.0f};
  } else if (Vec3NearlyEqual({0.0f, -1.0f, 0.0f}, v)) {
    h = {0.0f, 0.0f, 1.0f};
  }
  const Vec3f x = Cross(h, v);
  const Vec3f y = Cross(v, x);
  Mat4f r = m;
  SetColumn(r, 0, Normalized(x));
  SetColumn(r, 1, Normalized(y));
  out = r;
  return out;
}

void Mat4OrthonormalizeKeepZ(Mat4f& out, const Mat4f& m) {
  const Vec3f y = Column(m, 1);
  const Vec3f z = Column(m, 2);
  // Z keeps its direction and Y only fixes the plane. X = Y x Z comes first, then Y = Z x X, so a
  // Y parallel to Z gives zero X and Y.
  const Vec3f newX = Normalized(Cross(y, z));
  const Vec3f newY = Normalized(Cross(z, newX));
  Mat4f r = m;
  SetColumn(r, 0, newX);
  SetColumn(r, 1, newY);
  SetColumn(r, 2, Normalized(z));
  out = r;
}

void Mat4LookAt(Mat4f& out, const Vec3f& eye, const Vec3f& target, const Vec3f& up) {
  // The columns are side, up and forward, the translation stays 0, and eye only sets the
  // direction. With eye at the origin, target (0, 0, 1) and up (0, 1, 0): side = (1, 0, 0), u =
  // (0, 1, 0), giving the identity.
  const Vec3f f = Normalized(Subtract(target, eye));
  const Vec3f side = Cross(up, f);
  const Vec3f u = Normalized(Cross(f, side));
  Mat4f r = kIdentity;
  SetColumn(r, 0, Normalized(side));
  SetColumn(r, 1, u);
  SetColumn(r, 2, f);
  out = r;
}

void Mat4RotationX(Mat4f& out, float angle) { out = AxisRotation(0, angle, 1.0f); }
void Mat4RotationY(Mat4f& out, float angle) { out = AxisRotation(1, angle, 1.0f); }
void Mat4RotationZ(Mat4f& out, float angle) { out = AxisRotation(2, angle, 1.0f); }
// The transposed forms rotate by minus the angle.
void Mat4RotationXTransposed(Mat4f& out, float angle) { out = AxisRotation(0, angle, -1.0f); }
void Mat4RotationYTransposed(Mat4f& out, float angle) { out = AxisRotation(1, angle, -1.0f); }
void Mat4RotationZTransposed(Mat4f& out, float angle) { out = AxisRotation(2, angle, -1.0f); }

void Mat4EulerXYZ(Mat4f& out, float ax, float ay, float az) {
  // Rz(az) Ry(ay) Rx(ax), so X acts first: the static X, Y, Z order of kEulerStaticXYZ and
  // EulerXYZToQuat.
  ProductOfThree(out, AxisRotation(2, az, 1.0f), AxisRotation(1, ay, 1.0f), AxisRotation(0, ax, 1.0f));
}

void Mat4EulerZYX(Mat4f& out, float ax, float ay, float az) {
  // Rx(ax) Ry(ay) Rz(az), so Z acts first.
  ProductOfThree(out, AxisRotation(0, ax, 1.0f), AxisRotation(1, ay, 1.0f), AxisRotation(2, az, 1.0f));
}

void Mat4EulerXYZTransposed(Mat4f& out, float ax, float ay, float az) {
  // Rx^T Ry^T Rz^T = (Rz Ry Rx)^T, the inverse of Mat4EulerXYZ.
  ProductOfThree(out, AxisRotation(0, ax, -1.0f), AxisRotation(1, ay, -1.0f), AxisRotation(2, az, -1.0f));
}

void Mat4EulerZYXTransposed(Mat4f& out, float ax, float ay, float az) {
  // (Rx Ry Rz)^T, the inverse of Mat4EulerZYX.
  ProductOfThree(out, AxisRotation(2, az, -1.0f), AxisRotation(1, ay, -1.0f), AxisRotation(0, ax, -1.0f));
}

void Mat4AxisAngleTransposed(Mat4f& out, const Vec3f& axis, float angle) {
  // Rodrigues form for a unit axis, stored transposed: m[1] is xy t + z s, where the rotation
  // itself has xy t - z s. For column vectors it therefore turns by minus the angle. The axis is
  // not normalised here.
  const float x = axis.x, y = axis.y, z = axis.z;
  const float c = CosD(angle);
  const float s = SinD(angle);
  const float t = 1.0f - c;
  out = {{(1.0f - x * x) * c + x * x, x * y * t + z * s, x * z * t - y * s, 0.0f, x * y * t - z * s,
          (1.0f - y * y) * c + y * y, y * z * t + x * s, 0.0f, x * z * t + y * s, y * z * t - x * s,
          (1.0f - z * z) * c + z * z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

void TransformPointRowVector(Vec3f& out, const Vec3f& p, const Mat4f& m) {
  const float* e = m.m;
  // p is a row vector multiplied by m, with the translation in row 3 (m[12] to m[14]). This equals
  // TransformPoint on the transposed matrix; column 3 is not read.
  out = {p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12], p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
         p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]};
}

void Mat4InverseAffineRowVector(const Mat4f& m, Mat4f& out) {
  const float* e = m.m;
  // These cofactors of row 0 serve both for the determinant and as column 0 of the inverse.
  const float c00 = e[5] * e[10] - e[6] * e[9];
  const float c01 = e[6] * e[8] - e[4] * e[10];
  const float c02 = e[4] * e[9] - e[5] * e[8];
  const float det = e[0] * c00 + e[1] * c01 + e[2] * c02;
  if (det == 0.0f) {
    out = kIdentity;
    return;
  }
  const float inv = 1.0f / det;
  const float i00 = c00 * inv;
  const float i01 = (e[2] * e[9] - e[1] * e[10]) * inv;
  const float i02 = (e[1] * e[6] - e[2] * e[5]) * inv;
  const float i10 = c01 * inv;
  const float i11 = (e[0] * e[10] - e[2] * e[8]) * inv;
  const float i12 = (e[2] * e[4] - e[0] * e[6]) * inv;
  const float i20 = c02 * inv;
  const float i21 = (e[1] * e[8] - e[0] * e[9]) * inv;
  const float i22 = (e[0] * e[5] - e[1] * e[4]) * inv;
  // In row-vector layout, [A 0; t 1] inverts to [A^-1 0; -t A^-1 1]. With A = 2I and t = (2, 0,
  // 0): det = 8, i00 = 0.5 and the new x translation is -(2 * 0.5) = -1, so 2x + 2 maps back to x.
  const float tx = e[12], ty = e[13], tz = e[14];
  out = {{i00, i01, i02, 0.0f, i10, i11, i12, 0.0f, i20, i21, i22, 0.0f, -(tx * i00 + ty * i10 + tz * i20),
          -(tx * i01 + ty * i11 + tz * i21), -(tx * i02 + ty * i12 + tz * i22), 1.0f}};
}
