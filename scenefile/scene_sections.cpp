// The sections of versions 6 to 33 other than the materials: lights,
// cameras, groups, vertices, edges, UV sets, meshes with their polygons,
// bones and animations, in the record forms of version 30 and later and of
// the older versions.
//
// One record reader serves both passes: the counting pass gives it no
// record, so that both read exactly the same bytes. Every array a record
// owns is allocated only after the remaining bytes were found to hold its
// stored count.
#include <algorithm>
#include <cstring>
#include <limits>

#include "model/buffers.h"
#include "scenefile/record_fields.h"
#include "scenefile/scene_file.h"
#include "scenefile/section_pass.h"

namespace {

// Smallest stored sizes, for the count checks before an allocation.
constexpr uint32_t kMinPolygonBytes = 20;  // both forms (below 30: K >= 1)
constexpr uint32_t kMinTrackBytes = 12;    // three key counts

uint32_t VersionOf(const SceneFileHeader& header) { return header.slots[kSlotVersion]; }

// Pass 2 of a section: record i into element i of the array the allocation
// made.
template <class Record, class ReadOne>
int FillSection(SceneFile& file, int32_t arrayCount, Record* records, ReadOne readOne) {
  int32_t count;
  if (!ReadSectionCount(file, arrayCount, records, count)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!readOne(&records[i])) return 0;
  }
  return 1;
}

// The ten stored fields of an edge or a UV edge: every field of the record
// in order but the second, which becomes 0.
template <class Edge>
int ReadTenFields(SceneFile& file, Edge* edge) {
  static_assert(sizeof(Edge) == 11 * sizeof(uint32_t));
  uint32_t fields[11] = {};
  for (int i = 0; i < 11; ++i) {
    if (i != 1 && !file.ReadU32(fields[i])) return 0;
  }
  if (edge) std::memcpy(static_cast<void*>(edge), fields, sizeof fields);
  return 1;
}

// Reads n keys of one kind; the list is allocated (when n is above 0 and a
// track is given) before the keys are read.
template <class Key, class ReadKey>
int ReadKeyList(SceneFile& file, AnimTrack* track, int (AnimTrack::*alloc)(int32_t),
                Key* AnimTrack::*keys, uint32_t keyBytes, ReadKey readKey) {
  int32_t count;
  if (!file.ReadI32(count)) return 0;
  if (track && count > 0) {
    if (!file.RemainingCanHold(count, keyBytes) || !(track->*alloc)(count)) return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    Key scratch;
    if (!readKey(track ? (track->*keys)[i] : scratch)) return 0;
  }
  return 1;
}

// A polygon below version 30. Its UV values are stored with it; corner c of
// the polygon has the running number firstCorner + c over the whole file,
// which is its UV index and the coordinate of the scene UV set that takes
// the value. A corner count of 0 or less is refused: the running numbers
// would leave the coordinate arrays made from the corner total.
int ReadOldPolygon(SceneFile& file, uint32_t version, ModelPolygon* polygon, int32_t group,
                   int64_t firstCorner, int32_t& corners, CornerPool* pool) {
  int32_t channels, material;
  uint32_t reserved;
  if (!file.ReadI32(corners) || !file.ReadI32(channels) || !file.ReadI32(material) ||
      !file.ReadU32(reserved)) {
    return 0;
  }
  if (corners <= 0) return 0;
  if (polygon) {
    if (!file.RemainingCanHold(corners, 4) || !polygon->AllocCorners(corners, pool)) return 0;
    polygon->group = group;
    polygon->material = material;
    polygon->reserved = reserved;
  }
  for (int32_t c = 0; c < corners; ++c) {
    int32_t vertex;
    if (!file.ReadI32(vertex)) return 0;
    if (polygon) polygon->cornerVertices[c] = vertex;
  }
  const uint32_t valueBytes = version < 10 ? 12 : 8;
  const int32_t kept = std::clamp(channels, 0, 2);
  SceneModel& model = file.model;
  for (int32_t b = 0; b < kept; ++b) {
    UvSet* set = polygon && b < model.uvSetCount ? &model.uvSets[b] : nullptr;
    for (int32_t c = 0; c < corners; ++c) {
      float u, v;
      if (!file.ReadF32(u) || !file.ReadF32(v) || !file.Skip(valueBytes - 8)) return 0;
      if (!polygon) continue;
      const int64_t number = firstCorner + c;
      if (number > std::numeric_limits<int32_t>::max()) return 0;
      polygon->uvChannels[b].uvIndices[c] = int32_t(number);
      if (set && set->coords) {
        if (number >= set->coordCount) return 0;
        set->coords[number].u = u;
        set->coords[number].v = v;
      }
    }
  }
  // Channels beyond the model's two: read past.
  return channels > 2 ? file.Skip(uint64_t(channels - 2) * uint64_t(corners) * valueBytes) : 1;
}

// A mesh record (version 30 and later) or a mesh block (below 30: its group
// number first). cornerRun counts the corners of every polygon so far. The
// polygons' index buffers share the blocks of one pool.
int ReadMesh(SceneFile& file, const SceneFileHeader& header, ModelMesh* mesh, int64_t& cornerRun) {
  const uint32_t version = VersionOf(header);
  CornerPool pool;
  int32_t group = 0;
  int32_t count;
  if (version < 30 && !file.ReadI32(group)) return 0;
  if (!file.ReadI32(count)) return 0;
  if (mesh && count > 0) {
    if (!file.RemainingCanHold(count, kMinPolygonBytes) || !mesh->AllocPolygons(count)) return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    ModelPolygon* polygon = mesh ? &mesh->polygons[i] : nullptr;
    int32_t corners;
    if (version >= 30 ? !file.ReadPolygonRecord(polygon, corners, &pool)
                      : !ReadOldPolygon(file, version, polygon, group, cornerRun, corners, &pool)) {
      return 0;
    }
    // The counting pass: what the polygon will cost, against the budget.
    if (!mesh && corners > 0 && !ModelBudgetPlan(PolygonCostBytes(corners))) return 0;
    cornerRun += corners;
  }
  return 1;
}

}  // namespace

// ---- records ----------------------------------------------------------------

int SceneFile::ReadLightRecord(const SceneFileHeader& header, ModelLight* light) {
  ModelLight scratch;
  ModelLight& l = light ? *light : scratch;
  if (VersionOf(header) < 30) {
    return ReadString(l.name) && ReadI32(l.kind) && ReadVec3(l.transform.origin) && ReadRgba(l.color);
  }
  FieldReader reader{*this};
  LightFields(reader, l);
  return reader.Result();
}

int SceneFile::ReadCameraRecord(const SceneFileHeader& header, ModelCamera* camera) {
  ModelCamera scratch;
  ModelCamera& c = camera ? *camera : scratch;
  if (VersionOf(header) >= 30) {
    FieldReader reader{*this};
    CameraFields(reader, c);
    return reader.Result();
  }
  return ReadString(c.name) && ReadI32(c.kind) && ReadVec3(c.transform.xAxis) &&
         ReadVec3(c.transform.yAxis) && ReadVec3(c.transform.zAxis) && ReadVec3(c.transform.origin) &&
         ReadF32(c.fieldOfView) && ReadF32(c.nearClip) && ReadF32(c.farClip);
}

int SceneFile::ReadGroupRecord(const SceneFileHeader& header, ModelGroup* group) {
  ModelGroup scratch;
  ModelGroup& g = group ? *group : scratch;
  if (VersionOf(header) < 30) return ReadString(g.name);
  FieldReader reader{*this};
  GroupFields(reader, g);
  return reader.Result();
}

int SceneFile::ReadVertexRecord(const SceneFileHeader& header, ModelVertex* vertex) {
  const uint32_t flags = header.slots[kSlotFlags];
  Vec3f position;
  Rgba color = {1, 1, 1, 1};
  int32_t count;
  if (!ReadVec3(position)) return 0;
  if ((flags & kSceneFlagNormals) && !Skip(12)) return 0;
  if ((flags & kSceneFlagColors) && !ReadRgba(color)) return 0;
  if (!ReadI32(count)) return 0;
  if (vertex) {
    vertex->position = position;
    vertex->color = color;
    if (count > 0 && (!RemainingCanHold(count, 8) || !vertex->AllocWeights(count))) return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    VertexWeight weight;
    if (!ReadI32(weight.bone) || !ReadF32(weight.weight)) return 0;
    if (vertex) vertex->weights[i] = weight;
  }
  return 1;
}

int SceneFile::ReadEdgeRecord(ModelEdge* edge) { return ReadTenFields(*this, edge); }

int SceneFile::ReadUvEdgeRecord(UvEdge* edge) { return ReadTenFields(*this, edge); }

int SceneFile::ReadUvSetRecord(UvSet* set) {
  NameString scratchName;
  int32_t coordCount, edgeCount;
  if (!ReadString(set ? set->name : scratchName) || !ReadI32(coordCount)) return 0;
  if (set && coordCount > 0) {
    if (!RemainingCanHold(coordCount, 12) || !set->AllocCoords(coordCount)) return 0;
  }
  for (int32_t i = 0; i < coordCount; ++i) {
    UvCoord coord;
    if (!ReadU32(coord.reserved) || !ReadF32(coord.u) || !ReadF32(coord.v)) return 0;
    if (set) set->coords[i] = coord;
  }
  if (!ReadI32(edgeCount)) return 0;
  if (set && edgeCount > 0) {
    if (!RemainingCanHold(edgeCount, 40) || !set->AllocEdges(edgeCount)) return 0;
  }
  for (int32_t i = 0; i < edgeCount; ++i) {
    if (!ReadUvEdgeRecord(set ? &set->edges[i] : nullptr)) return 0;
  }
  return 1;
}

int SceneFile::ReadPolygonRecord(ModelPolygon* polygon, int32_t& corners, CornerPool* pool) {
  int32_t channels, group, material;
  uint32_t reserved;
  if (!ReadI32(corners) || !ReadI32(channels) || !ReadI32(group) || !ReadI32(material) ||
      !ReadU32(reserved)) {
    return 0;
  }
  if (polygon) {
    if (!RemainingCanHold(corners, 8) || !polygon->AllocCorners(corners, pool)) return 0;
    polygon->group = group;
    polygon->material = material;
    polygon->reserved = reserved;
  }
  for (int32_t c = 0; c < corners; ++c) {
    int32_t vertex, edge;
    if (!ReadI32(vertex) || !ReadI32(edge)) return 0;
    if (polygon) {
      polygon->cornerVertices[c] = vertex;
      polygon->cornerEdges[c] = edge;
    }
  }
  const int32_t kept = std::clamp(channels, 0, 2);
  for (int32_t b = 0; b < kept; ++b) {
    for (int32_t c = 0; c < corners; ++c) {
      int32_t uv, uvEdge;
      if (!ReadI32(uv) || !ReadI32(uvEdge)) return 0;
      if (polygon) {
        polygon->uvChannels[b].uvIndices[c] = uv;
        polygon->uvChannels[b].uvEdgeIndices[c] = uvEdge;
      }
    }
  }
  // Channels beyond the model's two are read past; the corner pairs just
  // read bound corners * 8 by the data, so the product cannot wrap.
  if (channels > 2 && corners > 0) return Skip(uint64_t(channels - 2) * uint64_t(corners) * 8);
  return 1;
}

int SceneFile::ReadBoneRecord(const SceneFileHeader& header, ModelBone* bone) {
  ModelBone scratch;
  ModelBone& b = bone ? *bone : scratch;
  const uint32_t version = VersionOf(header);
  if (version >= 30) {
    FieldReader reader{*this};
    BoneFields(reader, b);
    return reader.Result();
  }
  if (!ReadString(b.name) || !ReadI32(b.parent)) return 0;
  b.transform.scale = {1, 1, 1};
  if (!ReadVec3(b.transform.origin) || !ReadQuat(b.transform.rotation)) return 0;
  if (version >= 9 && !ReadVec3(b.transform.scale)) return 0;
  return ReadRgba(b.color);
}

int SceneFile::ReadAnimationRecord(ModelAnimation* animation, int32_t tracksKept) {
  ModelAnimation scratch;
  ModelAnimation& a = animation ? *animation : scratch;
  int32_t stored;
  FieldReader reader{*this};
  AnimationHeadFields(reader, a);
  if (!reader.Result() || !ReadI32(stored)) return 0;
  // Tracks are made here, as many as are stored and kept: one per bone
  // for every animation before reading would grow with animations times
  // bones, not with the file.
  const int32_t kept = animation ? std::clamp(stored, 0, std::max(tracksKept, 0)) : 0;
  if (kept > 0 && (!RemainingCanHold(kept, kMinTrackBytes) || !animation->AllocTracks(kept))) return 0;
  for (int32_t j = 0; j < stored; ++j) {
    if (!ReadTrackRecord(j < kept ? &animation->tracks[j] : nullptr)) return 0;
  }
  return 1;
}

int SceneFile::ReadTrackRecord(AnimTrack* track) {
  auto position = [this](PositionKey& k) { return ReadF32(k.time) && ReadVec3(k.position); };
  auto rotation = [this](RotationKey& k) { return ReadF32(k.time) && ReadQuat(k.rotation); };
  auto scale = [this](ScaleKey& k) { return ReadF32(k.time) && ReadVec3(k.scale); };
  return ReadKeyList(*this, track, &AnimTrack::AllocPositionKeys, &AnimTrack::positionKeys, 16, position) &&
         ReadKeyList(*this, track, &AnimTrack::AllocRotationKeys, &AnimTrack::rotationKeys, 20, rotation) &&
         ReadKeyList(*this, track, &AnimTrack::AllocScaleKeys, &AnimTrack::scaleKeys, 16, scale);
}

// ---- sections ---------------------------------------------------------------

int SceneFile::CountLights(const SceneFileHeader& header) {
  return CountSection(*this, model.lightPos, kHeaderLights,
                      [&] { return ReadLightRecord(header, nullptr); });
}
int SceneFile::ReadLights(const SceneFileHeader& header) {
  return FillSection(*this, model.lightCount, model.lights,
                     [&](ModelLight* light) { return ReadLightRecord(header, light); });
}

int SceneFile::CountCameras(const SceneFileHeader& header) {
  return CountSection(*this, model.cameraPos, kHeaderCameras,
                      [&] { return ReadCameraRecord(header, nullptr); });
}
int SceneFile::ReadCameras(const SceneFileHeader& header) {
  return FillSection(*this, model.cameraCount, model.cameras,
                     [&](ModelCamera* camera) { return ReadCameraRecord(header, camera); });
}

int SceneFile::CountGroups(const SceneFileHeader& header) {
  return CountSection(*this, model.groupPos, kHeaderGroups,
                      [&] { return ReadGroupRecord(header, nullptr); });
}
int SceneFile::ReadGroups(const SceneFileHeader& header) {
  return FillSection(*this, model.groupCount, model.groups,
                     [&](ModelGroup* group) { return ReadGroupRecord(header, group); });
}

int SceneFile::CountVertices(const SceneFileHeader& header) {
  return CountSection(*this, model.vertexPos, kHeaderVertices,
                      [&] { return ReadVertexRecord(header, nullptr); });
}
int SceneFile::ReadVertices(const SceneFileHeader& header) {
  return FillSection(*this, model.vertexCount, model.vertices,
                     [&](ModelVertex* vertex) { return ReadVertexRecord(header, vertex); });
}

int SceneFile::CountEdges(const SceneFileHeader&) {
  return CountSection(*this, model.edgePos, kHeaderEdges, [&] { return ReadEdgeRecord(nullptr); });
}
int SceneFile::ReadEdges(const SceneFileHeader&) {
  return FillSection(*this, model.edgeCount, model.edges,
                     [&](ModelEdge* edge) { return ReadEdgeRecord(edge); });
}

int SceneFile::CountUvSets(const SceneFileHeader&) {
  return CountSection(*this, model.uvSetPos, kHeaderUvSets, [&] { return ReadUvSetRecord(nullptr); });
}
int SceneFile::ReadUvSets(const SceneFileHeader&) {
  return FillSection(*this, model.uvSetCount, model.uvSets,
                     [&](UvSet* set) { return ReadUvSetRecord(set); });
}

int SceneFile::CountMeshes(const SceneFileHeader& header) {
  int64_t cornerRun = 0;
  model.cornerTotal = 0;
  if (!CountSection(*this, model.meshPos, kHeaderMeshes,
                    [&] { return ReadMesh(*this, header, nullptr, cornerRun); })) {
    return 0;
  }
  model.cornerTotal = int32_t(std::clamp<int64_t>(cornerRun, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  return 1;
}
int SceneFile::ReadMeshes(const SceneFileHeader& header) {
  int64_t cornerRun = 0;
  return FillSection(*this, model.meshCount, model.meshes,
                     [&](ModelMesh* mesh) { return ReadMesh(*this, header, mesh, cornerRun); });
}

int SceneFile::CountBones(const SceneFileHeader& header) {
  return CountSection(*this, model.bonePos, kHeaderBones,
                      [&] { return ReadBoneRecord(header, nullptr); });
}
int SceneFile::ReadBones(const SceneFileHeader& header) {
  return FillSection(*this, model.boneCount, model.bones,
                     [&](ModelBone* bone) { return ReadBoneRecord(header, bone); });
}

int SceneFile::CountAnimations(const SceneFileHeader&) {
  return CountSection(*this, model.animationPos, kHeaderAnimations,
                      [&] { return ReadAnimationRecord(nullptr, 0); });
}
int SceneFile::ReadAnimations(const SceneFileHeader&) {
  return FillSection(*this, model.animationCount, model.animations, [&](ModelAnimation* animation) {
    return ReadAnimationRecord(animation, model.boneCount);
  });
}
