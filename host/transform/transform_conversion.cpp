/*
 * Converts between the host's double Matrix (axes v1 to v3 and offset off) and the model's float
 * NodeTransform, following the header's z-mirror rule. Host to model, the axes go in as rows to
 * DecomposeAffine, which gives the scale factors k, the sign f and the quaternion q. Model to
 * host, the rows are rebuilt from a quaternion times a diagonal scale. The axis-based pair keeps
 * orientation in t.matrix instead: its column 2 is normalised and a basis is rebuilt around it.
 */
#include "host/transform/transform_conversion.h"

#include "maths/polar_decompose.h"
#include "maths/vector_math.h"

namespace {

// Flips the sign bit: a zero becomes a negative zero.
float Negated(float v) { return -v; }

// Rows 0 to 2 of a Mat4f from the host's axes, converted to float.
Mat4f AxesAsRows(const Matrix& m) {
  Mat4f a{};
  const Vector* axes[3] = {&m.v1, &m.v2, &m.v3};
  for (int row = 0; row < 3; ++row) {
    a.m[row * 4 + 0] = static_cast<float>(axes[row]->x);
    a.m[row * 4 + 1] = static_cast<float>(axes[row]->y);
    a.m[row * 4 + 2] = static_cast<float>(axes[row]->z);
  }
  // Only the 3x3 part and m[15] are set; the translation stays zero because the offset is
  // converted on its own.
  a.m[15] = 1.0f;
  return a;
}

// The host offset of a model origin: z negated, widened exactly.
Vector OffsetOf(const Vec3f& origin) {
  return {static_cast<double>(origin.x), static_cast<double>(origin.y), -static_cast<double>(origin.z)};
}

// The host axes from rows 0 to 2 of m, widened exactly.
void AxesFromRows(const Mat4f& r, Matrix& m) {
  Vector* axes[3] = {&m.v1, &m.v2, &m.v3};
  for (int row = 0; row < 3; ++row) {
    *axes[row] = {static_cast<double>(r.m[row * 4 + 0]), static_cast<double>(r.m[row * 4 + 1]),
                  static_cast<double>(r.m[row * 4 + 2])};
  }
}

// Replaces column 2 of m (elements 2, 6, 10) by -z.
void SetNegatedColumn2(Mat4f& m, const Vec3f& z) {
  m.m[2] = Negated(z.x);
  m.m[6] = Negated(z.y);
  m.m[10] = Negated(z.z);
}

}  // namespace

void MatrixToTransform(const Matrix& m, NodeTransform& t) {
  t.origin = {static_cast<float>(m.off.x), static_cast<float>(m.off.y), Negated(static_cast<float>(m.off.z))};
  MatrixParts parts;
  DecomposeAffine(AxesAsRows(m), parts);
  // A mirrored frame gives a negative f, which negates all three factors together; for example k =
  // (2,1,1) with f = -1 gives a scale of (-2,-1,-1).
  if (parts.f < 0.0f) {
    t.scale = {parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f};
  } else {
    t.scale = {parts.k.x, parts.k.y, parts.k.z};
  }
  t.rotation = {parts.q.x, parts.q.y, Negated(parts.q.z), parts.q.w};
}

void MatrixToTransformWithAxes(const Matrix& m, NodeTransform& t) {
  MatrixToTransform(m, t);
  QuatToMat4(t.rotation, t.matrix);
  Vec3f z;
  Vec3Normalize({t.matrix.m[2], t.matrix.m[6], t.matrix.m[10]}, z);
  SetNegatedColumn2(t.matrix, z);
  Mat4BasisFromAxis(t.matrix, t.matrix);
  t.xAxis = {0.0f, 0.0f, 0.0f};
  t.yAxis = {0.0f, 0.0f, 0.0f};
  t.zAxis = {0.0f, 0.0f, 0.0f};
  // All four rotation components are zeroed, so the orientation lives only in t.matrix, which
  // TransformToMatrixNormalized reads.
  t.rotation = {0.0f, 0.0f, 0.0f, 0.0f};
}

void TransformToMatrix(const NodeTransform& t, Matrix& m) {
  m.off = OffsetOf(t.origin);
  Mat4f r;
  // Negating z here undoes the negation MatrixToTransform applied to q.z.
  QuatToMat4({t.rotation.x, t.rotation.y, Negated(t.rotation.z), t.rotation.w}, r);
  Mat4f s{};
  s.m[0] = t.scale.x;
  s.m[5] = t.scale.y;
  s.m[10] = t.scale.z;
  s.m[15] = 1.0f;
  Mat4f rs;
  Mat4MultiplyAffine(rs, r, s);
  AxesFromRows(rs, m);
}

void TransformToMatrixNormalized(const NodeTransform& t, Matrix& m) {
  m.off = OffsetOf(t.origin);
  Vec3f z;
  Vec3Normalize({t.matrix.m[2], t.matrix.m[6], t.matrix.m[10]}, z);
  Mat4f l = t.matrix;
  SetNegatedColumn2(l, z);
  Mat4BasisFromAxis(l, l);
  Mat4Transpose(l, l);
  Quatf q;
  Mat4ToQuat(l, q);
  q.z = Negated(q.z);
  Mat4f r;
  QuatToMat4(q, r);
  AxesFromRows(r, m);
}
