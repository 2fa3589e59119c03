// What the writers of versions 31 and 9 share: strings, the vertex and
// animation sections, the bodies of texture layers, and how a polygon's
// corners, material and UV values are written.
#pragma once

#include <cstdint>

#include "model/scene_model.h"
#include "scenefile/record_fields.h"
#include "scenefile/scene_file.h"
#include "scenefile/scene_output.h"

// One string in the file's narrow form: u16 L (the byte length with the
// terminator), then the L bytes. L + 2, or 0 for a null text, a text too
// long for the length field, or a failed output.
uint32_t WriteString(SceneOutput& out, const char* text);

// A stored texture name as written: its file name and extension only.
void WriteTextureName(SceneOutput& out, const NameString& stored);

// The writers' side of a field list (scenefile/record_fields.h): each field
// put to out as stored; strings in their narrow form, texture names as their
// file name and extension only.
struct FieldWriter {
  SceneOutput& out;

  void U32(uint32_t v, const char*) { out.U32(v); }
  void I32(int32_t v, const char*) { out.I32(v); }
  void F32(float v, const char*) { out.F32(v); }
  void Vec3(const Vec3f& v, const char*) { out.Vec3(v); }
  void Color(const Rgba& v, const char*) { out.Color(v); }
  void Transform(const NodeTransform& v, const char*) { out.Transform(v); }
  void Text(const NameString& v, const char*) { WriteString(out, v.narrow); }
  void Texture(const NameString& v, const char*) { WriteTextureName(out, v); }
  // n / 4 zero u32.
  void Unused(uint32_t n, const char*) {
    for (uint32_t i = 0; i < n / 4; ++i) out.U32(0);
  }
};

// A count as written: 0 for a negative one.
inline uint32_t WrittenCount(int32_t n) { return n > 0 ? uint32_t(n) : 0; }

// The materials a writer puts out: all of them when materials are exported,
// else none.
int32_t ExportedMaterialCount(const SceneFile& file);

// Layers in the material's table; empty slots are not counted.
int32_t FilledLayerCount(const ModelMaterial& material);

// The material section: its offset into header slot 9, the count of
// exported materials, and per material its name, the 92-byte block and the
// number of layers that follow, then writeLayer(layer) for each layer. An
// empty slot of the layer table (a layer that could not be made) is left
// out, so the count is that of the filled slots. 1, or 0 when the output
// failed.
template <class WriteLayer>
int WriteMaterialSection(SceneOutput& out, const SceneFile& file, SceneFileHeader& header, WriteLayer writeLayer) {
  header.slots[9] = out.Position();
  const int32_t count = ExportedMaterialCount(file);
  out.U32(uint32_t(count));
  FieldWriter writer{out};
  for (int32_t i = 0; i < count; ++i) {
    const ModelMaterial& material = file.model.materials[i];
    MaterialHeadFields(writer, material);
    out.U32(uint32_t(FilledLayerCount(material)));
    for (int32_t j = 0; j < (material.layers ? material.layerCount : 0); ++j) {
      if (material.layers[j]) writeLayer(*material.layers[j]);
    }
  }
  return out.Failed() ? 0 : 1;
}

// The body of a layer of kind 1, 2, 3, 6 or 7 in the form of version 31:
// the texture name, then the kind's further fields.
void WriteFileLayerBody(SceneOutput& out, const MaterialLayer& layer);

// The polygon's corners and channels as written (0 for a negative count).
int32_t CornerCount(const ModelPolygon& polygon);
int32_t ChannelCount(const ModelPolygon& polygon);
// The vertex of a corner; -1 when the polygon has no vertex array.
int32_t CornerVertex(const ModelPolygon& polygon, int32_t corner);
// The material index written for a polygon: its own when materials are
// exported and it names one, else -1.
int32_t WrittenMaterial(const SceneFile& file, const ModelPolygon& polygon);
// The UV value of a corner in channel k: the coordinate its index names in
// the mesh's k-th UV set, when channel k is exported (k = 0: exportUvSet0;
// above: exportUvSet0 and exportUvSet1). 0, 0 when the channel is not
// exported, the index is missing, negative or outside the set, or the mesh
// has no k-th set.
void CornerUv(const SceneFile& file, const ModelMesh& mesh, const ModelPolygon& polygon, int32_t k, int32_t corner,
              float& u, float& v);

// The sections of one file after its header, in order: section i has its
// offset in header slot 5 + 2i and its count in slot 4 + 2i.
struct SectionSequence {
  SceneOutput& out;
  SceneFileHeader& header;
  int slotCount;  // of the header as written
  int sections = 0;
  int32_t counts[11] = {};

  // Sets magic, version and the colour flag and writes the header for the
  // first time; false when that fails.
  bool Begin(plat::File* file, uint32_t version, bool colors);
  // Writes the next section unless the output failed: its offset, then
  // write(), whose result is the section's count.
  template <class Write>
  void Next(Write write) {
    if (out.Failed()) return;
    header.slots[5 + 2 * sections] = out.Position();
    counts[sections++] = write();
  }
  // The file's length into slot 3 and the counts into their slots, then the
  // header again at the start. 1, or 0 when any write failed.
  int Finish();
};

// The vertex section from its count on: per vertex the position, the normal
// with header flag 0x01, the colour with flag 0x02, and the weights when
// bones are exported. Returns the count written.
int32_t WriteVertexSection(SceneOutput& out, const SceneFile& file, uint32_t flags);
// The animation section from its count on; animations are written when
// bones and animation are both exported. Returns the count written.
int32_t WriteAnimationSection(SceneOutput& out, const SceneFile& file);
// The bone section from its count on, bones written when they are
// exported: writeBone(bone) for each. Returns the count written.
template <class WriteBone>
int32_t WriteBoneSection(SceneOutput& out, const SceneFile& file, WriteBone writeBone) {
  const SceneModel& model = file.model;
  const int32_t count = file.exportBones == 1 && model.bones ? int32_t(WrittenCount(model.boneCount)) : 0;
  out.U32(uint32_t(count));
  for (int32_t i = 0; i < count; ++i) writeBone(model.bones[i]);
  return count;
}
// The meta-string section from its count on (3).
void WriteStringSection(SceneOutput& out, SceneFile& file);
