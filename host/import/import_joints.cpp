// Joints from the bone records, in the bone hierarchy, and their position,
// rotation and scale tracks with one key per frame.
#include <cstring>
#include <limits>

#include "host/import/import_context.h"
#include "host/transform/transform_conversion.h"
#include "maths/vector_math.h"
#include "model/counted_array.h"

namespace {

// The children of every record in record order (a counting pass over the
// parents), and a stack for the walk, in one block.
struct ChildLists {
  int32_t* block = nullptr;
  int32_t* first = nullptr;  // first[b] .. first[b + 1]: children of b in `children`
  int32_t* children = nullptr;
  int32_t* stack = nullptr;

  explicit ChildLists(const ImportContext& context) {
    const int32_t n = context.boneCount;
    size_t bytes = 0;
    if (n <= 0 || !ElementBytes(int64_t(n) * 3 + 1, sizeof(int32_t), bytes)) return;
    block = static_cast<int32_t*>(ModelAllocate(bytes));
    if (!block) return;
    first = block;
    children = block + n + 1;
    stack = children + n;
    std::memset(first, 0, sizeof(int32_t) * size_t(n + 1));
    for (int32_t i = 0; i < n; ++i) {
      const int32_t p = context.bones[i].parent;
      if (p >= 0 && p < n) ++first[p + 1];
    }
    for (int32_t b = 0; b < n; ++b) first[b + 1] += first[b];
    // stack serves as the fill cursor here.
    std::memcpy(stack, first, sizeof(int32_t) * size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      const int32_t p = context.bones[i].parent;
      if (p >= 0 && p < n) children[stack[p]++] = i;
    }
  }
  ~ChildLists() { ModelRelease(block); }
  ChildLists(const ChildLists&) = delete;
  ChildLists& operator=(const ChildLists&) = delete;
};

// Makes the joint of record b under its parent's joint, with its tracks;
// false, making nothing, once the import has failed. No model block is made
// from here to the next joint, so this test covers the tracks and keys too.
bool MakeJoint(ImportContext& context, int32_t b) {
  if (ImportFailed(context)) return false;
  BoneBuildRecord& record = context.bones[b];
  BaseObject* joint = BaseObject::Alloc(OBJECT_JOINT);
  if (!joint) return false;
  record.joint = joint;
  String name;
  name.SetUtf16(record.name);
  joint->SetName(name);
  Matrix m{};
  TransformToMatrix(record.transform, m);
  joint->SetMl(m);
  BaseObject* parent =
      record.parent >= 0 && record.parent < context.boneCount ? context.bones[record.parent].joint : nullptr;
  joint->Message(MSG_UPDATE);
  context.doc->InsertObject(joint, parent, nullptr);

  const SceneModel& model = context.file->model;
  if (context.file->importAnimation == 1 && model.bones && model.animations && model.animationCount > 0) {
    const ModelAnimation& anim = model.animations[0];
    if (anim.tracks && b < anim.trackCount && b < model.boneCount) {
      const AnimTrack* track = &anim.tracks[b];
      const ModelBone* bone = &model.bones[b];
      AddPositionTracks(context.doc, joint, bone, track);
      AddScaleTracks(context.doc, joint, bone, track);
      AddRotationTracks(context.doc, joint, bone, track);
    }
  }
  return true;
}

// Makes the joints of b's subtree: b, then the subtree of each child in
// record order. The walk keeps its own stack, so a chain of any length does
// not deepen the call stack; a joint the host does not give leaves its
// subtree without joints, and so does a failed import.
int32_t WalkJoints(ImportContext& context, const ChildLists& lists, int32_t b) {
  if (!MakeJoint(context, b)) return 0;
  int32_t depth = 0;
  for (int32_t c = lists.first[b + 1]; c-- > lists.first[b];) lists.stack[depth++] = lists.children[c];
  while (depth > 0) {
    const int32_t i = lists.stack[--depth];
    if (!MakeJoint(context, i)) continue;
    for (int32_t c = lists.first[i + 1]; c-- > lists.first[i];) lists.stack[depth++] = lists.children[c];
  }
  return 1;
}

enum class TrackKind { Position, Rotation, Scale };

// The three track values of key i of a kind.
void KeyValues(TrackKind kind, const ModelBone& bone, const AnimTrack& track, int32_t i, double (&out)[3]) {
  if (kind == TrackKind::Position) {
    const Vec3f key = track.positionKeys ? track.positionKeys[i].position : Vec3f{0, 0, 0};
    Mat4f r;
    QuatToMat4(bone.transform.rotation, r);
    Vec3f p;
    TransformPoint(p, key, r);
    p.x += bone.transform.origin.x;
    p.y += bone.transform.origin.y;
    p.z += bone.transform.origin.z;
    out[0] = double(p.x);
    out[1] = double(p.y);
    out[2] = double(-p.z);
  } else if (kind == TrackKind::Scale) {
    const Vec3f key = track.scaleKeys ? track.scaleKeys[i].scale : Vec3f{1, 1, 1};
    out[0] = double(key.x);
    out[1] = double(key.y);
    out[2] = double(key.z);
  } else {
    const Quatf key = track.rotationKeys ? track.rotationKeys[i].rotation : Quatf{0, 0, 0, 1};
    // The key's rotation followed by the bind rotation, turned into a host
    // matrix as the joint's own local matrix is, and read back as the
    // host's HPB angles: a track then turns the joint by the same rotation
    // its matrix holds, whichever way the host's axis rotations turn.
    NodeTransform t;
    t.Reset();
    QuatMultiply(bone.transform.rotation, key, t.rotation);
    Matrix m{};
    TransformToMatrix(t, m);
    const Vector hpb = MatrixToRotation(m, ROTATIONORDER_HPB);
    out[0] = hpb.x;
    out[1] = hpb.y;
    out[2] = hpb.z;
  }
}

int32_t AddTracks(TrackKind kind, BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track) {
  if (!doc || !joint || !bone || !track) return 0;
  const Int32 first = kind == TrackKind::Position   ? OBJECT_PARAM_POSITION
                      : kind == TrackKind::Rotation ? OBJECT_PARAM_ROTATION
                                                    : OBJECT_PARAM_SCALE;
  const int32_t keyCount = kind == TrackKind::Position   ? track->positionKeyCount
                           : kind == TrackKind::Rotation ? track->rotationKeyCount
                                                         : track->scaleKeyCount;
  const Int32 startFrame = DocumentTimeFrame(doc->GetMinTime(), doc->GetFps());

  CTrack* tracks[3] = {};
  for (int c = 0; c < 3; ++c) {
    tracks[c] = CTrack::Alloc(joint, DescID(DescLevel{first, DTYPE_VECTOR, 0}, DescLevel{VECTOR_X + c, DTYPE_REAL, 0}));
    if (!tracks[c]) {
      for (int d = 0; d < c; ++d) CTrack::Free(tracks[d]);
      return 0;
    }
  }
  for (CTrack* t : tracks) joint->InsertTrackSorted(t);

  for (int32_t i = 0; i < keyCount; ++i) {
    double values[3];
    KeyValues(kind, *bone, *track, i, values);
    // The frame saturates instead of running past the int32 range.
    int64_t frame = int64_t(startFrame) + i;
    if (frame > std::numeric_limits<int32_t>::max()) frame = std::numeric_limits<int32_t>::max();
    const DocumentTime time = MakeDocumentTime(double(float(int32_t(frame))), doc->GetFps());
    for (int c = 0; c < 3; ++c) {
      CCurve* curve = tracks[c]->GetCurve();
      CKey* key = curve ? curve->AddKey(time) : nullptr;
      if (!key) return 0;
      key->SetValue(curve, values[c]);
    }
  }
  joint->Message(MSG_UPDATE);
  EventAdd(0);
  return 1;
}

}  // namespace

int32_t AddPositionTracks(BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track) {
  return AddTracks(TrackKind::Position, doc, joint, bone, track);
}
int32_t AddRotationTracks(BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track) {
  return AddTracks(TrackKind::Rotation, doc, joint, bone, track);
}
int32_t AddScaleTracks(BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track) {
  return AddTracks(TrackKind::Scale, doc, joint, bone, track);
}

int32_t CreateJoint(ImportContext& context, int32_t b) {
  if (!context.doc || !context.bones || b < 0 || b >= context.boneCount) return 0;
  const ChildLists lists(context);
  if (!lists.block) return 0;
  return WalkJoints(context, lists, b);
}

int32_t CreateRootJoints(ImportContext& context) {
  if (!context.doc || !context.bones) return 1;
  const ChildLists lists(context);
  if (!lists.block) return 1;
  for (int32_t i = 0; i < context.boneCount; ++i) {
    if (context.bones[i].parent == -1) WalkJoints(context, lists, i);
  }
  return 1;
}
