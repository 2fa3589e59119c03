// Euler angle conversions for all 24 order codes.
#include "maths/euler_angles.h"

#include <cmath>
#include <utility>

namespace {

// Axis indices: X = 0, Y = 1, Z = 2.
constexpr int kInitialAxis[4] = {0, 1, 2, 0};
// Cyclic successor of each axis; the fourth entry lets index e.i + 1 reach 3 when the initial axis
// is Z, which wraps to Y.
constexpr int kNextAxis[4] = {1, 2, 0, 1};

// Below this the middle angle is taken as +-90 degrees (for repeated axes:
// 0 or 180 degrees) and the third angle as 0: 2^-19, sixteen times the float
// machine epsilon.
constexpr float kGimbalLimit = 1.9073486e-6f;

// An order code unpacked into its axes and flags.
struct EulerOrder {
  int i, j, k, h;
  bool rotating, repeated, odd;
};

// Bit 0 marks a rotating frame, bit 1 a repeated first axis, bit 2 odd parity and bits 3 to 4 pick
// the initial axis; code 0 gives i X, j Y, k Z, while code 4 (odd) gives j = kNextAxis[1] = Z and
// k = kNextAxis[0] = Y.
EulerOrder Unpack(int order) {
  const unsigned o = unsigned(order);
  EulerOrder e;
  e.rotating = (o & 1u) != 0;
  e.repeated = (o & 2u) != 0;
  e.odd = (o & 4u) != 0;
  const int n = e.odd ? 1 : 0;
  e.i = kInitialAxis[(o >> 3) & 3u];
  e.j = kNextAxis[e.i + n];
  e.k = kNextAxis[e.i + 1 - n];
  e.h = e.repeated ? e.i : e.k;
  return e;
}

// The order code held in an EulerAngles' w, by truncation. A w that cannot be
// converted (NaN, infinite, outside the int range) counts as code 0.
int OrderOf(float w) {
  // NaN fails both comparisons and so falls to code 0; a w of 5.9 truncates to code 5.
  if (w >= -2147483648.0f && w < 2147483648.0f) return int(w);
  return kEulerStaticXYZ;
}

// Computed in double and rounded to float; the angles are in radians, as std::sin and std::atan2
// take them.
float Atan2D(double y, double x) { return float(std::atan2(y, x)); }
float SinD(float x) { return float(std::sin(double(x))); }
float CosD(float x) { return float(std::cos(double(x))); }

// Element (row r, column c).
float& At(Mat4f& m, int r, int c) { return m.m[4 * r + c]; }
// Matrices are stored by row: element (r, c) sits at index 4r + c.
float At(const Mat4f& m, int r, int c) { return m.m[4 * r + c]; }

constexpr Mat4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

}  // namespace

// Reads only the nine entries in rows and columns i, j, k and always returns 1; for the identity
// with code 0, cy = 1 and all three angles come out atan2(0, 1) = 0.
int MatrixToEuler(const Mat4f& m, Vec3f& out, int order) {
  const EulerOrder o = Unpack(order);
  const int i = o.i, j = o.j, k = o.k;
  float x;
  float y;
  float z;
  if (o.repeated) {
    // For repeated axes sy is the size of the middle angle's sine; near 0 or 180 degrees the first
    // angle takes the whole remaining rotation and the third is set to 0.
    const double sy = std::sqrt(double(At(m, i, j) * At(m, i, j) + At(m, i, k) * At(m, i, k)));
    if (sy > double(kGimbalLimit)) {
      x = Atan2D(At(m, i, j), At(m, i, k));
      y = Atan2D(sy, At(m, i, i));
      z = Atan2D(At(m, j, i), -At(m, k, i));
    } else {
      x = Atan2D(-At(m, j, k), At(m, j, j));
      y = Atan2D(sy, At(m, i, i));
      z = 0.0f;
    }
  } else {
    // For distinct axes cy is the size of the middle angle's cosine; near +-90 degrees the same
    // split into first angle and a zero third angle applies.
    const float cy = float(std::sqrt(double(At(m, i, i) * At(m, i, i) + At(m, j, i) * At(m, j, i))));
    if (cy > kGimbalLimit) {
      x = Atan2D(At(m, k, j), At(m, k, k));
      y = Atan2D(-At(m, k, i), cy);
      z = Atan2D(At(m, j, i), At(m, i, i));
    } else {
      x = Atan2D(-At(m, j, k), At(m, j, j));
      y = Atan2D(-At(m, k, i), cy);
      z = 0.0f;
    }
  }
  // Odd parity and the rotating frame are undone after extraction, the inverse of the swap and
  // negation EulerToMatrix applies before building the matrix.
  if (o.odd) {
    x = -x;
    y = -y;
    z = -z;
  }
  if (o.rotating) std::swap(x, z);
  out = {x, y, z};
  return 1;
}

int MatrixToEulerXYZ(const Mat4f& m, Vec3f& out) { return MatrixToEuler(m, out, kEulerStaticXYZ); }
int MatrixToEulerZXY(const Mat4f& m, Vec3f& out) { return MatrixToEuler(m, out, kEulerStaticZXY); }
int MatrixToEulerZYX(const Mat4f& m, Vec3f& out) { return MatrixToEuler(m, out, kEulerStaticZYX); }

EulerAngles MakeEulerAngles(float x, float y, float z, int order) { return {x, y, z, float(order)}; }

void EulerToMatrix(const EulerAngles& angles, Mat4f& out) {
  const EulerOrder o = Unpack(OrderOf(angles.w));
  const int i = o.i, j = o.j, k = o.k;
  float x = angles.x, y = angles.y, z = angles.z;
  if (o.rotating) std::swap(x, z);
  if (o.odd) {
    x = -x;
    y = -y;
    z = -z;
  }
  const float ci = CosD(x), cj = CosD(y), ch = CosD(z);
  const float si = SinD(x), sj = SinD(y), sh = SinD(z);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  // Starting from the identity keeps the fourth row and column at 0, 0, 0, 1; only the 3x3
  // rotation block is written.
  Mat4f r = kIdentity;
  if (o.repeated) {
    At(r, i, i) = cj;
    At(r, i, j) = sj * si;
    At(r, i, k) = sj * ci;
    At(r, j, i) = sj * sh;
    At(r, j, j) = -cj * ss + cc;
    At(r, j, k) = -cj * cs - sc;
    At(r, k, i) = -sj * ch;
    At(r, k, j) = cj * sc + cs;
    At(r, k, k) = cj * cc - ss;
  } else {
    At(r, i, i) = cj * ch;
    At(r, i, j) = sj * sc - cs;
    At(r, i, k) = sj * cc + ss;
    At(r, j, i) = cj * sh;
    At(r, j, j) = sj * ss + cc;
    At(r, j, k) = sj * cs - sc;
    At(r, k, i) = -sj;
    At(r, k, j) = cj * si;
    At(r, k, k) = cj * ci;
  }
  out = r;
}

// Works on half angles; odd parity negates only the middle angle here and the j component at the
// end, giving the quaternion of the rotation EulerToMatrix builds.
void EulerToQuat(const EulerAngles& angles, Quatf& out) {
  const EulerOrder o = Unpack(OrderOf(angles.w));
  float x = angles.x, y = angles.y, z = angles.z;
  if (o.rotating) std::swap(x, z);
  if (o.odd) y = -y;
  const float ti = x * 0.5f, tj = y * 0.5f, th = z * 0.5f;
  const float ci = CosD(ti), cj = CosD(tj), ch = CosD(th);
  const float si = SinD(ti), sj = SinD(tj), sh = SinD(th);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  float a[3];
  float w;
  if (o.repeated) {
    a[o.i] = cj * (cs + sc);
    a[o.j] = sj * (cc + ss);
    a[o.k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    a[o.i] = cj * sc - sj * cs;
    a[o.j] = cj * ss + sj * cc;
    a[o.k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  if (o.odd) a[o.j] = -a[o.j];
  // The axis components are placed by index, so x, y, z of the result follow X, Y, Z whatever the
  // order.
  out = {a[0], a[1], a[2], w};
}

void MatrixToEulerWithOrder(const Mat4f& m, int order, EulerAngles& out) {
  Vec3f angles;
  MatrixToEuler(m, angles, order);
  out = {angles.x, angles.y, angles.z, float(order)};
}

void QuatToEuler(const Quatf& q, int order, EulerAngles& out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float n = x * x + y * y + z * z + w * w;
  // Scaling by 2 / n yields the rotation of a non-unit quaternion as well; a zero quaternion gives
  // s = 0, the identity matrix and angles of 0.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  const float xs = x * s, ys = y * s, zs = z * s;
  const float wx = w * xs, wy = w * ys, wz = w * zs;
  const float xx = x * xs, xy = x * ys, xz = x * zs;
  const float yy = y * ys, yz = y * zs, zz = z * zs;
  const Mat4f m = {{1.0f - (yy + zz), xy - wz, xz + wy, 0.0f, xy + wz, 1.0f - (xx + zz), yz - wx, 0.0f, xz - wy,
                    yz + wx, 1.0f - (xx + yy), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  MatrixToEulerWithOrder(m, order, out);
}

void HostRotationYXZToQuat(const double v[3], Quatf& out) {
  // The host's double angles are narrowed to float and read in rotating YXZ order.
  EulerToQuat(MakeEulerAngles(float(v[0]), float(v[1]), float(v[2]), kEulerRotatingYXZ), out);
}

namespace {

// Angles v in one convention to the angles of the same rotation in another.
void ConvertHostRotation(const double v[3], int from, int to, double out[3]) {
  // Goes through a rotation matrix, so the result carries float precision, and for a middle angle
  // near the gimbal limit the third angle comes out 0.
  Mat4f m;
  EulerToMatrix(MakeEulerAngles(float(v[0]), float(v[1]), float(v[2]), from), m);
  Vec3f angles;
  MatrixToEuler(m, angles, to);
  out[0] = angles.x;
  out[1] = angles.y;
  out[2] = angles.z;
}

}  // namespace

void HostRotationYXZToStaticXYZ(const double v[3], double out[3]) {
  ConvertHostRotation(v, kEulerRotatingYXZ, kEulerStaticXYZ, out);
}

void HostRotationXYZToYXZ(const double v[3], double out[3]) {
  // Reads the angles in rotating XYZ order and returns the same rotation as rotating YXZ angles.
  ConvertHostRotation(v, kEulerRotatingXYZ, kEulerRotatingYXZ, out);
}
