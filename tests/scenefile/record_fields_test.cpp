// The record field lists: each record kind (the material layers in the
// forms of versions 31 and 30) filled with a value of its own per field,
// written by the writers' side of its list, read back by the record reader,
// and compared field by field by name; every cut of the written record is
// refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenefile/record_fields.h"
#include "scenefile/scene_output.h"
#include "scenefile/section_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tvx_bytes.h"

namespace {

// Gives the n-th field of a list values made from n, so that two fields
// read in each other's place differ.
struct FieldFiller {
  int n = 0;

  void U32(uint32_t& v, const char*) { v = 0x1000u + uint32_t(++n); }
  void I32(int32_t& v, const char*) { v = -1000 - ++n; }
  void F32(float& v, const char*) { v = 0.5f + float(++n); }
  void Vec3(Vec3f& v, const char* f) {
    F32(v.x, f);
    F32(v.y, f);
    F32(v.z, f);
  }
  void Color(Rgba& c, const char* f) {
    F32(c.r, f);
    F32(c.g, f);
    F32(c.b, f);
    F32(c.a, f);
  }
  void Transform(NodeTransform& t, const char* f) {
    float fields[38];
    for (float& field : fields) F32(field, f);
    std::memcpy(static_cast<void*>(&t), fields, sizeof fields);
  }
  void Text(NameString& s, const char*) { s.SetWide((u"text" + Number(++n)).c_str()); }
  // A bare file name: the writers store texture names without a directory.
  void Texture(NameString& s, const char*) { s.SetWide((u"tex" + Number(++n) + u".png").c_str()); }
  void Unused(uint32_t, const char*) {}

  static std::u16string Number(int i) {
    std::u16string digits;
    do {
      digits.insert(digits.begin(), char16_t(u'0' + i % 10));
      i /= 10;
    } while (i);
    return digits;
  }
};

// Every field of a list as its name and its bytes (a name as its text).
struct FieldCollector {
  std::vector<std::pair<std::string, std::string>> fields;

  template <class T>
  void Add(const T& v, const char* name) {
    fields.emplace_back(name, std::string(reinterpret_cast<const char*>(&v), sizeof v));
  }
  void U32(const uint32_t& v, const char* f) { Add(v, f); }
  void I32(const int32_t& v, const char* f) { Add(v, f); }
  void F32(const float& v, const char* f) { Add(v, f); }
  void Vec3(const Vec3f& v, const char* f) { Add(v, f); }
  void Color(const Rgba& v, const char* f) { Add(v, f); }
  void Transform(const NodeTransform& v, const char* f) { Add(v, f); }
  void Text(const NameString& s, const char* f) { fields.emplace_back(f, s.narrow); }
  void Texture(const NameString& s, const char* f) { fields.emplace_back(f, s.narrow); }
  void Unused(uint32_t, const char*) {}
};

constexpr uint32_t kVersion = 31;

SceneFileHeader HeaderOfVersion() {
  SceneFileHeader header = {};
  header.slots[kSlotVersion] = kVersion;
  return header;
}

// The bytes write() puts through a SceneOutput.
std::string Written(const std::function<void(FieldWriter&, SceneOutput&)>& write) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"record.bin");
  plat::File* file = plat::OpenFile(path.c_str(), plat::OpenMode::Write);
  if (!file) return {};
  SceneOutput out;
  std::string bytes;
  if (out.Begin(file)) {
    FieldWriter writer{out};
    write(writer, out);
    out.Flush();
  }
  plat::CloseFile(file);
  file = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  if (!file) return {};
  bytes.resize(size_t(plat::FileSize(file)));
  if (plat::ReadFile(file, bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
  plat::CloseFile(file);
  return bytes;
}

// One record kind: the original filled, then written; read parses the bytes
// at the cursor into the read-back record; collect lists the fields of the
// original (false) or of the read-back record (true).
struct Case {
  const char* kind;
  std::function<void(FieldWriter&, SceneOutput&)> write;
  std::function<int(SceneFile&)> read;
  std::function<void(FieldCollector&, bool readBack)> collect;
  std::function<void()> release = [] {};
};

// A material holding one layer of the kind in the form of the version,
// with three entries for kind 4.
struct LayerRecords {
  uint32_t version;
  ModelMaterial material{};
  MaterialLayer layer{};
  LayerTextureEntry entries[3] = {};
  ModelMaterial back{};

  LayerRecords(int32_t kind, uint32_t formVersion) : version(formVersion) {
    FieldFiller fill;
    MaterialHeadFields(fill, material);
    LayerHeadFields(fill, layer);
    layer.kind = kind;
    Body(fill, layer, entries);
  }

  bool Newer() const { return version >= 31; }

  // The body of the layer's kind, kind-4 entries from entries.
  template <class Io, class Layer, class Entry>
  void Body(Io& io, Layer& l, Entry* kind4) const {
    if (FileLayerBodyFields(io, l.kind, l.body)) return;
    if (l.kind == 5) {
      SixFileNamesFields(io, l.body.kind5);
    } else if (l.kind == 4 && Newer()) {
      for (int e = 0; e < 3; ++e) TextureEntryFields(io, kind4[e]);
    } else if (l.kind == 4) {
      OldEntryFields(io, kind4);
    }
  }

  void Write(FieldWriter& writer, SceneOutput& out) const {
    MaterialHeadFields(writer, material);
    out.U32(1);
    if (Newer()) {
      LayerHeadFields(writer, layer);
    } else {
      out.I32(layer.key);
      out.I32(layer.kind);
      out.U32(0);
      out.U32(0);
      out.U32(layer.flags);
      out.U32(layer.flags);  // the body flags
    }
    if (Newer() && layer.kind == 4) out.U32(3);
    Body(writer, layer, entries);
  }

  int Read(SceneFile& file) {
    back.FreeLayers();
    SceneFileHeader header = {};
    header.slots[kSlotVersion] = version;
    file.model.version = int32_t(version);
    return file.ReadMaterialRecord(header, &back, u"", 0);
  }

  void Collect(FieldCollector& c, bool readBack) const {
    const ModelMaterial& m = readBack ? back : material;
    MaterialHeadFields(c, m);
    const MaterialLayer* l = readBack ? (m.layers && m.layerCount == 1 ? m.layers[0] : nullptr) : &layer;
    if (!l || (readBack && l->kind == 4 && l->body.kind4.entryCount != 3)) {
      c.fields.emplace_back("no layer or entries", "");
      return;
    }
    if (Newer()) {
      LayerHeadFields(c, *l);
    } else {
      c.I32(l->key, "layer.key");
      c.I32(l->kind, "layer.kind");
    }
    Body(c, *l, readBack && l->kind == 4 ? static_cast<const LayerTextureEntry*>(l->body.kind4.entries) : entries);
  }
};

TEST(RecordFields, EveryFieldReadsBackWhatTheWriterWrote) {
  // The originals and their read-back records.
  ModelLight light{}, lightBack{};
  ModelCamera camera{}, cameraBack{};
  ModelGroup group{}, groupBack{};
  ModelBone bone{}, boneBack{};
  ModelAnimation animation{}, animationBack{};
  FieldFiller fill;
  LightFields(fill, light);
  CameraFields(fill, camera);
  GroupFields(fill, group);
  BoneFields(fill, bone);
  AnimationHeadFields(fill, animation);
  std::vector<std::unique_ptr<LayerRecords>> layers;
  for (uint32_t version : {31u, 30u}) {
    for (int32_t kind : {1, 2, 3, 4, 5, 6, 7}) layers.push_back(std::make_unique<LayerRecords>(kind, version));
  }
  const SceneFileHeader header = HeaderOfVersion();

  std::vector<Case> cases = {
      {"light", [&](FieldWriter& w, SceneOutput&) { LightFields(w, light); },
       [&](SceneFile& f) { return f.ReadLightRecord(header, &lightBack); },
       [&](FieldCollector& c, bool back) { LightFields(c, back ? lightBack : light); }},
      {"camera", [&](FieldWriter& w, SceneOutput&) { CameraFields(w, camera); },
       [&](SceneFile& f) { return f.ReadCameraRecord(header, &cameraBack); },
       [&](FieldCollector& c, bool back) { CameraFields(c, back ? cameraBack : camera); }},
      {"group", [&](FieldWriter& w, SceneOutput&) { GroupFields(w, group); },
       [&](SceneFile& f) { return f.ReadGroupRecord(header, &groupBack); },
       [&](FieldCollector& c, bool back) { GroupFields(c, back ? groupBack : group); }},
      {"bone", [&](FieldWriter& w, SceneOutput&) { BoneFields(w, bone); },
       [&](SceneFile& f) { return f.ReadBoneRecord(header, &boneBack); },
       [&](FieldCollector& c, bool back) { BoneFields(c, back ? boneBack : bone); }},
      {"animation",
       [&](FieldWriter& w, SceneOutput& out) {
         AnimationHeadFields(w, animation);
         out.U32(0);  // tracks
       },
       [&](SceneFile& f) { return f.ReadAnimationRecord(&animationBack, 0); },
       [&](FieldCollector& c, bool back) { AnimationHeadFields(c, back ? animationBack : animation); }},
  };
  for (const std::unique_ptr<LayerRecords>& p : layers) {
    LayerRecords& r = *p;
    cases.push_back({r.Newer() ? "material with a layer" : "material with a layer, version 30",
                     [&r](FieldWriter& w, SceneOutput& out) { r.Write(w, out); },
                     [&r](SceneFile& f) { return r.Read(f); },
                     [&r](FieldCollector& c, bool back) { r.Collect(c, back); }, [&r] { r.back.FreeLayers(); }});
  }

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " (case " + std::to_string(index++) + ")");
    const std::string bytes = Written(c.write);
    ASSERT_FALSE(bytes.empty());
    ScopedSceneFile file;
    file.model.version = int32_t(kVersion);
    SetSceneBytes(file, bytes);
    ASSERT_EQ(c.read(file), 1);
    EXPECT_EQ(file.cursor, bytes.size());
    FieldCollector original, readBack;
    c.collect(original, false);
    c.collect(readBack, true);
    ASSERT_EQ(readBack.fields.size(), original.fields.size());
    for (size_t i = 0; i < original.fields.size(); ++i) {
      EXPECT_EQ(readBack.fields[i].first, original.fields[i].first);
      EXPECT_EQ(readBack.fields[i].second, original.fields[i].second) << original.fields[i].first;
    }
    // Every cut of the record is refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      SetSceneBytes(file, bytes.substr(0, cut));
      EXPECT_EQ(c.read(file), 0) << "cut at " << cut;
    }
    c.release();
  }
  animationBack.FreeTracks();
}

}  // namespace
