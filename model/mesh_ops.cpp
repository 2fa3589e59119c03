// Winding reversal, weight normalising, the weights of a mesh and the face
// normal of a polygon.
#include <algorithm>
#include <cmath>

#include "maths/vector_math.h"
#include "model/scene_model.h"

namespace {

// Reverses the first n values; a null array, such as absent colours or edge flags, is skipped, so
// callers need not check optional arrays.
void ReverseFirst(int32_t* values, int32_t n) {
  if (values) std::reverse(values, values + n);
}

}  // namespace

// Reverses in place, so that a polygon is never left half reversed.
void ModelPolygon::ReverseWinding() {
  // For example corners a, b, c, d become d, c, b, a in every reversed array.
  if (cornerCount < 3) return;
  ReverseFirst(cornerVertices, cornerCount);
  ReverseFirst(cornerColors, cornerCount);
  if (uvChannels) {
    for (int32_t k = 0; k < uvChannelCount; ++k) ReverseFirst(uvChannels[k].uvIndices, cornerCount);
  }
  ReverseFirst(cornerEdgeFlags, cornerCount);
}

void ModelVertex::NormalizeWeights() {
  if (!weights) return;
  for (int32_t i = 0; i < weightCount; ++i) {
    // Weights of a negative bone are zeroed before summing, so they take no share: bones 2 and -1
    // with 0.6 and 0.4 become 0.6 and 0, then 1.0 and 0.
    if (weights[i].bone < 0) weights[i].weight = 0;
  }
  float sum = 0;
  for (int32_t i = 0; i < weightCount; ++i) sum += weights[i].weight;
  // A zero sum returns early, so there is no division by zero and the weights stay 0.
  if (sum == 1.0f || sum == 0.0f) return;
  const float f = 1.0f / sum;
  for (int32_t i = 0; i < weightCount; ++i) weights[i].weight *= f;
}

void ModelMesh::FreeVertexWeights() {
  if (!vertices) return;
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i].FreeWeights();
}

Vec3f ModelMesh::FaceNormal(const ModelPolygon* polygon) const {
  Vec3f n = {0, 0, 0};
  if (!polygon || !polygon->cornerVertices || polygon->cornerCount < 3 || !vertices) return n;
  const int32_t corners[3] = {polygon->cornerVertices[0], polygon->cornerVertices[1],
                              polygon->cornerVertices[polygon->cornerCount - 1]};
  for (int32_t v : corners) {
    // Any corner index outside the vertex array gives the zero vector instead of a read past the
    // array.
    if (v < 0 || v >= vertexCount) return n;
  }
  const Vec3f& p0 = vertices[corners[0]].position;
  const Vec3f& p1 = vertices[corners[1]].position;
  const Vec3f& pl = vertices[corners[2]].position;
  const Vec3f a = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  const Vec3f b = {pl.x - p0.x, pl.y - p0.y, pl.z - p0.z};
  Vec3Cross(n, a, b);
  const float length = Vec3Length(n);
  // A zero length leaves the vector unscaled; NaN components, as from NaN positions, are then
  // cleared to 0.
  if (length > 0) {
    const float f = 1.0f / length;
    n = {n.x * f, n.y * f, n.z * f};
  }
  for (float* c : {&n.x, &n.y, &n.z}) {
    if (std::isnan(*c)) *c = 0;
  }
  return n;
}
