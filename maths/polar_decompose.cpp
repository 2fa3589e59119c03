// Polar decomposition of affine matrices.
#include "maths/polar_decompose.h"

#include <cmath>
#include <utility>

#include "maths/vector_math.h"

namespace {

// The working matrices: a 3x3 block, r[row][column].
struct Mat3 {
  float r[3][3];
};

constexpr Mat3 kIdentity3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr int kNext[3] = {1, 2, 0};
constexpr float kSqrtHalf = 0.70710677f;

Mat3 Upper3x3(const Mat4f& m) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.r[i][j] = m.m[4 * i + j];
  return r;
}

Mat3 Transpose(const Mat3& m) {
  Mat3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.r[i][j] = m.r[j][i];
  return t;
}

// m padded with the last row and column of the identity.
Mat4f Padded(const Mat3& m) {
  Mat4f out = {{m.r[0][0], m.r[0][1], m.r[0][2], 0, m.r[1][0], m.r[1][1], m.r[1][2], 0, m.r[2][0], m.r[2][1], m.r[2][2],
                0, 0, 0, 0, 1}};
  return out;
}

// Sum of three absolute values, formed in double and rounded to float.
float AbsSum(float a, float b, float c) {
  return float(std::fabs(double(a)) + std::fabs(double(b)) + std::fabs(double(c)));
}

// Largest column sum of absolute values.
float NormOne(const Mat3& m) {
  float largest = 0.0f;
  for (int c = 0; c < 3; ++c) {
    const float sum = AbsSum(m.r[0][c], m.r[1][c], m.r[2][c]);
    if (sum > largest) largest = sum;
  }
  return largest;
}

// Largest row sum of absolute values.
float NormInf(const Mat3& m) {
  float largest = 0.0f;
  for (int r = 0; r < 3; ++r) {
    const float sum = AbsSum(m.r[r][0], m.r[r][1], m.r[r][2]);
    if (sum > largest) largest = sum;
  }
  return largest;
}

Vec3f Row(const Mat3& m, int r) { return {m.r[r][0], m.r[r][1], m.r[r][2]}; }

void SetRow(Mat3& m, int r, const Vec3f& v) {
  m.r[r][0] = v.x;
  m.r[r][1] = v.y;
  m.r[r][2] = v.z;
}

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  Vec3f out;
  Vec3Cross(out, a, b);
  return out;
}

// The transposed adjoint: rows (row 1 x row 2), (row 2 x row 0), (row 0 x row 1).
Mat3 AdjointTranspose(const Mat3& m) {
  Mat3 e;
  SetRow(e, 0, Cross(Row(m, 1), Row(m, 2)));
  SetRow(e, 1, Cross(Row(m, 2), Row(m, 0)));
  SetRow(e, 2, Cross(Row(m, 0), Row(m, 1)));
  return e;
}

// Column of the first entry, scanning row by row, whose absolute value is
// the largest; -1 when every entry is 0.
int FindMaxAbsColumn(const Mat3& m) {
  float largest = 0.0f;
  int column = -1;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float a = std::fabs(m.r[i][j]);
      if (a > largest) {
        largest = a;
        column = j;
      }
    }
  }
  return column;
}

// Turns v into the vector of a Householder reflection that takes v onto the
// z axis.
void MakeReflector(Vec3f& v) {
  const float s = float(std::sqrt(double(Vec3Dot(v, v))));
  v.z += v.z < 0.0f ? -s : s;
  const float scale = float(std::sqrt(2.0 / double(Vec3Dot(v, v))));
  v = {v.x * scale, v.y * scale, v.z * scale};
}

// Reflects every column of m by u.
void ReflectColumns(Mat3& m, const Vec3f& u) {
  for (int i = 0; i < 3; ++i) {
    const float s = u.x * m.r[0][i] + u.y * m.r[1][i] + u.z * m.r[2][i];
    m.r[0][i] -= u.x * s;
    m.r[1][i] -= u.y * s;
    m.r[2][i] -= u.z * s;
  }
}

// Reflects every row of m by u.
void ReflectRows(Mat3& m, const Vec3f& u) {
  for (int i = 0; i < 3; ++i) {
    const float s = Vec3Dot(u, Row(m, i));
    m.r[i][0] -= u.x * s;
    m.r[i][1] -= u.y * s;
    m.r[i][2] -= u.z * s;
  }
}

// The orthogonal factor of a singular iterate mk, with e its transposed
// adjoint: always a rotation, so that the caller's sign stays +1. The
// identity when e is zero (mk of rank 1 or 0).
Mat3 OrthogonalFactorRank2(Mat3 mk, const Mat3& e) {
  const int col = FindMaxAbsColumn(e);
  if (col < 0) return kIdentity3;
  Vec3f ra = {e.r[0][col], e.r[1][col], e.r[2][col]};
  MakeReflector(ra);
  ReflectColumns(mk, ra);
  Vec3f rb = Cross(Row(mk, 0), Row(mk, 1));
  MakeReflector(rb);
  ReflectRows(mk, rb);
  const float m00 = mk.r[0][0], m01 = mk.r[0][1], m10 = mk.r[1][0], m11 = mk.r[1][1];
  Mat3 r = kIdentity3;
  if (m00 * m11 > m01 * m10) {
    float cs = m11 + m00;
    float sn = m10 - m01;
    const float n = float(std::sqrt(double(cs * cs + sn * sn)));
    cs /= n;
    sn /= n;
    r.r[0][0] = cs;
    r.r[1][1] = cs;
    r.r[1][0] = sn;
    r.r[0][1] = -sn;
  } else {
    float cs = m11 - m00;
    float sn = m10 + m01;
    const float n = float(std::sqrt(double(cs * cs + sn * sn)));
    cs /= n;
    sn /= n;
    r.r[1][1] = cs;
    r.r[0][0] = -cs;
    r.r[0][1] = sn;
    r.r[1][0] = sn;
    // The 2x2 block is a reflection here. Turning the null direction over as
    // well keeps the factor a rotation; the product with the stretch is the
    // same, because the stretch is zero along that direction.
    r.r[2][2] = -1.0f;
  }
  ReflectColumns(r, ra);
  ReflectRows(r, rb);
  return r;
}

Quatf Conjugate(const Quatf& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quatf Multiply(const Quatf& a, const Quatf& b) {
  Quatf out;
  QuatMultiply(a, b, out);
  return out;
}

// The constant rotations of the stretch canonicalisation.
constexpr Quatf kQuatXToZ = {0, kSqrtHalf, 0, kSqrtHalf};
constexpr Quatf kQuatYToZ = {kSqrtHalf, 0, 0, kSqrtHalf};
constexpr Quatf kQuatPPMM = {0.5f, 0.5f, -0.5f, -0.5f};
constexpr Quatf kQuatPPPP = {0.5f, 0.5f, 0.5f, 0.5f};
constexpr Quatf kQuatMPMM = {-0.5f, 0.5f, -0.5f, -0.5f};
constexpr Quatf kQuatPPPM = {0.5f, 0.5f, 0.5f, -0.5f};
constexpr Quatf kQuatIdentity = {0, 0, 0, 1};
constexpr Quatf kQuatX = {1, 0, 0, 0};

// Shifts the scale factors: forward gives (k.y, k.z, k.x), otherwise
// (k.z, k.x, k.y).
void Cycle(float k[3], bool forward) {
  if (forward) {
    const float first = k[0];
    k[0] = k[1];
    k[1] = k[2];
    k[2] = first;
  } else {
    const float last = k[2];
    k[2] = k[1];
    k[1] = k[0];
    k[0] = last;
  }
}

enum class Turn { kNone, kX, kY, kZ, kAll };

// Canonical stretch rotation when two or three scale factors are equal: the
// turn in the plane of the equal factors (brought onto the xy plane) that
// leaves u p closest to the identity, combined with an axis permutation.
Quatf CanonicalizeWithTurn(const Quatf& u, Turn turn, float k[3]) {
  Quatf q = u;
  Quatf toZ = kQuatIdentity;
  if (turn == Turn::kX) {
    toZ = kQuatXToZ;
    q = Multiply(u, toZ);
    std::swap(k[0], k[2]);
  } else if (turn == Turn::kY) {
    toZ = kQuatYToZ;
    q = Multiply(u, toZ);
    std::swap(k[1], k[2]);
  }
  const Quatf c = Conjugate(q);
  double mag[3] = {double(c.z) * c.z + double(c.w) * c.w - 0.5, double(c.x) * c.z - double(c.y) * c.w,
                   double(c.y) * c.z + double(c.x) * c.w};
  bool negative[3];
  for (int i = 0; i < 3; ++i) {
    negative[i] = mag[i] < 0.0;
    if (negative[i]) mag[i] = -mag[i];
  }
  int win;
  if (mag[0] > mag[1]) {
    win = mag[0] > mag[2] ? 0 : 2;
  } else {
    win = mag[1] > mag[2] ? 1 : 2;
  }
  Quatf p;
  if (win == 0) {
    p = negative[0] ? kQuatX : kQuatIdentity;
  } else if (win == 1) {
    p = negative[1] ? kQuatPPMM : kQuatPPPP;
    Cycle(k, false);
  } else {
    p = negative[2] ? kQuatMPMM : kQuatPPPM;
    Cycle(k, true);
  }
  const Quatf cp = Multiply(c, p);
  const double h = std::sqrt(mag[win] + 0.5);
  p = Multiply(p, {0.0f, 0.0f, float(-cp.z / h), float(cp.w / h)});
  return Multiply(toZ, Conjugate(p));
}

// Canonical stretch rotation for three different scale factors: the signed
// axis permutation that brings u p closest to the identity.
Quatf CanonicalizePermutation(const Quatf& u, float k[3]) {
  constexpr double kSqrtHalfD = 0.7071067811865476;
  const float components[4] = {u.x, u.y, u.z, u.w};
  float a[4];
  bool negative[4];
  bool oddParity = false;
  float pa[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    negative[i] = components[i] < 0.0f;
    a[i] = negative[i] ? -components[i] : components[i];
    oddParity ^= negative[i];
  }
  // The two largest magnitudes: index hi the largest, lo the second.
  int lo = a[0] > a[1] ? 0 : 1;
  int hi = a[2] > a[3] ? 2 : 3;
  if (a[lo] > a[hi]) {
    if (a[lo ^ 1] > a[hi]) {
      hi = lo;
      lo ^= 1;
    } else {
      std::swap(hi, lo);
    }
  } else if (a[hi ^ 1] > a[lo]) {
    lo = hi ^ 1;
  }
  const double all = double(a[0] + a[1] + a[2] + a[3]) * 0.5;
  const double two = double(a[hi] + a[lo]) * kSqrtHalfD;
  const double big = a[hi];
  if (all > two) {
    if (all > big) {
      for (int i = 0; i < 4; ++i) pa[i] = negative[i] ? -0.5f : 0.5f;
      Cycle(k, oddParity);
    } else {
      pa[hi] = negative[hi] ? -1.0f : 1.0f;
    }
  } else if (two > big) {
    const float half = float(kSqrtHalfD);
    pa[hi] = negative[hi] ? -half : half;
    pa[lo] = negative[lo] ? -half : half;
    if (lo > hi) std::swap(hi, lo);
    if (hi == 3) {
      hi = kNext[lo];
      lo = 3 - hi - lo;
    }
    std::swap(k[hi], k[lo]);
  } else {
    pa[hi] = negative[hi] ? -1.0f : 1.0f;
  }
  return {-pa[0], -pa[1], -pa[2], pa[3]};
}

}  // namespace

float PolarDecompose(const Mat4f& m, Mat4f& q, Mat4f& s, int* iterations) {
  const Mat3 a = Upper3x3(m);
  Mat3 mk = Transpose(a);
  float norm1 = NormOne(mk);
  float normInf = NormInf(mk);
  float det = 0.0f;
  int passes = 0;
  while (passes < kMaxPolarIterations) {
    ++passes;
    const Mat3 e = AdjointTranspose(mk);
    det = Vec3Dot(Row(mk, 0), Row(e, 0));
    if (det == 0.0f) {
      mk = OrthogonalFactorRank2(mk, e);
      break;
    }
    const float ratio = (NormOne(e) * NormInf(e)) / (norm1 * normInf);
    const float gamma = float(std::sqrt(std::sqrt(double(ratio)) / std::fabs(double(det))));
    const float g1 = gamma * 0.5f;
    const float g2 = 0.5f / (gamma * det);
    Mat3 change;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const float next = g1 * mk.r[i][j] + g2 * e.r[i][j];
        change.r[i][j] = mk.r[i][j] - next;
        mk.r[i][j] = next;
      }
    }
    const float d1 = NormOne(change);
    norm1 = NormOne(mk);
    normInf = NormInf(mk);
    if (!(double(d1) > double(norm1) * 1e-6)) break;
  }
  if (iterations) *iterations = passes;

  // S = Mk A, made symmetric.
  Mat3 sm;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) sm.r[i][j] = mk.r[i][0] * a.r[0][j] + mk.r[i][1] * a.r[1][j] + mk.r[i][2] * a.r[2][j];
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      const float mean = 0.5f * (sm.r[i][j] + sm.r[j][i]);
      sm.r[i][j] = mean;
      sm.r[j][i] = mean;
    }
  }
  q = Padded(Transpose(mk));
  s = Padded(sm);
  return det;
}

Vec4f SpectralDecompose(const Mat4f& s, Mat4f& u) {
  constexpr int kMaxSweeps = 20;
  Mat3 rot = kIdentity3;
  double diag[3] = {s.m[0], s.m[5], s.m[10]};
  // offDiag[i] lies opposite axis i.
  double offDiag[3] = {s.m[6], s.m[8], s.m[1]};
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    const float sum = float(std::fabs(offDiag[0]) + std::fabs(offDiag[1]) + std::fabs(offDiag[2]));
    if (sum == 0.0f) break;
    for (int i = 2; i >= 0; --i) {
      const int p = kNext[i];
      const int r = kNext[p];
      const double absOff = std::fabs(offDiag[i]);
      if (!(absOff > 0.0)) continue;
      const double h = diag[r] - diag[p];
      const double g = 100.0 * absOff;
      const double absH = std::fabs(h);
      double tn;
      if (absH + g == absH) {
        tn = offDiag[i] / h;
      } else {
        const double theta = 0.5 * h / offDiag[i];
        tn = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        if (theta < 0.0) tn = -tn;
      }
      const double c = 1.0 / std::sqrt(tn * tn + 1.0);
      const double sn = tn * c;
      const double tau = sn / (c + 1.0);
      const double shift = tn * offDiag[i];
      offDiag[i] = 0.0;
      diag[p] -= shift;
      diag[r] += shift;
      const double oldR = offDiag[r];
      offDiag[r] -= sn * (offDiag[p] + tau * offDiag[r]);
      offDiag[p] += sn * (oldR - tau * offDiag[p]);
      for (int j = 2; j >= 0; --j) {
        const double x = rot.r[j][p];
        const double y = rot.r[j][r];
        rot.r[j][p] = float(x - sn * (y + tau * x));
        rot.r[j][r] = float(y + sn * (x - tau * y));
      }
    }
  }
  u = Padded(rot);
  return {float(diag[0]), float(diag[1]), float(diag[2]), 1.0f};
}

Quatf QuatFromMatrix(const Mat4f& q) {
  const float* e = q.m;
  const float w4 = e[15];
  float c[4];  // x, y, z, w
  const double trace = e[0] + e[5] + e[10];
  if (trace >= 0.0) {
    double s = std::sqrt(trace + w4);
    c[3] = float(s * 0.5);
    s = 0.5 / s;
    c[0] = float((e[9] - e[6]) * s);
    c[1] = float((e[2] - e[8]) * s);
    c[2] = float((e[4] - e[1]) * s);
  } else {
    int i = 0;
    if (e[5] > e[0]) i = 1;
    if (e[10] > e[5 * i]) i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    double s = std::sqrt(double(e[5 * i] - (e[5 * j] + e[5 * k]) + w4));
    c[i] = float(s * 0.5);
    s = 0.5 / s;
    c[j] = float((e[4 * i + j] + e[4 * j + i]) * s);
    c[k] = float((e[4 * k + i] + e[4 * i + k]) * s);
    c[3] = float((e[4 * k + j] - e[4 * j + k]) * s);
  }
  if (w4 != 1.0f) {
    const double scale = 1.0 / std::sqrt(double(w4));
    for (float& v : c) v = float(v * scale);
  }
  return {c[0], c[1], c[2], c[3]};
}

Quatf CanonicalizeStretch(const Quatf& u, Vec4f& k) {
  float ka[3] = {k.x, k.y, k.z};
  Turn turn = Turn::kNone;
  if (ka[0] == ka[1]) {
    turn = ka[0] == ka[2] ? Turn::kAll : Turn::kZ;
  } else if (ka[0] == ka[2]) {
    turn = Turn::kY;
  } else if (ka[1] == ka[2]) {
    turn = Turn::kX;
  }
  if (turn == Turn::kAll) return Conjugate(u);
  const Quatf p = turn == Turn::kNone ? CanonicalizePermutation(u, ka) : CanonicalizeWithTurn(u, turn, ka);
  k = {ka[0], ka[1], ka[2], k.w};
  return p;
}

void DecomposeAffine(const Mat4f& a, MatrixParts& parts) {
  MatrixParts r;
  r.t = {a.m[3], a.m[7], a.m[11], 0.0f};
  Mat4f q;
  Mat4f s;
  const float det = PolarDecompose(a, q, s);
  if (det < 0.0f) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q.m[4 * i + j] = -q.m[4 * i + j];
    r.f = -1.0f;
  } else {
    r.f = 1.0f;
  }
  r.q = QuatFromMatrix(q);
  Mat4f u;
  r.k = SpectralDecompose(s, u);
  r.u = QuatFromMatrix(u);
  const Quatf p = CanonicalizeStretch(r.u, r.k);
  r.u = Multiply(r.u, p);
  parts = r;
}

void InvertMatrixParts(const MatrixParts& parts, MatrixParts& inverse) {
  MatrixParts r;
  r.f = parts.f;
  r.q = Conjugate(parts.q);
  r.u = Multiply(parts.q, parts.u);
  r.k = {parts.k.x == 0.0f ? 0.0f : 1.0f / parts.k.x, parts.k.y == 0.0f ? 0.0f : 1.0f / parts.k.y,
         parts.k.z == 0.0f ? 0.0f : 1.0f / parts.k.z, parts.k.w};
  Quatf t = {-parts.t.x, -parts.t.y, -parts.t.z, 0.0f};
  t = Multiply(Conjugate(r.u), Multiply(t, r.u));
  t = {r.k.x * t.x, r.k.y * t.y, r.k.z * t.z, 0.0f};
  const Quatf rotation = Multiply(r.q, r.u);
  t = Multiply(rotation, Multiply(t, Conjugate(rotation)));
  r.t = r.f > 0.0f ? Vec4f{t.x, t.y, t.z, 0.0f} : Vec4f{-t.x, -t.y, -t.z, 0.0f};
  inverse = r;
}
