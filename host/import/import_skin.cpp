// The weight tag of the merged skinned object: one joint per bone that
// weights one of its points, the weights, and each joint's rest state.
#include <cmath>
#include <cstring>

#include "host/import/import_context.h"
#include "model/counted_array.h"

namespace {

constexpr Matrix kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

double Determinant(const Matrix& m) {
  return m.v1.x * (m.v2.y * m.v3.z - m.v2.z * m.v3.y) - m.v1.y * (m.v2.x * m.v3.z - m.v2.z * m.v3.x) +
         m.v1.z * (m.v2.x * m.v3.y - m.v2.y * m.v3.x);
}

// The inverse of m; the identity when m is singular.
Matrix InverseOrIdentity(const Matrix& m) {
  const double d = Determinant(m);
  if (d == 0.0 || !std::isfinite(d)) return kIdentity;
  return MatrixInverse(m);
}

}  // namespace

void AddWeightTag(ImportContext& context, BaseObject* object, const MeshBuildRecord* record) {
  if (!object || !record) return;
  const SceneModel& model = context.file->model;
  WeightTag* tag = WeightTag::Alloc();
  if (tag && !context.bones) {
    // A tag that is not inserted belongs to nobody: give it back.
    BaseTag* t = tag;
    BaseTag::Free(t);
    tag = nullptr;
  }
  if (tag) {
    object->InsertTag(tag, nullptr);
    const int32_t n = context.boneCount;
    uint8_t* used = static_cast<uint8_t*>(ModelAllocate(size_t(n)));
    // Without the table the import has failed: no joint, weight or rest
    // state is handed to the host, and the driver takes the object back.
    if (used && !ImportFailed(context)) {
      std::memset(used, 0, size_t(n));
      auto weightsOf = [&](const BuildVertex& v, auto visit) {
        const ModelVertex& source = model.vertices[v.sourceVertex];
        for (int32_t w = 0; source.weights && w < source.weightCount; ++w) visit(source.weights[w]);
      };
      for (int32_t i = 0; i < record->vertexCount; ++i) {
        weightsOf(record->vertices[i], [&](const VertexWeight& w) {
          if (w.bone >= 0 && w.bone < n) used[w.bone] = 1;
        });
      }
      for (int32_t b = 0; b < n; ++b) {
        BoneBuildRecord& bone = context.bones[b];
        if (used[b]) bone.jointIndex = bone.joint ? tag->AddJoint(bone.joint) : -1;
      }
      for (int32_t i = 0; i < record->vertexCount; ++i) {
        weightsOf(record->vertices[i], [&](const VertexWeight& w) {
          if (w.bone >= 0 && w.bone < n && w.weight > 0.0f && context.bones[w.bone].jointIndex >= 0) {
            tag->SetWeight(context.bones[w.bone].jointIndex, i, double(w.weight));
          }
        });
      }
      for (int32_t b = 0; b < n; ++b) {
        const BoneBuildRecord& bone = context.bones[b];
        if (!used[b]) continue;
        const Matrix m = bone.joint ? bone.joint->GetMg() : kIdentity;
        const JointRestState rest{kIdentity, kIdentity, m, InverseOrIdentity(m), 0.0};
        if (bone.jointIndex >= 0) {
          tag->SetJointRestState(bone.jointIndex, rest);
          tag->BindJoint(bone.jointIndex);
        }
      }
    }
    ModelRelease(used);
  }
  object->Message(MSG_UPDATE);
  EventAdd(0);
}
