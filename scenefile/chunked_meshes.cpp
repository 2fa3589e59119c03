// Mesh chunks of chunked files: vertices, edges, polygons and UV sets, in
// pass 1 (counted and read through) and pass 2 (stored).
//
// The vertex, edge and UV-set sub-chunks of every mesh fill the scene-wide
// arrays from index 0, so a later mesh writes over an earlier one. Those
// arrays hold as many elements as the last sub-chunk of their kind counted;
// records beyond that are read through and dropped.
#include "model/buffers.h"
#include "model/counted_array.h"
#include "scenefile/chunked_internal.h"

namespace {

constexpr uint32_t kPolygonHeadBytes = 20;  // K, S, group, material, reserved

// Reads one vertex record as the header's flags lay it out and, unless
// vertex is null, stores its position, colour (1, 1, 1, 1 when the file
// stores none) and weight list. Normals and the further 24 bytes are read
// past.
int ReadChunkedVertex(SceneFile& file, uint32_t flags, ModelVertex* vertex) {
  Vec3f position;
  Rgba color{1, 1, 1, 1};
  if (!file.ReadVec3(position)) return Refuse(file, "vertex.position");
  if ((flags & kChunkedVertexNormal) && !file.Skip(12)) return Refuse(file, "vertex.normal");
  if ((flags & kChunkedVertexExtra) && !(file.Skip(12) && file.Skip(12))) return Refuse(file, "vertex.extra");
  if ((flags & kChunkedVertexColor) && !file.ReadRgba(color)) return Refuse(file, "vertex.color");
  if (vertex) {
    vertex->position = position;
    vertex->color = color;
  }
  if (!(flags & kChunkedVertexWeights)) return 1;
  int32_t weights = 0;
  if (!file.ReadI32(weights)) return Refuse(file, "vertex.weightCount");
  if (weights <= 0) return 1;
  if (!file.RemainingCanHold(weights, sizeof(VertexWeight))) return Refuse(file, "vertex.weightCount");
  if (!vertex) return Check(file, file.Skip(uint64_t(weights) * sizeof(VertexWeight)), "vertex.weight");
  // A new list replaces the one an earlier mesh gave this vertex.
  if (!vertex->AllocWeights(weights)) return RefuseAllocation(file);
  return Check(file, file.ReadBytes(vertex->weights, uint32_t(weights) * sizeof(VertexWeight)), "vertex.weight");
}

// Reads one polygon record into polygon: exactly K corners with their
// vertex and edge indices, and S UV channels of K UV and UV-edge indices
// each. The polygon gets no corner colours and no edge flags. A polygon of
// no corners gets no channels: they would hold nothing. 0 for a negative K
// or S, pairs that do not lie in the data, or a failed allocation.
int ReadChunkedPolygon(SceneFile& file, ModelPolygon& polygon, CornerPool& pool) {
  int32_t corners = 0;
  int32_t channels = 0;
  if (!file.ReadI32(corners) || !file.ReadI32(channels) || !file.ReadI32(polygon.group) ||
      !file.ReadI32(polygon.material) || !file.ReadU32(polygon.reserved)) {
    return Refuse(file, "polygon.head");
  }
  if (corners < 0) return Refuse(file, "polygon.cornerCount");
  if (channels < 0) return Refuse(file, "polygon.channelCount");
  if (corners == 0) return 1;
  // K pairs, then S times K pairs, before anything is allocated for them.
  if (!file.RemainingCanHold(corners, 8)) return Refuse(file, "polygon.cornerCount");
  if (!file.Fits(uint64_t(corners) * (1 + uint64_t(channels)) * 8)) return Refuse(file, "polygon.channelCount");
  polygon.cornerCount = corners;
  if (!AllocIndexBuffer(polygon.cornerVertices, corners, &pool) ||
      !AllocIndexBuffer(polygon.cornerEdges, corners, &pool)) {
    return RefuseAllocation(file);
  }
  if (channels > 0) {
    if (!AllocArray(polygon.uvChannelCount, polygon.uvChannels, channels, &pool, FreeBufferPair, NoDefaults{})) {
      return RefuseAllocation(file);
    }
    for (int32_t c = 0; c < channels; ++c) {
      PolygonUvChannel& channel = polygon.uvChannels[c];
      if (!AllocIndexBuffer(channel.uvIndices, corners, &pool) ||
          !AllocIndexBuffer(channel.uvEdgeIndices, corners, &pool)) {
        return RefuseAllocation(file);
      }
    }
  }
  // The pairs lie in the data (tested above): these reads cannot fail.
  for (int32_t i = 0; i < corners; ++i) {
    if (!file.ReadI32(polygon.cornerVertices[i]) || !file.ReadI32(polygon.cornerEdges[i])) {
      return Refuse(file, "polygon.corner");
    }
  }
  for (int32_t c = 0; c < channels; ++c) {
    PolygonUvChannel& channel = polygon.uvChannels[c];
    for (int32_t i = 0; i < corners; ++i) {
      if (!file.ReadI32(channel.uvIndices[i]) || !file.ReadI32(channel.uvEdgeIndices[i])) {
        return Refuse(file, "polygon.uv");
      }
    }
  }
  return 1;
}

// Pass 1 of a polygon record: its fields read through, no pairs when K or S
// is 0 or less; what it will cost goes into the load's plan.
int StepOverChunkedPolygon(SceneFile& file) {
  int32_t corners = 0;
  int32_t channels = 0;
  if (!file.ReadI32(corners) || !file.ReadI32(channels) || !file.Skip(12)) return Refuse(file, "polygon.head");
  if (corners <= 0) return 1;
  if (!file.RemainingCanHold(corners, 8) || !file.Skip(uint64_t(corners) * 8)) {
    return Refuse(file, "polygon.cornerCount");
  }
  if (!ModelBudgetPlan(PolygonCostBytes(corners))) return Refuse(file, kRefusedBudget);
  return Check(file, channels <= 0 || file.Skip(uint64_t(corners) * uint64_t(channels) * 8), "polygon.channelCount");
}

// A coordinates sub-chunk: n records of 12 bytes, stored into set unless it
// is null.
int UvCoordChunk(SceneFile& file, UvSet* set) {
  int32_t n = 0;
  if (!file.ReadI32(n)) return Refuse(file, "uvset.coordCount");
  if (n <= 0) return 1;
  if (!file.RemainingCanHold(n, sizeof(UvCoord))) return Refuse(file, "uvset.coordCount");
  if (!set) return Check(file, file.Skip(uint64_t(n) * sizeof(UvCoord)), "uvset.coord");
  if (!set->AllocCoords(n)) return RefuseAllocation(file);
  return Check(file, file.ReadBytes(set->coords, uint32_t(n) * sizeof(UvCoord)), "uvset.coord");
}

}  // namespace

int SceneFile::CountMeshChunk(const ChunkedFileHeader& header, uint32_t end) {
  return WalkChunks(*this, end, [&](uint32_t tag, uint32_t subEnd) -> int {
    int32_t n = 0;
    switch (tag) {
      case kChunkVertices:
        return CountVertexChunk(header);
      case kChunkEdges: {
        uint32_t noPosition = 0;  // none is kept for the scene-wide arrays
        return CountSection(*this, noPosition, kHeaderEdges, [&] { return ReadEdgeRecord(nullptr); });
      }
      case kChunkPolygons:
        return CountPolygonChunk();
      case kChunkUvSets:
        if (!ReadI32(n)) return Refuse(*this, "uvsets.count");
        // Each announced UV set could at least be an empty chunk of 8 bytes.
        if (!RemainingCanHold(n, 8)) return Refuse(*this, "uvsets.count");
        if (n > 0 && !ModelBudgetPlan(uint64_t(n) * sizeof(UvSet))) return Refuse(*this, kRefusedBudget);
        model.headerCounts[kHeaderUvSets] = n;
        return WalkChunks(*this, subEnd, [&](uint32_t inner, uint32_t innerEnd) {
          return inner == kChunkUvSet ? CountUvSetChunk(header, innerEnd) : 1;
        });
      default:
        return 1;
    }
  });
}

int SceneFile::ReadMeshChunk(const ChunkedFileHeader& header, uint32_t end, ModelMesh* mesh) {
  if (!mesh) return Refuse(*this, "meshes.count");  // more mesh chunks than pass 1 counted
  return WalkChunks(*this, end, [&](uint32_t tag, uint32_t subEnd) -> int {
    switch (tag) {
      case kChunkVertices:
        return ReadVertexChunk(header, mesh);
      case kChunkEdges:
        return ReadEdgeChunk(header, mesh);
      case kChunkPolygons:
        return ReadPolygonChunk(header, mesh);
      case kChunkUvSets: {
        int32_t n = 0;
        if (!ReadI32(n)) return Refuse(*this, "uvsets.count");
        int32_t j = 0;
        if (!WalkChunks(*this, subEnd, [&](uint32_t inner, uint32_t innerEnd) {
              if (inner != kChunkUvSet) return 1;
              UvSet* set = j < model.uvSetCount ? &model.uvSets[j] : nullptr;
              ++j;
              return ReadUvSetChunk(header, innerEnd, set);
            })) {
          return kSceneFileFailed;
        }
        model.headerCounts[kHeaderUvSets] = n;
        return 1;
      }
      default:
        return 1;
    }
  });
}

int SceneFile::CountVertexChunk(const ChunkedFileHeader& header) {
  uint32_t noPosition = 0;  // none is kept for the scene-wide arrays
  return CountSection(*this, noPosition, kHeaderVertices,
                      [&] { return ReadChunkedVertex(*this, header.flags, nullptr); });
}

int SceneFile::ReadVertexChunk(const ChunkedFileHeader& header, ModelMesh* mesh) {
  if (!mesh) return Refuse(*this, "mesh.record");
  return RecordChunk(*this, model.vertices, model.vertexCount,
                     [&](ModelVertex* vertex) { return ReadChunkedVertex(*this, header.flags, vertex); });
}

int SceneFile::ReadEdgeChunk(const ChunkedFileHeader&, ModelMesh* mesh) {
  if (!mesh) return Refuse(*this, "mesh.record");
  return RecordChunk(*this, model.edges, model.edgeCount, [&](ModelEdge* edge) { return ReadEdgeRecord(edge); });
}

int SceneFile::CountPolygonChunk() {
  int32_t n = 0;
  if (!ReadI32(n)) return Refuse(*this, "polygons.count");
  for (int32_t i = 0; i < n; ++i) {
    if (!StepOverChunkedPolygon(*this)) return kSceneFileFailed;
  }
  return 1;
}

int SceneFile::ReadPolygonChunk(const ChunkedFileHeader&, ModelMesh* mesh) {
  if (!mesh) return Refuse(*this, "mesh.record");
  int32_t n = 0;
  if (!ReadI32(n)) return Refuse(*this, "polygons.count");
  if (n <= 0) return 1;
  if (!RemainingCanHold(n, kPolygonHeadBytes)) return Refuse(*this, "polygons.count");
  // New polygons replace those an earlier chunk gave the mesh.
  if (!mesh->AllocPolygons(n)) return RefuseAllocation(*this);
  CornerPool pool;  // the polygons' index buffers share its blocks
  for (int32_t j = 0; j < n; ++j) {
    if (!ReadChunkedPolygon(*this, mesh->polygons[j], pool)) return kSceneFileFailed;
  }
  return 1;
}

int SceneFile::CountUvSetChunk(const ChunkedFileHeader&, uint32_t end) {
  NameString name;
  if (!ReadString(name)) return Refuse(*this, "uvset.name");
  return WalkChunks(*this, end, [&](uint32_t tag, uint32_t) -> int {
    switch (tag) {
      case kChunkUvCoords:
        return UvCoordChunk(*this, nullptr);
      case kChunkUvEdges:
        return RecordChunk<UvEdge>(*this, nullptr, 0, [&](UvEdge* edge) { return ReadUvEdgeRecord(edge); });
      default:
        return 1;
    }
  });
}

int SceneFile::ReadUvSetChunk(const ChunkedFileHeader& header, uint32_t end, UvSet* set) {
  if (!set) return Refuse(*this, "uvsets.count");  // more UV-set chunks than the array holds
  NameString name;                                 // the set keeps the name its allocation gave it
  if (!ReadString(name)) return Refuse(*this, "uvset.name");
  return WalkChunks(*this, end, [&](uint32_t tag, uint32_t) -> int {
    switch (tag) {
      case kChunkUvCoords:
        return UvCoordChunk(*this, set);
      case kChunkUvEdges:
        return ReadUvEdgeChunk(header, set);
      default:
        return 1;
    }
  });
}

int SceneFile::ReadUvEdgeChunk(const ChunkedFileHeader&, UvSet* set) {
  if (!set) return Refuse(*this, "uvset.record");
  int32_t n = 0;
  if (!ReadI32(n)) return Refuse(*this, "uvset.edgeCount");
  if (n <= 0) return 1;
  if (!RemainingCanHold(n, 40)) return Refuse(*this, "uvset.edgeCount");
  if (!set->AllocEdges(n)) return RefuseAllocation(*this);
  for (int32_t i = 0; i < n; ++i) {
    if (!ReadUvEdgeRecord(&set->edges[i])) return kSceneFileFailed;
  }
  return 1;
}
