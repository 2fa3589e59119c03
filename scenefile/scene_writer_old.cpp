// The writer of version 9: a 96-byte header, no lights or cameras, the
// material section of versions up to 30, groups by name, and one block of
// polygons per group with their UV values.
#include <cstdint>

#include "model/counted_array.h"
#include "scenefile/scene_file.h"
#include "scenefile/scene_output.h"
#include "scenefile/section_writer.h"

namespace {

constexpr int kHeaderSlots = 24;

// Where a polygon lies in the model.
struct PolygonRef {
  int32_t mesh;
  int32_t polygon;
};

// The polygons of every group, grouped by a counting pass: group j's
// polygons are refs[first[j]] to refs[first[j + 1] - 1], in mesh order and
// then polygon order. Polygons whose group is not a group of the model are
// in none.
struct GroupIndex {
  int32_t groupCount = 0;
  int32_t* first = nullptr;  // groupCount + 1 entries
  PolygonRef* refs = nullptr;

  ~GroupIndex() {
    ModelRelease(first);
    ModelRelease(refs);
  }

  // 0 when memory cannot be had.
  int Build(const SceneModel& model) {
    groupCount = model.groups ? int32_t(WrittenCount(model.groupCount)) : 0;
    if (groupCount == 0) return 1;
    uint64_t polygons = 0;
    for (int32_t m = 0; m < (model.meshes ? model.meshCount : 0); ++m) {
      polygons += model.meshes[m].polygons ? WrittenCount(model.meshes[m].polygonCount) : 0;
    }
    if (polygons > uint64_t(INT32_MAX)) return kSceneFileFailed;
    first = static_cast<int32_t*>(ModelAllocate((size_t(groupCount) + 1) * sizeof(int32_t)));
    if (!first) return kSceneFileFailed;
    for (int32_t j = 0; j <= groupCount; ++j) first[j] = 0;
    ForEachPolygon(model, [&](int32_t group, PolygonRef) { ++first[group + 1]; });
    for (int32_t j = 0; j < groupCount; ++j) first[j + 1] += first[j];
    const size_t total = size_t(first[groupCount]);
    if (total == 0) return 1;
    refs = static_cast<PolygonRef*>(ModelAllocate(total * sizeof(PolygonRef)));
    if (!refs) return kSceneFileFailed;
    int32_t* next = static_cast<int32_t*>(ModelAllocate(size_t(groupCount) * sizeof(int32_t)));
    if (!next) return kSceneFileFailed;
    for (int32_t j = 0; j < groupCount; ++j) next[j] = first[j];
    ForEachPolygon(model, [&](int32_t group, PolygonRef ref) { refs[next[group]++] = ref; });
    ModelRelease(next);
    return 1;
  }

  int32_t Count(int32_t group) const { return first[group + 1] - first[group]; }

 private:
  template <class Visit>
  void ForEachPolygon(const SceneModel& model, Visit visit) const {
    for (int32_t m = 0; m < (model.meshes ? model.meshCount : 0); ++m) {
      const ModelMesh& mesh = model.meshes[m];
      for (int32_t p = 0; p < (mesh.polygons ? mesh.polygonCount : 0); ++p) {
        const int32_t group = mesh.polygons[p].group;
        if (group >= 0 && group < groupCount) visit(group, PolygonRef{m, p});
      }
    }
  }
};

// The kind-4 body of the older form: a presence mask, three names and
// twelve values; entries after the third are not written, a missing one
// gives an empty name and 0, 0, 1.0.
void WriteEntryBodyOld(SceneOutput& out, const EntryLayerBody& body) {
  const int32_t entries = body.entries ? int32_t(WrittenCount(body.entryCount)) : 0;
  out.U32((entries >= 1 ? 1u : 0u) | (entries >= 2 ? 2u : 0u) | (entries > 2 ? 4u : 0u));
  LayerTextureEntry written[3] = {};
  for (int32_t e = 0; e < 3; ++e) {
    if (e < entries) {
      written[e] = body.entries[e];
    } else {
      written[e].reserved2 = 1.0f;
    }
  }
  FieldWriter writer{out};
  OldEntryFields(writer, written);
}

// The kind-5 body of the older form: bit k of the mask says name k is set.
void WriteSixFileBodyOld(SceneOutput& out, const SixFileLayerBody& body) {
  uint32_t mask = 0;
  for (int k = 0; k < 6; ++k) mask |= body.fileNames[k].wide[0] != 0 ? 1u << k : 0u;
  out.U32(mask);
  FieldWriter writer{out};
  SixFileNamesFields(writer, body);
}

int32_t WriteGroupNames(SceneOutput& out, const SceneFile& file) {
  const SceneModel& model = file.model;
  const int32_t count = model.groups ? int32_t(WrittenCount(model.groupCount)) : 0;
  out.U32(uint32_t(count));
  for (int32_t i = 0; i < count; ++i) WriteString(out, model.groups[i].name.narrow);
  return count;
}

// One block per group: its number, its polygon count and its polygons with
// their UV values.
int32_t WriteMeshBlocks(SceneOutput& out, const SceneFile& file, const GroupIndex& index) {
  const SceneModel& model = file.model;
  out.U32(uint32_t(index.groupCount));
  for (int32_t j = 0; j < index.groupCount; ++j) {
    out.U32(uint32_t(j));
    out.U32(uint32_t(index.Count(j)));
    for (int32_t r = index.first[j]; r < index.first[j + 1]; ++r) {
      const ModelMesh& mesh = model.meshes[index.refs[r].mesh];
      const ModelPolygon& polygon = mesh.polygons[index.refs[r].polygon];
      const int32_t corners = CornerCount(polygon);
      const int32_t channels = ChannelCount(polygon);
      out.U32(uint32_t(corners));
      out.U32(uint32_t(channels));
      out.I32(WrittenMaterial(file, polygon));
      out.U32(polygon.reserved);
      for (int32_t c = 0; c < corners; ++c) out.I32(CornerVertex(polygon, c));
      for (int32_t k = 0; k < channels; ++k) {
        for (int32_t c = 0; c < corners; ++c) {
          float u, v;
          CornerUv(file, mesh, polygon, k, c, u, v);
          out.F32(u);
          out.F32(v);
          out.U32(0);
        }
      }
    }
  }
  return index.groupCount;
}

}  // namespace

int SceneFile::WriteMaterialsOld(SceneOutput& out, SceneFileHeader& header) {
  return WriteMaterialSection(out, *this, header, [&](const MaterialLayer& layer) {
    out.I32(layer.key);
    out.I32(layer.kind);
    out.U32(8448);   // modulate
    out.U32(10497);  // repeat
    out.U32(layer.flags);
    switch (layer.kind) {
      case 1:
      case 2:
      case 3:
      case 6:
      case 7:
        out.U32(1);
        WriteFileLayerBody(out, layer);
        break;
      case 4:
        WriteEntryBodyOld(out, layer.body.kind4);
        break;
      case 5:
        WriteSixFileBodyOld(out, layer.body.kind5);
        break;
      default:
        break;
    }
  });
}

int SceneFile::WriteOldVersion(plat::File* file, SceneFileHeader& header) {
  SceneOutput out;
  SectionSequence sections{out, header, kHeaderSlots};
  if (!sections.Begin(file, 9, exportVertexColors == 1)) return kSceneFileFailed;
  const uint32_t flags = header.slots[kSlotFlags];
  GroupIndex index;
  if (!index.Build(model)) return kSceneFileFailed;
  sections.Next([&] {
    out.U32(0);  // lights
    return 0;
  });
  sections.Next([&] {
    out.U32(0);  // cameras
    return 0;
  });
  sections.Next([&] {
    WriteMaterialsOld(out, header);
    return ExportedMaterialCount(*this);
  });
  sections.Next([&] { return WriteGroupNames(out, *this); });
  sections.Next([&] { return WriteVertexSection(out, *this, flags); });
  sections.Next([&] { return WriteMeshBlocks(out, *this, index); });
  sections.Next([&] {
    return WriteBoneSection(out, *this, [&](const ModelBone& bone) {
      WriteString(out, bone.name.narrow);
      out.I32(bone.parent);
      out.Vec3(bone.transform.origin);
      out.Quat(bone.transform.rotation);
      out.Vec3(bone.transform.scale);
      out.Color(bone.color);
    });
  });
  sections.Next([&] { return WriteAnimationSection(out, *this); });
  sections.Next([&] {
    WriteStringSection(out, *this);
    return 3;
  });
  return sections.Finish();
}
