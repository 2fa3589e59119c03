// The importer's road: unassigned entries, the document time, materials,
// meshes (with joints, skin and tracks) and lights, as the options allow.
#include <cmath>
#include <limits>

#include "common/debug_log.h"
#include "host/import/import_context.h"
#include "model/counted_array.h"

namespace {

// x truncated toward zero into int32; NaN gives 0, values beyond the range
// its nearest end.
int32_t SaturatedInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return int32_t(x);
}

// The number of nodes in front of node in the list that starts at first; -1
// when node is not in it. A null node is the end of every list.
template <typename Node>
int64_t NodesBefore(Node* first, const Node* node) {
  int64_t n = 0;
  for (Node* at = first; at; at = at->GetNext(), ++n) {
    if (at == node) return n;
  }
  return node == nullptr ? n : -1;
}

// Takes the object with everything below it out of the document and releases
// it, deepest first: neither this walk nor the host's release goes down more
// than one level at a time, whatever the depth of a joint chain.
void FreeObjectTree(BaseObject* root) {
  BaseObject* op = root;
  for (;;) {
    while (BaseObject* down = op->GetDown()) op = down;
    BaseObject* up = op == root ? nullptr : op->GetUp();
    op->Remove();
    BaseObject::Free(op);
    if (!up) return;
    op = up;
  }
}

}  // namespace

const char* ImportFailure(const ImportContext& context) {
  if (ModelBudgetExceeded()) return "the load budget is exceeded";
  if (ModelAllocationFailures() != context.allocationFailuresAtStart) return "a model allocation failed";
  return nullptr;
}

void SetDocumentTime(const ModelAnimation& animation, BaseDocument* doc) {
  const int32_t start = SaturatedInt32(animation.startFrame);
  const int32_t length = SaturatedInt32(animation.endFrame);
  const float frameRate = animation.frameRate;
  const int32_t rate = std::isfinite(frameRate) && frameRate > 0.0f ? SaturatedInt32(std::ceil(double(frameRate))) : 30;
  const int32_t end = SaturatedInt32(double(start) + double(length));

  doc->SetFps(rate);
  const Int32 r = doc->GetFps();
  doc->SetTime(MakeDocumentTime(0.0, r));
  doc->SetMinTime(MakeDocumentTime(start, r));
  doc->SetMaxTime(MakeDocumentTime(end, r));
  EventAdd(0);
}

ImportContext::~ImportContext() {
  FreeMeshBuildRecords(*this);
  FreeBoneBuildRecords(*this);
}

void MarkDocument(ImportContext& context) {
  BaseDocument* doc = context.doc;
  DocumentMark& mark = context.mark;
  mark.firstObject = doc->GetFirstObject();
  mark.firstMaterial = doc->GetFirstMaterial();
  mark.timeSet = false;
  mark.fps = doc->GetFps();
  mark.time = doc->GetTime();
  mark.minTime = doc->GetMinTime();
  mark.maxTime = doc->GetMaxTime();
}

void TakeBackImport(ImportContext& context) {
  BaseDocument* doc = context.doc;
  const DocumentMark& mark = context.mark;
  // The objects first: their texture tags name the materials.
  for (int64_t n = NodesBefore(doc->GetFirstObject(), mark.firstObject); n > 0; --n) {
    BaseObject* op = doc->GetFirstObject();
    if (!op) break;
    FreeObjectTree(op);
  }
  for (int64_t n = NodesBefore(doc->GetFirstMaterial(), mark.firstMaterial); n > 0; --n) {
    BaseMaterial* mat = doc->GetFirstMaterial();
    if (!mat) break;
    mat->Remove();
    BaseMaterial::Free(mat);
  }
  if (mark.timeSet) {
    doc->SetFps(mark.fps);
    doc->SetTime(mark.time);
    doc->SetMinTime(mark.minTime);
    doc->SetMaxTime(mark.maxTime);
  }
  EventAdd(0);
}

int32_t ImportScene(SceneFile& file, const char16_t* path, BaseDocument* doc) {
  if (!path || !doc) return 0;
  ImportContext context;
  context.file = &file;
  context.doc = doc;
  context.allocationFailuresAtStart = ModelAllocationFailures();
  MarkDocument(context);

  SceneModel& model = file.model;
  model.EnsureGroupAssigned();
  model.EnsureMaterialAssigned();

  // Each step begins only while nothing has failed, and stops inside once
  // something does: a failed import asks the host for nothing more.
  if (!ImportFailed(context) && file.importAnimation == 1 && model.bones && model.animations &&
      model.animationCount > 0) {
    context.mark.timeSet = true;
    SetDocumentTime(model.animations[0], doc);
  }
  if (!ImportFailed(context) && file.importMaterials == 1) ImportMaterials(context);
  if (!ImportFailed(context)) ImportMeshes(context);
  if (!ImportFailed(context) && file.importLights == 1) ImportLights(context);

  const char* failure = ImportFailure(context);
  if (!failure) return 1;
  TakeBackImport(context);
  DebugLogWrite(path);
  DebugLogPrintf(": the import failed: %s\n", failure);
  return 0;
}
