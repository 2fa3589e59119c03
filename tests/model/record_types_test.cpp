#include "model/record_types.h"

#include <gtest/gtest.h>

#include "tests/maths/math_test_support.h"

using namespace mathtest;

namespace {

TEST(NodeTransformAxes, NormalisedColumnsOrRowsOfItsOwnMatrix) {
  NodeTransform t;
  t.Reset();
  t.origin = {1, 2, 3};
  t.scale = {4, 5, 6};
  t.rotation = {0, 0, 1, 0};
  t.extra[0] = 9;
  // Rows (0, 3, 4), (5, 0, 0), (0, 0, 0); the translation column does not
  // count.
  t.matrix = {{0, 3, 4, 9, 5, 0, 0, 9, 0, 0, 0, 9, 9, 9, 9, 9}};
  const Mat4f matrix = t.matrix;
  t.AxesFromMatrixColumns();
  EXPECT_TRUE(Same({0, 1, 0}, t.xAxis));
  EXPECT_TRUE(Same({1, 0, 0}, t.yAxis));
  EXPECT_TRUE(Same({1, 0, 0}, t.zAxis));
  t.AxesFromMatrixRows();
  EXPECT_TRUE(Same({0, 0.6f, 0.8f}, t.xAxis));
  EXPECT_TRUE(Same({1, 0, 0}, t.yAxis));
  EXPECT_TRUE(Same({0, 0, 0}, t.zAxis));
  // Nothing else changes.
  EXPECT_TRUE(Same(matrix, t.matrix));
  EXPECT_TRUE(Same({1, 2, 3}, t.origin));
  EXPECT_TRUE(Same({4, 5, 6}, t.scale));
  EXPECT_TRUE(Same({0, 0, 1, 0}, t.rotation));
  EXPECT_TRUE(Same(9.0f, t.extra[0]));
}

}  // namespace
