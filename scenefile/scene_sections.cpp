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
// made; then the bytes read so far may go back to the system.
template <class Record, class ReadOne>
int FillSection(SceneFile& file, int32_t arrayCount, Record* records, ReadOne readOne) {
  int32_t count;
  if (!ReadSectionCount(file, arrayCount, records, count)) return kSceneFileFailed;
  for (int32_t i = 0; i < count; ++i) {
    if (!readOne(&records[i])) return Refuse(file, "section.record");
  }
  file.GiveBackReadBytes();
  return 1;
}

// The ten stored fields of an edge or a UV edge: every field of the record
// in order but the second, which becomes 0. check names a refusal.
template <class Edge>
int ReadTenFields(SceneFile& file, Edge* edge, const char* check) {
  static_assert(sizeof(Edge) == 11 * sizeof(uint32_t));
  uint32_t fields[11] = {};
  for (int i = 0; i < 11; ++i) {
    if (i != 1 && !file.ReadU32(fields[i])) return Refuse(file, check);
  }
  if (edge) std::memcpy(static_cast<void*>(edge), fields, sizeof fields);
  return 1;
}

// Reads n keys of one kind; the list is allocated (when n is above 0 and a
// track is given) before the keys are read.
template <class Key, class ReadKey>
int ReadKeyList(SceneFile& file, AnimTrack* track, int (AnimTrack::*alloc)(int32_t), Key* AnimTrack::*keys,
                uint32_t keyBytes, ReadKey readKey) {
  int32_t count;
  if (!file.ReadI32(count)) return Refuse(file, "track.keyCount");
  if (track && count > 0) {
    if (!file.RemainingCanHold(count, keyBytes)) return Refuse(file, "track.keyCount");
    if (!(track->*alloc)(count)) return RefuseAllocation(file);
  }
  for (int32_t i = 0; i < count; ++i) {
    Key scratch;
    if (!readKey(track ? (track->*keys)[i] : scratch)) return Refuse(file, "track.key");
  }
  return 1;
}

// A polygon below version 30. Its UV values are stored with it; corner c of
// the polygon has the running number firstCorner + c over the whole file,
// which is its UV index and the coordinate of the scene UV set that takes
// the value. A corner count of 0 or less is refused: the running numbers
// would leave the coordinate arrays made from the corner total.
int ReadOldPolygon(SceneFile& file, uint32_t version, ModelPolygon* polygon, int32_t group, int64_t firstCorner,
                   int32_t& corners, CornerPool* pool) {
  int32_t channels, material;
  uint32_t reserved;
  if (!file.ReadI32(corners) || !file.ReadI32(channels) || !file.ReadI32(material) || !file.ReadU32(reserved)) {
    return Refuse(file, "polygon.head");
  }
  if (corners <= 0) return Refuse(file, "polygon.cornerCount");
  if (polygon) {
    if (!file.RemainingCanHold(corners, 4)) return Refuse(file, "polygon.cornerCount");
    if (!polygon->AllocCorners(corners, pool)) return RefuseAllocation(file);
    polygon->group = group;
    polygon->material = material;
    polygon->reserved = reserved;
  }
  for (int32_t c = 0; c < corners; ++c) {
    int32_t vertex;
    if (!file.ReadI32(vertex)) return Refuse(file, "polygon.corner");
    if (polygon) polygon->cornerVertices[c] = vertex;
  }
  const uint32_t valueBytes = version < 10 ? 12 : 8;
  const int32_t kept = std::clamp(channels, 0, 2);
  SceneModel& model = file.model;
  for (int32_t b = 0; b < kept; ++b) {
    UvSet* set = polygon && b < model.uvSetCount ? &model.uvSets[b] : nullptr;
    for (int32_t c = 0; c < corners; ++c) {
      float u, v;
      if (!file.ReadF32(u) || !file.ReadF32(v) || !file.Skip(valueBytes - 8)) return Refuse(file, "polygon.uv");
      if (!polygon) continue;
      const int64_t number = firstCorner + c;
      if (number > std::numeric_limits<int32_t>::max()) return Refuse(file, "polygon.uvIndex");
      polygon->uvChannels[b].uvIndices[c] = int32_t(number);
      if (set && set->coords) {
        if (number >= set->coordCount) return Refuse(file, "polygon.uvIndex");
        set->coords[number].u = u;
        set->coords[number].v = v;
      }
    }
  }
  // Channels beyond the model's two: read past.
  return channels <= 2 || file.Skip(uint64_t(channels - 2) * uint64_t(corners) * valueBytes)
             ? 1
             : Refuse(file, "polygon.channels");
}

// A mesh record (version 30 and later) or a mesh block (below 30: its group
// number first). cornerRun counts the corners of every polygon so far. The
// polygons' index buffers and channel arrays share the blocks of one pool;
// in the second pass the bytes read may go back to the system as it goes.
int ReadMesh(SceneFile& file, const SceneFileHeader& header, ModelMesh* mesh, int64_t& cornerRun) {
  const uint32_t version = VersionOf(header);
  CornerPool pool;
  int32_t group = 0;
  int32_t count;
  if (version < 30 && !file.ReadI32(group)) return Refuse(file, "mesh.group");
  if (!file.ReadI32(count)) return Refuse(file, "mesh.polygonCount");
  if (mesh && count > 0) {
    if (!file.RemainingCanHold(count, kMinPolygonBytes)) return Refuse(file, "mesh.polygonCount");
    if (!mesh->AllocPolygons(count)) return RefuseAllocation(file);
  }
  for (int32_t i = 0; i < count; ++i) {
    ModelPolygon* polygon = mesh ? &mesh->polygons[i] : nullptr;
    int32_t corners;
    if (version >= 30 ? !file.ReadPolygonRecord(polygon, corners, &pool)
                      : !ReadOldPolygon(file, version, polygon, group, cornerRun, corners, &pool)) {
      return Refuse(file, "mesh.polygon");
    }
    // The counting pass: what the polygon will cost, against the budget.
    if (!mesh && corners > 0 && !ModelBudgetPlan(PolygonCostBytes(corners))) return Refuse(file, kRefusedBudget);
    cornerRun += corners;
    if (mesh) file.GiveBackReadBytes();
  }
  return 1;
}

}  // namespace

// ---- records ----------------------------------------------------------------

int SceneFile::ReadLightRecord(const SceneFileHeader& header, ModelLight* light) {
  ModelLight scratch;
  ModelLight& l = light ? *light : scratch;
  if (VersionOf(header) < 30) {
    if (!ReadString(l.name)) return Refuse(*this, "light.name");
    return Check(*this, ReadI32(l.kind) && ReadVec3(l.transform.origin) && ReadRgba(l.color), "light.fields");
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
  if (!ReadString(c.name)) return Refuse(*this, "camera.name");
  if (!ReadI32(c.kind) || !ReadVec3(c.transform.xAxis) || !ReadVec3(c.transform.yAxis) ||
      !ReadVec3(c.transform.zAxis) || !ReadVec3(c.transform.origin)) {
    return Refuse(*this, "camera.fields");
  }
  return Check(*this, ReadF32(c.fieldOfView) && ReadF32(c.nearClip) && ReadF32(c.farClip), "camera.lens");
}

int SceneFile::ReadGroupRecord(const SceneFileHeader& header, ModelGroup* group) {
  ModelGroup scratch;
  ModelGroup& g = group ? *group : scratch;
  if (VersionOf(header) < 30) return Check(*this, ReadString(g.name), "group.name");
  FieldReader reader{*this};
  GroupFields(reader, g);
  return reader.Result();
}

int SceneFile::ReadVertexRecord(const SceneFileHeader& header, ModelVertex* vertex) {
  const uint32_t flags = header.slots[kSlotFlags];
  Vec3f position;
  Rgba color = {1, 1, 1, 1};
  int32_t count;
  if (!ReadVec3(position)) return Refuse(*this, "vertex.position");
  if ((flags & kSceneFlagNormals) && !Skip(12)) return Refuse(*this, "vertex.normal");
  if ((flags & kSceneFlagColors) && !ReadRgba(color)) return Refuse(*this, "vertex.color");
  if (!ReadI32(count)) return Refuse(*this, "vertex.weightCount");
  if (vertex) {
    vertex->position = position;
    vertex->color = color;
    if (count > 0 && !RemainingCanHold(count, 8)) return Refuse(*this, "vertex.weightCount");
    if (count > 0 && !vertex->AllocWeights(count)) return RefuseAllocation(*this);
  }
  for (int32_t i = 0; i < count; ++i) {
    VertexWeight weight;
    if (!ReadI32(weight.bone) || !ReadF32(weight.weight)) return Refuse(*this, "vertex.weight");
    if (vertex) vertex->weights[i] = weight;
  }
  return 1;
}

int SceneFile::ReadEdgeRecord(ModelEdge* edge) { return ReadTenFields(*this, edge, "edge"); }

int SceneFile::ReadUvEdgeRecord(UvEdge* edge) { return ReadTenFields(*this, edge, "uvedge"); }

int SceneFile::ReadUvSetRecord(UvSet* set) {
  NameString scratchName;
  int32_t coordCount, edgeCount;
  if (!ReadString(set ? set->name : scratchName)) return Refuse(*this, "uvset.name");
  if (!ReadI32(coordCount)) return Refuse(*this, "uvset.coordCount");
  if (set && coordCount > 0) {
    if (!RemainingCanHold(coordCount, 12)) return Refuse(*this, "uvset.coordCount");
    if (!set->AllocCoords(coordCount)) return RefuseAllocation(*this);
  }
  for (int32_t i = 0; i < coordCount; ++i) {
    UvCoord coord;
    if (!ReadU32(coord.reserved) || !ReadF32(coord.u) || !ReadF32(coord.v)) return Refuse(*this, "uvset.coord");
    if (set) set->coords[i] = coord;
  }
  if (!ReadI32(edgeCount)) return Refuse(*this, "uvset.edgeCount");
  if (set && edgeCount > 0) {
    if (!RemainingCanHold(edgeCount, 40)) return Refuse(*this, "uvset.edgeCount");
    if (!set->AllocEdges(edgeCount)) return RefuseAllocation(*this);
  }
  for (int32_t i = 0; i < edgeCount; ++i) {
    if (!ReadUvEdgeRecord(set ? &set->edges[i] : nullptr)) return kSceneFileFailed;
  }
  return 1;
}

int SceneFile::ReadPolygonRecord(ModelPolygon* polygon, int32_t& corners, CornerPool* pool) {
  int32_t channels, group, material;
  uint32_t reserved;
  if (!ReadI32(corners) || !ReadI32(channels) || !ReadI32(group) || !ReadI32(material) || !ReadU32(reserved)) {
    return Refuse(*this, "polygon.head");
  }
  if (polygon) {
    if (!RemainingCanHold(corners, 8)) return Refuse(*this, "polygon.cornerCount");
    if (!polygon->AllocCorners(corners, pool)) return RefuseAllocation(*this);
    polygon->group = group;
    polygon->material = material;
    polygon->reserved = reserved;
  }
  for (int32_t c = 0; c < corners; ++c) {
    int32_t vertex, edge;
    if (!ReadI32(vertex) || !ReadI32(edge)) return Refuse(*this, "polygon.corner");
    if (polygon) {
      polygon->cornerVertices[c] = vertex;
      polygon->cornerEdges[c] = edge;
    }
  }
  const int32_t kept = std::clamp(channels, 0, 2);
  for (int32_t b = 0; b < kept; ++b) {
    for (int32_t c = 0; c < corners; ++c) {
      int32_t uv, uvEdge;
      if (!ReadI32(uv) || !ReadI32(uvEdge)) return Refuse(*this, "polygon.uv");
      if (polygon) {
        polygon->uvChannels[b].uvIndices[c] = uv;
        polygon->uvChannels[b].uvEdgeIndices[c] = uvEdge;
      }
    }
  }
  // Channels beyond the model's two are read past; the corner pairs just
  // read bound corners * 8 by the data, so the product cannot wrap.
  if (channels > 2 && corners > 0) {
    return Check(*this, Skip(uint64_t(channels - 2) * uint64_t(corners) * 8), "polygon.channels");
  }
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
  if (!ReadString(b.name)) return Refuse(*this, "bone.name");
  if (!ReadI32(b.parent)) return Refuse(*this, "bone.parent");
  b.transform.scale = {1, 1, 1};
  if (!ReadVec3(b.transform.origin) || !ReadQuat(b.transform.rotation)) return Refuse(*this, "bone.transform");
  if (version >= 9 && !ReadVec3(b.transform.scale)) return Refuse(*this, "bone.transform");
  return Check(*this, ReadRgba(b.color), "bone.color");
}

int SceneFile::ReadAnimationRecord(ModelAnimation* animation, int32_t tracksKept) {
  ModelAnimation scratch;
  ModelAnimation& a = animation ? *animation : scratch;
  int32_t stored;
  FieldReader reader{*this};
  AnimationHeadFields(reader, a);
  if (!reader.Result()) return kSceneFileFailed;
  if (!ReadI32(stored)) return Refuse(*this, "animation.trackCount");
  // Tracks are made here, as many as are stored and kept: one per bone
  // for every animation before reading would grow with animations times
  // bones, not with the file.
  const int32_t kept = animation ? std::clamp(stored, 0, std::max(tracksKept, 0)) : 0;
  if (kept > 0 && !RemainingCanHold(kept, kMinTrackBytes)) return Refuse(*this, "animation.trackCount");
  if (kept > 0 && !animation->AllocTracks(kept)) return RefuseAllocation(*this);
  for (int32_t j = 0; j < stored; ++j) {
    if (!ReadTrackRecord(j < kept ? &animation->tracks[j] : nullptr)) return kSceneFileFailed;
  }
  return 1;
}

int SceneFile::ReadTrackRecord(AnimTrack* track) {
  auto position = [this](PositionKey& k) { return ReadF32(k.time) && ReadVec3(k.position); };
  auto rotation = [this](RotationKey& k) { return ReadF32(k.time) && ReadQuat(k.rotation); };
  auto scale = [this](ScaleKey& k) { return ReadF32(k.time) && ReadVec3(k.scale); };
  return ReadKeyList(*this, track, &AnimTrack::AllocPositionKeys, &AnimTrack::positionKeys, 16, position) &&
                 ReadKeyList(*this, track, &AnimTrack::AllocRotationKeys, &AnimTrack::rotationKeys, 20, rotation) &&
                 ReadKeyList(*this, track, &AnimTrack::AllocScaleKeys, &AnimTrack::scaleKeys, 16, scale)
             ? 1
             : kSceneFileFailed;
}

// ---- sections ---------------------------------------------------------------

int SceneFile::CountLights(const SceneFileHeader& header) {
  return CountSection(*this, model.lightPos, kHeaderLights, [&] { return ReadLightRecord(header, nullptr); });
}
int SceneFile::ReadLights(const SceneFileHeader& header) {
  return FillSection(*this, model.lightCount, model.lights,
                     [&](ModelLight* light) { return ReadLightRecord(header, light); });
}

int SceneFile::CountCameras(const SceneFileHeader& header) {
  return CountSection(*this, model.cameraPos, kHeaderCameras, [&] { return ReadCameraRecord(header, nullptr); });
}
int SceneFile::ReadCameras(const SceneFileHeader& header) {
  return FillSection(*this, model.cameraCount, model.cameras,
                     [&](ModelCamera* camera) { return ReadCameraRecord(header, camera); });
}

int SceneFile::CountGroups(const SceneFileHeader& header) {
  return CountSection(*this, model.groupPos, kHeaderGroups, [&] { return ReadGroupRecord(header, nullptr); });
}
int SceneFile::ReadGroups(const SceneFileHeader& header) {
  return FillSection(*this, model.groupCount, model.groups,
                     [&](ModelGroup* group) { return ReadGroupRecord(header, group); });
}

int SceneFile::CountVertices(const SceneFileHeader& header) {
  return CountSection(*this, model.vertexPos, kHeaderVertices, [&] { return ReadVertexRecord(header, nullptr); });
}
int SceneFile::ReadVertices(const SceneFileHeader& header) {
  return FillSection(*this, model.vertexCount, model.vertices,
                     [&](ModelVertex* vertex) { return ReadVertexRecord(header, vertex); });
}

int SceneFile::CountEdges(const SceneFileHeader&) {
  return CountSection(*this, model.edgePos, kHeaderEdges, [&] { return ReadEdgeRecord(nullptr); });
}
int SceneFile::ReadEdges(const SceneFileHeader&) {
  return FillSection(*this, model.edgeCount, model.edges, [&](ModelEdge* edge) { return ReadEdgeRecord(edge); });
}

int SceneFile::CountUvSets(const SceneFileHeader&) {
  return CountSection(*this, model.uvSetPos, kHeaderUvSets, [&] { return ReadUvSetRecord(nullptr); });
}
int SceneFile::ReadUvSets(const SceneFileHeader&) {
  return FillSection(*this, model.uvSetCount, model.uvSets, [&](UvSet* set) { return ReadUvSetRecord(set); });
}

int SceneFile::CountMeshes(const SceneFileHeader& header) {
  int64_t cornerRun = 0;
  model.cornerTotal = 0;
  if (!CountSection(*this, model.meshPos, kHeaderMeshes, [&] { return ReadMesh(*this, header, nullptr, cornerRun); })) {
    return kSceneFileFailed;
  }
  model.cornerTotal =
      int32_t(std::clamp<int64_t>(cornerRun, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return 1;
}
int SceneFile::ReadMeshes(const SceneFileHeader& header) {
  int64_t cornerRun = 0;
  return FillSection(*this, model.meshCount, model.meshes,
                     [&](ModelMesh* mesh) { return ReadMesh(*this, header, mesh, cornerRun); });
}

int SceneFile::CountBones(const SceneFileHeader& header) {
  return CountSection(*this, model.bonePos, kHeaderBones, [&] { return ReadBoneRecord(header, nullptr); });
}
int SceneFile::ReadBones(const SceneFileHeader& header) {
  return FillSection(*this, model.boneCount, model.bones,
                     [&](ModelBone* bone) { return ReadBoneRecord(header, bone); });
}

int SceneFile::CountAnimations(const SceneFileHeader&) {
  return CountSection(*this, model.animationPos, kHeaderAnimations, [&] { return ReadAnimationRecord(nullptr, 0); });
}
int SceneFile::ReadAnimations(const SceneFileHeader&) {
  return FillSection(*this, model.animationCount, model.animations,
                     [&](ModelAnimation* animation) { return ReadAnimationRecord(animation, model.boneCount); });
}
