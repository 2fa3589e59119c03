// The writer of version 31: a 128-byte header, then every section of
// versions 30 and later, the materials in the form of 31 and later, and the
// meta strings.
#include <cstdint>

#include "scenefile/scene_file.h"
#include "scenefile/scene_output.h"
#include "scenefile/section_writer.h"

namespace {

constexpr int kHeaderSlots = 32;

// The identity placement written for every group.
NodeTransform GroupTransform() {
  NodeTransform t = {};
  t.xAxis = {1, 0, 0};
  t.yAxis = {0, 1, 0};
  t.zAxis = {0, 0, 1};
  t.scale = {1, 1, 1};
  for (int i = 0; i < 4; ++i) t.matrix.m[5 * i] = 1;
  return t;  // rotation stays (0, 0, 0, 0)
}

// A bone's placement as written: unit axes, identity matrix and extra 0
// around the bone's own origin, scale and rotation.
NodeTransform BoneTransform(const ModelBone& bone) {
  NodeTransform t = GroupTransform();
  t.origin = bone.transform.origin;
  t.scale = bone.transform.scale;
  t.rotation = bone.transform.rotation;
  return t;
}

int32_t WriteLights(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  const int32_t count = file.exportLights == 1 && model.lights ? int32_t(WrittenCount(model.lightCount)) : 0;
  out.U32(uint32_t(count));
  FieldWriter writer{out};
  for (int32_t i = 0; i < count; ++i) {
    ModelLight written = model.lights[i];
    written.tag = 1600;
    written.reserved0 = 0.0f;
    written.reserved1 = 1.0f;
    LightFields(writer, written);
  }
  return count;
}

int32_t WriteCameras(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  const int32_t count = model.cameras ? int32_t(WrittenCount(model.cameraCount)) : 0;
  out.U32(uint32_t(count));
  FieldWriter writer{out};
  for (int32_t i = 0; i < count; ++i) {
    ModelCamera written = model.cameras[i];
    written.tag = 0;
    CameraFields(writer, written);
  }
  return count;
}

int32_t WriteGroups(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  const int32_t count = model.groups ? int32_t(WrittenCount(model.groupCount)) : 0;
  out.U32(uint32_t(count));
  FieldWriter writer{out};
  for (int32_t i = 0; i < count; ++i) {
    ModelGroup written = model.groups[i];
    written.reserved = 0;
    written.parent = -1;
    written.transform = GroupTransform();
    GroupFields(writer, written);
  }
  return count;
}

// Two UV sets made from the meshes' corners: entry r of set k is the value
// of corner r (over all meshes, polygons and corners in order) in channel k.
void WriteUvSets(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  const int32_t meshCount = model.meshes ? model.meshCount : 0;
  uint64_t corners = 0;
  for (int32_t m = 0; m < meshCount; ++m) {
    const ModelMesh& mesh = model.meshes[m];
    for (int32_t p = 0; p < (mesh.polygons ? mesh.polygonCount : 0); ++p) {
      corners += uint64_t(CornerCount(mesh.polygons[p]));
    }
  }
  if (corners > UINT32_MAX) {
    out.Fail();  // the count could not be written
    return;
  }
  out.U32(2);
  for (int32_t k = 0; k < 2; ++k) {
    const char name[] = {'U', 'V', 'S', 'e', 't', char('0' + k), 0};
    WriteString(out, name);
    out.U32(uint32_t(corners));
    for (int32_t m = 0; m < meshCount; ++m) {
      const ModelMesh& mesh = model.meshes[m];
      for (int32_t p = 0; p < (mesh.polygons ? mesh.polygonCount : 0); ++p) {
        const ModelPolygon& polygon = mesh.polygons[p];
        for (int32_t c = 0; c < CornerCount(polygon); ++c) {
          float u, v;
          CornerUv(file, mesh, polygon, k, c, u, v);
          out.U32(0);  // reserved
          out.F32(u);
          out.F32(v);
        }
      }
    }
    out.U32(0);  // UV edges
  }
}

// Every polygon of every mesh; the UV index of a corner in every channel is
// its running number over the whole section, the entry WriteUvSets made.
int32_t WriteMeshes(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  const int32_t count = model.meshes ? int32_t(WrittenCount(model.meshCount)) : 0;
  out.U32(uint32_t(count));
  uint32_t running = 0;
  for (int32_t m = 0; m < count; ++m) {
    const ModelMesh& mesh = model.meshes[m];
    const int32_t polygons = mesh.polygons ? int32_t(WrittenCount(mesh.polygonCount)) : 0;
    out.U32(uint32_t(polygons));
    for (int32_t p = 0; p < polygons; ++p) {
      const ModelPolygon& polygon = mesh.polygons[p];
      const int32_t corners = CornerCount(polygon);
      const int32_t channels = ChannelCount(polygon);
      out.U32(uint32_t(corners));
      out.U32(uint32_t(channels));
      out.I32(polygon.group);
      out.I32(WrittenMaterial(file, polygon));
      out.U32(polygon.reserved);
      for (int32_t c = 0; c < corners; ++c) {
        out.I32(CornerVertex(polygon, c));
        out.I32(-1);  // edge
      }
      for (int32_t k = 0; k < channels; ++k) {
        for (int32_t c = 0; c < corners; ++c) {
          out.U32(running + uint32_t(c));
          out.I32(-1);  // UV edge
        }
      }
      running += uint32_t(corners);
    }
  }
  return count;
}

}  // namespace

int SceneFile::WriteMaterials(SceneOutput& out, SceneFileHeader& header) {
  FieldWriter writer{out};
  return WriteMaterialSection(out, *this, header, [&](const MaterialLayer& layer) {
    LayerHeadFields(writer, layer);
    if (layer.kind == 4) {
      const EntryLayerBody& body = layer.body.kind4;
      const int32_t entries = body.entries ? int32_t(WrittenCount(body.entryCount)) : 0;
      out.U32(uint32_t(entries));
      for (int32_t e = 0; e < entries; ++e) TextureEntryFields(writer, body.entries[e]);
    } else if (layer.kind == 5) {
      SixFileNamesFields(writer, layer.body.kind5);
    } else {
      WriteFileLayerBody(out, layer);
    }
  });
}

int SceneFile::WriteCurrentVersion(plat::File* file, SceneFileHeader& header) {
  SceneOutput out;
  SectionSequence sections{out, header, kHeaderSlots};
  if (!sections.Begin(file, 31, exportVertexColors == 1)) return kSceneFileFailed;
  const uint32_t flags = header.slots[kSlotFlags];
  sections.Next([&] { return WriteLights(out, *this); });
  sections.Next([&] { return WriteCameras(out, *this); });
  sections.Next([&] {
    WriteMaterials(out, header);
    return ExportedMaterialCount(*this);
  });
  sections.Next([&] { return WriteGroups(out, *this); });
  sections.Next([&] { return WriteVertexSection(out, *this, flags); });
  sections.Next([&] {
    out.U32(0);  // edges
    return 0;
  });
  sections.Next([&] {
    WriteUvSets(out, *this);
    return 2;
  });
  sections.Next([&] { return WriteMeshes(out, *this); });
  sections.Next([&] {
    FieldWriter writer{out};
    return WriteBoneSection(out, *this, [&](const ModelBone& bone) {
      ModelBone written = bone;
      written.transform = BoneTransform(bone);
      BoneFields(writer, written);
    });
  });
  sections.Next([&] { return WriteAnimationSection(out, *this); });
  sections.Next([&] {
    WriteStringSection(out, *this);
    return 3;
  });
  return sections.Finish();
}
