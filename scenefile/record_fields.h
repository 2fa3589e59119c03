// The fields of the records whose stored layout the reader and the writers
// share, each record's fields listed once, in stored order, with a short
// name per field. A list is a template over a field visitor (Io) and the
// record (const for a writer): the reader's FieldReader below, the writers'
// FieldWriter (scenefile/section_writer.h) and the test fixtures' byte
// writers go through the same list, so that a field added, dropped or moved
// shows on both sides.
//
// An Io has, for a field of each stored type, one call taking the field and
// its name:
//   U32(uint32_t), I32(int32_t), F32(float)      4 bytes little-endian
//   Vec3(Vec3f), Color(Rgba)                     3 and 4 f32
//   Transform(NodeTransform)                     38 f32 in field order
//   Text(name)                                   a stored string
//   Texture(name)                                a texture file name
//   Unused(n, field)                             n bytes of no meaning
// Counts and the arrays they size are not in the lists: what is counted and
// how it is checked differs between the directions.
//
// Lists here: the records of versions 30 and later (lights, cameras, groups,
// bones, the head of an animation) and of the material section of 31 and
// later (the head of a material, the head of a layer, a kind-4 entry, and
// the bodies of kinds 1, 2, 3, 5, 6 and 7, which versions 30 and below store
// alike after the body flags), and the kind-4 body of versions 30 and below.
// The other older record forms, the vertex, polygon, UV and key records read
// in the hot loops, and the reading of the kind-5 body of versions 31 and
// later (whose names are resolved all together) keep their own code.
#pragma once

#include <cstdint>

#include "scenefile/scene_file.h"

// Version 30 and later.
template <class Io, class Light>
void LightFields(Io& io, Light& l) {
  io.Text(l.name, "light.name");
  io.I32(l.tag, "light.tag");
  io.I32(l.kind, "light.kind");
  io.Transform(l.transform, "light.transform");
  io.F32(l.innerConeAngle, "light.innerConeAngle");
  io.F32(l.outerConeAngle, "light.outerConeAngle");
  io.F32(l.reserved0, "light.reserved0");
  io.F32(l.reserved1, "light.reserved1");
  io.F32(l.intensity, "light.intensity");
  io.Color(l.color, "light.color");
  io.F32(l.reserved2, "light.reserved2");
  io.F32(l.reserved3, "light.reserved3");
}

// Version 30 and later.
template <class Io, class Camera>
void CameraFields(Io& io, Camera& c) {
  io.Text(c.name, "camera.name");
  io.I32(c.tag, "camera.tag");
  io.I32(c.kind, "camera.kind");
  io.Transform(c.transform, "camera.transform");
  io.F32(c.fieldOfView, "camera.fieldOfView");
  io.F32(c.nearClip, "camera.nearClip");
  io.F32(c.farClip, "camera.farClip");
}

// Version 30 and later.
template <class Io, class Group>
void GroupFields(Io& io, Group& g) {
  io.Text(g.name, "group.name");
  io.I32(g.reserved, "group.reserved");
  io.I32(g.parent, "group.parent");
  io.Transform(g.transform, "group.transform");
}

// Version 30 and later.
template <class Io, class Bone>
void BoneFields(Io& io, Bone& b) {
  io.Text(b.name, "bone.name");
  io.I32(b.parent, "bone.parent");
  io.Transform(b.transform, "bone.transform");
  io.Color(b.color, "bone.color");
}

// Every version: what precedes the track count.
template <class Io, class Animation>
void AnimationHeadFields(Io& io, Animation& a) {
  io.Text(a.name, "animation.name");
  io.U32(a.reserved, "animation.reserved");
  io.F32(a.startFrame, "animation.startFrame");
  io.F32(a.endFrame, "animation.endFrame");
  io.F32(a.frameRate, "animation.frameRate");
}

// Every version: what precedes the layer count (the 92-byte block after the
// name).
template <class Io, class Material>
void MaterialHeadFields(Io& io, Material& m) {
  io.Text(m.name, "material.name");
  io.I32(m.reserved0, "material.reserved0");
  io.Color(m.diffuse, "material.diffuse");
  for (auto& color : m.extraColors) io.Color(color, "material.extraColors");
  io.F32(m.reserved1, "material.reserved1");
  io.F32(m.reserved2, "material.reserved2");
}

// Version 31 and later: the 48 bytes before the body.
template <class Io, class Layer>
void LayerHeadFields(Io& io, Layer& l) {
  io.I32(l.key, "layer.key");
  io.I32(l.kind, "layer.kind");
  io.U32(l.flags, "layer.flags");
  for (auto& v : l.layerTransform) io.Vec3(v, "layer.transform");
}

// Version 31 and later: one entry of a kind-4 layer.
template <class Io, class Entry>
void TextureEntryFields(Io& io, Entry& e) {
  io.Texture(e.name, "entry.name");
  io.I32(e.reserved0, "entry.reserved0");
  io.I32(e.reserved1, "entry.reserved1");
  io.F32(e.reserved2, "entry.reserved2");
}

// The body of a layer of kind 1, 2, 3, 6 or 7 (b a MaterialLayer::Body, const
// or not); false, with nothing visited, for another kind.
template <class Io, class Body>
bool FileLayerBodyFields(Io& io, int32_t kind, Body& b) {
  switch (kind) {
    case 1:
      io.Texture(b.file.fileName, "layer.file.fileName");
      io.I32(b.file.reserved0, "layer.file.reserved0");
      io.F32(b.file.reserved1, "layer.file.reserved1");
      io.F32(b.file.reserved2, "layer.file.reserved2");
      return true;
    case 2:
      io.Texture(b.kind2.fileName, "layer.kind2.fileName");
      io.I32(b.kind2.reserved0, "layer.kind2.reserved0");
      io.F32(b.kind2.reserved1, "layer.kind2.reserved1");
      io.F32(b.kind2.reserved2, "layer.kind2.reserved2");
      io.F32(b.kind2.reserved3, "layer.kind2.reserved3");
      io.F32(b.kind2.reserved4, "layer.kind2.reserved4");
      io.I32(b.kind2.reserved5, "layer.kind2.reserved5");
      io.I32(b.kind2.reserved6, "layer.kind2.reserved6");
      return true;
    case 3:
      io.Texture(b.kind3.fileName, "layer.kind3.fileName");
      io.I32(b.kind3.reserved0, "layer.kind3.reserved0");
      io.F32(b.kind3.reserved1, "layer.kind3.reserved1");
      io.F32(b.kind3.reserved2, "layer.kind3.reserved2");
      io.I32(b.kind3.reserved3, "layer.kind3.reserved3");
      return true;
    case 6:
    case 7:
      io.Texture(b.named.fileName, "layer.named.fileName");
      io.I32(b.named.reserved0, "layer.named.reserved0");
      return true;
    default:
      return false;
  }
}

// The six names of a kind-5 layer (b a SixFileLayerBody); versions 31 and
// later store them alike, but the reader resolves them together there.
template <class Io, class Six>
void SixFileNamesFields(Io& io, Six& b) {
  for (auto& name : b.fileNames) io.Texture(name, "layer.kind5.fileName");
}

// Versions 30 and below: the three entries of a kind-4 layer (entries points
// to three), their names first, then their values field by field.
template <class Io, class Entry>
void OldEntryFields(Io& io, Entry* entries) {
  for (int e = 0; e < 3; ++e) io.Texture(entries[e].name, "entry.name");
  for (int e = 0; e < 3; ++e) io.I32(entries[e].reserved0, "entry.reserved0");
  for (int e = 0; e < 3; ++e) io.I32(entries[e].reserved1, "entry.reserved1");
  io.Unused(12, "entries.unused");
  for (int e = 0; e < 3; ++e) io.F32(entries[e].reserved2, "entry.reserved2");
}

// The reader's side of a field list: each field read at the cursor, checked
// against the bytes that remain by the read primitives. The first field that
// fails goes through Refused and the fields after it are not read (the cursor
// stays where the failed read left it), as a chain of reads joined by && does.
struct FieldReader {
  SceneFile& file;
  // For Texture: the header in force and the scene directory the names are
  // resolved against; a null directory reads texture names without storing
  // them (the counting pass).
  const SceneFileHeader* header = nullptr;
  const char16_t* sceneDirectory = nullptr;
  int ok = 1;

  // The one place where a field list's read fails: ok becomes 0, the field's
  // name is raised as the load's refusal (scenefile/refusal.h) and the result
  // is the record readers' failure result, kSceneFileFailed.
  int Refused(const char* field);
  // 1 while every field was read, else the result Refused gave.
  int Result() const { return ok ? 1 : int(kSceneFileFailed); }

  void U32(uint32_t& v, const char* field) {
    if (ok && !file.ReadU32(v)) Refused(field);
  }
  void I32(int32_t& v, const char* field) {
    if (ok && !file.ReadI32(v)) Refused(field);
  }
  void F32(float& v, const char* field) {
    if (ok && !file.ReadF32(v)) Refused(field);
  }
  void Vec3(Vec3f& v, const char* field) {
    if (ok && !file.ReadVec3(v)) Refused(field);
  }
  void Color(Rgba& v, const char* field) {
    if (ok && !file.ReadRgba(v)) Refused(field);
  }
  void Transform(NodeTransform& v, const char* field) {
    if (ok && !file.ReadTransform(v)) Refused(field);
  }
  void Text(NameString& v, const char* field) {
    if (ok && !file.ReadString(v)) Refused(field);
  }
  void Unused(uint32_t n, const char* field) {
    if (ok && !file.Skip(n)) Refused(field);
  }
  // Reads the stored name and, with a scene directory, stores it resolved
  // (SceneFile::ResolveTexturePath).
  void Texture(NameString& v, const char* field) {
    if (!ok) return;
    NameString stored;
    if (!file.ReadString(stored)) {
      Refused(field);
      return;
    }
    if (sceneDirectory && header) file.ResolveTexturePath(v, sceneDirectory, stored.wide, *header);
  }
};
