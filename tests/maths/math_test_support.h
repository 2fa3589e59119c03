// Comparisons for the single-precision maths tests.
//
// Same(...) compares bit patterns, so it tells -0 from +0 and accepts a NaN
// only where a NaN is expected. Near(...) allows a tolerance; the tests use it
// for results that pass through a sine, cosine or arc function, whose last bit
// may differ between runtime libraries, and for properties checked by
// composing results again (a round trip, a recomposed matrix), which only
// hold up to rounding.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "maths/math_types.h"

namespace mathtest {

inline constexpr Mat4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr float kPi = 3.14159265358979f;

inline std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float FromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

inline bool SameFloat(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

inline std::string Show(float v) {
  std::ostringstream s;
  s.precision(9);
  s << v;
  if (v == 0.0f && std::signbit(v)) s.str("-0");
  return s.str();
}

template <int N>
std::string ShowAll(const float* v) {
  std::string out = "(";
  for (int i = 0; i < N; ++i) out += (i ? ", " : "") + Show(v[i]);
  return out + ")";
}

template <int N>
::testing::AssertionResult CompareAll(const float* expected, const float* actual, float tolerance) {
  for (int i = 0; i < N; ++i) {
    const bool ok =
        tolerance < 0.0f ? SameFloat(expected[i], actual[i]) : std::fabs(expected[i] - actual[i]) <= tolerance;
    if (!ok) {
      return ::testing::AssertionFailure()
             << "element " << i << ": expected " << ShowAll<N>(expected) << ", got " << ShowAll<N>(actual);
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Same(float e, float a) { return CompareAll<1>(&e, &a, -1.0f); }
inline ::testing::AssertionResult Same(const Vec3f& e, const Vec3f& a) { return CompareAll<3>(&e.x, &a.x, -1.0f); }
inline ::testing::AssertionResult Same(const Quatf& e, const Quatf& a) { return CompareAll<4>(&e.x, &a.x, -1.0f); }
inline ::testing::AssertionResult Same(const Mat4f& e, const Mat4f& a) { return CompareAll<16>(e.m, a.m, -1.0f); }

inline ::testing::AssertionResult Near(float e, float a, float tol) { return CompareAll<1>(&e, &a, tol); }
inline ::testing::AssertionResult Near(const Vec3f& e, const Vec3f& a, float tol) {
  return CompareAll<3>(&e.x, &a.x, tol);
}
inline ::testing::AssertionResult Near(const Quatf& e, const Quatf& a, float tol) {
  return CompareAll<4>(&e.x, &a.x, tol);
}
inline ::testing::AssertionResult Near(const Mat4f& e, const Mat4f& a, float tol) {
  return CompareAll<16>(e.m, a.m, tol);
}

// Equal values regardless of the sign of zeros.
inline ::testing::AssertionResult Equal(const Vec3f& e, const Vec3f& a) { return CompareAll<3>(&e.x, &a.x, 0.0f); }
inline ::testing::AssertionResult Equal(const Quatf& e, const Quatf& a) { return CompareAll<4>(&e.x, &a.x, 0.0f); }
inline ::testing::AssertionResult Equal(const Mat4f& e, const Mat4f& a) { return CompareAll<16>(e.m, a.m, 0.0f); }

// diag(x, y, z, 1).
inline Mat4f Diag(float x, float y, float z) { return {{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}}; }

// m with its translation replaced by (x, y, z).
inline Mat4f WithTranslation(Mat4f m, float x, float y, float z) {
  m.m[3] = x;
  m.m[7] = y;
  m.m[11] = z;
  return m;
}

}  // namespace mathtest
