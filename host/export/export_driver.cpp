// The export driver, the object numbering, the bones and the walks over the
// object tree.
#include <algorithm>
#include <cstring>

#include "host/export/exporter.h"
#include "host/transform/transform_conversion.h"

namespace {

// Redraw flags of every evaluation: no thread, no reduction, a full redraw,
// static break.
constexpr Int32 kEvaluateFlags =
    DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_REDUCTION | DRAWFLAGS_FORCEFULLREDRAW | DRAWFLAGS_STATICBREAK;

// Settings of the conversion command.
constexpr Int32 kConvertKeepAnimation = 2140;
constexpr Int32 kConvertInheritance = 2141;
constexpr Int32 kConvertNoDeformers = 2162;

void CopyHostMatrix(const Matrix& m, double (&out)[12]) {
  const double values[12] = {m.off.x, m.off.y, m.off.z, m.v1.x, m.v1.y, m.v1.z,
                             m.v2.x,  m.v2.y,  m.v2.z,  m.v3.x, m.v3.y, m.v3.z};
  std::memcpy(out, values, sizeof(values));
}

Matrix HostMatrixOf(const double (&v)[12]) {
  return Matrix{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}};
}

BaseContainer* ConvertSettings() {
  BaseContainer* bc = BaseContainer::Alloc();
  if (bc) {
    bc->SetInt32(kConvertKeepAnimation, 1);
    bc->SetInt32(kConvertInheritance, 1);
    bc->SetInt32(kConvertNoDeformers, 0);
  }
  return bc;
}

// The first object of a command's result list, or null.
BaseObject* FirstResult(const AtomArray* list) {
  return list && list->GetCount() > 0 ? static_cast<BaseObject*>(list->GetIndex(0)) : nullptr;
}

bool PassedOver(Int32 type) {
  return type == OBJECT_NULL || type == OBJECT_SKIN || type == OBJECT_JOINT || type == OBJECT_LIGHT ||
         type == OBJECT_CAMERA;
}

// The current state of o made into polygon objects: the meshes of the
// conversion result. Sets insideConverted and converted when the result
// was taken apart. 0 when a mesh cannot be appended.
int32_t ExportCurrentState(ExportContext& ctx, BaseObject* o, int32_t& insideConverted, bool& converted) {
  BaseObject* copy = o->GetClone(COPYFLAGS_NONE);
  if (!copy) return 1;
  int32_t result = 1;
  ModelingCommandData state{ctx.doc, copy, BaseContainer::Alloc(), 0, 0, nullptr};
  ModelingCommandData convert{ctx.doc, nullptr, nullptr, 0, 0, nullptr};
  if (state.bc && SendModelingCommand(MCOMMAND_CURRENTSTATE, state)) {
    BaseObject* r1 = FirstResult(state.result);
    if (!r1) r1 = copy;
    convert.op = r1;
    convert.bc = ConvertSettings();
    BaseObject* r2 = nullptr;
    if (convert.bc && SendModelingCommand(MCOMMAND_CONVERT, convert)) r2 = FirstResult(convert.result);
    if (r2) {
      if (r2->GetType() == OBJECT_NULL && r2->GetDown()) {
        r2 = r2->GetDown();
        insideConverted = 1;
        converted = true;
      }
      if (r2->GetType() == OBJECT_POLYGON) {
        ModelMesh* mesh = ctx.file.model.AddMesh();
        if (!mesh) {
          ctx.contentLost = true;
          result = 0;
        } else {
          ExportPolygonMesh(ctx, r2, *mesh);
          insideConverted = 1;
          converted = true;
          if (BaseObject* child = r2->GetDown()) ExportPolygonChildren(ctx, child);
        }
      }
    }
  }
  AtomArray::Free(convert.result);
  AtomArray::Free(state.result);
  BaseContainer::Free(convert.bc);
  BaseContainer::Free(state.bc);
  BaseObject::Free(copy);
  return result;
}

// Makes room for at least n entries, keeping the first ones; false when
// memory cannot be had (the array is then as it was).
template <typename T>
bool Grow(ScratchArray<T>& chain, int64_t n) {
  ScratchArray<T> bigger;
  if (!bigger.Allocate(std::max<int64_t>(n, 2 * chain.count()))) return false;
  for (int64_t i = 0; i < chain.count(); ++i) bigger[i] = chain[i];
  chain.Swap(bigger);
  return true;
}

}  // namespace

int32_t FrameOfTime(const DocumentTime& t, int32_t fps) { return DocumentTimeFrame(t, fps); }

void EvaluateAt(BaseDocument* doc, const DocumentTime& t) {
  doc->SetTime(t);
  DrawViews(kEvaluateFlags);
}

int32_t ExportDocumentToModel(SceneFile& file, const char16_t* path, BaseDocument* doc) {
  if (!path || !doc) return 0;
  const int32_t fps = doc->GetFps();
  const int32_t firstFrame = FrameOfTime(doc->GetMinTime(), fps);
  EvaluateAt(doc, MakeDocumentTime(Float(firstFrame), Float(fps)));

  ExportContext ctx(file, doc);
  ctx.nextObjectId = 1;
  NumberObjects(ctx, doc->GetFirstObject());
  ExportMaterials(ctx, doc->GetFirstMaterial());
  ctx.IndexMaterials();
  ExportBones(ctx, doc->GetFirstObject());
  ExportObjectTree(ctx, doc->GetFirstObject(), 0);
  if ((file.filterFlags & SCENEFILTER_PROGRESSALLOWED) != 0) StatusSetBar(50);
  // A scene that already lacks part of the document is not sampled.
  if (file.exportAnimation == 1 && !ctx.contentLost) ExportAnimation(ctx, doc->GetTime());
  return ctx.contentLost ? 0 : 1;
}

void NumberObjects(ExportContext& ctx, BaseObject* first) {
  const BaseObject* top = first ? first->GetUp() : nullptr;
  for (BaseObject* o = first; o; o = NextInWalk(o, top)) {
    o->SetIdSlot(ctx.nextObjectId);
    ++ctx.nextObjectId;
  }
}

void ExportBones(ExportContext& ctx, BaseObject* first) {
  SceneModel& model = ctx.file.model;
  // Ids 1 .. nextObjectId - 1 are in use.
  if (ctx.boneOfId.Allocate(int64_t(ctx.nextObjectId) > 0 ? ctx.nextObjectId : 0)) {
    for (int64_t i = 0; i < ctx.boneOfId.count(); ++i) ctx.boneOfId[i] = -1;
  }
  const BaseObject* top = first ? first->GetUp() : nullptr;
  for (BaseObject* o = first; o; o = NextInWalk(o, top)) {
    const Matrix local = o->GetMl();
    ModelBone* bone = model.AddBone(-1);
    if (!bone) {
      ctx.contentLost = true;
      continue;
    }
    const int32_t index = model.boneCount - 1;
    SetModelName(bone->name, o->GetName());
    const uint64_t key = ObjectKey(o);
    bone->key = key;
    bone->isJoint = o->GetType() == OBJECT_JOINT ? 1 : 0;
    CopyHostMatrix(o->GetMg(), bone->hostMatrix);
    if (const BaseObject* parent = o->GetUp()) bone->parent = ctx.BoneOfObjectId(int64_t(ObjectKey(parent)));
    MatrixToTransform(local, bone->transform);
    if (int64_t(key) < ctx.boneOfId.count() && ctx.boneOfId[int64_t(key)] < 0) ctx.boneOfId[int64_t(key)] = index;
  }
}

namespace {

// One list of the object tree being walked: the object at hand and the
// state its list carries from one sibling to the next.
struct TreeLevel {
  BaseObject* o;
  int32_t insideConverted;
  bool converted;
};

}  // namespace

int32_t ExportObjectTree(ExportContext& ctx, BaseObject* first, int32_t insideConverted) {
  // Each list of siblings is walked in order and a child list right after
  // its object, as a call per list would; an explicit stack of lists keeps a
  // deep tree off the call stack. A failed list ends itself only: its parent
  // goes on with the next sibling. Without room for a deeper level, that
  // child list is walked by a call of its own.
  ScratchArray<TreeLevel> levels;
  levels.Allocate(16);  // without it, Grow tries again at the first child list
  TreeLevel root{first, insideConverted, false};
  int64_t depth = 0;
  TreeLevel* top = &root;
  auto finishObject = [](TreeLevel& l) {
    if (l.converted) l.insideConverted = 0;
    l.o = l.o->GetNext();
  };
  for (;;) {
    TreeLevel& l = *top;
    bool failed = false;
    if (l.o) {
      const Int32 type = l.o->GetType();
      if (PassedOver(type) || l.insideConverted == 1) {
        if (type == OBJECT_LIGHT) ExportLight(ctx, l.o);
        if (type == OBJECT_CAMERA) ExportCamera(ctx, l.o);
      } else if (ExportCurrentState(ctx, l.o, l.insideConverted, l.converted) == 0) {
        failed = true;
      }
    }
    if (!l.o || failed) {
      // This list is done.
      if (depth == 0) return failed ? 0 : 1;
      --depth;
      top = depth == 0 ? &root : &levels[depth - 1];
      finishObject(*top);
      continue;
    }
    if (BaseObject* child = l.o->GetDown()) {
      const int32_t childInside = l.insideConverted;  // l may move when levels grows
      if (depth < levels.count() || Grow(levels, 2 * (depth + 1))) {
        levels[depth] = TreeLevel{child, childInside, false};
        ++depth;
        top = &levels[depth - 1];
        continue;
      }
      ExportObjectTree(ctx, child, childInside);
    }
    finishObject(*top);
  }
}

int32_t ExportPolygonChildren(ExportContext& ctx, BaseObject* first) {
  if (!first) return 1;
  BaseObject* const top = first->GetUp();
  // The ancestor answer of every level of the walk, carried down so that
  // each object costs its own tags only: chain[l] is the answer for the
  // children of the object at level l. Without room for it every object
  // climbs on its own.
  const AncestorMaterial topAnswer = top ? ChainTextureMaterial(ctx, top) : AncestorMaterial{};
  ScratchArray<AncestorMaterial> chain;
  bool carried = chain.Allocate(16);
  int64_t level = 0;
  BaseObject* o = first;
  while (o) {
    const AncestorMaterial ancestors = level == 0 ? topAnswer : (carried ? chain[level - 1] : AncestorMaterial{});
    bool skipSiblings = false;
    if (o->GetType() == OBJECT_POLYGON) {
      ModelMesh* mesh = ctx.file.model.AddMesh();
      if (!mesh) {
        ctx.contentLost = true;
        // The rest of o's sibling list is passed over.
        if (level == 0) return 0;
        skipSiblings = true;
      } else {
        ExportPolygonMesh(ctx, o, *mesh, carried ? &ancestors : nullptr);
      }
    }
    BaseObject* down = skipSiblings ? nullptr : o->GetDown();
    if (down) {
      if (carried && level >= chain.count()) carried = Grow(chain, level + 1);
      if (carried) {
        const AncestorMaterial own = OwnTextureMaterial(ctx, o);
        chain[level] = own.decided ? own : ancestors;
      }
      ++level;
      o = down;
      continue;
    }
    if (skipSiblings) {
      o = o->GetUp();
      --level;
    }
    // Up to the next object after o's subtree.
    while (o) {
      if (BaseObject* next = o->GetNext()) {
        o = next;
        break;
      }
      o = o->GetUp();
      if (o == top) o = nullptr;
      --level;
    }
  }
  return 1;
}

// ---- operations no filter calls -----------------------------------------------

const char* TrackComponentName(const DescID& id) {
  static const char* const kNames[3][3] = {
      {"positionX", "positionY", "positionZ"}, {"rotationX", "rotationY", "rotationZ"}, {"scaleX", "scaleY", "scaleZ"}};
  if (id.GetDepth() != 2) return "UNKNOWN";
  const DescLevel& a = id[0];
  const DescLevel& b = id[1];
  if (a.id < OBJECT_PARAM_POSITION || a.id > OBJECT_PARAM_SCALE || a.dtype != DTYPE_VECTOR) return "UNKNOWN";
  if (b.id < VECTOR_X || b.id > VECTOR_Z || b.dtype != DTYPE_REAL) return "UNKNOWN";
  return kNames[a.id - OBJECT_PARAM_POSITION][b.id - VECTOR_X];
}

int64_t WalkTrackComponents(BaseObject* first) {
  int64_t keys = 0;
  const BaseObject* top = first ? first->GetUp() : nullptr;
  for (BaseObject* o = first; o; o = NextInWalk(o, top)) {
    for (CTrack* track = o->GetFirstCTrack(); track; track = track->GetNext()) {
      (void)TrackComponentName(track->GetDescriptionID());
      CCurve* curve = track->GetCurve();
      const Int32 count = curve ? curve->GetKeyCount() : 0;
      for (Int32 k = 0; k < count; ++k) {
        if (const CKey* key = curve->GetKey(k)) {
          (void)key->GetTime();
          ++keys;
        }
      }
    }
  }
  return keys;
}

void ComputeBoneLocalTransforms(SceneModel& model) {
  for (int32_t i = 0; i < model.boneCount; ++i) {
    ModelBone& bone = model.bones[i];
    Matrix local = HostMatrixOf(bone.hostMatrix);
    if (bone.parent >= 0 && bone.parent < model.boneCount) {
      local = MatrixMultiply(MatrixInverse(HostMatrixOf(model.bones[bone.parent].hostMatrix)), local);
    }
    MatrixToTransform(local, bone.transform);
  }
}

void CopyJointRestMatrices(SceneModel& model, BaseDocument* doc, BaseObject* first, bool walk) {
  const BaseObject* top = first ? first->GetUp() : nullptr;
  for (BaseObject* o = first; o; o = walk ? NextInWalk(o, top) : nullptr) {
    if (o->GetType() != OBJECT_POLYGON) continue;
    const WeightTag* tag = static_cast<const WeightTag*>(o->GetTag(TAG_WEIGHTS));
    if (!tag) continue;
    const Int32 joints = tag->GetJointCount();
    for (Int32 i = 0; i < joints; ++i) {
      const BaseObject* joint = tag->GetJoint(i, doc);
      JointRestState rest{};
      if (!joint || !tag->GetJointRestState(i, rest)) continue;
      const int32_t bone = model.FindBoneByKey(ObjectKey(joint));
      if (bone >= 0) CopyHostMatrix(rest.globalMatrix, model.bones[bone].hostMatrix);
    }
  }
}

BaseDocument* ConvertDocumentCopy(BaseDocument* doc) {
  if (!doc) return nullptr;
  BaseDocument* copy = doc->GetClone(COPYFLAGS_DOCUMENT);
  if (!copy) return nullptr;
  for (BaseObject* o = copy->GetFirstObject(); o;) {
    BaseObject* next = o->GetNext();
    ModelingCommandData convert{copy, o, ConvertSettings(), 0, 0, nullptr};
    BaseObject* result = nullptr;
    if (convert.bc && SendModelingCommand(MCOMMAND_CONVERT, convert)) result = FirstResult(convert.result);
    if (result) {
      // In the document the result is no longer released with the list.
      copy->InsertObject(result, nullptr, o);
      BaseObject::Free(o);
    }
    AtomArray::Free(convert.result);
    BaseContainer::Free(convert.bc);
    if (!result) {
      BaseDocument::Free(copy);
      return nullptr;
    }
    o = next;
  }
  return copy;
}
