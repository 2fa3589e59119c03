#include "standin/host_math.h"

#include <cmath>

namespace standin {

namespace {

Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector Scale(const Vector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vector& a) { return std::sqrt(Dot(a, a)); }

// m applied to a direction (no offset).
Vector Apply3(const Matrix& m, const Vector& p) {
  return Add(Add(Scale(m.v1, p.x), Scale(m.v2, p.y)), Scale(m.v3, p.z));
}

}  // namespace

Matrix Multiply(const Matrix& a, const Matrix& b) {
  return Matrix{Add(a.off, Apply3(a, b.off)), Apply3(a, b.v1), Apply3(a, b.v2), Apply3(a, b.v3)};
}

Matrix Invert(const Matrix& m) {
  // The rows of the inverse 3x3 part are the cross products of the columns.
  const Vector r0 = Cross(m.v2, m.v3);
  const Vector r1 = Cross(m.v3, m.v1);
  const Vector r2 = Cross(m.v1, m.v2);
  const double det = Dot(m.v1, r0);
  if (det == 0.0 || !std::isfinite(det)) return kIdentityMatrix;
  const double f = 1.0 / det;
  Matrix inv;
  inv.v1 = {r0.x * f, r1.x * f, r2.x * f};
  inv.v2 = {r0.y * f, r1.y * f, r2.y * f};
  inv.v3 = {r0.z * f, r1.z * f, r2.z * f};
  inv.off = Scale(Apply3(inv, m.off), -1.0);
  return inv;
}

Matrix RotationX(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Matrix{{0, 0, 0}, {1, 0, 0}, {0, c, s}, {0, -s, c}};
}

Matrix RotationY(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Matrix{{0, 0, 0}, {c, 0, -s}, {0, 1, 0}, {s, 0, c}};
}

Matrix RotationZ(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Matrix{{0, 0, 0}, {c, s, 0}, {-s, c, 0}, {0, 0, 1}};
}

Matrix HpbToMatrix(const Vector& hpb) {
  return Multiply(Multiply(RotationY(hpb.x), RotationX(hpb.y)), RotationZ(hpb.z));
}

Vector MatrixToHpb(const Matrix& m) {
  const auto unit = [](const Vector& v) {
    const double l = Length(v);
    return l > 0.0 ? Scale(v, 1.0 / l) : v;
  };
  const Vector x = unit(m.v1), y = unit(m.v2), z = unit(m.v3);
  // R = HY(h) HX(p) HZ(b): v3 = (sin h cos p, -sin p, cos h cos p),
  // v1.y = cos p sin b, v2.y = cos p cos b.
  const double sp = -z.y;
  const double cp = std::sqrt(z.x * z.x + z.z * z.z);
  const double p = std::atan2(sp, cp);
  if (cp > 1e-12) return Vector{std::atan2(z.x, z.z), p, std::atan2(x.y, y.y)};
  // Gimbal lock: only h - b (or h + b) is defined; take b = 0, so that
  // v1 = (cos h, 0, -sin h).
  return Vector{std::atan2(-x.z, x.x), p, 0.0};
}

Placement Decompose(const Matrix& m) {
  Placement p;
  p.position = m.off;
  p.scale = {Length(m.v1), Length(m.v2), Length(m.v3)};
  Matrix r = m;
  if (Dot(m.v1, Cross(m.v2, m.v3)) < 0.0) {
    p.scale.z = -p.scale.z;
    r.v3 = Scale(r.v3, -1.0);
  }
  p.rotation = MatrixToHpb(r);
  return p;
}

Matrix Compose(const Placement& p) {
  Matrix r = HpbToMatrix(p.rotation);
  return Matrix{p.position, Scale(r.v1, p.scale.x), Scale(r.v2, p.scale.y), Scale(r.v3, p.scale.z)};
}

}  // namespace standin
