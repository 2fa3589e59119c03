// Pieces both writers share.
#include "scenefile/section_writer.h"

#include <cstring>

#include "common/path_utils.h"

// The length L counts the terminator, so "abc" gives L = 4, six bytes in all, and a return of 6;
// an empty text still writes L = 1 and one zero byte. A null text, or one whose L would pass
// 0xFFFF, writes nothing and returns 0. Callers that add up the results must treat 0 as a failure.
uint32_t WriteString(SceneOutput& out, const char* text) {
  if (!text) return 0;
  const size_t length = std::strlen(text) + 1;
  if (length > 0xFFFF) return 0;
  out.U16(uint16_t(length));
  out.Bytes(text, length);
  return out.Failed() ? 0 : uint32_t(length + 2);
}

void WriteTextureName(SceneOutput& out, const NameString& stored) {
  char name[kNameCapacity];
  SceneFile::TextureFileName(stored.narrow, name);
  WriteString(out, name);
}

int SceneFile::TextureFileName(const char* path, char (&out)[kNameCapacity]) {
  if (!path) return kSceneFileFailed;
  out[0] = 0;
  PathFileNameWithExtA(path, out, kNameCapacity);
  return 1;
}

// Only non-null slots are counted, because WriteMaterialSection writes this count before the
// layers and then skips the same empty slots. The count and the layers written must agree.
int32_t FilledLayerCount(const ModelMaterial& material) {
  int32_t n = 0;
  if (material.layers) {
    for (int32_t j = 0; j < material.layerCount; ++j) n += material.layers[j] ? 1 : 0;
  }
  return n;
}

void WriteFileLayerBody(SceneOutput& out, const MaterialLayer& layer) {
  FieldWriter writer{out};
  FileLayerBodyFields(writer, layer.kind, layer.body);
}

// A negative count is written as 0, so the count written and the loops that follow it agree. A
// cornerCount of -3 gives 0 corners and no vertex or UV values.
int32_t CornerCount(const ModelPolygon& polygon) { return polygon.cornerCount > 0 ? polygon.cornerCount : 0; }

int32_t ChannelCount(const ModelPolygon& polygon) { return polygon.uvChannelCount > 0 ? polygon.uvChannelCount : 0; }

// corner is not checked here; callers keep it below CornerCount(polygon).
int32_t CornerVertex(const ModelPolygon& polygon, int32_t corner) {
  return polygon.cornerVertices ? polygon.cornerVertices[corner] : -1;
}

// With exportMaterials 1, material 2 is written as 2 and material -5 as -1. With exportMaterials
// 0, every polygon gets -1.
int32_t WrittenMaterial(const SceneFile& file, const ModelPolygon& polygon) {
  return file.exportMaterials == 1 && polygon.material >= 0 ? polygon.material : -1;
}

void CornerUv(const SceneFile& file, const ModelMesh& mesh, const ModelPolygon& polygon, int32_t k, int32_t corner,
              float& u, float& v) {
  u = 0;
  v = 0;
  // Channel 0 needs only exportUvSet0, and higher channels need both flags. With exportUvSet0 = 1
  // and exportUvSet1 = 0, channel 0 keeps its values and channel 1 is written as 0, 0.
  const bool exported = file.exportUvSet0 == 1 && (k == 0 || file.exportUvSet1 == 1);
  // Each missing piece falls back to the 0, 0 set above rather than skipping the corner. The
  // writer then puts out the same number of values per corner and channel, whatever the mesh
  // holds.
  if (!exported || k >= polygon.uvChannelCount || !polygon.uvChannels || k >= mesh.uvSetCount || !mesh.uvSets) {
    return;
  }
  const int32_t* indices = polygon.uvChannels[k].uvIndices;
  if (!indices) return;
  const UvSet& set = mesh.uvSets[k];
  const int32_t index = indices[corner];
  if (index < 0 || index >= set.coordCount || !set.coords) return;
  u = set.coords[index].u;
  v = set.coords[index].v;
}

int32_t ExportedMaterialCount(const SceneFile& file) {
  const SceneModel& model = file.model;
  return file.exportMaterials == 1 && model.materials ? int32_t(WrittenCount(model.materialCount)) : 0;
}

// The header flags decide which optional fields each vertex carries, so a reader must apply the
// same flags. With normals, colours and two weights, a vertex is position, normal, colour, u32 2,
// then two (i32 bone, f32 weight) pairs.
int32_t WriteVertexSection(SceneOutput& out, const SceneFile& file, uint32_t flags) {
  const SceneModel& model = file.model;
  const int32_t count = model.vertices ? int32_t(WrittenCount(model.vertexCount)) : 0;
  out.U32(uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const ModelVertex& vertex = model.vertices[i];
    out.Vec3(vertex.position);
    if (flags & kSceneFlagNormals) out.Vec3(vertex.normal);
    if (flags & kSceneFlagColors) out.Color(vertex.color);
    const int32_t weights = file.exportBones == 1 && vertex.weights ? int32_t(WrittenCount(vertex.weightCount)) : 0;
    out.U32(uint32_t(weights));
    for (int32_t w = 0; w < weights; ++w) {
      out.I32(vertex.weights[w].bone);
      out.F32(vertex.weights[w].weight);
    }
  }
  return count;
}

namespace {

// A count, then per key its time followed by value(key). A null key array is written as count 0
// with no keys.
template <class Key, class Value>
void WriteKeys(SceneOutput& out, int32_t count, const Key* keys, Value value) {
  const int32_t n = keys ? int32_t(WrittenCount(count)) : 0;
  out.U32(uint32_t(n));
  for (int32_t i = 0; i < n; ++i) {
    out.F32(keys[i].time);
    value(keys[i]);
  }
}

}  // namespace

int32_t WriteAnimationSection(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  // Animations are written only when bones are exported too. With exportBones 0, the count is 0
  // even when exportAnimation is 1.
  const bool exported = file.exportAnimation == 1 && file.exportBones == 1 && model.animations;
  const int32_t count = exported ? int32_t(WrittenCount(model.animationCount)) : 0;
  out.U32(uint32_t(count));
  FieldWriter writer{out};
  for (int32_t i = 0; i < count; ++i) {
    const ModelAnimation& animation = model.animations[i];
    AnimationHeadFields(writer, animation);
    const int32_t tracks = animation.tracks ? int32_t(WrittenCount(animation.trackCount)) : 0;
    out.U32(uint32_t(tracks));
    for (int32_t t = 0; t < tracks; ++t) {
      const AnimTrack& track = animation.tracks[t];
      WriteKeys(out, track.positionKeyCount, track.positionKeys, [&](const PositionKey& k) { out.Vec3(k.position); });
      WriteKeys(out, track.rotationKeyCount, track.rotationKeys, [&](const RotationKey& k) { out.Quat(k.rotation); });
      WriteKeys(out, track.scaleKeyCount, track.scaleKeys, [&](const ScaleKey& k) { out.Vec3(k.scale); });
    }
  }
  return count;
}

// saveTime is overwritten with the current local time before writing, so each save records its own
// time. The return is the three strings' byte total, or 0 when any of them failed.
uint32_t SceneFile::WriteMetaStrings(SceneOutput& out) {
  char16_t now[kNameCapacity] = {};
  plat::LocalTimeText(now, kNameCapacity);
  saveTime.SetWide(now);
  const uint32_t product = WriteString(out, productString.narrow);
  const uint32_t version = WriteString(out, versionString.narrow);
  const uint32_t time = WriteString(out, saveTime.narrow);
  return product && version && time ? product + version + time : 0;
}

// The header is written once here with counts not yet known. Finish overwrites it at the start of
// the file once every section is out. The colour flag is OR-ed in, so flags set earlier stay.
bool SectionSequence::Begin(plat::File* file, uint32_t version, bool colors) {
  if (!file || !out.Begin(file)) return false;
  header.slots[kSlotMagic] = kSceneMagic;
  header.slots[kSlotVersion] = version;
  if (colors) header.slots[kSlotFlags] |= kSceneFlagColors;
  out.Header(header, slotCount);
  return !out.Failed();
}

// Next has already stored each section's offset. Here section i's count goes to slot 4 + 2i, so
// the third section (i = 2) gets its count in slot 8 beside its offset in slot 9.
int SectionSequence::Finish() {
  if (out.Failed()) return kSceneFileFailed;
  header.slots[kSlotSize] = out.Position();
  for (int i = 0; i < sections; ++i) header.slots[4 + 2 * i] = uint32_t(counts[i]);
  return out.RewriteHeader(header, slotCount) ? 1 : kSceneFileFailed;
}

// The count is always 3, one each for the product, version and save-time strings WriteMetaStrings
// puts out.
void WriteStringSection(SceneOutput& out, SceneFile& file) {
  out.U32(3);
  file.WriteMetaStrings(out);
}
