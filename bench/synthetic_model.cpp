/*
 * Fills scene models with synthetic animation keys, quad grids or triangle fans of a requested
 * size, each builder clearing the model first. The builders that vary their values make a fresh
 * sequence seeded at 12345, so one size always gives the same model. Both mesh builders go through
 * AddPolygonMesh, which leaves one mesh of uniform corner count whose corners they then set.
 */
#include "bench/synthetic_model.h"

#include <cmath>

namespace {

// A small deterministic pseudo-random sequence in [0, 1).
struct Sequence {
  uint32_t state = 12345;
  // The state's top 24 bits scaled by 2^-24, so the largest result is 16777215 / 16777216, just
  // below 1.
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) * (1.0f / 16777216.0f);
  }
};

}  // namespace

ModelMesh& AddPolygonMesh(SceneModel& model, int32_t polygons, int32_t corners) {
  model.AllocMeshes(1);
  ModelMesh& mesh = model.meshes[0];
  mesh.AllocPolygons(polygons);
  for (int32_t p = 0; p < polygons; ++p) mesh.polygons[p].AllocCorners(corners);
  return mesh;
}

void BuildAnimatedModel(SceneModel& model, int32_t keys) {
  model.Clear();
  ModelAnimation& animation = *model.AddAnimation();
  animation.frameRate = 30;
  animation.AllocTracks(kBenchTracks);
  // Rounds down: 10,000 keys give 10000 / 48 = 208 keys a kind, 9,984 keys in all.
  const int32_t perKind = keys / (3 * kBenchTracks);
  // 1.5 frames at 30 frames per second: 0.05 s between keys.
  const float spacing = 1.5f / 30.0f;
  Sequence random;
  for (int32_t j = 0; j < kBenchTracks; ++j) {
    AnimTrack& track = animation.tracks[j];
    track.AllocPositionKeys(perKind);
    track.AllocRotationKeys(perKind);
    track.AllocScaleKeys(perKind);
    for (int32_t k = 0; k < perKind; ++k) {
      const float t = float(k) * spacing;
      const float angle = random.Next() * 3.0f;
      track.positionKeys[k] = {t, {random.Next(), random.Next(), random.Next()}};
      // Unit length for any angle, since sin² + cos² = 1.
      track.rotationKeys[k] = {t, {0, std::sin(angle), 0, std::cos(angle)}};
      track.scaleKeys[k] = {t, {1 + random.Next(), 1, 1}};
    }
  }
}

void BuildGridMesh(SceneModel& model, int32_t polygons, int32_t hardEvery) {
  model.Clear();
  // 10,000 polygons give width 100 and 100 rows, so 101 × 101 = 10,201 vertices; a short last row
  // still gets its full vertex row.
  const int32_t width = int32_t(std::ceil(std::sqrt(double(polygons))));
  const int32_t rows = (polygons + width - 1) / width;
  const int32_t stride = width + 1;
  model.AllocVertices(stride * (rows + 1));
  Sequence random;
  for (int32_t v = 0; v < model.vertexCount; ++v) {
    model.vertices[v].position = {float(v % stride) + 0.1f * random.Next(), float(v / stride) + 0.1f * random.Next(),
                                  0};
  }
  ModelMesh& mesh = AddPolygonMesh(model, polygons, 4);
  for (int32_t p = 0; p < polygons; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    // Quad p sits at row p / width, column p % width; with width 100, p = 150 gives corner 151 and
    // quad {151, 152, 253, 252}.
    const int32_t corner = (p / width) * stride + p % width;
    const int32_t quad[4] = {corner, corner + 1, corner + stride + 1, corner + stride};
    // Testing hardEvery > 0 first avoids a modulo by zero.
    const bool hard = hardEvery > 0 && p % hardEvery == 0;
    for (int c = 0; c < 4; ++c) {
      polygon.cornerVertices[c] = quad[c];
      polygon.cornerEdgeFlags[c] = hard ? 0x200 : 0;
    }
  }
}

void BuildFanMesh(SceneModel& model, int32_t triangles, int32_t hardEvery) {
  model.Clear();
  model.AllocVertices(triangles + 1);
  model.vertices[0].position = {0, 0, 0};
  for (int32_t i = 0; i < triangles; ++i) {
    const double angle = 6.283185307179586 * i / triangles;
    model.vertices[i + 1].position = {float(std::cos(angle)), float(std::sin(angle)), 0};
  }
  ModelMesh& mesh = AddPolygonMesh(model, triangles, 3);
  for (int32_t i = 0; i < triangles; ++i) {
    ModelPolygon& polygon = mesh.polygons[i];
    polygon.cornerVertices[0] = 0;
    polygon.cornerVertices[1] = i + 1;
    // Wraps the last triangle to vertex 1: with 4 triangles, i = 3 gives 1.
    polygon.cornerVertices[2] = (i + 1) % triangles + 1;
  }
  // Spoke s runs from the centre to vertex s + 1: corner 0 of triangle s and
  // corner 2 of the triangle before it.
  for (int32_t s = 0; hardEvery > 0 && s < triangles; s += hardEvery) {
    mesh.polygons[s].cornerEdgeFlags[0] = 0x200;
    // For s = 0 this wraps to the last triangle.
    mesh.polygons[(s + triangles - 1) % triangles].cornerEdgeFlags[2] = 0x200;
  }
}
